/*
 * Opens the interpretation stored in a file's hxml box and brings older documents up to date.
 * OpenHorizonData reads the box, upgradeLoadedDocument adds a tie-line record and a version, and
 * CheckToSeeIfHxmlShouldBeUpdated turns stored day numbers into trace positions using the bounding
 * box.
 */
#include "interpretation/horizon_loading.h"

#include "container/jpeg2000_manage.h"
#include "navigation/timestamp.h"

namespace ov {

double oadate_to_tracenumber(double oadate, double origin, double factor, double number_of_traces) {
    // Example: origin 100, factor 10 and 11 traces put day 100.5 at trace 5, while day 102 gives
    // 20 and is clamped to 10.
    double v = (oadate - origin) * factor;
    if (v < 0) v = 0;
    if (v >= number_of_traces) v = number_of_traces - 1;
    return v;
}

bool CheckToSeeIfHxmlShouldBeUpdated(horizontoplevel& record, const JPEG2000_SEGY& header) {
    if (record.group.empty() || record.group.front().version) return false;
    if (!header.FileInfo || !header.FileInfo->bounding_box) return false;
    const BoundingBox& box = *header.FileInfo->bounding_box;
    if (box.starttime == box.endtime) return false;  // not time-referenced

    const double s = toOaDate(box.starttime.ticks);
    const double e = toOaDate(box.endtime.ticks);
    const double n = box.number_of_traces;
    // This factor maps starttime to trace 0 and endtime to trace n - 1.
    const double factor = (n - 1) / (e - s);
    auto inside = [&](double v) { return v >= s && v <= e; };
    auto convert = [&](double& v) { v = oadate_to_tracenumber(v, s, factor, n); };

    auto& g = record.group.front();
    for (auto& h : g.horizons)
        for (auto& p : h.picks) {
            // Each value is tested before it is converted, so the walk stops at the first value
            // out of range and leaves every later pick, marker and frame unconverted.
            if (!inside(p.x)) return true;
            convert(p.x);
        }
    for (auto& m : g.pointmarkers) {
        if (!inside(m.xtime)) return true;
        convert(m.xtime);
    }
    for (auto& f : g.framedescription) {
        if (!inside(f.xtimemin)) return true;
        convert(f.xtimemin);
        // Only xtimemin is tested. xtimemax is converted even when it lies outside, and the clamp
        // keeps it within the traces.
        convert(f.xtimemax);
    }
    return true;
}

void upgradeLoadedDocument(horizontoplevel& record, const JPEG2000_SEGY& header) {
    if (!record.group.empty() && !record.group.front().tieline) {
        auto& g = record.group.front();
        g.tieline.emplace();
        g.version = "2.0";
    }
    CheckToSeeIfHxmlShouldBeUpdated(record, header);
}

InterpretationDocument OpenHorizonData(const std::string& path, const JPEG2000_SEGY& header) {
    InterpretationDocument fresh(path);
    JPEG2000_Manage walker;
    if (auto opened = openJp2File(walker, path); !opened) {
        fresh.loadProblem = opened.error();
        return fresh;
    }
    // A file without an hxml box gets the new document with no loadProblem set.
    if (!walker.find_box("hxml")) return fresh;
    auto record = walker.read_xml_box<horizontoplevel>("hxml", walker.filestream());
    walker.close();
    if (!record) {
        fresh.loadProblem = path + ": " + record.error();
        return fresh;
    }
    upgradeLoadedDocument(*record, header);
    return InterpretationDocument(path, std::move(*record));
}

}  // namespace ov
