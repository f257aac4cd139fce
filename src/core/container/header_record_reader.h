#pragma once
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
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
// The same, abandoned ("PATH: the sxml box cannot be read: the reading was cancelled") once
// `cancel` is set from another thread.
Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path, const std::atomic<bool>* cancel);

// The head of the header record: what its document holds before trace header number `traces`
// (file info, compression parameters and bounding box, textual and binary file header: every
// document the program writes has them first), read without going further. A line of 200,000
// traces opens its head in milliseconds. Damage further on in the document is not seen.
struct HeaderRecordHead {
    JPEG2000_SEGY record;
    bool whole = false;  // the document ended first: `record` is the whole header record
    // Paths ("FileInfo/bounding_box") of the single-valued fields met before the reading stopped.
    std::vector<std::string> seenFields;

    // Whether the head holds these fields as the whole record does: nothing was left out, or
    // each was met before the reading stopped (a field written after the trace headers, or not
    // at all, is not known to be absent).
    bool holds(std::initializer_list<std::string_view> fields) const;
};
// `warnings` and `plainJp2`, when given, as readHeaderRecord's. With `checkRest`, the rest of
// compressed data is inflated (not parsed) after the head, so that damage to it fails the read
// with the text a whole read gives.
Result<HeaderRecordHead> readHeaderRecordHead(const std::string& path, std::size_t traces = 0,
                                              std::vector<std::string>* warnings = nullptr,
                                              bool* plainJp2 = nullptr, bool checkRest = false);

// The header record as far as the given fields go: the head when it holds them (with `traces`
// trace headers), the whole record otherwise. Texts as readHeaderRecord's.
Result<JPEG2000_SEGY> readHeaderRecordFor(const std::string& path,
                                          std::initializer_list<std::string_view> fields,
                                          std::size_t traces = 0);

}  // namespace ov
