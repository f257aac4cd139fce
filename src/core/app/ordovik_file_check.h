#pragma once
#include <string>

namespace ov {

// What the launcher needs to know of a file before listing it.
struct OrdovikFileCheck {
    bool isOrdovik = false;  // a JP2 file with an sxml box
    bool isJp2 = false;      // any valid JP2 file, Ordovik or plain
    // Why the file is neither to list nor to hand on as a plain JP2 file: it cannot be opened
    // ("PATH: no such file", "PATH: cannot be opened: REASON"), or it is a damaged JP2 file
    // whose boxes cannot be walked to the end, where an sxml box may lie hidden ("PATH: cannot
    // be read: REASON"). Empty otherwise.
    std::string problem;
};

// Opens the file with the box walker, tests the signature box and, for a JP2 file, looks for
// an sxml box; the file is closed again before returning.
OrdovikFileCheck checkOrdovikFile(const std::string& path);

// True when the file can be opened for reading right now.
bool canOpenForReading(const std::string& path);

}  // namespace ov
