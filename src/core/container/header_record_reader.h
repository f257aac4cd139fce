#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// The header record (the sxml box) of an Ordovik file. The one reader of it: the section
// decoder, the launcher, the viewer and every command take it from here, so that a damaged file
// is described alike everywhere. One text per cause, each naming the file:
//   "PATH: no such file"
//   "PATH: cannot be opened: REASON"     the system's reason (permissions, ...)
//   "PATH: not a JP2 file"
//   "PATH: cannot be read: REASON"       the boxes before any sxml box cannot be walked (a box
//                                        running past the end: a file cut short or damaged)
//   "PATH: a plain JP2 file without header record (no sxml box)"   walked to its end
//   "PATH: the sxml box cannot be read: REASON"     the box's, gzip's or the XML's reason
// A file with several sxml boxes gives the first one's record and, in `warnings`, the text
// that says so ("PATH: the file has two sxml boxes (at offsets A and B); the first is used").
// `plainJp2`, when given, tells whether the failure is that of a plain JP2 file.
Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path, std::vector<std::string>& warnings,
                                       bool* plainJp2 = nullptr);
// Where the first sxml box of a JP2 file open in `walker` is (the walker's stream is moved).
// Without one, `damage` tells a damaged file from a plain one: "PATH: cannot be read: REASON"
// when the boxes cannot be walked to the end of the file, so that the sxml box may lie hidden
// behind a box running past the end; empty for a plain JP2 file. `repeated`: the warning for
// a file with more than one sxml box.
struct HeaderBoxSearch {
    std::optional<std::uint32_t> position;
    std::string damage;
    std::optional<std::string> repeated;
};
class JPEG2000_Manage;
HeaderBoxSearch findHeaderBox(JPEG2000_Manage& walker, const std::string& path);

// The same, for callers that read the record again after a first reading has said its
// warnings.
Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path);

}  // namespace ov
