#pragma once
#include <string>
#include <vector>

#include "app/value_format.h"
#include "common/result.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// The launcher's fixed 25-line summary of a header record: label, three tabs, value; lines
// joined by CR LF with no break after the last. A sub-record the file does not carry gives an
// empty value, so the layout never changes.
std::string headerSummaryText(const std::string& path, const JPEG2000_SEGY& record,
                              const ValueFormat& format);

// The record the summary needs: the head of the file's header record (the summary shows nothing
// of the trace headers), or the whole record where a field it shows comes after them (never in
// a file of ours). The rest of the compressed document is still inflated, so that a damaged one
// fails with the text every reader gives. `warnings` as readHeaderRecord's.
Result<JPEG2000_SEGY> readSummaryRecord(const std::string& path,
                                        std::vector<std::string>* warnings = nullptr);

}  // namespace ov
