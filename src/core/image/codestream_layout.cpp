/*
 * Reads a JPEG 2000 file's structure without decoding it and builds a reduced copy as a list of
 * byte segments. ByteSource does bounded positional reads, optionally through a shared read-ahead
 * window. CodestreamLayout::read finds the jp2c box, walks the main header and every tile-part,
 * and records marker ranges, coding parameters and PLT packet lengths. ReducedStream::make uses
 * that layout to assemble a new stream from file ranges and literal bytes. That stream keeps only
 * the lower resolutions, the tiles of a block, or the packets marked wanted. ReducedStream::read
 * then serves any byte range of the result from those segments.
 */
#include "image/codestream_layout.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "common/bytes.h"

namespace ov {

// The copy shares the descriptor and size but gets a window of its own. Copies of the result share
// that one window through the shared_ptr.
ByteSource ByteSource::readingAhead(std::size_t bytes) const {
    ByteSource copy(fd_, size_);
    copy.ahead_ = std::make_shared<Ahead>();
    copy.ahead_->capacity = bytes;
    return copy;
}

bool ByteSource::read(std::uint64_t at, void* out, std::size_t n) const {
    // at is checked before size_ - at is formed, so the range test cannot wrap.
    if (at > size_ || n > size_ - at) return false;
    // Without a window, or for a read larger than half of it, the file is read directly and the
    // window is left as it was.
    if (!ahead_ || n > ahead_->capacity / 2) return readFile(at, out, n);
    Ahead& a = *ahead_;
    // A miss refills the window from at, up to its capacity or the end of file. With capacity
    // 4096, a 2-byte read at 10000 loads 10000..14095, and later reads inside that range are plain
    // copies.
    if (at < a.at || at + n > a.at + a.bytes.size()) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(a.capacity, size_ - at));
        a.bytes.resize(want);
        if (!readFile(at, a.bytes.data(), want)) {
            // An empty window makes every later read miss, so a failed fill leaves no stale bytes
            // in use.
            a.bytes.clear();
            return false;
        }
        a.at = at;
    }
    std::memcpy(out, a.bytes.data() + (at - a.at), n);
    return true;
}

// Loops over short pread results and retries on EINTR. End of file or any other error fails the
// read.
bool ByteSource::readFile(std::uint64_t at, void* out, std::size_t n) const {
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r, at += static_cast<std::uint64_t>(r), n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool ByteSource::u16(std::uint64_t at, std::uint32_t& v) const {
    unsigned char b[2];
    if (!read(at, b, 2)) return false;
    v = readBigEndian<std::uint16_t>(b);
    return true;
}

bool ByteSource::u32(std::uint64_t at, std::uint32_t& v) const {
    unsigned char b[4];
    if (!read(at, b, 4)) return false;
    v = readBigEndian<std::uint32_t>(b);
    return true;
}

namespace {

constexpr std::uint32_t SOC = 0xFF4F, SIZ = 0xFF51, COD = 0xFF52, COC = 0xFF53, TLM = 0xFF55,
                        PLM = 0xFF57, PLT = 0xFF58, POC = 0xFF5F, PPM = 0xFF60, COM = 0xFF64,
                        SOT = 0xFF90, SOD = 0xFF93, EOC = 0xFFD9;

// Division rounded up. The divisor must be nonzero, which the SIZ check and the subsampling check
// provide.
std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Wavelet levels coded for the components: the COD value, and COC values per component.
struct CodingLevels {
    std::optional<int> cod;
    std::map<std::uint32_t, int> coc;
};

// Records the level count from a COD or COC body, with at just past the marker and its length. A
// COC names its component in one byte, or in two when there are 257 or more components, which
// moves the level byte from 2 to 3. Bodies shorter than 6 bytes are ignored.
void readLevels(const ByteSource& r, std::uint32_t marker, std::uint64_t at, std::uint32_t len,
                std::uint32_t components, CodingLevels& levels) {
    unsigned char b[8] = {};
    if (len < 6 || !r.read(at, b, std::min<std::uint32_t>(len, 8))) return;
    if (marker == COD) {
        levels.cod = b[5];  // Scod, SGcod (4 bytes), then decomposition levels
    } else if (marker == COC) {
        const bool wide = components >= 257;
        const std::uint32_t comp = wide ? readBigEndian<std::uint16_t>(b) : b[0];
        levels.coc[comp] = b[wide ? 3 : 2];
    }
}

// Offset of the first top-level jp2c box and of its contents (the codestream).
std::optional<std::pair<std::uint64_t, std::uint64_t>> codestreamBox(const ByteSource& f) {
    // Walks the top-level boxes. A length of 1 means a 64-bit length follows the type, and 0 means
    // the box runs to the end of file.
    std::uint64_t pos = 0;
    for (int guard = 0; guard < 100000 && pos + 8 <= f.size(); ++guard) {
        std::uint32_t len, type;
        if (!f.u32(pos, len) || !f.u32(pos + 4, type)) return std::nullopt;
        std::uint64_t header = 8, total = len;
        if (len == 1) {
            std::uint32_t hi, lo;
            if (!f.u32(pos + 8, hi) || !f.u32(pos + 12, lo)) return std::nullopt;
            header = 16;
            total = (std::uint64_t{hi} << 32) | lo;
        } else if (len == 0) {
            total = f.size() - pos;
        }
        if (type == 0x6A703263) return std::make_pair(pos, pos + header);  // "jp2c"
        // A total smaller than its header would not move pos forward, so the walk gives up.
        if (total < header) return std::nullopt;
        pos += total;
    }
    return std::nullopt;
}

// The packet lengths of one PLT segment (body at `at`, `len` bytes): 7 bits per byte, the top
// bit saying that more follow.
bool readPacketLengths(const ByteSource& r, std::uint64_t at, std::uint32_t len,
                       std::vector<std::uint32_t>& out) {
    // Example: bytes 0x81 0x05 give (1<<7)|5 = 133. A single 0x40 gives 64.
    if (len < 1) return false;
    std::string body(len, '\0');
    if (!r.read(at, body.data(), len)) return false;
    std::uint64_t v = 0;
    for (std::size_t i = 1; i < body.size(); ++i) {  // byte 0 is Zplt
        const auto b = static_cast<unsigned char>(body[i]);
        v = (v << 7) | (b & 0x7F);
        // A length that would not fit in 32 bits rejects the segment.
        if (v > 0xFFFFFFFFu) return false;
        if (!(b & 0x80)) {
            out.push_back(static_cast<std::uint32_t>(v));
            v = 0;
        }
    }
    // Rejected when the segment ends inside a number whose bits so far are not zero.
    return v == 0;
}

}  // namespace

std::optional<CodestreamLayout> CodestreamLayout::read(const ByteSource& file) {
    // Marker segments are a few bytes each, and a tile-part's header lies within its first
    // few hundred: a read of the file per tile-part rather than one per field.
    const ByteSource r = file.readingAhead(4096);
    const auto box = codestreamBox(r);
    if (!box) return std::nullopt;
    CodestreamLayout l;
    l.box = box->first;
    l.soc = box->second;
    std::uint32_t v;
    // The codestream must open with SOC right after the box header.
    if (!r.u16(l.soc, v) || v != SOC) return std::nullopt;
    std::uint64_t pos = l.soc + 2;
    std::uint32_t components = 0;
    std::uint64_t tiles = 0;
    CodingLevels main;
    // Main header up to the first SOT.
    for (int guard = 0;; ++guard) {
        std::uint32_t marker, len;
        // Each segment is a marker, a 16-bit length that counts itself, and a body. A segment at
        // 100 with length 41 leads to the next at 143. SOT ends the loop before any length is
        // read.
        if (guard > 100000 || !r.u16(pos, marker) || (marker != SOT && !r.u16(pos + 2, len)))
            return std::nullopt;
        if (marker == SOT) break;
        // A length below 2 could not cover itself and would stop pos from advancing.
        if (len < 2) return std::nullopt;
        if (marker == SIZ && len >= 38) {
            std::uint32_t cs;
            // Offsets count from the marker. After the marker, Lsiz and Rsiz come Xsiz at 6
            // through YTOsiz at 34, and Csiz at 38.
            if (!r.u32(pos + 6, l.xsiz) || !r.u32(pos + 10, l.ysiz) || !r.u32(pos + 14, l.xosiz) ||
                !r.u32(pos + 18, l.yosiz) || !r.u32(pos + 22, l.xtsiz) ||
                !r.u32(pos + 26, l.ytsiz) || !r.u32(pos + 30, l.xtosiz) ||
                !r.u32(pos + 34, l.ytosiz) || !r.u16(pos + 38, cs))
                return std::nullopt;
            components = cs;
            // Zero tile sizes would divide by zero in ceilDiv. A grid offset at or past the image
            // end would leave no tiles.
            if (l.xtsiz == 0 || l.ytsiz == 0 || l.xsiz <= l.xtosiz || l.ysiz <= l.ytosiz)
                return std::nullopt;
            // Xsiz 1000, XTOsiz 0 and XTsiz 256 give 4 columns. With 3 rows that makes 12 tiles.
            tiles = ceilDiv(l.xsiz - l.xtosiz, l.xtsiz) * ceilDiv(l.ysiz - l.ytosiz, l.ytsiz);
            // Each component takes 3 bytes, and only its subsampling pair is kept. If the read
            // fails, subsampling stays empty and make refuses the layout.
            if (len >= 38 + 3 * cs) {
                std::string sub(3 * cs, '\0');
                if (r.read(pos + 40, sub.data(), sub.size()))
                    for (std::uint32_t c = 0; c < cs; ++c)
                        l.subsampling.emplace_back(static_cast<std::uint8_t>(sub[3 * c + 1]),
                                                   static_cast<std::uint8_t>(sub[3 * c + 2]));
            }
        }
        // Body after the marker and its length: Scod, progression order, a two-byte layer count,
        // one unread byte, the level count, the code-block sizes stored 2 lower, and the
        // code-block style. Precinct bytes start at 14 when Scod bit 0 is set, one byte per
        // resolution.
        if (marker == COD && len >= 12) {
            unsigned char b[10];
            if (r.read(pos + 4, b, 10)) {
                l.scod = b[0];
                l.order = b[1];
                l.layers = readBigEndian<std::uint16_t>(b + 2);
                l.levels = b[5];
                l.codeBlockWidth = static_cast<std::uint8_t>(b[6] + 2);
                l.codeBlockHeight = static_cast<std::uint8_t>(b[7] + 2);
                l.codeBlockStyle = b[8];
                if ((l.scod & 1) && len >= 12u + l.levels + 1) {
                    l.precincts.resize(l.levels + 1u);
                    if (!r.read(pos + 14, l.precincts.data(), l.precincts.size()))
                        l.precincts.clear();
                }
            }
        }
        // COC levels are gathered as well, so per-component overrides count toward minimumLevels.
        if (marker == COD || marker == COC)
            readLevels(r, marker, pos + 4, len - 2, components, main);
        // Any of these markers clears plainMainHeader, and make then refuses the layout.
        if (marker == COC || marker == POC || marker == PPM || marker == PLM)
            l.plainMainHeader = false;
        // TLM is left out of mainMarkers, so make never copies it, since the tile-part lengths it
        // lists change in the reduced stream.
        if (marker != TLM) l.mainMarkers.emplace_back(pos, pos + 2 + len);
        pos += 2 + len;
    }
    l.mainEnd = pos;
    // A codestream without a main COD is refused.
    if (!main.cod) return std::nullopt;

    // The fewest levels over all components of one tile. A tile COC wins, then the tile's COD,
    // then the main COC, then the main COD. With main COD 5, a main COC giving component 1 level
    // 3, and a tile COD of 4, every component gets 4.
    auto effective = [&](const CodingLevels& tile) {
        int m = 255;
        for (std::uint32_t c = 0; c < std::max<std::uint32_t>(components, 1); ++c) {
            int lv;
            if (auto it = tile.coc.find(c); it != tile.coc.end()) lv = it->second;
            else if (tile.cod) lv = *tile.cod;
            else if (auto jt = main.coc.find(c); jt != main.coc.end()) lv = jt->second;
            else lv = *main.cod;
            m = std::min(m, lv);
        }
        return m;
    };
    // The levels of a tile that has no overrides of its own.
    const int mainLevels = effective(CodingLevels{});

    // Tile-parts: SOT, marker segments up to SOD, then the data up to Psot bytes from the SOT.
    std::map<std::uint32_t, CodingLevels> perTile;
    bool walked = true;
    for (int guard = 0; guard < 1000000; ++guard) {
        std::uint32_t marker, len, tile, psot;
        if (!r.u16(pos, marker) || marker != SOT) break;
        unsigned char tp[2];
        // An SOT length other than 10, or a short read, stops the walk and later empties
        // tileParts.
        if (!r.u16(pos + 2, len) || len != 10 || !r.u16(pos + 4, tile) || !r.u32(pos + 6, psot) ||
            !r.read(pos + 10, tp, 2)) {
            walked = false;
            break;
        }
        TilePart part;
        part.sot = pos;
        part.tile = tile;
        part.part = tp[0];
        part.parts = tp[1];
        std::uint64_t at = pos + 12;
        bool sod = false;
        // Reads the tile-part header markers up to SOD. PLT contents go into packets rather than
        // markers. COM leaves the header plain, and any other marker makes it not plain.
        for (int g = 0; g < 10000; ++g) {
            std::uint32_t m, ml;
            if (!r.u16(at, m)) break;
            if (m == SOD) {
                sod = true;
                break;
            }
            if (!r.u16(at + 2, ml) || ml < 2) break;
            if (m == COD || m == COC) readLevels(r, m, at + 4, ml - 2, components, perTile[tile]);
            if (m == PLT) {
                if (!readPacketLengths(r, at + 4, ml - 2, part.packets)) part.plainHeader = false;
            } else {
                part.markers.emplace_back(at, at + 2 + ml);
                if (m != COM) part.plainHeader = false;
            }
            at += 2 + ml;
        }
        // The data starts after the 2-byte SOD. Psot counts from the SOT marker, so SOT at 500
        // with Psot 1200 ends the part at 1700.
        part.data = at + 2;
        part.end = psot ? pos + psot : 0;
        // No SOD within the guard, an end before the data, or an end past the file stops the walk.
        if (!sod || (psot && part.end < part.data) || part.end > r.size()) {
            walked = false;
            break;
        }
        l.tileParts.push_back(std::move(part));
        if (psot == 0) break;  // the last tile-part runs to the end of the codestream
        pos += psot;
        std::uint32_t next;
        if (r.u16(pos, next) && next == EOC) break;
    }
    // If some tile has no COD or COC of its own, the main levels count too. The same holds when
    // SIZ gave no tile count.
    int result = (perTile.size() < tiles || tiles == 0) ? mainLevels : 255;
    for (const auto& [tile, levels] : perTile) result = std::min(result, effective(levels));
    l.minimumLevels = result;
    // A broken walk keeps the header fields but no tile-parts, which make refuses.
    if (!walked) l.tileParts.clear();
    return l;
}

// ---- the reduced stream ----------------------------------------------------------------

void ReducedStream::addFile(std::uint64_t offset, std::uint64_t length) {
    // Zero-length pieces are dropped, so each segment holds bytes and the search in read finds
    // exactly one segment.
    if (length == 0) return;
    Segment s;
    s.start = size_;
    s.length = length;
    s.fileOffset = offset;
    segments_.push_back(std::move(s));
    size_ += length;
}

// Literal bytes are kept inside the segment and served by read as they are.
void ReducedStream::addBytes(std::string bytes) {
    if (bytes.empty()) return;
    Segment s;
    s.start = size_;
    s.length = bytes.size();
    s.bytes = std::move(bytes);
    segments_.push_back(std::move(s));
    // s.length is a plain integer, which the move into segments_ leaves as it was.
    size_ += s.length;
}

namespace {

// Only the low 32 bits are written. Callers check the range first.
std::string bigEndian32(std::uint64_t v) {
    std::string b(4, '\0');
    writeBigEndian(b.data(), static_cast<std::uint32_t>(v));
    return b;
}

// Precincts of one resolution of one tile-component (ISO/IEC 15444-1, B.6).
std::uint64_t precinctsAt(const CodestreamLayout& l, std::uint64_t tx0, std::uint64_t ty0,
                          std::uint64_t tx1, std::uint64_t ty1, std::size_t c, int r) {
    // Counts the precincts of one tile-component at resolution r. The tile bounds are divided by
    // the subsampling and rounded up, then divided by 2^(levels-r), then counted in precincts of
    // 2^PP (PP is 15 without Scod bit 0). With tile 0..1000, dx 1, levels 5 and r 3, the bounds
    // become 0..250. With PPx 6 that gives nx = ceil(250/64) = 4.
    const auto [dx, dy] = l.subsampling[c];
    if (dx == 0 || dy == 0) return 0;
    const int scale = l.levels - r;
    auto ceilPow2 = [](std::uint64_t a, int s) { return (a + (std::uint64_t{1} << s) - 1) >> s; };
    const std::uint64_t rx0 = ceilPow2(ceilDiv(tx0, dx), scale),
                        rx1 = ceilPow2(ceilDiv(tx1, dx), scale);
    const std::uint64_t ry0 = ceilPow2(ceilDiv(ty0, dy), scale),
                        ry1 = ceilPow2(ceilDiv(ty1, dy), scale);
    // A resolution with no area holds no packets.
    if (rx1 <= rx0 || ry1 <= ry0) return 0;
    int px = 15, py = 15;
    if (l.scod & 1) {
        // A resolution without a precinct byte counts 0 precincts.
        if (static_cast<std::size_t>(r) >= l.precincts.size()) return 0;
        px = l.precincts[static_cast<std::size_t>(r)] & 0x0F;
        py = l.precincts[static_cast<std::size_t>(r)] >> 4;
    }
    const std::uint64_t nx = ceilPow2(rx1, px) - (rx0 >> px);
    const std::uint64_t ny = ceilPow2(ry1, py) - (ry0 >> py);
    return nx * ny;
}

}  // namespace

namespace {

constexpr std::uint32_t QCD = 0xFF5C, QCC = 0xFF5D;

// Looks for a pclr box among the boxes in [from, to), going one level down into jp2h. A box it
// cannot parse counts as a palette, which refuses the rewrite.
bool hasPalette(const ByteSource& f, std::uint64_t from, std::uint64_t to, int depth) {
    for (std::uint64_t pos = from; pos + 8 <= to;) {
        std::uint32_t len, type;
        if (!f.u32(pos, len) || !f.u32(pos + 4, type) || len < 8 || len > to - pos) return true;
        if (type == 0x70636C72) return true;                                           // "pclr"
        if (type == 0x6A703268 && depth == 0 && hasPalette(f, pos + 8, pos + len, 1))  // "jp2h"
            return true;
        pos += len;
    }
    return false;
}

// The main header's SIZ, COD and QCD segments for the image at 2^-d of its size, coded with
// d fewer levels; empty when the header does not allow it.
std::optional<std::vector<std::pair<std::uint64_t, std::string>>> headerWithoutLevels(
    const CodestreamLayout& l, int d, const ByteSource& f) {
    const std::uint32_t step = 1u << d;
    // The rewrite needs every tile coordinate to divide by 2^d, or a single tile covering the
    // image with divisible image origins. With d 2 and XTsiz 512, the new XTsiz is 128.
    const bool singleTile = l.xtosiz == 0 && l.ytosiz == 0 && l.xtsiz >= l.xsiz &&
                            l.ytsiz >= l.ysiz && l.xosiz % step == 0 && l.yosiz % step == 0;
    const bool aligned = l.xtsiz % step == 0 && l.ytsiz % step == 0 && l.xtosiz % step == 0 &&
                         l.ytosiz % step == 0 && l.xosiz % step == 0 && l.yosiz % step == 0;
    if (!singleTile && !aligned) return std::nullopt;
    for (auto [dx, dy] : l.subsampling)
        if (dx != 1 || dy != 1) return std::nullopt;
    // A jp2c box at offset 0 leaves no header boxes to check, and that is refused as well.
    if (l.box == 0 || hasPalette(f, 0, l.box, 0)) return std::nullopt;
    // keep 4 gives 1 + 3*3 = 10 subbands.
    const int keep = l.levels + 1 - d;
    const std::size_t bands = 1 + 3 * static_cast<std::size_t>(keep - 1);
    std::vector<std::pair<std::uint64_t, std::string>> out;
    int siz = 0, cod = 0, qcd = 0;
    for (const auto& [from, to] : l.mainMarkers) {
        std::uint32_t marker;
        if (!f.u16(from, marker)) return std::nullopt;
        if (marker != SIZ && marker != COD && marker != QCD) {
            // A QCC refuses the rewrite. Any other marker is copied by make unchanged.
            if (marker == QCC) return std::nullopt;
            continue;
        }
        std::string b(to - from, '\0');
        if (b.size() < 14 || !f.read(from, b.data(), b.size())) return std::nullopt;
        auto* u = reinterpret_cast<unsigned char*>(b.data());
        if (marker == SIZ) {
            ++siz;
            auto put = [&](std::size_t at, std::uint64_t v) {
                writeBigEndian(u + at, static_cast<std::uint32_t>(v));
            };
            auto shrink = [&](std::uint64_t v) { return (v + step - 1) >> d; };
            // Sizes round up: Xsiz 1001 with d 1 becomes 501.
            put(6, shrink(l.xsiz));
            put(10, shrink(l.ysiz));
            put(14, shrink(l.xosiz));
            put(18, shrink(l.yosiz));
            // A single tile is rounded up, so it still covers the shrunk image. Aligned sizes
            // divide exactly.
            put(22, singleTile ? shrink(l.xtsiz) : l.xtsiz >> d);
            put(26, singleTile ? shrink(l.ytsiz) : l.ytsiz >> d);
            put(30, l.xtosiz >> d);
            put(34, l.ytosiz >> d);
        } else if (marker == COD) {
            ++cod;
            // u[9] is the level byte: 4 bytes of marker and length plus offset 5. The precinct
            // list is cut to keep entries.
            u[9] = static_cast<unsigned char>(keep - 1);
            if (l.scod & 1) {
                if (b.size() < 14 + static_cast<std::size_t>(l.levels) + 1) return std::nullopt;
                b.resize(14 + static_cast<std::size_t>(keep));
            }
        } else {
            ++qcd;
            // Style 0 keeps one byte per remaining band, style 2 keeps two, and style 1 keeps its
            // body unchanged.
            const int style = u[4] & 0x1F;
            if (style == 0) b.resize(5 + bands);
            else if (style == 2) b.resize(5 + 2 * bands);
            else if (style != 1) return std::nullopt;
            // resize may have lengthened the body, and a body larger than the original is refused.
            if (b.size() > to - from) return std::nullopt;
        }
        // The length field becomes the new size minus the 2 marker bytes.
        writeBigEndian(reinterpret_cast<unsigned char*>(b.data()) + 2,
                       static_cast<std::uint16_t>(b.size() - 2));
        out.emplace_back(from, std::move(b));
    }
    // Exactly one each of SIZ, COD and QCD is required.
    if (siz != 1 || cod != 1 || qcd != 1) return std::nullopt;
    return out;
}

}  // namespace

std::optional<ReducedStream> ReducedStream::make(const CodestreamLayout& l, int discard,
                                                 const ByteSource& file,
                                                 const std::vector<std::vector<char>>* near,
                                                 const TileBlock* block) {
    const std::uint64_t fileSize = file.size();
    // Only these order values, or order 0 with a single layer, are accepted. The kept resolutions
    // must form a prefix of each tile's packets.
    const bool resolutionFirst = l.order == 1 || l.order == 2 || (l.order == 0 && l.layers == 1);
    // Refused when there is nothing to drop or select, or when discard is out of range. The same
    // holds for a header that is not plain, Scod bit 1, a near list that does not match the
    // tile-parts, zero layers, or no subsampling or tile-parts.
    if ((discard <= 0 && !near && !block) || discard < 0 || discard > l.levels || !l.plainMainHeader ||
        (l.scod & 0x02) || (near && near->size() != l.tileParts.size()) || !resolutionFirst ||
        l.layers == 0 || l.subsampling.empty() || l.tileParts.empty())
        return std::nullopt;
    // Refused when any tile or component has fewer levels than the main COD declares.
    if (l.minimumLevels && *l.minimumLevels < l.levels) return std::nullopt;
    const int keep = l.levels + 1 - discard;  // resolutions 0 .. keep-1 are decoded
    const std::uint64_t tilesX = ceilDiv(l.xsiz - l.xtosiz, l.xtsiz);
    const std::uint64_t tilesY = ceilDiv(l.ysiz - l.ytosiz, l.ytsiz);
    // Two forms of empty packet, picked by Scod bit 2.
    const std::string emptyPacket =
        (l.scod & 0x04) ? std::string("\0\xFF\x92", 3) : std::string(1, '\0');

    // Per tile: packets in all and those of the resolutions kept, checked against the PLT
    // markers of its tile-parts; then how many of its tile-parts hold kept packets.
    struct Tile {
        std::uint64_t packets = 0, kept = 0, listed = 0;
        int nextPart = 0, keptParts = 0;
    };
    // Tiles are numbered row by row: with 3 columns, tile 7 is x 1, y 2.
    auto inBlock = [&](std::uint32_t tile) {
        if (!block) return true;
        const std::uint64_t x = tile % tilesX, y = tile / tilesX;
        return x >= block->x0 && x < block->x1 && y >= block->y0 && y < block->y1;
    };
    std::map<std::uint32_t, Tile> tiles;
    for (const auto& part : l.tileParts) {
        if (part.tile >= tilesX * tilesY) return std::nullopt;
        if (!inBlock(part.tile)) continue;
        if (!part.plainHeader || part.end == 0) return std::nullopt;
        std::uint64_t bytes = 0;
        // The PLT lengths must add up to the part's data bytes exactly, or the ranges below could
        // split packets.
        for (auto n : part.packets) bytes += n;
        if (bytes != part.end - part.data) return std::nullopt;
        auto [it, added] = tiles.try_emplace(part.tile);
        Tile& t = it->second;
        if (added) {
            const std::uint64_t p = part.tile % tilesX, q = part.tile / tilesX;
            // Tile bounds come from the grid, clamped to the image's origin and end.
            const std::uint64_t tx0 = std::max<std::uint64_t>(l.xtosiz + p * l.xtsiz, l.xosiz);
            const std::uint64_t ty0 = std::max<std::uint64_t>(l.ytosiz + q * l.ytsiz, l.yosiz);
            const std::uint64_t tx1 = std::min<std::uint64_t>(l.xtosiz + (p + 1) * l.xtsiz, l.xsiz);
            const std::uint64_t ty1 = std::min<std::uint64_t>(l.ytosiz + (q + 1) * l.ytsiz, l.ysiz);
            for (int r = 0; r <= l.levels; ++r)
                for (std::size_t c = 0; c < l.subsampling.size(); ++c) {
                    // Precincts times layers, for each resolution and component. kept counts only
                    // the resolutions below keep.
                    const std::uint64_t n = precinctsAt(l, tx0, ty0, tx1, ty1, c, r) * l.layers;
                    t.packets += n;
                    if (r < keep) t.kept += n;
                }
        }
        // Each tile's parts must arrive as 0, 1, 2 and so on.
        if (part.part != t.nextPart++) return std::nullopt;  // tile-parts out of order
        // A part counts as kept while fewer than kept packets came before it. With kept 30 and
        // parts of 20, 20 and 20 packets, parts 0 and 1 count, so keptParts is 2.
        if (t.listed < t.kept) ++t.keptParts;
        t.listed += part.packets.size();
    }
    if (tiles.empty()) return std::nullopt;
    // Listed packets must equal the precinct arithmetic, and each tile needs at least one kept
    // part.
    for (const auto& [index, t] : tiles)
        if (t.listed != t.packets || t.packets == 0 || t.keptParts == 0) return std::nullopt;

    ReducedStream s;
    const auto rewritten = discard > 0 ? headerWithoutLevels(l, discard, file)
                                       : decltype(headerWithoutLevels(l, discard, file)){};
    std::size_t boxHeader = 0;
    // Without a rewritten header, the full level count stays declared and dropped packets become
    // padding. The output is then a JP2 file: everything before jp2c is copied, and a placeholder
    // box header is filled in at the end.
    if (!rewritten) {
        s.addFile(0, l.box);
        boxHeader = s.segments_.size();
        s.addBytes(std::string(8, '\0'));  // the jp2c box header, once the length is known
    }
    const std::uint64_t codestreamStart = s.size_;
    s.addFile(l.soc, 2);
    for (const auto& [from, to] : l.mainMarkers) {
        const std::string* replaced = nullptr;
        if (rewritten)
            for (const auto& [at, bytes] : *rewritten)
                if (at == from) replaced = &bytes;
        if (replaced) s.addBytes(*replaced);
        else s.addFile(from, to - from);
    }
    // Counters are reset for the second pass over the tile-parts.
    for (auto& [index, t] : tiles) t.listed = 0, t.nextPart = 0;
    for (std::size_t partIndex = 0; partIndex < l.tileParts.size(); ++partIndex) {
        const auto& part = l.tileParts[partIndex];
        if (!inBlock(part.tile)) continue;
        Tile& t = tiles[part.tile];
        // Parts after the last one holding kept packets are left out entirely.
        if (t.nextPart++ >= t.keptParts) continue;  // only packets left out
        const bool last = t.nextPart == t.keptParts;
        // The packets kept, as ranges of the file; those of precincts away from the window
        // become empty packets.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> body;  // [from, to); to 0: empty
        std::uint64_t bodyBytes = 0, at = part.data, inPart = 0;
        for (auto n : part.packets) {
            // Stops at the first packet beyond the kept count.
            if (t.listed + inPart >= t.kept) break;
            const bool wanted = !near || (*near)[partIndex][inPart];
            if (!wanted) {
                body.emplace_back(0, 0);
                bodyBytes += emptyPacket.size();
            } else if (!body.empty() && body.back().second == at) {
                body.back().second += n;
                bodyBytes += n;
            } else {
                body.emplace_back(at, at + n);
                bodyBytes += n;
            }
            at += n;
            ++inPart;
        }
        t.listed += part.packets.size();
        std::string padding;
        // In the last kept part, one empty packet stands in for each dropped packet, so the tile
        // keeps its full packet count.
        if (last && !rewritten)
            for (std::uint64_t k = t.kept; k < t.packets; ++k) padding += emptyPacket;
        // 12 bytes of SOT segment, 2 of SOD, plus the copied markers.
        std::uint64_t headerBytes = 12 + 2;
        for (const auto& [from, to] : part.markers) headerBytes += to - from;
        const std::uint64_t psot = headerBytes + bodyBytes + padding.size();
        if (psot > 0xFFFFFFFFu) return std::nullopt;
        std::string sot("\xFF\x90\x00\x0A", 4);
        sot += static_cast<char>(part.tile >> 8);
        sot += static_cast<char>(part.tile & 0xFF);
        sot += bigEndian32(psot);
        sot += static_cast<char>(part.part);
        // The part count becomes keptParts when the original gave one. A count of 0 stays 0.
        sot += static_cast<char>(part.parts ? t.keptParts : 0);
        s.addBytes(std::move(sot));
        for (const auto& [from, to] : part.markers) s.addFile(from, to - from);
        s.addBytes("\xFF\x93");
        for (const auto& [from, to] : body) {
            if (to == 0) s.addBytes(emptyPacket);
            else s.addFile(from, to - from);
        }
        s.addBytes(std::move(padding));
    }
    s.addBytes("\xFF\xD9");
    const std::uint64_t codestreamLength = s.size_ - codestreamStart;
    // Refused if the length would not fit the 32-bit box length, or the stream would come out
    // larger than the original file.
    if (codestreamLength + 8 > 0xFFFFFFFFu || codestreamLength > fileSize) return std::nullopt;
    // A rewritten header yields a bare codestream with discard fewer levels. Otherwise the
    // placeholder gets the codestream length plus the box's own 8 bytes.
    if (rewritten) s.dropped_ = discard;
    else s.segments_[boxHeader].bytes = bigEndian32(codestreamLength + 8) + "jp2c";
    return s;
}

// Copies up to n bytes of the assembled stream starting at at, across segments, from literal bytes
// or from the file. Answers the byte count, 0 at or past the end, and -1 on a failed file read.
// hint carries a segment index from one call to the next.
long long ReducedStream::read(const ByteSource& file, std::uint64_t at, void* out, std::size_t n,
                              std::size_t& hint) const {
    if (at >= size_) return 0;
    // Reads run forward: try the segment of the last read first.
    std::size_t i = hint < segments_.size() && segments_[hint].start <= at ? hint : 0;
    // When the hinted segment does not hold at, upper_bound finds the last segment starting at or
    // before it. The first segment starts at 0, so the index never falls before the first.
    if (!(segments_[i].start <= at && at < segments_[i].start + segments_[i].length)) {
        auto it = std::upper_bound(segments_.begin(), segments_.end(), at,
                                   [](std::uint64_t a, const Segment& s) { return a < s.start; });
        i = static_cast<std::size_t>(it - segments_.begin()) - 1;
    }
    auto* p = static_cast<char*>(out);
    std::size_t done = 0;
    for (; i < segments_.size() && done < n; ++i) {
        const Segment& s = segments_[i];
        const std::uint64_t from = at + done - s.start;
        if (from >= s.length) continue;
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(s.length - from, n - done));
        // A segment with bytes is literal, since addBytes never stores an empty one. Otherwise it
        // is a range of the file.
        if (!s.bytes.empty()) std::memcpy(p + done, s.bytes.data() + from, take);
        else if (!file.read(s.fileOffset + from, p + done, take)) return -1;
        done += take;
        hint = i;
    }
    return static_cast<long long>(done);
}

}  // namespace ov
