/*
 * Builds a NavigationFile incrementally. addFix appends fixes in increasing time and folds a
 * repeated time into a running sum, which closeRun turns into a mean when a later time arrives or
 * at finish. skip counts rejected lines and keeps the lowest-numbered one. finish closes the last
 * run, hands over the file and resets the builder; for time-referenced files it then derives the
 * gap threshold from the median interval and records where the chart line breaks.
 */
#include "navigation/navigation_file_builder.h"

#include <algorithm>
#include <cmath>

#include <utility>
#include "model/date_time.h"

namespace ov {

NavigationFileBuilder::NavigationFileBuilder(std::string name, NavigationFormat format) {
    file_.name = std::move(name);
    file_.format = format;
}

void NavigationFileBuilder::setFormat(NavigationFormat format, bool switchedToTraceNumbers) {
    file_.format = format;
    file_.switchedToTraceNumbers = switchedToTraceNumbers;
}

void NavigationFileBuilder::addFix(std::int64_t t, double x, double y, std::size_t line) {
    // Order is checked only against the last fix, so the first fix is always accepted.
    if (!file_.tt.empty()) {
        const std::int64_t last = file_.tt.back();
        if (t < last) {
            skip(line, std::string(file_.byTraceNumber() ? "trace number" : "time") +
                           " before that of the fix on line " +
                           std::to_string(file_.fixLine.back()) +
                           " (fixes must come in increasing order)");
            return;
        }
        // Longitudes continue across the antimeridian (179.9 then -179.9 becomes 180.1), so
        // that means and interpolation between the two stay on the short way round.
        if (!file_.projected()) x = file_.xx.back() + std::remainder(x - file_.xx.back(), 360.0);
        // The repeat is only summed: xx.back() keeps the run's first position until closeRun, so a
        // later longitude is unwrapped against that first position, not the mean.
        if (t == last) {
            sumX_ += x, sumY_ += y, ++runLength_;
            ++file_.mergedLines;
            return;
        }
        // The previous run is averaged before the new fix is pushed, because closeRun writes into
        // the last element.
        closeRun();
    }
    file_.tt.push_back(t);
    file_.xx.push_back(x);
    file_.yy.push_back(y);
    file_.fixLine.push_back(line);
    // A new run starts with this fix as its only member.
    sumX_ = x, sumY_ = y, runLength_ = 1;
}

void NavigationFileBuilder::skip(std::size_t line, std::string reason) {
    ++file_.skippedLines;
    // Readers that look at a line twice (NMEA dates) report out of line order.
    if (!file_.firstSkipped || line < file_.firstSkipped->line)
        file_.firstSkipped = SkippedLine{line, std::move(reason)};
}

void NavigationFileBuilder::closeRun() {
    // A run of one keeps its exact position; three lines at x 1, 2 and 6 become one fix at x 3.
    if (runLength_ > 1) {
        file_.xx.back() = sumX_ / static_cast<double>(runLength_);
        file_.yy.back() = sumY_ / static_cast<double>(runLength_);
    }
    // Resetting makes a repeated closeRun, as in finish after a run was already closed, a no-op.
    runLength_ = 0;
}

NavigationFile NavigationFileBuilder::finish() {
    closeRun();
    NavigationFile file = std::move(file_);
    // The builder is left empty, ready for another file.
    file_ = NavigationFile{};
    // Trace-number and empty files get no threshold: lineBreakThresholdMs stays 0 and lineBreaks
    // stays empty.
    if (file.byTraceNumber() || file.size() == 0) return file;

    // Whole-millisecond intervals, 0 in place of the first fix; T is ten times the median.
    std::vector<std::int64_t> intervals(file.size(), 0);
    for (std::size_t i = 1; i < file.size(); ++i)
        intervals[i] = (file.tt[i] - file.tt[i - 1]) / DateTime::ticksPerMillisecond;
    std::vector<std::int64_t> sorted = intervals;
    // Upper median, with the leading 0 included: for intervals 0, 1000, 1000 and 5000 ms, index 2
    // holds 1000, so T = 10000 ms.
    const auto median = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), median, sorted.end());
    file.lineBreakThresholdMs = 10 * *median;
    file.medianLineBreakThresoldInMinutes =
        static_cast<int>(std::min<std::int64_t>(file.lineBreakThresholdMs / 1000 / 60, INT32_MAX));
    for (std::size_t i = 1; i < file.size(); ++i)
        if (intervals[i] > file.lineBreakThresholdMs) file.lineBreaks.push_back(i);
    return file;
}

}  // namespace ov
