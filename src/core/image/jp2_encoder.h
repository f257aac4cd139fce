#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "common/status.h"

namespace ov {

// How a single-component section image is coded. Column = trace, row = time sample.
struct Jp2EncodeOptions {
    int precision = 16;    // bits per sample, 1..31 (OpenJPEG handles up to 31)
    bool isSigned = true;  // samples are two's complement in [-2^(P-1), 2^(P-1))
    int levels = 5;        // wavelet (DWT) levels; resolutions = levels + 1. Lowered
                           // automatically when a tile is too small for that many.
    int tileWidth = 0;     // 0 (with tileHeight 0) = one tile holding the whole image
    int tileHeight = 0;
    bool lossless = true;         // true: reversible 5/3; false: irreversible 9/7
    double compressionRatio = 8;  // lossy only: target ratio of raw to coded size
    bool plt = false;             // packet length markers in every tile-part header
    bool tlm = false;             // tile-part length markers in the main header
    // Precinct sizes (width, height; powers of two), from the highest resolution down; below
    // the last entry each lower resolution halves it (as opj_compress -c does). Empty = the
    // default (one precinct per resolution).
    std::vector<std::pair<int, int>> precincts;
    int codeBlockWidth = 64;
    int codeBlockHeight = 64;
    int threads = 0;  // OpenJPEG worker threads for code-block coding; 0 = one per core
};

// Fills `out` with the samples of the rectangle (x, y, w, h), row-major (row = time sample,
// w values per row), each within the options' precision and sign. A failure aborts the encode
// with its message.
using Jp2SampleSource = std::function<Status(int x, int y, int w, int h, std::int32_t* out)>;

// Called after each tile with (tiles written, tile count); answering false aborts.
using Jp2Progress = std::function<bool(int done, int total)>;

// The most wavelet levels, up to `levels`, that a tile of that size can be coded with: OpenJPEG
// refuses more levels than the smaller tile side allows (2^levels samples).
int codableWaveletLevels(int levels, int tileWidth, int tileHeight);

// Writes a JP2 file (signature, file type, header, codestream) of one component, width x
// height samples. Tile by tile: the source is asked once per tile, so only one tile is held in
// memory (with tileWidth = 0 the single tile is the whole image). Answers the file's size, or
// OpenJPEG's or the source's message; on failure the partial file is removed.
Result<std::uint64_t> encodeJp2(const std::string& path, int width, int height,
                                const Jp2EncodeOptions& options, const Jp2SampleSource& source,
                                const Jp2Progress& progress = {});

}  // namespace ov
