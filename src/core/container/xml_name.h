#pragma once
#include <string>
#include <string_view>

namespace ov {

// Element names in the documents are the declared field names with every character that an
// XML name does not allow written as _xHHHH_ (UTF-16 code, upper-case hex; _xHHHHHHHH_ above
// U+FFFF). An underscore that would otherwise read as the start of such an escape is itself
// escaped (_x005F_) so that unescaping gives back the declared name exactly.
std::string escapeXmlName(std::string_view declared);
std::string unescapeXmlName(std::string_view inFile);

}  // namespace ov
