/*
 * Names the colour maps and builds their 256-entry palettes. The map list and the name list are
 * parallel arrays in enum order; they serve both for listing the maps and for looking one up by
 * name. Palettes other than grey are computed on first use and then kept. Grey uses the grey
 * bitmap's own palette.
 */
#include "display/colour_map.h"

#include <algorithm>
#include <cmath>

#include "image/grey_bitmap.h"

namespace ov {

namespace {

// Must hold every enum value in enum order, and kNames must stay in step with it, because
// colourMapName indexes kNames by the enum's integer value.
constexpr ColourMap kMaps[] = {ColourMap::Grey, ColourMap::GreyReversed, ColourMap::RedWhiteBlue,
                               ColourMap::Viridis};
constexpr std::string_view kNames[] = {"grey", "grey-reversed", "red-white-blue", "viridis"};

// viridis as published with matplotlib (_cm_listed.py, _viridis_data; CC0), each channel
// rounded to 8 bits: 0xRRGGBB.
constexpr std::uint32_t kViridis[256] = {
    0x440154, 0x440256, 0x450457, 0x450559, 0x46075A, 0x46085C, 0x460A5D, 0x460B5E, 0x470D60,
    0x470E61, 0x471063, 0x471164, 0x471365, 0x481467, 0x481668, 0x481769, 0x48186A, 0x481A6C,
    0x481B6D, 0x481C6E, 0x481D6F, 0x481F70, 0x482071, 0x482173, 0x482374, 0x482475, 0x482576,
    0x482677, 0x482878, 0x482979, 0x472A7A, 0x472C7A, 0x472D7B, 0x472E7C, 0x472F7D, 0x46307E,
    0x46327E, 0x46337F, 0x463480, 0x453581, 0x453781, 0x453882, 0x443983, 0x443A83, 0x443B84,
    0x433D84, 0x433E85, 0x423F85, 0x424086, 0x424186, 0x414287, 0x414487, 0x404588, 0x404688,
    0x3F4788, 0x3F4889, 0x3E4989, 0x3E4A89, 0x3E4C8A, 0x3D4D8A, 0x3D4E8A, 0x3C4F8A, 0x3C508B,
    0x3B518B, 0x3B528B, 0x3A538B, 0x3A548C, 0x39558C, 0x39568C, 0x38588C, 0x38598C, 0x375A8C,
    0x375B8D, 0x365C8D, 0x365D8D, 0x355E8D, 0x355F8D, 0x34608D, 0x34618D, 0x33628D, 0x33638D,
    0x32648E, 0x32658E, 0x31668E, 0x31678E, 0x31688E, 0x30698E, 0x306A8E, 0x2F6B8E, 0x2F6C8E,
    0x2E6D8E, 0x2E6E8E, 0x2E6F8E, 0x2D708E, 0x2D718E, 0x2C718E, 0x2C728E, 0x2C738E, 0x2B748E,
    0x2B758E, 0x2A768E, 0x2A778E, 0x2A788E, 0x29798E, 0x297A8E, 0x297B8E, 0x287C8E, 0x287D8E,
    0x277E8E, 0x277F8E, 0x27808E, 0x26818E, 0x26828E, 0x26828E, 0x25838E, 0x25848E, 0x25858E,
    0x24868E, 0x24878E, 0x23888E, 0x23898E, 0x238A8D, 0x228B8D, 0x228C8D, 0x228D8D, 0x218E8D,
    0x218F8D, 0x21908D, 0x21918C, 0x20928C, 0x20928C, 0x20938C, 0x1F948C, 0x1F958B, 0x1F968B,
    0x1F978B, 0x1F988B, 0x1F998A, 0x1F9A8A, 0x1E9B8A, 0x1E9C89, 0x1E9D89, 0x1F9E89, 0x1F9F88,
    0x1FA088, 0x1FA188, 0x1FA187, 0x1FA287, 0x20A386, 0x20A486, 0x21A585, 0x21A685, 0x22A785,
    0x22A884, 0x23A983, 0x24AA83, 0x25AB82, 0x25AC82, 0x26AD81, 0x27AD81, 0x28AE80, 0x29AF7F,
    0x2AB07F, 0x2CB17E, 0x2DB27D, 0x2EB37C, 0x2FB47C, 0x31B57B, 0x32B67A, 0x34B679, 0x35B779,
    0x37B878, 0x38B977, 0x3ABA76, 0x3BBB75, 0x3DBC74, 0x3FBC73, 0x40BD72, 0x42BE71, 0x44BF70,
    0x46C06F, 0x48C16E, 0x4AC16D, 0x4CC26C, 0x4EC36B, 0x50C46A, 0x52C569, 0x54C568, 0x56C667,
    0x58C765, 0x5AC864, 0x5CC863, 0x5EC962, 0x60CA60, 0x63CB5F, 0x65CB5E, 0x67CC5C, 0x69CD5B,
    0x6CCD5A, 0x6ECE58, 0x70CF57, 0x73D056, 0x75D054, 0x77D153, 0x7AD151, 0x7CD250, 0x7FD34E,
    0x81D34D, 0x84D44B, 0x86D549, 0x89D548, 0x8BD646, 0x8ED645, 0x90D743, 0x93D741, 0x95D840,
    0x98D83E, 0x9BD93C, 0x9DD93B, 0xA0DA39, 0xA2DA37, 0xA5DB36, 0xA8DB34, 0xAADC32, 0xADDC30,
    0xB0DD2F, 0xB2DD2D, 0xB5DE2B, 0xB8DE29, 0xBADE28, 0xBDDF26, 0xC0DF25, 0xC2DF23, 0xC5E021,
    0xC8E020, 0xCAE11F, 0xCDE11D, 0xD0E11C, 0xD2E21B, 0xD5E21A, 0xD8E219, 0xDAE319, 0xDDE318,
    0xDFE318, 0xE2E418, 0xE5E419, 0xE7E419, 0xEAE51A, 0xECE51B, 0xEFE51C, 0xF1E51D, 0xF4E61E,
    0xF6E620, 0xF8E621, 0xFBE723, 0xFDE725,
};

// Alpha 0xFF goes in the top byte, then red, green and blue.
std::uint32_t opaque(int r, int g, int b) {
    return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// Entry i is grey level 255 - i, so index 0 is white and index 255 is black.
PaletteTable makeGreyReversed() {
    PaletteTable p{};
    for (int i = 0; i < 256; ++i) p[i] = opaque(255 - i, 255 - i, 255 - i);
    return p;
}

// Red (0) to white (127.5) to blue (255), linear in each half, so index 128 (an amplitude of
// zero) is white to within one step.
PaletteTable makeRedWhiteBlue() {
    PaletteTable p{};
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        if (t <= 0.5) {
            // In the first half, red stays full while green and blue rise. Index 127 gives t =
            // 0.498 and c = 254, so the entry is (255, 254, 254).
            const int c = static_cast<int>(std::lround(255 * (t / 0.5)));
            p[i] = opaque(255, c, c);
        } else {
            // In the second half, blue stays full while red and green fall. Index 128 gives c =
            // 254, so the entry is (254, 254, 255).
            const int c = static_cast<int>(std::lround(255 * ((1 - t) / 0.5)));
            p[i] = opaque(c, c, 255);
        }
    }
    return p;
}

PaletteTable makeViridis() {
    PaletteTable p{};
    // Adds the opaque alpha byte to each colour of the table.
    for (int i = 0; i < 256; ++i) p[i] = 0xFF000000u | kViridis[i];
    return p;
}

}  // namespace

std::span<const ColourMap> allColourMaps() { return kMaps; }

std::string_view colourMapName(ColourMap map) { return kNames[static_cast<int>(map)]; }

// Compares exactly and case-sensitively with the names in kNames; any other text, including a name
// in different case, gives nullopt.
std::optional<ColourMap> colourMapByName(std::string_view name) {
    for (ColourMap m : kMaps)
        if (colourMapName(m) == name) return m;
    return std::nullopt;
}

// Written out by hand, so it must be kept in step with kNames.
std::string_view colourMapNames() { return "grey, grey-reversed, red-white-blue, viridis"; }

// Each table is built on the first call and then kept, so the returned reference stays valid after
// the call.
const PaletteTable& colourMapRamp(ColourMap map) {
    static const PaletteTable reversed = makeGreyReversed();
    static const PaletteTable polarity = makeRedWhiteBlue();
    static const PaletteTable viridis = makeViridis();
    switch (map) {
    case ColourMap::GreyReversed:
        return reversed;
    case ColourMap::RedWhiteBlue:
        return polarity;
    case ColourMap::Viridis:
        return viridis;
    case ColourMap::Grey:
        break;
    }
    // Grey, and any value the switch does not name, returns the bitmap's own palette, so the
    // default settings draw the decoder's grey output.
    return GreyBitmap::palette();
}

// Only red-white-blue counts as a polarity map.
bool isPolarityMap(ColourMap map) { return map == ColourMap::RedWhiteBlue; }

}  // namespace ov
