/*
 * Derives the chart frame of a section from its header record and mends two header faults in
 * memory. sectionExtent and relevelledExtent read the bounding box, with isSidescan's test of the
 * first trace header choosing the symmetric sidescan layout. The repair functions rewrite the
 * record itself, so an extent read before a repair reflects the unrepaired values.
 */
#include "viewer/section_extent.h"

#include "model/trace_headers.h"
#include "navigation/timestamp.h"

namespace ov {

bool isSidescan(const JPEG2000_SEGY& header) {
    const auto* traces = traceHeaders(header);
    // A missing or empty list of trace headers counts as not sidescan.
    return traces && !traces->empty() && traces->front().trace_id_code == 25;
}

RegistrationPoints sectionExtent(const JPEG2000_SEGY& header, double c) {
    RegistrationPoints p;
    p.x0 = 1;
    // Without a bounding box the extent stays at x0=1 with zeros everywhere else.
    if (!header.FileInfo || !header.FileInfo->bounding_box) return p;
    const BoundingBox& b = *header.FileInfo->bounding_box;
    p.x1 = b.number_of_traces;
    if (isSidescan(header)) {
        // E.g. trace times 0 to 200 give h=100, so the section spans 100 down to −100.
        const double h = (double(b.maximum_trace_time) - b.minimum_trace_time) / 2;
        p.y0 = h;
        p.y1 = -h;
    } else {
        // E.g. c=5 with trace times 0 to 200 gives a top of −5 and a bottom of −205.
        p.y0 = -(c + b.minimum_trace_time);
        p.y1 = -(c + b.maximum_trace_time);
    }
    return p;
}

double initialShift(const JPEG2000_SEGY& header, double staticCorrectionMsec) {
    return isSidescan(header) ? 0.0 : -staticCorrectionMsec;
}

RegistrationPoints relevelledExtent(const JPEG2000_SEGY& header, double shiftMsec) {
    // Built with c=0 so only the shift moves it: times 0 to 200 shifted by 30 span 30 to −170.
    RegistrationPoints p = sectionExtent(header, 0);
    p.y0 += shiftMsec;
    p.y1 += shiftMsec;
    return p;
}

std::optional<std::string> takeTraceCountFromImage(JPEG2000_SEGY& header, std::int32_t imageWidth) {
    if (!header.FileInfo || !header.FileInfo->bounding_box || imageWidth <= 0) return std::nullopt;
    std::uint32_t& traces = header.FileInfo->bounding_box->number_of_traces;
    if (traces == std::uint32_t(imageWidth)) return std::nullopt;
    const std::string said = std::to_string(traces), width = std::to_string(imageWidth);
    // Only the in-memory count changes; the returned text names both values for the user.
    traces = std::uint32_t(imageWidth);
    return "the header record gives " + said + " traces (number_of_traces), but the image has " +
           width + " columns, one per trace: the image's " + width + " traces are shown";
}

bool repairFirstTraceTime(JPEG2000_SEGY& header) {
    auto* traces = traceHeaders(header);
    if (!traces || traces->size() < 3) return false;
    BinaryTrace& first = (*traces)[0];
    const BinaryTrace& second = (*traces)[1];
    if (first.year_data_recorded != 0 || second.year_data_recorded == 0) return false;
    first.year_data_recorded = second.year_data_recorded;
    first.day = second.day;
    first.hr = second.hr;
    first.min = second.min;
    first.sec = second.sec;
    first.msec = second.msec;
    if (header.FileInfo->bounding_box) {
        // E.g. 01:02:03.004 gives ((1·60+2)·60+3)·1000+4 = 3723004 ms, added at 10000 ticks per ms
        // to the first of the year plus day−1 whole days.
        const std::int64_t ms =
            ((std::int64_t(first.hr) * 60 + first.min) * 60 + first.sec) * 1000 + first.msec;
        header.FileInfo->bounding_box->starttime.ticks =
            ticksFromDate(first.year_data_recorded, 1, 1) +
            (std::int64_t(first.day) - 1) * DateTime::ticksPerDay + ms * 10'000;
    }
    return true;
}

}  // namespace ov
