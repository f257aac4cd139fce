/*
 * Writes a single-component grey JP2 file through OpenJPEG, one tile at a time. encodeJp2 first
 * checks the options, clamps the tile size to the image and builds the coding parameters and a
 * sample-less image header. It then sets up the codec and opens the file through a FileSink, whose
 * write, skip and seek callbacks keep the system's errno. Between opj_start_compress and
 * opj_end_compress, writeTiles asks the source for each tile, narrows the samples to 1, 2 or 4
 * bytes and hands them over. Every failure goes through one lambda, which closes the descriptor,
 * removes the file at the path and adds the captured reason.
 */
#include "image/jp2_encoder.h"

#include <fcntl.h>
#include <openjpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "common/status.h"
#include "image/openjpeg_handles.h"

namespace ov {

namespace {

// v & (v - 1) clears the lowest set bit, so it is zero only when a single bit is set: 64 & 63 = 0,
// but 48 & 47 = 32; zero and negatives fail first.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The file as OpenJPEG writes it, through our own descriptor, so that the system's reason for a
// refused write (a full disk) is kept for the message; OpenJPEG only knows that it failed.
struct FileSink {
    int fd = -1;
    int error = 0;  // errno of the first failed write or seek
    // fd is -1 until open succeeds; the fail path and the final close exchange it back to -1, so
    // the destructor never closes a descriptor twice.
    ~FileSink() {
        if (fd >= 0) ::close(fd);
    }
};

// write may store fewer bytes than asked, so this loops until all n are written and retries on
// EINTR; a zero return carries no errno, hence EIO. The (OPJ_SIZE_T)-1 answer is how OpenJPEG is
// told the write failed.
OPJ_SIZE_T sinkWrite(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* f = static_cast<FileSink*>(user);
    const char* bytes = static_cast<const char*>(buffer);
    for (OPJ_SIZE_T done = 0; done < n;) {
        const ssize_t w = ::write(f->fd, bytes + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (!f->error) f->error = w < 0 ? errno : EIO;
            return static_cast<OPJ_SIZE_T>(-1);
        }
        done += static_cast<OPJ_SIZE_T>(w);
    }
    return n;
}
// Only the first errno is kept, in skip and seek as in write, so the earliest cause reaches the
// message.
OPJ_OFF_T sinkSkip(OPJ_OFF_T n, void* user) {
    auto* f = static_cast<FileSink*>(user);
    if (::lseek(f->fd, static_cast<off_t>(n), SEEK_CUR) < 0) {
        if (!f->error) f->error = errno;
        return -1;
    }
    return n;
}
OPJ_BOOL sinkSeek(OPJ_OFF_T pos, void* user) {
    auto* f = static_cast<FileSink*>(user);
    if (::lseek(f->fd, static_cast<off_t>(pos), SEEK_SET) < 0) {
        if (!f->error) f->error = errno;
        return OPJ_FALSE;
    }
    return OPJ_TRUE;
}

// Refuses bad options before any file is created: code blocks of 64x64 = 4096 samples pass, but
// 128x64 = 8192 fails although both sides are powers of two. The !(ratio > 1) form also rejects
// NaN.
Status checkOptions(int width, int height, const Jp2EncodeOptions& o) {
    auto bad = [](const char* why) { return Status::failure(why); };
    if (width <= 0 || height <= 0) return bad("the image must have at least one sample");
    if (o.precision < 1 || o.precision > 31) return bad("precision must be 1 to 31 bits");
    if (o.levels < 0 || o.levels > 32) return bad("the number of wavelet levels must be 0 to 32");
    if (o.tileWidth < 0 || o.tileHeight < 0) return bad("tile sizes must not be negative");
    if ((o.tileWidth == 0) != (o.tileHeight == 0)) return bad("give both tile sizes or neither");
    if (!o.lossless && !(o.compressionRatio > 1))
        return bad("a lossy compression ratio must exceed 1");
    if (!isPowerOfTwo(o.codeBlockWidth) || !isPowerOfTwo(o.codeBlockHeight) ||
        o.codeBlockWidth < 4 || o.codeBlockHeight < 4 || o.codeBlockWidth > 1024 ||
        o.codeBlockHeight > 1024 || o.codeBlockWidth * o.codeBlockHeight > 4096)
        return bad("code-block sizes must be powers of two from 4 to 1024, at most 4096 samples");
    // encoderParameters copies the precincts into OpenJPEG's fixed-size prcw_init/prch_init
    // arrays, so the count must fit them.
    if (o.precincts.size() > OPJ_J2K_MAXRLVLS) return bad("too many precinct sizes");
    for (auto [pw, ph] : o.precincts)
        if (!isPowerOfTwo(pw) || !isPowerOfTwo(ph))
            return bad("precinct sizes must be powers of two");
    return {};
}

// The coding parameters for tiles of tw x th samples.
opj_cparameters_t encoderParameters(const Jp2EncodeOptions& o, int tw, int th) {
    // One quality layer; rate 0 asks for lossless coding, and irreversible = 1 selects the 9/7
    // wavelet. numresolution is levels + 1 after codableWaveletLevels has lowered the levels to
    // fit the tile. With one component there is no colour transform. Tiling is always on from
    // origin 0,0, even when one tile covers the image.
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.tcp_numlayers = 1;
    p.tcp_rates[0] = o.lossless ? 0.0f : static_cast<float>(o.compressionRatio);
    p.cp_disto_alloc = 1;
    p.irreversible = o.lossless ? 0 : 1;
    p.numresolution = codableWaveletLevels(o.levels, tw, th) + 1;
    p.cblockw_init = o.codeBlockWidth;
    p.cblockh_init = o.codeBlockHeight;
    p.tcp_mct = 0;
    p.cp_tx0 = 0;
    p.cp_ty0 = 0;
    p.tile_size_on = OPJ_TRUE;
    p.cp_tdx = tw;
    p.cp_tdy = th;
    if (!o.precincts.empty()) {
        // Bit 0 of csty tells OpenJPEG that precinct sizes are user-given; res_spec counts the
        // entries, highest resolution first.
        p.csty |= 0x01;
        p.res_spec = static_cast<int>(o.precincts.size());
        for (std::size_t i = 0; i < o.precincts.size(); ++i) {
            p.prcw_init[i] = o.precincts[i].first;
            p.prch_init[i] = o.precincts[i].second;
        }
    }
    return p;
}

// The one grey component of width x height samples, with no sample data yet (the tiles bring
// it).
std::unique_ptr<opj_image_t, ImageDeleter> greyImage(int width, int height,
                                                     const Jp2EncodeOptions& o) {
    // The component gets no sample buffer, because opj_write_tile supplies each tile's data; the
    // image extent is set explicitly to 0..width, 0..height.
    opj_image_cmptparm_t cp;
    std::memset(&cp, 0, sizeof cp);
    cp.dx = cp.dy = 1;
    cp.w = static_cast<OPJ_UINT32>(width);
    cp.h = static_cast<OPJ_UINT32>(height);
    cp.prec = static_cast<OPJ_UINT32>(o.precision);
    cp.sgnd = o.isSigned ? 1 : 0;
    std::unique_ptr<opj_image_t, ImageDeleter> image(
        opj_image_tile_create(1, &cp, OPJ_CLRSPC_GRAY));
    if (image) {
        image->x0 = 0;
        image->y0 = 0;
        image->x1 = static_cast<OPJ_UINT32>(width);
        image->y1 = static_cast<OPJ_UINT32>(height);
    }
    return image;
}

// Sets up the codec for the image: parameters, optional markers, worker threads.
Status setUpCodec(opj_codec_t* codec, opj_cparameters_t& p, opj_image_t* image,
                  const Jp2EncodeOptions& o) {
    if (!opj_setup_encoder(codec, &p, image)) return Status::failure("encoder set-up refused");
    // The extra options form a null-terminated list of strings, so nullptr is appended last.
    std::vector<const char*> extra;
    if (o.plt) extra.push_back("PLT=YES");
    if (o.tlm) extra.push_back("TLM=YES");
    if (!extra.empty()) {
        extra.push_back(nullptr);
        if (!opj_encoder_set_extra_options(codec, extra.data()))
            return Status::failure("PLT/TLM markers refused");
    }
    // hardware_concurrency may answer 0, so at least one thread is asked for.
    int threads = o.threads > 0
                      ? o.threads
                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    opj_codec_set_threads(codec, threads);  // older builds refuse: then one thread
    return {};
}

// The tiles one after the other, each asked from the source and handed to the codec in the
// width OpenJPEG expects for the precision (1, 2 or 4 bytes per sample).
Status writeTiles(opj_codec_t* codec, opj_stream_t* stream, int width, int height, int tw, int th,
                  int precision, const Jp2SampleSource& source, const Jp2Progress& progress) {
    // Ceiling division: width 1000 with tw 256 gives 4 columns, the last 1000 - 768 = 232 wide.
    // Tiles are numbered row by row from the top left, the order this loop writes them.
    const int tilesX = (width + tw - 1) / tw;
    const int tilesY = (height + th - 1) / th;
    const int total = tilesX * tilesY;
    // Precision 12 gives 2 bytes and precision 20 gives 4. Both buffers are reused across tiles,
    // and an allocation failure is turned into a message rather than thrown.
    const int bytesPerSample = precision <= 8 ? 1 : precision <= 16 ? 2 : 4;
    std::vector<std::int32_t> samples;
    std::vector<unsigned char> packed;
    for (int t = 0; t < total; ++t) {
        const int x = (t % tilesX) * tw, y = (t / tilesX) * th;
        const int w = std::min(tw, width - x), h = std::min(th, height - y);
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        try {
            samples.resize(n);
            if (bytesPerSample != 4) packed.resize(n * bytesPerSample);
        } catch (const std::bad_alloc&) {
            return Status::failure("out of memory for a tile of " + std::to_string(w) + " x " +
                                   std::to_string(h));
        }
        // An empty message from the source is replaced, so the failure always says something.
        if (auto filled = source(x, y, w, h, samples.data()); !filled)
            return Status::failure(filled.error().empty() ? "the sample source failed"
                                                          : filled.error());
        unsigned char* data;
        // The casts keep the low bits, so a signed sample keeps its two's-complement pattern in 1
        // or 2 bytes. At 4 bytes the source's buffer is passed as it is, which is why packed is
        // not sized for it.
        if (bytesPerSample == 1) {
            for (std::size_t i = 0; i < n; ++i) packed[i] = static_cast<unsigned char>(samples[i]);
            data = packed.data();
        } else if (bytesPerSample == 2) {
            auto* d = reinterpret_cast<std::uint16_t*>(packed.data());
            for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint16_t>(samples[i]);
            data = packed.data();
        } else {
            data = reinterpret_cast<unsigned char*>(samples.data());
        }
        if (!opj_write_tile(codec, static_cast<OPJ_UINT32>(t), data,
                            static_cast<OPJ_UINT32>(n * bytesPerSample), stream))
            return Status::failure("cannot write tile " + std::to_string(t));
        // Progress runs only after the tile is written; answering false ends in "cancelled", and
        // the fail path then removes the file.
        if (progress && !progress(t + 1, total)) return Status::failure("cancelled");
    }
    return {};
}

}  // namespace

// For levels 5 on a 20 x 100 tile: 32 > 20 lowers it to 4, and 16 fits, so 4 levels.
int codableWaveletLevels(int levels, int tileWidth, int tileHeight) {
    while (levels > 0 && ((1 << levels) > tileWidth || (1 << levels) > tileHeight)) --levels;
    return levels;
}

Result<std::uint64_t> encodeJp2(const std::string& path, int width, int height,
                                const Jp2EncodeOptions& o, const Jp2SampleSource& source,
                                const Jp2Progress& progress) {
    if (auto options = checkOptions(width, height, o); !options)
        return Result<std::uint64_t>::failure("cannot encode " + path + ": " + options.error());

    // A zero tile side means one tile spanning the image; a larger one shrinks to the image.
    const int tw = o.tileWidth ? std::min(o.tileWidth, width) : width;
    const int th = o.tileHeight ? std::min(o.tileHeight, height) : height;
    opj_cparameters_t p = encoderParameters(o, tw, th);
    auto image = greyImage(width, height, o);
    if (!image) return Result<std::uint64_t>::failure("cannot encode " + path + ": out of memory");

    // captureCodecErrors appends OpenJPEG's errors to message, which is declared before codec so
    // that it outlives it. fail replaces message with the errno text when the sink recorded one.
    std::string message;
    FileSink sink;
    // fail removes whatever is at path, whichever step failed, and ignores any error from that
    // removal.
    auto fail = [&](std::string what) {
        // The system's reason says more than OpenJPEG's "error on writing stream".
        if (sink.error) message = std::strerror(sink.error);
        if (sink.fd >= 0) ::close(std::exchange(sink.fd, -1));
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (!message.empty()) what += ": " + message;
        return Result<std::uint64_t>::failure("cannot encode " + path + ": " + what);
    };

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!codec) return fail("OpenJPEG has no JP2 encoder");
    captureCodecErrors(codec.get(), message);
    if (auto ready = setUpCodec(codec.get(), p, image.get(), o); !ready) return fail(ready.error());
    // O_TRUNC overwrites an existing file; the 0666 mode is then narrowed by the umask.
    sink.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (sink.fd < 0) {
        sink.error = errno;
        return fail("cannot create the file");
    }
    // An output stream; the sink is passed with no free function, because it lives on this stack
    // and owns the descriptor.
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(
        opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream) return fail("out of memory");
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), sinkWrite);
    opj_stream_set_skip_function(stream.get(), sinkSkip);
    opj_stream_set_seek_function(stream.get(), sinkSeek);
    if (!opj_start_compress(codec.get(), image.get(), stream.get())) return fail("cannot start");
    if (auto tiles = writeTiles(codec.get(), stream.get(), width, height, tw, th, o.precision,
                                source, progress);
        !tiles)
        return fail(tiles.error());
    if (!opj_end_compress(codec.get(), stream.get())) return fail("cannot finish the codestream");
    // The stream is released before its descriptor is closed. Errors from close are reported,
    // since a delayed write failure can surface there.
    stream.reset();
    if (::close(std::exchange(sink.fd, -1)) != 0) {
        sink.error = errno;
        return fail("cannot close the file");
    }
    std::error_code ec;
    // The answer is the size the filesystem reports for the finished file.
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot read back the file size");
    return static_cast<std::uint64_t>(size);
}

}  // namespace ov
