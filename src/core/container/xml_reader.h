#pragma once
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace ov::xml {

struct RecordTable;

// Starts every document the program writes; the reader skips it.
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// What one document may make, tied to the file it comes from (a document read from memory
// has no bounds but the text's size).
struct ReadLimits {
    // The image's width: a line has one column per trace, so trace headers beyond it are refused.
    std::optional<std::uint64_t> columns;
    // Memory the records may take, and elements the document may hold (read or skipped).
    std::uint64_t recordBytes = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t elements = std::numeric_limits<std::uint64_t>::max();

    // The bounds for a document in a file of `fileBytes` bytes whose image is `columns` wide
    // (unknown when the file has no image header).
    static ReadLimits forFile(std::optional<std::uint64_t> columns, std::uint64_t fileBytes);
};

struct ReadOptions {
    ReadLimits limits;
    // A head read: the reading stops at the start of this trace header (so that many are kept),
    // and what was read before it is the record. A mapping failure then ends it at once too.
    std::optional<std::size_t> stopAtTrace;
    // Set from another thread to abandon the read (it then fails with "the reading was
    // cancelled").
    const std::atomic<bool>* cancel = nullptr;
};

// Reads one document into its root record from pieces of text, with expat, walking the field
// tables: neither the text nor a document tree is held. Texts are read as a DOM parser keeping
// whitespace-only text only where it is an element's whole content reads them.
//
// Failures, in the order they win when a document has several: the XML is malformed (expat's
// words and where; bytes that are not UTF-8 are named with their element), then the first
// mapping failure in document order (another root element or namespace, a value that does not
// parse). A document beyond its limits, a document type declaration, or a cancelled read stop
// at once with their own message.
class DocumentReader {
public:
    DocumentReader(const RecordTable& rootTable, void* record, const char* rootName,
                   std::string_view rootNamespace, ReadOptions options);
    ~DocumentReader();
    DocumentReader(const DocumentReader&) = delete;
    DocumentReader& operator=(const DocumentReader&) = delete;

    // Feeds the next piece of the document (a byte-order mark at its start is skipped). Answers
    // false once no more text is wanted: the root element has ended, the read failed, or a head
    // read has what it wants. The caller may go on counting the text's bytes for finish().
    bool feed(std::string_view piece);
    // Ends the read; `totalBytes` is the whole text's size (fed or not) when it is known, for
    // the messages.
    Status finish(std::optional<std::uint64_t> totalBytes);

    // A head read stopped at its trace header before the end of the document.
    bool stoppedEarly() const;
    // The read failed in a way that more text cannot change, and its message must not wait for
    // the end of the text (limits, cancelling): the caller stops reading at once.
    bool refused() const;
    // Paths ("FileInfo/bounding_box") of the single-valued fields outside arrays met so far.
    const std::vector<std::string>& seenFields() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ov::xml
