#pragma once
#include <cstdint>
#include <optional>

namespace ov {

// Window-free arithmetic of the section viewer: which resolution level to decode, which image
// region lies under the visible axis limits, and how zooming and panning move those limits.
// Chart values: x = trace number (1 … number of traces), y = negated two-way time in ms.

// The two points of a registration series: (x0, y0) first, (x1, y1) second. For the section
// extent the first point is the top left, the second the bottom right.
struct RegistrationPoints {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const RegistrationPoints&, const RegistrationPoints&) = default;
};

// A region of the image in full-resolution pixels.
struct ImageRegion {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ImageRegion&, const ImageRegion&) = default;
};

struct AxisRange {
    double min = 0, max = 0;
};

// Resolution level of the overview for a chart whose bottom and left axes are W and H pixels
// long (0 pixels count as 1000).
int overviewLevel(std::uint32_t numberOfTraces, std::uint32_t paddedTraceLength, int W, int H);
// The overview's level for any plot within dW and dH pixels of W × H, when it is the same for
// all of them; none when the plot's exact size decides it.
std::optional<int> overviewLevelWithin(std::uint32_t numberOfTraces,
                                       std::uint32_t paddedTraceLength, int W, int H, int dW,
                                       int dH);

// Region of the image under the visible extent p2 of a section drawn over p1, for an image of
// width × height full-resolution pixels. Values are truncated toward zero.
ImageRegion windowRegion(int width, int height, const RegistrationPoints& p1,
                         const RegistrationPoints& p2);

// Resolution level of the window image for a region of columns × rows on W × H pixels.
int windowLevel(int columns, int rows, int W, int H, bool bestQuality);

// Visible range after scaling about its centre by factor (below 0.001 means 1), kept inside the
// section's range.
AxisRange zoomRange(double min, double max, double factor, double sectionMin, double sectionMax);

// Visible range after moving by fraction of its extent (|fraction| ≤ 0.001 leaves it), pinned
// at the section's edge without shrinking.
AxisRange shiftRange(double min, double max, double fraction, double sectionMin, double sectionMax);

// Visible range clamped to the section's range.
AxisRange clampRange(double min, double max, double sectionMin, double sectionMax);

}  // namespace ov
