/*
 * Builds the header record stored with a converted SEG-Y section image from the reader, the trace
 * headers, the image layout, the amplitude scaling and the coding facts. The time span comes from
 * the first and the last trace with a valid recording time. The latitude and longitude box comes
 * from every usable geographic source position, and the compression parameters come from the
 * layout and scaling. The trace headers arrive by value and take the reader's per-trace sample
 * count and interval. They are then thinned so that later traces keep only the always-carried
 * fields and whatever differs from the first trace. The textual and binary headers go in as the
 * reader gives them, apart from the sample count and interval.
 */
#include "segy/segy_header_record.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "navigation/timestamp.h"
#include "navigation/trace_position.h"
#include "segy/segy_headers.h"

namespace ov {

namespace {

// Fields every trace carries, because they tell where and when the trace is.
#define OV_ALWAYS_CARRIED(X)                                                                  \
    X(trace_in_line)                                                                          \
    X(trace_in_file) X(year_data_recorded) X(day) X(hr) X(min) X(sec) X(msec) X(tx_x) X(tx_y) \
        X(rx_x) X(rx_y) X(scalar_multiplier_7172) X(coordinate_units) X(delay_record_time)    \
            X(water_depth_at_tx) X(water_depth_at_rx) X(scalar_multiplier_6970)               \
                X(number_of_samples_in_trace) X(sample_interval_usec) X(trc_num)

}  // namespace

// With fewer than two traces there is nothing to compare, and traces[0] is never changed here,
// since the loop starts at 1.
void dropFieldsCarriedByTheFirstTrace(std::vector<BinaryTrace>& traces) {
    if (traces.size() < 2) return;
    const BinaryTrace& first = traces[0];
    for (std::size_t i = 1; i < traces.size(); ++i) {
        BinaryTrace& t = traces[i];
// The presence flags of the always-carried fields are saved before the drop and put back after it.
// Those fields therefore stay present even when equal to the first trace's, and one that was
// absent stays absent.
#define OV_SAVE(name) const bool keep_##name = t.name##Specified;
        OV_ALWAYS_CARRIED(OV_SAVE)
#undef OV_SAVE
#define OV_DROP(off, name)                                                  \
    if (t.name##Specified && first.name##Specified && t.name == first.name) \
        t.name##Specified = false;
        OV_SEGY_TRACE_HEADER_FIELDS(OV_DROP)
        OV_DROP(0, taper)
        OV_DROP(0, TriggerInterval) OV_DROP(0, heading) OV_DROP(0, roll) OV_DROP(0, pitch)
#undef OV_DROP
#define OV_RESTORE(name) t.name##Specified = keep_##name;
            OV_ALWAYS_CARRIED(OV_RESTORE)
#undef OV_RESTORE
                if (t.trace_data == first.trace_data) t.trace_data.clear();
        // Each byte array is cleared only when its length and contents match the first trace's
        // exactly; a single differing byte keeps the whole array.
        if (t.reserved == first.reserved) t.reserved.clear();
    }
}

DateTime traceRecordingTime(const BinaryTrace& t) {
    DateTime dt;
    int year = t.year_data_recorded;
    // Years 41 to 119 count from 1900, so 95 becomes 1995 and 105 becomes 2005; every other year
    // is taken as written.
    if (year > 40 && year < 120) year += 1900;
    // A sec of 60 is admitted, and day counts from 1 (day 1 is January 1). msec adds only when
    // flagged present, which decodeTraceHeader never does.
    if (year <= 0 || year > 9999 || t.day == 0 || t.day > 366 || t.hr > 23 || t.min > 59 ||
        t.sec > 60)
        return dt;
    const std::int64_t ms =
        ((std::int64_t(t.hr) * 60 + t.min) * 60 + t.sec) * 1000 + (t.msecSpecified ? t.msec : 0);
    // Example: day 32 at 01:02:03 gives January 1 plus 31 days plus 3 723 000 ms, i.e. February 1
    // at 01:02:03.
    dt.ticks = ticksFromDate(year, 1, 1) + (std::int64_t(t.day) - 1) * DateTime::ticksPerDay +
               ms * (DateTime::ticksPerSecond / 1000);
    return dt;
}

// Only the source position (tx) is used. Unit codes other than 2, 3 and 4 return false and leave
// lon and lat unwritten.
bool traceGeographicPosition(const BinaryTrace& t, double& lon, double& lat) {
    const int units = t.coordinate_units;
    if (units < 2 || units > 4) return false;
    double x = applyCoordinateScalar(t.tx_x, t.scalar_multiplier_7172);
    double y = applyCoordinateScalar(t.tx_y, t.scalar_multiplier_7172);
    // Seconds of arc to degrees: 36000 becomes 10.
    if (units == 2) x /= 3600, y /= 3600;
    if (units == 4) x = unpackDms(x), y = unpackDms(y);
    lon = x, lat = y;
    return true;
}

JPEG2000_SEGY buildSegyHeaderRecord(const SegyReader& reader, std::vector<BinaryTrace> traces,
                                    const SegyImageLayout& layout, const AmplitudeScaling& scaling,
                                    const SegyCodingFacts& coding) {
    const std::uint32_t samples = reader.samplesPerTrace();
    const std::uint32_t interval = reader.sampleIntervalUsec();

    BoundingBox bb;
    // Start and end times are scanned from each end, skipping traces whose fields make no date;
    // with none, both stay unset.
    for (const auto& t : traces)
        if (DateTime d = traceRecordingTime(t); !d.isUnset()) {
            bb.starttime = d;
            break;
        }
    for (auto it = traces.rbegin(); it != traces.rend(); ++it)
        if (DateTime d = traceRecordingTime(*it); !d.isUnset()) {
            bb.endtime = d;
            break;
        }
    // The box starts inverted, so it is still inverted (south > north) unless at least one
    // position passes the filter below.
    double south = std::numeric_limits<double>::infinity(), north = -south, west = south,
           east = -south;
    for (const auto& t : traces) {
        double lon, lat;
        if (!traceGeographicPosition(t, lon, lat)) continue;
        // Unset positions (0, 0) and impossible ones tell nothing about the line's extent.
        if ((lon == 0 && lat == 0) || !(std::fabs(lon) <= 180) || !(std::fabs(lat) <= 90)) continue;
        south = std::min(south, lat), north = std::max(north, lat);
        west = std::min(west, lon), east = std::max(east, lon);
    }
    // Without any accepted position, the box keeps its default coordinates.
    if (south <= north) {
        bb.southern_latititude = south, bb.northern_latititude = north;
        bb.western_longitude = west, bb.eastern_longitude = east;
    }
    bb.number_of_channels = 1;
    bb.number_of_traces = static_cast<std::uint32_t>(traces.size());
    bb.minimum_trace_time = layout.minimumDelayMs;
    // Rounded to whole ms. Example: a delay of 100 ms plus 1000 samples at 250 us gives 350.
    bb.maximum_trace_time = static_cast<std::int32_t>(std::nearbyint(layout.maximumTimeMs));
    bb.number_of_samples_per_trace = layout.height;

    JPEG2000CompressionParameters cp;
    cp.transform_gain = scaling.transformGain();
    cp.number_of_significant_bits_in_input_stream =
        static_cast<std::uint8_t>(scaling.significantBits());
    cp.number_of_bits_per_sample_in_encoding = static_cast<float>(coding.bitsPerSample);
    cp.input_trace_bipolar = true;
    cp.minimum_trace_delaymsec = layout.minimumDelayMs;
    cp.padded_trace_length = layout.height;
    cp.jp2000_wavelet_transform = static_cast<std::uint8_t>(coding.levels);

    BinaryFileHeader binary = reader.binaryFileHeader();
    // Traces of differing lengths keep their own counts, which the reader followed; the binary
    // header then keeps its value unless it has none.
    if (!reader.variableLength() || binary.number_of_samples_per_data_trace == 0)
        binary.number_of_samples_per_data_trace = static_cast<std::uint16_t>(samples);
    binary.sample_interval_in_microseconds = static_cast<std::uint16_t>(interval);
    for (std::size_t i = 0; i < traces.size(); ++i) {
        BinaryTrace& t = traces[i];
        // Counts and intervals are overwritten before thinning, so the values compared and stored
        // are the reader's, not the header's. They are flagged present because they are always
        // carried.
        t.number_of_samples_in_trace = static_cast<std::uint16_t>(reader.traceSampleCount(i));
        t.sample_interval_usec = static_cast<std::uint16_t>(interval);
        t.number_of_samples_in_traceSpecified = t.sample_interval_usecSpecified = true;
    }
    // The first trace is marked as the reference header; thinning leaves its fields complete.
    if (!traces.empty()) traces[0].is_reference_header = true;
    dropFieldsCarriedByTheFirstTrace(traces);

    SegyContents segy;
    segy.text_file_header = reader.textualHeader();
    segy.binary_file_header = std::move(binary);
    segy.binary_trace = std::move(traces);

    FileContents contents;
    contents.file_type = "SEGY";
    contents.segy_contents = std::move(segy);

    JPEG2000_SEGYFileInfo info;
    // Only the input's file name goes into the record, without its directory.
    info.file_name = std::filesystem::path(reader.path()).filename().string();
    info.jpeg2000_compression_parameters = cp;
    info.bounding_box = bb;
    info.input_byte_order = reader.isBigEndian();
    info.input_file_contents = std::move(contents);
    info.data_type = "seismic";

    JPEG2000_SEGY record;
    record.FileInfo = std::move(info);
    return record;
}

}  // namespace ov
