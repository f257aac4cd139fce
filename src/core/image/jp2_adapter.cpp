// The OpenJPEG adapter: the static calls of Jp2Adapter and the reader behind them.
#include "image/jp2_adapter.h"

#include <fcntl.h>
#include <malloc.h>
#include <openjpeg.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/status.h"
#include "image/codestream_layout.h"
#include "image/jp2_reader.h"
#include "image/openjpeg_handles.h"

namespace ov {

namespace {

// Every fresh 4 KiB page of a decode costs a page fault, and a thread's malloc arena grows a
// page at a time (a system call each, thousands per decode, that hold up the other threads'
// page faults); on a virtual machine a fault costs several microseconds, so that zeroing the
// 8 MiB of a 1920 x 1080 window took longer than decoding a tile. A heap grown once by this
// much, marked for transparent huge pages where the kernel offers them on request, and given
// back to its arena serves a decode without either. Pages never touched cost no memory.
constexpr std::size_t kMainHeapBytes = std::size_t(64) << 20;    // the window's buffers
constexpr std::size_t kWorkerHeapBytes = std::size_t(24) << 20;  // one tile's part of it

void prepareHeap(std::size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) return;
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(huge - 1);
    // Advice only: without transparent huge pages it changes nothing.
    if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(p);
}

// Freed decode buffers are kept in the heap instead of being returned to the system: every
// decode allocates the compressed data of each tile it touches and its samples again, and
// fresh pages from the system cost more than the decode itself. Large blocks therefore come
// from the heap, not from mmap, and up to 1 GiB of freed heap is kept for the next decode
// (process-wide; set once, with the heap of the thread that decodes first grown for it).
void keepFreedMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
        prepareHeap(kMainHeapBytes);
    });
}

std::uint32_t ceilDiv(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(a) + b - 1) / b);
}
std::int64_t ceilDivPow2(std::int64_t a, int d) { return (a + (std::int64_t{1} << d) - 1) >> d; }

std::uint64_t physicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0) return 4ull << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

// Below this many samples of a tile at the decoded resolution, OpenJPEG's worker threads wait
// on each other longer than they work (a 200,000-trace overview decodes twice as fast alone).
constexpr std::uint64_t samplesPerTileForThreads = 65536;

// Precincts within this many samples of a window, in each band's coordinates, are read for it:
// OpenJPEG decodes the code-blocks within 2 (5/3) or 3 (9/7) samples of the window in every
// band.
constexpr int kWindowMargin = 16;

// A single-tile image's opened codestream is kept for the next decode only up to this size:
// OpenJPEG keeps the tile's compressed data with it.
constexpr std::uint64_t keptCodestreamBytes = std::uint64_t(256) << 20;

// Even the most compressed real section stores more than a bit per thousand samples (lossy
// seismic rarely goes below 0.1 bit per sample); small images pass whatever their file size.
constexpr std::uint64_t kSamplesPerFileByte = 1024;
constexpr std::uint64_t kAlwaysPlausibleSamples = std::uint64_t(1) << 24;

// OpenJPEG sets up the coding structures of every tile a decode touches, whole, whatever the
// region and level: about this many bytes per code-block (measured with OpenJPEG 2.5 on single
// tiles of 40 x 16M and 100000 x 100000 samples, 64 x 64 code-blocks).
constexpr std::uint64_t kOpenJpegBytesPerCodeBlock = 400;

}  // namespace

// Jp2Reader::Impl keeps an opened codestream from one decode to the next, so its types are
// named outside the anonymous namespace (a class may not hold a member of file-local type).
namespace jp2session {

// What OpenJPEG reads: the file as it is, or a reduced stream of it.
struct StreamSource {
    const ByteSource* file = nullptr;
    const ReducedStream* reduced = nullptr;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t bytesRead = 0;
    std::size_t hint = 0;  // the reduced stream's segment of the last read
};

OPJ_SIZE_T sourceRead(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<StreamSource*>(user);
    if (s->offset >= s->size) return static_cast<OPJ_SIZE_T>(-1);
    long long got;
    if (s->reduced) {
        got = s->reduced->read(*s->file, s->offset, buffer, n, s->hint);
    } else {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, s->size - s->offset));
        ssize_t r;
        do {
            r = ::pread(s->file->fd(), buffer, want, static_cast<off_t>(s->offset));
        } while (r < 0 && errno == EINTR);
        got = r;
    }
    if (got <= 0) return static_cast<OPJ_SIZE_T>(-1);
    s->offset += static_cast<std::uint64_t>(got);
    s->bytesRead += static_cast<std::uint64_t>(got);
    return static_cast<OPJ_SIZE_T>(got);
}
OPJ_OFF_T sourceSkip(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<StreamSource*>(user);
    if (n < 0 && static_cast<std::uint64_t>(-n) > s->offset) return -1;
    s->offset += static_cast<std::uint64_t>(n);
    return n;
}
OPJ_BOOL sourceSeek(OPJ_OFF_T pos, void* user) {
    auto* s = static_cast<StreamSource*>(user);
    if (pos < 0) return OPJ_FALSE;
    s->offset = static_cast<std::uint64_t>(pos);
    return OPJ_TRUE;
}

// An opened codestream: codec, stream and the header read.
struct Session {
    StreamSource source;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec;
    std::unique_ptr<opj_stream_t, StreamDeleter> stream;
    std::unique_ptr<opj_image_t, ImageDeleter> image;
    std::string message;
    int discard = -1;
    int threads = 0;

    std::string failure(const std::string& name, const std::string& what) const {
        std::string m = "cannot decode " + name + ": " + what;
        if (!message.empty()) m += " (" + message + ")";
        return m;
    }
};

// Opens the source and reads the main header.
Status openSession(Session& s, const std::string& name, int threads) {
    auto fail = [&](const std::string& what) { return Status::failure(s.failure(name, what)); };
    // A stream without levels is a bare codestream.
    const bool bare = s.source.reduced && s.source.reduced->droppedLevels() > 0;
    s.codec.reset(opj_create_decompress(bare ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!s.codec) return fail("OpenJPEG has no JP2 decoder");
    captureCodecErrors(s.codec.get(), s.message);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(s.codec.get(), &params)) return fail("decoder set-up refused");
    // Worker threads must be set before the header is read, or OpenJPEG ignores them.
    s.threads = threads;
    if (threads > 1) opj_codec_set_threads(s.codec.get(), threads);

    // A 4 KiB buffer: OpenJPEG fills its whole buffer to read the SOT marker after each tile it
    // skips (a decode of one tile of a line of 400 tiles read 25 MiB with 64 KiB), and reads the
    // data of a tile-part straight into its own memory whatever the buffer.
    s.stream.reset(opj_stream_create(4 * 1024, OPJ_TRUE));
    if (!s.stream) return fail("out of memory");
    opj_stream_set_user_data(s.stream.get(), &s.source, nullptr);
    opj_stream_set_user_data_length(s.stream.get(), s.source.size);
    opj_stream_set_read_function(s.stream.get(), sourceRead);
    opj_stream_set_skip_function(s.stream.get(), sourceSkip);
    opj_stream_set_seek_function(s.stream.get(), sourceSeek);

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
    const std::uint64_t fileSize = s.source.file->size();
    const std::uint64_t claimed =
        std::uint64_t(image->x1 - image->x0) * std::uint64_t(image->y1 - image->y0);
    if (claimed > std::max(kAlwaysPlausibleSamples, kSamplesPerFileByte * fileSize))
        return Status::failure("cannot decode " + name + ": its codestream claims an image of " +
                               std::to_string(image->x1 - image->x0) + " x " +
                               std::to_string(image->y1 - image->y0) +
                               " samples, far more than a file of " + std::to_string(fileSize) +
                               " bytes can hold: the file is damaged");
    return {};
}

}  // namespace jp2session

using jp2session::openSession;
using jp2session::Session;

namespace {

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
        // Precinct sizes are given only with the coding style's flag; 2^15 otherwise. OpenJPEG
        // 2.5 answers 0 for the precincts of some resolutions of a file that gives them all:
        // such a size is not known, and reckoning code-blocks of one sample from it would refuse
        // every decode of a long line.
        const bool given = (t.csty & 0x01) != 0;
        OPJ_UINT32 pw = given && t.prcw[r] > 0 ? std::min<OPJ_UINT32>(t.prcw[r], 15) : 15;
        OPJ_UINT32 ph = given && t.prch[r] > 0 ? std::min<OPJ_UINT32>(t.prch[r], 15) : 15;
        if (r > 0) pw -= pw > 0, ph -= ph > 0;
        const OPJ_UINT32 cw = std::min(t.cblkw, pw), ch = std::min(t.cblkh, ph);
        if (r == 0) blocks += count(rw, cw) * count(rh, ch);
        else blocks += 3 * count((rw + 1) / 2, cw) * count((rh + 1) / 2, ch);
    }
    return blocks;
}

Jp2Region canvasOf(const opj_image_t* image) {
    return {static_cast<std::int32_t>(image->x0), static_cast<std::int32_t>(image->y0),
            static_cast<std::int32_t>(image->x1 - image->x0),
            static_cast<std::int32_t>(image->y1 - image->y0)};
}

Jp2Region componentOf(const opj_image_t* image) {
    const opj_image_comp_t& c = image->comps[0];
    const auto cx0 = ceilDiv(image->x0, c.dx), cy0 = ceilDiv(image->y0, c.dy);
    return {static_cast<std::int32_t>(cx0), static_cast<std::int32_t>(cy0),
            static_cast<std::int32_t>(ceilDiv(image->x1, c.dx) - cx0),
            static_cast<std::int32_t>(ceilDiv(image->y1, c.dy) - cy0)};
}

using Sink = std::function<bool(const opj_image_comp_t&, std::size_t count)>;

}  // namespace

struct Jp2Reader::Impl {
    // A region on the canvas, clipped to it: [x0, x1) x [y0, y1).
    struct Area {
        std::int64_t x0, y0, x1, y1;
    };

    ByteSource file;
    std::string name;
    std::optional<Jp2Info> info;
    std::optional<CodestreamLayout> layout;
    std::map<int, std::optional<ReducedStream>> reduced;  // per level; none: read it all
    std::unique_ptr<Session> kept;
    // Bytes OpenJPEG's coding structures take for a decode: those of the largest tile (they
    // are reused from tile to tile).
    std::uint64_t codingBytes = 0;
    LastDecode last;
    bool readEverything = false;
    bool packetHeadersRead = false;
    std::optional<ReducedStream> windowed;  // the last decode's, when it had one

    Impl(int fd, std::string n) : file(fd, sizeOf(fd)), name(std::move(n)) {}

    static std::uint64_t sizeOf(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }

    const CodestreamLayout* codestreamLayout() {
        if (!layout) layout = CodestreamLayout::read(file);
        return layout ? &*layout : nullptr;
    }

    Result<Jp2Info> readInfo() {
        if (info) return *info;
        Session s;
        s.source.file = &file;
        s.source.size = file.size();
        if (auto opened = openSession(s, name, 1); !opened)
            return Result<Jp2Info>::failure(opened.error());
        const opj_image_t* image = s.image.get();
        const opj_image_comp_t& c = image->comps[0];
        Jp2Info i;
        i.isSigned = c.sgnd != 0;
        i.precision = static_cast<std::int32_t>(c.prec);
        i.components = static_cast<std::int32_t>(image->numcomps);
        i.canvas = canvasOf(image);
        i.component = componentOf(image);
        opj_codestream_info_v2_t* cstr = opj_get_cstr_info(s.codec.get());
        int mainLevels = 0;
        if (cstr) {
            i.tilesX = static_cast<std::int32_t>(cstr->tw);
            i.tilesY = static_cast<std::int32_t>(cstr->th);
            i.tileWidth = static_cast<std::int32_t>(cstr->tdx);
            i.tileHeight = static_cast<std::int32_t>(cstr->tdy);
            if (cstr->m_default_tile_info.tccp_info) {
                const opj_tccp_info_t& tccp = cstr->m_default_tile_info.tccp_info[0];
                mainLevels = static_cast<int>(tccp.numresolutions) - 1;
                const std::uint64_t w = std::min<std::uint64_t>(cstr->tdx, image->x1 - image->x0);
                const std::uint64_t h = std::min<std::uint64_t>(cstr->tdy, image->y1 - image->y0);
                codingBytes = codeBlocksPerTile(w, h, tccp) * kOpenJpegBytesPerCodeBlock;
            }
            opj_destroy_cstr_info(&cstr);
        }
        std::optional<int> levels;
        if (const CodestreamLayout* l = codestreamLayout()) levels = l->minimumLevels;
        // OpenJPEG refuses to discard more than the main header codes, even where every tile
        // codes more.
        i.minDwtLevels = std::max(0, levels ? std::min(*levels, mainLevels) : mainLevels);
        info = i;
        return i;
    }

    // The layout with every packet's length: tile-parts without PLT markers take theirs from
    // the packet headers, once (a few small reads).
    const CodestreamLayout* layoutWithPackets() {
        codestreamLayout();
        if (layout && !packetHeadersRead) {
            layout->readPacketHeaders(file);
            packetHeadersRead = true;
        }
        return layout ? &*layout : nullptr;
    }

    // Per tile-part, the packets of the precincts near a window: for files with precincts, and
    // none where it would leave nothing out.
    std::optional<std::vector<std::vector<char>>> precinctsNear(const Area& a) {
        if (readEverything) return std::nullopt;
        const CodestreamLayout* l = layoutWithPackets();
        if (!l || !(l->scod & 0x01)) return std::nullopt;
        auto near = l->packetsNear(a.x0, a.y0, a.x1, a.y1, kWindowMargin);
        if (!near || std::all_of(near->begin(), near->end(), [](const std::vector<char>& part) {
                return std::all_of(part.begin(), part.end(), [](char c) { return c != 0; });
            }))
            return std::nullopt;
        return near;
    }

    // A stream with only the packets of the precincts near a window (precinctsNear) and of the
    // levels kept; none without such precincts. Made for each decode.
    const ReducedStream* windowStream(int discard,
                                      const std::optional<std::vector<std::vector<char>>>& near) {
        windowed.reset();
        if (!near) return nullptr;
        windowed = ReducedStream::make(*layout, discard, file, &*near);
        return windowed ? &*windowed : nullptr;
    }

    const ReducedStream* reducedStream(int discard) {
        if (readEverything || discard <= 0) return nullptr;
        auto it = reduced.find(discard);
        if (it == reduced.end()) {
            const CodestreamLayout* l = layoutWithPackets();
            it = reduced.emplace(discard, l ? ReducedStream::make(*l, discard, file) : std::nullopt)
                     .first;
        }
        return it->second ? &*it->second : nullptr;
    }

    int threadsFor(const Jp2Info& i, const Jp2Region& region, int discard, int requested) const {
        const int most = requested > 0 ? requested : Jp2Adapter::defaultThreads();
        if (most <= 1) return 1;
        const std::int64_t tw = i.tileWidth > 0 ? i.tileWidth : i.canvas.width;
        const std::int64_t th = i.tileHeight > 0 ? i.tileHeight : i.canvas.height;
        const std::uint64_t w =
            static_cast<std::uint64_t>(std::min<std::int64_t>(tw, region.width));
        const std::uint64_t h =
            static_cast<std::uint64_t>(std::min<std::int64_t>(th, region.height));
        return (w >> discard) * (h >> discard) >= samplesPerTileForThreads ? most : 1;
    }

    // A stream that leaves the levels out is decoded whole, at its own (reduced) size.
    int factorOf(const Session& session) const {
        return session.source.reduced && session.source.reduced->droppedLevels() > 0
                   ? 0
                   : session.discard;
    }

    // A session on the file, or on its reduced stream, for decodes at `discard`.
    Result<std::unique_ptr<Session>> newSession(int discard, int threads,
                                                const ReducedStream* stream = nullptr) {
        using R = Result<std::unique_ptr<Session>>;
        auto s = std::make_unique<Session>();
        s->source.file = &file;
        s->source.reduced = stream ? stream : reducedStream(discard);
        s->source.size = s->source.reduced ? s->source.reduced->size() : file.size();
        if (auto opened = openSession(*s, name, threads); !opened)
            return R::failure(opened.error());
        s->discard = discard;
        OPJ_UINT32 comp0 = 0;
        if (!opj_set_decoded_components(s->codec.get(), 1, &comp0, OPJ_FALSE))
            return R::failure(s->failure(name, "cannot restrict to component 0"));
        if (!opj_set_decoded_resolution_factor(s->codec.get(),
                                               static_cast<OPJ_UINT32>(factorOf(*s))))
            return R::failure(
                s->failure(name, "cannot discard " + std::to_string(discard) + " levels"));
        return R(std::move(s));
    }

    // Decodes the area into the session's image, which must come out as `want`.
    Status decodeArea(Session& s, const Area& a, const Jp2Region& want, bool end) {
        const int dropped = s.source.reduced ? s.source.reduced->droppedLevels() : 0;
        opj_image_t* image = s.image.get();
        if (!opj_set_decode_area(s.codec.get(), image,
                                 static_cast<OPJ_INT32>(ceilDivPow2(a.x0, dropped)),
                                 static_cast<OPJ_INT32>(ceilDivPow2(a.y0, dropped)),
                                 static_cast<OPJ_INT32>(ceilDivPow2(a.x1, dropped)),
                                 static_cast<OPJ_INT32>(ceilDivPow2(a.y1, dropped))))
            return Status::failure(s.failure(name, "the region is refused"));
        if (!opj_decode(s.codec.get(), s.stream.get(), image) ||
            (end && !opj_end_decompress(s.codec.get(), s.stream.get())))
            return Status::failure(s.failure(name, "the codestream cannot be decoded"));
        const opj_image_comp_t& c = image->comps[0];
        if (!c.data || c.w != static_cast<OPJ_UINT32>(want.width) ||
            c.h != static_cast<OPJ_UINT32>(want.height))
            return Status::failure(s.failure(name, "the decoded window is " + std::to_string(c.w) +
                                                       " x " + std::to_string(c.h) +
                                                       " instead of " + std::to_string(want.width) +
                                                       " x " + std::to_string(want.height)));
        return {};
    }

    Status give(const opj_image_comp_t& c, std::uint64_t samples, const Sink& sink) const {
        try {
            if (sink(c, samples)) return {};
        } catch (const std::bad_alloc&) {}
        return Status::failure("cannot decode " + name + ": out of memory for the window");
    }

    // Tiles decode independently of each other, but OpenJPEG decodes one tile after the other
    // and shares only each tile's code-blocks among its threads, which wait for each other at
    // every tile: a window across several tiles decodes faster as parts, one tile's share of the
    // window each, taken by threads with a codec of their own. The parts a window cuts from its
    // tiles differ much in size (a 1920-sample window over tiles of 1024 cuts 352, 1024 and 544
    // samples from three columns), so the threads take the largest parts first, each the next
    // one left as it is free, and no thread waits while another works through a column. The
    // samples are the same. As many threads as parts and the memory limit for the coding
    // structures of a tile per thread allow.
    struct Part {
        Area area;
        Jp2Region want;
        ReducedStream::TileBlock block;  // its tiles
        std::int64_t samples() const { return std::int64_t{want.width} * want.height; }
    };

    std::vector<Part> tileParts(const Jp2Info& i, const Area& a, int discard, int threads) {
        std::vector<Part> parts;
        const CodestreamLayout* l = i.tilesX * i.tilesY > 1 ? codestreamLayout() : nullptr;
        if (!l || readEverything || l->xtsiz == 0 || l->ytsiz == 0) return parts;
        auto region = [&](const Area& part) {
            return Jp2Adapter::restrictedRegion(
                i,
                {static_cast<std::int32_t>(part.x0), static_cast<std::int32_t>(part.y0),
                 static_cast<std::int32_t>(part.x1 - part.x0),
                 static_cast<std::int32_t>(part.y1 - part.y0)},
                discard);
        };
        const std::int64_t tx0 = (a.x0 - l->xtosiz) / l->xtsiz;
        const std::int64_t tx1 = (a.x1 - 1 - l->xtosiz) / l->xtsiz;
        const std::int64_t ty0 = (a.y0 - l->ytosiz) / l->ytsiz;
        const std::int64_t ty1 = (a.y1 - 1 - l->ytosiz) / l->ytsiz;
        const std::int64_t columns = tx1 - tx0 + 1, rows = ty1 - ty0 + 1;
        if (columns * rows < 2) return parts;
        // Each codec reads the main header and skips to its first tile: a window over many
        // tiles (a whole line's overview covers hundreds) is decoded in blocks of neighbouring
        // tiles instead, a few per thread, enough for the threads to even out.
        const std::int64_t blocks = std::max<std::int64_t>(2, 4 * std::int64_t{threads});
        const std::int64_t blocksX = std::min(columns, blocks);
        const std::int64_t blocksY = std::min(rows, std::max<std::int64_t>(1, blocks / blocksX));
        std::int64_t total = 0;
        for (std::int64_t by = 0; by < blocksY; ++by)
            for (std::int64_t bx = 0; bx < blocksX; ++bx) {
                const std::int64_t c0 = tx0 + columns * bx / blocksX;
                const std::int64_t c1 = tx0 + columns * (bx + 1) / blocksX;
                const std::int64_t r0 = ty0 + rows * by / blocksY;
                const std::int64_t r1 = ty0 + rows * (by + 1) / blocksY;
                const std::int64_t x = l->xtosiz + c0 * l->xtsiz, y = l->ytosiz + r0 * l->ytsiz;
                const Area part{std::max(a.x0, x), std::max(a.y0, y),
                                std::min(a.x1, l->xtosiz + c1 * std::int64_t{l->xtsiz}),
                                std::min(a.y1, l->ytosiz + r1 * std::int64_t{l->ytsiz})};
                const Jp2Region want = region(part);
                if (want.empty()) continue;
                parts.push_back({part, want,
                                 {static_cast<std::uint64_t>(c0), static_cast<std::uint64_t>(r0),
                                  static_cast<std::uint64_t>(c1), static_cast<std::uint64_t>(r1)}});
                total += parts.back().samples();
            }
        // A part much larger than a thread's share keeps the other threads waiting at the end
        // (a 1920 x 1080 window over tiles of 1024 cuts parts from 0.16 to 0.64 million
        // samples): it is cut into pieces along its longer side, at multiples of 128 samples
        // of the decoded resolution from its tile's origin where they fall (the code-blocks of
        // the finest bands), so that pieces share few code-blocks. Only where component 0 lies
        // on the canvas's own grid.
        const bool plainGrid =
            i.component.width == i.canvas.width && i.component.height == i.canvas.height;
        if (threads > 1 && plainGrid) {
            const std::int64_t share = (total + threads - 1) / threads;
            std::vector<Part> cut;
            for (const Part& p : parts) {
                const std::int64_t k = std::min<std::int64_t>((p.samples() + share - 1) / share,
                                                              threads);
                if (k < 2) {
                    cut.push_back(p);
                    continue;
                }
                const bool acrossX = p.want.width >= p.want.height;
                const std::int64_t from = acrossX ? p.want.x : p.want.y;
                const std::int64_t to = from + (acrossX ? p.want.width : p.want.height);
                // Its first tile's origin, at the decoded resolution.
                const std::int64_t origin = ceilDivPow2(
                    acrossX ? std::max<std::int64_t>(l->xtosiz + p.block.x0 * l->xtsiz, l->xosiz)
                            : std::max<std::int64_t>(l->ytosiz + p.block.y0 * l->ytsiz, l->yosiz),
                    discard);
                std::int64_t previous = from;
                for (std::int64_t j = 1; j <= k; ++j) {
                    std::int64_t b = to;
                    if (j < k) {
                        b = from + (to - from) * j / k;
                        const std::int64_t aligned = origin + (b - origin + 64) / 128 * 128;
                        if (aligned > previous && aligned < to) b = aligned;
                    }
                    if (b <= previous) continue;
                    Part q = p;
                    std::int64_t& lo = acrossX ? q.area.x0 : q.area.y0;
                    std::int64_t& hi = acrossX ? q.area.x1 : q.area.y1;
                    if (previous > from) lo = previous << discard;
                    if (b < to) hi = b << discard;
                    q.want = region(q.area);
                    if (!q.want.empty()) cut.push_back(q);
                    previous = b;
                }
            }
            parts = std::move(cut);
        }
        std::stable_sort(parts.begin(), parts.end(),
                         [](const Part& p, const Part& q) { return p.samples() > q.samples(); });
        return parts;
    }

    int workersFor(std::size_t parts, int threads, std::uint64_t samples, std::uint64_t maxBytes) {
        std::int64_t workers = std::min<std::int64_t>(threads, static_cast<std::int64_t>(parts));
        while (workers > 1 &&
               samples * 8 + static_cast<std::uint64_t>(workers) * codingBytes > maxBytes)
            --workers;
        return static_cast<int>(std::max<std::int64_t>(workers, 1));
    }

    Result<Jp2Region> decodeInParts(const Jp2Info& i, const Area& a, const Jp2Region& want,
                                    int discard, int threads, const std::vector<Part>& parts,
                                    int workers, const Sink& sink) {
        // Each part is read from a stream of its own tiles alone (and of the precincts near the
        // window, and of the levels kept), made by the thread that decodes it; where the file
        // allows no such stream, from one they share, made here.
        const CodestreamLayout* l = readEverything ? nullptr : layoutWithPackets();
        const auto near = precinctsNear(a);
        const ReducedStream* stream = windowStream(discard, near);
        if (!stream) stream = reducedStream(discard);
        std::vector<std::int32_t> samples;
        try {
            samples.resize(static_cast<std::size_t>(want.width) * want.height);
        } catch (const std::bad_alloc&) {
            return Result<Jp2Region>::failure("cannot decode " + name +
                                              ": out of memory for the window");
        }
        std::vector<std::string> errors(parts.size());
        std::vector<std::uint64_t> bytes(parts.size(), 0);
        std::vector<char> partReduced(parts.size(), 0), partDropped = partReduced;
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        const int codecThreads = std::max(1, threads / workers);
        auto work = [&] {
            prepareHeap(kWorkerHeapBytes);
            for (std::size_t k; !failed && (k = next++) < parts.size();) {
                const Part& part = parts[k];
                std::optional<ReducedStream> own;
                if (l)
                    own = ReducedStream::make(*l, discard, file, near ? &*near : nullptr,
                                              &part.block);
                auto s = newSession(discard, codecThreads, own ? &*own : stream);
                if (!s) {
                    errors[k] = s.error();
                    failed = true;
                    return;
                }
                Session& session = **s;
                partReduced[k] = session.source.reduced != nullptr;
                partDropped[k] =
                    session.source.reduced && session.source.reduced->droppedLevels() > 0;
                auto decoded = decodeArea(session, part.area, part.want, true);
                bytes[k] = session.source.bytesRead;
                if (!decoded) {
                    errors[k] = decoded.error();
                    failed = true;
                    return;
                }
                const OPJ_INT32* from = session.image->comps[0].data;
                const Jp2Region& w = part.want;
                for (std::int32_t y = 0; y < w.height; ++y)
                    std::copy(from + static_cast<std::size_t>(y) * w.width,
                              from + static_cast<std::size_t>(y + 1) * w.width,
                              samples.begin() +
                                  static_cast<std::ptrdiff_t>(
                                      static_cast<std::size_t>(y + w.y - want.y) * want.width +
                                      static_cast<std::size_t>(w.x - want.x)));
            }
        };
        {
            std::vector<std::thread> running;
            try {
                for (int k = 1; k < workers; ++k) running.emplace_back(work);
            } catch (const std::system_error&) {
                // No more threads to be had: those running and this one take all the parts.
            }
            work();
            for (auto& t : running) t.join();
        }
        last.threads = threads;
        last.parts = static_cast<int>(parts.size());
        last.workers = workers;
        last.reducedStream = partReduced[0] != 0;
        last.precinctsLeftOut = near.has_value() && (windowed || partReduced[0]);
        last.levelsDropped = partDropped[0] != 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            last.bytesRead += bytes[k];
            if (!errors[k].empty()) return Result<Jp2Region>::failure(errors[k]);
        }
        opj_image_comp_t c{};
        c.w = static_cast<OPJ_UINT32>(want.width);
        c.h = static_cast<OPJ_UINT32>(want.height);
        c.prec = static_cast<OPJ_UINT32>(i.precision);
        c.sgnd = i.isSigned ? 1 : 0;
        c.data = samples.data();
        if (auto given = give(c, samples.size(), sink); !given)
            return Result<Jp2Region>::failure(given.error());
        return want;
    }

    Result<Jp2Region> decode(const Jp2Region& region, int discard, std::uint64_t maxBytes,
                             int requestedThreads, const Sink& sink) {
        keepFreedMemory();
        last = {};
        auto i = readInfo();
        if (!i) return Result<Jp2Region>::failure(i.error());
        if (discard < 0) discard = 0;
        const Jp2Region want = Jp2Adapter::restrictedRegion(*i, region, discard);
        if (want.empty()) return want;
        const std::uint64_t samples =
            static_cast<std::uint64_t>(want.width) * static_cast<std::uint64_t>(want.height);
        if (samples * 8 + codingBytes > maxBytes) {
            std::string why = "cannot decode " + name + ": a window of " +
                              std::to_string(want.width) + " x " + std::to_string(want.height) +
                              " samples needs " +
                              std::to_string((samples * 8 + codingBytes) >> 20) + " MiB";
            if (codingBytes > samples * 8) why += " (most of it for the tiles' coding structures)";
            return Result<Jp2Region>::failure(why + ", more than the " +
                                              std::to_string(maxBytes >> 20) +
                                              " MiB allowed; decode a smaller region or a lower "
                                              "resolution");
        }

        // The area is clipped to the canvas: OpenJPEG refuses one that reaches outside.
        const Jp2Region& canvas = i->canvas;
        const Area area{std::max<std::int64_t>(region.x, canvas.x),
                        std::max<std::int64_t>(region.y, canvas.y),
                        std::min<std::int64_t>(std::int64_t{region.x} + region.width,
                                               std::int64_t{canvas.x} + canvas.width),
                        std::min<std::int64_t>(std::int64_t{region.y} + region.height,
                                               std::int64_t{canvas.y} + canvas.height)};
        const int threads = threadsFor(*i, region, discard, requestedThreads);
        // Parts pay where the window is large, whatever its tiles' size.
        const int most = requestedThreads > 0 ? requestedThreads : Jp2Adapter::defaultThreads();
        if (most > 1 && samples >= samplesPerTileForThreads) {
            const std::vector<Part> parts = tileParts(*i, area, discard, most);
            const int workers = workersFor(parts.size(), most, samples, maxBytes);
            if (workers > 1)
                return decodeInParts(*i, area, want, discard, threads, parts, workers, sink);
        }
        const bool singleTile = i->tilesX * i->tilesY == 1;
        std::unique_ptr<Session> s;
        if (kept && kept->discard == discard && kept->threads == threads &&
            opj_set_decoded_resolution_factor(kept->codec.get(),
                                              static_cast<OPJ_UINT32>(factorOf(*kept)))) {
            s = std::move(kept);
            last.reusedCodestream = true;
        } else {
            const ReducedStream* window = windowStream(discard, precinctsNear(area));
            if (!window) kept.reset();  // a kept one serves decodes of the whole tile later
            auto fresh = newSession(discard, threads, window);
            if (!fresh) return Result<Jp2Region>::failure(fresh.error());
            s = std::move(*fresh);
            last.precinctsLeftOut = window != nullptr;
        }
        last.reducedStream = s->source.reduced != nullptr;
        last.levelsDropped = s->source.reduced && s->source.reduced->droppedLevels() > 0;
        last.threads = threads;
        const std::uint64_t readBefore = s->source.bytesRead;
        auto decoded = decodeArea(*s, area, want, !last.reusedCodestream);
        last.bytesRead = s->source.bytesRead - readBefore;
        if (!decoded) return Result<Jp2Region>::failure(decoded.error());
        if (auto given = give(s->image->comps[0], samples, sink); !given)
            return Result<Jp2Region>::failure(given.error());
        if (singleTile && !readEverything && !last.precinctsLeftOut &&
            s->source.size <= keptCodestreamBytes)
            kept = std::move(s);
        return want;
    }
};

Jp2Reader::Jp2Reader(int fd, std::string name)
    : impl_(std::make_unique<Impl>(fd, std::move(name))) {}

Jp2Reader::Jp2Reader(int fd, std::string name, const Jp2Reader& same)
    : impl_(std::make_unique<Impl>(fd, std::move(name))) {
    impl_->info = same.impl_->info;
    impl_->layout = same.impl_->layout;
    impl_->packetHeadersRead = same.impl_->packetHeadersRead;
    impl_->codingBytes = same.impl_->codingBytes;
}

Jp2Reader::~Jp2Reader() = default;

Result<Jp2Info> Jp2Reader::info() { return impl_->readInfo(); }

Result<Jp2Region> Jp2Reader::decodeNormalised(const Jp2Region& region, int discard,
                                              std::vector<float>& out, std::uint64_t maxBytes,
                                              int threads) {
    if (maxBytes == 0) maxBytes = Jp2Adapter::defaultMemoryLimit();
    return impl_->decode(region, discard, maxBytes, threads,
                         [&out](const opj_image_comp_t& c, std::size_t n) {
                             out.resize(n);
                             const float scale = std::ldexp(1.0f, -static_cast<int>(c.prec));
                             const float shift = c.sgnd ? 0.5f : 0.0f;
                             for (std::size_t i = 0; i < n; ++i)
                                 out[i] = static_cast<float>(c.data[i]) * scale + shift;
                             return true;
                         });
}

Result<Jp2Region> Jp2Reader::decodeSamples(const Jp2Region& region, int discard,
                                           std::vector<std::int32_t>& out, std::uint64_t maxBytes,
                                           int threads) {
    if (maxBytes == 0) maxBytes = Jp2Adapter::defaultMemoryLimit();
    return impl_->decode(region, discard, maxBytes, threads,
                         [&out](const opj_image_comp_t& c, std::size_t n) {
                             out.assign(c.data, c.data + n);
                             return true;
                         });
}

const Jp2Reader::LastDecode& Jp2Reader::lastDecode() const { return impl_->last; }

void Jp2Reader::setReadEverything(bool on) {
    impl_->readEverything = on;
    impl_->kept.reset();
}

void Jp2Reader::forget() {
    const int fd = impl_->file.fd();
    const std::string name = impl_->name;
    const bool everything = impl_->readEverything;
    impl_ = std::make_unique<Impl>(fd, name);
    impl_->readEverything = everything;
}

// ---- one call, one reader ------------------------------------------------------------

namespace {

// Opens the file for one static call: "cannot open PATH: REASON".
template <class F>
auto withReader(const std::string& path, F&& work) -> decltype(work(std::declval<Jp2Reader&>())) {
    using R = decltype(work(std::declval<Jp2Reader&>()));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return R::failure("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return R::failure("cannot open " + path + ": not a regular file");
    }
    R result = [&] {
        Jp2Reader reader(fd, path);
        return work(reader);
    }();
    ::close(fd);
    return result;
}

}  // namespace

std::uint64_t Jp2Adapter::defaultMemoryLimit() {
    return std::min<std::uint64_t>(physicalMemory() / 2, std::uint64_t(768) << 20);
}

int Jp2Adapter::defaultThreads() {
    // The processors this process may run on (taskset, a container's share), not all the
    // machine has: more threads than those only wait for each other.
    static const int n = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int allowed = sched_getaffinity(0, sizeof set, &set) == 0
                                ? CPU_COUNT(&set)
                                : static_cast<int>(std::thread::hardware_concurrency());
        return std::clamp(allowed, 1, 8);
    }();
    return n;
}

Result<Jp2Info> Jp2Adapter::readInfo(const std::string& path) {
    return withReader(path, [](Jp2Reader& r) { return r.info(); });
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
    return withReader(path, [&](Jp2Reader& r) {
        return r.decodeNormalised(region, discard, out, maxBytes, threads);
    });
}

Result<Jp2Region> Jp2Adapter::decodeSamples(const std::string& path, const Jp2Region& region,
                                            int discard, std::vector<std::int32_t>& out,
                                            std::uint64_t maxBytes, int threads) {
    return withReader(path, [&](Jp2Reader& r) {
        return r.decodeSamples(region, discard, out, maxBytes, threads);
    });
}

}  // namespace ov
