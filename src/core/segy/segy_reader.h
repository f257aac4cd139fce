#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/status.h"
#include "model/binary_file_header.h"
#include "model/binary_trace.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// Reads a SEG-Y file (revision 0 or 1): textual and binary file
// headers at once, trace headers and samples on demand, so that a long line is never held in
// memory whole. The byte order is detected from the binary header, not from the file name.
// Where the headers disagree on the sample count or interval, the reader takes what the file
// size proves and says so in `warnings()`. Traces have the binary header's length, or, when
// only that makes the file whole, each its own header's length.
class SegyReader {
public:
    // Supported sample formats (binary header bytes 3225-3226).
    enum Format : std::uint16_t { IbmFloat = 1, Int32 = 2, Int16 = 3, IeeeFloat = 5, Int8 = 8 };

    static Result<SegyReader> open(const std::string& path);

    SegyReader(SegyReader&& other) noexcept;
    SegyReader& operator=(SegyReader&& other) noexcept;
    SegyReader(const SegyReader&) = delete;
    SegyReader& operator=(const SegyReader&) = delete;
    ~SegyReader();

    const std::string& path() const { return path_; }
    std::uint64_t fileSize() const { return fileSize_; }
    bool isBigEndian() const { return bigEndian_; }

    // The textual header and any extended textual headers, 40 lines of 80 characters each,
    // numbered from 1 on through the extended headers, trailing blanks dropped, decoded to
    // UTF-8 (EBCDIC as code page 037, ASCII bytes above 127 as Latin-1); control characters,
    // which XML cannot carry, become blanks. `extended_header_number` counts the extended
    // headers when there are any.
    const TextualFileHeader& textualHeader() const { return text_; }
    // The binary file header exactly as the file has it (also where the reader overrode it).
    const BinaryFileHeader& binaryFileHeader() const { return binary_; }

    Format sampleFormat() const { return format_; }
    int bytesPerSample() const;
    // Samples per trace as the file size proves it (the longest trace's count when the traces
    // differ in length), and the sample interval chosen.
    std::uint32_t samplesPerTrace() const { return samples_; }
    // True for a file whose traces differ in length, each as its own header says; the file
    // size proves that too (the headers lead exactly to its end).
    bool variableLength() const { return !counts_.empty(); }
    std::uint32_t traceSampleCount(std::uint64_t index) const;
    std::uint32_t sampleIntervalUsec() const { return intervalUsec_; }
    std::uint64_t traceCount() const { return traces_; }
    // Byte offset of the first trace header (after the extended textual headers).
    std::uint64_t dataOffset() const { return dataOffset_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

    // The header of trace `index` (0-based) as the file has it, with `trc_num` = index + 1
    // (the trace's 1-based sequence number in the file).
    Result<BinaryTrace> traceHeader(std::uint64_t index) const;
    // All trace headers in order; `progress(done, total)` is called now and then, and
    // answering false stops the reading with a failure.
    Result<std::vector<BinaryTrace>> traceHeaders(
        const std::function<bool(std::uint64_t, std::uint64_t)>& progress = {}) const;
    // Samples first .. first + count - 1 of trace `index` as amplitudes; answers the count.
    Result<std::size_t> readSamples(std::uint64_t index, std::uint32_t first, std::uint32_t count,
                                    double* out) const;

private:
    // Where the traces start and how long they are, for one count of extended textual headers.
    struct Layout {
        TextualFileHeader text;  // the file's textual header and the extended ones
        std::uint64_t offset = 0;
        std::uint32_t samples = 0, traceSamples = 0, traceInterval = 0;
        // Traces of differing lengths: where each starts and its own sample count.
        std::vector<std::uint64_t> offsets;
        std::vector<std::uint16_t> counts;
    };

    SegyReader() = default;
    // The steps of open: the file itself; byte order, binary and first textual header; the
    // traces (trying without the announced extended headers when only that fits).
    Status openFile(const std::string& path);
    Status readFileHeaders(const std::uint8_t* head);
    Status findTraces();
    Result<Layout> layoutWith(int extendedHeaders) const;
    Status readExtendedTextHeaders(int extended, Layout& layout) const;
    Status chooseSampleCount(Layout& layout) const;
    // Says where the headers disagree with what was chosen, and picks the sample interval.
    void noteHeaderDisagreements(std::uint32_t traceSamples, std::uint32_t traceInterval);
    [[nodiscard]] bool readAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    std::uint64_t traceOffset(std::uint64_t index) const;
    [[nodiscard]] static bool walkVariableLengths(const SegyReader& r, std::uint64_t offset,
                                                  std::vector<std::uint64_t>& offsets,
                                                  std::vector<std::uint16_t>& counts);

    std::string path_;
    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    bool bigEndian_ = true;
    bool ebcdic_ = false;
    TextualFileHeader text_;
    BinaryFileHeader binary_;
    Format format_ = IbmFloat;
    std::uint32_t samples_ = 0;
    std::uint32_t intervalUsec_ = 0;
    std::uint64_t traces_ = 0;
    std::uint64_t dataOffset_ = 0;
    std::vector<std::string> warnings_;
    std::vector<std::uint64_t> offsets_;  // only for variable-length traces
    std::vector<std::uint16_t> counts_;
};

}  // namespace ov
