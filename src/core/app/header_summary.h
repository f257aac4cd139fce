#pragma once
#include <string>

#include "app/value_format.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// The launcher's fixed 25-line summary of a header record: label, three tabs, value; lines
// joined by CR LF with no break after the last. A sub-record the file does not carry gives an
// empty value, so the layout never changes.
std::string headerSummaryText(const std::string& path, const JPEG2000_SEGY& record,
                              const ValueFormat& format);

}  // namespace ov
