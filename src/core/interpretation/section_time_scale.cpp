/*
 * Derives the row-to-time mapping from a header record by trying each interval source in turn: the
 * binary file header, then the first trace header, then the bounding box's time span over the
 * image height. The time of row 0 is the bounding box minimum plus the static correction.
 */
#include "interpretation/section_time_scale.h"

namespace ov {

SectionTimeScale SectionTimeScale::fromHeader(const JPEG2000_SEGY* header, int imageHeight,
                                              double staticCorrectionMs) {
    SectionTimeScale s;
    s.firstMs = staticCorrectionMs;
    // Without a header record or file info, only the static correction is applied and rows stay 1
    // ms apart.
    if (!header || !header->FileInfo) return s;
    const JPEG2000_SEGYFileInfo& info = *header->FileInfo;
    double intervalUs = 0;
    if (info.input_file_contents && info.input_file_contents->segy_contents) {
        const SegyContents& segy = *info.input_file_contents->segy_contents;
        if (segy.binary_file_header)
            intervalUs = segy.binary_file_header->sample_interval_in_microseconds;
        if (intervalUs <= 0 && !segy.binary_trace.empty())
            intervalUs = segy.binary_trace.front().sample_interval_usec;
    }
    if (info.bounding_box) {
        const BoundingBox& b = *info.bounding_box;
        s.firstMs += b.minimum_trace_time;
        if (intervalUs <= 0 && imageHeight > 0 && b.maximum_trace_time > b.minimum_trace_time)
            intervalUs =
                1000.0 * (double(b.maximum_trace_time) - b.minimum_trace_time) / imageHeight;
    }
    // A non-positive interval keeps the 1 ms default, so msToRow never divides by zero.
    if (intervalUs > 0) s.intervalMs = intervalUs / 1000.0;
    return s;
}

}  // namespace ov
