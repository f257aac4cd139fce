#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/export_settings.h"
#include "model/horizon_records.h"
#include "navigation/navigation_store.h"

namespace ov {

// The smoothed track and headings a side-scan file's targets are placed beside.
struct SideScanTrack {
    std::vector<double> heading, lats, lons;
};

// What every layer builder reads: the navigation store, the first group of the interpretation,
// the settings, and what the export derived from them once (datum values, side-scan track).
struct ExportContext {
    const NavigationStore& nav;
    const horizongroup& group;
    const ExportSettings& settings;
    std::string hyperlink;      // full path of the Ordovik file
    std::string root;           // file name without extension, every "." as "_"
    bool sideScan = false;      // first trace header's trace_id_code is 25
    std::vector<double> datum;  // one per trace; unsetDatum where the datum is not used
    std::optional<SideScanTrack> track;

    std::size_t traceCount() const { return nav.size(); }
    // Which clock a layer reads a trace's time from: the navigation layer and the sections
    // read the trace times, the markers and horizons their day numbers. They differ only for
    // a file without header dates, whose day numbers count from 1899-12-30.
    enum class Clock { TraceTime, DayNumber };
    // Day and time fields of trace k: day of year and "HH:mm:ss" when the file is
    // time-referenced, else "-1" and `otherwise`.
    std::string dayField(std::size_t k, Clock clock) const;
    std::string timeField(std::size_t k, Clock clock, const std::string& otherwise) const;
    std::int64_t traceTicks(std::size_t k, Clock clock) const;
};

// The root of the file names: the name without directory and extension, dots made "_".
std::string exportRoot(const std::string& inputSegyName);

}  // namespace ov
