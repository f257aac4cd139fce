/*
 * Tests the parts that turn a SEG-Y line into its header record. AmplitudeScaling maps amplitudes
 * to signed integer samples of a given bit width and back, and SegyImageLayout places traces of
 * differing delays on one time grid. dropFieldsCarriedByTheFirstTrace thins later trace headers
 * against the first, and traceRecordingTime and traceGeographicPosition read times and positions.
 * buildSegyHeaderRecord combines a SegyReader, its trace headers, a layout and a scaling into the
 * record's bounding box and compression parameters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "segy/amplitude_scaling.h"
#include "segy/segy_header_record.h"
#include "segy/segy_headers.h"
#include "segy/segy_image_layout.h"
#include "segy/segy_reader.h"
#include "support/segy_builder.h"
#include "support/test_data.h"

namespace ov {

namespace {

// The amplitude the viewer's decoder computes for an integer sample, in its own precisions:
// the library hands s / 2^P + 0.5 as a float, the scale is kept as a float.
float decoderAmplitude(std::int32_t s, int precision, double gain, int bits) {
    // For the 16-bit scaling of -1 to 1 the gain is 65534 / 65536, so maxvalue is 65536 and a
    // sample s comes back as s.
    const float maxvalue = static_cast<float>((std::ldexp(1.0, bits - 1) - 1) * 2 / gain);
    // Adding 0.5 in float and taking it off again rounds the quotient to float precision, which
    // the relative 1e-6 in the check allows for.
    const float f = static_cast<float>(s / std::ldexp(1.0, precision) + 0.5);
    return static_cast<float>((f - 0.5) * static_cast<double>(maxvalue));
}

}  // namespace

TEST(AmplitudeScaling, GivesAmplitudesBackThroughTheDecoderFormulaWithinHalfAStep) {
    struct Case {
        const char* name;
        double minimum, maxAbs;
        bool integers;
        int precision;
        double expectStep;
    };
    // For floats, and for integers past the P-bit range, the step is the larger magnitude of
    // minimum and maxAbs over 2^(P-1) - 1; integers inside the range keep step 1. So -32769 gives
    // 32769 / 32767, and in "large floats" the minimum -6.02e23 sets the step although maxAbs is
    // 1.
    const Case cases[] = {
        {"int16 full range", -32768, 32767, true, 16, 1},
        {"small integers", -7, 100, true, 16, 1},
        {"integers one beyond the range", -32769, 32767, true, 16, 32769.0 / 32767},
        {"integers beyond the range", -5, 1e6, true, 16, 1e6 / 32767},
        {"floats", -1e-3, 3.75e-3, false, 16, 3.75e-3 / 32767},
        {"large floats", -6.02e23, 1, false, 16, 6.02e23 / 32767},
        {"all zero", 0, 0, true, 16, 1},
        {"8-bit image", -1000, 10, false, 8, 1000.0 / 127},
        {"24-bit image", 0, 1000.5, false, 24, 1000.5 / 8388607},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = AmplitudeScaling::choose(c.minimum, c.maxAbs, c.integers, c.precision);
        EXPECT_DOUBLE_EQ(s.step(), c.expectStep);
        EXPECT_EQ(s.significantBits(), c.precision);
        // The signed P-bit limits, -32768 and 32767 for P = 16.
        const double lo = -std::ldexp(1.0, c.precision - 1), hi = -lo - 1;
        for (double a :
             {0.0, c.maxAbs, c.minimum, c.maxAbs / 3, c.minimum * 0.7071, c.maxAbs * 0.5}) {
            SCOPED_TRACE(a);
            const std::int32_t sample = s.toSample(a);
            EXPECT_GE(sample, lo);
            EXPECT_LE(sample, hi);
            // Integer data at step 1 must come back exactly, rounded to the nearest integer; every
            // other case may be off by half a step with a 1e-9 relative slack for double rounding.
            if (c.integers && c.expectStep == 1)
                EXPECT_EQ(s.toAmplitude(sample), std::nearbyint(a));
            else EXPECT_LE(std::fabs(s.toAmplitude(sample) - a), s.step() / 2 * (1 + 1e-9));
            const double viaDecoder =
                decoderAmplitude(sample, c.precision, s.transformGain(), s.significantBits());
            EXPECT_LE(std::fabs(viaDecoder - a), s.step() / 2 + std::fabs(a) * 1e-6 + 1e-30);
        }
    }
    // The signed 16-bit example of the decoder: with step 1 its scale is 2^16 exactly.
    const auto unit = AmplitudeScaling::choose(-1, 1, true, 16);
    EXPECT_EQ((std::ldexp(1.0, 15) - 1) * 2 / unit.transformGain(), 65536.0);
    // NaN gives sample 0.
    EXPECT_EQ(unit.toSample(std::nan("")), 0);
}

TEST(SegyImageLayout, PutsTracesOnTheCommonTimeGridOfTheirDelays) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> delays;
        std::uint32_t intervalUsec;
        bool align;
        std::vector<std::uint32_t> firstRows;
        std::uint32_t height;
        std::int32_t minimumDelay;
        double maximumTime;
        bool rounded;
    };
    // With 75 samples: at 1 ms per row, delays 10, 0 and 5 put traces 10, 0 and 5 rows down, so
    // the height is 75 + 10 = 85 and the last time 10 + 75 = 85 ms. At 0.5 ms the 0 ms trace sits
    // 2 / 0.5 = 4 rows below the -2 ms one. A 10 ms step at 3 ms per row rounds to 3 rows and sets
    // roundedDelays. Without an interval or alignment every trace starts at row 0, yet
    // minimumDelayMs and maximumTimeMs still follow the delays.
    const Case cases[] = {
        {"equal delays", {4, 4, 4}, 4000, true, {0, 0, 0}, 75, 4, 304, false},
        {"delay steps down and up", {10, 0, 5}, 1000, true, {10, 0, 5}, 85, 0, 85, false},
        {"negative delays", {-2, 0}, 500, true, {0, 4}, 79, -2, 37.5, false},
        {"delay step not a whole interval", {0, 10}, 3000, true, {0, 3}, 78, 0, 235, true},
        {"no interval", {7, 3}, 0, true, {0, 0}, 75, 3, 7, false},
        {"not aligned", {10, 0, 5}, 1000, false, {0, 0, 0}, 75, 0, 85, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BinaryTrace> traces(c.delays.size());
        for (std::size_t i = 0; i < traces.size(); ++i) traces[i].delay_record_time = c.delays[i];
        const auto l = SegyImageLayout::fromTraceHeaders(traces, 75, c.intervalUsec, c.align);
        EXPECT_EQ(l.firstRow, c.firstRows);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.minimumDelayMs, c.minimumDelay);
        EXPECT_DOUBLE_EQ(l.maximumTimeMs, c.maximumTime);
        EXPECT_EQ(l.roundedDelays, c.rounded);
    }
}

TEST(SegyHeaderRecord, LaterTracesLeaveOnlyUnchangedUninterestingFieldsToTheFirst) {
    std::vector<BinaryTrace> traces(3);
    std::vector<std::uint8_t> header(segyTraceHeaderSize);
    // All three traces decode the same bytes, so every field starts equal to the first trace's
    // until the two changes below.
    for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i);
    for (auto& t : traces) t = decodeTraceHeader(header.data(), true);
    traces[1].gain_type_of_field_instruments = 9;  // differs from the first: carried
    traces[2].trace_data[5] = 0xEE;                // byte arrays likewise
    // raw keeps the headers as they were for the reconstruction check at the end.
    const auto raw = traces;
    dropFieldsCarriedByTheFirstTrace(traces);

    EXPECT_EQ(traces[0], raw[0]);  // the reference header keeps everything
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        const BinaryTrace& t = traces[i];
        // Always carried although equal to the first trace.
        EXPECT_TRUE(t.tx_xSpecified && t.tx_ySpecified && t.rx_xSpecified && t.rx_ySpecified);
        EXPECT_TRUE(t.year_data_recordedSpecified && t.daySpecified && t.hrSpecified &&
                    t.minSpecified && t.secSpecified);
        EXPECT_TRUE(t.delay_record_timeSpecified && t.water_depth_at_txSpecified &&
                    t.water_depth_at_rxSpecified);
        EXPECT_TRUE(t.scalar_multiplier_6970Specified && t.scalar_multiplier_7172Specified &&
                    t.coordinate_unitsSpecified);
        EXPECT_TRUE(t.number_of_samples_in_traceSpecified && t.sample_interval_usecSpecified);
        EXPECT_TRUE(t.trace_in_lineSpecified && t.trace_in_fileSpecified);
        // Left to the first trace.
        EXPECT_FALSE(t.energy_source_pointSpecified || t.weathering_velocitySpecified ||
                     t.over_travelSpecified);
    }
    EXPECT_TRUE(traces[1].gain_type_of_field_instrumentsSpecified);
    EXPECT_FALSE(traces[2].gain_type_of_field_instrumentsSpecified);
    // Trace 1's trace_data equals the first's and is emptied, while trace 2's differs and is kept
    // whole.
    EXPECT_TRUE(traces[1].trace_data.empty());
    EXPECT_EQ(traces[2].trace_data, raw[2].trace_data);
    EXPECT_TRUE(traces[1].reserved.empty());

    // Whatever was dropped, a reader that falls back to the first header reads the raw value.
    for (std::size_t i = 1; i < traces.size(); ++i) {
        SCOPED_TRACE(i);
// OV_SEGY_TRACE_HEADER_FIELDS applies this macro to each field it lists with an offset and a name:
// the trace's own value if still specified, else the first trace's, must equal the raw value.
#define OV_CHECK(off, name) \
    EXPECT_EQ(traces[i].name##Specified ? traces[i].name : traces[0].name, raw[i].name) << #name;
        OV_SEGY_TRACE_HEADER_FIELDS(OV_CHECK)
#undef OV_CHECK
        EXPECT_EQ(traces[i].trace_data.empty() ? traces[0].trace_data : traces[i].trace_data,
                  raw[i].trace_data);
    }
}

TEST(SegyHeaderRecord, ReadsRecordingTimesAndGeographicPositions) {
    BinaryTrace t;
    t.year_data_recorded = 2018, t.day = 71, t.hr = 19, t.min = 56, t.sec = 48;
    // 2018-03-12T19:56:48: 736764 days from 0001-01-01 to 2018-03-12.
    EXPECT_EQ(
        traceRecordingTime(t).ticks,
        736764 * DateTime::ticksPerDay + ((19 * 60 + 56) * 60 + 48) * DateTime::ticksPerSecond);
    t.msec = 250, t.msecSpecified = true;
    EXPECT_EQ(traceRecordingTime(t).ticks % DateTime::ticksPerSecond, 2'500'000);
    // A two-digit 95 reads as 1995: 728293 days from 0001-01-01 to 1995-01-01.
    t.year_data_recorded = 95, t.day = 1, t.hr = t.min = t.sec = t.msec = 0;
    EXPECT_EQ(traceRecordingTime(t).ticks, 728293 * DateTime::ticksPerDay);  // 1995-01-01
    t.year_data_recorded = 0;
    EXPECT_TRUE(traceRecordingTime(t).isUnset());

    struct Pos {
        std::uint16_t units;
        std::int16_t scalar;
        std::int32_t x, y;
        bool geographic;
        double lon, lat;
    };
    // Units 2 are seconds of arc with the scalar -1000 dividing by 1000, so -329885418 becomes
    // -329885.418 s, over 3600 for degrees; scalar 0 leaves values as stored. Units 3 are degrees,
    // here in hundredths. Units 4 pack degrees, minutes and seconds as DDDMMSS: -913405 is 91° 34'
    // 05" negative, and scalar 10 multiplies 17084 to 170840, 17° 08' 40". Units 1 and 0 give no
    // geographic position.
    const Pos cases[] = {
        {2, -1000, -329885418, 61655532, true, -329885.418 / 3600, 61655.532 / 3600},
        {2, 0, -329885, 61655, true, -329885.0 / 3600, 61655.0 / 3600},
        {3, -100, -9163, 1712, true, -91.63, 17.12},
        {4, 0, -913405, 170845, true, -(91 + 34.0 / 60 + 5.0 / 3600), 17 + 8.0 / 60 + 45.0 / 3600},
        {4, 10, -91340, 17084, true, -(91 + 34.0 / 60 + 0.0 / 3600), 17 + 8.0 / 60 + 40.0 / 3600},
        {1, -10, 6201972, 60742329, false, 0, 0},
        {0, 0, 5, 5, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        BinaryTrace p;
        p.coordinate_units = c.units, p.scalar_multiplier_7172 = c.scalar, p.tx_x = c.x,
        p.tx_y = c.y;
        double lon = 0, lat = 0;
        EXPECT_EQ(traceGeographicPosition(p, lon, lat), c.geographic);
        if (c.geographic) {
            EXPECT_NEAR(lon, c.lon, 1e-12);
            EXPECT_NEAR(lat, c.lat, 1e-12);
        }
    }
}

TEST(SegyHeaderRecord, DescribesTheLineInItsBoundingBoxAndCompressionParameters) {
    const std::string dir = test::makeTempDir("segy-record-");
    test::SyntheticSegy synth;
    synth.bigEndian = false;
    synth.traces = 6;
    synth.samples = 100;
    synth.intervalUsec = 250;
    // Seconds step by 2, so trace 5 is 10 s after trace 0; x rises by 1000 and y falls by 500 per
    // trace, 1 and 0.5 seconds of arc after the -1000 scalar.
    synth.traceHeader = [](int i, BinaryTrace& h) {
        h.year_data_recorded = 2018, h.day = 72, h.hr = 23, h.min = 0,
        h.sec = static_cast<std::uint16_t>(i * 2);
        h.coordinate_units = 2, h.scalar_multiplier_7172 = -1000;
        h.tx_x = -329913588 + i * 1000, h.tx_y = 61685441 - i * 500;
        if (i == 3) h.tx_x = h.tx_y = 0;  // a fix missing: ignored in the extents
        // Trace 4 starts 5 ms later than the rest, 20 rows at 0.25 ms per sample.
        h.delay_record_time = static_cast<std::int16_t>(i == 4 ? 10 : 5);
        h.year_data_recordedSpecified = h.daySpecified = h.hrSpecified = h.minSpecified =
            h.secSpecified = true;
        h.coordinate_unitsSpecified = h.scalar_multiplier_7172Specified = h.tx_xSpecified =
            h.tx_ySpecified = true;
        h.delay_record_timeSpecified = true;
    };
    const std::string path = dir + "/line.sgy";
    ASSERT_TRUE(test::writeSyntheticSegy(path, synth));
    auto reader = SegyReader::open(path);
    ASSERT_TRUE(reader) << reader.error();
    auto traces = reader->traceHeaders();
    ASSERT_TRUE(traces);
    const auto layout = SegyImageLayout::fromTraceHeaders(*traces, 100, 250);
    const auto scaling = AmplitudeScaling::choose(-100, 100, true, 16);
    const auto rec = buildSegyHeaderRecord(*reader, *traces, layout, scaling, {6, true, 16});
    // The record is built before the directory goes; the checks below read only the record and the
    // traces in memory.
    std::filesystem::remove_all(dir);

    const auto& info = *rec.FileInfo;
    EXPECT_EQ(info.file_name, "line.sgy");
    EXPECT_FALSE(info.input_byte_order);
    EXPECT_EQ(info.data_type, "seismic");
    const auto& bb = *info.bounding_box;
    // The bounding-box times are the first and last traces' recording times, 10 s apart.
    EXPECT_EQ(bb.starttime, traceRecordingTime((*traces)[0]));
    EXPECT_EQ(bb.endtime, traceRecordingTime((*traces)[5]));
    EXPECT_EQ(bb.endtime.ticks - bb.starttime.ticks, 10 * DateTime::ticksPerSecond);
    // Trace 3 at 0, 0 is left out, else the eastern and northern edges would be 0. West is trace
    // 0's x and east trace 5's, -329913588 + 5 × 1000 = -329908588 thousandths of a second; north
    // is trace 0's y and south trace 5's, 61685441 - 2500.
    EXPECT_DOUBLE_EQ(bb.western_longitude, -329913.588 / 3600);
    EXPECT_DOUBLE_EQ(bb.eastern_longitude, -329908.588 / 3600);
    EXPECT_DOUBLE_EQ(bb.northern_latititude, 61685.441 / 3600);
    EXPECT_DOUBLE_EQ(bb.southern_latititude, 61682.941 / 3600);
    EXPECT_EQ(bb.number_of_traces, 6u);
    EXPECT_EQ(bb.number_of_channels, 1u);
    EXPECT_EQ(bb.minimum_trace_time, 5);
    EXPECT_EQ(bb.number_of_samples_per_trace, 120u);  // trace 4 starts 5 ms = 20 rows lower
    EXPECT_EQ(bb.maximum_trace_time, 35);             // 10 ms + 100 x 0.25 ms
    const auto& cp = *info.jpeg2000_compression_parameters;
    // The compression parameters repeat the scaling's gain and the layout's 120 rows and 5 ms
    // minimum delay.
    EXPECT_EQ(cp.transform_gain, scaling.transformGain());
    EXPECT_EQ(cp.number_of_significant_bits_in_input_stream, 16);
    EXPECT_EQ(cp.number_of_bits_per_sample_in_encoding, 16);
    EXPECT_TRUE(cp.input_trace_bipolar);
    EXPECT_EQ(cp.padded_trace_length, 120u);
    EXPECT_EQ(cp.minimum_trace_delaymsec, 5);
    EXPECT_EQ(cp.jp2000_wavelet_transform, 6);
    const auto& segy = *info.input_file_contents->segy_contents;
    EXPECT_EQ(info.input_file_contents->file_type, "SEGY");
    EXPECT_EQ(segy.binary_trace.size(), 6u);
    // Only the first trace header is marked as the reference.
    EXPECT_TRUE(segy.binary_trace[0].is_reference_header);
    EXPECT_FALSE(segy.binary_trace[1].is_reference_header);
    // The textual header comes back as 40 lines although the builder here sets no text.
    EXPECT_EQ(segy.text_file_header->text.size(), 40u);
    EXPECT_EQ(segy.binary_file_header->data_sample_format_code, 3);
}

}  // namespace ov
