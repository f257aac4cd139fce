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

Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path) {
    JPEG2000_Manage walker;
    if (!walker.open(path))
        return Result<JPEG2000_SEGY>::failure(
            walker.last_error.empty() ? path + ": cannot be opened" : walker.last_error);
    if (!walker.is_valid_jp2()) {
        walker.close();
        return Result<JPEG2000_SEGY>::failure(path + " is not a JP2 file");
    }
    walker.go_to_top_of_file();
    auto record = walker.read_xml_box<JPEG2000_SEGY>("sxml", *walker.filestream);
    walker.close();
    if (!record)
        return Result<JPEG2000_SEGY>::failure(
            path + ": the header record (sxml box) cannot be read" +
            (record.error().empty() ? std::string() : ": " + record.error()));
    return record;
}

}  // namespace ov
