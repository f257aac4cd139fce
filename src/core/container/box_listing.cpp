/*
 * Lists a file's top-level boxes for display and checks their structure on the way.
 * BoxListing::read opens the file with the box walker and hands it to of(), which takes the
 * walker's box list, checks the signature box and then each box in order. It stops at the first
 * box whose header or length hides the boxes after it, and keeps each problem as a sentence. The
 * kept boxes feed toText, firstBox and repeatedBoxWarning.
 */
#include "container/box_listing.h"

#include <cstdio>
#include <istream>

#include "container/jpeg2000_manage.h"

namespace ov {

namespace {

std::string typeText(const jp2_box_data& box) { return BoxListing::quoteType(box.type_bytes); }

// E.g. the bytes 0D 0A give "0D 0A"; the buffer holds a space, two digits and the terminator.
std::string hexBytes(const unsigned char* b, std::size_t n) {
    std::string out;
    char two[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%s%02X", i ? " " : "", b[i]);
        out += two;
    }
    return out;
}

// Reads n bytes at an offset of the walker's file; fewer when the file ends first.
std::size_t readAt(JPEG2000_Manage& w, std::uint64_t offset, unsigned char* out, std::size_t n) {
    // Flags are cleared before seeking, since a failed earlier read would make the seek fail, and
    // after reading, so that a short read does not leave the walker's stream failed.
    auto& s = w.filestream();
    s.clear();
    s.seekg(std::streamoff(offset));
    s.read(reinterpret_cast<char*>(out), std::streamsize(n));
    const auto got = std::size_t(s.gcount());
    s.clear();
    return got;
}

}  // namespace

std::string BoxListing::quoteType(const std::array<unsigned char, 4>& type) {
    std::string out = "\"";
    for (unsigned char c : type) {
        // Printable ASCII other than the quote and backslash is kept; anything else becomes \xNN,
        // e.g. four zero bytes give "\x00\x00\x00\x00".
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out + "\"";
}

std::string BoxListing::columnHeader() { return "    offset     length  type    flags"; }

std::string BoxListing::formatBox(const jp2_box_data& box) {
    std::string flags;
    if (box.xl_box) flags = "xl";
    if (box.zero_length_box) flags += flags.empty() ? "len0" : ",len0";
    if (flags.empty()) flags = "-";
    char line[128];
    // The buffer is ample: two ten-digit columns, a quoted type of at most 18 characters and at
    // most seven flag characters.
    std::snprintf(line, sizeof line, "%10u %10u  %-6s  %s", unsigned(box.position),
                  unsigned(box.box_length), typeText(box).c_str(), flags.c_str());
    return line;
}

std::string BoxListing::toText() const {
    std::string out = columnHeader() + "\n";
    for (const auto& box : boxes) out += formatBox(box) + "\n";
    return out;
}

std::optional<std::uint32_t> BoxListing::firstBox(std::string_view type) const {
    for (const auto& box : boxes)
        if (box.box_label == type) return box.position;
    return std::nullopt;
}

std::optional<std::string> BoxListing::repeatedBoxWarning(std::string_view type) const {
    std::vector<std::uint32_t> at;
    for (const auto& box : boxes)
        if (box.box_label == type) at.push_back(box.position);
    if (at.size() < 2) return std::nullopt;
    std::string offsets;
    for (std::size_t i = 0; i < at.size(); ++i)
        offsets += (i == 0 ? "" : i + 1 == at.size() ? " and " : ", ") + std::to_string(at[i]);
    const std::string count = at.size() == 2 ? "two" : std::to_string(at.size());
    return "the file has " + count + " " + std::string(type) + " boxes (at offsets " + offsets +
           "); the first is used";
}

Result<BoxListing> BoxListing::read(const std::string& path) {
    JPEG2000_Manage w;
    if (auto opened = openBoxFile(w, path); !opened)
        return Result<BoxListing>::failure(opened.error());
    return of(w);
}

BoxListing BoxListing::of(JPEG2000_Manage& w) {
    BoxListing l;
    l.file_length = w.stream_length();
    // An empty file is reported here and returns before the box list is read.
    if (l.file_length == 0) {
        l.problems.push_back("the file is empty: not a JP2 file");
        return l;
    }
    const auto all = w.get_box_data();

    const auto& first = all.front();
    // The first box is not the signature box: the first bytes tell a raw codestream, a file
    // shorter than a box header, or other content apart.
    if (!first.box_label || *first.box_label != "jP  ") {
        unsigned char start[4] = {};
        const auto got = readAt(w, 0, start, 4);
        if (got >= 2 && start[0] == 0xFF && start[1] == 0x4F)
            l.problems.push_back(
                "a raw JPEG 2000 codestream (it starts with the marker FF 4F), "
                "not a JP2 file: it has no signature box");
        else if (l.file_length < 8)
            l.problems.push_back("the file is only " + std::to_string(l.file_length) +
                                 " bytes long, shorter than a box header: not a JP2 file");
        else
            l.problems.push_back("not a JP2 file: it starts with the bytes " +
                                 hexBytes(start, got) + ", not with the signature box " +
                                 quoteType({'j', 'P', ' ', ' '}));
        return l;
    }

    unsigned char signature[4] = {};
    // The signature's four bytes follow the box header: 16 bytes in for an extended-length box, 8
    // otherwise.
    const auto got = readAt(w, first.xl_box ? 16 : 8, signature, 4);
    static const unsigned char kSignature[4] = {0x0D, 0x0A, 0x87, 0x0A};
    // A damaged signature is reported, but the boxes are still walked.
    if (first.box_length != 12 || first.xl_box || got != 4 ||
        !std::equal(signature, signature + 4, kSignature))
        l.problems.push_back(
            "the signature box is damaged: it should be 12 bytes long and hold "
            "0D 0A 87 0A, but is " +
            std::to_string(first.box_length) + " bytes long and holds " + hexBytes(signature, got));

    for (const auto& box : all) {
        const std::string at = " at offset " + std::to_string(box.position);
        // The walker gives no label for a box it could not read; the xl flag tells an extended
        // length from a header cut off by the end of the file, and in both cases nothing after it
        // is listed.
        if (!box.box_label) {
            if (box.xl_box) {
                unsigned char xl[8] = {};
                readAt(w, std::uint64_t(box.position) + 8, xl, 8);
                l.problems.push_back("the box " + quoteType(box.type_bytes) + at +
                                     " has an extended length of " + hexBytes(xl, 8) +
                                     " (4 GiB or more), which cannot be read; the boxes after "
                                     "it cannot be found");
            } else {
                l.problems.push_back("the box header" + at +
                                     " is cut short by the end of the file (" +
                                     std::to_string(l.file_length - box.position) +
                                     " bytes left, a header needs 8)");
            }
            break;
        }
        // The box is listed even when a check below then stops the walk.
        l.boxes.push_back(box);
        const std::uint32_t header = box.xl_box ? 16 : 8;
        const std::uint64_t end = std::uint64_t(box.position) + box.box_length;
        // E.g. a plain box of length 5 falls short of its 8-byte header, so the next box's
        // position is unknown and the walk stops.
        if (box.box_length < header) {
            l.problems.push_back("the box " + typeText(box) + at + " has length " +
                                 std::to_string(box.box_length) + ", shorter than its own " +
                                 std::to_string(header) +
                                 "-byte header; the boxes after it cannot be found");
            break;
        }
        // E.g. a box of length 100 at offset 950 in a 1000-byte file ends at 1050, 50 bytes past
        // the end.
        if (end > l.file_length) {
            l.problems.push_back(
                "the box " + typeText(box) + at + " with length " + std::to_string(box.box_length) +
                " runs past the end of the file (" + std::to_string(l.file_length) + " bytes) by " +
                std::to_string(end - l.file_length) + " bytes");
            break;
        }
        // A codestream box of open length hides a cut-short file from the box structure, and a
        // codestream cut inside a box of the right length looks whole: the codestream's own end
        // marker shows both.
        if (box.box_label == "jp2c") {
            unsigned char eoc[2] = {};
            // The box's last two bytes must be FF D9; a box too short to hold them after its
            // header also counts as cut short.
            if (box.box_length < header + 2 || readAt(w, end - 2, eoc, 2) != 2 || eoc[0] != 0xFF ||
                eoc[1] != 0xD9)
                l.problems.push_back(
                    "the codestream box " + typeText(box) + at +
                    (box.zero_length_box
                         ? " runs to the end of the file but does not end with the "
                           "end-of-codestream marker FF D9: the file seems cut short"
                         : " does not end with the end-of-codestream marker FF D9: the "
                           "codestream seems cut short"));
        }
    }
    // Leaves the stream cleared and at the end of the file, whatever the reads above did.
    w.filestream().clear();
    w.filestream().seekg(std::streamoff(l.file_length));
    return l;
}

}  // namespace ov
