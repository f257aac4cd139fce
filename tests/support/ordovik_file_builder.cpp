/*
 * Builds the synthetic seismic image and the header record of a test Ordovik file. Each image
 * sample is computed on demand from the section parameters: a seed-keyed noise value plus Ricker
 * wavelets centred on six undulating reflector rows, clamped and rounded to the image precision.
 * Because nothing is stored, the encoder callback in writeSectionJp2 and sectionSample compute
 * identical values for any rectangle. makeHeaderRecord derives the compression parameters, binary
 * and text headers, one trace header per image column and the bounding box from the same section
 * and trace parameters, so the record agrees with the image it travels with.
 */
#include "support/ordovik_file_builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "image/jp2_encoder.h"

namespace ov::test {

namespace {

// Mixes every bit of x into every output bit, so keys differing in one bit give unrelated results;
// noiseAt relies on this to make neighbouring samples independent.
std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Uniform in [-1, 1), a pure function of its arguments so any rectangle can be made alone.
double noiseAt(std::uint32_t seed, int x, int y) {
    // Packs the row into the low bits, the column from bit 20 and the seed from bit 48, so a
    // sample's noise depends only on those three values and never on fill order.
    std::uint64_t key = (static_cast<std::uint64_t>(seed) << 48) ^
                        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 20) ^
                        static_cast<std::uint32_t>(y);
    // The top 53 bits of the mix divided by 2^52 lie in [0, 2); subtracting one gives [-1, 1).
    return static_cast<double>(splitmix(key) >> 11) / 4503599627370496.0 - 1.0;
}

constexpr int kReflectors = 6;
constexpr double kPeakFrequency = 0.09;  // cycles per sample
// At 12 samples a = π²·0.0081·144 ≈ 11.5, so the wavelet's magnitude has fallen to about 2e-4 of
// its peak.
constexpr double kHalfWidth = 12;        // samples beyond which a wavelet is negligible

// Row of reflector k under trace x: a sea floor at a fifth of the section and layers below
// it, each undulating with its own wavelength.
double reflectorRow(const SectionParams& p, int k, int x) {
    // Heights are in samples; w is at least 2 so the wavelength divisors below never become zero
    // for a width of 0.
    const double h = p.height, w = std::max(p.width, 2);
    const double phase = (p.seed % 97) * 0.1 + k * 1.3;
    // With height 48 the sea floor sits near row 9.6 and moves by up to 2.88 rows, over a
    // wavelength of 0.8 of the width; the seed shifts its phase.
    const double floor =
        h * 0.2 + h * 0.06 * std::sin(2 * std::numbers::pi * x / (w * 0.8) + phase);
    if (k == 0) return floor;
    // Reflector k lies k·0.12 of the height below the floor (5.76 rows per step for height 48),
    // with a smaller undulation of wavelength (0.3 + 0.1k) of the width.
    return floor + k * h * 0.12 +
           h * 0.02 * std::sin(2 * std::numbers::pi * x / (w * (0.3 + 0.1 * k)) + phase);
}

// Value 1 at t = 0, negative side lobes either side, decaying faster for a higher peak frequency.
double ricker(double t) {
    const double a = std::numbers::pi * std::numbers::pi * kPeakFrequency * kPeakFrequency * t * t;
    return (1 - 2 * a) * std::exp(-a);
}

// Signed 16-bit scales by 32767, so 0.5 becomes 16384 (lround takes 16383.5 away from zero);
// unsigned keeps only the magnitude, scaled by 65535, which gives an envelope-like image.
std::int32_t quantise(const SectionParams& p, double v) {
    v = std::clamp(v, -1.0, 1.0);
    if (p.isSigned) {
        const double top = std::ldexp(1.0, p.precision - 1) - 1;
        return static_cast<std::int32_t>(std::lround(v * top));
    }
    const double top = std::ldexp(1.0, p.precision) - 1;
    return static_cast<std::int32_t>(std::lround(std::fabs(v) * top));
}

// Writes sample r of trace x, counted from row y0, to out[r·stride]; reflector rows depend only on
// x, so they are computed once per column.
void fillColumn(const SectionParams& p, int x, int y0, int h, std::int32_t* out, int stride) {
    double rows[kReflectors];
    for (int k = 0; k < kReflectors; ++k) rows[k] = reflectorRow(p, k, x);
    for (int r = 0; r < h; ++r) {
        const int y = y0 + r;
        double v = p.noise * noiseAt(p.seed, x, y);
        for (int k = 0; k < kReflectors; ++k) {
            const double t = y - rows[k];
            // Only reflectors within kHalfWidth contribute; the sea floor weighs 0.9 and reflector
            // k weighs 0.7·0.75^k (about 0.53 for k = 1).
            if (std::fabs(t) < kHalfWidth)
                v += (k == 0 ? 0.9 : 0.7 * std::pow(0.75, k)) * ricker(t);
        }
        // Overlapping wavelets plus noise can exceed 1; quantise clamps them.
        out[static_cast<std::size_t>(r) * stride] = quantise(p, v);
    }
}

// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr std::int64_t kDaysToUnixEpoch = 719162;

// Ticks of 100 ns from 0001-01-01: days from the Unix epoch to 1 January of the year, plus the
// epoch offset, plus dayOfYear - 1, then 10000 ticks per millisecond; an msOfDay longer than a day
// simply adds ticks.
std::int64_t ticksOf(int year, int dayOfYear, double msOfDay) {
    using namespace std::chrono;
    const sys_days jan1 = year_month_day{std::chrono::year{year}, January, 1d};
    const std::int64_t days = jan1.time_since_epoch().count() + kDaysToUnixEpoch + dayOfYear - 1;
    return days * DateTime::ticksPerDay +
           static_cast<std::int64_t>(std::llround(msOfDay * 10000.0));
}

// A coordinate in the file's units, before the scalar.
double coordinateValue(const TraceHeaderParams& t, double v) {
    // Units 2 turns degrees into seconds of arc (-91.6 becomes -329760); units 4 packs DDDMMSS
    // with the sign of v (16.5 becomes 163000); other units pass unchanged.
    switch (t.coordinateUnits) {
    case 2:
        return v * 3600.0;
    case 4: {
        const double a = std::fabs(v);
        const double d = std::floor(a), m = std::floor((a - d) * 60);
        const double s = (a - d - m / 60) * 3600;
        return std::copysign(d * 10000 + m * 100 + s, v);
    }
    default:
        return v;
    }
}

// A negative scalar divides on reading, so it multiplies here (-329760 with -1000 becomes
// -329760000); a positive one divides; zero leaves the value.
std::int32_t applyScalar(double value, std::int16_t scalar) {
    if (scalar < 0) value *= -scalar;
    else if (scalar > 0) value /= scalar;
    return static_cast<std::int32_t>(std::llround(value));
}

}  // namespace

// A one-row call to fillColumn matches the encoder's rectangle fill, since every term depends only
// on (trace, sample) and the parameters.
std::int32_t sectionSample(const SectionParams& p, int trace, int sample) {
    if (p.sampleAt) return p.sampleAt(trace, sample);
    std::int32_t v;
    fillColumn(p, trace, sample, 1, &v, 1);
    return v;
}

Result<std::uint64_t> writeSectionJp2(const std::string& path, const SectionParams& p) {
    Jp2EncodeOptions o;
    o.precision = p.precision;
    o.isSigned = p.isSigned;
    o.levels = p.levels;
    o.tileWidth = p.tileWidth;
    o.tileHeight = p.tileHeight;
    o.lossless = p.lossless;
    o.compressionRatio = p.compressionRatio;
    o.plt = p.plt;
    o.tlm = p.tlm;
    o.precincts = p.precincts;
    o.threads = p.threads;
    // The encoder asks for rectangles stored row-major with row stride w, so each column is filled
    // from out + c with stride w.
    return encodeJp2(
        path, p.width, p.height, o, [&p](int x, int y, int w, int h, std::int32_t* out) -> Status {
            for (int c = 0; c < w; ++c) {
                if (p.sampleAt) {
                    for (int r = 0; r < h; ++r)
                        out[static_cast<std::size_t>(r) * w + c] = p.sampleAt(x + c, y + r);
                } else {
                    fillColumn(p, x + c, y, h, out + c, w);
                }
            }
            return {};
        });
}

JPEG2000_SEGY makeHeaderRecord(const OrdovikFileParams& p) {
    const SectionParams& img = p.image;
    const TraceHeaderParams& t = p.traces;
    const int bits = p.significantBits > 0 ? p.significantBits : img.precision;

    JPEG2000CompressionParameters cp;
    cp.transform_gain = p.transformGain;
    cp.number_of_significant_bits_in_input_stream = static_cast<std::uint8_t>(bits);
    // Lossy coding records precision over ratio: 16 bits at ratio 8 gives 2.
    cp.number_of_bits_per_sample_in_encoding =
        img.lossless ? static_cast<float>(img.precision)
                     : static_cast<float>(img.precision / img.compressionRatio);
    cp.input_trace_bipolar = img.isSigned;
    cp.minimum_trace_delaymsec = t.delayMs;
    cp.padded_trace_length = static_cast<std::uint32_t>(img.height);
    cp.jp2000_wavelet_transform = static_cast<std::uint8_t>(img.levels);

    SegyContents segy;
    BinaryFileHeader bfh;
    bfh.sample_interval_in_microseconds = t.sampleIntervalUs;
    bfh.number_of_samples_per_data_trace = static_cast<std::uint16_t>(img.height);
    bfh.data_sample_format_code = 3;
    bfh.SEG_Y_Format_Revision_Number = 0;
    segy.binary_file_header = bfh;
    TextualFileHeader text;
    for (int i = 1; i <= 3; ++i) {
        TextualFileHeaderText line;
        line.ascii_string = "C" + std::to_string(i) + " SYNTHETIC TEST LINE";
        line.line_number = static_cast<std::uint16_t>(i);
        line.line_numberSpecified = true;
        text.text.push_back(line);
    }
    segy.text_file_header = text;

    BoundingBox bb;
    // The extremes start crossed so the first angular position sets both; they stay crossed when
    // no trace has angular units.
    double minLat = 1e300, maxLat = -1e300, minLon = 1e300, maxLon = -1e300;
    // The default 13:56:40.000 gives 50,200,000 ms.
    const double startMs = ((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.millisecond;
    segy.binary_trace.reserve(static_cast<std::size_t>(img.width));
    for (int i = 0; i < img.width; ++i) {
        BinaryTrace b;
        b.trace_in_line = b.trace_in_file = static_cast<std::uint32_t>(i + 1);
        b.trace_in_lineSpecified = b.trace_in_fileSpecified = true;
        b.trace_id_code = t.sideScan ? 25 : 1;
        b.trace_id_codeSpecified = true;
        const auto [x, y] = t.positionAt
                                ? t.positionAt(i)
                                : std::pair{t.startX + i * t.stepX, t.startY + i * t.stepY};
        b.coordinate_units = t.coordinateUnits;
        b.scalar_multiplier_7172 = t.coordinateScalar;
        b.tx_x = b.rx_x = applyScalar(coordinateValue(t, x), t.coordinateScalar);
        b.tx_y = b.rx_y = applyScalar(coordinateValue(t, y), t.coordinateScalar);
        b.coordinate_unitsSpecified = b.scalar_multiplier_7172Specified = true;
        b.tx_xSpecified = b.tx_ySpecified = b.rx_xSpecified = b.rx_ySpecified = true;
        // Units 1 are lengths, so only angular units feed the bounding box, which keeps degrees as
        // given rather than converted values.
        if (t.coordinateUnits != 1) {
            minLat = std::min(minLat, y), maxLat = std::max(maxLat, y);
            minLon = std::min(minLon, x), maxLon = std::max(maxLon, x);
        }
        b.scalar_multiplier_6970 = t.elevationScalar;
        b.water_depth_at_tx = b.water_depth_at_rx =
            applyScalar(t.waterDepth + i * t.waterDepthStep, t.elevationScalar);
        b.scalar_multiplier_6970Specified = b.water_depth_at_txSpecified =
            b.water_depth_at_rxSpecified = true;
        b.delay_record_time = t.delayMs;
        b.delay_record_timeSpecified = true;
        b.number_of_samples_in_trace = static_cast<std::uint16_t>(img.height);
        b.sample_interval_usec = t.sampleIntervalUs;
        b.number_of_samples_in_traceSpecified = b.sample_interval_usecSpecified = true;
        if (t.withTimes) {
            const double ms = startMs + i * t.traceIntervalMs;
            const double dayMs = 86400000.0;
            // A time past midnight carries into the next day: 86,400,250 ms gives dayCarry 1 and
            // 250 ms within that day.
            const int dayCarry = static_cast<int>(std::floor(ms / dayMs));
            const double inDay = ms - dayCarry * dayMs;
            const auto whole = static_cast<std::int64_t>(std::floor(inDay));
            b.year_data_recorded = static_cast<std::uint16_t>(t.year);
            b.day = static_cast<std::uint16_t>(t.dayOfYear + dayCarry);
            b.hr = static_cast<std::uint16_t>(whole / 3600000);
            b.min = static_cast<std::uint16_t>(whole / 60000 % 60);
            b.sec = static_cast<std::uint16_t>(whole / 1000 % 60);
            b.msec = static_cast<std::uint16_t>(whole % 1000);
            b.year_data_recordedSpecified = b.daySpecified = b.hrSpecified = b.minSpecified =
                b.secSpecified = b.msecSpecified = true;
        }
        b.trc_num = t.firstTrcNum + i;
        b.trc_numSpecified = true;
        segy.binary_trace.push_back(b);
    }
    if (t.withTimes) {
        // The start and end times come from the uncarried milliseconds; ticksOf turns any overflow
        // past a day into extra ticks.
        bb.starttime.ticks = ticksOf(t.year, t.dayOfYear, startMs);
        bb.endtime.ticks =
            ticksOf(t.year, t.dayOfYear, startMs + (img.width - 1) * t.traceIntervalMs);
    }
    if (minLat <= maxLat) {
        bb.southern_latititude = minLat, bb.northern_latititude = maxLat;
        bb.western_longitude = minLon, bb.eastern_longitude = maxLon;
    }
    bb.number_of_channels = 1;
    bb.number_of_traces = static_cast<std::uint32_t>(img.width);
    bb.number_of_samples_per_trace = static_cast<std::uint32_t>(img.height);
    bb.minimum_trace_time = t.delayMs;
    // 48 samples of 66 µs give 3.168 ms, stored as 3 after the delay.
    bb.maximum_trace_time =
        t.delayMs + static_cast<std::int32_t>(std::llround(
                        img.height * static_cast<double>(t.sampleIntervalUs) / 1000.0));

    FileContents contents;
    contents.file_type = "SEGY";
    contents.segy_contents = std::move(segy);

    JPEG2000_SEGYFileInfo info;
    info.file_name = "synthetic.seg";
    info.instrument_type = "synthetic";
    info.jpeg2000_compression_parameters = cp;
    info.bounding_box = bb;
    info.input_byte_order = true;
    info.input_file_contents = std::move(contents);
    info.data_type = img.isSigned ? "seismic" : "envelope";

    JPEG2000_SEGY rec;
    rec.FileInfo = std::move(info);
    return rec;
}

}  // namespace ov::test
