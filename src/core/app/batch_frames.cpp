/*
 * Computes the trace frames of the two snapshot batches, the time extent the traces of a frame
 * hold, the time-axis step for a frame's duration, the optional typed TWT limits, and the PNG path
 * and chart header of a frame. Frames are pairs of trace numbers held as doubles, and extents are
 * in negated milliseconds.
 */
#include "app/batch_frames.h"

#include <algorithm>
#include <cmath>

#include "app/command_line.h"
#include "common/rounding.h"

namespace ov {

// Below 2 means the default: 0 or 1.5 give 10000, while 2 stays 2.
double effectiveTracesPerFrame(double n) { return n < 2 ? 10000.0 : n; }

std::vector<FrameRange> commandLineFrames(std::uint64_t traceCount, double tracesPerFrame) {
    const double n = effectiveTracesPerFrame(tracesPerFrame);
    const double t = static_cast<double>(traceCount);
    // Frames of N traces needed to cover T, rounded up; zero traces give no frames.
    const auto frameCount = static_cast<std::uint64_t>(std::ceil(t / n));
    std::vector<FrameRange> frames;
    for (std::uint64_t i = 0; i < frameCount; ++i) {
        FrameRange f{static_cast<double>(i) * n + 1, static_cast<double>(i + 1) * n};
        // The frame that reaches T is moved back. For example, with T=25 and N=10, frame 21–30
        // becomes 14–24, since a = max(0, 24 - 10).
        if (f.b >= t) {
            f.b = t - 1;
            f.a = std::max(0.0, f.b - n);
        }
        frames.push_back(f);
        // This also stops early when a frame ends exactly at T - 1. With T=21 and N=10, frame
        // 11–20 ends at 20, so only 2 of the 3 counted frames are made.
        if (f.b == t - 1) break;  // the program ends after this picture
    }
    return frames;
}

std::vector<FrameRange> exportSnapshotFrames(std::uint64_t traceCount, double tracesPerFrame) {
    const double n = effectiveTracesPerFrame(tracesPerFrame);
    const auto frameCount =
        static_cast<std::uint64_t>(std::ceil(static_cast<double>(traceCount) / n));
    std::vector<FrameRange> frames;
    // No frames for zero traces, which also keeps the division below away from zero.
    if (frameCount == 0) return frames;
    // The width is a whole number, so every frame is equally wide. With T=25 and N=10 there are 3
    // frames of width 8: 1–8, 9–16 and 17–24.
    const std::uint64_t width = traceCount / frameCount;
    const double t = static_cast<double>(traceCount);
    for (std::uint64_t i = 0; i < frameCount; ++i) {
        FrameRange f{static_cast<double>(i * width + 1), static_cast<double>((i + 1) * width)};
        // Happens only when the width divides T. With T=20 and N=10 the frames are 1–10 and 11–20,
        // and the second is cut to 11–18.
        if (f.b >= t) f.b = t - 2;
        frames.push_back(f);
    }
    return frames;
}

VerticalExtent frameExtent(const JPEG2000_SEGY& record, const FrameRange& frame) {
    VerticalExtent e;
    const JPEG2000_SEGYFileInfo* info = record.FileInfo ? &*record.FileInfo : nullptr;
    // The bounding box's trace times are the extent used when there are no trace headers.
    if (info && info->bounding_box) {
        e.bottom = -static_cast<double>(info->bounding_box->maximum_trace_time);
        e.top = -static_cast<double>(info->bounding_box->minimum_trace_time);
    }
    const std::vector<BinaryTrace>* traces = nullptr;
    if (info && info->input_file_contents && info->input_file_contents->segy_contents)
        traces = &info->input_file_contents->segy_contents->binary_trace;
    if (!traces || traces->empty()) return e;

    // Delay and length start from the first trace header; a later header changes them only where
    // its field is marked as specified.
    const BinaryTrace& first = traces->front();
    const double interval = first.sample_interval_usec;
    double d = first.delay_record_time;
    // Samples times the interval in microseconds, divided by 1000 for milliseconds: 2000 samples
    // at 500 µs give 1000 ms. The first trace's interval is used for every trace.
    double length = first.number_of_samples_in_trace * interval / 1000.0;
    // The loop starts at the whole trace index at or below a, never below 0, and runs while the
    // index is below b and inside the header list.
    const double start = std::max(0.0, std::floor(frame.a));
    for (std::size_t k = static_cast<std::size_t>(start);
         static_cast<double>(k) < frame.b && k < traces->size(); ++k) {
        const BinaryTrace& h = (*traces)[k];
        if (h.delay_record_timeSpecified) d = h.delay_record_time;
        if (h.number_of_samples_in_traceSpecified)
            length = h.number_of_samples_in_trace * interval / 1000.0;
        // At the frame's first trace the extent is reset to that trace alone, dropping the
        // bounding-box values. A fractional a never matches, so the bounding-box values then stay
        // in the minimum and maximum.
        if (static_cast<double>(k) == frame.a) {
            e.bottom = -d;
            e.top = e.bottom - length;
        }
        // Time is negated, so top is the largest -delay and bottom the smallest -(delay + length).
        e.top = std::max(e.top, -d);
        e.bottom = std::min(e.bottom, -d - length);
    }
    return e;
}

int timeAxisIncrementForMinutes(double minutes) {
    // The absolute value, rounded half to even: 59.5 and 60.5 both give 60 and thus an increment
    // of 20.
    const double m = roundHalfEven(std::fabs(minutes));
    if (m < 60) return 10;
    if (m < 120) return 20;
    if (m < 480) return 30;
    return 60;
}

BottomAxisSetting bottomAxisForFrame(bool fileHasTimes, double frameMinutes) {
    // Without times the axis stays on trace numbers and no increment is set.
    if (!fileHasTimes) return {};
    return {true, timeAxisIncrementForMinutes(frameMinutes)};
}

Result<std::optional<VerticalExtent>> typedTwtOverride(const std::string& minText,
                                                       const std::string& maxText,
                                                       char localeDecimalPoint) {
    auto field = [&](const std::string& text, const char* caption) -> Result<double> {
        // Text of two characters or fewer counts as 1.0, so a typed "-5" gives 1.0 and not -5.
        if (text.size() <= 2) return 1.0;
        const auto v = parseDecimal(text, localeDecimalPoint);
        if (!v)
            return Result<double>::failure(std::string(caption) + " '" + text +
                                           "' is not a number");
        return *v;
    };
    const auto tmin = field(minText, "Min TWT (msec)");
    if (!tmin) return Result<std::optional<VerticalExtent>>::failure(tmin.error());
    const auto tmax = field(maxText, "Max TWT (msec)");
    if (!tmax) return Result<std::optional<VerticalExtent>>::failure(tmax.error());
    // A maximum that is not below zero, including the 1.0 of a field that does not count, gives no
    // override.
    if (!(*tmax < 0)) return std::optional<VerticalExtent>();
    // The limits are ordered so that bottom gets the smaller value, whichever field held it.
    return std::optional<VerticalExtent>(
        VerticalExtent{std::min(*tmin, *tmax), std::max(*tmin, *tmax)});
}

std::string commandLineFramePath(const std::string& typedPath, const FrameRange& frame) {
    // Floors rather than rounds, and to_string of a long long gives plain digits: frame 14–24
    // gives PATH_traces_14_24.png.
    auto whole = [](double v) { return std::to_string(static_cast<long long>(std::floor(v))); };
    return typedPath + "_traces_" + whole(frame.a) + "_" + whole(frame.b) + ".png";
}

std::string frameHeaderText(const std::string& path, const FrameRange& frame,
                            const ValueFormat& format) {
    return path + " traces " + format.general(frame.a) + " to " + format.general(frame.b);
}

}  // namespace ov
