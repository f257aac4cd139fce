/*
 * Tests the ordovik decoder against small JPEG 2000 files that the test builder writes into one
 * shared temporary directory. Most tests follow the same path: set a few fields on the params
 * returned by small(), write the file with build(), open it, optionally set roi and
 * discard_levels, then read get_current_window_data or bitmap. They check the level chosen on
 * open, the header record and image facts, how the region is rescaled after a reduced decode, and
 * twins decoding on another thread. They also check amplitude scaling through maxvalue, the grey
 * mapping of signed and unsigned images, and the refusal of damaged files and oversized windows.
 */
#include "image/ordovik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <thread>

#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

// The function-local static is initialised once, in a thread-safe way, so every test in the
// process writes into the same directory.
const std::string& decoderTempDir() {
    static const std::string dir = test::makeTempDir("ordovik-decoder-");
    return dir;
}

// The file name is only the given name plus ".jp2", so two builds with the same name overwrite
// each other; each case therefore passes a distinct name.
std::string build(const std::string& name, const test::OrdovikFileParams& p) {
    const std::string path = decoderTempDir() + "/" + name + ".jp2";
    test::buildOrdovikFile(path, p);
    return path;
}

// A gain that makes maxvalue exactly 2^16, so amplitudes equal the integer samples.
constexpr double kUnitGain = 32767.0 / 32768.0;

// Only the size is set; every other field keeps the builder's default.
test::OrdovikFileParams small(int width, int height) {
    test::OrdovikFileParams p;
    p.image.width = width;
    p.image.height = height;
    return p;
}

// The cases match the smallest level at which the longer side, halved once per level, is at most
// 1000. For example 12000 needs 4, since 12000 / 8 = 1500 and 12000 / 16 = 750; 999 needs none,
// and 1001 needs one.
TEST(Ordovik, OpensWithLevelsThatKeepTheOverviewNearAThousandSamples) {
    struct Case {
        int width, height, expected;
    };
    // The rule is not limited by the file's two wavelet levels.
    const std::vector<Case> cases = {
        {12000, 800, 4}, {999, 999, 0}, {1000, 20, 0}, {1001, 20, 1},
        {1500, 20, 1},   {20, 2000, 1}, {4000, 20, 2}, {20000, 16, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto p = small(c.width, c.height);
        p.image.levels = 2;
        // Only the images above a million samples, here 12000 x 800 and 20000 x 16, get
        // 1024-square tiles.
        p.image.tileWidth = p.image.tileHeight = c.width * c.height > 1000000 ? 1024 : 0;
        p.image.threads = 0;
        ordovik d;
        ASSERT_TRUE(
            d.open(build("open" + std::to_string(c.width) + "x" + std::to_string(c.height), p)))
            << d.last_error();
        EXPECT_EQ(d.discard_levels(), c.expected);
        EXPECT_EQ(d.width(), c.width);
        EXPECT_EQ(d.height(), c.height);
        EXPECT_EQ(d.number_of_dwt_levels(), 2);
        EXPECT_EQ(d.roi, (Roi{0, 0, c.width, c.height}));
        // A decode at that level stops at the file's coarsest level.
        auto w = d.get_current_window_data();
        ASSERT_TRUE(w) << w.error();
        // The decode cannot reduce beyond the file's 2 levels. The width is the ceiling of width /
        // 2^used, so 12000 gives (12000 + 3) >> 2 = 3000 and 1001 gives 501.
        const int used = std::min(c.expected, 2);
        EXPECT_EQ(w->width, (c.width + (1 << used) - 1) >> used);
    }
}

// The head of a record as its document is written: what comes before the second trace header.
JPEG2000_SEGY headOf(JPEG2000_SEGY r) {
    // r is taken by value, so the resets and the trim below change only the copy that is returned.
    auto& fi = *r.FileInfo;
    fi.expedition_comments.reset();
    fi.scientist.reset();
    fi.data_type.reset();
    fi.transducer.reset();
    if (fi.input_file_contents && fi.input_file_contents->segy_contents) {
        auto& s = *fi.input_file_contents->segy_contents;
        SegyContents head;
        head.text_file_header = s.text_file_header;
        head.binary_file_header = s.binary_file_header;
        // An empty trace list stays empty; otherwise only the first trace is kept.
        if (!s.binary_trace.empty()) head.binary_trace.push_back(s.binary_trace.front());
        s = head;
    }
    return r;
}

TEST(Ordovik, OpenReadsTheHeadOfTheHeaderRecordAndTheImageFacts) {
    auto p = small(40, 30);
    p.image.precision = 12;
    p.image.isSigned = false;
    p.image.levels = 3;
    ordovik d;
    ASSERT_TRUE(d.open(build("facts", p))) << d.last_error();
    EXPECT_TRUE(d.valid_ordovik());
    EXPECT_EQ(d.sign(), 0);
    EXPECT_EQ(d.precision(), 12);
    EXPECT_EQ(d.number_of_dwt_levels(), 3);
    EXPECT_EQ(d.max_layers(), 0);
    ASSERT_TRUE(d.ordovik_hdr);
    // The decoder holds only the head of the record after open, while get_sxml_header below reads
    // and returns the whole record.
    EXPECT_FALSE(d.header_record_whole());
    EXPECT_EQ(*d.ordovik_hdr, headOf(test::makeHeaderRecord(p)));
    auto all = d.get_sxml_header();
    ASSERT_TRUE(all) << all.error();
    EXPECT_EQ(*all, test::makeHeaderRecord(p));
}

TEST(Ordovik, RoiAfterAReducedDecodeIsTheRegionAtThatLevel) {
    auto p = small(5000, 2000);
    p.image.levels = 3;
    p.image.tileWidth = p.image.tileHeight = 1024;
    p.image.threads = 0;
    ordovik d;
    ASSERT_TRUE(d.open(build("roi", p))) << d.last_error();
    // At level 2 the region is divided by 4: x 1000 becomes 250, and the end 5000 becomes 1250, so
    // the width is 1000 and the height 500.
    d.roi = {1000, 0, 4000, 2000};
    d.discard_levels(2);
    auto w = d.get_current_window_data();
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(d.roi, (Roi{250, 0, 1000, 500}));
    EXPECT_EQ(w->width, 1000);
    EXPECT_EQ(w->height, 500);
    EXPECT_EQ(w->values.size(), 1000u * 500u);

    // Odd offsets follow the ceiling rule.
    d.roi = {3, 5, 7, 9};
    // Start and end are both rounded up. x: 3 becomes 2, and the end 10 becomes 5, so the width is
    // 3. y: 5 becomes 3, and the end 14 becomes 7, so the height is 4.
    d.discard_levels(1);
    ASSERT_TRUE(d.get_current_window_data());
    EXPECT_EQ(d.roi, (Roi{2, 3, 3, 4}));
}

TEST(Ordovik, ATwinDecodesTheHeldFileOnAnotherThreadWithItsOwnLock) {
    ordovik none;
    // A twin needs an open file; without one it returns this error rather than a decoder.
    EXPECT_EQ(none.twin().error(), "no file is open");

    auto p = small(3000, 700);
    p.image.levels = 3;
    p.image.tileWidth = p.image.tileHeight = 512;
    p.image.threads = 0;
    const std::string path = build("twin", p);
    ordovik d;
    ASSERT_TRUE(d.open(path)) << d.last_error();
    d.roi = {700, 100, 1900, 500};
    d.discard_levels(1);
    // The twin's decode is the decoder's, region and level included.
    auto twin = d.twin();
    ASSERT_TRUE(twin) << twin.error();
    // The twin does not carry the header record; it carries only what the decode needs.
    EXPECT_FALSE((*twin)->ordovik_hdr);
    auto mine = d.get_current_window_data();
    ASSERT_TRUE(mine) << mine.error();
    // Another file renamed over the path and the decoder holding its lock (a batch): the twin
    // still reads the file the decoder opened, under a lock of its own.
    auto other = small(1000, 300);
    // Copy then rename replaces the path in one step, so the name now points at a 1000 x 300 file
    // while the decoder still has the 3000 x 700 one open.
    std::filesystem::copy_file(build("twin-other", other), path + ".new");
    std::filesystem::rename(path + ".new", path);
    // With the decoder holding its lock, the twin's decode can only succeed if it takes a lock of
    // its own.
    ASSERT_TRUE(d.holdLock(true));
    std::optional<Result<WindowSamples>> theirs;
    // join() finishes before theirs is read, so the optional is always set by the time it is
    // checked below.
    std::thread([&] { theirs = (*twin)->get_current_window_data(); }).join();
    ASSERT_TRUE(*theirs) << theirs->error();
    EXPECT_EQ((*theirs)->values, mine->values);
    EXPECT_EQ((*twin)->roi, d.roi);
    EXPECT_EQ((*twin)->xmin, d.xmin);
    EXPECT_EQ((*twin)->xmax, d.xmax);
    // Both decoders see the same replacement of the path and report it with the same message.
    EXPECT_EQ((*twin)->fileUnchanged().error(), d.fileUnchanged().error());
    EXPECT_NE(d.fileUnchanged().error().find("replaced by another file"), std::string::npos);
    // A twin made after the rename is of the held file too.
    auto later = d.twin();
    ASSERT_TRUE(later) << later.error();
    // A width of 3000 rather than 1000 shows that the new twin reads the held file, not the one
    // now at the path.
    EXPECT_EQ((*later)->width(), 3000);
    (*later)->roi = {700, 100, 1900, 500};
    (*later)->discard_levels(1);
    auto again = (*later)->get_current_window_data();
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->values, mine->values);
    // Releasing the lock taken above lets later users of the file take it.
    EXPECT_TRUE(d.holdLock(false));
}

TEST(Ordovik, DiscardLevelsIsLimitedToTheWaveletLevels) {
    auto p = small(64, 64);
    p.image.levels = 5;
    ordovik d;
    ASSERT_TRUE(d.open(build("limit", p)));
    struct Case {
        int set, expected;
    };
    // Values above the file's 5 levels are clamped down to 5, and negative values are clamped up
    // to 0.
    for (auto c : std::vector<Case>{{9, 5}, {5, 5}, {3, 3}, {0, 0}, {-2, 0}}) {
        d.discard_levels(c.set);
        EXPECT_EQ(d.discard_levels(), c.expected) << "set " << c.set;
    }
}

// A header whose gain and bits give no finite, positive scale in single precision is scaled
// like a plain JP2 file, with a warning; the amplitudes stay finite.
TEST(Ordovik, MaxvalueComesFromTheHeaderOr255) {
    struct Case {
        const char* name;
        bool withSxml;
        int bits;
        double gain;
        float expected;
        bool warned;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected maxvalue is (2^bits - 2) / gain when the scale is usable: 16 bits with gain 2
    // gives 65534 / 2 = 32767, and 8 bits with gain 1 gives 254. Without the sxml header the value
    // is 255 and no warning is given.
    const std::vector<Case> cases = {
        {"bits16-gain2", true, 16, 2, 32767, false},
        {"bits8-gain1", true, 8, 1, 254, false},
        {"bits16-gain1", true, 16, 1, 65534, false},
        {"plain-jp2", false, 16, 2, 255, false},
        {"gain0", true, 16, 0, 255, true},                 // infinity
        {"gain-nan", true, 16, nan, 255, true},            // NaN
        {"gain-4.9e-324", true, 16, 4.9e-324, 255, true},  // infinity
        {"gain-1e308", true, 16, 1e308, 255, true},        // zero in single precision
        {"gain-1e-37", true, 16, 1e-37, 255, true},        // beyond single precision
        {"gain-negative", true, 16, -2, 255, true},
        {"bits255", true, 255, 2, 255, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = small(20, 10);
        p.withSxml = c.withSxml;
        p.significantBits = c.bits;
        p.transformGain = c.gain;
        ordovik d;
        const std::string path = build(c.name, p);
        ASSERT_TRUE(d.open(path)) << d.last_error();
        EXPECT_EQ(d.ordovik_hdr.has_value(), c.withSxml);
        EXPECT_EQ(!d.scale_warning().empty(), c.warned) << d.scale_warning();
        if (c.warned) {
            // rfind with position 0 can only match at the start, so this checks that the warning
            // begins with the path followed by the field name.
            EXPECT_EQ(d.scale_warning().rfind(path + ": transform_gain ", 0), 0u)
                << d.scale_warning();
        }
        d.discard_levels(0);
        auto w = d.get_current_window_data();
        ASSERT_TRUE(w) << w.error();
        EXPECT_EQ(d.maxvalue(), c.expected);
        // Even the fallback cases must yield only finite amplitudes.
        for (float v : w->values) ASSERT_TRUE(std::isfinite(v));
        EXPECT_TRUE(d.bitmap());
    }
}

TEST(Ordovik, AnAmplitudeThatIsNotANumberHasAGreyAndNoUndefinedConversion) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN amplitude maps to 255 for a signed image and to 128 for an unsigned one; a NaN range
    // also gives 128.
    EXPECT_EQ(ordovik::greyIndex(nan, -1, 1, true), 255);
    EXPECT_EQ(ordovik::greyIndex(nan, -1, 1, false), 128);
    EXPECT_EQ(ordovik::greyIndex(1, nan, nan, false), 128);
}

TEST(Ordovik, AmplitudesAreTheSamplesScaledByTheHeader) {
    for (bool isSigned : {true, false}) {
        SCOPED_TRACE(isSigned ? "signed" : "unsigned");
        auto p = small(33, 21);
        p.image.isSigned = isSigned;
        p.image.precision = 12;
        p.significantBits = 16;
        p.transformGain = 3;
        ordovik d;
        ASSERT_TRUE(d.open(build(isSigned ? "amp-s" : "amp-u", p)));
        d.discard_levels(0);
        auto w = d.get_current_window_data();
        ASSERT_TRUE(w) << w.error();
        float lo = 1e30f, hi = -1e30f;
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 33; ++x) {
                const double s = test::sectionSample(p.image, x, y);
                // Each amplitude is sample * maxvalue / 2^precision, with maxvalue (65536 - 2) / 3
                // and precision 12.
                const double expected = s * (65536.0 - 2) / (4096.0 * 3);
                // Single precision: maxvalue and each amplitude are rounded to float.
                EXPECT_NEAR((*w)(x, y), expected, 1e-6 + std::fabs(expected) * 4e-7)
                    << x << "," << y;
                lo = std::min(lo, (*w)(x, y)), hi = std::max(hi, (*w)(x, y));
            }
        // xmin and xmax must equal the exact extremes of the returned amplitudes, not an estimate
        // of them.
        EXPECT_EQ(d.xmin, lo);
        EXPECT_EQ(d.xmax, hi);
    }
}

// A one-row image of chosen samples whose amplitudes equal the samples.
std::map<int, int> greyOf(const std::vector<std::int32_t>& samples, bool isSigned,
                          const std::string& name) {
    auto p = small(static_cast<int>(samples.size()), 1);
    p.image.levels = 0;
    p.image.isSigned = isSigned;
    // The lambda captures samples by copy, so the builder can call it after greyOf's argument is
    // gone.
    p.image.sampleAt = [samples](int x, int) { return samples[x]; };
    p.significantBits = 16;
    p.transformGain = kUnitGain;
    ordovik d;
    if (!d.open(build(name, p))) throw std::runtime_error(d.last_error());
    auto bm = d.bitmap();
    if (!bm) throw std::runtime_error(bm.error());
    std::map<int, int> out;
    // The map is keyed by sample, so a repeated sample would keep only its last grey.
    for (int x = 0; x < bm->width; ++x) out[samples[x]] = bm->at(x, 0);
    return out;
}

TEST(Ordovik, SignedImagesAreWhiteAtZeroAndBlackFromHalfTheLargestAmplitude) {
    // xmax = 1020: index (1020 - 2v) * 255 / 1020 = 255 - v/2, so odd v land on halves.
    auto g = greyOf({-300, -1, 0, 1, 3, 5, 255, 510, 700, 1020}, true, "grey-signed");
    // Halves round to even. 255 gives 127.5, which rounds to 128; 1 gives 254.5, which rounds to
    // 254; 3 gives 253.5, which rounds to 254. Negative values clamp to 255, and values of 510 or
    // more clamp to 0.
    const std::map<int, int> expected = {{-300, 255}, {-1, 255},  {0, 255}, {1, 254}, {3, 254},
                                         {5, 252},    {255, 128}, {510, 0}, {700, 0}, {1020, 0}};
    EXPECT_EQ(g, expected);
}

TEST(Ordovik, UnsignedImagesSpanBlackToWhiteWithHalvesToEven) {
    // xmin 0, xmax 510: index v / 2.
    auto g = greyOf({0, 1, 3, 5, 255, 509, 510}, false, "grey-unsigned");
    // 1 gives 0.5, which rounds to 0; 3 gives 1.5, which rounds to 2; 5 gives 2.5, which rounds to
    // 2; 509 gives 254.5, which rounds to 254.
    const std::map<int, int> expected = {{0, 0},     {1, 0},     {3, 2},    {5, 2},
                                         {255, 128}, {509, 254}, {510, 255}};
    EXPECT_EQ(g, expected);
}

TEST(Ordovik, WindowsOfEqualSamplesHaveADefinedGrey) {
    struct Case {
        const char* name;
        bool isSigned;
        std::int32_t value;
        int grey;
    };
    const std::vector<Case> cases = {
        {"flat-unsigned", false, 700, 128},  // mid-grey
        {"flat-signed-zero", true, 0, 255},  // white: the largest amplitude is 0
        {"flat-signed-negative", true, -40, 255},
        {"flat-signed-positive", true, 40, 0},  // at or above half of xmax: black
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = small(9, 7);
        p.image.isSigned = c.isSigned;
        p.image.sampleAt = [v = c.value](int, int) { return v; };
        ordovik d;
        ASSERT_TRUE(d.open(build(c.name, p)));
        d.discard_levels(0);
        auto bm = d.bitmap();
        ASSERT_TRUE(bm) << bm.error();
        ASSERT_EQ(bm->width, 9);
        // A flat window has equal extremes, so the grey comes from the cases above rather than
        // from a zero-width range.
        EXPECT_EQ(d.xmin, d.xmax);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(bm->at(x, y), c.grey) << x << "," << y;
    }
}

TEST(Ordovik, BitmapIsAPaddedGreyImageOfTheWindow) {
    auto p = small(50, 30);
    ordovik d;
    ASSERT_TRUE(d.open(build("bitmap", p)));
    d.roi = {3, 2, 37, 21};
    d.discard_levels(1);
    auto bm = d.bitmap();
    ASSERT_TRUE(bm) << bm.error();
    EXPECT_EQ(bm->width, d.roi.width);
    EXPECT_EQ(bm->height, d.roi.height);
    // Each row is padded to a multiple of 4 bytes, so the stride can exceed the width.
    EXPECT_EQ(bm->stride % 4, 0);
    EXPECT_GE(bm->stride, bm->width);
    EXPECT_EQ(GreyBitmap::palette()[0], 0xFF000000u);
    // Palette entry i is opaque, with i in each of the three colour channels; 200 is 0xC8.
    EXPECT_EQ(GreyBitmap::palette()[200], 0xFFC8C8C8u);

    // A region outside the image decodes to nothing.
    d.roi = {500, 0, 10, 10};
    // An empty bitmap is a success, not an error.
    auto none = d.bitmap();
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());
}

TEST(Ordovik, GetBitmapTakesTheBlueByteOfEachPixel) {
    const int w = 3, h = 2, stride = 16;
    // 16 bytes per row is 4 more than the 3 BGRA pixels need; the 0xEE fill in the padding and in
    // the other channels must be ignored.
    std::vector<std::uint8_t> bgra(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bgra[y * stride + 4 * x] = static_cast<std::uint8_t>(10 * (y * w + x));
    auto bm = ordovik::get_bitmap({bgra.data(), w, h, stride});
    ASSERT_EQ(bm.width, w);
    ASSERT_EQ(bm.height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(bm.at(x, y), 10 * (y * w + x));
}

TEST(Ordovik, RefusesFilesThatAreNotJp2AndReportsDamagedCodestreams) {
    const std::string text = decoderTempDir() + "/text.jp2";
    std::ofstream(text) << "not a JPEG 2000 file at all";
    ordovik d;
    EXPECT_FALSE(d.open(text));
    EXPECT_FALSE(d.valid_ordovik());
    // After a failed open every accessor reports an error instead of returning data.
    EXPECT_FALSE(d.get_sxml_header());
    EXPECT_FALSE(d.get_current_window_data());

    // Signature intact, codestream cut short after its main header.
    const std::string good = build("damaged-source", small(40, 30));
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = decoderTempDir() + "/cut.jp2";
    // The first 90 bytes of the valid file keep the JP2 signature, so the failure must come from
    // the codestream check.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 90);
    EXPECT_FALSE(d.open(cut));
    EXPECT_FALSE(d.last_error().empty());
    EXPECT_FALSE(d.valid_ordovik());
}

TEST(Ordovik, RefusesAWindowTooLargeForItsMemoryAndKeepsItsState) {
    ordovik d;
    ASSERT_TRUE(d.open(build("memory", small(64, 48))));
    d.discard_levels(0);
    // The limit is one byte short of 8 bytes for each sample of the full 64 x 48 window.
    d.setMemoryLimit(64 * 48 * 8 - 1);
    const Roi before = d.roi;
    auto w = d.get_current_window_data();
    ASSERT_FALSE(w);
    EXPECT_NE(w.error().find("64 x 48"), std::string::npos) << w.error();
    // A refused decode leaves the region as it was.
    EXPECT_EQ(d.roi, before);
    d.discard_levels(1);
    // At level 1 the 32 x 24 window fits within the same limit.
    EXPECT_TRUE(d.get_current_window_data());
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

TEST(Ordovik, OpensFilesWithForeignBoxesAndALengthZeroLastBox) {
    struct Case {
        const char* name;
        bool hxml, foreign, zeroLast;
    };
    const std::vector<Case> cases = {
        {"with-hxml", true, false, false},
        {"foreign-after-codestream", false, true, false},
        {"zero-length-hxml", true, false, true},
        {"zero-length-foreign", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = small(30, 20);
        if (c.hxml) p.hxml = horizontoplevel{};
        if (c.foreign) {
            // A uuid box carries a 16-byte identifier before its payload, and the free box is
            // trailing padding; the reader must skip both.
            p.foreignBoxes.push_back({"uuid", std::string(16, '\x11') + "payload"});
            p.trailingBoxes.push_back({"free", std::string(5, '\0')});
        }
        // A last box with length 0 runs to the end of the file under the JP2 box rules, so the
        // reader must not need a stored size for it.
        p.zeroLengthLastBox = c.zeroLast;
        ordovik d;
        ASSERT_TRUE(d.open(build(c.name, p))) << d.last_error();
        ASSERT_TRUE(d.ordovik_hdr);
        EXPECT_EQ(*d.ordovik_hdr, headOf(test::makeHeaderRecord(p)));
        d.discard_levels(0);
        auto w = d.get_current_window_data();
        ASSERT_TRUE(w) << w.error();
        EXPECT_EQ(w->width, 30);
    }
}

}  // namespace
}  // namespace ov
