#include "interpretation/tie_line_file.h"

#include <istream>

#include "container/box_listing.h"
#include "container/header_record_reader.h"
#include "container/jpeg2000_manage.h"
#include "interpretation/horizon_loading.h"

namespace ov {

namespace {

// Moves the stream past the next box of that type; false when there is none.
bool skipPast(JPEG2000_Manage& walker, std::iostream& s, std::string_view type) {
    while (auto t = walker.get_next_box_header(s)) {
        const bool wanted = *t == type;
        if (!walker.skip_box_contents(s)) return false;
        if (wanted) return true;
    }
    return false;
}

// True when a box of that type follows the stream's position; the position is kept.
bool boxFollows(JPEG2000_Manage& walker, std::iostream& s, std::string_view type) {
    const auto start = s.tellg();
    bool found = false;
    while (auto t = walker.get_next_box_header(s)) {
        if (*t == type) {
            found = true;
            break;
        }
        if (!walker.skip_box_contents(s)) break;
    }
    s.clear();
    s.seekg(start);
    return found;
}

}  // namespace

Result<TieLineFile> readTieLineFile(const std::string& path) {
    std::vector<std::string> warnings;
    auto header = readHeaderRecord(path, warnings);
    if (!header) return Result<TieLineFile>::failure(header.error());
    TieLineFile file{std::move(*header), std::nullopt, std::nullopt, std::move(warnings)};
    // The interpretation is the hxml box after the header record.
    JPEG2000_Manage walker;
    if (!walker.openForReading(path) || !walker.is_valid_jp2()) {
        file.documentProblem = walker.last_error().empty()
                                   ? path + ": its interpretation cannot be read"
                                   : walker.last_error();
        walker.close();
        return file;
    }
    if (auto repeated = BoxListing::of(walker).repeatedBoxWarning("hxml"))
        file.warnings.push_back(path + ": " + *repeated);
    walker.go_to_top_of_file();
    std::iostream& s = walker.filestream();
    // The header record was read above: here it is only stepped over.
    if (skipPast(walker, s, "sxml") && boxFollows(walker, s, "hxml")) {
        auto document = walker.read_xml_box<horizontoplevel>("hxml", s);
        if (document) {
            // Intercepts are taken from the picks as the digitizer would load them: old
            // documents keep x as day numbers, which must become trace positions first.
            upgradeLoadedDocument(*document, file.header);
            file.document = std::move(*document);
        } else
            file.documentProblem =
                path + ": its interpretation cannot be read: " + document.error();
    }
    walker.close();
    return file;
}

}  // namespace ov
