/*
 * Tests SegyReader on files written by test::writeSyntheticSegy into a temporary directory per
 * test, and on real files from the shared data directory when they are present. The cases cover
 * each supported sample format in both byte orders and text encodings, the byte positions of trace
 * and binary header words and their round trip, how the reader settles sample count and interval
 * when headers disagree with the file size, traces of differing lengths, extended textual headers,
 * refusal of damaged input and partial sample reads. rawWord reads words straight from file bytes,
 * so expectations never pass through the reader's own decoding.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "segy/ebcdic.h"
#include "segy/segy_headers.h"
#include "segy/segy_reader.h"
#include "support/segy_builder.h"
#include "support/test_data.h"

namespace ov {

namespace {

// SetUp gives each test a fresh directory that TearDown removes, so files of one test never reach
// another.
class SegyReaderTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::makeTempDir("segy-reader-"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name) { return dir_ + "/" + name; }
    // A failed write marks the test failed through EXPECT_TRUE but still returns the path, so the
    // later open reports the cause.
    std::string write(const test::SyntheticSegy& synth, const std::string& name = "in.sgy") {
        const std::string p = file(name);
        EXPECT_TRUE(test::writeSyntheticSegy(p, synth));
        return p;
    }
    std::string dir_;
};

std::vector<std::uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Builds an unsigned value from the bytes, most significant first when be is set and least first
// otherwise, then sign-extends: FF FE gives 65534 unsigned and, signed, 65534 - 65536 = -2.
std::int64_t rawWord(const std::vector<std::uint8_t>& b, std::size_t at, int bytes, bool be,
                     bool isSigned) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint64_t(b[at + i]) << (be ? 8 * (bytes - 1 - i) : 8 * i);
    if (isSigned && (v >> (8 * bytes - 1))) v -= std::uint64_t(1) << (8 * bytes);
    return static_cast<std::int64_t>(v);
}

}  // namespace

// One parameter row: sample format code, byte order and whether the textual header is EBCDIC.
struct FormatCase {
    std::uint16_t format;
    bool bigEndian;
    bool ebcdic;
};

class SegyReaderFormats : public SegyReaderTest,
                          public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SegyReaderFormats, ReadsHeadersAndSamplesOfEveryFormatAndByteOrder) {
    const FormatCase c = GetParam();
    test::SyntheticSegy synth;
    synth.format = c.format;
    synth.bigEndian = c.bigEndian;
    synth.ebcdic = c.ebcdic;
    synth.traces = 5;
    synth.samples = 33;
    synth.intervalUsec = 250;
    synth.textLines = {"C 1 CLIENT: TEST & <SONS>", "C 2 LINE 7"};
    // Fractions where the format keeps them; a negative full-scale value for the integer ones.
    synth.amplitude = [&](int t, int s) {
        if (s == 0) return c.format == 8 ? -128.0 : c.format == 3 ? -32768.0 : -2147483648.0;
        return test::defaultAmplitude(t, s) + ((c.format == 1 || c.format == 5) ? 0.375 : 0);
    };
    // Each trace gets its own x so headers can be told apart, and the delay of -12 checks that a
    // negative signed word survives.
    synth.traceHeader = [](int t, BinaryTrace& h) {
        h.tx_x = -329885418 + t;
        h.tx_xSpecified = true;
        h.delay_record_time = -12;
        h.delay_record_timeSpecified = true;
        h.year_data_recorded = 2018;
        h.year_data_recordedSpecified = true;
    };
    auto r = SegyReader::open(write(synth));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->isBigEndian(), c.bigEndian);
    EXPECT_EQ(r->sampleFormat(), c.format);
    EXPECT_EQ(r->traceCount(), 5u);
    EXPECT_EQ(r->samplesPerTrace(), 33u);
    EXPECT_EQ(r->sampleIntervalUsec(), 250u);
    // A file whose headers agree with its size must read without any warning.
    EXPECT_TRUE(r->warnings().empty());
    EXPECT_EQ(r->textualHeader().is_EBCDIC, c.ebcdic);
    // The textual header comes back as 40 lines, with lines the builder did not write as empty
    // strings.
    ASSERT_EQ(r->textualHeader().text.size(), 40u);
    EXPECT_EQ(*r->textualHeader().text[0].ascii_string, "C 1 CLIENT: TEST & <SONS>");
    EXPECT_EQ(r->textualHeader().text[1].line_number, 2);
    EXPECT_EQ(*r->textualHeader().text[39].ascii_string, "");
    EXPECT_EQ(r->binaryFileHeader().data_sample_format_code, c.format);

    for (int t = 0; t < 5; ++t) {
        SCOPED_TRACE(t);
        auto h = r->traceHeader(t);
        ASSERT_TRUE(h) << h.error();
        EXPECT_EQ(h->tx_x, -329885418 + t);
        EXPECT_EQ(h->delay_record_time, -12);
        EXPECT_EQ(h->year_data_recorded, 2018);
        EXPECT_EQ(h->trace_in_file, static_cast<std::uint32_t>(t + 1));
        EXPECT_EQ(h->trc_num, t + 1);
        std::vector<double> samples(33);
        ASSERT_TRUE(r->readSamples(t, 0, 33, samples.data()));
        // Samples are compared with what test::storedAmplitude gives for this format, not with the
        // amplitude asked for.
        for (int s = 0; s < 33; ++s)
            ASSERT_EQ(samples[s], test::storedAmplitude(synth.amplitude(t, s), c.format))
                << "sample " << s;
    }
}

// Each format appears in both byte orders, and the encoding alternates so that across rows both
// encodings meet both byte orders.
INSTANTIATE_TEST_SUITE_P(AllFormats, SegyReaderFormats,
                         ::testing::Values(FormatCase{1, true, true}, FormatCase{1, false, false},
                                           FormatCase{2, true, false}, FormatCase{2, false, true},
                                           FormatCase{3, true, true}, FormatCase{3, false, false},
                                           FormatCase{5, true, false}, FormatCase{5, false, true},
                                           FormatCase{8, true, true}, FormatCase{8, false, false}),
                         [](const auto& row) {
                             // Names such as Format3BigEbcdic.
                             return "Format" + std::to_string(row.param.format) +
                                    (row.param.bigEndian ? "Big" : "Little") +
                                    (row.param.ebcdic ? "Ebcdic" : "Ascii");
                         });

TEST_F(SegyReaderTest, PlacesEveryTraceHeaderWordAtItsStandardBytes) {
    // A header whose words are all different, read back through the reader and compared with
    // the bytes themselves at the standard positions.
    std::vector<std::uint8_t> bytes(segyTraceHeaderSize);
    // i * 7 + 3 wrapped to a byte makes neighbouring bytes differ by 7, so a word read at a wrong
    // offset or in the wrong byte order fails.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (bool be : {true, false}) {
        SCOPED_TRACE(be);
        // Offsets below are 0-based within the header; counts, codes and times read unsigned,
        // while depths, scalars, coordinates and the delay read signed.
        const BinaryTrace t = decodeTraceHeader(bytes.data(), be);
        EXPECT_EQ(t.trace_in_line, static_cast<std::uint32_t>(rawWord(bytes, 0, 4, be, false)));
        EXPECT_EQ(t.trace_id_code, rawWord(bytes, 28, 2, be, true));
        EXPECT_EQ(t.water_depth_at_tx, rawWord(bytes, 60, 4, be, true));
        EXPECT_EQ(t.water_depth_at_rx, rawWord(bytes, 64, 4, be, true));
        EXPECT_EQ(t.scalar_multiplier_6970, rawWord(bytes, 68, 2, be, true));
        EXPECT_EQ(t.scalar_multiplier_7172, rawWord(bytes, 70, 2, be, true));
        EXPECT_EQ(t.tx_x, rawWord(bytes, 72, 4, be, true));
        EXPECT_EQ(t.tx_y, rawWord(bytes, 76, 4, be, true));
        EXPECT_EQ(t.rx_y, rawWord(bytes, 84, 4, be, true));
        EXPECT_EQ(t.coordinate_units, rawWord(bytes, 88, 2, be, false));
        EXPECT_EQ(t.delay_record_time, rawWord(bytes, 108, 2, be, true));
        EXPECT_EQ(t.number_of_samples_in_trace, rawWord(bytes, 114, 2, be, false));
        EXPECT_EQ(t.sample_interval_usec, rawWord(bytes, 116, 2, be, false));
        EXPECT_EQ(t.lowcut_freq, rawWord(bytes, 148, 2, be, false));
        EXPECT_EQ(t.high_cut_freq, rawWord(bytes, 150, 2, be, false));
        EXPECT_EQ(t.year_data_recorded, rawWord(bytes, 156, 2, be, false));
        EXPECT_EQ(t.sec, rawWord(bytes, 164, 2, be, false));
        EXPECT_EQ(t.time_weighting_factor, rawWord(bytes, 168, 2, be, false));
        EXPECT_EQ(t.over_travel, rawWord(bytes, 178, 2, be, false));
        // Decoded words must be marked specified, while msec, heading and taper must stay
        // unspecified after decoding.
        EXPECT_TRUE(t.over_travelSpecified && t.tx_xSpecified && t.daySpecified);
        EXPECT_FALSE(t.msecSpecified || t.headingSpecified || t.taperSpecified);
        // Bytes 166-167 go to reserved and 180 to the end to trace_data; the round trip below
        // requires every byte of the header to come back.
        EXPECT_EQ(t.reserved, std::vector<std::uint8_t>(bytes.begin() + 166, bytes.begin() + 168));
        EXPECT_EQ(t.trace_data, std::vector<std::uint8_t>(bytes.begin() + 180, bytes.end()));
        // And the way back gives the same bytes.
        std::vector<std::uint8_t> again(segyTraceHeaderSize);
        encodeTraceHeader(t, be, again.data());
        EXPECT_EQ(again, bytes);
    }
}

TEST_F(SegyReaderTest, PlacesEveryBinaryHeaderWordAtItsStandardBytes) {
    std::vector<std::uint8_t> bytes(segyBinaryHeaderSize);
    // Only the big-endian order is exercised here.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 11 + 5);
    const BinaryFileHeader h = decodeBinaryFileHeader(bytes.data(), true);
    EXPECT_EQ(h.job_identification_number, rawWord(bytes, 0, 4, true, true));
    EXPECT_EQ(h.sample_interval_in_microseconds, rawWord(bytes, 16, 2, true, false));
    EXPECT_EQ(h.number_of_samples_per_data_trace, rawWord(bytes, 20, 2, true, false));
    EXPECT_EQ(h.data_sample_format_code, rawWord(bytes, 24, 2, true, false));
    EXPECT_EQ(h.vibratory_polarity_code, rawWord(bytes, 58, 2, true, false));
    // Revision number, fixed-length flag and extended count sit at 300, 302 and 304; the
    // unassigned block 60-299 and the tail from 306 are kept as raw bytes.
    EXPECT_EQ(h.SEG_Y_Format_Revision_Number, rawWord(bytes, 300, 2, true, false));
    EXPECT_EQ(h.fixed_length_trace_flag, rawWord(bytes, 302, 2, true, false));
    EXPECT_EQ(h.number_of_extended_Textual_files, rawWord(bytes, 304, 2, true, true));
    EXPECT_EQ(h.unassigned_3261_3500,
              std::vector<std::uint8_t>(bytes.begin() + 60, bytes.begin() + 300));
    EXPECT_EQ(h.reservered, std::vector<std::uint8_t>(bytes.begin() + 306, bytes.end()));
    std::vector<std::uint8_t> again(segyBinaryHeaderSize);
    encodeBinaryFileHeader(h, true, again.data());
    EXPECT_EQ(again, bytes);
}

// The synthetic body always holds expectSamples samples per trace, so only that count fits the
// file size; the other header's value is wrong and must be named in a warning.
TEST_F(SegyReaderTest, TakesTheSampleCountTheFileSizeProvesAndWarns) {
    struct Case {
        const char* name;
        int binarySamples, traceSamples;
        std::uint16_t binaryInterval, traceInterval;
        std::uint32_t expectSamples, expectInterval;
        std::vector<std::string> warningsContain;
    };
    // Intervals are 16-bit words: 65436 read signed is 65436 - 65536 = -100.
    const std::vector<Case> cases = {
        {"trace headers overstate the count", 75, 462, 4000, 4000, 75, 4000, {"462"}},
        {"binary header overstates the count", 462, 75, 4000, 4000, 75, 4000, {"462"}},
        {"trace headers hold zeros", 50, 0, 4000, 0, 50, 4000, {"0 samples", "0 us"}},
        {"binary header holds zeros", 0, 50, 0, 2000, 50, 2000, {"0 samples", "2000 us"}},
        // Two's complement words: -100 is no interval, as 0 is.
        {"binary interval negative",
         50,
         50,
         65436,
         2000,
         50,
         2000,
         {"sample interval of -100 us (65436 unsigned), the first trace header 2000 us; using "
          "2000 us"}},
        {"both intervals negative or zero",
         50,
         50,
         65436,
         0,
         50,
         0,
         {"neither the binary header (-100 us (65436 unsigned)) nor the first trace header "
          "(0 us) gives a sample interval"}},
        {"headers agree", 50, 50, 1000, 1000, 50, 1000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyntheticSegy synth;
        synth.traces = 6;
        synth.samples = static_cast<int>(c.expectSamples);
        synth.binaryHeader = [&](BinaryFileHeader& h) {
            h.number_of_samples_per_data_trace = static_cast<std::uint16_t>(c.binarySamples);
            h.sample_interval_in_microseconds = c.binaryInterval;
        };
        synth.traceHeader = [&](int, BinaryTrace& h) {
            h.number_of_samples_in_trace = static_cast<std::uint16_t>(c.traceSamples);
            h.sample_interval_usec = c.traceInterval;
        };
        auto r = SegyReader::open(write(synth));
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->samplesPerTrace(), c.expectSamples);
        EXPECT_EQ(r->sampleIntervalUsec(), c.expectInterval);
        EXPECT_EQ(r->traceCount(), 6u);
        std::string all;
        for (const auto& w : r->warnings()) all += w + "\n";
        // The warning list must be empty exactly when no warning is expected, so agreeing headers
        // stay silent.
        EXPECT_EQ(all.empty(), c.warningsContain.empty()) << all;
        for (const auto& part : c.warningsContain)
            EXPECT_NE(all.find(part), std::string::npos) << all;
        // The binary header stays as the file has it.
        EXPECT_EQ(r->binaryFileHeader().number_of_samples_per_data_trace, c.binarySamples);
    }
}

TEST_F(SegyReaderTest, FollowsTracesOfDifferingLengthsWhenOnlyThatMakesTheFileWhole) {
    test::SyntheticSegy synth;
    synth.traces = 7;
    synth.samples = 25;
    // Trace t holds 10 + 5t samples, 10 to 40 over seven traces; samplesPerTrace reports the
    // longest and traceSampleCount each trace's own.
    synth.traceSamples = [](int t) { return 10 + 5 * t; };
    auto r = SegyReader::open(write(synth));
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->variableLength());
    EXPECT_EQ(r->traceCount(), 7u);
    EXPECT_EQ(r->samplesPerTrace(), 40u);
    ASSERT_EQ(r->warnings().size(), 1u);
    EXPECT_NE(r->warnings()[0].find("10 to 40 samples"), std::string::npos) << r->warnings()[0];
    for (int t = 0; t < 7; ++t) {
        SCOPED_TRACE(t);
        const int n = 10 + 5 * t;
        EXPECT_EQ(r->traceSampleCount(t), static_cast<std::uint32_t>(n));
        auto h = r->traceHeader(t);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->trace_in_file, static_cast<std::uint32_t>(t + 1));
        // One slot more than the trace holds, so the over-long read can be tried.
        std::vector<double> s(n + 1);
        ASSERT_TRUE(r->readSamples(t, 0, n, s.data()));
        for (int i = 0; i < n; ++i) ASSERT_EQ(s[i], test::defaultAmplitude(t, i)) << i;
        EXPECT_FALSE(r->readSamples(t, 0, n + 1, s.data()));
    }
    // Equal lengths stay the ordinary case, and a cut file of differing lengths is refused.
    synth.traceSamples = {};
    auto fixed = SegyReader::open(write(synth, "fixed.sgy"));
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->variableLength());
    synth.traceSamples = [](int t) { return 10 + 5 * t; };
    const std::string cut = write(synth, "cut.sgy");
    // After cutting 3 bytes the lengths no longer account for the file, and the reader must refuse
    // it as truncated.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 3);
    auto refused = SegyReader::open(cut);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("truncated"), std::string::npos);
}

TEST_F(SegyReaderTest, ReadsExtendedTextualHeadersCountedOrEndedByTheStanza) {
    test::SyntheticSegy synth;
    synth.extendedHeaders = 2;
    synth.traces = 3;
    auto r = SegyReader::open(write(synth, "two.sgy"));
    ASSERT_TRUE(r) << r.error();
    // Two extended blocks of 40 lines each join the 40 primary lines, 120 in all numbered from 1;
    // data starts after the 3600 header bytes and the two 3200-byte blocks.
    EXPECT_EQ(r->textualHeader().text.size(), 120u);
    EXPECT_EQ(r->textualHeader().text[119].line_number, 120);
    EXPECT_TRUE(r->textualHeader().extended_header_numberSpecified);
    EXPECT_EQ(r->textualHeader().extended_header_number, 2);
    EXPECT_EQ(r->dataOffset(), 3600u + 2 * 3200u);
    EXPECT_EQ(r->traceCount(), 3u);

    // A count of -1: blocks up to the one holding ((SEG: EndText)).
    const std::string one = write(synth, "open.sgy");
    // Bytes 304-305 of the binary header, file offset 3200 + 304, hold the extended count; FF FF
    // read signed is -1. The stanza goes EBCDIC-coded at the start of the second extended block,
    // file offset 3600 + 3200, so the reader must take both blocks.
    std::fstream f(one, std::ios::in | std::ios::out | std::ios::binary);
    const char minusOne[2] = {'\xFF', '\xFF'};
    f.seekp(3200 + 304);
    f.write(minusOne, 2);
    f.seekp(3600 + 3200);  // the second block
    const std::string stanza = "((SEG: EndText))";
    std::string coded;
    for (char c : stanza) coded += static_cast<char>(latin1ToEbcdic(static_cast<unsigned char>(c)));
    f.write(coded.data(), static_cast<std::streamsize>(coded.size()));
    f.close();
    auto open = SegyReader::open(one);
    ASSERT_TRUE(open) << open.error();
    EXPECT_EQ(open->dataOffset(), 3600u + 2 * 3200u);
    EXPECT_EQ(open->traceCount(), 3u);
    // Line index 80 is the first line of the second extended block, after 40 primary lines and 40
    // of the first block.
    EXPECT_EQ(*open->textualHeader().text[80].ascii_string, "((SEG: EndText))");

    // A count that the file cannot hold (revision 0 left those bytes unassigned): read without
    // extended headers, with a warning.
    synth.extendedHeaders = 0;
    // 9 is set in the binary header while the file holds no extended blocks.
    synth.binaryHeader = [](BinaryFileHeader& h) { h.number_of_extended_Textual_files = 9; };
    auto stray = SegyReader::open(write(synth, "stray.sgy"));
    ASSERT_TRUE(stray) << stray.error();
    EXPECT_EQ(stray->dataOffset(), 3600u);
    EXPECT_EQ(stray->traceCount(), 3u);
    EXPECT_EQ(stray->textualHeader().text.size(), 40u);
    ASSERT_EQ(stray->warnings().size(), 1u);
    EXPECT_NE(stray->warnings()[0].find("9 extended textual headers"), std::string::npos);
}

TEST_F(SegyReaderTest, RefusesBadInputWithAClearMessage) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;  // on the bytes of a sound file
        const char* expected;
    };
    // Each case damages the bytes of a sound 4-trace file; the error must hold the expected words
    // and the file's path. 3600 bytes leave only the file headers, and 3700 ends 100 bytes into
    // the first 240-byte trace header.
    const std::vector<Case> cases = {
        {"empty file", [](std::string& b) { b.clear(); }, "not a SEG-Y file"},
        {"shorter than the file headers", [](std::string& b) { b.resize(1000); },
         "not a SEG-Y file"},
        {"a JPEG 2000 file",
         [](std::string& b) {
             b.assign(5000, '\0');
             // A 5000-byte file starting with the 12 signature bytes of the file kind the case is
             // named after.
             b.replace(0, 12, "\0\0\0\x0cjP  \r\n\x87\n", 12);
         },
         "not a SEG-Y file"},
        {"unknown sample format",
         [](std::string& b) {
             // File offset 3224 is byte 24 of the binary header, the sample format code, set here
             // to 4.
             b[3224] = 0;
             b[3225] = 4;
         },
         "unsupported sample format code 4"},
        {"headers only", [](std::string& b) { b.resize(3600); }, "no traces"},
        {"cut inside a trace header", [](std::string& b) { b.resize(3700); }, "truncated"},
        {"cut inside the last trace", [](std::string& b) { b.resize(b.size() - 7); }, "truncated"},
        {"extended headers missing, traces cut",
         [](std::string& b) {
             // The extended count at 3200 + 304 becomes 9 and the file is also cut, so unlike the
             // stray count above it is refused, and the extended headers are blamed.
             b[3200 + 304] = 0;
             b[3200 + 305] = 9;
             b.resize(b.size() - 7);
         },
         "ends inside the extended textual headers"},
        {"no sample count anywhere",
         [](std::string& b) {
             // Zeroes both sample counts: byte 20 of the binary header and byte 114 of the first
             // trace header.
             b[3220] = b[3221] = 0;
             b[3600 + 114] = b[3600 + 115] = 0;
         },
         "0 samples per trace"},
    };
    test::SyntheticSegy synth;
    synth.traces = 4;
    const std::string sound = write(synth, "sound.sgy");
    const auto bytes = slurp(sound);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string b(bytes.begin(), bytes.end());
        c.damage(b);
        const std::string p = file("bad.sgy");
        std::ofstream(p, std::ios::binary | std::ios::trunc)
            .write(b.data(), static_cast<std::streamsize>(b.size()));
        auto r = SegyReader::open(p);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(p), std::string::npos) << r.error();
    }
    // A file that does not exist is refused too; its message is not checked.
    EXPECT_FALSE(SegyReader::open(file("absent.sgy")));
}

TEST_F(SegyReaderTest, ReadsAPartOfATraceAndRefusesRangesOutsideIt) {
    test::SyntheticSegy synth;
    synth.traces = 3;
    synth.samples = 40;
    auto r = SegyReader::open(write(synth));
    ASSERT_TRUE(r) << r.error();
    std::vector<double> part(10);
    // Samples 25 to 34 of trace 2. A range ending exactly at sample 40 is allowed, 31 + 10 = 41
    // runs past the end, and index 3 is past the last of three traces.
    ASSERT_TRUE(r->readSamples(2, 25, 10, part.data()));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(part[i], test::defaultAmplitude(2, 25 + i));
    EXPECT_TRUE(r->readSamples(2, 30, 10, part.data()));
    EXPECT_FALSE(r->readSamples(2, 31, 10, part.data()));
    EXPECT_FALSE(r->readSamples(3, 0, 1, part.data()));
    EXPECT_FALSE(r->traceHeader(3));
}

// ---- Real files -------------------------------------------------------------------------

struct RealFile {
    const char* name;
    std::uint64_t traces;
    std::uint32_t samples;
    std::uint32_t intervalUsec;
    std::uint16_t format;
    bool ebcdic;
    const char* firstLineStarts;
    const char* warningContains;  // empty: no warning
};

TEST(SegyReaderRealFiles, ReadsEveryFileLikeItsRawBytes) {
    const std::string dir = test::sharedDataDir();
    // These tests read shared data only when it is present and are skipped otherwise.
    if (dir.empty()) GTEST_SKIP() << "shared test data (../shared/data) is absent";
    // f3.sgy must warn with 462 in its text and segyio_small.sgy with "0 samples"; the other files
    // must read without warnings.
    const RealFile files[] = {
        {"TZI_L1_EW_20180312135640.seg", 177, 400, 66, 3, true, "C 1StrataBox", ""},
        {"MET_L1_WE_20180313165838.seg", 2454, 400, 66, 3, true, "C 1StrataBox", ""},
        {"f3.sgy", 414, 75, 4000, 3, true, "C 1", "462"},
        {"segyio_small.sgy", 25, 50, 4000, 1, true, "C 1", "0 samples"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = dir + "/segy/" + f.name;
        // GTEST_SKIP returns from the whole test, so once one file is not found the files after it
        // go unchecked.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
        auto r = SegyReader::open(path);
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(r->isBigEndian());
        EXPECT_EQ(r->traceCount(), f.traces);
        EXPECT_EQ(r->samplesPerTrace(), f.samples);
        EXPECT_EQ(r->sampleIntervalUsec(), f.intervalUsec);
        EXPECT_EQ(r->sampleFormat(), f.format);
        EXPECT_EQ(r->textualHeader().is_EBCDIC, f.ebcdic);
        // rfind with position 0 matches only at the start, so this checks that the first textual
        // line begins with the expected text.
        EXPECT_EQ(r->textualHeader().text[0].ascii_string->rfind(f.firstLineStarts, 0), 0u)
            << *r->textualHeader().text[0].ascii_string;
        std::string warnings;
        for (const auto& w : r->warnings()) warnings += w + "\n";
        if (*f.warningContains)
            EXPECT_NE(warnings.find(f.warningContains), std::string::npos) << warnings;
        else EXPECT_EQ(warnings, "");

        // Trace headers and samples against the raw bytes, first, middle and last trace.
        const auto bytes = slurp(path);
        // Offsets take fixed-length traces right after the 3600 header bytes with no extended
        // headers: 240 header bytes plus 2 bytes per format-3 sample and 4 otherwise, e.g. 240 +
        // 75 × 2 = 390 for f3.sgy.
        const std::size_t traceBytes = 240 + std::size_t(f.samples) * (f.format == 3 ? 2 : 4);
        for (std::uint64_t t : {std::uint64_t(0), f.traces / 2, f.traces - 1}) {
            SCOPED_TRACE(t);
            const std::size_t at = 3600 + t * traceBytes;
            auto h = r->traceHeader(t);
            ASSERT_TRUE(h) << h.error();
            EXPECT_EQ(h->trace_in_file, rawWord(bytes, at + 4, 4, true, false));
            EXPECT_EQ(h->tx_x, rawWord(bytes, at + 72, 4, true, true));
            EXPECT_EQ(h->tx_y, rawWord(bytes, at + 76, 4, true, true));
            EXPECT_EQ(h->scalar_multiplier_7172, rawWord(bytes, at + 70, 2, true, true));
            EXPECT_EQ(h->coordinate_units, rawWord(bytes, at + 88, 2, true, false));
            EXPECT_EQ(h->water_depth_at_rx, rawWord(bytes, at + 64, 4, true, true));
            EXPECT_EQ(h->delay_record_time, rawWord(bytes, at + 108, 2, true, true));
            EXPECT_EQ(h->number_of_samples_in_trace, rawWord(bytes, at + 114, 2, true, false));
            EXPECT_EQ(h->hr, rawWord(bytes, at + 160, 2, true, false));
            EXPECT_EQ(h->sec, rawWord(bytes, at + 164, 2, true, false));
            std::vector<double> s(f.samples);
            ASSERT_TRUE(r->readSamples(t, 0, f.samples, s.data()));
            // Only 16-bit integer samples are compared with raw words, because rawWord gives
            // integers and cannot read the float formats.
            if (f.format == 3) {
                for (std::uint32_t i = 0; i < f.samples; ++i)
                    ASSERT_EQ(s[i], rawWord(bytes, at + 240 + 2 * i, 2, true, true)) << i;
            }
        }
    }
}

TEST(SegyReaderRealFiles, RefusesTheTruncatedFile) {
    const std::string dir = test::sharedDataDir();
    const std::string path = dir + "/segy/segyio_broken.sgy";
    // The test is skipped when the shared data or this file is not present.
    if (dir.empty() || !std::filesystem::exists(path))
        GTEST_SKIP() << "segyio_broken.sgy is absent";
    auto r = SegyReader::open(path);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("truncated"), std::string::npos) << r.error();
}

}  // namespace ov
