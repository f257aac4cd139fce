// Packet lengths read from the packet headers (ISO/IEC 15444-1, B.10), for codestreams whose
// tile-parts carry no PLT markers: with them a decode at reduced resolution reads only the
// packets it keeps, as it does with PLT markers.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "image/codestream_layout.h"

namespace ov {

namespace {

// Rounds a / 2^s up by adding 2^s - 1 before the shift: a = 5, s = 1 gives (5 + 1) >> 1 = 3, and a
// = 4 gives 2.
std::int64_t ceilPow2(std::int64_t a, int s) { return (a + (std::int64_t{1} << s) - 1) >> s; }
std::int64_t floorPow2(std::int64_t a, int s) { return a >> s; }

// The bits of a packet header: after a 0xFF byte the next holds only 7 (its top bit is a
// stuffed 0). Past the end it reads zeros and says so.
class BitReader {
public:
    // start_ stays fixed so that bytes() can count what the header used, including a byte read
    // only for its stuffed bit.
    BitReader(const unsigned char* p, std::size_t n) : start_(p), p_(p), end_(p + n) {}
    // Bits come most significant first; a fresh byte is taken only once every bit of the last one
    // has been read.
    std::uint32_t bit() {
        if (count_ == 0) byteIn();
        --count_;
        return (buffer_ >> count_) & 1u;
    }
    std::uint32_t bits(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | bit();
        return v;
    }
    // Ends a packet header on a byte boundary. When the last byte read was 0xFF, the byte after it
    // carries a stuffed bit and belongs to the header, so it is taken too. Setting count_ to 0
    // drops any bits left.
    void align() {
        if ((buffer_ & 0xFF) == 0xFF) byteIn();
        count_ = 0;
    }
    std::size_t bytes() const { return static_cast<std::size_t>(p_ - start_); }
    bool overrun() const { return overrun_; }

private:
    // buffer_ keeps the previous byte in its upper 8 bits. Previous byte 0xFF gives 0xFF00 before
    // the new byte is ORed in, so count_ is 7 and bit() starts below the stuffed top bit. Past
    // end_ the byte is 0 and overrun_ records it.
    void byteIn() {
        buffer_ = (buffer_ << 8) & 0xFFFF;
        count_ = buffer_ == 0xFF00 ? 7 : 8;
        if (p_ < end_) buffer_ |= *p_++;
        else overrun_ = true;
    }
    const unsigned char* start_;
    const unsigned char* p_;
    const unsigned char* end_;
    std::uint32_t buffer_ = 0;
    int count_ = 0;
    bool overrun_ = false;
};

// A quad-tree over a w x h grid of code-blocks whose levels halve, rounding up, down to 1 x 1;
// nodes are stored level after level, each pointing to its parent. A 3 x 2 grid gives levels 3 x
// 2, 2 x 1 and 1 x 1: 6 + 2 + 1 = 9 nodes.
class TagTree {
public:
    TagTree(int w, int h) {
        std::vector<std::pair<int, int>> levels{{w, h}};
        while (levels.back().first > 1 || levels.back().second > 1)
            levels.emplace_back((levels.back().first + 1) / 2, (levels.back().second + 1) / 2);
        std::vector<std::size_t> first;
        std::size_t total = 0;
        for (auto [lw, lh] : levels) {
            first.push_back(total);
            total += static_cast<std::size_t>(lw) * static_cast<std::size_t>(lh);
        }
        // A grid with no width or height holds no nodes; the {0, 0} trees of a PrecinctBand stay
        // like that until precinctsOf sizes them.
        nodes_.resize(w > 0 && h > 0 ? total : 0);
        if (nodes_.empty()) return;
        for (std::size_t k = 0; k + 1 < levels.size(); ++k)
            for (int y = 0; y < levels[k].second; ++y)
                for (int x = 0; x < levels[k].first; ++x)
                    nodes_[first[k] + static_cast<std::size_t>(y) * levels[k].first + x].parent =
                        static_cast<int>(first[k + 1] +
                                         static_cast<std::size_t>(y / 2) * levels[k + 1].first +
                                         x / 2);
    }

    // Whether the leaf's value is below the threshold, reading as many bits as that takes.
    bool decode(BitReader& b, std::size_t leaf, int threshold) {
        // path collects the leaf and its ancestors below the root, so that decoding can walk back
        // down from the root.
        int path[64];
        int depth = 0;
        int node = static_cast<int>(leaf);
        while (nodes_[node].parent >= 0 && depth < 64) {
            path[depth++] = node;
            node = nodes_[node].parent;
        }
        // A child's value is never below its parent's, so low carries the parent's bound down and
        // each node starts from the larger of that and its own known bound.
        int low = 0;
        for (;;) {
            Node& n = nodes_[node];
            if (low > n.low) n.low = low;
            else low = n.low;
            // Each 0 bit raises the bound by one and a 1 bit fixes the value at it. Reading stops
            // at the threshold, and node state persists, so a later call with a higher threshold
            // reads only the bits that follow.
            while (low < threshold && low < n.value) {
                if (b.bit()) n.value = low;
                else ++low;
            }
            n.low = low;
            if (depth == 0) break;
            node = path[--depth];
        }
        return nodes_[node].value < threshold;
    }

private:
    // value stays at int's maximum until decoded; low is the largest lower bound learnt so far.
    struct Node {
        int parent = -1;
        int value = std::numeric_limits<int>::max();
        int low = 0;
    };
    std::vector<Node> nodes_;
};

// The headers are read for tiles of at most this many code-blocks (a 200,000 x 3,000 single
// tile has 200,000 of 64 x 64) and images of a few components: beyond, the structures would
// cost more than reading the file.
constexpr std::size_t kMostCodeBlocks = std::size_t{1} << 22;
constexpr std::size_t kMostComponents = 4;

// One codeword segment holds at most this many coding passes of a code-block (without the
// bypass and termination styles).
constexpr int kPassesPerSegment = 109;

// included tells whether the block appeared in an earlier layer, which makes its inclusion a
// single bit. lengthBits is Lblock, starting at 3. passesInSegment counts passes in the open
// codeword segment, so a length splits where a segment ends.
struct CodeBlock {
    bool included = false;
    int lengthBits = 3;  // Lblock
    int passesInSegment = 0;
};

// x0..x1, y0..y1 is the precinct's part of the band; cw x ch are the code-blocks it touches, the
// size of both tag trees and of blocks.
struct PrecinctBand {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // in the band's coordinates
    int scale = 0;                                // the band's decomposition level (nb)
    int cw = 0, ch = 0;
    TagTree inclusion{0, 0}, zeroPlanes{0, 0};
    std::vector<CodeBlock> blocks;
};

struct Precinct {
    std::vector<PrecinctBand> bands;
};

// The precincts of one resolution of one tile-component, each with the code-blocks of its
// bands (B.5 to B.7, as OpenJPEG lays them out).
std::vector<Precinct> precinctsOf(const CodestreamLayout& l, std::int64_t tcx0, std::int64_t tcy0,
                                  std::int64_t tcx1, std::int64_t tcy1, int r, bool& ok,
                                  std::size_t& blocks, bool geometryOnly = false) {
    // Sets ok false for the whole tile; a resolution that is empty (next lines) returns no
    // precincts but leaves ok as it was.
    const auto refuse = [&ok] {
        ok = false;
        return std::vector<Precinct>{};
    };
    // levelNo is how many decompositions lie below resolution r, whose extent is the
    // tile-component's divided by 2^levelNo, rounded up. levels 5, r 2: levelNo 3, and tcx0 100
    // gives rx0 13.
    const int levelNo = l.levels - r;
    const std::int64_t rx0 = ceilPow2(tcx0, levelNo), rx1 = ceilPow2(tcx1, levelNo);
    const std::int64_t ry0 = ceilPow2(tcy0, levelNo), ry1 = ceilPow2(tcy1, levelNo);
    if (rx1 <= rx0 || ry1 <= ry0) return {};
    // Without custom precincts (scod bit 0 clear) the precinct exponents are 15; with them each
    // resolution's byte gives width in its low nibble and height in its high nibble.
    int ppx = 15, ppy = 15;
    if (l.scod & 1) {
        if (static_cast<std::size_t>(r) >= l.precincts.size()) return refuse();
        ppx = l.precincts[static_cast<std::size_t>(r)] & 0x0F;
        ppy = l.precincts[static_cast<std::size_t>(r)] >> 4;
    }
    // At r > 0 a code-block group is half a precinct (exponent ppx - 1), so an exponent of 0
    // leaves no group.
    if (r > 0 && (ppx == 0 || ppy == 0)) return refuse();
    // Precincts sit on a grid of 2^ppx. rx0 13, rx1 40, ppx 4: prcX0 0, end rounded up to 48, so
    // pw is 3 precincts across.
    const std::int64_t prcX0 = floorPow2(rx0, ppx) << ppx, prcY0 = floorPow2(ry0, ppy) << ppy;
    const std::int64_t pw = ((ceilPow2(rx1, ppx) << ppx) - prcX0) >> ppx;
    const std::int64_t ph = ((ceilPow2(ry1, ppy) << ppy) - prcY0) >> ppy;
    if (pw * ph > (std::int64_t{1} << 20)) return refuse();
    // Above resolution 0 a precinct projects into the half-size bands: its origin is halved,
    // rounded up, its exponent drops by one, and code-blocks are no larger than that group.
    const std::int64_t cbgX0 = r == 0 ? prcX0 : ceilPow2(prcX0, 1);
    const std::int64_t cbgY0 = r == 0 ? prcY0 : ceilPow2(prcY0, 1);
    const int cbgW = r == 0 ? ppx : ppx - 1, cbgH = r == 0 ? ppy : ppy - 1;
    const int cbW = std::min<int>(l.codeBlockWidth, cbgW),
              cbH = std::min<int>(l.codeBlockHeight, cbgH);

    struct Band {
        std::int64_t x0, y0, x1, y1;
    };
    std::vector<Band> bands;
    // Resolution 0 holds the LL band, equal to the resolution's extent. Higher ones hold HL, LH
    // and HH (b = 1, 2, 3), shifted by the band offset times 2^levelNo before dividing by
    // 2^(levelNo + 1).
    if (r == 0) {
        bands.push_back({rx0, ry0, rx1, ry1});
    } else {
        for (int b = 1; b <= 3; ++b) {
            const std::int64_t xob = b & 1, yob = b >> 1;
            bands.push_back({ceilPow2(tcx0 - (xob << levelNo), levelNo + 1),
                             ceilPow2(tcy0 - (yob << levelNo), levelNo + 1),
                             ceilPow2(tcx1 - (xob << levelNo), levelNo + 1),
                             ceilPow2(tcy1 - (yob << levelNo), levelNo + 1)});
        }
    }
    // Precinct k is column k % pw, row k / pw: raster order.
    std::vector<Precinct> out(static_cast<std::size_t>(pw * ph));
    for (std::int64_t k = 0; k < pw * ph; ++k) {
        const std::int64_t gx0 = cbgX0 + (k % pw) * (std::int64_t{1} << cbgW);
        const std::int64_t gy0 = cbgY0 + (k / pw) * (std::int64_t{1} << cbgH);
        for (const Band& band : bands) {
            PrecinctBand pb;
            const std::int64_t x0 = std::max(gx0, band.x0), y0 = std::max(gy0, band.y0);
            const std::int64_t x1 = std::min(gx0 + (std::int64_t{1} << cbgW), band.x1);
            const std::int64_t y1 = std::min(gy0 + (std::int64_t{1} << cbgH), band.y1);
            // scale is what packetsNear shifts window coordinates by to reach this band's
            // coordinates.
            pb.scale = r == 0 ? levelNo : levelNo + 1;
            // A band the precinct does not overlap keeps a zero extent and no blocks, so every
            // precinct keeps one slot per band and packetLength reads nothing for it.
            if (band.x1 > band.x0 && band.y1 > band.y0 && x1 > x0 && y1 > y0) {
                pb.x0 = x0, pb.y0 = y0, pb.x1 = x1, pb.y1 = y1;
                // Code-blocks on a 2^cbW grid touching x0..x1. x0 10, x1 70, cbW 5: 0 to 96, so cw
                // is 3.
                const std::int64_t cw =
                    ((ceilPow2(x1, cbW) << cbW) - (floorPow2(x0, cbW) << cbW)) >> cbW;
                const std::int64_t ch =
                    ((ceilPow2(y1, cbH) << cbH) - (floorPow2(y0, cbH) << cbH)) >> cbH;
                // The geometry alone neither counts code-blocks against kMostCodeBlocks nor builds
                // tag trees.
                if (geometryOnly) {
                    out[static_cast<std::size_t>(k)].bands.push_back(std::move(pb));
                    continue;
                }
                // blocks sums over every component and resolution of the tile, since tilePrecincts
                // passes the same counter to each call.
                blocks += static_cast<std::size_t>(cw * ch);
                if (blocks > kMostCodeBlocks) return refuse();
                pb.cw = static_cast<int>(cw);
                pb.ch = static_cast<int>(ch);
                pb.inclusion = TagTree(pb.cw, pb.ch);
                pb.zeroPlanes = TagTree(pb.cw, pb.ch);
                pb.blocks.resize(static_cast<std::size_t>(pb.cw) * static_cast<std::size_t>(pb.ch));
            }
            out[static_cast<std::size_t>(k)].bands.push_back(std::move(pb));
        }
    }
    return out;
}

// Number of coding passes: 0 is 1, 10 is 2, 11 then two bits gives 3 to 5, then five bits 6 to 36,
// and once those are all ones seven bits 37 to 164.
int passCount(BitReader& b) {
    if (!b.bit()) return 1;
    if (!b.bit()) return 2;
    if (const int n = static_cast<int>(b.bits(2)); n != 3) return 3 + n;
    if (const int n = static_cast<int>(b.bits(5)); n != 31) return 6 + n;
    return 37 + static_cast<int>(b.bits(7));
}

// Values at most 1 give 0; 5 gives 2.
int floorLog2(int v) {
    int l = 0;
    while (v > 1) v >>= 1, ++l;
    return l;
}

// The header of one packet of the precinct at layer `layer`; answers its whole length
// (header, EPH marker, body), or 0 when the bytes are not a packet header.
std::uint64_t packetLength(const unsigned char* data, std::size_t available, Precinct& p, int layer,
                           bool eph) {
    BitReader b(data, available);
    std::uint64_t body = 0;
    // A first bit of 0 is an empty packet: its header is this bit, padded to a byte.
    if (b.bit()) {
        for (PrecinctBand& band : p.bands) {
            for (std::size_t i = 0; i < band.blocks.size(); ++i) {
                CodeBlock& cb = band.blocks[i];
                // A block already included needs one bit; otherwise the inclusion tree tells
                // whether its first layer is at most this one (value below layer + 1).
                const bool included =
                    cb.included ? b.bit() != 0 : band.inclusion.decode(b, i, layer + 1);
                if (!included) continue;
                if (!cb.included) {
                    // The zero bit-plane count is read by raising the threshold until the leaf's
                    // value lies below it; only the bits consumed matter here.
                    int planes = 0;
                    while (!band.zeroPlanes.decode(b, i, planes))
                        if (++planes > 74) return 0;
                    cb.included = true;
                }
                int passes = passCount(b);
                int increment = 0;
                // The Lblock increment is the number of 1 bits before a 0.
                while (b.bit())
                    if (++increment > 32) return 0;
                cb.lengthBits += increment;
                // Each segment's length has lengthBits + floor(log2 of its passes) bits. Lblock 3
                // with 5 passes: 5 bits. With 100 passes already in the segment, 20 new ones split
                // into 9 that close it and 11 that open the next.
                while (passes > 0) {
                    const int n = std::min(kPassesPerSegment - cb.passesInSegment, passes);
                    const int bits = cb.lengthBits + floorLog2(n);
                    // A length wider than 32 bits cannot be held by bits().
                    if (bits > 32) return 0;
                    body += b.bits(bits);
                    cb.passesInSegment = (cb.passesInSegment + n) % kPassesPerSegment;
                    passes -= n;
                }
                // Bits read past the buffer were zeros, not header, so the parse does not count.
                if (b.overrun()) return 0;
            }
        }
    }
    b.align();
    if (b.overrun()) return 0;
    // The header's bytes include the stuffed byte align() took.
    std::uint64_t header = b.bytes();
    if (eph) {
        // With EPH markers on, the header must be followed directly by 0xFF 0x92, two more bytes
        // of the packet.
        if (header + 2 > available || data[header] != 0xFF || data[header + 1] != 0x92) return 0;
        header += 2;
    }
    return header + body;
}

// The tile-parts of each tile, in codestream order.
std::vector<std::vector<std::size_t>> partsByTile(const CodestreamLayout& l) {
    // Indexed by tile number; a tile without tile-parts gets an empty list.
    std::vector<std::vector<std::size_t>> parts;
    for (std::size_t i = 0; i < l.tileParts.size(); ++i) {
        const std::uint32_t t = l.tileParts[i].tile;
        if (parts.size() <= t) parts.resize(t + 1);
        parts[t].push_back(i);
    }
    return parts;
}

// A subsampling of 0 would be a divisor in tilePrecincts and packetsNear.
bool subsampledByZero(const CodestreamLayout& l) {
    return std::any_of(l.subsampling.begin(), l.subsampling.end(),
                       [](const auto& s) { return s.first == 0 || s.second == 0; });
}

// grid[c][r]: the precincts of resolution r of component c of a tile; none when the layout
// cannot say or the tile has too many code-blocks. Subsampling must not be 0.
using PrecinctGrid = std::vector<std::vector<std::vector<Precinct>>>;
std::optional<PrecinctGrid> tilePrecincts(const CodestreamLayout& l, std::uint32_t tile,
                                          bool geometryOnly) {
    // Tiles across = (xsiz - xtosiz) / xtsiz rounded up; tile p, q is clipped to the image. xsiz
    // 1000, offsets 0, xtsiz 256: 4 across, so tile 5 is p 1, q 1.
    const std::uint64_t tilesX = (l.xsiz - l.xtosiz + l.xtsiz - 1) / l.xtsiz;
    const std::int64_t p = tile % tilesX, q = tile / tilesX;
    const std::int64_t tx0 = std::max<std::int64_t>(l.xtosiz + p * l.xtsiz, l.xosiz);
    const std::int64_t ty0 = std::max<std::int64_t>(l.ytosiz + q * l.ytsiz, l.yosiz);
    const std::int64_t tx1 = std::min<std::int64_t>(l.xtosiz + (p + 1) * l.xtsiz, l.xsiz);
    const std::int64_t ty1 = std::min<std::int64_t>(l.ytosiz + (q + 1) * l.ytsiz, l.ysiz);
    bool ok = true;
    std::size_t blocks = 0;
    PrecinctGrid grid(l.subsampling.size());
    for (std::size_t c = 0; c < l.subsampling.size() && ok; ++c) {
        const auto [dx, dy] = l.subsampling[c];
        // Tile-component extents are the tile's divided by the subsampling, rounded up.
        const std::int64_t tcx0 = (tx0 + dx - 1) / dx, tcy0 = (ty0 + dy - 1) / dy;
        const std::int64_t tcx1 = (tx1 + dx - 1) / dx, tcy1 = (ty1 + dy - 1) / dy;
        for (int r = 0; r <= l.levels && ok; ++r)
            grid[c].push_back(precinctsOf(l, tcx0, tcy0, tcx1, tcy1, r, ok, blocks, geometryOnly));
    }
    if (!ok) return std::nullopt;
    return grid;
}

}  // namespace

void CodestreamLayout::readPacketHeaders(const ByteSource& file) {
    // LRCP and RLCP only: the packet order is then the same in every tile without knowing
    // precinct positions. Bypass, termination on every pass and high-throughput blocks code
    // more than one length per code-block; SOP markers are not expected here.
    if (!plainMainHeader || (order != 0 && order != 1) || (scod & 0x02) ||
        (codeBlockStyle & 0x45) || layers == 0 || subsampling.empty() || tileParts.empty() ||
        !minimumLevels || *minimumLevels != levels || codeBlockWidth + codeBlockHeight > 12 ||
        subsampling.size() > kMostComponents)
        return;
    if (subsampledByZero(*this)) return;
    // EPH is taken from scod's third bit.
    const bool eph = (scod & 0x04) != 0;
    const auto partsOfTile = partsByTile(*this);
    // A tile is read only when no part already has lengths, every part has a plain header and a
    // known end; otherwise it is left as it is.
    for (std::uint32_t tile = 0; tile < partsOfTile.size(); ++tile) {
        const auto& parts = partsOfTile[tile];
        if (parts.empty() || std::any_of(parts.begin(), parts.end(), [&](std::size_t i) {
                return !tileParts[i].packets.empty() || !tileParts[i].plainHeader ||
                       tileParts[i].end == 0;
            }))
            continue;
        auto tileGrid = tilePrecincts(*this, tile, false);
        if (!tileGrid) continue;
        auto& grid = *tileGrid;
        bool ok = true;

        // part and pos move through the tile's parts in order; reaching a part's end moves on to
        // the next part's data. A packet never crosses a part: one longer than its part's
        // remainder fails.
        std::vector<std::vector<std::uint32_t>> lengths(parts.size());
        std::size_t part = 0;
        std::uint64_t pos = tileParts[parts[0]].data;
        std::string buffer;
        auto onePacket = [&](Precinct& pr, int layer) {
            while (part < parts.size() && pos == tileParts[parts[part]].end)
                if (++part < parts.size()) pos = tileParts[parts[part]].data;
            if (part >= parts.size()) return false;
            std::size_t inPrecinct = 0;
            for (const auto& band : pr.bands) inPrecinct += band.blocks.size();
            // A code-block's share of a header is far below 64 bytes (inclusion, zero bit
            // planes, passes, length increment and length, each bounded above).
            const std::uint64_t bound =
                64 + 64 * inPrecinct + static_cast<std::uint64_t>(layer) / 8;
            const std::uint64_t end = tileParts[parts[part]].end;
            const std::size_t n = static_cast<std::size_t>(std::min(bound, end - pos));
            buffer.resize(n);
            if (!file.read(pos, buffer.data(), n)) return false;
            const std::uint64_t length = packetLength(
                reinterpret_cast<const unsigned char*>(buffer.data()), n, pr, layer, eph);
            // Any failing packet fails the tile; lengths are stored as 32-bit values.
            if (length == 0 || length > end - pos || length > 0xFFFFFFFFu) return false;
            lengths[part].push_back(static_cast<std::uint32_t>(length));
            pos += length;
            return true;
        };
        // Within a resolution and layer, components come outermost, then precincts in raster
        // order.
        auto resolution = [&](int r, int layer) {
            for (auto& component : grid)
                for (Precinct& pr : component[static_cast<std::size_t>(r)])
                    if (!onePacket(pr, layer)) return false;
            return true;
        };
        // Order 0 (LRCP) runs layers outside resolutions, order 1 (RLCP) the other way round. Two
        // layers, levels 1, LRCP: (r0, l0), (r1, l0), (r0, l1), (r1, l1).
        for (int a = 0; a < (order == 0 ? layers : levels + 1) && ok; ++a)
            for (int b = 0; b < (order == 0 ? levels + 1 : layers) && ok; ++b)
                ok = order == 0 ? resolution(b, a) : resolution(a, b);
        // Every byte of the tile's parts, and nothing more, is a packet.
        if (!ok || part + 1 < parts.size() || pos != tileParts[parts.back()].end) continue;
        // Lengths are stored only once the whole tile parsed; partsWithHeaderLengths counts the
        // parts that gained them.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            tileParts[parts[i]].packets = std::move(lengths[i]);
            ++partsWithHeaderLengths;
        }
    }
}

// One flag per known packet of each tile-part, in packet order: whether its precinct meets the
// window widened by margin in band coordinates. Needs custom precincts (scod bit 0).
std::optional<std::vector<std::vector<char>>> CodestreamLayout::packetsNear(
    std::int64_t wx0, std::int64_t wy0, std::int64_t wx1, std::int64_t wy1, int margin) const {
    if (!plainMainHeader || (order != 0 && order != 1) || !(scod & 0x01) || layers == 0 ||
        subsampling.empty() || subsampling.size() > kMostComponents || tileParts.empty() ||
        !minimumLevels || *minimumLevels != levels || xtsiz == 0)
        return std::nullopt;
    if (subsampledByZero(*this)) return std::nullopt;
    const auto partsOfTile = partsByTile(*this);
    std::vector<std::vector<char>> near(tileParts.size());
    for (std::uint32_t tile = 0; tile < partsOfTile.size(); ++tile) {
        const auto& parts = partsOfTile[tile];
        if (parts.empty()) continue;
        const auto tileGrid = tilePrecincts(*this, tile, true);
        // A tile whose geometry is refused makes the whole answer none, where readPacketHeaders
        // would only skip it.
        if (!tileGrid) return std::nullopt;
        const auto& grid = *tileGrid;
        std::vector<char> flags;
        // Flags follow the walk readPacketHeaders makes (layer and resolution loops, then
        // components, then precincts), so flag i belongs to packet i of the tile.
        auto resolution = [&](int r) {
            for (std::size_t c = 0; c < grid.size(); ++c) {
                const auto [dx, dy] = subsampling[c];
                // The window reaches component coordinates by a division rounded up, then band
                // coordinates by shifting b.scale (start down, end up) and widening by margin. cx0
                // 100, cx1 300, scale 2: 25 to 75, plus margin.
                const std::int64_t cx0 = (wx0 + dx - 1) / dx, cy0 = (wy0 + dy - 1) / dy;
                const std::int64_t cx1 = (wx1 + dx - 1) / dx, cy1 = (wy1 + dy - 1) / dy;
                for (const Precinct& pr : grid[c][static_cast<std::size_t>(r)]) {
                    bool hit = false;
                    for (const PrecinctBand& b : pr.bands) {
                        if (b.x1 <= b.x0 || b.y1 <= b.y0) continue;
                        hit = hit || (b.x0 < ceilPow2(cx1, b.scale) + margin &&
                                      b.x1 > floorPow2(cx0, b.scale) - margin &&
                                      b.y0 < ceilPow2(cy1, b.scale) + margin &&
                                      b.y1 > floorPow2(cy0, b.scale) - margin);
                    }
                    flags.push_back(hit ? 1 : 0);
                }
            }
        };
        for (int a = 0; a < (order == 0 ? layers : levels + 1); ++a)
            for (int b = 0; b < (order == 0 ? levels + 1 : layers); ++b)
                resolution(order == 0 ? b : a);
        // The flags are dealt out over the tile's parts by each part's packet count; they must run
        // out exactly, so a tile whose parts lack lengths makes the answer none.
        std::size_t at = 0;
        for (std::size_t i : parts) {
            const std::size_t n = tileParts[i].packets.size();
            if (at + n > flags.size()) return std::nullopt;
            near[i].assign(flags.begin() + static_cast<std::ptrdiff_t>(at),
                           flags.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        }
        if (at != flags.size()) return std::nullopt;
    }
    return near;
}

}  // namespace ov
