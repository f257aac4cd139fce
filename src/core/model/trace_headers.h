#pragma once
#include <vector>

#include "model/jpeg2000_segy.h"

namespace ov {

// The trace headers of a header record (entry i = trace i); null when the record has none.
inline const std::vector<BinaryTrace>* traceHeaders(const JPEG2000_SEGY& h) {
    if (!h.FileInfo || !h.FileInfo->input_file_contents ||
        !h.FileInfo->input_file_contents->segy_contents)
        return nullptr;
    return &h.FileInfo->input_file_contents->segy_contents->binary_trace;
}

inline std::vector<BinaryTrace>* traceHeaders(JPEG2000_SEGY& h) {
    return const_cast<std::vector<BinaryTrace>*>(
        traceHeaders(static_cast<const JPEG2000_SEGY&>(h)));
}

}  // namespace ov
