#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ov {

// 256 opaque colours 0xAARRGGBB (QRgb order), entry i for image index i.
using PaletteTable = std::array<std::uint32_t, 256>;

// The colour ramps a section can be drawn with. Grey is the default and the decoder's own.
enum class ColourMap {
    Grey,          // black to white
    GreyReversed,  // white to black
    RedWhiteBlue,  // polarity: red for negative, white at zero, blue for positive amplitudes
    Viridis,       // perceptually uniform, dark blue-violet to yellow
};

// Names as the user types them (`ordovik render --colormap NAME`) and the palette window lists
// them, in the order of the enum.
std::span<const ColourMap> allColourMaps();
std::string_view colourMapName(ColourMap map);
std::optional<ColourMap> colourMapByName(std::string_view name);
// "grey, grey-reversed, ..." for messages.
std::string_view colourMapNames();

// The map's 256 colours, index 0 first.
const PaletteTable& colourMapRamp(ColourMap map);

// A polarity map needs amplitudes placed symmetrically about zero (negative below index 128,
// positive above), not the grey mapping that whitens every negative amplitude.
bool isPolarityMap(ColourMap map);

}  // namespace ov
