/*
 * Classifies a file for the launcher through the box walker. Only a file that passes the JP2
 * signature test is searched for its header box; a found position marks it Ordovik and the
 * search's damage text becomes the problem.
 */
#include "app/ordovik_file_check.h"

#include <fstream>

#include "container/header_record_reader.h"
#include "container/jpeg2000_manage.h"

namespace ov {

OrdovikFileCheck checkOrdovikFile(const std::string& path) {
    OrdovikFileCheck r;
    JPEG2000_Manage walker;
    if (auto opened = openBoxFile(walker, path); !opened) {
        r.problem = opened.error();
        return r;
    }
    r.isJp2 = walker.is_valid_jp2();
    if (r.isJp2) {
        const HeaderBoxSearch search = findHeaderBox(walker, path);
        r.isOrdovik = search.position.has_value();
        r.problem = search.damage;
    }
    walker.close();
    return r;
}

// Opens and closes a stream at once, so the answer can change as soon as it returns.
bool canOpenForReading(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.is_open();
}

}  // namespace ov
