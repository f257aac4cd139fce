#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "navigation/navigation_format.h"

namespace ov {

// A position of a navigation file: X longitude (or easting), Y latitude (or northing).
struct NavPoint {
    double x = 0;
    double y = 0;
};

// A line of the navigation file that gave no fix, and why.
struct SkippedLine {
    std::size_t line = 0;  // counted from 1
    std::string reason;
};

// The fixes of one navigation file, as the import window plots them and the insert
// interpolates them: three parallel arrays in file order with strictly increasing times (or
// trace numbers), where the line of fixes breaks at time gaps, and what was skipped.
struct NavigationFile {
    std::string name;  // the file's name without folder: the chart's title
    // The format the lines were read in; a date-time file whose lines have three fields is
    // read as trace numbers (switchedToTraceNumbers).
    NavigationFormat format = NavigationFormat::Time;
    bool switchedToTraceNumbers = false;

    std::vector<double> xx;            // X: longitude in degrees, or easting in metres
    std::vector<double> yy;            // Y: latitude in degrees, or northing in metres
    std::vector<std::int64_t> tt;      // fix times in 100 ns ticks, or trace numbers as ticks
    std::vector<std::size_t> fixLine;  // line of each fix (the first of a merged run)

    // Time-referenced files: the gap threshold T, ten times the median interval between
    // fixes in whole milliseconds, and the indices of the fixes that start a new piece of the
    // chart line (their interval from the fix before exceeds T).
    std::int64_t lineBreakThresholdMs = 0;
    int medianLineBreakThresoldInMinutes = 0;  // T cut to whole minutes
    std::vector<std::size_t> lineBreaks;

    std::size_t skippedLines = 0;
    std::optional<SkippedLine> firstSkipped;
    // Lines folded into the fix before because they repeat its time (loggers write several
    // lines per whole second); the fix is their mean position.
    std::size_t mergedLines = 0;

    std::size_t size() const { return tt.size(); }
    bool byTraceNumber() const { return matchedByTraceNumber(format); }
    bool projected() const { return isProjected(format); }

    // The position at a time (trace-number matching: trace number as ticks), interpolated
    // between the fixes around it and extrapolated along the nearest pair outside them. For
    // time matching, a pair of fixes further apart than T is a gap: a time inside it is
    // extrapolated along the pair on its nearer side. Needs at least two fixes.
    NavPoint GetLinearInterpolatedPostion(std::int64_t tm, bool traceNumberReferenced) const;
    // True when that position is interpolated between two fixes, not extrapolated.
    bool isBetweenFixes(std::int64_t tm, bool traceNumberReferenced) const;
};

}  // namespace ov
