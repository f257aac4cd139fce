#include "segy/segy_converter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "container/jpeg2000_manage.h"
#include "image/jp2_encoder.h"
#include "segy/amplitude_scaling.h"
#include "segy/segy_header_record.h"
#include "segy/segy_image_layout.h"
#include "segy/segy_reader.h"

namespace fs = std::filesystem;

namespace ov {

namespace {

using R = Result<SegyConversion>;

// Removes the temporary file unless the conversion got as far as renaming it.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }
    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::string path_;
};

std::string checkOptions(const SegyConvertOptions& o) {
    if (o.precision < 8 || o.precision > 24) return "the precision must be 8 to 24 bits";
    if (o.levels < -1 || o.levels > 32) return "the number of wavelet levels must be 0 to 32";
    if (o.tileSize != 0 && o.tileSize < 64)
        return "tiles must be at least 64 samples wide (or 0 for one tile)";
    if (!o.lossless && !(o.rate > 0 && o.rate < o.precision))
        return "the rate must lie between 0 and the precision (" + std::to_string(o.precision) +
               " bits per sample)";
    return {};
}

// A temporary file in the output's folder, so that the final rename cannot cross file systems.
Result<std::string> makeTempFile(const fs::path& output) {
    fs::path dir = output.parent_path();
    if (dir.empty()) dir = ".";
    std::string templ = (dir / ("." + output.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(templ.data());
    if (fd < 0)
        return Result<std::string>::failure("cannot create a file in " + dir.string() + ": " +
                                            std::strerror(errno));
    // mkstemp makes the file private; the result should get the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    return templ;
}

}  // namespace

int defaultWaveletLevels(std::uint64_t width, std::uint64_t height) {
    const double longer = static_cast<double>(std::max(width, height));
    const int needed = longer <= 1000 ? 0 : static_cast<int>(std::ceil(std::log2(longer / 1000)));
    return std::max(5, needed + 1);
}

Result<SegyConversion> convertSegyToOrdovik(const std::string& input, const std::string& output,
                                            const SegyConvertOptions& o,
                                            const SegyConvertProgress& progress) {
    if (std::string bad = checkOptions(o); !bad.empty()) return R::failure(bad);
    std::error_code ec;
    if (fs::exists(output, ec) && fs::equivalent(input, output, ec))
        return R::failure("the output " + output + " is the input file");
    if (fs::exists(output, ec) && !o.overwrite)
        return R::failure(output + " exists already (replace it with --force)");

    auto reader = SegyReader::open(input);
    if (!reader) return R::failure(reader.error());
    // Made now, so that an unwritable output folder is known before the long work.
    auto temp = makeTempFile(output);
    if (!temp) return R::failure(temp.error());
    TempFile tempFile(*temp);
    SegyConversion result;
    result.warnings = reader->warnings();

    auto traces = reader->traceHeaders([&](std::uint64_t done, std::uint64_t total) {
        return !progress || progress("trace headers", done, total);
    });
    if (!traces) return R::failure(traces.error());
    if (traces->size() > static_cast<std::size_t>(INT_MAX))
        return R::failure(input + " has more traces than an image can hold");

    const std::uint32_t samples = reader->samplesPerTrace();
    std::vector<std::uint32_t> lengths(traces->size());
    for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = reader->traceSampleCount(i);
    const std::uint32_t interval = reader->sampleIntervalUsec();
    SegyImageLayout layout =
        SegyImageLayout::fromTraceHeaders(*traces, lengths, interval, o.alignDelays);
    if (layout.height > std::max<std::uint64_t>(16ull * samples, samples + 20000ull)) {
        result.warnings.push_back("the recording delays vary too much (the image would have " +
                                  std::to_string(layout.height) +
                                  " rows): every trace starts at the top of the image");
        layout = SegyImageLayout::fromTraceHeaders(*traces, std::move(lengths), interval, false);
    } else if (layout.aligned()) {
        result.warnings.push_back(
            "the recording delay changes along the line: traces are placed "
            "on a common time grid of " +
            std::to_string(layout.height) + " rows from " + std::to_string(layout.minimumDelayMs) +
            " ms");
    }
    if (layout.roundedDelays)
        result.warnings.push_back(
            "some delays are not whole sample intervals apart: those traces "
            "are placed at the nearest row");

    // Integer samples that fit the image range need no scan: they convert exactly.
    const auto format = reader->sampleFormat();
    const bool fitsWithoutScan = (format == SegyReader::Int16 && o.precision >= 16) ||
                                 (format == SegyReader::Int8 && o.precision >= 8);
    double minimum = 0, maximum = 0;
    bool allIntegers = true;
    std::uint64_t nonFinite = 0;
    const std::uint64_t traceCount = reader->traceCount();
    std::vector<double> buffer(std::max<std::uint32_t>(samples, o.tileSize ? o.tileSize : 1));
    if (!fitsWithoutScan) {
        for (std::uint64_t t = 0; t < traceCount; ++t) {
            const std::uint32_t count = layout.length[t];
            auto n = reader->readSamples(t, 0, count, buffer.data());
            if (!n) return R::failure(n.error());
            for (std::uint32_t i = 0; i < count; ++i) {
                const double v = buffer[i];
                if (!std::isfinite(v)) {
                    ++nonFinite;
                    continue;
                }
                minimum = std::min(minimum, v), maximum = std::max(maximum, v);
                if (allIntegers && v != std::nearbyint(v)) allIntegers = false;
            }
            if (progress && (t % 1024 == 0 || t + 1 == traceCount) &&
                !progress("amplitudes", t + 1, traceCount))
                return R::failure("cancelled");
        }
    }
    if (nonFinite)
        result.warnings.push_back(std::to_string(nonFinite) +
                                  " samples are not numbers or infinite: stored as 0 or the limit");
    const AmplitudeScaling scaling =
        AmplitudeScaling::choose(minimum, maximum, allIntegers, o.precision);

    const int width = static_cast<int>(traceCount);
    const int height = static_cast<int>(layout.height);
    Jp2EncodeOptions eo;
    eo.precision = o.precision;
    eo.isSigned = true;
    eo.levels = o.levels >= 0 ? o.levels : defaultWaveletLevels(traceCount, layout.height);
    eo.tileWidth = eo.tileHeight = o.tileSize;
    eo.lossless = o.lossless;
    eo.compressionRatio = o.lossless ? 1 : o.precision / o.rate;
    eo.plt = eo.tlm = true;
    eo.threads = o.threads;
    // The encoder lowers the levels to what the (first) tile can take; the record says so too.
    const int tw = o.tileSize ? std::min(o.tileSize, width) : width;
    const int th = o.tileSize ? std::min(o.tileSize, height) : height;
    int levels = eo.levels;
    while (levels > 0 && ((1 << levels) > tw || (1 << levels) > th)) --levels;

    const Jp2SampleSource source = [&](int x, int y, int w, int h, std::int32_t* out,
                                       std::string& error) {
        std::fill(out, out + std::size_t(w) * h, scaling.toSample(0));
        for (int c = 0; c < w; ++c) {
            const std::uint64_t trace = static_cast<std::uint64_t>(x + c);
            const std::int64_t first = layout.firstRow[trace];
            // Rows y .. y+h-1 hold samples (y - first) .. of this trace, where they exist.
            const std::int64_t from = std::max<std::int64_t>(0, y - first);
            const std::int64_t to = std::min<std::int64_t>(layout.length[trace], y + h - first);
            if (from >= to) continue;
            if (buffer.size() < std::size_t(to - from)) buffer.resize(std::size_t(to - from));
            auto n = reader->readSamples(trace, static_cast<std::uint32_t>(from),
                                         static_cast<std::uint32_t>(to - from), buffer.data());
            if (!n) {
                error = n.error();
                return false;
            }
            for (std::int64_t s = from; s < to; ++s) {
                const std::int64_t row = first + s - y;
                double v = buffer[std::size_t(s - from)];
                if (std::isinf(v)) v = v > 0 ? maximum : minimum;
                out[std::size_t(row) * w + c] = scaling.toSample(v);
            }
        }
        return true;
    };
    const Jp2Progress encodeProgress = [&](int done, int total) {
        return !progress || progress("encoding", static_cast<std::uint64_t>(done),
                                     static_cast<std::uint64_t>(total));
    };
    auto encoded = encodeJp2(tempFile.path(), width, height, eo, source, encodeProgress);
    if (!encoded) return R::failure(encoded.error());

    SegyCodingFacts coding;
    coding.levels = levels;
    coding.lossless = o.lossless;
    coding.bitsPerSample = o.lossless ? o.precision : o.rate;
    const JPEG2000_SEGY record =
        buildSegyHeaderRecord(*reader, std::move(*traces), layout, scaling, coding);

    {
        JPEG2000_Manage m;
        if (!m.open(tempFile.path()) || m.read_only || !m.filestream)
            return R::failure("cannot reopen " + tempFile.path() + " to add the header record" +
                              (m.last_error.empty() ? "" : ": " + m.last_error));
        m.fix_zero_length_box();
        m.filestream->clear();
        m.filestream->seekp(0, std::ios::end);
        m.write_compressed_xml_box(record, "sxml", *m.filestream);
        m.filestream->flush();
        const bool good = m.filestream->good();
        m.close();
        if (!good) return R::failure("cannot write the header record to " + tempFile.path());
    }

    if (fs::exists(output, ec) && !o.overwrite)
        return R::failure(output + " appeared while converting; it was left alone");
    fs::rename(tempFile.path(), output, ec);
    if (ec) return R::failure("cannot rename the finished file to " + output + ": " + ec.message());
    tempFile.release();

    result.traces = traceCount;
    result.samplesPerTrace = samples;
    result.imageHeight = layout.height;
    result.levels = levels;
    result.step = scaling.step();
    result.transformGain = scaling.transformGain();
    result.fileSize = fs::file_size(output, ec);
    return result;
}

}  // namespace ov
