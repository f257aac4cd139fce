#pragma once
#include <string>
#include <string_view>

#include "common/result.h"

namespace ov {

// The XML documents of the program's boxes, independent of any file. Record is
// JPEG2000_SEGY (root JPEG2000_SEGY, no namespace) or horizontoplevel (root
// horizon_x0020_top_x0020_level in the horizons namespace).

// The namespace of every hxml document we write and read; a document in another namespace is
// refused. Its path is fixed by the format; the scheme and host are ours, chosen once here.
inline constexpr std::string_view horizonsNamespace = "http://tempuri.org/horizons.xsd";

// The whole document as written: byte-order mark, declaration, root, no whitespace.
template <class Record>
std::string toXmlDocument(const Record& record);

// Parses a document (with or without byte-order mark) into the record; a malformed document,
// another root, or a value that does not parse or fit its type gives a message.
template <class Record>
Result<Record> fromXmlDocument(std::string_view document);

// The same, parsing in place: saves a copy of large documents, and destroys the buffer.
template <class Record>
Result<Record> fromXmlDocumentInPlace(std::string& document);

// One gzip member (RFC 1952) and its inverse. The decompressor also takes several members in
// a row and ignores zero bytes after the last one; anything else is refused with a message.
std::string gzipCompress(std::string_view data);
Result<std::string> gzipDecompress(std::string_view data);

}  // namespace ov
