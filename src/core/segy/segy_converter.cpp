#include "segy/segy_converter.h"

#include <fcntl.h>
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
#include <sstream>

#include "common/status.h"
#include "container/jpeg2000_manage.h"
#include "image/jp2_encoder.h"
#include "segy/amplitude_scaling.h"
#include "segy/segy_header_record.h"
#include "segy/segy_image_layout.h"
#include "segy/segy_reader.h"

namespace fs = std::filesystem;

namespace ov {

namespace {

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

Status checkOptions(const SegyConvertOptions& o) {
    auto bad = [](std::string why) { return Status::failure(std::move(why)); };
    if (o.precision < 8 || o.precision > 24) return bad("the precision must be 8 to 24 bits");
    if (o.levels < -1 || o.levels > 32) return bad("the number of wavelet levels must be 0 to 32");
    if (o.tileSize != 0 && o.tileSize < 64)
        return bad("tiles must be at least 64 samples wide (or 0 for one tile)");
    if (!o.lossless && !(o.rate > 0 && o.rate < o.precision))
        return bad("the rate must lie between 0 and the precision (" + std::to_string(o.precision) +
                   " bits per sample)");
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

// Where each trace's samples go in the image; what was decided beyond the plain case is added
// to the warnings.
SegyImageLayout planImage(const SegyReader& reader, const std::vector<BinaryTrace>& traces,
                          bool alignDelays, std::vector<std::string>& warnings) {
    const std::uint32_t samples = reader.samplesPerTrace();
    std::vector<std::uint32_t> lengths(traces.size());
    for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = reader.traceSampleCount(i);
    const std::uint32_t interval = reader.sampleIntervalUsec();
    SegyImageLayout layout =
        SegyImageLayout::fromTraceHeaders(traces, lengths, interval, alignDelays);
    if (layout.height > std::max<std::uint64_t>(16ull * samples, samples + 20000ull)) {
        warnings.push_back("the recording delays vary too much (the image would have " +
                           std::to_string(layout.height) +
                           " rows): every trace starts at the top of the image");
        layout = SegyImageLayout::fromTraceHeaders(traces, std::move(lengths), interval, false);
    } else if (layout.aligned()) {
        warnings.push_back(
            "the recording delay changes along the line: traces are placed "
            "on a common time grid of " +
            std::to_string(layout.height) + " rows from " + std::to_string(layout.minimumDelayMs) +
            " ms");
    }
    if (layout.roundedDelays)
        warnings.push_back(
            "some delays are not whole sample intervals apart: those traces "
            "are placed at the nearest row");
    return layout;
}

// What the amplitudes of the whole line span, for choosing the scaling.
struct AmplitudeRange {
    double minimum = 0, maximum = 0;
    bool allIntegers = true;
    std::uint64_t nonFinite = 0;
};

// Reads every sample once, unless the sample format fits the image range as it is (integers
// then convert exactly and need no scan). `buffer` holds at least one trace.
Result<AmplitudeRange> scanAmplitudes(const SegyReader& reader, const SegyImageLayout& layout,
                                      int precision, const SegyConvertProgress& progress,
                                      std::vector<double>& buffer) {
    AmplitudeRange range;
    const auto format = reader.sampleFormat();
    if ((format == SegyReader::Int16 && precision >= 16) ||
        (format == SegyReader::Int8 && precision >= 8))
        return range;
    const std::uint64_t traceCount = reader.traceCount();
    for (std::uint64_t t = 0; t < traceCount; ++t) {
        const std::uint32_t count = layout.length[t];
        auto n = reader.readSamples(t, 0, count, buffer.data());
        if (!n) return Result<AmplitudeRange>::failure(n.error());
        for (std::uint32_t i = 0; i < count; ++i) {
            const double v = buffer[i];
            if (!std::isfinite(v)) {
                ++range.nonFinite;
                continue;
            }
            range.minimum = std::min(range.minimum, v), range.maximum = std::max(range.maximum, v);
            if (range.allIntegers && v != std::nearbyint(v)) range.allIntegers = false;
        }
        if (progress && (t % 1024 == 0 || t + 1 == traceCount) &&
            !progress("amplitudes", t + 1, traceCount))
            return Result<AmplitudeRange>::failure("cancelled");
    }
    return range;
}

Jp2EncodeOptions encodeOptions(const SegyConvertOptions& o, std::uint64_t width,
                               std::uint64_t height) {
    Jp2EncodeOptions eo;
    eo.precision = o.precision;
    eo.isSigned = true;
    eo.levels = o.levels >= 0 ? o.levels : defaultWaveletLevels(width, height);
    eo.tileWidth = eo.tileHeight = o.tileSize;
    eo.lossless = o.lossless;
    eo.compressionRatio = o.lossless ? 1 : o.precision / o.rate;
    eo.plt = eo.tlm = true;
    eo.threads = o.threads;
    return eo;
}

// The image samples of a tile, read trace by trace: each trace's samples at their rows, the
// rest zero; infinities at the line's extremes.
Jp2SampleSource sampleSource(const SegyReader& reader, const SegyImageLayout& layout,
                             const AmplitudeScaling& scaling, const AmplitudeRange& range,
                             std::vector<double>& buffer) {
    return [&reader, &layout, scaling, range, &buffer](int x, int y, int w, int h,
                                                       std::int32_t* out) -> Status {
        std::fill(out, out + std::size_t(w) * h, scaling.toSample(0));
        for (int c = 0; c < w; ++c) {
            const std::uint64_t trace = static_cast<std::uint64_t>(x + c);
            const std::int64_t first = layout.firstRow[trace];
            // Rows y .. y+h-1 hold samples (y - first) .. of this trace, where they exist.
            const std::int64_t from = std::max<std::int64_t>(0, y - first);
            const std::int64_t to = std::min<std::int64_t>(layout.length[trace], y + h - first);
            if (from >= to) continue;
            if (buffer.size() < std::size_t(to - from)) buffer.resize(std::size_t(to - from));
            auto n = reader.readSamples(trace, static_cast<std::uint32_t>(from),
                                        static_cast<std::uint32_t>(to - from), buffer.data());
            if (!n) return Status::failure(n.error());
            for (std::int64_t s = from; s < to; ++s) {
                const std::int64_t row = first + s - y;
                double v = buffer[std::size_t(s - from)];
                if (std::isinf(v)) v = v > 0 ? range.maximum : range.minimum;
                out[std::size_t(row) * w + c] = scaling.toSample(v);
            }
        }
        return {};
    };
}

// Appends the header record as the sxml box after the codestream, whose box OpenJPEG may have
// left with length 0 ("to the end of the file"): that length is written first, or the new box
// would count as part of the codestream.
Status appendHeaderRecord(const std::string& path, const JPEG2000_SEGY& record) {
    JPEG2000_Manage m;
    if (!m.open(path) || m.read_only())
        return Status::failure("cannot reopen " + path + " to add the header record" +
                               (m.last_error().empty() ? "" : ": " + m.last_error()));
    if (!m.fix_zero_length_box())
        return Status::failure("cannot write the length of the codestream box of " + path);
    m.close();
    // The box is made whole in memory and appended with plain writes, which keep the system's
    // reason when the disk refuses them (a full disk must say so).
    std::ostringstream box;
    if (!m.write_compressed_xml_box(record, "sxml", box))
        return Status::failure("the header record is too large for a box of " + path);
    const std::string bytes = box.str();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    for (std::size_t done = 0; !error && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else done += std::size_t(n);
    }
    if (fd >= 0 && ::close(fd) != 0 && !error) error = errno;
    if (error)
        return Status::failure("cannot write the header record to " + path + ": " +
                               std::strerror(error));
    return {};
}

// Flushes the finished file to the disk and renames it over the output, then flushes the
// folder, so that a crash leaves either the old output or the whole new one.
Status publish(TempFile& temp, const std::string& output, bool overwrite) {
    const int fd = ::open(temp.path().c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const std::string why = synced ? std::string() : std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (!synced) return Status::failure("cannot flush " + temp.path() + " to the disk: " + why);
    std::error_code ec;
    if (fs::exists(output, ec) && !overwrite)
        return Status::failure(output + " appeared while converting; it was left alone");
    fs::rename(temp.path(), output, ec);
    if (ec)
        return Status::failure("cannot rename the finished file to " + output + ": " +
                               ec.message());
    temp.release();
    fs::path dir = fs::path(output).parent_path();
    if (dir.empty()) dir = ".";
    if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);  // best effort: the file itself is complete either way
        ::close(dirFd);
    }
    return {};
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
    using R = Result<SegyConversion>;
    if (auto options = checkOptions(o); !options) return R::failure(options.error());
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
    const SegyImageLayout layout = planImage(*reader, *traces, o.alignDelays, result.warnings);

    const std::uint32_t samples = reader->samplesPerTrace();
    std::vector<double> buffer(std::max<std::uint32_t>(samples, o.tileSize ? o.tileSize : 1));
    auto range = scanAmplitudes(*reader, layout, o.precision, progress, buffer);
    if (!range) return R::failure(range.error());
    if (range->nonFinite)
        result.warnings.push_back(std::to_string(range->nonFinite) +
                                  " samples are not numbers or infinite: stored as 0 or the limit");
    const AmplitudeScaling scaling =
        AmplitudeScaling::choose(range->minimum, range->maximum, range->allIntegers, o.precision);

    const std::uint64_t traceCount = reader->traceCount();
    const int width = static_cast<int>(traceCount);
    const int height = static_cast<int>(layout.height);
    const Jp2EncodeOptions eo = encodeOptions(o, traceCount, layout.height);
    const Jp2Progress encodeProgress = [&](int done, int total) {
        return !progress || progress("encoding", static_cast<std::uint64_t>(done),
                                     static_cast<std::uint64_t>(total));
    };
    auto encoded =
        encodeJp2(tempFile.path(), width, height, eo,
                  sampleSource(*reader, layout, scaling, *range, buffer), encodeProgress);
    if (!encoded) return R::failure(encoded.error());

    SegyCodingFacts coding;
    // The encoder lowers the levels to what a tile can take; the record says so too.
    coding.levels =
        codableWaveletLevels(eo.levels, o.tileSize ? std::min(o.tileSize, width) : width,
                             o.tileSize ? std::min(o.tileSize, height) : height);
    coding.lossless = o.lossless;
    coding.bitsPerSample = o.lossless ? o.precision : o.rate;
    const JPEG2000_SEGY record =
        buildSegyHeaderRecord(*reader, std::move(*traces), layout, scaling, coding);
    if (auto appended = appendHeaderRecord(tempFile.path(), record); !appended)
        return R::failure(appended.error());
    if (auto published = publish(tempFile, output, o.overwrite); !published)
        return R::failure(published.error());

    result.traces = traceCount;
    result.samplesPerTrace = samples;
    result.imageHeight = layout.height;
    result.levels = coding.levels;
    result.step = scaling.step();
    result.transformGain = scaling.transformGain();
    result.fileSize = fs::file_size(output, ec);
    return result;
}

}  // namespace ov
