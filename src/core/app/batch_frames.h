#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/value_format.h"
#include "common/result.h"
#include "common/rounding.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// Frames of a long line for the snapshot batches, in trace numbers on the viewer's bottom axis.
struct FrameRange {
    double a = 0;  // first trace number shown
    double b = 0;  // last trace number shown
    friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// Vertical extent of a frame in chart time (negated two-way time, ms): bottom is lower.
struct VerticalExtent {
    double bottom = 0;
    double top = 0;
    friend bool operator==(const VerticalExtent&, const VerticalExtent&) = default;
};

// Traces per frame as both batches use it: a value below 2 means 10000.
double effectiveTracesPerFrame(double tracesPerFrame);

// The command-line batch: frames of N traces from trace 1; the frame that would pass the end
// is moved back to end at trace T - 1 and is the last one.
std::vector<FrameRange> commandLineFrames(std::uint64_t traceCount, double tracesPerFrame);

// "Export SShots": as many frames as N-trace frames would need, all of equal whole width,
// the last one ending at T - 2 when it would reach the end.
std::vector<FrameRange> exportSnapshotFrames(std::uint64_t traceCount, double tracesPerFrame);

// The time range the traces of a frame actually hold: from minus the smallest delay to minus
// the largest delay plus trace length. Trace headers are read only up to the last one present.
VerticalExtent frameExtent(const JPEG2000_SEGY& record, const FrameRange& frame);

// Bottom-axis mode and time increment (minutes) for a frame lasting `minutes`: 10 below an
// hour, 20 below two, 30 below eight, else 60, after rounding to whole minutes (halves to even).
int timeAxisIncrementForMinutes(double minutes);

struct BottomAxisSetting {
    bool timeMode = false;         // false: trace numbers, increment left as it is
    std::optional<int> increment;  // minutes, with timeMode
};
// `frameMinutes` is the time between the frame's first and last trace; a line recorded
// backwards gives a negative duration and is treated by its length.
BottomAxisSetting bottomAxisForFrame(bool fileHasTimes, double frameMinutes);

// The two TWT limits typed into the launcher. A field counts only when its text is longer
// than two characters; otherwise its value is 1.0. A counted field that is not a number is an
// error. When the maximum is negative the limits replace each frame's computed extent.
Result<std::optional<VerticalExtent>> typedTwtOverride(const std::string& minText,
                                                       const std::string& maxText,
                                                       char localeDecimalPoint = '.');

// PNG of one command-line frame: the path as typed + "_traces_" + floor(a) + "_" + floor(b).
std::string commandLineFramePath(const std::string& typedPath, const FrameRange& frame);
// Chart header of a frame: path + " traces " + a + " to " + b in general number form.
std::string frameHeaderText(const std::string& path, const FrameRange& frame,
                            const ValueFormat& format);

}  // namespace ov
