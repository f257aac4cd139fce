/*
 * Formats numbers for the status line in the "#" picture style and builds the stretch readout from
 * image and plot sizes.
 */
#include "viewer/status_text.h"

#include <cmath>
#include <cstdio>

namespace ov {

std::string hashFormat(double v, int decimals) {
    // Midpoints round away from zero, as number pictures do (0.625 → ".63").
    const double scale = std::pow(10.0, decimals);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::round(v * scale) / scale);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    const bool negative = !s.empty() && s[0] == '-';
    std::string digits = negative ? s.substr(1) : s;
    // E.g. -0.001 at 2 decimals prints "-0.00", trims to "-0" and ends here as "", so a negative
    // zero also shows nothing.
    if (digits.rfind("0", 0) == 0) digits.erase(0, 1);  // "0.5" → ".5", "0" → ""
    if (digits.empty()) return "";
    return (negative ? "-" : "") + digits;
}

std::string stretchText(int imageWidth, int imageHeight, int W, int H, int decimals) {
    // A zero plot length counts as 1000; e.g. 3000 columns on 1500 pixels read "Stretch Hor = 2".
    W = W == 0 ? 1000 : W;
    H = H == 0 ? 1000 : H;
    return "Stretch Hor = " + hashFormat(double(imageWidth) / W, decimals) +
           " Vert = " + hashFormat(double(imageHeight) / H, decimals);
}

}  // namespace ov
