/*
 * Finds the first sxml box of a JP2 file and reads the header record from it, either whole or only
 * up to a given trace header. findHeaderBox takes one box listing and from it decides between
 * found, damaged and plain. readSxml opens the file, runs that search, seeks the walker's stream
 * to the box, reads it with readXmlBox and closes the walker. The public readers differ only in
 * the XmlBoxReading options and out-parameters they pass. readHeaderRecordFor tries the cheaper
 * head read first and falls back to a whole read.
 */
#include "container/header_record_reader.h"

#include <algorithm>
#include <istream>
#include <type_traits>

#include "container/box_listing.h"
#include "container/jpeg2000_manage.h"
#include "container/xml_box.h"

namespace ov {

HeaderBoxSearch findHeaderBox(JPEG2000_Manage& walker, const std::string& path) {
    const BoxListing listing = BoxListing::of(walker);
    HeaderBoxSearch found;
    // Empty when the listing holds no sxml box.
    found.position = listing.firstBox("sxml");
    // A box that cannot be walked over may hide the sxml box behind it: such a file is
    // damaged, and must not be taken for a plain JP2 file.
    if (!found.position && !listing.ok())
        found.damage = path + ": cannot be read: " + listing.problems.front();
    // The warning is kept alongside a found position; the record is still read at that position.
    if (auto repeated = listing.repeatedBoxWarning("sxml"))
        found.repeated = path + ": " + *repeated;
    return found;
}

namespace {

// Every reading of the header record goes through here, so that a damaged, a plain and a
// doubled file are told alike whether the whole record or only its head is read.
template <class T>
Result<T> readSxml(const std::string& path, const XmlBoxReading& how, XmlBoxRead* found,
                   std::vector<std::string>* warnings = nullptr, bool* plainJp2 = nullptr) {
    using R = Result<T>;
    // Reset first, so that every failure other than the plain-file case leaves it false.
    if (plainJp2) *plainJp2 = false;
    JPEG2000_Manage walker;
    if (auto opened = openJp2File(walker, path); !opened) return R::failure(opened.error());
    const HeaderBoxSearch search = findHeaderBox(walker, path);
    if (!search.position) {
        // Damage outranks the plain-file verdict, because a walk that broke off cannot show that
        // no sxml box exists.
        if (!search.damage.empty()) return R::failure(search.damage);
        if (plainJp2) *plainJp2 = true;
        return R::failure(path + ": a plain JP2 file without header record (no sxml box)");
    }
    if (search.repeated && warnings) warnings->push_back(*search.repeated);
    auto& s = walker.filestream();
    // The walk may have left failbit or eofbit set on the shared stream, and a seekg on a failed
    // stream does nothing.
    s.clear();
    s.seekg(std::streamoff(*search.position));
    // Always read as JPEG2000_SEGY; a head is built from it afterwards.
    auto record = readXmlBox<JPEG2000_SEGY>(walker, "sxml", s, how, found);
    // Closed before the result is checked, so the file is let go on both paths.
    walker.close();
    if (!record) return R::failure(path + ": " + record.error());
    // For HeaderRecordHead the record becomes its first member, leaving whole false and seenFields
    // empty until readHeaderRecordHead fills them.
    if constexpr (std::is_same_v<T, JPEG2000_SEGY>) return record;
    else return T{std::move(*record)};
}

}  // namespace

Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path, std::vector<std::string>& warnings,
                                       bool* plainJp2) {
    return readSxml<JPEG2000_SEGY>(path, {}, nullptr, &warnings, plainJp2);
}

Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path) {
    // No warnings vector is passed, so a repeated-box warning is dropped.
    return readSxml<JPEG2000_SEGY>(path, {}, nullptr);
}

Result<JPEG2000_SEGY> readHeaderRecord(const std::string& path, const std::atomic<bool>* cancel) {
    XmlBoxReading how;
    how.cancel = cancel;
    return readSxml<JPEG2000_SEGY>(path, how, nullptr);
}

bool HeaderRecordHead::holds(std::initializer_list<std::string_view> fields) const {
    // An empty list holds trivially. Otherwise each field is looked up linearly in seenFields:
    // {"FileInfo/bounding_box"} holds once that path was met before the stop.
    return whole || std::all_of(fields.begin(), fields.end(), [&](std::string_view f) {
               return std::find(seenFields.begin(), seenFields.end(), f) != seenFields.end();
           });
}

Result<HeaderRecordHead> readHeaderRecordHead(const std::string& path, std::size_t traces,
                                              std::vector<std::string>* warnings, bool* plainJp2,
                                              bool checkRest) {
    XmlBoxRead found;
    XmlBoxReading how;
    // With the default of 0, the reading stops before the first trace header.
    how.stopAtTrace = traces;
    how.checkRest = checkRest;
    auto head = readSxml<HeaderRecordHead>(path, how, &found, warnings, plainJp2);
    if (!head) return head;
    // A reading that never stopped early saw the whole document, so holds() then accepts any
    // field.
    head->whole = !found.stoppedEarly;
    head->seenFields = std::move(found.seenFields);
    return head;
}

Result<JPEG2000_SEGY> readHeaderRecordFor(const std::string& path,
                                          std::initializer_list<std::string_view> fields,
                                          std::size_t traces) {
    auto head = readHeaderRecordHead(path, traces);
    if (!head) return Result<JPEG2000_SEGY>::failure(head.error());
    if (head->holds(fields)) return std::move(head->record);
    // A second, full open and read of the file, whose failure texts are readHeaderRecord's.
    return readHeaderRecord(path);
}

}  // namespace ov
