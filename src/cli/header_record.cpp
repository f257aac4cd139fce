/*
 * Reads the header record from the sxml box of an Ordovik file, turning open and parse failures
 * into messages that name the file.
 */
#include "header_record.h"

#include "container/jpeg2000_manage.h"

namespace ov::cli {

Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path) {
    JPEG2000_Manage walker;
    // An open that leaves no message of its own is reported as a missing file.
    if (!walker.open(path))
        return Result<JPEG2000_SEGY>::failure(walker.last_error.empty() ? path + ": no such file"
                                                                        : walker.last_error);
    auto record = walker.read_xml_box<JPEG2000_SEGY>("sxml", *walker.filestream);
    walker.close();
    // The parse error is prefixed with the path so that the message names the file.
    if (!record) return Result<JPEG2000_SEGY>::failure(path + ": " + record.error());
    return record;
}

}  // namespace ov::cli
