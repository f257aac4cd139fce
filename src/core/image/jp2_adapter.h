#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace ov {

// A rectangle on the image canvas (full resolution) or on a reduced resolution's grid.
struct Jp2Region {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const Jp2Region&, const Jp2Region&) = default;
};

// What the section decoder needs to know of a JP2 file's codestream.
struct Jp2Info {
    bool isSigned = false;       // component 0
    std::int32_t precision = 0;  // component 0, bits
    // Wavelet levels that can be discarded everywhere: the minimum over every tile and
    // component, tile-part headers included (OpenJPEG itself reports only the main header's).
    std::int32_t minDwtLevels = 0;
    Jp2Region component;  // component 0 at full resolution, in its own coordinates
    Jp2Region canvas;     // the image area on the reference grid
    std::int32_t components = 0;
    std::int32_t tilesX = 0, tilesY = 0;
    std::int32_t tileWidth = 0, tileHeight = 0;  // on the reference grid
};

// The one place that speaks to OpenJPEG for reading. Every call opens the file, works and
// closes it again (Jp2Reader, which does the work, also serves a file held open for many
// decodes). OpenJPEG's error messages are captured and handed back; damaged or foreign input
// gives a failure, never a crash.
class Jp2Adapter {
public:
    static Result<Jp2Info> readInfo(const std::string& path);

    // Component 0's region under a restriction to `region` (full-resolution canvas coordinates)
    // with `discard` levels discarded: the span a..b becomes ceil(a/2^d)..ceil(b/2^d), clipped
    // to the image. Empty when the region misses the image.
    static Jp2Region restrictedRegion(const Jp2Info& info, const Jp2Region& region, int discard);

    // Decodes component 0 in `region` at `discard` levels into `out`, row by row, as floats on
    // a unit range: s / 2^P, plus 0.5 when signed. Answers the decoded (reduced) region.
    // `maxBytes` bounds the memory of the decode: the decoded samples (8 bytes per sample:
    // OpenJPEG's and ours) and OpenJPEG's coding structures of a tile; larger decodes are
    // refused before anything is allocated. 0 = defaultMemoryLimit().
    static Result<Jp2Region> decodeNormalised(const std::string& path, const Jp2Region& region,
                                              int discard, std::vector<float>& out,
                                              std::uint64_t maxBytes, int threads = 0);
    // The same, as the integer samples of the codestream.
    static Result<Jp2Region> decodeSamples(const std::string& path, const Jp2Region& region,
                                           int discard, std::vector<std::int32_t>& out,
                                           std::uint64_t maxBytes, int threads = 0);

    // The memory a decode may take when the caller sets no limit: 768 MiB (half of the memory
    // on a machine with less), room for a window far beyond any screen's.
    static std::uint64_t defaultMemoryLimit();

    // Worker threads OpenJPEG uses inside a decode when none are given.
    static int defaultThreads();
};

}  // namespace ov
