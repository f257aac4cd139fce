/*
 * Serves the rows of one trace out of a rectangle of the section that is decoded once and then
 * kept. rowsOf reuses the kept band while the trace and rows lie inside it. Otherwise it sets the
 * decoder's region, decodes at full resolution and replaces the band. A returned TraceRows points
 * into band_ and becomes invalid at the next decode.
 */
#include "interpretation/trace_band_reader.h"

#include <algorithm>

namespace ov {

// A band width below 1 and negative slack are raised to 1 and 0, so trace / b below never divides
// by zero.
TraceBandReader::TraceBandReader(ordovik& decoder, int bandTraces, int slackRows)
    : decoder_(decoder), bandTraces_(std::max(bandTraces, 1)), slackRows_(std::max(slackRows, 0)) {}

bool TraceBandReader::holds(int trace, int firstRow, int lastRow) const {
    return !band_.empty() && trace >= bandX_ && trace < bandX_ + band_.width &&
           firstRow >= bandY_ && lastRow < bandY_ + band_.height;
}

Result<TraceRows> TraceBandReader::rowsOf(int trace, int firstRow, int lastRow, int direction,
                                          double driftPerTrace) {
    const int width = traces(), height = rows();
    if (trace < 0 || trace >= width)
        return Result<TraceRows>::failure("trace " + std::to_string(trace) + " is not on the line");
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, height - 1);
    // Rows wholly outside the section after clipping give an empty view (null data, count 0)
    // rather than a failure.
    if (lastRow < firstRow) return TraceRows{nullptr, 0, firstRow, 0};
    if (!holds(trace, firstRow, lastRow)) {
        // The band runs from the trace to the next multiple of bandTraces in the direction of
        // travel (a whole one more when that would be short), so bands fall on tile columns.
        const int b = bandTraces_;
        // Example with b = 1024: going right, trace 1000 gives [1000, 1024), which is under a
        // quarter band, so the band becomes [1000, 2048). Going left, trace 1030 gives [1024,
        // 1031), widened to [0, 1031).
        int x0, x1;  // [x0, x1)
        if (direction >= 0) {
            x0 = trace;
            x1 = (trace / b + 1) * b;
            if (x1 - x0 < b / 4) x1 += b;
        } else {
            x1 = trace + 1;
            x0 = (trace / b) * b;
            if (x1 - x0 < b / 4) x0 -= b;
        }
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width);
        // Positive drift adds rows below and negative drift adds rows above: 0.01 rows per trace
        // over 1048 traces adds 10 rows at the bottom. The clamp keeps the extension within one
        // section height.
        const double drift = std::clamp(driftPerTrace * (x1 - x0), -double(height), double(height));
        const int y0 = std::max(firstRow - slackRows_ - static_cast<int>(std::max(0.0, -drift)), 0);
        const int y1 =
            std::min(lastRow + slackRows_ + static_cast<int>(std::max(0.0, drift)) + 1, height);
        decoder_.roi = {decoder_.src_x_origin() + x0, decoder_.src_y_origin() + y0, x1 - x0,
                        y1 - y0};
        decoder_.discard_levels(0);
        auto window = decoder_.get_current_window_data();
        if (!window) return Result<TraceRows>::failure(window.error());
        band_ = std::move(*window);
        bandX_ = x0;
        bandY_ = y0;
        ++bands_;
        samples_ += static_cast<std::uint64_t>(band_.width) * band_.height;
        // Checked again because the window the decoder returns can be smaller than the region set;
        // band_ has already been replaced by then.
        if (!holds(trace, firstRow, lastRow))
            return Result<TraceRows>::failure("the decoder gave a smaller window than asked for");
    }
    const float* p = band_.values.data() +
                     static_cast<std::size_t>(firstRow - bandY_) * band_.width + (trace - bandX_);
    return TraceRows{p, band_.width, firstRow, lastRow - firstRow + 1};
}

}  // namespace ov
