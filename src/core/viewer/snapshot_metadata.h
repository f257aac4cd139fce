#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace ov {

// Namespace of the snapshot sidecar; the host matches that of the horizons document.
inline constexpr std::string_view kSnapshotNamespace = "http://tempuri.org/snapshotMeta.xsd";

// One trace of the view and its source position (longitude/easting, latitude/northing).
// The optional time `t` of the schema is never written and is skipped when read.
struct SnapshotPosition {
    std::int32_t tracenumber = 0;
    double x = 0;
    double y = 0;
    friend bool operator==(const SnapshotPosition&, const SnapshotPosition&) = default;
};

// The XML sidecar of a chart snapshot: where the plot lies in the picture (pixels), what it
// shows (trace numbers, chart time), the depth grid and the position of every trace in view.
struct snapshotMetadata {
    std::string filename;
    // Left and right ends of the bottom axis, top and bottom ends of the left axis, in pixels
    // of the picture: plotXmin lies at minTraceNumber, plotYmin (top) at maxTWT.
    double plotXmin = 0, plotXmax = 0;
    double plotYmin = 0, plotYmax = 0;
    std::optional<std::string> desciption;
    double minTraceNumber = 0, maxTraceNumber = 0;
    double minTWT = 0, maxTWT = 0;
    std::vector<SnapshotPosition> positions;  // written as repeated <positions> elements
    double horizontalGridSpacingInMeters = 0;
    friend bool operator==(const snapshotMetadata&, const snapshotMetadata&) = default;
};

// The sidecar document: UTF-8 with byte-order mark, declaration, indented elements.
std::string snapshotMetadataXml(const snapshotMetadata& record);
// Reads a sidecar; elements in any order, unknown ones skipped.
Result<snapshotMetadata> parseSnapshotMetadata(std::string_view document);

struct SnapshotPaths {
    std::string png;
    std::string xml;
};
// Beside the section file: <folder>/<name without extension>_traces_<a>_<b>.png and .xml, with
// a and b the visible bottom-axis limits rounded half to even.
SnapshotPaths snapshotPaths(const std::string& sectionPath, double minTrace, double maxTrace);

// Trace header indices whose positions the sidecar lists: round(min) up to but excluding
// round(max), clipped to the headers present.
struct TraceSpan {
    std::size_t first = 0;
    std::size_t end = 0;
};
TraceSpan snapshotTraceSpan(double minTrace, double maxTrace, std::size_t traceHeaderCount);

// Floating-point text of the sidecar: the XML value form of the header record (shortest digits
// that read back the same, exponent form such as 1E-05 and 1.5E+20, INF, -INF and NaN).
std::string xmlDoubleText(double value);

}  // namespace ov
