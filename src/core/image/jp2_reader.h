#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "image/jp2_adapter.h"

namespace ov {

// Reads one JP2 file's image through a descriptor the caller holds open, for as many decodes as
// the caller makes (the adapter's static calls make one reader per call). It reads no more
// than a decode needs:
//  - at reduced resolutions the packets of the finer levels are left out of the stream
//    OpenJPEG reads (ReducedStream), where the layout allows it: for a long line that is most
//    of the file, which neither the disk nor the decoder then touches;
//  - the opened codestream of a single-tile image is kept for the next decode at the same
//    level (OpenJPEG 2.5 decodes another region of an opened codestream only then, and never
//    of a tiled one);
//  - OpenJPEG's worker threads are used only where a tile gives them enough to do: below about
//    65,000 samples per tile they cost more than they save.
class Jp2Reader {
public:
    // `fd` stays the caller's and must stay open while the reader lives; `name` names the file in
    // messages.
    Jp2Reader(int fd, std::string name);
    // A reader of another descriptor of the same file as `same`, starting with what that one
    // has read of its codestream's header and layout.
    Jp2Reader(int fd, std::string name, const Jp2Reader& same);
    ~Jp2Reader();
    Jp2Reader(const Jp2Reader&) = delete;
    Jp2Reader& operator=(const Jp2Reader&) = delete;

    // Read once, then kept.
    Result<Jp2Info> info();

    // As Jp2Adapter's calls of the same names.
    Result<Jp2Region> decodeNormalised(const Jp2Region& region, int discard,
                                       std::vector<float>& out, std::uint64_t maxBytes,
                                       int threads = 0);
    Result<Jp2Region> decodeSamples(const Jp2Region& region, int discard,
                                    std::vector<std::int32_t>& out, std::uint64_t maxBytes,
                                    int threads = 0);

    // How the last decode went, for the benchmarks and tests.
    struct LastDecode {
        std::uint64_t bytesRead = 0;  // bytes OpenJPEG read from the stream
        bool reducedStream = false;   // finer levels left out
        bool levelsDropped = false;   // ... and coded as an image without them
        bool reusedCodestream = false;
        int threads = 0;
        int parts = 1;    // parts of the window (a tile's, a few tiles', a piece of a tile's)
        int workers = 1;  // threads that took those parts, each with its codec
        bool precinctsLeftOut = false;  // precincts away from the window left out
    };
    const LastDecode& lastDecode() const;

    // Leaves out nothing and keeps nothing (to compare with reading the whole file).
    void setReadEverything(bool on);

    // Forgets what was read of the file (after it changed).
    void forget();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ov
