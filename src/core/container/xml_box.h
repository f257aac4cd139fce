#pragma once
#include <iosfwd>
#include <string>
#include <string_view>

#include "common/result.h"
#include "container/jpeg2000_manage.h"

namespace ov {

// The XML document held in the next box of the given type, from the stream's position on:
// decompressed when the payload is gzip, as stored otherwise (byte-order mark included). The
// stream is left just after the box. read_xml_box builds its record from this.
Result<std::string> readXmlBoxDocument(JPEG2000_Manage& walker, std::string_view box_label,
                                       std::iostream& s);

}  // namespace ov
