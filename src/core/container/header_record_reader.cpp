#include "container/header_record_reader.h"

#include "container/jpeg2000_manage.h"

namespace ov {

Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path) {
    using R = Result<JPEG2000_SEGY>;
    JPEG2000_Manage walker;
    if (auto opened = openJp2File(walker, path); !opened) return R::failure(opened.error());
    if (!walker.find_box("sxml"))
        return R::failure(path + ": a plain JP2 file without header record (no sxml box)");
    auto record = walker.read_xml_box<JPEG2000_SEGY>("sxml", walker.filestream());
    walker.close();
    if (!record) return R::failure(path + ": " + record.error());
    return record;
}

}  // namespace ov
