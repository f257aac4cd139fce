#include "segy/segy_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "segy/ebcdic.h"
#include "segy/ibm_float.h"
#include "segy/segy_headers.h"

namespace ov {

namespace {

constexpr std::size_t fileHeaderSize = segyTextualHeaderSize + segyBinaryHeaderSize;  // 3600
// An extended-header count of -1 means: blocks follow until one holds this stanza.
constexpr std::string_view endTextStanza = "((SEG: EndText))";
// Hard limit for that search, so a damaged file cannot make us read it all.
constexpr int maxExtendedHeaders = 1000;

std::uint16_t word16(const std::uint8_t* p, bool be) {
    return be ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
              : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t word32(const std::uint8_t* p, bool be) {
    return be ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
                 p[3])
              : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 |
                 p[0]);
}

bool supportedFormat(unsigned code) {
    return code == 1 || code == 2 || code == 3 || code == 5 || code == 8;
}
// Codes the standard (up to revision 2) defines; one of these that we cannot read is an
// unsupported SEG-Y file rather than something else.
bool definedFormat(unsigned code) { return code >= 1 && code <= 16; }

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One 3200-byte block as 40 numbered lines of 80 characters.
void appendTextBlock(const std::uint8_t* block, bool ebcdic, TextualFileHeader& header) {
    for (int line = 0; line < 40; ++line) {
        std::string text;
        for (int col = 0; col < 80; ++col) {
            const std::uint8_t b = block[line * 80 + col];
            char32_t c = ebcdic ? ebcdicToLatin1(b) : b;
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = ' ';
            appendUtf8(text, c);
        }
        text.erase(text.find_last_not_of(' ') + 1);
        TextualFileHeaderText t;
        t.ascii_string = std::move(text);
        t.line_number = static_cast<std::uint16_t>(header.text.size() + 1);
        t.line_numberSpecified = true;
        header.text.push_back(std::move(t));
    }
}

bool holdsEndText(const std::uint8_t* block, bool ebcdic) {
    std::string text(segyTextualHeaderSize, ' ');
    for (std::size_t i = 0; i < segyTextualHeaderSize; ++i)
        text[i] = static_cast<char>(ebcdic ? ebcdicToLatin1(block[i]) : block[i]);
    return text.find(endTextStanza) != std::string::npos;
}

std::string describeSize(std::uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

// Follows the traces by their own headers' sample counts. True when that leads exactly to the
// end of the file through at least two traces whose lengths differ: then it is a file of
// variable-length traces (allowed by revision 1) rather than a damaged one.
bool SegyReader::walkVariableLengths(const SegyReader& r, std::uint64_t offset,
                                     std::vector<std::uint64_t>& offsets,
                                     std::vector<std::uint16_t>& counts) {
    offsets.clear();
    counts.clear();
    const auto giveUp = [&] {
        offsets.clear();
        counts.clear();
        return false;
    };
    while (offset < r.fileSize_) {
        std::uint8_t word[2];
        if (offset + segyTraceHeaderSize > r.fileSize_ || !r.readAt(offset + 114, word, 2))
            return giveUp();
        const std::uint16_t n = word16(word, r.bigEndian_);
        if (n == 0) return giveUp();  // not a trace: the walk has gone astray
        offsets.push_back(offset);
        counts.push_back(n);
        offset += segyTraceHeaderSize + std::uint64_t(n) * r.bytesPerSample();
    }
    if (offset != r.fileSize_ || counts.size() < 2) return giveUp();
    const auto [lo, hi] = std::minmax_element(counts.begin(), counts.end());
    return *lo != *hi || giveUp();
}

std::uint64_t SegyReader::traceOffset(std::uint64_t index) const {
    if (variableLength()) return offsets_[index];
    return dataOffset_ + index * (segyTraceHeaderSize + std::uint64_t(samples_) * bytesPerSample());
}

std::uint32_t SegyReader::traceSampleCount(std::uint64_t index) const {
    if (variableLength()) return index < counts_.size() ? counts_[index] : 0;
    return samples_;
}

SegyReader::SegyReader(SegyReader&& other) noexcept { *this = std::move(other); }

SegyReader& SegyReader::operator=(SegyReader&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        fileSize_ = other.fileSize_;
        bigEndian_ = other.bigEndian_;
        text_ = std::move(other.text_);
        binary_ = std::move(other.binary_);
        format_ = other.format_;
        samples_ = other.samples_;
        intervalUsec_ = other.intervalUsec_;
        traces_ = other.traces_;
        dataOffset_ = other.dataOffset_;
        offsets_ = std::move(other.offsets_);
        counts_ = std::move(other.counts_);
        warnings_ = std::move(other.warnings_);
    }
    return *this;
}

SegyReader::~SegyReader() {
    if (fd_ >= 0) ::close(fd_);
}

int SegyReader::bytesPerSample() const {
    switch (format_) {
    case Int16:
        return 2;
    case Int8:
        return 1;
    default:
        return 4;
    }
}

bool SegyReader::readAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Result<SegyReader> SegyReader::open(const std::string& path) {
    using R = Result<SegyReader>;
    SegyReader r;
    r.path_ = path;
    r.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (r.fd_ < 0) return R::failure("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(r.fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return R::failure(path + " is not a regular file");
    r.fileSize_ = static_cast<std::uint64_t>(st.st_size);
    if (r.fileSize_ < fileHeaderSize)
        return R::failure(path + " is not a SEG-Y file: it has " + describeSize(r.fileSize_) +
                          ", fewer than the 3600 bytes of the textual and binary file headers");

    std::vector<std::uint8_t> head(fileHeaderSize);
    if (!r.readAt(0, head.data(), head.size())) return R::failure("cannot read " + path);
    const std::uint8_t* bin = head.data() + segyTextualHeaderSize;

    // Byte order: the sample format code is a small number, so only one reading of its two
    // bytes can be a defined code. A revision 2 byte-order word, when present, decides.
    const std::uint32_t orderWord = word32(bin + 96, true);
    bool be;
    if (orderWord == 0x01020304u) be = true;
    else if (orderWord == 0x04030201u) be = false;
    else if (definedFormat(word16(bin + 24, true))) be = true;
    else if (definedFormat(word16(bin + 24, false))) be = false;
    else {
        return R::failure(path +
                          " is not a SEG-Y file: its binary header holds no sample format "
                          "code (bytes 3225-3226 read " +
                          std::to_string(word16(bin + 24, true)) + " big-endian, " +
                          std::to_string(word16(bin + 24, false)) + " little-endian)");
    }
    r.bigEndian_ = be;
    r.binary_ = decodeBinaryFileHeader(bin, be);
    const unsigned code = r.binary_.data_sample_format_code;
    if (!supportedFormat(code))
        return R::failure(path + ": unsupported sample format code " + std::to_string(code) +
                          " (readable: 1 IBM float, 2 int32, 3 int16, 5 IEEE float, 8 int8)");
    r.format_ = static_cast<Format>(code);

    // Textual headers.
    const bool ebcdic =
        ebcdicLikelihood({reinterpret_cast<const char*>(head.data()), segyTextualHeaderSize}) > 0;
    r.text_.is_EBCDIC = ebcdic;
    appendTextBlock(head.data(), ebcdic, r.text_);
    // Where the traces start and how long they are, for a given count of extended textual
    // headers; fills the header lines as it goes.
    struct Layout {
        std::string error;
        TextualFileHeader text;
        std::uint64_t offset = 0;
        std::uint32_t samples = 0, traceSamples = 0, traceInterval = 0;
        // Traces of differing lengths: where each starts and its own sample count.
        std::vector<std::uint64_t> offsets;
        std::vector<std::uint16_t> counts;
    };
    const std::uint32_t binarySamples = r.binary_.number_of_samples_per_data_trace;
    const std::uint32_t binaryInterval = r.binary_.sample_interval_in_microseconds;
    const auto attempt = [&](int extended) {
        Layout l;
        l.text = r.text_;
        std::vector<std::uint8_t> block(segyTextualHeaderSize);
        std::uint64_t offset = fileHeaderSize;
        int blocks = 0;
        for (;;) {
            if (extended >= 0 && blocks == extended) break;
            if (extended < 0 && blocks == maxExtendedHeaders) {
                l.error = path + " is damaged: no end of the extended textual headers";
                return l;
            }
            if (offset + segyTextualHeaderSize > r.fileSize_) {
                l.error = path + " is truncated: it ends inside the extended textual headers";
                return l;
            }
            if (!r.readAt(offset, block.data(), block.size())) {
                l.error = "cannot read " + path;
                return l;
            }
            appendTextBlock(block.data(), ebcdic, l.text);
            offset += segyTextualHeaderSize;
            ++blocks;
            if (extended < 0 && holdsEndText(block.data(), ebcdic)) break;
        }
        if (blocks > 0) {
            l.text.extended_header_number = static_cast<std::uint8_t>(std::min(blocks, 255));
            l.text.extended_header_numberSpecified = true;
        }
        l.offset = offset;

        const std::uint64_t remaining = r.fileSize_ - offset;
        if (remaining == 0) {
            l.error = path + " holds no traces: it ends after its file headers";
            return l;
        }
        if (remaining < segyTraceHeaderSize) {
            l.error = path + " is truncated: it ends inside the first trace header";
            return l;
        }
        std::uint8_t first[segyTraceHeaderSize];
        if (!r.readAt(offset, first, sizeof first)) {
            l.error = "cannot read " + path;
            return l;
        }
        l.traceSamples = word16(first + 114, be);
        l.traceInterval = word16(first + 116, be);

        const auto fits = [&](std::uint32_t n) {
            return n > 0 &&
                   remaining % (segyTraceHeaderSize + std::uint64_t(n) * r.bytesPerSample()) == 0;
        };
        // Sample count: the one whose trace length divides the data into whole traces, the
        // binary header's first. When the first trace header says otherwise, the traces may
        // differ in length: that is so when their own counts lead exactly to the end.
        const std::uint32_t fixed = fits(binarySamples)    ? binarySamples
                                    : fits(l.traceSamples) ? l.traceSamples
                                                           : 0;
        if (fixed && fixed == l.traceSamples) l.samples = fixed;
        else if (walkVariableLengths(r, offset, l.offsets, l.counts))
            l.samples = *std::max_element(l.counts.begin(), l.counts.end());
        else if (fixed) l.samples = fixed;
        else {
            const std::uint32_t n = binarySamples ? binarySamples : l.traceSamples;
            if (n == 0) {
                l.error = path +
                          " is not a usable SEG-Y file: the binary header and the first "
                          "trace header both give 0 samples per trace";
                return l;
            }
            const std::uint64_t traceBytes =
                segyTraceHeaderSize + std::uint64_t(n) * r.bytesPerSample();
            const std::uint64_t whole = remaining / traceBytes;
            l.error = path + " is truncated or damaged: after " + std::to_string(whole) +
                      " whole traces of " + std::to_string(n) + " samples (" +
                      describeSize(traceBytes) + " each) " +
                      describeSize(remaining - whole * traceBytes) + " remain, less than a trace";
        }
        return l;
    };

    const int extended = r.binary_.number_of_extended_Textual_files;
    if (extended < -1)
        return R::failure(path + " is damaged: the binary header announces " +
                          std::to_string(extended) + " extended textual headers");
    Layout layout = attempt(extended);
    if (!layout.error.empty() && extended != 0) {
        // Revision 0 left these bytes unassigned and some writers put other things there: a
        // file that only makes sense without extended headers is read so.
        Layout plain = attempt(0);
        if (!plain.error.empty()) return R::failure(layout.error);
        r.warnings_.push_back("the binary header announces " + std::to_string(extended) +
                              " extended textual headers, but the file is whole traces only "
                              "without them: read without");
        layout = std::move(plain);
    } else if (!layout.error.empty()) {
        return R::failure(layout.error);
    }
    r.text_ = std::move(layout.text);
    r.dataOffset_ = layout.offset;
    r.samples_ = layout.samples;
    r.offsets_ = std::move(layout.offsets);
    r.counts_ = std::move(layout.counts);
    const std::uint32_t traceSamples = layout.traceSamples, traceInterval = layout.traceInterval;
    const std::uint64_t remaining = r.fileSize_ - r.dataOffset_;

    const std::string proves = "; the file size fits " + std::to_string(r.samples_);
    if (r.variableLength()) {
        const auto [lo, hi] = std::minmax_element(r.counts_.begin(), r.counts_.end());
        r.warnings_.push_back("the traces differ in length (" + std::to_string(*lo) + " to " +
                              std::to_string(*hi) + " samples; the binary header gives " +
                              std::to_string(binarySamples) +
                              "): each trace is read with its own header's sample count");
    } else if (binarySamples != r.samples_)
        r.warnings_.push_back("the binary header gives " + std::to_string(binarySamples) +
                              " samples per trace, the first trace header " +
                              std::to_string(traceSamples) + proves + ", which is used");
    else if (traceSamples != r.samples_)
        r.warnings_.push_back("the first trace header gives " + std::to_string(traceSamples) +
                              " samples per trace, the binary header " +
                              std::to_string(binarySamples) + proves + ", which is used");

    // Sample interval: the file size cannot prove it, so the binary header's when it has one.
    r.intervalUsec_ = binaryInterval ? binaryInterval : traceInterval;
    if (r.intervalUsec_ == 0)
        r.warnings_.push_back(
            "neither the binary header nor the first trace header gives a sample "
            "interval: trace times cannot be computed");
    else if (binaryInterval != traceInterval)
        r.warnings_.push_back("the binary header gives a sample interval of " +
                              std::to_string(binaryInterval) + " us, the first trace header " +
                              std::to_string(traceInterval) + " us; using " +
                              std::to_string(r.intervalUsec_) + " us");

    r.traces_ =
        r.variableLength()
            ? r.offsets_.size()
            : remaining / (segyTraceHeaderSize + std::uint64_t(r.samples_) * r.bytesPerSample());
    return r;
}

Result<BinaryTrace> SegyReader::traceHeader(std::uint64_t index) const {
    if (index >= traces_)
        return Result<BinaryTrace>::failure("trace " + std::to_string(index) + " is beyond the " +
                                            std::to_string(traces_) + " traces of " + path_);
    std::uint8_t bytes[segyTraceHeaderSize];
    if (!readAt(traceOffset(index), bytes, sizeof bytes))
        return Result<BinaryTrace>::failure("cannot read trace header " + std::to_string(index) +
                                            " of " + path_);
    BinaryTrace t = decodeTraceHeader(bytes, bigEndian_);
    t.trc_num = static_cast<std::int32_t>(index + 1);
    t.trc_numSpecified = true;
    return t;
}

Result<std::vector<BinaryTrace>> SegyReader::traceHeaders(
    const std::function<bool(std::uint64_t, std::uint64_t)>& progress) const {
    std::vector<BinaryTrace> all;
    all.reserve(traces_);
    for (std::uint64_t i = 0; i < traces_; ++i) {
        auto t = traceHeader(i);
        if (!t) return Result<std::vector<BinaryTrace>>::failure(t.error());
        all.push_back(std::move(*t));
        if (progress && (i % 4096 == 0 || i + 1 == traces_) && !progress(i + 1, traces_))
            return Result<std::vector<BinaryTrace>>::failure("cancelled");
    }
    return all;
}

Result<std::size_t> SegyReader::readSamples(std::uint64_t index, std::uint32_t first,
                                            std::uint32_t count, double* out) const {
    using R = Result<std::size_t>;
    if (index >= traces_ || first > traceSampleCount(index) ||
        count > traceSampleCount(index) - first)
        return R::failure("samples " + std::to_string(first) + "+" + std::to_string(count) +
                          " of trace " + std::to_string(index) + " are outside " + path_);
    const int bps = bytesPerSample();
    std::vector<std::uint8_t> raw(std::size_t(count) * bps);
    if (!readAt(traceOffset(index) + segyTraceHeaderSize + std::uint64_t(first) * bps, raw.data(),
                raw.size()))
        return R::failure("cannot read the samples of trace " + std::to_string(index) + " of " +
                          path_);
    const std::uint8_t* p = raw.data();
    const bool be = bigEndian_;
    switch (format_) {
    case IbmFloat:
        for (std::uint32_t i = 0; i < count; ++i) out[i] = ibmToDouble(word32(p + 4 * i, be));
        break;
    case Int32:
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<std::int32_t>(word32(p + 4 * i, be));
        break;
    case Int16:
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<std::int16_t>(word16(p + 2 * i, be));
        break;
    case IeeeFloat:
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = std::bit_cast<float>(word32(p + 4 * i, be));
        break;
    case Int8:
        for (std::uint32_t i = 0; i < count; ++i) out[i] = static_cast<std::int8_t>(p[i]);
        break;
    }
    return std::size_t(count);
}

}  // namespace ov
