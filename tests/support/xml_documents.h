#pragma once
#include <string>

namespace ov::test {

// A header record document (`sxml`) around `body`, with the declaration, byte-order mark and
// namespaces the converter writes.
inline std::string headerRecordDocument(const std::string& body) {
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<JPEG2000_SEGY xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">" +
           body + "</JPEG2000_SEGY>";
}

}  // namespace ov::test
