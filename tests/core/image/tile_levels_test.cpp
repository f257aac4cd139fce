// A tile whose tile-part header codes fewer wavelet levels than the main header: the levels
// that can be discarded everywhere are that tile's. OpenJPEG reports the main header's only.
#include <gtest/gtest.h>

#include <fstream>

#include "image/jp2_adapter.h"
#include "image/ordovik.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

using test::readFile;

std::uint32_t be(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
    return v;
}
void putBe(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) s[at + i] = static_cast<char>(v & 0xFF);
}

struct Codestream {
    std::size_t boxStart = 0;  // the jp2c box in the file
    std::string mainHeader;    // SOC up to the first SOT
    std::vector<std::string> tileParts;
    std::string segment(std::uint32_t marker) const {  // a main-header marker segment
        for (std::size_t at = 2; at + 4 <= mainHeader.size();) {
            const std::uint32_t m = be(mainHeader, at, 2), len = be(mainHeader, at + 2, 2);
            if (m == marker) return mainHeader.substr(at, 2 + len);
            at += 2 + len;
        }
        return {};
    }
};

Codestream split(const std::string& file) {
    Codestream c;
    c.boxStart = file.find("jp2c") - 4;
    const std::size_t soc = c.boxStart + 8;
    std::size_t at = soc + 2;
    while (be(file, at, 2) != 0xFF90) at += 2 + be(file, at + 2, 2);
    c.mainHeader = file.substr(soc, at - soc);
    while (at + 12 <= file.size() && be(file, at, 2) == 0xFF90) {
        const std::uint32_t psot = be(file, at + 6, 4);
        c.tileParts.push_back(file.substr(at, psot));
        at += psot;
    }
    return c;
}

TEST(TileLevels, ATileCodedWithFewerLevelsLimitsTheLevelsOfTheWholeImage) {
    const std::string dir = test::makeTempDir("ordovik-tile-levels-");
    test::SectionParams p;
    p.width = 64;
    p.height = 32;
    p.tileWidth = p.tileHeight = 32;
    p.levels = 3;
    ASSERT_TRUE(test::writeSectionJp2(dir + "/three.jp2", p));
    p.levels = 1;
    ASSERT_TRUE(test::writeSectionJp2(dir + "/one.jp2", p));
    const std::string three = readFile(dir + "/three.jp2"), one = readFile(dir + "/one.jp2");
    const Codestream a = split(three), b = split(one);
    ASSERT_EQ(a.tileParts.size(), 2u);
    ASSERT_EQ(b.tileParts.size(), 2u);

    // Tile 1 from the one-level file, with that file's COD and QCD in its tile-part header.
    const std::string cod = b.segment(0xFF52), qcd = b.segment(0xFF5C);
    ASSERT_FALSE(cod.empty());
    ASSERT_FALSE(qcd.empty());
    std::string tile1 = b.tileParts[1].substr(0, 12) + cod + qcd + b.tileParts[1].substr(12);
    putBe(tile1, 6, static_cast<std::uint32_t>(tile1.size()), 4);
    const std::string codestream =
        a.mainHeader + a.tileParts[0] + tile1 + std::string("\xFF\xD9", 2);
    std::string file = three.substr(0, a.boxStart + 8) + codestream;
    putBe(file, a.boxStart, static_cast<std::uint32_t>(codestream.size() + 8), 4);
    const std::string mixed = dir + "/mixed.jp2";
    std::ofstream(mixed, std::ios::binary) << file;

    auto info = Jp2Adapter::readInfo(mixed);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->minDwtLevels, 1);

    // Both tiles decode to their samples, and a decode at the limit works.
    std::vector<std::int32_t> samples;
    ASSERT_TRUE(Jp2Adapter::decodeSamples(mixed, {0, 0, 64, 32}, 0, samples, 1 << 30));
    int mismatches = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            mismatches += samples[y * 64 + x] != test::sectionSample(p, x, y);
    EXPECT_EQ(mismatches, 0);

    ordovik d;
    ASSERT_TRUE(d.open(mixed)) << d.last_error();
    EXPECT_EQ(d.number_of_dwt_levels(), 1);
    d.discard_levels(3);
    EXPECT_EQ(d.discard_levels(), 1);
    auto w = d.get_current_window_data();
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(d.roi, (Roi{0, 0, 32, 16}));
}

}  // namespace
}  // namespace ov
