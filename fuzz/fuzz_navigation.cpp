// Arbitrary bytes as a navigation file, read in every format: the reader must answer fixes in
// strictly increasing order with finite positions in range, the interpolation finite positions,
// and an insert planned on a small line only values a trace header can hold.
// Run: scripts/fuzz fuzz_navigation SECONDS -dict=fuzz/fuzz_navigation.dict
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "navigation/navigation_file_reader.h"
#include "navigation/navigation_insert.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Twelve traces four a second from 2018 day 71 19:56:48, as a converter writes them.
const ov::JPEG2000_SEGY& line() {
    // Built once in a static and shared by every input and every format. The second is 48 + i/4,
    // so traces 0–3 get 48, 4–7 get 49 and 8–11 get 50. Only the first trace also carries year,
    // day, hour and minute.
    static const ov::JPEG2000_SEGY record = [] {
        ov::JPEG2000_SEGY r;
        // FileInfo and its bounding_box are made present but left empty.
        r.FileInfo.emplace().bounding_box.emplace();
        auto& traces =
            r.FileInfo->input_file_contents.emplace().segy_contents.emplace().binary_trace;
        traces.resize(12);
        for (std::size_t i = 0; i < traces.size(); ++i) {
            ov::BinaryTrace& t = traces[i];
            t.sec = static_cast<std::uint16_t>(48 + i / 4);
            t.secSpecified = true;
        }
        ov::BinaryTrace& first = traces[0];
        first.year_data_recorded = 2018, first.day = 71, first.hr = 19, first.min = 56;
        first.year_data_recordedSpecified = first.daySpecified = first.hrSpecified =
            first.minSpecified = true;
        return r;
    }();
    return record;
}

// Checks that the parallel arrays have one entry per fix, that times and fix lines strictly
// increase, and that every coordinate is finite. It also checks that line breaks are increasing
// indices strictly inside 0..n, so each break splits the fixes into non-empty runs.
void checkFile(const ov::NavigationFile& nav) {
    const std::size_t n = nav.size();
    check(nav.xx.size() == n && nav.yy.size() == n && nav.fixLine.size() == n);
    check(nav.firstSkipped.has_value() == (nav.skippedLines > 0));
    for (std::size_t i = 0; i < n; ++i) {
        check(std::isfinite(nav.xx[i]) && std::isfinite(nav.yy[i]));
        // Unprojected fixes must keep yy within ±90.
        if (!nav.projected()) check(std::fabs(nav.yy[i]) <= 90);
        if (i > 0) check(nav.tt[i] > nav.tt[i - 1] && nav.fixLine[i] > nav.fixLine[i - 1]);
    }
    check(nav.lineBreakThresholdMs >= 0 && nav.medianLineBreakThresoldInMinutes >= 0);
    for (std::size_t k = 0; k < nav.lineBreaks.size(); ++k) {
        check(nav.lineBreaks[k] > 0 && nav.lineBreaks[k] < n);
        if (k > 0) check(nav.lineBreaks[k] > nav.lineBreaks[k - 1]);
    }
    // Interpolation is only probed with at least two fixes.
    if (n < 2) return;
    for (std::size_t i = 0; i < n; ++i)
        for (const std::int64_t d : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}})
            for (const bool byTrace : {false, true}) {
                // Each fix's time and one unit either side, by time and by trace, so tt[0] - 1 and
                // tt[n-1] + 1 also probe just outside the fixes.
                const ov::NavPoint p = nav.GetLinearInterpolatedPostion(nav.tt[i] + d, byTrace);
                check(std::isfinite(p.x) && std::isfinite(p.y));
                if (!nav.projected()) check(p.x >= -180 && p.x <= 360);
            }
}

void checkPlan(const ov::NavigationFile& nav) {
    // Plans an insert against the twelve-trace line for whatever this format read.
    const auto plan = ov::planNavigationInsert(line(), nav, ov::InsertOptions{15});
    if (!plan) {
        check(!plan.error().empty());
        return;
    }
    const std::size_t n = plan->positions.size();
    // A successful plan has one position per trace and writes at least one. Each trace is counted
    // exactly once as written, out of range or without time.
    check(n == 12 && plan->tracesWritten > 0);
    check(plan->tracesWritten + plan->tracesOutOfRange + plan->tracesWithoutTime == n);
    for (const auto& [index, fields] : plan->changes.traces) {
        check(index < n);
        // Milliseconds within a second must stay below 1000 to fit a trace header.
        check(fields.msec < 1000);
    }
    if (plan->millisecondEstimate.ran)
        for (const std::uint16_t ms : plan->millisecondEstimate.msec) check(ms < 1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ov::fuzz::writeScratchFile("navigation", data, size);
    // nullopt leaves the format to the reader; each listed format is then forced in turn on the
    // same bytes.
    const std::optional<ov::NavigationFormat> formats[] = {
        std::nullopt,
        ov::NavigationFormat::Time,
        ov::NavigationFormat::Trace,
        ov::NavigationFormat::Nmea,
        ov::NavigationFormat::TimeEastingNorthing,
        ov::NavigationFormat::TraceEastingNorthing,
    };
    for (const auto& format : formats) {
        const auto nav = ov::readNavigationFile(path, format);
        // The reader must answer a navigation file for any bytes, never a failure.
        check(bool(nav));
        checkFile(*nav);
        checkPlan(*nav);
    }
    return 0;
}
