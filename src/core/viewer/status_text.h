#pragma once
#include <string>

namespace ov {

// A number in the "#" picture form the status line uses ("###.##"): at most `decimals`
// decimals, no trailing zeros, no leading zero before the point (0.5 → ".5"), nothing for 0.
std::string hashFormat(double v, int decimals);

// "Stretch Hor = h Vert = v" of an image w × h shown on W × H pixels, with `decimals` decimals.
std::string stretchText(int imageWidth, int imageHeight, int W, int H, int decimals);

}  // namespace ov
