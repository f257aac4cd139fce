#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov {

// Reads bytes of an open file at given offsets.
class ByteSource {
public:
    ByteSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    // A copy that reads `bytes` at a time and answers small reads from them: for one thread
    // walking many small fields (marker segments), a read of the file each.
    ByteSource readingAhead(std::size_t bytes) const;
    [[nodiscard]] bool read(std::uint64_t at, void* out, std::size_t n) const;
    [[nodiscard]] bool u16(std::uint64_t at, std::uint32_t& v) const;
    [[nodiscard]] bool u32(std::uint64_t at, std::uint32_t& v) const;
    std::uint64_t size() const { return size_; }
    int fd() const { return fd_; }

private:
    struct Ahead {
        std::uint64_t at = 0;
        std::size_t capacity = 0;
        std::vector<unsigned char> bytes;  // the file's bytes from `at`
    };
    bool readFile(std::uint64_t at, void* out, std::size_t n) const;
    int fd_;
    std::uint64_t size_;
    std::shared_ptr<Ahead> ahead_;  // a copy's own: not shared between threads
};

// The structure of a JP2 file's codestream as far as reading less of it needs: where the main
// header and each tile-part lie, the coding style, and the packet lengths the tile-parts carry
// (PLT markers). Read from the markers alone, without decoding.
struct CodestreamLayout {
    struct TilePart {
        std::uint64_t sot = 0;   // offset of the SOT marker
        std::uint64_t data = 0;  // first byte after SOD
        std::uint64_t end = 0;   // first byte after the tile-part
        std::uint32_t tile = 0;
        std::uint8_t part = 0;   // TPsot
        std::uint8_t parts = 0;  // TNsot (0 = not given)
        // Marker segments of the tile-part header other than PLT, as [start, end).
        std::vector<std::pair<std::uint64_t, std::uint64_t>> markers;
        // Packet lengths from the PLT markers, or from the packet headers where the tile-part has
        // none (readPacketHeaders).
        std::vector<std::uint32_t> packets;
        bool plainHeader = true;  // only PLT and COM markers
    };

    std::uint64_t box = 0;      // the jp2c box
    std::uint64_t soc = 0;      // the codestream (its SOC marker)
    std::uint64_t mainEnd = 0;  // the first SOT
    // Main header marker segments but TLM (tile-part lengths change when parts are left out).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> mainMarkers;
    bool plainMainHeader = true;  // no COC, POC, PPM or PLM
    // SIZ
    std::uint32_t xsiz = 0, ysiz = 0, xosiz = 0, yosiz = 0;
    std::uint32_t xtsiz = 0, ytsiz = 0, xtosiz = 0, ytosiz = 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> subsampling;  // per component
    // COD
    std::uint8_t scod = 0;
    std::uint8_t order = 0;  // 0 LRCP, 1 RLCP, 2 RPCL, 3 PCRL, 4 CPRL
    std::uint16_t layers = 0;
    std::uint8_t levels = 0;
    std::uint8_t codeBlockWidth = 0, codeBlockHeight = 0;  // exponents (xcb, ycb)
    std::uint8_t codeBlockStyle = 0;
    std::vector<std::uint8_t> precincts;  // per resolution: PPx in the low, PPy in the high nibble
    std::vector<TilePart> tileParts;
    // The fewest wavelet levels anywhere (a tile-part header may code a tile, or a component of
    // it, with fewer than the main header); none when the markers do not say.
    std::optional<int> minimumLevels;

    // Reads the layout; none when the file is not a JP2 file with a codestream whose markers
    // can be walked.
    static std::optional<CodestreamLayout> read(const ByteSource& file);

    // Gives tile-parts without PLT markers their packet lengths, read from the packet headers
    // (ISO/IEC 15444-1 B.10), for the layouts a reduced stream can serve: layer- or
    // resolution-major order, a code-block style with one codeword segment per code-block and
    // layer, every tile coded as the main header says. A tile whose packets do not add up to
    // its tile-parts exactly is left as it was (so it is read whole). Reads only the headers.
    void readPacketHeaders(const ByteSource& file);
    // Tile-parts whose packet lengths come from their headers.
    std::size_t partsWithHeaderLengths = 0;

    // Per tile-part, for each of its packets, whether its precinct holds coefficients within
    // `margin` samples (in each band's own coordinates) of the window [x0, x1) x [y0, y1) of
    // the canvas: the packets a decode of that window needs. None where precincts are not
    // given or the packet order is not layer- or resolution-major.
    std::optional<std::vector<std::vector<char>>> packetsNear(std::int64_t x0, std::int64_t y0,
                                                              std::int64_t x1, std::int64_t y1,
                                                              int margin) const;
};

// A file as OpenJPEG reads it for a decode at reduced resolution: the same bytes, but with the
// packets of the finer resolution levels left out of every tile-part (each replaced by an
// empty packet), so that neither the disk nor OpenJPEG handles data the decode does not use.
// The decoded samples are exactly those of the whole file: the packets kept are the same
// bytes, and nothing in them depends on the packets left out.
//
// Made only where the packets a decode needs come first in every tile (one quality layer in
// resolution-major order, or RLCP, RPCL), the tile-parts give every packet's length (PLT), and
// nothing else rearranges the packets (POC, PPM, PPT, SOP markers); the packet counts the
// markers give must match the tiles' precincts. Otherwise the decode reads the file as it is.
//
// Where the main header allows it (no per-component quantisation, no palette, tiles that stay
// whole at the reduced resolution), the stream goes further: a bare codestream of the image at
// the reduced resolution, coded with that many fewer wavelet levels (SIZ, COD and QCD
// rewritten) and holding only the packets kept, so that OpenJPEG does not even set up the
// coding structures of the levels left out. Its samples, decoded whole, are those of the file
// decoded with the levels discarded: the same packets of the same precincts and code-blocks,
// the same quantisation, the same inverse transform up to that resolution.
class ReducedStream {
public:
    // Tiles [x0, x1) x [y0, y1) of the tile grid.
    struct TileBlock {
        std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    // With `near` (CodestreamLayout::packetsNear), the packets of precincts away from a window
    // are left out too (each replaced by an empty packet), at any level. With `block`, the
    // tile-parts of every other tile are left out altogether, at any level: a stream for a
    // decode within those tiles, which OpenJPEG then reads without skipping its way through
    // the tiles before them.
    static std::optional<ReducedStream> make(const CodestreamLayout& layout, int discard,
                                             const ByteSource& file,
                                             const std::vector<std::vector<char>>* near = nullptr,
                                             const TileBlock* block = nullptr);

    std::uint64_t size() const { return size_; }
    // The levels the stream itself leaves out (0: a JP2 file to decode with them discarded).
    int droppedLevels() const { return dropped_; }
    // Reads up to n bytes at virtual offset `at`; answers the count, 0 at the end, -1 on a
    // failure of the file. `hint` is the reader's own (reads run forward: the segment of its
    // last read), so that several readers may share the stream.
    long long read(const ByteSource& file, std::uint64_t at, void* out, std::size_t n,
                   std::size_t& hint) const;

private:
    struct Segment {
        std::uint64_t start = 0;  // in the stream
        std::uint64_t length = 0;
        std::uint64_t fileOffset = 0;  // when bytes is empty
        std::string bytes;             // synthesised bytes
    };
    void addFile(std::uint64_t offset, std::uint64_t length);
    void addBytes(std::string bytes);
    std::vector<Segment> segments_;
    std::uint64_t size_ = 0;
    int dropped_ = 0;
};

}  // namespace ov
