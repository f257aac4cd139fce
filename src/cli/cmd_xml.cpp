/*
 * Implements the `xml` subcommand. It prints the XML document of an Ordovik file's sxml or hxml
 * box on stdout or, with --write, passes an interpretation document to writeInterpretation. runXml
 * hands option parsing to ov::cli::readArgs through a lambda, then checks how the operands and
 * options combine. Printing takes one of three paths: the header record read and rewritten for a
 * canonical sxml, the stored bytes as decompressed for --raw, or the hxml record read through the
 * box walker and rewritten. Any leading byte-order mark is stripped and written back only on
 * --bom. The static Registration at the end puts the command in the list main searches by name.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "container/box_listing.h"
#include "container/header_record_reader.h"
#include "container/jpeg2000_manage.h"
#include "container/xml_box.h"
#include "container/xml_codec.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"
#include "xml_write.h"

namespace {

// Help text handed to readArgs; the status 1 it promises for read failures comes from fail below.
const char* const kHelp =
    "Usage: ordovik xml [--raw] [--bom] [--] FILE sxml|hxml\n"
    "       ordovik xml FILE hxml --write DOC.xml [--replace-unreadable]\n"
    "\n"
    "Prints the XML document of an Ordovik file's sxml box (the header record) or hxml box\n"
    "(the interpretation record) on stdout.\n"
    "\n"
    "  (default)  the document as read into its record and written again: the program's\n"
    "             own canonical form (fields in order, defaults and absent values left out,\n"
    "             unknown elements dropped except the bounding box's catch-all), so this\n"
    "             shows what a save by the program would store\n"
    "  --raw      the stored document exactly as decompressed, without reading it into a\n"
    "             record (a damaged document is printed as it is)\n"
    "  --bom      print the UTF-8 byte-order mark (EF BB BF) first\n"
    "\n"
    "The byte-order mark is not printed unless --bom is given, also when the stored\n"
    "document starts with one. Nothing else is added: the output is the document's bytes\n"
    "with no final line break. The file is only read.\n"
    "\n"
    "With --write, reads DOC.xml (plain or gzip-compressed) as an interpretation document\n"
    "and stores it into FILE's hxml box the way the digitizer saves: version 2.0, every\n"
    "horizon's modification date set to now (UTC), the box written over a last hxml box or\n"
    "appended (with a warning when an hxml box sits elsewhere), a last box of open length\n"
    "given its length first, the file cut after the new box. An old document (no version)\n"
    "is first upgraded as a load upgrades it. The save is journaled: killed at any moment,\n"
    "FILE holds the old or the new document, and its next open puts it right. A DOC.xml that\n"
    "is not an interpretation document is refused and FILE is left untouched; so is a FILE\n"
    "whose stored hxml box cannot be read, unless --replace-unreadable is given.\n"
    "\n"
    "Exit status: 0 on success; 1 when the file cannot be opened, is not a JP2 file, has\n"
    "no such box, or its document cannot be decompressed or read, or when --write cannot\n"
    "store the document (message on stderr; FILE is then unchanged); 2 on wrong usage.\n";

// The UTF-8 byte-order mark, compared with the start of the document and written only with --bom.
constexpr std::string_view bom = "\xEF\xBB\xBF";

// Reports on stderr under the command's prefix and yields status 1, so callers can return its
// result directly.
int fail(const std::string& message) {
    std::fprintf(stderr, "ordovik xml: %s\n", message.c_str());
    return 1;
}

int runXml(const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    bool raw = false, withBom = false, replaceUnreadable = false;
    std::optional<std::string> write;
    // Handles the option word at all[i]. A returned status stops parsing with that status. i is
    // taken by reference so --write can consume the DOC.xml word after it; a --write at the very
    // end is a usage error.
    auto option = [&](const std::vector<std::string>& all, std::size_t& i) -> std::optional<int> {
        if (all[i] == "--raw") raw = true;
        else if (all[i] == "--bom") withBom = true;
        else if (all[i] == "--replace-unreadable") replaceUnreadable = true;
        else if (all[i] == "--write" && i + 1 < all.size()) write = all[++i];
        else if (all[i] == "--write") return ov::cli::usageError("xml", "--write needs DOC.xml");
        else return ov::cli::unknownOption("xml", all[i]);
        // A recognised option: parsing goes on.
        return std::nullopt;
    };
    // A stop from readArgs or from the lambda ends the command with that status.
    if (auto stop = ov::cli::readArgs("xml", kHelp, args, operands, option)) return *stop;
    // Exactly two operands, a file and a box name: `ordovik xml a.jp2` and `ordovik xml a.jp2
    // xxml` are both refused.
    if (operands.size() != 2 || (operands[1] != "sxml" && operands[1] != "hxml"))
        return ov::cli::usageError("xml", "give a FILE and the box, sxml or hxml");
    const std::string& path = operands[0];
    const std::string& box = operands[1];
    // --write stores only hxml, and --raw and --bom shape only printed output, so neither combines
    // with it.
    if (write && (box != "hxml" || raw || withBom))
        return ov::cli::usageError("xml",
                                   "--write stores an hxml document, without --raw or --bom");
    // Alone this flag would do nothing, so it is reported rather than ignored.
    if (replaceUnreadable && !write)
        return ov::cli::usageError("xml", "--replace-unreadable goes with --write");
    // Writing never reaches the print path; its status is the command's status.
    if (write) return ov::cli::writeInterpretation(path, *write, replaceUnreadable);

    std::string document;
    // A canonical sxml comes from the header record reader, whose warnings are printed before the
    // failure check so they appear whether or not the read succeeds.
    if (box == "sxml" && !raw) {
        std::vector<std::string> warnings;
        auto record = ov::readHeaderRecord(path, warnings);
        ov::cli::printWarnings("xml", warnings);
        if (!record) return fail(record.error());
        document = ov::toXmlDocument(*record);
    } else {
        ov::JPEG2000_Manage walker;
        // Every other case walks the JP2 boxes directly; an open failure ends with status 1.
        if (auto opened = ov::openJp2File(walker, path); !opened) return fail(opened.error());
        // The listing of all boxes tells a box that is missing from one that lies behind damage.
        const ov::BoxListing listing = ov::BoxListing::of(walker);
        // The box may lie behind one that cannot be walked over: damaged, not missing.
        if (!listing.firstBox(box) && !listing.ok())
            return fail(path + ": cannot be read: " + listing.problems.front());
        // Several boxes of this name give a warning, not a failure.
        if (auto repeated = listing.repeatedBoxWarning(box))
            ov::cli::printWarnings("xml", {path + ": " + *repeated});
        // Rewound after the listing so that the box read below searches from the first box of the
        // file.
        walker.go_to_top_of_file();
        if (raw) {
            // --raw keeps the stored bytes unparsed, so a document the record cannot read still
            // prints.
            auto stored = ov::readXmlBoxDocument(walker, box, walker.filestream());
            if (!stored) return fail(path + ": " + stored.error());
            document = std::move(*stored);
        } else {
            // The hxml box is parsed into a horizontoplevel record and written again, so only what
            // the record keeps is printed.
            auto record = walker.read_xml_box<ov::horizontoplevel>(box, walker.filestream());
            if (!record) return fail(path + ": " + record.error());
            document = ov::toXmlDocument(*record);
        }
    }

    std::string_view body = document;
    // A stored mark is always removed first: with --bom exactly one mark is printed, without it
    // none, whatever the document held.
    if (body.substr(0, 3) == bom) body.remove_prefix(3);
    if (withBom) std::fwrite(bom.data(), 1, bom.size(), stdout);
    std::fwrite(body.data(), 1, body.size(), stdout);
    // A write error on buffered stdout, such as a closed pipe, may only show up at the flush, so
    // the flush decides the status.
    if (std::fflush(stdout) != 0) return fail("cannot write to standard output");
    return 0;
}

// Runs during static initialization and adds `xml` to commands(), where main finds it by name.
ov::cli::Registration reg({"xml", "print the sxml or hxml document of an Ordovik file", &runXml});

}  // namespace
