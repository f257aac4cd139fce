/*
 * Tests Jp2Adapter, which reads JPEG 2000 headers and decodes integer samples or normalised floats
 * for a region, at a level, under a memory limit. Most images come from writeSectionJp2, whose
 * sectionSample gives the expected value of each sample; damaged headers come from
 * writeHostileFile. The tests check exact lossless samples, the reported wavelet levels, and the
 * ceiling rule of restrictedRegion. They also check that a region decode equals the crop of the
 * whole decode, the messages for damaged, missing and oversized files, and how the memory limit
 * counts both the window and the tiles' coding structures.
 */
#include "image/jp2_adapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "support/hostile_files.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

std::string writeImage(const std::string& name, const test::SectionParams& p) {
    // One directory, made on the first call, holds every image of this file, so each name must be
    // unique across the tests. A failed write throws, which ends the test with the writer's
    // message.
    static const std::string dir = test::makeTempDir("ordovik-adapter-");
    const std::string path = dir + "/" + name + ".jp2";
    auto r = test::writeSectionJp2(path, p);
    if (!r) throw std::runtime_error(r.error());
    return path;
}

// 1 GiB, far above what these small images need, so only the tests about limits can hit one.
constexpr std::uint64_t kPlenty = 1ull << 30;

TEST(Jp2Adapter, LosslessImagesDecodeToTheEncodedSamples) {
    struct Case {
        const char* name;
        int precision;
        bool isSigned;
        int tile;
    };
    // Signed and unsigned samples of 8, 12 and 16 bits, single-tile and tiled, each decoded whole
    // at full resolution.
    const std::vector<Case> cases = {
        {"s16-single", 16, true, 0},  {"s16-tiled", 16, true, 32}, {"u8-single", 8, false, 0},
        {"u12-tiled", 12, false, 16}, {"s8-tiled", 8, true, 16},   {"u16-single", 16, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SectionParams p;
        p.width = 70;
        p.height = 45;
        p.precision = c.precision;
        p.isSigned = c.isSigned;
        p.tileWidth = p.tileHeight = c.tile;
        const std::string path = writeImage(c.name, p);

        auto info = Jp2Adapter::readInfo(path);
        ASSERT_TRUE(info) << info.error();
        EXPECT_EQ(info->isSigned, c.isSigned);
        EXPECT_EQ(info->precision, c.precision);
        EXPECT_EQ(info->component, (Jp2Region{0, 0, 70, 45}));

        std::vector<std::int32_t> samples;
        auto region = Jp2Adapter::decodeSamples(path, {0, 0, 70, 45}, 0, samples, kPlenty);
        ASSERT_TRUE(region) << region.error();
        ASSERT_EQ(samples.size(), 70u * 45u);
        int mismatches = 0;
        // Compares row-major against the generator's own sample function, counting mismatches so
        // that one failure reports them all.
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 70; ++x)
                mismatches += samples[y * 70 + x] != test::sectionSample(p, x, y);
        EXPECT_EQ(mismatches, 0);

        // Normalised floats: s / 2^P, plus 0.5 when signed.
        std::vector<float> unit;
        ASSERT_TRUE(Jp2Adapter::decodeNormalised(path, {0, 0, 70, 45}, 0, unit, kPlenty));
        // The scale is 2^-P. For u8, a sample of 128 gives 0.5; for s16, a sample of -16384 gives
        // -0.25 + 0.5 = 0.25. Every 97th value is checked.
        const float scale = std::ldexp(1.0f, -c.precision);
        for (std::size_t i = 0; i < unit.size(); i += 97)
            EXPECT_EQ(unit[i], samples[i] * scale + (c.isSigned ? 0.5f : 0.0f));
    }
}

TEST(Jp2Adapter, ReportsTheWaveletLevelsTheEncoderWrote) {
    // Zero levels are included: minDwtLevels must report exactly the count the encoder was given.
    for (int levels : {0, 1, 3, 5}) {
        SCOPED_TRACE(levels);
        test::SectionParams p;
        p.levels = levels;
        auto info = Jp2Adapter::readInfo(writeImage("levels" + std::to_string(levels), p));
        ASSERT_TRUE(info) << info.error();
        EXPECT_EQ(info->minDwtLevels, levels);
    }
}

TEST(Jp2Adapter, RestrictedRegionFollowsTheCeilingRuleAndClipsToTheImage) {
    Jp2Info info;
    // Canvas and component both start at the origin, so only the region and the discard level
    // decide the result.
    info.canvas = info.component = {0, 0, 12000, 3000};
    struct Case {
        Jp2Region region;
        int discard;
        Jp2Region expected;
    };
    // Each edge maps to ceil(edge / 2^d), and the result is clipped to the reduced image. At d =
    // 2, x 1000..5000 gives 250..1250, a width of 1000. The whole 12000 x 3000 at d = 5 gives 375
    // by ceil(93.75) = 94. A region past the right edge keeps its x and gets zero size.
    const std::vector<Case> cases = {
        {{1000, 0, 4000, 2000}, 2, {250, 0, 1000, 500}},
        {{3, 5, 7, 9}, 1, {2, 3, 3, 4}},  // 3..10 -> 2..5, 5..14 -> 3..7
        {{3, 5, 7, 9}, 0, {3, 5, 7, 9}},
        {{1, 1, 1, 1}, 3, {1, 1, 0, 0}},  // 1..2 -> 1..1: nothing left at that level
        {{0, 0, 12000, 3000}, 5, {0, 0, 375, 94}},
        {{11990, 2990, 100, 100}, 0, {11990, 2990, 10, 10}},
        {{-50, -50, 100, 100}, 1, {0, 0, 25, 25}},
        {{20000, 0, 10, 10}, 0, {20000, 0, 0, 0}},  // outside: empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region.x << "," << c.region.y << " " << c.region.width
                                        << "x" << c.region.height << " d" << c.discard);
        EXPECT_EQ(Jp2Adapter::restrictedRegion(info, c.region, c.discard), c.expected);
    }
}

TEST(Jp2Adapter, RegionDecodesEqualTheCropOfTheWholeImageAtTheSameLevel) {
    struct Layout {
        const char* name;
        bool lossless;
        int tile;
        bool precincts;
    };
    // Reversible and irreversible wavelets, single-tile and 48-pixel tiles, and one file with 32 x
    // 32 precincts at each of its five resolutions plus PLT markers.
    const std::vector<Layout> layouts = {
        {"53-single", true, 0, false},   {"53-tiled", true, 48, false},
        {"97-single", false, 0, false},  {"97-tiled", false, 48, false},
        {"53-precincts", true, 0, true},
    };
    // These regions cross tile edges, include strips one hundred samples long, and include a
    // single sample at 1..2 that maps to the empty 1..1 from level 1 on.
    const std::vector<Jp2Region> regions = {
        {7, 3, 61, 29}, {1, 1, 1, 1}, {49, 47, 33, 51}, {0, 17, 157, 5}, {95, 0, 3, 101}};
    for (const auto& l : layouts) {
        test::SectionParams p;
        p.width = 157;
        p.height = 101;
        p.levels = 4;
        p.lossless = l.lossless;
        p.compressionRatio = 6;
        p.tileWidth = p.tileHeight = l.tile;
        if (l.precincts) {
            p.precincts = {{32, 32}, {32, 32}, {32, 32}, {32, 32}, {32, 32}};
            p.plt = true;
        }
        const std::string path = writeImage(l.name, p);
        for (int d = 0; d <= 3; ++d) {
            std::vector<std::int32_t> whole;
            // The whole image at level d is the reference. Each region decode must return the
            // region that restrictedRegion predicts and the samples at that place in the
            // reference.
            auto all = Jp2Adapter::decodeSamples(path, {0, 0, 157, 101}, d, whole, kPlenty);
            ASSERT_TRUE(all) << all.error();
            for (const auto& region : regions) {
                SCOPED_TRACE(testing::Message()
                             << l.name << " d" << d << " at " << region.x << "," << region.y << " "
                             << region.width << "x" << region.height);
                std::vector<std::int32_t> part;
                auto got = Jp2Adapter::decodeSamples(path, region, d, part, kPlenty);
                ASSERT_TRUE(got) << got.error();
                Jp2Info info;
                info.canvas = info.component = {0, 0, 157, 101};
                ASSERT_EQ(*got, Jp2Adapter::restrictedRegion(info, region, d));
                int mismatches = 0;
                // got's x and y are in the reduced grid, where the whole decode also starts at the
                // origin, so they index the reference directly with its width.
                for (int y = 0; y < got->height; ++y)
                    for (int x = 0; x < got->width; ++x)
                        mismatches += part[y * got->width + x] !=
                                      whole[(got->y + y) * all->width + got->x + x];
                EXPECT_EQ(mismatches, 0);
            }
        }
    }
}

TEST(Jp2Adapter, AFileWithPrecinctsDecodesWithinTheDefaultMemoryLimit) {
    // OpenJPEG reports no precinct size for some resolutions of such a file; the memory its
    // coding structures take must not be reckoned from precincts of one sample.
    test::SectionParams p;
    p.width = 4000;
    p.height = 600;
    p.levels = 8;
    p.lossless = false;
    p.compressionRatio = 20;
    // Nine precinct sizes, one for each resolution of an eight-level transform.
    p.precincts = std::vector<std::pair<int, int>>(9, {256, 256});
    const std::string path = writeImage("wide-precincts", p);
    std::vector<std::int32_t> samples;
    // The memory limit is passed as 0, which the test name calls the default limit. At level 6 the
    // width is ceil(4000 / 64) = 63.
    auto got = Jp2Adapter::decodeSamples(path, {0, 0, 4000, 600}, 6, samples, 0);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->width, 63);
}

TEST(Jp2Adapter, DamagedOrMissingFilesGiveAMessageNotACrash) {
    test::SectionParams p;
    p.width = 80;
    p.height = 60;
    const std::string good = writeImage("good", p);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string dir = std::filesystem::path(good).parent_path();
    struct Case {
        const char* name;
        std::string content;
    };
    std::string scrambled = bytes;
    // From a third of the way in, every seventh byte is overwritten with the low byte of i * 31.
    for (std::size_t i = bytes.size() / 3; i < bytes.size(); i += 7)
        scrambled[i] = static_cast<char>(i * 31);
    // The cases are an empty file, the first 120 bytes, the first half, and the scrambled copy.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"header-only", bytes.substr(0, 120)},
        {"cut-in-half", bytes.substr(0, bytes.size() / 2)},
        {"scrambled-data", scrambled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name + ".jp2";
        std::ofstream(path, std::ios::binary) << c.content;
        std::vector<float> out;
        auto info = Jp2Adapter::readInfo(path);
        auto r = Jp2Adapter::decodeNormalised(path, {0, 0, 80, 60}, 1, out, kPlenty);
        // A cut or scrambled codestream may still decode partly; what matters is an answer.
        if (!info) {
            EXPECT_FALSE(info.error().empty());
        }
        if (!r) {
            EXPECT_NE(r.error().find(path), std::string::npos);
        }
        // The empty file and the 120-byte prefix must fail in both calls; the others may succeed.
        if (std::string(c.name) == "empty" || std::string(c.name) == "header-only") {
            EXPECT_FALSE(info);
            EXPECT_FALSE(r);
        }
    }
    std::vector<float> out;
    // A file that does not exist fails with a message naming it.
    auto missing = Jp2Adapter::decodeNormalised(dir + "/absent.jp2", {0, 0, 1, 1}, 0, out, kPlenty);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("absent.jp2"), std::string::npos);
}

TEST(Jp2Adapter, RefusesAWindowLargerThanTheMemoryAllowed) {
    test::SectionParams p;
    p.width = 100;
    p.height = 50;
    const std::string path = writeImage("limit", p);
    std::vector<float> out;
    // The limit is one byte short of 8 bytes per sample of the 100 x 50 window. The call must be
    // refused with the window size in the message, and out must be left empty.
    auto r = Jp2Adapter::decodeNormalised(path, {0, 0, 100, 50}, 0, out, 100 * 50 * 8 - 1);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("100 x 50"), std::string::npos) << r.error();
    EXPECT_TRUE(out.empty());
    // The window and the coding structures of its tile, a few KiB for this one.
    EXPECT_TRUE(Jp2Adapter::decodeNormalised(path, {0, 0, 100, 50}, 0, out, 100 * 50 * 8 + 65536));
}

// A small file whose codestream header claims a huge image is damaged, and says so, before
// OpenJPEG builds anything for that image (it would take up to a GiB and then fail).
TEST(Jp2Adapter, ACodestreamClaimingFarMoreSamplesThanItsFileHoldsIsDamaged) {
    const std::string dir = test::makeTempDir("ordovik-adapter-claims-");
    // Both files come from the hostile-file builder. readInfo must reject each with a message
    // quoting the file's real size, and the decode must fail too.
    for (const char* name : {"image-100000x100000.jp2", "image-40x16M.jp2"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        test::writeHostileFile(name, path);
        const auto info = Jp2Adapter::readInfo(path);
        ASSERT_FALSE(info);
        EXPECT_NE(info.error().find("samples, far more than a file of " +
                                    std::to_string(std::filesystem::file_size(path)) +
                                    " bytes can hold: the file is damaged"),
                  std::string::npos)
            << info.error();
        std::vector<float> out;
        EXPECT_FALSE(Jp2Adapter::decodeNormalised(path, {0, 0, 5, 5}, 3, out, kPlenty));
    }
    std::filesystem::remove_all(dir);
}

// The claim passes when the file is large enough to hold it (padding after the codestream),
// but the coding structures of its one 100000 x 100000 tile (about 900 MiB) count against the
// memory allowed even for a window of a few samples.
TEST(Jp2Adapter, TheCodingStructuresOfAHugeTileCountAgainstTheMemoryAllowed) {
    const std::string dir = test::makeTempDir("ordovik-adapter-tile-");
    const std::string path = dir + "/huge-tile.jp2";
    test::writeHostileFile("image-100000x100000.jp2", path);
    {
        // Appends 10 MiB of zeros as a JP2 box: a 4-byte big-endian length that counts the 8-byte
        // header, then the type free. The file becomes large enough for the claim while the bytes
        // before it stay as written.
        const std::string padding(10 << 20, '\0');
        std::ofstream out(path, std::ios::binary | std::ios::app);
        const std::uint32_t length = static_cast<std::uint32_t>(padding.size() + 8);
        const char header[8] = {char(length >> 24),
                                char(length >> 16),
                                char(length >> 8),
                                char(length),
                                'f',
                                'r',
                                'e',
                                'e'};
        out.write(header, 8);
        out.write(padding.data(), std::streamsize(padding.size()));
    }
    ASSERT_TRUE(Jp2Adapter::readInfo(path));
    std::vector<float> out;
    // A 40 x 40 window at level 3 is only 5 x 5 samples. The 512 MiB limit still refuses it,
    // because the tile's coding structures are counted.
    const auto r = Jp2Adapter::decodeNormalised(path, {0, 0, 40, 40}, 3, out, 512ull << 20);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("a window of 5 x 5 samples needs"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("(most of it for the tiles' coding structures), more than the 512 "
                             "MiB allowed"),
              std::string::npos)
        << r.error();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ov
