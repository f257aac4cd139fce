#include "image/jp2_encoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "image/openjpeg_handles.h"

namespace ov {

namespace {

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

std::string checkOptions(int width, int height, const Jp2EncodeOptions& o) {
    if (width <= 0 || height <= 0) return "the image must have at least one sample";
    if (o.precision < 1 || o.precision > 31) return "precision must be 1 to 31 bits";
    if (o.levels < 0 || o.levels > 32) return "the number of wavelet levels must be 0 to 32";
    if (o.tileWidth < 0 || o.tileHeight < 0) return "tile sizes must not be negative";
    if ((o.tileWidth == 0) != (o.tileHeight == 0)) return "give both tile sizes or neither";
    if (!o.lossless && !(o.compressionRatio > 1)) return "a lossy compression ratio must exceed 1";
    if (!isPowerOfTwo(o.codeBlockWidth) || !isPowerOfTwo(o.codeBlockHeight) ||
        o.codeBlockWidth < 4 || o.codeBlockHeight < 4 || o.codeBlockWidth > 1024 ||
        o.codeBlockHeight > 1024 || o.codeBlockWidth * o.codeBlockHeight > 4096)
        return "code-block sizes must be powers of two from 4 to 1024, at most 4096 samples";
    if (o.precincts.size() > OPJ_J2K_MAXRLVLS) return "too many precinct sizes";
    for (auto [pw, ph] : o.precincts)
        if (!isPowerOfTwo(pw) || !isPowerOfTwo(ph)) return "precinct sizes must be powers of two";
    return {};
}

}  // namespace

Result<std::uint64_t> encodeJp2(const std::string& path, int width, int height,
                                const Jp2EncodeOptions& o, const Jp2SampleSource& source,
                                const Jp2Progress& progress) {
    if (std::string bad = checkOptions(width, height, o); !bad.empty())
        return Result<std::uint64_t>::failure("cannot encode " + path + ": " + bad);

    const int tw = o.tileWidth ? std::min(o.tileWidth, width) : width;
    const int th = o.tileHeight ? std::min(o.tileHeight, height) : height;
    // OpenJPEG refuses more levels than the smallest tile side allows.
    int levels = o.levels;
    while (levels > 0 && ((1 << levels) > tw || (1 << levels) > th)) --levels;

    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.tcp_numlayers = 1;
    p.tcp_rates[0] = o.lossless ? 0.0f : static_cast<float>(o.compressionRatio);
    p.cp_disto_alloc = 1;
    p.irreversible = o.lossless ? 0 : 1;
    p.numresolution = levels + 1;
    p.cblockw_init = o.codeBlockWidth;
    p.cblockh_init = o.codeBlockHeight;
    p.tcp_mct = 0;
    p.cp_tx0 = 0;
    p.cp_ty0 = 0;
    p.tile_size_on = OPJ_TRUE;
    p.cp_tdx = tw;
    p.cp_tdy = th;
    if (!o.precincts.empty()) {
        p.csty |= 0x01;
        p.res_spec = static_cast<int>(o.precincts.size());
        for (std::size_t i = 0; i < o.precincts.size(); ++i) {
            p.prcw_init[i] = o.precincts[i].first;
            p.prch_init[i] = o.precincts[i].second;
        }
    }

    opj_image_cmptparm_t cp;
    std::memset(&cp, 0, sizeof cp);
    cp.dx = cp.dy = 1;
    cp.w = static_cast<OPJ_UINT32>(width);
    cp.h = static_cast<OPJ_UINT32>(height);
    cp.prec = static_cast<OPJ_UINT32>(o.precision);
    cp.sgnd = o.isSigned ? 1 : 0;
    std::unique_ptr<opj_image_t, ImageDeleter> image(
        opj_image_tile_create(1, &cp, OPJ_CLRSPC_GRAY));
    if (!image) return Result<std::uint64_t>::failure("cannot encode " + path + ": out of memory");
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);

    std::string message;
    auto fail = [&](std::string what) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (!message.empty()) what += ": " + message;
        return Result<std::uint64_t>::failure("cannot encode " + path + ": " + what);
    };

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!codec) return fail("OpenJPEG has no JP2 encoder");
    captureCodecErrors(codec.get(), message);
    if (!opj_setup_encoder(codec.get(), &p, image.get())) return fail("encoder set-up refused");
    std::vector<const char*> extra;
    if (o.plt) extra.push_back("PLT=YES");
    if (o.tlm) extra.push_back("TLM=YES");
    if (!extra.empty()) {
        extra.push_back(nullptr);
        if (!opj_encoder_set_extra_options(codec.get(), extra.data()))
            return fail("PLT/TLM markers refused");
    }
    int threads = o.threads > 0
                      ? o.threads
                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    opj_codec_set_threads(codec.get(), threads);  // older builds refuse: then one thread

    std::unique_ptr<opj_stream_t, StreamDeleter> stream(
        opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE));
    if (!stream) return fail("cannot create the file");
    if (!opj_start_compress(codec.get(), image.get(), stream.get())) return fail("cannot start");

    const int tilesX = (width + tw - 1) / tw;
    const int tilesY = (height + th - 1) / th;
    const int total = tilesX * tilesY;
    const int bytesPerSample = o.precision <= 8 ? 1 : o.precision <= 16 ? 2 : 4;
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
            return fail("out of memory for a tile of " + std::to_string(w) + " x " +
                        std::to_string(h));
        }
        std::string sourceError;
        if (!source(x, y, w, h, samples.data(), sourceError))
            return fail(sourceError.empty() ? "the sample source failed" : sourceError);
        unsigned char* data;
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
        if (!opj_write_tile(codec.get(), static_cast<OPJ_UINT32>(t), data,
                            static_cast<OPJ_UINT32>(n * bytesPerSample), stream.get()))
            return fail("cannot write tile " + std::to_string(t));
        if (progress && !progress(t + 1, total)) return fail("cancelled");
    }
    if (!opj_end_compress(codec.get(), stream.get())) return fail("cannot finish the codestream");
    stream.reset();
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot read back the file size");
    return static_cast<std::uint64_t>(size);
}

}  // namespace ov
