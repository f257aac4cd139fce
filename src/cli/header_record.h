#pragma once
#include <string>

#include "common/result.h"
#include "model/jpeg2000_segy.h"

namespace ov::cli {

// The header record from the sxml box of an Ordovik file; the failure names the file.
Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path);

}  // namespace ov::cli
