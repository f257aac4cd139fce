#include <gtest/gtest.h>

#include <cmath>

#include "display/colour_map.h"
#include "display/display_settings.h"
#include "display/palette_stretch.h"
#include "image/grey_bitmap.h"

using namespace ov;

namespace {

// A ramp whose every entry is different, so each stretched entry tells which it came from.
PaletteTable numberedRamp() {
    PaletteTable p{};
    for (std::uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | (i << 8) | (255 - i);
    return p;
}

int source(std::uint32_t entry) { return int((entry >> 8) & 0xFF); }

double luminance(std::uint32_t c) {
    // Relative luminance of the sRGB colour (straight line to the eye's brightness).
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((c >> 16) & 0xFF) + 0.7152 * lin((c >> 8) & 0xFF) + 0.0722 * lin(c & 0xFF);
}

}  // namespace

TEST(PaletteStretch, SqueezesTheSavedRampBetweenTheThresholds) {
    struct Case {
        int min, max;                              // as the sliders give them
        Thresholds normalised;                     // after the sliders' rule
        std::vector<std::pair<int, int>> entries;  // (index, source entry of the saved ramp)
    };
    const std::vector<Case> cases = {
        // Sliders at their ends: the saved palette itself.
        {0, 255, {0, 255}, {{0, 0}, {1, 1}, {127, 127}, {254, 254}, {255, 255}}},
        // Lower slider dragged onto the upper one: pushed back one below, a ramp two wide.
        {100, 100, {99, 100}, {{0, 0}, {98, 0}, {99, 0}, {100, 255}, {101, 255}, {255, 255}}},
        {200, 150, {149, 150}, {{148, 0}, {149, 0}, {150, 255}, {151, 255}}},
        // A stretch in the middle: integer steps of 255 / 150.
        {50,
         200,
         {50, 200},
         {{49, 0}, {50, 0}, {51, 1}, {125, 127}, {199, 253}, {200, 255}, {201, 255}}},
        // Beyond the sliders' ranges: held at their ends.
        {-5, 300, {0, 255}, {{0, 0}, {255, 255}}},
        {0, 0, {0, 1}, {{0, 0}, {1, 255}, {2, 255}}},
        {255, 255, {254, 255}, {{253, 0}, {254, 0}, {255, 255}}},
    };
    const PaletteTable saved = numberedRamp();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ", " << c.max);
        EXPECT_EQ(normaliseThresholds(c.min, c.max), c.normalised);
        const PaletteTable p = stretchPalette(saved, {c.min, c.max});
        for (auto [index, from] : c.entries) EXPECT_EQ(source(p[index]), from) << "entry " << index;
        // Never out of order: a stretch keeps the ramp's direction.
        for (int i = 1; i < 256; ++i) ASSERT_LE(source(p[i - 1]), source(p[i]));
    }
}

TEST(ColourMaps, AreKnownByTheirNamesAndRunAsTheirNamesSay) {
    for (ColourMap m : allColourMaps()) {
        const auto name = colourMapName(m);
        EXPECT_EQ(colourMapByName(name), m) << name;
        EXPECT_NE(colourMapNames().find(name), std::string_view::npos) << name;
        for (std::uint32_t c : colourMapRamp(m)) ASSERT_EQ(c >> 24, 0xFFu) << name << " opaque";
    }
    EXPECT_EQ(colourMapByName("gray"), std::nullopt);
    EXPECT_EQ(colourMapByName(""), std::nullopt);

    // Grey is the decoder's own palette, so the default draws what the decoder gives.
    EXPECT_EQ(colourMapRamp(ColourMap::Grey), GreyBitmap::palette());
    EXPECT_EQ(colourMapRamp(ColourMap::GreyReversed)[0], 0xFFFFFFFFu);
    EXPECT_EQ(colourMapRamp(ColourMap::GreyReversed)[255], 0xFF000000u);

    const PaletteTable& rwb = colourMapRamp(ColourMap::RedWhiteBlue);
    EXPECT_EQ(rwb[0], 0xFFFF0000u);
    EXPECT_EQ(rwb[255], 0xFF0000FFu);
    // Index 128 (zero amplitude) is white to within one step; reds below, blues above.
    EXPECT_GE(rwb[127] & 0xFF, 254u);
    EXPECT_GE((rwb[128] >> 16) & 0xFF, 254u);
    for (int i = 0; i < 127; ++i) ASSERT_EQ((rwb[i] >> 16) & 0xFF, 255u) << i;
    for (int i = 129; i < 256; ++i) ASSERT_EQ(rwb[i] & 0xFF, 255u) << i;
    EXPECT_TRUE(isPolarityMap(ColourMap::RedWhiteBlue));
    EXPECT_FALSE(isPolarityMap(ColourMap::Grey));

    // viridis: its published ends, and brightness that rises all the way (perceptually uniform
    // maps never turn back; neighbours are compared two apart, as rounding to 8 bits leaves a
    // few adjacent entries equally bright).
    const PaletteTable& v = colourMapRamp(ColourMap::Viridis);
    EXPECT_EQ(v[0], 0xFF440154u);
    EXPECT_EQ(v[255], 0xFFFDE725u);
    for (int i = 2; i < 256; ++i) ASSERT_GT(luminance(v[i]), luminance(v[i - 2])) << i;
}

TEST(DisplayPalette, IsTheChosenMapStretchedBetweenTheThresholds) {
    DisplaySettings s;
    EXPECT_EQ(displayPalette(s), GreyBitmap::palette());
    s.colourMap = ColourMap::Viridis;
    s.stretch = {40, 90};
    const PaletteTable p = displayPalette(s);
    EXPECT_EQ(p, stretchPalette(colourMapRamp(ColourMap::Viridis), {40, 90}));
    EXPECT_EQ(p[0], colourMapRamp(ColourMap::Viridis)[0]);
    EXPECT_EQ(p[90], colourMapRamp(ColourMap::Viridis)[255]);
}
