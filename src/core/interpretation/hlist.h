#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/status.h"

namespace ov {

// Horizon name lists (HList files, "*.hor"): one name per line, nothing else.

// The names of an HList text: lines ended by CR, LF or CR LF (the last line needs no ending;
// an empty line is an empty name). A byte-order mark says the encoding (UTF-8, UTF-16 or
// UTF-32, either byte order); without one the text is UTF-8. Bytes that are not valid in the
// encoding read as U+FFFD, so every name is valid UTF-8.
std::vector<std::string> parseHList(std::string_view bytes);
// UTF-8 without byte-order mark, CR LF after every line.
std::string hlistText(const std::vector<std::string>& names);

Result<std::vector<std::string>> readHList(const std::string& path);
// Creates or overwrites the file.
Status writeHList(const std::string& path, const std::vector<std::string>& names);

// "Save HList" first appends every horizon name that is not yet among the name box's entries
// (in horizon order, each once) to those entries; the result is what the file gets.
std::vector<std::string> mergeHListNames(std::vector<std::string> entries,
                                         const std::vector<std::string>& horizonNames);

}  // namespace ov
