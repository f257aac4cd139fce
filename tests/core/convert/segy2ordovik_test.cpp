/*
 * Tests the SEG-Y to Ordovik converter end to end. convertSegyToOrdovik writes a JPEG 2000 file,
 * and readBack reopens it with the box reader, the sxml record reader, Jp2Adapter and the viewer's
 * decoder. compareAmplitudes and compareTraceHeaders then check the result against SegyReader's
 * reading of the input. Inputs are real files from the shared data folder, skipped when it is
 * absent, and synthetic files from test::writeSyntheticSegy. Failure tests show that no output or
 * temporary file stays behind, using folder listings, a forked child under a file size limit,
 * small tmpfs mounts and a killed command.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "container/jpeg2000_manage.h"
#include "image/jp2_adapter.h"
#include "image/ordovik.h"
#include "segy/segy_converter.h"
#include "segy/segy_headers.h"
#include "segy/segy_image_layout.h"
#include "segy/segy_reader.h"
#include "support/run_program.h"
#include "support/segy_builder.h"
#include "support/test_data.h"

namespace fs = std::filesystem;

namespace ov {

namespace {

using test::readFile;

// An Ordovik file read back the way the viewer reads it: the header record from the sxml box,
// and the whole image at full resolution as amplitudes from the section decoder.
struct ReadBack {
    // Parsed from the sxml box; callers check its FileInfo before use, since a failed read returns
    // it as it was.
    JPEG2000_SEGY record;
    Jp2Info info;
    std::vector<float> amplitudes;  // row by row
    std::vector<jp2_box_data> boxes;
    // One column per trace and one row per sample time, so a value sits at row times width plus
    // column.
    float at(int column, int row) const {
        return amplitudes[std::size_t(row) * info.component.width + column];
    }
};

// Each failed step records a test failure and returns what was read so far. The box list is taken
// first, and the stream is rewound before the sxml box is looked for.
ReadBack readBack(const std::string& path) {
    ReadBack r;
    JPEG2000_Manage m;
    EXPECT_TRUE(m.open(path));
    r.boxes = m.get_box_data();
    m.go_to_top_of_file();
    auto rec = m.read_xml_box<JPEG2000_SEGY>("sxml", m.filestream());
    m.close();
    EXPECT_TRUE(rec) << rec.error();
    if (!rec) return r;
    r.record = *rec;
    auto info = Jp2Adapter::readInfo(path);
    EXPECT_TRUE(info) << info.error();
    if (!info) return r;
    r.info = *info;
    // The viewer's own decoder: whole image, full resolution, its amplitude scaling.
    ordovik decoder;
    EXPECT_TRUE(decoder.open(path)) << decoder.last_error();
    decoder.setROI();
    decoder.discard_levels(0);
    auto window = decoder.get_current_window_data();
    EXPECT_TRUE(window) << window.error();
    if (!window) return r;
    EXPECT_EQ(window->width, info->component.width);
    EXPECT_EQ(window->height, info->component.height);
    r.amplitudes = std::move(window->values);
    return r;
}

// Marker codes of the codestream's main header and of its first tile-part header.
struct Markers {
    std::set<int> main, firstTilePart;
};

// Walks marker segments from SIZ. Each has a two-byte marker, then a two-byte length that counts
// itself but not the marker, so the next marker is 2 + length bytes on. Segments from SOT (0xFF90)
// on go to the tile-part set. The walk stops at SOD or when fewer than four bytes remain. Without
// SOC followed by SIZ both sets stay empty.
Markers codestreamMarkers(const std::string& file) {
    Markers m;
    std::size_t p = file.find("\xFF\x4F\xFF\x51", 0, 4);  // SOC then SIZ
    if (p == std::string::npos) return m;
    // Skips SOC, which has no length field, to land on SIZ.
    p += 2;
    auto word = [&](std::size_t at) {
        // Big-endian 16-bit value at the given offset.
        return (unsigned char)file[at] << 8 | (unsigned char)file[at + 1];
    };
    bool inTile = false;
    while (p + 4 <= file.size()) {
        const int marker = word(p);
        if (marker == 0xFF93) break;  // SOD: the first tile-part's data begins
        if (marker == 0xFF90) inTile = true;
        (inTile ? m.firstTilePart : m.main).insert(marker);
        p += 2 + word(p + 2);
    }
    return m;
}

// Gives each test a fresh temporary folder, removed afterwards. folder() lists it, so a test can
// prove a failed or cancelled run left nothing behind.
class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::makeTempDir("segy2ordovik-"); }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    std::set<std::string> folder() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }
    std::string dir_;
};

// Every amplitude of the SEG-Y file against the decoded image, and the image rows outside a
// trace's own samples against zero. Answers the largest error in steps.
double compareAmplitudes(const SegyReader& reader, const ReadBack& back,
                         const SegyImageLayout& layout) {
    // One coding step in amplitude units: with a transform_gain of 250 the step is 0.004, and the
    // tolerance below starts at 0.002.
    const double step = 1 / back.record.FileInfo->jpeg2000_compression_parameters->transform_gain;
    double worst = 0;
    std::vector<double> s;
    // Column t is trace t, whose samples start at row firstRow[t]. Rows outside them must decode
    // as 0.
    for (std::uint64_t t = 0; t < reader.traceCount(); ++t) {
        s.resize(reader.traceSampleCount(t));
        EXPECT_TRUE(reader.readSamples(t, 0, reader.traceSampleCount(t), s.data()));
        const int first = static_cast<int>(layout.firstRow[t]);
        for (int row = 0; row < back.info.component.height; ++row) {
            const int i = row - first;
            const double expected = (i >= 0 && i < static_cast<int>(s.size())) ? s[i] : 0.0;
            const double err = std::fabs(back.at(static_cast<int>(t), row) - expected);
            // Half a step, plus the rounding of the decoder's single-precision arithmetic.
            const double allowed = step / 2 + std::fabs(expected) * 2e-7;
            // Stops at the first cell over tolerance, so a bad image gives one failure, and
            // answers that cell's error in steps.
            if (err > allowed) {
                ADD_FAILURE() << "trace " << t << " row " << row << ": "
                              << back.at(static_cast<int>(t), row) << " instead of " << expected
                              << " (step " << step << ")";
                return err / step;
            }
            worst = std::max(worst, err / step);
        }
    }
    return worst;
}

// The record's trace headers, with absent fields taken from the first, against the file's.
void compareTraceHeaders(const SegyReader& reader, const ReadBack& back) {
    // traces[0] must state every field, as OV_CHECK's second assertion requires. Later traces may
    // leave fields or byte blocks out.
    const auto& traces = back.record.FileInfo->input_file_contents->segy_contents->binary_trace;
    ASSERT_EQ(traces.size(), reader.traceCount());
    const BinaryTrace& first = traces[0];
    for (std::uint64_t i = 0; i < traces.size(); ++i) {
        auto raw = reader.traceHeader(i);
        ASSERT_TRUE(raw) << raw.error();
        // The record states the sample count and interval the image holds.
        raw->number_of_samples_in_trace = static_cast<std::uint16_t>(reader.traceSampleCount(i));
        raw->sample_interval_usec = static_cast<std::uint16_t>(reader.sampleIntervalUsec());
        const BinaryTrace& t = traces[i];
// Expanded once per trace header field by OV_SEGY_TRACE_HEADER_FIELDS; the first argument is not
// used here.
#define OV_CHECK(off, name)                                                                      \
    ASSERT_EQ(t.name##Specified ? t.name : first.name, raw->name) << "trace " << i << " " #name; \
    ASSERT_TRUE(first.name##Specified) << #name;
        OV_SEGY_TRACE_HEADER_FIELDS(OV_CHECK)
#undef OV_CHECK
        ASSERT_EQ(t.trace_data.empty() ? first.trace_data : t.trace_data, raw->trace_data) << i;
        ASSERT_EQ(t.reserved.empty() ? first.reserved : t.reserved, raw->reserved) << i;
        // Each record trace carries its 1-based position as trc_num.
        ASSERT_TRUE(t.trc_numSpecified);
        ASSERT_EQ(t.trc_num, static_cast<std::int32_t>(i + 1));
    }
}

}  // namespace

// Skipped only when the whole shared data folder is absent; a missing file inside it is a failure.
// Each file is checked against SegyReader's reading: image size, 16-bit signed samples, amplitudes
// within half a step, trace, binary and textual headers, byte order, bounding box and codestream
// layout.
TEST_F(ConvertTest, EveryRealFileConvertsAndReadsBackWithItsHeadersAndAmplitudes) {
    const std::string data = test::sharedDataDir();
    if (data.empty()) GTEST_SKIP() << "shared test data (../shared/data) is absent";
    const char* names[] = {"TZI_L1_EW_20180312135640.seg", "MET_L1_WE_20180313165838.seg", "f3.sgy",
                           "segyio_small.sgy"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string in = data + "/segy/" + name;
        if (!fs::exists(in)) {
            ADD_FAILURE() << in << " is absent";  // the folder is there, so the file should be
            continue;
        }
        const std::string out = file(std::string(name) + ".jp2");
        auto conv = convertSegyToOrdovik(in, out, {});
        ASSERT_TRUE(conv) << conv.error();
        auto reader = SegyReader::open(in);
        ASSERT_TRUE(reader);
        auto traces = reader->traceHeaders();
        ASSERT_TRUE(traces);
        // Rebuilt from the same headers, the layout gives each trace's first row and the image
        // height the converter must use.
        const auto layout = SegyImageLayout::fromTraceHeaders(*traces, reader->samplesPerTrace(),
                                                              reader->sampleIntervalUsec());
        const ReadBack back = readBack(out);
        ASSERT_TRUE(back.record.FileInfo);
        const auto& info = *back.record.FileInfo;
        const auto& segy = *info.input_file_contents->segy_contents;

        EXPECT_EQ(back.info.component.width, static_cast<int>(reader->traceCount()));
        EXPECT_EQ(back.info.component.height, static_cast<int>(layout.height));
        EXPECT_TRUE(back.info.isSigned);
        EXPECT_EQ(back.info.precision, 16);
        const double worst = compareAmplitudes(*reader, back, layout);
        EXPECT_LE(worst, 0.5 + 1e-3);
        compareTraceHeaders(*reader, back);

        // The record states the samples per trace and interval the image holds, so the file's
        // header takes those two values before comparing.
        BinaryFileHeader binary = reader->binaryFileHeader();
        binary.number_of_samples_per_data_trace =
            static_cast<std::uint16_t>(reader->samplesPerTrace());
        binary.sample_interval_in_microseconds =
            static_cast<std::uint16_t>(reader->sampleIntervalUsec());
        EXPECT_EQ(*segy.binary_file_header, binary);
        EXPECT_EQ(*segy.text_file_header, reader->textualHeader());
        EXPECT_EQ(info.input_byte_order, reader->isBigEndian());
        EXPECT_EQ(info.file_name, name);
        const auto& bb = *info.bounding_box;
        EXPECT_EQ(bb.number_of_traces, reader->traceCount());
        EXPECT_EQ(bb.number_of_samples_per_trace, layout.height);
        EXPECT_EQ(info.jpeg2000_compression_parameters->padded_trace_length, layout.height);

        // The sxml box follows the codestream, whose box has its true length.
        ASSERT_GE(back.boxes.size(), 2u);
        EXPECT_EQ(back.boxes.back().box_label, "sxml");
        EXPECT_EQ(back.boxes[back.boxes.size() - 2].box_label, "jp2c");
        EXPECT_FALSE(back.boxes[back.boxes.size() - 2].zero_length_box);
        // Layout for region decoding: 1024-sample tiles, TLM in the main header, PLT in the
        // tile-part headers, the levels the record states.
        EXPECT_EQ(back.info.tilesX, (back.info.component.width + 1023) / 1024);
        EXPECT_EQ(back.info.minDwtLevels,
                  info.jpeg2000_compression_parameters->jp2000_wavelet_transform);
        const Markers markers = codestreamMarkers(readFile(out));
        EXPECT_TRUE(markers.main.count(0xFF55)) << "no TLM marker";
        EXPECT_TRUE(markers.firstTilePart.count(0xFF58)) << "no PLT marker";
    }
}

// The converter must report the truncation and create nothing in the folder, not even a temporary
// file.
TEST_F(ConvertTest, TheTruncatedRealFileIsRefusedWithoutOutput) {
    const std::string in = test::sharedDataDir() + "/segy/segyio_broken.sgy";
    if (test::sharedDataDir().empty() || !fs::exists(in)) GTEST_SKIP() << in << " is absent";
    auto r = convertSegyToOrdovik(in, file("broken.jp2"), {});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("truncated"), std::string::npos) << r.error();
    EXPECT_TRUE(folder().empty());
}

// Times are compared as ticks counted from 0001-01-01, with the time of day in hours, minutes and
// seconds.
TEST_F(ConvertTest, TheChiapasLineKeepsItsTimesAndArcSecondPositions) {
    const std::string in = test::sharedDataDir() + "/segy/TZI_L1_EW_20180312135640.seg";
    if (test::sharedDataDir().empty() || !fs::exists(in)) GTEST_SKIP() << in << " is absent";
    const std::string out = file("tzi.jp2");
    ASSERT_TRUE(convertSegyToOrdovik(in, out, {}));
    const ReadBack back = readBack(out);
    ASSERT_TRUE(back.record.FileInfo);
    const auto& bb = *back.record.FileInfo->bounding_box;
    const std::int64_t day = 736764;  // 2018-03-12 (day 71) counted from 0001-01-01
    EXPECT_EQ(bb.starttime.ticks,
              day * DateTime::ticksPerDay + ((19 * 60 + 56) * 60 + 48) * DateTime::ticksPerSecond);
    EXPECT_EQ(bb.endtime.ticks,
              day * DateTime::ticksPerDay + ((19 * 60 + 57) * 60 + 32) * DateTime::ticksPerSecond);
    // The positions of the line, in arc seconds with scalar -1000: about 17.13 N, 91.64 W.
    EXPECT_NEAR(bb.northern_latititude, 17.13, 1.2);
    EXPECT_GT(bb.northern_latititude, bb.southern_latititude);
    EXPECT_NEAR(bb.western_longitude, -91.64, 0.1);
    EXPECT_GT(bb.eastern_longitude, bb.western_longitude);
    // Trace times are whole milliseconds: 400 samples of 66 us span 26.4 ms, expected as 26.
    EXPECT_EQ(bb.minimum_trace_time, 0);
    EXPECT_EQ(bb.maximum_trace_time, 26);  // 400 samples of 66 us
    EXPECT_EQ(bb.number_of_channels, 1u);
}

// One parameter row: SEG-Y sample format code, byte order, textual header encoding, and whether
// amplitudes carry fractions.
struct SyntheticCase {
    std::uint16_t format;
    bool bigEndian;
    bool ebcdic;
    bool fractions;  // amplitudes with fractions (float formats) or whole numbers
};

class ConvertSynthetic : public ConvertTest, public ::testing::WithParamInterface<SyntheticCase> {};

// A 70 x 90 synthetic file in the row's format must convert without warnings and decode within
// half a step. The record must keep the input's byte order and text encoding.
TEST_P(ConvertSynthetic, GivesEveryAmplitudeBackWithinHalfAStep) {
    const auto c = GetParam();
    test::SyntheticSegy synth;
    synth.format = c.format;
    synth.bigEndian = c.bigEndian;
    synth.ebcdic = c.ebcdic;
    synth.traces = 70;
    synth.samples = 90;
    synth.textLines = {"C 1 SYNTHETIC"};
    // Format 2 is scaled up by 1e6 and is the one whole-number format not expected back exactly.
    // Format 8 uses scale 1, the others 250.
    const double scale = c.format == 2 ? 1e6 : c.format == 8 ? 1 : 250;
    synth.amplitude = [&](int t, int s) {
        const double v = test::defaultAmplitude(t, s) * scale / 100;
        // Fractional amplitudes get a slight scale and a per-sample offset so they are not whole
        // numbers. Otherwise values are rounded to whole numbers.
        return c.fractions ? v * 1.0001 + 0.001 * s : std::round(v);
    };
    const std::string in = file("in.sgy"), out = file("out.jp2");
    ASSERT_TRUE(test::writeSyntheticSegy(in, synth));
    auto conv = convertSegyToOrdovik(in, out, {});
    ASSERT_TRUE(conv) << conv.error();
    EXPECT_TRUE(conv->warnings.empty());
    auto reader = SegyReader::open(in);
    ASSERT_TRUE(reader);
    const ReadBack back = readBack(out);
    ASSERT_TRUE(back.record.FileInfo);
    const SegyImageLayout layout =
        SegyImageLayout::fromTraceHeaders(*reader->traceHeaders(), 90, 1000);
    const double worst = compareAmplitudes(*reader, back, layout);
    // Whole numbers that fit 16 bits come back exactly; the others within half a step.
    const bool exact = !c.fractions && c.format != 2;
    if (exact) {
        EXPECT_EQ(worst, 0);
        // A step of 1 means one image unit per amplitude unit.
        EXPECT_EQ(conv->step, 1);
    }
    EXPECT_LE(worst, 0.5 + 1e-3);
    EXPECT_EQ(back.record.FileInfo->input_byte_order, c.bigEndian);
    EXPECT_EQ(back.record.FileInfo->input_file_contents->segy_contents->text_file_header->is_EBCDIC,
              c.ebcdic);
}

// Each row's test name is built from its parameters, such as Format1BigEbcdicFractions.
INSTANTIATE_TEST_SUITE_P(
    FormatsAndByteOrders, ConvertSynthetic,
    ::testing::Values(SyntheticCase{1, true, true, true}, SyntheticCase{1, false, false, true},
                      SyntheticCase{1, true, false, false}, SyntheticCase{2, true, true, false},
                      SyntheticCase{2, false, false, false}, SyntheticCase{3, true, true, false},
                      SyntheticCase{3, false, false, false}, SyntheticCase{5, true, false, true},
                      SyntheticCase{5, false, true, true}, SyntheticCase{5, false, true, false},
                      SyntheticCase{8, true, true, false}, SyntheticCase{8, false, false, false}),
    [](const auto& row) {
        return "Format" + std::to_string(row.param.format) +
               (row.param.bigEndian ? "Big" : "Little") + (row.param.ebcdic ? "Ebcdic" : "Ascii") +
               (row.param.fractions ? "Fractions" : "Integers");
    });

// Delays of 20, 25 and 22 ms are aligned on one grid by default. Each trace starts as many rows
// down as its delay exceeds the smallest: trace 15 starts (25 - 20) / 0.5 = 10 rows down. The
// latest trace ends at 25 + 40 × 0.5 = 45 ms. The converter warns once.
TEST_F(ConvertTest, PlacesTracesOfChangingDelayOnOneTimeGrid) {
    test::SyntheticSegy synth;
    synth.traces = 30;
    synth.samples = 40;
    synth.intervalUsec = 500;
    synth.traceHeader = [](int t, BinaryTrace& h) {
        h.delay_record_time = static_cast<std::int16_t>(t < 10 ? 20 : t < 20 ? 25 : 22);
        h.delay_record_timeSpecified = true;
    };
    const std::string in = file("in.sgy"), out = file("out.jp2");
    ASSERT_TRUE(test::writeSyntheticSegy(in, synth));
    auto conv = convertSegyToOrdovik(in, out, {});
    ASSERT_TRUE(conv) << conv.error();
    ASSERT_EQ(conv->warnings.size(), 1u);
    EXPECT_NE(conv->warnings[0].find("delay"), std::string::npos);
    EXPECT_EQ(conv->imageHeight, 50u);  // 40 samples + (25 - 20) ms / 0.5 ms
    auto reader = SegyReader::open(in);
    const ReadBack back = readBack(out);
    ASSERT_TRUE(back.record.FileInfo);
    const auto layout = SegyImageLayout::fromTraceHeaders(*reader->traceHeaders(), 40, 500);
    EXPECT_EQ(layout.firstRow[15], 10u);
    EXPECT_EQ(compareAmplitudes(*reader, back, layout), 0);
    EXPECT_EQ(back.record.FileInfo->bounding_box->minimum_trace_time, 20);
    EXPECT_EQ(back.record.FileInfo->bounding_box->maximum_trace_time, 45);

    // Unaligned on request: row r is sample r of every trace; the times still span the line.
    SegyConvertOptions plain;
    plain.alignDelays = false;
    auto flat = convertSegyToOrdovik(in, file("flat.jp2"), plain);
    ASSERT_TRUE(flat) << flat.error();
    EXPECT_EQ(flat->imageHeight, 40u);
    const ReadBack flatBack = readBack(file("flat.jp2"));
    ASSERT_TRUE(flatBack.record.FileInfo);
    EXPECT_EQ(compareAmplitudes(
                  *reader, flatBack,
                  SegyImageLayout::fromTraceHeaders(*reader->traceHeaders(), 40, 500, false)),
              0);
    EXPECT_EQ(flatBack.record.FileInfo->bounding_box->minimum_trace_time, 20);
    EXPECT_EQ(flatBack.record.FileInfo->bounding_box->maximum_trace_time, 45);
}

// Traces of 30, 45 and 20 samples give an image as tall as the longest, with zeros below the
// shorter ones and one warning naming the range.
TEST_F(ConvertTest, ConvertsTracesOfDifferingLengthsEachByItsOwnCount) {
    test::SyntheticSegy synth;
    synth.traces = 12;
    synth.samples = 30;  // what the binary header says
    synth.traceSamples = [](int t) { return t < 5 ? 30 : t < 9 ? 45 : 20; };
    const std::string in = file("in.sgy"), out = file("out.jp2");
    ASSERT_TRUE(test::writeSyntheticSegy(in, synth));
    auto conv = convertSegyToOrdovik(in, out, {});
    ASSERT_TRUE(conv) << conv.error();
    EXPECT_EQ(conv->imageHeight, 45u);
    ASSERT_EQ(conv->warnings.size(), 1u);
    EXPECT_NE(conv->warnings[0].find("differ in length (20 to 45 samples"), std::string::npos)
        << conv->warnings[0];
    auto reader = SegyReader::open(in);
    ASSERT_TRUE(reader);
    const ReadBack back = readBack(out);
    ASSERT_TRUE(back.record.FileInfo);
    std::vector<std::uint32_t> lengths;
    for (int t = 0; t < 12; ++t) lengths.push_back(reader->traceSampleCount(t));
    // The layout is given each trace's own sample count instead of one count for all.
    const auto layout = SegyImageLayout::fromTraceHeaders(*reader->traceHeaders(), lengths, 1000);
    EXPECT_EQ(compareAmplitudes(*reader, back, layout), 0);  // rows below a short trace are 0
    compareTraceHeaders(*reader, back);
    EXPECT_EQ(back.record.FileInfo->input_file_contents->segy_contents->binary_file_header
                  ->number_of_samples_per_data_trace,
              30);
}

// At 2 bits per sample the lossy file must be under a third of the lossless size. Its record must
// state that rate, and its RMS error must stay close to that of the noise alone.
TEST_F(ConvertTest, LossyRateMakesASmallerFileCloseToTheAmplitudes) {
    test::SyntheticSegy synth;
    synth.format = 5;
    synth.traces = 300;
    synth.samples = 200;
    // Reflectors plus noise, so that lossless coding has real work to do.
    synth.amplitude = [](int t, int s) {
        // The fractional part of a large multiple of a sine is a pseudo-random value in [0, 1).
        // The noise term therefore lies in [-0.1, 0.1), with an RMS of 0.2 / sqrt(12), about
        // 0.058.
        const double noise = std::sin(t * 12.9898 + s * 78.233) * 43758.5453;
        return std::sin(0.3 * s + 0.01 * t) * std::exp(-0.01 * s) +
               0.2 * (noise - std::floor(noise) - 0.5);
    };
    const std::string in = file("in.sgy");
    ASSERT_TRUE(test::writeSyntheticSegy(in, synth));
    SegyConvertOptions lossy;
    lossy.lossless = false;
    lossy.rate = 2;
    auto a = convertSegyToOrdovik(in, file("lossless.jp2"), {});
    auto b = convertSegyToOrdovik(in, file("lossy.jp2"), lossy);
    ASSERT_TRUE(a && b) << a.error() << b.error();
    EXPECT_LT(b->fileSize, a->fileSize / 3);
    const ReadBack back = readBack(file("lossy.jp2"));
    ASSERT_TRUE(back.record.FileInfo);
    EXPECT_EQ(back.record.FileInfo->jpeg2000_compression_parameters
                  ->number_of_bits_per_sample_in_encoding,
              2.0f);
    double sq = 0;
    for (int t = 0; t < 300; ++t)
        for (int s = 0; s < 200; ++s) sq += std::pow(back.at(t, s) - synth.amplitude(t, s), 2);
    EXPECT_LT(std::sqrt(sq / (300 * 200)), 0.06);  // noise alone has an RMS of 0.058
}

TEST_F(ConvertTest, ACancelledConversionLeavesNothingBehind) {
    test::SyntheticSegy synth;
    synth.format = 1;  // a float file: headers, amplitude scan and encoding all report
    synth.traces = 3000;
    synth.samples = 64;
    ASSERT_TRUE(test::writeSyntheticSegy(file("in.sgy"), synth));
    // For each stage the progress callback answers false once that stage reports, which cancels
    // the run. The folder must then hold only the input.
    for (const std::string stage : {"trace headers", "amplitudes", "encoding"}) {
        SCOPED_TRACE(stage);
        SegyConvertOptions o;
        o.tileSize = 1024;
        auto r = convertSegyToOrdovik(
            file("in.sgy"), file("out.jp2"), o,
            [&](const char* s, std::uint64_t, std::uint64_t) { return s != stage; });
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find("cancelled"), std::string::npos) << r.error();
        EXPECT_EQ(folder(), std::set<std::string>{"in.sgy"});
    }
}

// The disk refuses the header record (a file size limit just past the codestream stands in for
// a full disk): the conversion fails with a message and leaves neither output nor temporary
// file behind.
TEST_F(ConvertTest, AHeaderRecordTheDiskRefusesFailsTheConversionWithoutOutput) {
    test::SyntheticSegy synth;
    ASSERT_TRUE(test::writeSyntheticSegy(file("in.sgy"), synth));
    SegyConvertOptions o;
    o.threads = 1;
    ASSERT_TRUE(convertSegyToOrdovik(file("in.sgy"), file("whole.jp2"), o).ok());
    // A complete first run finds where the sxml box starts. The limit then allows 8 bytes past
    // that point, the size of a box's length and type.
    std::uint32_t sxmlAt = 0;
    for (const auto& box : readBack(file("whole.jp2")).boxes)
        if (box.box_label == "sxml") sxmlAt = box.position;
    ASSERT_GT(sxmlAt, 0u);
    fs::remove(file("whole.jp2"));

    // The conversion runs in a forked child so the size limit never touches the test process. The
    // child sends its error text through the pipe and exits 1 on failure, 0 on success, or 3 if
    // the pipe write fails.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing
        const rlimit limit{sxmlAt + 8, sxmlAt + 8};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto r = convertSegyToOrdovik(file("in.sgy"), file("out.jp2"), o);
        const std::string message = r ? std::string() : r.error();
        // The child ends with _exit, which skips atexit handlers, so the framework's exit work
        // runs only in the parent.
        if (::write(pipeFds[1], message.data(), message.size()) < 0) ::_exit(3);
        ::_exit(r ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[256];
    // Reads until end of file, which comes once the child exits. The parent closed its own write
    // end first, otherwise the end would never arrive.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the conversion must fail";
    EXPECT_NE(message.find("cannot write the header record"), std::string::npos) << message;
    EXPECT_EQ(folder(), std::set<std::string>{"in.sgy"});
}

// A disk that fills up, while the codestream is written or while the header record is added
// after it: the message names the temporary file and gives the system's reason, and nothing is
// left behind.
TEST_F(ConvertTest, AFullDiskIsSaidWithTheSystemsReasonAndLeavesNothing) {
    test::SyntheticSegy synth;
    synth.traces = 2000;  // many trace headers: an sxml box of several pages
    synth.samples = 24;
    // Whole-number amplitudes from -10000 to 9999.
    synth.amplitude = [](int t, int s) { return double((t * 7919 + s * 104729) % 20000 - 10000); };
    ASSERT_TRUE(test::writeSyntheticSegy(file("in.sgy"), synth));
    SegyConvertOptions o;
    o.threads = 1;
    ASSERT_TRUE(convertSegyToOrdovik(file("in.sgy"), file("whole.jp2"), o).ok());
    // A complete first run measures the sxml box: its position, and a length over two 4096-byte
    // pages.
    std::uint32_t sxmlAt = 0, sxmlLength = 0;
    for (const auto& box : readBack(file("whole.jp2")).boxes)
        if (box.box_label == "sxml") sxmlAt = box.position, sxmlLength = box.box_length;
    ASSERT_GT(sxmlLength, 8192u);
    constexpr std::uint32_t page = 4096;
    // One page of room fails inside the codestream. The sxml start rounded up to a page, such as
    // 12288 for a start at 10000, lets the codestream fit but not the header record.
    const struct {
        const char* when;
        std::uint32_t room;
        std::string says;
    } cases[] = {
        {"in the codestream", page, "cannot encode "},
        {"in the header record", (sxmlAt + page - 1) / page * page,
         "cannot write the header record to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        const std::string mnt = test::makeTempDir("segy2ordovik-full-");
        // Mounting a small tmpfs needs root. Otherwise the empty mount folder is removed and the
        // test is skipped. The size option caps the file system at the case's room.
        if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0,
                                        ("size=" + std::to_string(c.room)).c_str()) != 0) {
            fs::remove_all(mnt);
            GTEST_SKIP() << "cannot mount a small file system to fill (needs root)";
        }
        // The listing is taken while the small file system is mounted; a lazy detach follows so
        // the folder can be removed.
        auto r = convertSegyToOrdovik(file("in.sgy"), mnt + "/out.jp2", o);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(mnt)) left.push_back(e.path().string());
        ::umount2(mnt.c_str(), MNT_DETACH);
        fs::remove_all(mnt);
        ASSERT_FALSE(r);
        // The message names the temporary file beside the output, .out.jp2. followed by a suffix,
        // rather than the output itself.
        EXPECT_NE(r.error().find(mnt + "/.out.jp2."), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(c.says), std::string::npos) << r.error();
        EXPECT_NE(r.error().find("No space left on device"), std::string::npos) << r.error();
        // left.front() is streamed only when the check fails, that is when left is not empty.
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

// ---- The command ----------------------------------------------------------------------------

namespace {

// The tests that run the command skip when this path is absent.
const std::string tool = std::string(ORDOVIK_BINARY_DIR) + "/tools/segy2ordovik";

using ToolRun = test::ProgramRun;

// Runs the converter on the words of `args`, leaving no capture files behind in `dir`.
ToolRun runTool(const std::string& args, const std::string& dir) {
    // Splits on whitespace, so no argument may contain a space.
    std::vector<std::string> words;
    std::istringstream in(args);
    for (std::string w; in >> w;) words.push_back(w);
    ToolRun r = test::runProgram(tool, words, dir);
    fs::remove(dir + "/out");
    fs::remove(dir + "/err");
    return r;
}

}  // namespace

// Each case must exit with its status, 2 for usage errors and 1 for the others. Its error must
// start with segy2ordovik: and contain the expected text, and the folder must stay as it was. The
// existing output and the input must keep their bytes.
TEST_F(ConvertTest, TheCommandRefusesBadInputAndLeavesNoOutput) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not built";
    test::SyntheticSegy synth;
    ASSERT_TRUE(test::writeSyntheticSegy(file("good.sgy"), synth));
    const std::string good = readFile(file("good.sgy"));
    auto variant = [&](const std::string& name, std::string bytes) {
        std::ofstream(file(name), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // Variants of a good synthetic file: plain text, the file less its last 100 bytes, a changed
    // sample format, and only the first 3600 bytes of headers, with no trace.
    variant("text.sgy", "just some text\n");
    variant("truncated.sgy", good.substr(0, good.size() - 100));
    std::string format = good;
    // Index 3225 lies in the binary header; the case below expects it to read as sample format
    // code 4.
    format[3225] = 4;
    variant("format4.sgy", format);
    variant("empty.sgy", good.substr(0, 3600));
    variant("existing.jp2", "precious");

    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"not SEG-Y", "text.sgy out.jp2", 1, "not a SEG-Y file"},
        {"truncated", "truncated.sgy out.jp2", 1, "truncated"},
        {"unknown sample format", "format4.sgy out.jp2", 1, "unsupported sample format code 4"},
        {"zero traces", "empty.sgy out.jp2", 1, "no traces"},
        {"missing input", "absent.sgy out.jp2", 1, "cannot open"},
        {"output exists", "good.sgy existing.jp2", 1, "exists already"},
        {"output is the input", "good.sgy good.sgy --force", 1, "is the input"},
        {"output folder missing", "good.sgy nowhere/out.jp2", 1, "cannot create"},
        {"one file only", "good.sgy", 2, "give one SEG-Y file"},
        {"unknown option", "good.sgy out.jp2 --fast", 2, "unknown option --fast"},
        {"rate beyond the precision", "good.sgy out.jp2 --rate 20", 1, "rate"},
        {"tile too small", "good.sgy out.jp2 --tile 8", 1, "tiles"},
    };
    const auto before = folder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string args;
        // Paths relative to the test folder.
        std::istringstream words(c.args);
        // Options and numbers pass unchanged; every other word becomes a path in the test folder.
        for (std::string w; words >> w;)
            args +=
                (w[0] == '-' || std::isdigit(static_cast<unsigned char>(w[0])) ? w : file(w)) + " ";
        const ToolRun r = runTool(args, dir_);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("segy2ordovik: ", 0), 0u) << r.err;
        EXPECT_EQ(folder(), before);  // no output, no temporary file left behind
    }
    EXPECT_EQ(readFile(file("existing.jp2")), "precious");
    EXPECT_EQ(readFile(file("good.sgy")), good);
}

// With stderr not a terminal the command shows no progress and no warnings, and prints a summary
// on stdout. Replacing an output needs --force, -q silences it, and --help describes the options.
TEST_F(ConvertTest, TheCommandConvertsQuietlyOffATerminalAndExplainsItself) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not built";
    test::SyntheticSegy synth;
    ASSERT_TRUE(test::writeSyntheticSegy(file("good.sgy"), synth));
    ToolRun r = runTool(file("good.sgy") + " " + file("good.jp2"), dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress when stderr is no terminal, and nothing to warn of
    EXPECT_NE(r.out.find("8 traces x 16 samples"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(file("good.jp2")));
    // Replacing needs --force, and then works.
    r = runTool(file("good.sgy") + " " + file("good.jp2") + " --force --levels 2 --tile 0 -q",
                dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = runTool("--help", dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: segy2ordovik IN.sgy OUT.jp2"), std::string::npos);
    EXPECT_NE(r.out.find("--rate"), std::string::npos);
}

// Killed at any moment while it replaces an output, the converter leaves the old file or the
// whole new one, never a part: it works in a temporary file, flushed before the rename.
TEST_F(ConvertTest, AConverterKilledAtAnyMomentLeavesTheOldOrTheWholeNewFile) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not built";
    test::SyntheticSegy synth;
    synth.format = 1;
    synth.traces = 2000;
    synth.samples = 500;
    ASSERT_TRUE(test::writeSyntheticSegy(file("in.sgy"), synth));
    SegyConvertOptions o;
    o.threads = 1;
    o.levels = 2;  // unlike the command's default: the old file differs from the new one
    ASSERT_TRUE(convertSegyToOrdovik(file("in.sgy"), file("old.jp2"), o).ok());
    const std::string old = readFile(file("old.jp2"));
    // One timed run of the command gives the span within which the kills below land.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(
        runTool(file("in.sgy") + " " + file("out.jp2") + " --force -q --threads 1", dir_).status,
        0);
    const auto whole = std::chrono::steady_clock::now() - started;
    const std::string fresh = readFile(file("out.jp2"));
    ASSERT_TRUE(fresh != old) << "the old file must differ to tell the two apart";

    // Kills fall at 1/7 to 6/7 of that time. The old file is restored before each, so the output
    // must equal the old or the new file byte for byte.
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(
            fs::copy_file(file("old.jp2"), file("out.jp2"), fs::copy_options::overwrite_existing));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If execl fails the child exits with 127 rather than go on as a copy of the test.
            const std::string in = file("in.sgy"), out = file("out.jp2");
            ::execl(tool.c_str(), tool.c_str(), in.c_str(), out.c_str(), "--force", "-q",
                    "--threads", "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(whole * k / 7);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string now = readFile(file("out.jp2"));
        EXPECT_TRUE(now == old || now == fresh) << "a part of a file was left as the output";
    }
}

// Converts real files with the command, then prints each sxml box with ordovik xml. The XML must
// show the file name, the binary header, the first textual line, and the first trace as the
// reference header with trc_num 1.
TEST_F(ConvertTest, TheHeadersOfEveryConvertedRealFileShowInOrdovikXml) {
    const std::string data = test::sharedDataDir();
    const std::string ordovikCommand = std::string(ORDOVIK_BINARY_DIR) + "/src/cli/ordovik";
    if (data.empty()) GTEST_SKIP() << "shared test data (../shared/data) is absent";
    if (!fs::exists(ordovikCommand) || !fs::exists(tool))
        GTEST_SKIP() << "the commands are not built";
    for (const char* name : {"TZI_L1_EW_20180312135640.seg", "f3.sgy", "segyio_small.sgy"}) {
        SCOPED_TRACE(name);
        const std::string in = data + "/segy/" + name, out = file(std::string(name) + ".jp2");
        ToolRun r = runTool(in + " " + out, dir_);
        ASSERT_EQ(r.status, 0) << r.err;
        const test::ProgramRun shown = test::runProgram(ordovikCommand, {"xml", out, "sxml"}, dir_);
        EXPECT_EQ(shown.status, 0);
        const std::string& xml = shown.out;
        EXPECT_NE(xml.find("<file_name>" + std::string(name) + "</file_name>"), std::string::npos);
        EXPECT_NE(xml.find("<binary_file_header>"), std::string::npos);
        EXPECT_NE(xml.find("<text line_number=\"1\"><ascii_string>C "), std::string::npos);
        EXPECT_NE(xml.find("<binary_trace is_reference_header=\"true\" trc_num=\"1\">"),
                  std::string::npos)
            << xml.substr(0, 3000);
    }
}

}  // namespace ov
