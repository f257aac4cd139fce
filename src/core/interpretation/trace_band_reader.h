#pragma once
#include <cstddef>
#include <cstdint>

#include "common/result.h"
#include "image/ordovik.h"
#include "image/window_samples.h"

namespace ov {

// Full-resolution amplitudes of one trace over a run of rows, seen inside the reader's band;
// valid until the reader decodes its next band.
struct TraceRows {
    const float* data = nullptr;  // amplitude of row firstRow
    std::ptrdiff_t stride = 0;    // floats from one row to the next
    int firstRow = 0;
    int count = 0;
    float operator[](int k) const { return data[k * stride]; }
};

// Reads a section trace by trace through the section decoder, one band at a time: a band is a
// run of traces (ending at a multiple of bandTraces, which matches the converter's tiles) over
// the rows asked for, some slack and the drift expected across it, decoded at full resolution.
// A trace or rows outside the band decode the next band, starting at that trace in the
// direction of travel. Memory is one band; the cost is the bands decoded.
class TraceBandReader {
public:
    explicit TraceBandReader(ordovik& decoder, int bandTraces = 1024, int slackRows = 16);

    int traces() const { return decoder_.width(); }
    int rows() const { return decoder_.height(); }

    // Rows [firstRow, lastRow] of `trace`, clipped to the section. direction (+1 right, -1
    // left) says which way a new band extends from the trace; driftPerTrace (rows per trace in
    // that direction) how far to extend it down (or up) for what follows. A decode failure
    // gives the decoder's message.
    Result<TraceRows> rowsOf(int trace, int firstRow, int lastRow, int direction,
                             double driftPerTrace = 0);

    // Bands decoded so far and the samples they held.
    int bandsDecoded() const { return bands_; }
    std::uint64_t samplesDecoded() const { return samples_; }

private:
    bool holds(int trace, int firstRow, int lastRow) const;

    ordovik& decoder_;
    int bandTraces_;
    int slackRows_;
    WindowSamples band_;
    int bandX_ = 0, bandY_ = 0;
    int bands_ = 0;
    std::uint64_t samples_ = 0;
};

}  // namespace ov
