#include "image/jp2_adapter.h"

#include <fcntl.h>
#include <malloc.h>
#include <openjpeg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/bytes.h"
#include "common/status.h"
#include "image/openjpeg_handles.h"

namespace ov {

namespace {

// Freed decode buffers are kept in the heap instead of being returned to the system: every
// decode allocates the whole compressed data of each tile it touches (the whole file for a
// single-tile line) and its samples again, and fresh pages from the system cost more than
// the decode itself. Large blocks therefore come from the heap, not from mmap, and up to
// 1 GiB of freed heap is kept for the next decode (process-wide; set once).
void keepFreedMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    });
}

// The file as OpenJPEG reads it: positioned reads through our own offset, so that skipping
// over tiles outside the region costs no read at all.
struct FileSource {
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    ~FileSource() {
        if (fd >= 0) ::close(fd);
    }
};

OPJ_SIZE_T readFn(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* f = static_cast<FileSource*>(user);
    if (f->offset >= f->size) return static_cast<OPJ_SIZE_T>(-1);
    ssize_t r;
    do {
        r = ::pread(f->fd, buffer, n, static_cast<off_t>(f->offset));
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return static_cast<OPJ_SIZE_T>(-1);
    f->offset += static_cast<std::uint64_t>(r);
    return static_cast<OPJ_SIZE_T>(r);
}
OPJ_OFF_T skipFn(OPJ_OFF_T n, void* user) {
    auto* f = static_cast<FileSource*>(user);
    if (n < 0 && static_cast<std::uint64_t>(-n) > f->offset) return -1;
    f->offset += static_cast<std::uint64_t>(n);
    return n;
}
OPJ_BOOL seekFn(OPJ_OFF_T pos, void* user) {
    auto* f = static_cast<FileSource*>(user);
    if (pos < 0) return OPJ_FALSE;
    f->offset = static_cast<std::uint64_t>(pos);
    return OPJ_TRUE;
}

// Even the most compressed real section stores more than a bit per thousand samples (lossy
// seismic rarely goes below 0.1 bit per sample); small images pass whatever their file size.
constexpr std::uint64_t kSamplesPerFileByte = 1024;
constexpr std::uint64_t kAlwaysPlausibleSamples = std::uint64_t(1) << 24;

// OpenJPEG sets up the coding structures of every tile a decode touches, whole, whatever the
// region and level: about this many bytes per code-block (measured with OpenJPEG 2.5 on single
// tiles of 40 x 16M and 100000 x 100000 samples, 64 x 64 code-blocks).
constexpr std::uint64_t kOpenJpegBytesPerCodeBlock = 400;

// An open file with its codec and header read.
struct Session {
    std::unique_ptr<FileSource> file;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec;
    std::unique_ptr<opj_stream_t, StreamDeleter> stream;
    std::unique_ptr<opj_image_t, ImageDeleter> image;
    std::string message;

    std::string failure(const std::string& path, const std::string& what) const {
        std::string m = "cannot decode " + path + ": " + what;
        if (!message.empty()) m += " (" + message + ")";
        return m;
    }
};

// Opens the file and reads the main header.
Status openSession(Session& s, const std::string& path, int threads) {
    auto fail = [&](const std::string& what) { return Status::failure(s.failure(path, what)); };
    s.file = std::make_unique<FileSource>();
    s.file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (s.file->fd < 0) return Status::failure("cannot open " + path + ": " + std::strerror(errno));
    struct stat st;
    if (::fstat(s.file->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Status::failure("cannot open " + path + ": not a regular file");
    s.file->size = static_cast<std::uint64_t>(st.st_size);

    s.codec.reset(opj_create_decompress(OPJ_CODEC_JP2));
    if (!s.codec) return fail("OpenJPEG has no JP2 decoder");
    captureCodecErrors(s.codec.get(), s.message);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(s.codec.get(), &params)) return fail("decoder set-up refused");
    // Worker threads must be set before the header is read, or OpenJPEG ignores them.
    if (threads > 1) opj_codec_set_threads(s.codec.get(), threads);

    // A 64 KiB buffer: the default 1 MiB one re-reads after every skipped tile.
    s.stream.reset(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!s.stream) return fail("out of memory");
    opj_stream_set_user_data(s.stream.get(), s.file.get(), nullptr);
    opj_stream_set_user_data_length(s.stream.get(), s.file->size);
    opj_stream_set_read_function(s.stream.get(), readFn);
    opj_stream_set_skip_function(s.stream.get(), skipFn);
    opj_stream_set_seek_function(s.stream.get(), seekFn);

    opj_image_t* image = nullptr;
    if (!opj_read_header(s.stream.get(), s.codec.get(), &image)) {
        if (image) opj_image_destroy(image);
        return fail("the JPEG 2000 header cannot be read");
    }
    s.image.reset(image);
    if (image->numcomps < 1 || !image->comps) return fail("the image has no component");
    const opj_image_comp_t& c = image->comps[0];
    if (c.prec < 1 || c.prec > 31) return fail("unsupported sample precision");
    if (c.dx == 0 || c.dy == 0) return fail("invalid component subsampling");
    if (image->x1 <= image->x0 || image->y1 <= image->y0) return fail("empty image");
    if (image->x1 > 0x7FFFFFFFu || image->y1 > 0x7FFFFFFFu)
        return fail("image canvas beyond 2^31 samples");
    // A codestream header costs a few bytes whatever image size it states; one that claims far
    // more samples than its file could hold lies (a damaged or forged header), and believing it
    // would only make the decode allocate for an image that is not there.
    const std::uint64_t claimed =
        std::uint64_t(image->x1 - image->x0) * std::uint64_t(image->y1 - image->y0);
    if (claimed > std::max(kAlwaysPlausibleSamples, kSamplesPerFileByte * s.file->size))
        return Status::failure("cannot decode " + path + ": its codestream claims an image of " +
                               std::to_string(image->x1 - image->x0) + " x " +
                               std::to_string(image->y1 - image->y0) +
                               " samples, far more than a file of " + std::to_string(s.file->size) +
                               " bytes can hold: the file is damaged");
    return {};
}

std::uint32_t ceilDiv(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(a) + b - 1) / b);
}
std::int64_t ceilDivPow2(std::int64_t a, int d) { return (a + (std::int64_t{1} << d) - 1) >> d; }

// --- Wavelet levels over the whole codestream -------------------------------------------
// OpenJPEG answers the main header's COD only; a tile-part header may code a tile, or a
// component of it, with fewer levels, and discarding more than those fails the decode.
class MarkerReader {
public:
    MarkerReader(const FileSource& f) : f_(f) {}
    [[nodiscard]] bool read(std::uint64_t at, void* out, std::size_t n) const {
        if (at + n > f_.size || at + n < at) return false;
        return ::pread(f_.fd, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }
    [[nodiscard]] bool u16(std::uint64_t at, std::uint32_t& v) const {
        unsigned char b[2];
        if (!read(at, b, 2)) return false;
        v = readBigEndian<std::uint16_t>(b);
        return true;
    }
    [[nodiscard]] bool u32(std::uint64_t at, std::uint32_t& v) const {
        unsigned char b[4];
        if (!read(at, b, 4)) return false;
        v = readBigEndian<std::uint32_t>(b);
        return true;
    }
    std::uint64_t size() const { return f_.size; }

private:
    const FileSource& f_;
};

struct CodingLevels {
    std::optional<int> cod;
    std::map<std::uint32_t, int> coc;
};

// Reads the levels of one COD or COC segment (body at `at`, `len` bytes) into `levels`.
void readLevels(const MarkerReader& r, std::uint32_t marker, std::uint64_t at, std::uint32_t len,
                std::uint32_t components, CodingLevels& levels) {
    unsigned char b[8] = {};
    if (len < 6 || !r.read(at, b, std::min<std::uint32_t>(len, 8))) return;
    if (marker == 0xFF52) {
        levels.cod = b[5];  // Scod, SGcod (4 bytes), then decomposition levels
    } else if (marker == 0xFF53) {
        const bool wide = components >= 257;
        std::uint32_t comp = wide ? readBigEndian<std::uint16_t>(b) : b[0];
        levels.coc[comp] = b[wide ? 3 : 2];
    }
}

std::optional<int> minimumLevels(const FileSource& f, std::uint64_t socOffset) {
    MarkerReader r(f);
    std::uint32_t v;
    if (!r.u16(socOffset, v) || v != 0xFF4F) return std::nullopt;
    std::uint64_t pos = socOffset + 2;
    std::uint32_t components = 0, tiles = 0;
    CodingLevels main;
    // Main header up to the first SOT.
    for (int guard = 0; guard < 100000; ++guard) {
        std::uint32_t marker, len;
        if (!r.u16(pos, marker) || !r.u16(pos + 2, len) || len < 2) return std::nullopt;
        if (marker == 0xFF90) break;
        if (marker == 0xFF51 && len >= 38) {
            std::uint32_t xs, ys, xo, yo, xt, yt, xto, yto, cs;
            if (!r.u32(pos + 6, xs) || !r.u32(pos + 10, ys) || !r.u32(pos + 14, xo) ||
                !r.u32(pos + 18, yo) || !r.u32(pos + 22, xt) || !r.u32(pos + 26, yt) ||
                !r.u32(pos + 30, xto) || !r.u32(pos + 34, yto) || !r.u16(pos + 38, cs))
                return std::nullopt;
            components = cs;
            if (xt == 0 || yt == 0 || xs <= xto || ys <= yto) return std::nullopt;
            std::uint64_t tx = ceilDiv(xs - xto, xt), ty = ceilDiv(ys - yto, yt);
            tiles = static_cast<std::uint32_t>(std::min<std::uint64_t>(tx * ty, 0xFFFFFFFFu));
        }
        if (marker == 0xFF52 || marker == 0xFF53)
            readLevels(r, marker, pos + 4, len - 2, components, main);
        pos += 2 + len;
    }
    if (!main.cod) return std::nullopt;
    auto effective = [&](const CodingLevels& tile) {
        int m = 255;
        for (std::uint32_t c = 0; c < std::max<std::uint32_t>(components, 1); ++c) {
            int l;
            if (auto it = tile.coc.find(c); it != tile.coc.end()) l = it->second;
            else if (tile.cod) l = *tile.cod;
            else if (auto jt = main.coc.find(c); jt != main.coc.end()) l = jt->second;
            else l = *main.cod;
            m = std::min(m, l);
        }
        return m;
    };
    CodingLevels none;
    const int mainLevels = effective(none);
    // Tile-part headers: SOT, markers up to SOD, then Psot bytes from the SOT.
    std::map<std::uint32_t, CodingLevels> perTile;
    for (int guard = 0; guard < 1000000; ++guard) {
        std::uint32_t marker, len, tile, psot;
        if (!r.u16(pos, marker) || marker != 0xFF90) break;
        if (!r.u16(pos + 2, len) || len != 10 || !r.u16(pos + 4, tile) || !r.u32(pos + 6, psot))
            break;
        std::uint64_t at = pos + 12;
        for (int g = 0; g < 10000; ++g) {
            std::uint32_t m, l;
            if (!r.u16(at, m) || m == 0xFF93) break;
            if (!r.u16(at + 2, l) || l < 2) break;
            if (m == 0xFF52 || m == 0xFF53)
                readLevels(r, m, at + 4, l - 2, components, perTile[tile]);
            at += 2 + l;
        }
        if (psot == 0) break;  // the last tile-part runs to the end of the codestream
        pos += psot;
    }
    int result = (perTile.size() < tiles || tiles == 0) ? mainLevels : 255;
    for (const auto& [tile, levels] : perTile) result = std::min(result, effective(levels));
    return result;
}

// Offset of the codestream (its SOC marker): the contents of the first top-level jp2c box.
// OpenJPEG keeps this to itself until a decode has run.
std::optional<std::uint64_t> codestreamOffset(const FileSource& f) {
    MarkerReader r(f);
    std::uint64_t pos = 0;
    for (int guard = 0; guard < 100000 && pos + 8 <= f.size; ++guard) {
        std::uint32_t len, type;
        if (!r.u32(pos, len) || !r.u32(pos + 4, type)) return std::nullopt;
        std::uint64_t header = 8, total = len;
        if (len == 1) {
            std::uint32_t hi, lo;
            if (!r.u32(pos + 8, hi) || !r.u32(pos + 12, lo)) return std::nullopt;
            header = 16;
            total = (std::uint64_t{hi} << 32) | lo;
        } else if (len == 0) {
            total = f.size - pos;
        }
        if (type == 0x6A703263) return pos + header;  // "jp2c"
        if (total < header) return std::nullopt;
        pos += total;
    }
    return std::nullopt;
}

// The code-blocks of one tile of w x h samples of component 0 over all its resolutions, with
// the main header's coding style: code-blocks are no larger than their precinct (half of it in
// the detail bands).
std::uint64_t codeBlocksPerTile(std::uint64_t w, std::uint64_t h, const opj_tccp_info_t& t) {
    std::uint64_t blocks = 0;
    const int resolutions = static_cast<int>(std::clamp<OPJ_UINT32>(t.numresolutions, 1, 33));
    auto count = [](std::uint64_t span, OPJ_UINT32 log2) {
        return (span + (std::uint64_t{1} << log2) - 1) >> log2;
    };
    for (int r = 0; r < resolutions; ++r) {
        const int shift = resolutions - 1 - r;
        const std::uint64_t rw = ceilDivPow2(std::int64_t(w), shift);
        const std::uint64_t rh = ceilDivPow2(std::int64_t(h), shift);
        // Precinct sizes are given only with the coding style's flag; 2^15 otherwise.
        const bool given = (t.csty & 0x01) != 0;
        OPJ_UINT32 pw = given ? std::min<OPJ_UINT32>(t.prcw[r], 15) : 15;
        OPJ_UINT32 ph = given ? std::min<OPJ_UINT32>(t.prch[r], 15) : 15;
        if (r > 0) pw -= pw > 0, ph -= ph > 0;
        const OPJ_UINT32 cw = std::min(t.cblkw, pw), ch = std::min(t.cblkh, ph);
        if (r == 0) blocks += count(rw, cw) * count(rh, ch);
        else blocks += 3 * count((rw + 1) / 2, cw) * count((rh + 1) / 2, ch);
    }
    return blocks;
}

// Bytes OpenJPEG's coding structures take for a decode of this image: those of its largest
// tile (they are reused from tile to tile).
std::uint64_t codingStructureBytes(const Session& s) {
    opj_codestream_info_v2_t* cstr = opj_get_cstr_info(s.codec.get());
    if (!cstr) return 0;
    std::uint64_t bytes = 0;
    if (cstr->m_default_tile_info.tccp_info) {
        const opj_image_t* image = s.image.get();
        const std::uint64_t w = std::min<std::uint64_t>(cstr->tdx, image->x1 - image->x0);
        const std::uint64_t h = std::min<std::uint64_t>(cstr->tdy, image->y1 - image->y0);
        bytes = codeBlocksPerTile(w, h, cstr->m_default_tile_info.tccp_info[0]) *
                kOpenJpegBytesPerCodeBlock;
    }
    opj_destroy_cstr_info(&cstr);
    return bytes;
}

std::uint64_t physicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0) return 4ull << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

using Sink = std::function<bool(const opj_image_comp_t&, std::size_t count)>;

Result<Jp2Region> decodeRegion(const std::string& path, const Jp2Region& region, int discard,
                               std::uint64_t maxBytes, int threads, const Sink& sink) {
    keepFreedMemory();
    Session s;
    if (auto opened = openSession(s, path, threads > 0 ? threads : Jp2Adapter::defaultThreads());
        !opened)
        return Result<Jp2Region>::failure(opened.error());
    opj_image_t* image = s.image.get();
    Jp2Info info;
    info.canvas = {static_cast<std::int32_t>(image->x0), static_cast<std::int32_t>(image->y0),
                   static_cast<std::int32_t>(image->x1 - image->x0),
                   static_cast<std::int32_t>(image->y1 - image->y0)};
    const opj_image_comp_t& c0 = image->comps[0];
    info.component = {
        static_cast<std::int32_t>(ceilDiv(image->x0, c0.dx)),
        static_cast<std::int32_t>(ceilDiv(image->y0, c0.dy)),
        static_cast<std::int32_t>(ceilDiv(image->x1, c0.dx) - ceilDiv(image->x0, c0.dx)),
        static_cast<std::int32_t>(ceilDiv(image->y1, c0.dy) - ceilDiv(image->y0, c0.dy))};
    if (discard < 0) discard = 0;
    const Jp2Region want = Jp2Adapter::restrictedRegion(info, region, discard);
    if (want.empty()) return want;
    const std::uint64_t samples =
        static_cast<std::uint64_t>(want.width) * static_cast<std::uint64_t>(want.height);
    const std::uint64_t coding = codingStructureBytes(s);
    if (samples * 8 + coding > maxBytes) {
        std::string why = "cannot decode " + path + ": a window of " + std::to_string(want.width) +
                          " x " + std::to_string(want.height) + " samples needs " +
                          std::to_string((samples * 8 + coding) >> 20) + " MiB";
        if (coding > samples * 8) why += " (most of it for the tiles' coding structures)";
        return Result<Jp2Region>::failure(why + ", more than the " +
                                          std::to_string(maxBytes >> 20) +
                                          " MiB allowed; decode a smaller region or a lower "
                                          "resolution");
    }

    OPJ_UINT32 comp0 = 0;
    if (!opj_set_decoded_components(s.codec.get(), 1, &comp0, OPJ_FALSE))
        return Result<Jp2Region>::failure(s.failure(path, "cannot restrict to component 0"));
    if (!opj_set_decoded_resolution_factor(s.codec.get(), static_cast<OPJ_UINT32>(discard)))
        return Result<Jp2Region>::failure(
            s.failure(path, "cannot discard " + std::to_string(discard) + " levels"));
    // The area is clipped to the canvas: OpenJPEG refuses one that reaches outside.
    const std::int64_t ax0 = std::max<std::int64_t>(region.x, image->x0);
    const std::int64_t ay0 = std::max<std::int64_t>(region.y, image->y0);
    const std::int64_t ax1 =
        std::min<std::int64_t>(std::int64_t{region.x} + region.width, image->x1);
    const std::int64_t ay1 =
        std::min<std::int64_t>(std::int64_t{region.y} + region.height, image->y1);
    if (!opj_set_decode_area(s.codec.get(), image, static_cast<OPJ_INT32>(ax0),
                             static_cast<OPJ_INT32>(ay0), static_cast<OPJ_INT32>(ax1),
                             static_cast<OPJ_INT32>(ay1)))
        return Result<Jp2Region>::failure(s.failure(path, "the region is refused"));
    if (!opj_decode(s.codec.get(), s.stream.get(), image) ||
        !opj_end_decompress(s.codec.get(), s.stream.get()))
        return Result<Jp2Region>::failure(s.failure(path, "the codestream cannot be decoded"));
    const opj_image_comp_t& c = image->comps[0];
    if (!c.data || c.w != static_cast<OPJ_UINT32>(want.width) ||
        c.h != static_cast<OPJ_UINT32>(want.height))
        return Result<Jp2Region>::failure(
            s.failure(path, "the decoded window is " + std::to_string(c.w) + " x " +
                                std::to_string(c.h) + " instead of " + std::to_string(want.width) +
                                " x " + std::to_string(want.height)));
    try {
        if (!sink(c, samples))
            return Result<Jp2Region>::failure("cannot decode " + path +
                                              ": out of memory for the window");
    } catch (const std::bad_alloc&) {
        return Result<Jp2Region>::failure("cannot decode " + path +
                                          ": out of memory for the window");
    }
    return want;
}

}  // namespace

std::uint64_t Jp2Adapter::defaultMemoryLimit() {
    return std::min<std::uint64_t>(physicalMemory() / 2, std::uint64_t(768) << 20);
}

int Jp2Adapter::defaultThreads() {
    static const int n = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    return n;
}

Result<Jp2Info> Jp2Adapter::readInfo(const std::string& path) {
    Session s;
    if (auto opened = openSession(s, path, 1); !opened)
        return Result<Jp2Info>::failure(opened.error());
    const opj_image_t* image = s.image.get();
    const opj_image_comp_t& c = image->comps[0];
    Jp2Info info;
    info.isSigned = c.sgnd != 0;
    info.precision = static_cast<std::int32_t>(c.prec);
    info.components = static_cast<std::int32_t>(image->numcomps);
    info.canvas = {static_cast<std::int32_t>(image->x0), static_cast<std::int32_t>(image->y0),
                   static_cast<std::int32_t>(image->x1 - image->x0),
                   static_cast<std::int32_t>(image->y1 - image->y0)};
    const auto cx0 = ceilDiv(image->x0, c.dx), cy0 = ceilDiv(image->y0, c.dy);
    info.component = {static_cast<std::int32_t>(cx0), static_cast<std::int32_t>(cy0),
                      static_cast<std::int32_t>(ceilDiv(image->x1, c.dx) - cx0),
                      static_cast<std::int32_t>(ceilDiv(image->y1, c.dy) - cy0)};
    opj_codestream_info_v2_t* cstr = opj_get_cstr_info(s.codec.get());
    int mainLevels = 0;
    if (cstr) {
        info.tilesX = static_cast<std::int32_t>(cstr->tw);
        info.tilesY = static_cast<std::int32_t>(cstr->th);
        if (cstr->m_default_tile_info.tccp_info)
            mainLevels =
                static_cast<int>(cstr->m_default_tile_info.tccp_info[0].numresolutions) - 1;
    }
    std::optional<int> levels;
    if (auto soc = codestreamOffset(*s.file)) levels = minimumLevels(*s.file, *soc);
    // OpenJPEG refuses to discard more than the main header codes, even where every tile
    // codes more.
    info.minDwtLevels = std::max(0, levels ? std::min(*levels, mainLevels) : mainLevels);
    if (cstr) opj_destroy_cstr_info(&cstr);
    return info;
}

Jp2Region Jp2Adapter::restrictedRegion(const Jp2Info& info, const Jp2Region& region, int discard) {
    if (discard < 0) discard = 0;
    discard = std::min(discard, 31);
    // The region on the canvas, clipped to the image, then mapped to component 0 (its
    // subsampling) and to the reduced resolution, both by ceiling division.
    const std::int64_t x0 = std::max<std::int64_t>(region.x, info.canvas.x);
    const std::int64_t y0 = std::max<std::int64_t>(region.y, info.canvas.y);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{region.x} + region.width,
                                                   std::int64_t{info.canvas.x} + info.canvas.width);
    const std::int64_t y1 = std::min<std::int64_t>(
        std::int64_t{region.y} + region.height, std::int64_t{info.canvas.y} + info.canvas.height);
    // Subsampling of component 0, recovered from its size on the canvas.
    auto sub = [](std::int64_t canvasSpan, std::int64_t compSpan) {
        return compSpan > 0 ? std::max<std::int64_t>(1, (canvasSpan + compSpan - 1) / compSpan) : 1;
    };
    const std::int64_t dx = info.component.width == info.canvas.width
                                ? 1
                                : sub(info.canvas.width, info.component.width);
    const std::int64_t dy = info.component.height == info.canvas.height
                                ? 1
                                : sub(info.canvas.height, info.component.height);
    auto map = [&](std::int64_t a, std::int64_t d) {
        return ceilDivPow2((a + d - 1) / d, discard);
    };
    const std::int64_t rx0 = map(x0, dx), ry0 = map(y0, dy);
    const std::int64_t rx1 = x1 > x0 ? map(x1, dx) : rx0, ry1 = y1 > y0 ? map(y1, dy) : ry0;
    if (rx1 <= rx0 || ry1 <= ry0)  // nothing of the region is left: no samples at all
        return {static_cast<std::int32_t>(rx0), static_cast<std::int32_t>(ry0), 0, 0};
    return {static_cast<std::int32_t>(rx0), static_cast<std::int32_t>(ry0),
            static_cast<std::int32_t>(rx1 - rx0), static_cast<std::int32_t>(ry1 - ry0)};
}

Result<Jp2Region> Jp2Adapter::decodeNormalised(const std::string& path, const Jp2Region& region,
                                               int discard, std::vector<float>& out,
                                               std::uint64_t maxBytes, int threads) {
    if (maxBytes == 0) maxBytes = defaultMemoryLimit();
    return decodeRegion(path, region, discard, maxBytes, threads,
                        [&out](const opj_image_comp_t& c, std::size_t n) {
                            out.resize(n);
                            const float scale = std::ldexp(1.0f, -static_cast<int>(c.prec));
                            const float shift = c.sgnd ? 0.5f : 0.0f;
                            for (std::size_t i = 0; i < n; ++i)
                                out[i] = static_cast<float>(c.data[i]) * scale + shift;
                            return true;
                        });
}

Result<Jp2Region> Jp2Adapter::decodeSamples(const std::string& path, const Jp2Region& region,
                                            int discard, std::vector<std::int32_t>& out,
                                            std::uint64_t maxBytes, int threads) {
    if (maxBytes == 0) maxBytes = defaultMemoryLimit();
    return decodeRegion(path, region, discard, maxBytes, threads,
                        [&out](const opj_image_comp_t& c, std::size_t n) {
                            out.assign(c.data, c.data + n);
                            return true;
                        });
}

}  // namespace ov
