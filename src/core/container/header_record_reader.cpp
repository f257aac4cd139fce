#include "container/header_record_reader.h"

#include <istream>

#include "container/box_listing.h"
#include "container/jpeg2000_manage.h"

namespace ov {

HeaderBoxSearch findHeaderBox(JPEG2000_Manage& walker, const std::string& path) {
    const BoxListing listing = BoxListing::of(walker);
    HeaderBoxSearch found;
    found.position = listing.firstBox("sxml");
    // A box that cannot be walked over may hide the sxml box behind it: such a file is
    // damaged, and must not be taken for a plain JP2 file.
    if (!found.position && !listing.ok())
        found.damage = path + ": cannot be read: " + listing.problems.front();
    if (auto repeated = listing.repeatedBoxWarning("sxml"))
        found.repeated = path + ": " + *repeated;
    return found;
}

Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path, std::vector<std::string>& warnings,
                                       bool* plainJp2) {
    using R = Result<JPEG2000_SEGY>;
    if (plainJp2) *plainJp2 = false;
    JPEG2000_Manage walker;
    if (auto opened = openJp2File(walker, path); !opened) return R::failure(opened.error());
    const HeaderBoxSearch search = findHeaderBox(walker, path);
    if (!search.position) {
        if (!search.damage.empty()) return R::failure(search.damage);
        if (plainJp2) *plainJp2 = true;
        return R::failure(path + ": a plain JP2 file without header record (no sxml box)");
    }
    if (search.repeated) warnings.push_back(*search.repeated);
    auto& s = walker.filestream();
    s.clear();
    s.seekg(std::streamoff(*search.position));
    auto record = walker.read_xml_box<JPEG2000_SEGY>("sxml", s);
    walker.close();
    if (!record) return R::failure(path + ": " + record.error());
    return record;
}

Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path) {
    std::vector<std::string> saidBefore;
    return readHeaderRecord(path, saidBefore);
}

}  // namespace ov
