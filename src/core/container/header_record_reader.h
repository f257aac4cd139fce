#pragma once
#include <string>

#include "common/result.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// The header record (the sxml box) of an Ordovik file. The one reader of it: the section
// decoder, the launcher, the viewer and every command take it from here, so that a damaged file
// is described alike everywhere. One text per cause, each naming the file:
//   "PATH: no such file"
//   "PATH: cannot be opened: REASON"     the system's reason (permissions, a writer's lock, ...)
//   "PATH: not a JP2 file"
//   "PATH: a plain JP2 file without header record (no sxml box)"
//   "PATH: the sxml box cannot be read: REASON"     the box's, gzip's or the XML's reason
Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path);

}  // namespace ov
