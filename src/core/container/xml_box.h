#pragma once
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "container/jpeg2000_manage.h"

namespace ov {

// How the document of an XML box is read. By default whole; a head read stops at the start of
// a trace header and answers what came before it.
struct XmlBoxReading {
    std::optional<std::size_t> stopAtTrace;
    const std::atomic<bool>* cancel = nullptr;  // set from another thread to abandon the read
    // A head read goes on inflating the rest of a gzip payload (not parsing it), so that damage
    // to the compressed data is reported as a whole read reports it.
    bool checkRest = false;
};

// What a read found besides the record.
struct XmlBoxRead {
    bool stoppedEarly = false;  // a head read stopped before the end of the document
    // Paths ("FileInfo/bounding_box") of the single-valued fields outside arrays met by a head
    // read before it stopped.
    std::vector<std::string> seenFields;
};

// Reads the record from the next box of the given type, from the stream's position on, the
// document inflated in bounded pieces straight into the reader. What the document may make is
// bounded by the file: trace headers by the image's width, records by a budget tied to the
// file's size and width. The stream is left just after the box.
template <class Record>
Result<Record> readXmlBox(JPEG2000_Manage& walker, std::string_view box_label, std::iostream& s,
                          const XmlBoxReading& how = {}, XmlBoxRead* found = nullptr);

// The XML document held in the next box of the given type, from the stream's position on:
// decompressed when the payload is gzip, as stored otherwise (byte-order mark included). The
// stream is left just after the box.
Result<std::string> readXmlBoxDocument(JPEG2000_Manage& walker, std::string_view box_label,
                                       std::iostream& s);

// The width of the file's image from its JP2 header (ihdr), none when the file has none. The
// stream's position is kept.
std::optional<std::uint32_t> jp2ImageWidth(std::iostream& s);

}  // namespace ov
