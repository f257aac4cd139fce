/*
 * Opens a SEG-Y file and works out its layout once, then reads trace headers and samples on demand
 * with positioned reads. open runs four steps in order: openFile, one read of the 3600 header
 * bytes, readFileHeaders (byte order, sample format, first text block) and findTraces. findTraces
 * builds a Layout for the announced count of extended headers and retries with none when only that
 * works. The sample count is the one whose trace length divides the remaining bytes exactly, or
 * comes from walking each trace's own count to the exact end of the file. traceOffset then maps a
 * trace index to a byte position, either by arithmetic or through offsets_.
 */
#include "segy/segy_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/utf8.h"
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

// These are exactly the values of the Format enum; readFileHeaders rejects every other code, so
// the switches on format_ never see anything else.
bool supportedFormat(unsigned code) {
    return code == 1 || code == 2 || code == 3 || code == 5 || code == 8;
}
// Codes the standard (up to revision 2) defines; one of these that we cannot read is an
// unsupported SEG-Y file rather than something else.
bool definedFormat(unsigned code) { return code >= 1 && code <= 16; }

// One 3200-byte block as 40 numbered lines of 80 characters.
void appendTextBlock(const std::uint8_t* block, bool ebcdic, TextualFileHeader& header) {
    for (int line = 0; line < 40; ++line) {
        std::string text;
        for (int col = 0; col < 80; ++col) {
            const std::uint8_t b = block[line * 80 + col];
            char32_t c = ebcdic ? ebcdicToLatin1(b) : b;
            // C0 controls and the 0x7F-0x9F range become blanks; other code points up to 0xFF pass
            // to appendUtf8 unchanged.
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = ' ';
            appendUtf8(text, c);
        }
        // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // line is erased and it stays as an empty string.
        text.erase(text.find_last_not_of(' ') + 1);
        TextualFileHeaderText t;
        t.ascii_string = std::move(text);
        t.line_number = static_cast<std::uint16_t>(header.text.size() + 1);
        t.line_numberSpecified = true;
        header.text.push_back(std::move(t));
    }
}

// The stanza is searched in the 3200 bytes as one run rather than line by line, so it is still
// found where it crosses an 80-column boundary.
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
    // Both vectors are emptied at the start and on every failure, so a false result always leaves
    // them empty and variableLength() stays false for the caller.
    offsets.clear();
    counts.clear();
    const auto giveUp = [&] {
        offsets.clear();
        counts.clear();
        return false;
    };
    // Each step reads one trace header and jumps over it and its samples. For example, with 4-byte
    // samples and n = 1000, the next header is 240 + 4000 = 4240 bytes further on.
    while (offset < r.fileSize_) {
        std::uint8_t header[segyTraceHeaderSize];
        if (offset + segyTraceHeaderSize > r.fileSize_ || !r.readAt(offset, header, sizeof header))
            return giveUp();
        const std::uint16_t n =
            SegyTraceWords::number_of_samples_in_trace.read(header, r.bigEndian_);
        // A zero count would also leave offset unchanged and loop forever on the same header.
        if (n == 0) return giveUp();  // not a trace: the walk has gone astray
        offsets.push_back(offset);
        counts.push_back(n);
        offset += segyTraceHeaderSize + std::uint64_t(n) * r.bytesPerSample();
    }
    // The walk must land exactly on the file size; overshooting or stopping short means the counts
    // do not describe this file.
    if (offset != r.fileSize_ || counts.size() < 2) return giveUp();
    const auto [lo, hi] = std::minmax_element(counts.begin(), counts.end());
    // True when the counts differ. When all are equal, giveUp clears the vectors and supplies the
    // false, so a uniform file is left to the fixed-length path.
    return *lo != *hi || giveUp();
}

std::uint64_t SegyReader::traceOffset(std::uint64_t index) const {
    // offsets_[index] is not bounds-checked here; traceHeader and readSamples check index against
    // traces_ before calling.
    if (variableLength()) return offsets_[index];
    return dataOffset_ + index * (segyTraceHeaderSize + std::uint64_t(samples_) * bytesPerSample());
}

std::uint32_t SegyReader::traceSampleCount(std::uint64_t index) const {
    // An out-of-range index gives 0 for variable-length files, while fixed-length files answer
    // samples_ for any index.
    if (variableLength()) return index < counts_.size() ? counts_[index] : 0;
    return samples_;
}

// Members start from their default initializers (fd_ = -1), so the assignment's close step does
// nothing for a new object.
SegyReader::SegyReader(SegyReader&& other) noexcept { *this = std::move(other); }

SegyReader& SegyReader::operator=(SegyReader&& other) noexcept {
    if (this != &other) {
        // The reader's own descriptor is closed before it takes the other's. std::exchange leaves
        // -1 in the source, so the source's destructor does not close the moved descriptor.
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        fileSize_ = other.fileSize_;
        bigEndian_ = other.bigEndian_;
        ebcdic_ = other.ebcdic_;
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

// Codes 1, 2 and 5 fall to the default of 4 bytes. Format values outside the enum cannot reach
// here.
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

// pread leaves the shared file position alone, so reads at different offsets do not depend on call
// order. Short reads continue from where they stopped, EINTR retries, and an error or a 0 (end of
// file before size bytes) fails.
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

Status SegyReader::openFile(const std::string& path) {
    // path_ is set first so every later message can name the file; on a failure, the descriptor
    // left open is closed by the destructor.
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return Status::failure("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return Status::failure(path + " is not a regular file");
    fileSize_ = static_cast<std::uint64_t>(st.st_size);
    // Rejecting files under 3600 bytes lets open read the whole file header without a size check,
    // and keeps fileSize_ - l.offset from going below zero later.
    if (fileSize_ < fileHeaderSize)
        return Status::failure(path + " is not a SEG-Y file: it has " + describeSize(fileSize_) +
                               ", fewer than the 3600 bytes of the textual and binary file "
                               "headers");
    return {};
}

Status SegyReader::readFileHeaders(const std::uint8_t* head) {
    const std::uint8_t* bin = head + segyTextualHeaderSize;
    // Byte order: the sample format code is a small number, so only one reading of its two
    // bytes can be a defined code. A revision 2 byte-order word, when present, decides.
    const auto orderWord = readBigEndian<std::uint32_t>(bin + segyByteOrderOffset);
    const auto& formatWord = SegyBinaryWords::data_sample_format_code;
    if (orderWord == 0x01020304u) bigEndian_ = true;
    else if (orderWord == 0x04030201u) bigEndian_ = false;
    else if (definedFormat(formatWord.read(bin, true))) bigEndian_ = true;
    else if (definedFormat(formatWord.read(bin, false))) bigEndian_ = false;
    else
        return Status::failure(path_ +
                               " is not a SEG-Y file: its binary header holds no sample format "
                               "code (bytes 3225-3226 read " +
                               std::to_string(formatWord.read(bin, true)) + " big-endian, " +
                               std::to_string(formatWord.read(bin, false)) + " little-endian)");
    // The binary header is decoded only after the byte order is fixed, and format_ is set only for
    // a readable code.
    binary_ = decodeBinaryFileHeader(bin, bigEndian_);
    const unsigned code = binary_.data_sample_format_code;
    if (!supportedFormat(code))
        return Status::failure(path_ + ": unsupported sample format code " + std::to_string(code) +
                               " (readable: 1 IBM float, 2 int32, 3 int16, 5 IEEE float, 8 int8)");
    format_ = static_cast<Format>(code);

    // A positive likelihood means EBCDIC; the same choice decodes every extended block later.
    ebcdic_ = ebcdicLikelihood({reinterpret_cast<const char*>(head), segyTextualHeaderSize}) > 0;
    text_.is_EBCDIC = ebcdic_;
    appendTextBlock(head, ebcdic_, text_);
    return {};
}

Status SegyReader::readExtendedTextHeaders(int extended, Layout& l) const {
    std::vector<std::uint8_t> block(segyTextualHeaderSize);
    // Extended blocks start right after the 3600-byte file header and are read one 3200-byte block
    // at a time.
    std::uint64_t offset = fileHeaderSize;
    int blocks = 0;
    for (;;) {
        // For extended >= 0, exactly that many blocks are read, and 0 reads none. For -1, blocks
        // are read until one holds the stanza, up to maxExtendedHeaders.
        if (extended >= 0 && blocks == extended) break;
        if (extended < 0 && blocks == maxExtendedHeaders)
            return Status::failure(path_ + " is damaged: no end of the extended textual headers");
        if (offset + segyTextualHeaderSize > fileSize_)
            return Status::failure(path_ +
                                   " is truncated: it ends inside the extended textual headers");
        if (!readAt(offset, block.data(), block.size()))
            return Status::failure("cannot read " + path_);
        appendTextBlock(block.data(), ebcdic_, l.text);
        offset += segyTextualHeaderSize;
        ++blocks;
        if (extended < 0 && holdsEndText(block.data(), ebcdic_)) break;
    }
    if (blocks > 0) {
        // The count field is 8 bits wide, so more than 255 blocks is stored as 255.
        l.text.extended_header_number = static_cast<std::uint8_t>(std::min(blocks, 255));
        l.text.extended_header_numberSpecified = true;
    }
    // l.offset becomes the first trace header's position, at most fileSize_ because each block was
    // checked to fit.
    l.offset = offset;
    return {};
}

Status SegyReader::chooseSampleCount(Layout& l) const {
    const std::uint64_t remaining = fileSize_ - l.offset;
    if (remaining == 0)
        return Status::failure(path_ + " holds no traces: it ends after its file headers");
    if (remaining < segyTraceHeaderSize)
        return Status::failure(path_ + " is truncated: it ends inside the first trace header");
    std::uint8_t first[segyTraceHeaderSize];
    if (!readAt(l.offset, first, sizeof first)) return Status::failure("cannot read " + path_);
    l.traceSamples = SegyTraceWords::number_of_samples_in_trace.read(first, bigEndian_);
    l.traceInterval = SegyTraceWords::sample_interval_usec.read(first, bigEndian_);

    const std::uint32_t binarySamples = binary_.number_of_samples_per_data_trace;
    // Example: 42400 remaining bytes with 4-byte samples and n = 1000 gives 4240-byte traces, and
    // 42400 % 4240 == 0, so 10 whole traces fit.
    const auto fits = [&](std::uint32_t n) {
        return n > 0 &&
               remaining % (segyTraceHeaderSize + std::uint64_t(n) * bytesPerSample()) == 0;
    };
    // Sample count: the one whose trace length divides the data into whole traces, the binary
    // header's first. When the first trace header says otherwise, the traces may differ in
    // length: that is so when their own counts lead exactly to the end.
    const std::uint32_t fixed = fits(binarySamples)    ? binarySamples
                                : fits(l.traceSamples) ? l.traceSamples
                                                       : 0;
    // Cases in order: the fitting count agrees with the first trace header; else the per-trace
    // walk works, and the longest trace sets samples; else a fitting count that disagrees with the
    // first header, reported later as a warning; else failure.
    if (fixed && fixed == l.traceSamples) l.samples = fixed;
    else if (walkVariableLengths(*this, l.offset, l.offsets, l.counts))
        l.samples = *std::max_element(l.counts.begin(), l.counts.end());
    else if (fixed) l.samples = fixed;
    else {
        // Example of the failure message: n = 1000 and 4-byte samples with 43000 bytes left give
        // traceBytes 4240, whole 10 and 600 bytes over.
        const std::uint32_t n = binarySamples ? binarySamples : l.traceSamples;
        if (n == 0)
            return Status::failure(path_ +
                                   " is not a usable SEG-Y file: the binary header and the first "
                                   "trace header both give 0 samples per trace");
        const std::uint64_t traceBytes = segyTraceHeaderSize + std::uint64_t(n) * bytesPerSample();
        const std::uint64_t whole = remaining / traceBytes;
        return Status::failure(path_ + " is truncated or damaged: after " + std::to_string(whole) +
                               " whole traces of " + std::to_string(n) + " samples (" +
                               describeSize(traceBytes) + " each) " +
                               describeSize(remaining - whole * traceBytes) +
                               " remain, less than a trace");
    }
    return {};
}

Result<SegyReader::Layout> SegyReader::layoutWith(int extended) const {
    // The work is done on a copy in a Layout, so a failed attempt leaves the reader's own state
    // untouched and findTraces can try again.
    Layout l;
    l.text = text_;
    if (auto text = readExtendedTextHeaders(extended, l); !text)
        return Result<Layout>::failure(text.error());
    if (auto samples = chooseSampleCount(l); !samples)
        return Result<Layout>::failure(samples.error());
    return l;
}

Status SegyReader::findTraces() {
    const int extended = binary_.number_of_extended_Textual_files;
    // -1 selects the stanza search and 0 or more a fixed count; anything lower has no meaning.
    if (extended < -1)
        return Status::failure(path_ + " is damaged: the binary header announces " +
                               std::to_string(extended) + " extended textual headers");
    auto layout = layoutWith(extended);
    // The retry with no extended headers happens only when some were announced. If it also fails,
    // the first attempt's error is the one reported.
    if (!layout && extended != 0) {
        // Revision 0 left these bytes unassigned and some writers put other things there: a
        // file that only makes sense without extended headers is read so.
        auto plain = layoutWith(0);
        if (!plain) return Status::failure(layout.error());
        warnings_.push_back("the binary header announces " + std::to_string(extended) +
                            " extended textual headers, but the file is whole traces only "
                            "without them: read without");
        layout = std::move(plain);
    } else if (!layout) {
        return Status::failure(layout.error());
    }
    // The reader's fields are set only after a layout succeeded; noteHeaderDisagreements needs
    // samples_ and counts_ already in place.
    text_ = std::move(layout->text);
    dataOffset_ = layout->offset;
    samples_ = layout->samples;
    offsets_ = std::move(layout->offsets);
    counts_ = std::move(layout->counts);
    noteHeaderDisagreements(layout->traceSamples, layout->traceInterval);
    // In the fixed-length cases chooseSampleCount chose a count that divides the remaining bytes,
    // so this division leaves no remainder.
    traces_ = variableLength()
                  ? offsets_.size()
                  : (fileSize_ - dataOffset_) /
                        (segyTraceHeaderSize + std::uint64_t(samples_) * bytesPerSample());
    return {};
}

void SegyReader::noteHeaderDisagreements(std::uint32_t traceSamples, std::uint32_t traceInterval) {
    const std::uint32_t binarySamples = binary_.number_of_samples_per_data_trace;
    const std::uint32_t binaryInterval = binary_.sample_interval_in_microseconds;
    const std::string proves = "; the file size fits " + std::to_string(samples_);
    // A variable-length file always gets this warning, even where the binary header's count
    // matches one of the traces.
    if (variableLength()) {
        const auto [lo, hi] = std::minmax_element(counts_.begin(), counts_.end());
        warnings_.push_back("the traces differ in length (" + std::to_string(*lo) + " to " +
                            std::to_string(*hi) + " samples; the binary header gives " +
                            std::to_string(binarySamples) +
                            "): each trace is read with its own header's sample count");
    } else if (binarySamples != samples_)
        warnings_.push_back("the binary header gives " + std::to_string(binarySamples) +
                            " samples per trace, the first trace header " +
                            std::to_string(traceSamples) + proves + ", which is used");
    else if (traceSamples != samples_)
        warnings_.push_back("the first trace header gives " + std::to_string(traceSamples) +
                            " samples per trace, the binary header " +
                            std::to_string(binarySamples) + proves + ", which is used");

    // Sample interval: the file size cannot prove it, so the binary header's when it has one.
    // The words are two's complement: 65436 is -100, which gives no interval, as 0 does.
    const auto interval = [](std::uint32_t word) { return word < 32768 ? word : 0u; };
    const auto described = [](std::uint32_t word) {
        return word < 32768 ? std::to_string(word) + " us"
                            : std::to_string(std::int32_t(word) - 65536) + " us (" +
                                  std::to_string(word) + " unsigned)";
    };
    // Example: binary interval 0 and trace interval 2000 give 2000 us, and since the two words
    // differ, a warning records which was used.
    intervalUsec_ = interval(binaryInterval) ? interval(binaryInterval) : interval(traceInterval);
    if (intervalUsec_ == 0)
        warnings_.push_back("neither the binary header (" + described(binaryInterval) +
                            ") nor the first trace header (" + described(traceInterval) +
                            ") gives a sample interval: trace times cannot be computed");
    else if (binaryInterval != traceInterval)
        warnings_.push_back("the binary header gives a sample interval of " +
                            described(binaryInterval) + ", the first trace header " +
                            described(traceInterval) + "; using " + std::to_string(intervalUsec_) +
                            " us");
}

Result<SegyReader> SegyReader::open(const std::string& path) {
    using R = Result<SegyReader>;
    // The private default constructor is reachable here; on success the reader is moved into the
    // Result, taking its descriptor with it.
    SegyReader r;
    if (auto opened = r.openFile(path); !opened) return R::failure(opened.error());
    std::vector<std::uint8_t> head(fileHeaderSize);
    if (!r.readAt(0, head.data(), head.size())) return R::failure("cannot read " + path);
    if (auto headers = r.readFileHeaders(head.data()); !headers) return R::failure(headers.error());
    if (auto traces = r.findTraces(); !traces) return R::failure(traces.error());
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
    // trc_num is overwritten with the position in the file, whatever the header's own word says.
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
        // progress runs after the first header, after every 4096th and after the last one.
        // Answering false discards the headers read so far.
        if (progress && (i % 4096 == 0 || i + 1 == traces_) && !progress(i + 1, traces_))
            return Result<std::vector<BinaryTrace>>::failure("cancelled");
    }
    return all;
}

Result<std::size_t> SegyReader::readSamples(std::uint64_t index, std::uint32_t first,
                                            std::uint32_t count, double* out) const {
    using R = Result<std::size_t>;
    // The check is written as count > total - first so that first + count cannot overflow 32 bits.
    // first == total with count 0 passes and reads nothing.
    if (index >= traces_ || first > traceSampleCount(index) ||
        count > traceSampleCount(index) - first)
        return R::failure("samples " + std::to_string(first) + "+" + std::to_string(count) +
                          " of trace " + std::to_string(index) + " are outside " + path_);
    const int bps = bytesPerSample();
    std::vector<std::uint8_t> raw(std::size_t(count) * bps);
    // Samples start right after the trace's header, first * bps bytes in.
    if (!readAt(traceOffset(index) + segyTraceHeaderSize + std::uint64_t(first) * bps, raw.data(),
                raw.size()))
        return R::failure("cannot read the samples of trace " + std::to_string(index) + " of " +
                          path_);
    const std::uint8_t* p = raw.data();
    const bool be = bigEndian_;
    // Each format is converted with the file's byte order. Int8 has no byte order, and IEEE words
    // are reinterpreted bit for bit as float.
    switch (format_) {
    case IbmFloat:
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = ibmToDouble(readWord<std::uint32_t>(p + 4 * i, be));
        break;
    case Int32:
        for (std::uint32_t i = 0; i < count; ++i) out[i] = readWord<std::int32_t>(p + 4 * i, be);
        break;
    case Int16:
        for (std::uint32_t i = 0; i < count; ++i) out[i] = readWord<std::int16_t>(p + 2 * i, be);
        break;
    case IeeeFloat:
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = std::bit_cast<float>(readWord<std::uint32_t>(p + 4 * i, be));
        break;
    case Int8:
        for (std::uint32_t i = 0; i < count; ++i) out[i] = static_cast<std::int8_t>(p[i]);
        break;
    }
    // On success the answer is always the count asked for.
    return std::size_t(count);
}

}  // namespace ov
