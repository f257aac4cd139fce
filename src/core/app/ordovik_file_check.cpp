#include "app/ordovik_file_check.h"

#include <fstream>

#include "container/jpeg2000_manage.h"

namespace ov {

OrdovikFileCheck checkOrdovikFile(const std::string& path) {
    OrdovikFileCheck r;
    JPEG2000_Manage walker;
    if (!walker.open(path)) return r;
    r.isJp2 = walker.is_valid_jp2();
    if (r.isJp2) r.isOrdovik = walker.find_box("sxml");
    walker.close();
    return r;
}

bool canOpenForReading(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.is_open();
}

}  // namespace ov
