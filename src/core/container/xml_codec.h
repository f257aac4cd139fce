#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace ov {

namespace xml {
class DocumentReader;
struct ReadOptions;
}  // namespace xml

// The XML documents of the program's boxes, independent of any file. Record is
// JPEG2000_SEGY (root JPEG2000_SEGY, no namespace) or horizontoplevel (root
// horizon_x0020_top_x0020_level in the horizons namespace).

// The namespace of every hxml document we write and read; a document in another namespace is
// refused. Its path is fixed by the format; the scheme and host are ours, chosen once here.
inline constexpr std::string_view horizonsNamespace = "http://tempuri.org/horizons.xsd";

// The whole document as written: byte-order mark, declaration, root, no whitespace. Texts are
// always UTF-8 that every XML reader takes: bytes that are not UTF-8 and characters XML does not
// allow are written as U+FFFD.
template <class Record>
std::string toXmlDocument(const Record& record);
// The same document handed to `sink` in pieces, so that it never exists whole.
template <class Record>
void writeXmlDocument(const Record& record, const std::function<void(std::string_view)>& sink);

// Parses a document (with or without byte-order mark) into the record; a malformed document,
// another root, or a value that does not parse or fit its type gives a message.
template <class Record>
Result<Record> fromXmlDocument(std::string_view document);

namespace xml {
// A reader that fills `record` from pieces of its document (xml_reader.h).
template <class R>
std::unique_ptr<DocumentReader> documentReader(R& record, ReadOptions options);
}  // namespace xml

// One gzip member (RFC 1952) and its inverse. The decompressor also takes several members in
// a row and ignores zero bytes after the last one; anything else is refused with a message.
std::string gzipCompress(std::string_view data);
Result<std::string> gzipDecompress(std::string_view data);

}  // namespace ov
