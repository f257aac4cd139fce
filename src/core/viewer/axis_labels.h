#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/fetch_geometry.h"

namespace ov {

// Label placement for the viewer's scales. Bottom-axis positions are fractional trace indices
// counted from 0, used directly as chart values; depth labels sit at negated-time chart values.

struct AxisLabel {
    double position = 0;
    std::string text;
    friend bool operator==(const AxisLabel&, const AxisLabel&) = default;
};

// Rounds an interval to 1, 2 or 5 times a power of ten; nothing happens for dt ≤ 0.
void RoundedIntervalInM(std::int64_t& dt);

// Increment in minutes for time labels when a tenth of the line lasts n minutes.
int timeIncrementForTenth(std::int64_t n);

struct InitialIncrements {
    double depth = 10;  // metres
    double trace = 100;
    double distance = 1000;      // metres
    double time = 1;             // minutes
    bool dropDistances = false;  // the distances are unusable (a line with no length)
};

// Reasonable first increments for a section extent, the per-trace distances along track (when
// there are any), the per-trace recording times (DateTime ticks; empty when none) and the sound
// speed (m/s) the depths are shown at.
InitialIncrements chooseReasonableMarkerIntervals(const RegistrationPoints& extent,
                                                  const std::vector<double>* distances,
                                                  const std::vector<std::int64_t>& times,
                                                  double soundSpeed);

// Trace labels every inc traces from 0 while below numberOfTraces − 1.
std::vector<AxisLabel> traceLabels(std::int64_t numberOfTraces, std::int64_t inc);

struct TimeLabels {
    std::vector<AxisLabel> labels;
    double increment = 0;    // minutes; lowered for short lines
    bool fineSteps = false;  // the increment box then shows 2 decimals and steps of five seconds
};

// Time-of-day labels ("HH:mm:ss") at whole multiples of the increment from the start of the first
// trace's hour, from per-trace times in DateTime ticks (increasing or decreasing).
TimeLabels timeLabels(const std::vector<std::int64_t>& times, double incrementMinutes);

struct DistanceLabels {
    std::vector<AxisLabel> labels;
    double increment = 0;  // metres; lowered for short lines
};

// Distance-along-track labels every increment metres from 0, from per-trace distances.
DistanceLabels distanceLabels(const std::vector<double>& distances, double increment);

// Depth labels every inc metres at sound speed c (m/s) for the left-axis range [leftMin, leftMax].
std::vector<AxisLabel> depthLabels(double leftMin, double leftMax, double inc, double c);
std::string depthTitle(double c);

// Shortest text that reads back as the same double ("100", "2.5", "-90").
std::string shortestNumber(double v);
// "HH:mm:ss" of a DateTime tick count.
std::string timeOfDay(std::int64_t ticks);

}  // namespace ov
