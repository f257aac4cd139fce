/*
 * Tests encodeJp2, which writes a JPEG 2000 file of a given size by asking a sample source for the
 * samples of each tile and reporting progress per tile. The helpers headers and hasMarker scan the
 * main and first tile-part headers of the written bytes for a marker, and ramp supplies a fixed
 * test pattern. The tests check the tiles asked for, the progress calls, the byte count returned,
 * the optional TLM and PLT markers, and what Jp2Adapter reads back. They also check that bad
 * options or a failing source leave no file.
 */
#include "image/jp2_encoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "image/jp2_adapter.h"
#include "support/test_data.h"

namespace ov {
namespace {

using test::readFile;

// Markers of the main header (SOC to the first SOT) and of the first tile-part header (SOT to
// SOD); FF90 and FF93 cannot occur inside coded data, so these spans are exact.
std::string headers(const std::string& bytes) {
    // The span starts at the first match of this four-byte pattern and ends just before the first
    // FF93 after it, leaving that marker out.
    const std::size_t soc = bytes.find("\xFF\x4F\xFF\x51");
    const std::size_t sod = bytes.find("\xFF\x93", soc);
    return bytes.substr(soc, sod - soc);
}
bool hasMarker(const std::string& bytes, unsigned char second) {
    const std::string h = headers(bytes);
    // Each segment is a two-byte marker and a big-endian length that counts itself but not the
    // marker, so the next one starts 2 + length bytes on. The walk stops when fewer than four
    // bytes remain.
    for (std::size_t at = 2; at + 4 <= h.size();) {  // the marker segments after SOC
        if (static_cast<unsigned char>(h[at + 1]) == second) return true;
        // A marker whose second byte is 0x90 is stepped over by a fixed 12 bytes instead of by its
        // length field.
        if (static_cast<unsigned char>(h[at + 1]) == 0x90) {
            at += 12;
            continue;
        }
        at += 2 + ((static_cast<unsigned char>(h[at + 2]) << 8) |
                   static_cast<unsigned char>(h[at + 3]));
    }
    return false;
}

Jp2SampleSource ramp() {
    return [](int x, int y, int w, int h, std::int32_t* out) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) out[r * w + c] = ((x + c) * 7 + (y + r) * 3) % 200 - 100;
        return Status();
    };
}

TEST(Jp2Encoder, AsksTheSourceOncePerTileAndWritesTheMarkersAsked) {
    const std::string dir = test::makeTempDir("ordovik-encoder-");
    Jp2EncodeOptions o;
    o.precision = 9;
    o.tileWidth = 40;
    o.tileHeight = 16;
    o.plt = true;
    o.tlm = true;
    o.precincts = {{16, 16}};
    std::vector<std::array<int, 4>> asked;
    int progressCalls = 0;
    auto r = encodeJp2(
        dir + "/tiles.jp2", 100, 40, o,
        [&](int x, int y, int w, int h, std::int32_t* out) {
            asked.push_back({x, y, w, h});
            return ramp()(x, y, w, h, out);
        },
        [&](int done, int total) {
            ++progressCalls;
            EXPECT_EQ(total, 9);
            // The return value lets the encoder go on; here it is true whenever done is at most
            // total.
            return done <= total;
        });
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, std::filesystem::file_size(dir + "/tiles.jp2"));
    ASSERT_EQ(asked.size(), 9u);  // 3 x 3 tiles, the last column and row partial
    EXPECT_EQ(asked.front(), (std::array<int, 4>{0, 0, 40, 16}));
    // Since 100 = 40 + 40 + 20 and 40 = 16 + 16 + 8, the last tile starts at (80, 32) with size 20
    // x 8.
    EXPECT_EQ(asked.back(), (std::array<int, 4>{80, 32, 20, 8}));
    EXPECT_EQ(progressCalls, 9);
    const std::string bytes = readFile(dir + "/tiles.jp2");
    EXPECT_TRUE(hasMarker(bytes, 0x55));  // TLM
    EXPECT_TRUE(hasMarker(bytes, 0x58));  // PLT

    auto info = Jp2Adapter::readInfo(dir + "/tiles.jp2");
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->precision, 9);
    EXPECT_TRUE(info->isSigned);
    EXPECT_EQ(info->tilesX, 3);
    EXPECT_EQ(info->tilesY, 3);
    // Levels lowered to what a 40 x 16 tile allows (2^4 = 16).
    EXPECT_EQ(info->minDwtLevels, 4);

    Jp2EncodeOptions single;
    single.plt = false;
    std::vector<std::array<int, 4>> once;
    ASSERT_TRUE(encodeJp2(dir + "/single.jp2", 100, 40, single,
                          [&](int x, int y, int w, int h, std::int32_t* out) {
                              once.push_back({x, y, w, h});
                              return ramp()(x, y, w, h, out);
                          }));
    // With default options the source is asked once for the whole 100 x 40 image, and no TLM
    // marker is written.
    EXPECT_EQ(once, (std::vector<std::array<int, 4>>{{0, 0, 100, 40}}));
    EXPECT_FALSE(hasMarker(readFile(dir + "/single.jp2"), 0x55));
}

TEST(Jp2Encoder, RefusesBadOptionsAndAbortsWithoutLeavingAFile) {
    const std::string dir = test::makeTempDir("ordovik-encoder-bad-");
    struct Case {
        const char* name;
        int width, height;
        Jp2EncodeOptions options;
    };
    auto with = [](auto change) {
        Jp2EncodeOptions o;
        change(o);
        return o;
    };
    // Each case changes one thing: an empty image, a precision of 40, a tile width without a
    // height, a lossy ratio below 1, a code-block width of 48, or a precinct width of 30.
    const std::vector<Case> cases = {
        {"empty", 0, 10, {}},
        {"precision", 10, 10, with([](auto& o) { o.precision = 40; })},
        {"one-tile-size", 10, 10, with([](auto& o) { o.tileWidth = 8; })},
        {"ratio", 10, 10, with([](auto& o) { o.lossless = false, o.compressionRatio = 0.5; })},
        {"code-block", 10, 10, with([](auto& o) { o.codeBlockWidth = 48; })},
        {"precinct", 10, 10, with([](auto& o) {
             o.precincts = {{30, 32}};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name + ".jp2";
        auto r = encodeJp2(path, c.width, c.height, c.options, ramp());
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(path), std::string::npos) << r.error();
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    Jp2EncodeOptions tiled;
    tiled.tileWidth = tiled.tileHeight = 8;
    const std::string path = dir + "/source-fails.jp2";
    // Of the 8 x 8 tiles of a 32 x 32 image, the source fails for each tile starting at x 16 or
    // beyond. Its message must reach the result, and the partial file must be removed.
    auto r = encodeJp2(path, 32, 32, tiled, [](int x, int, int, int, std::int32_t*) {
        return x < 16 ? Status() : Status::failure("trace 16 cannot be read");
    });
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("trace 16 cannot be read"), std::string::npos) << r.error();
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ov
