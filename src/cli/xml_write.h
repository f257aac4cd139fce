#pragma once
#include <string>

namespace ov::cli {

// `ordovik xml FILE hxml --write DOC`: stores the interpretation document DOC (plain or gzip
// XML) into FILE through the save of the digitizer. Returns the exit status; messages go to
// stderr.
int writeInterpretation(const std::string& path, const std::string& documentPath,
                        bool replaceUnreadable);

}  // namespace ov::cli
