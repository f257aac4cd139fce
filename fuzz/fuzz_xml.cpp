// libFuzzer target: read_xml_box for both records on arbitrary files. Besides not crashing,
// every record that is read must survive a rewrite: its canonical document reads back and
// writes the same bytes again. The head of the header record must read wherever the whole
// record reads, and be the whole record when it met no trace header to stop at.
// Run: scripts/fuzz fuzz_xml SECONDS -dict=fuzz/fuzz_xml.dict

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "container/header_record_reader.h"
#include "container/jpeg2000_manage.h"
#include "container/xml_codec.h"
#include "fuzz_file.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"

namespace {

template <class Record>
void checkRewrite(const ov::Result<Record>& r) {
    if (!r) return;
    const std::string once = ov::toXmlDocument(*r);
    auto again = ov::fromXmlDocument<Record>(once);
    if (!again) {
        std::fprintf(stderr, "canonical document unreadable: %s\n", again.error().c_str());
        std::abort();
    }
    if (ov::toXmlDocument(*again) != once) {
        std::fprintf(stderr, "canonical document not a fixed point\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes as a document by themselves too: reaches the record mapping without the
    // fuzzer having to build a box around it first.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRewrite(ov::fromXmlDocument<ov::JPEG2000_SEGY>(bytes));
    checkRewrite(ov::fromXmlDocument<ov::horizontoplevel>(bytes));
    const std::string& path = ov::fuzz::writeScratchFile("xml", data, size);
    ov::JPEG2000_Manage walker;
    if (!walker.open(path)) return 0;
    // The head reader takes only JP2 files with an sxml box.
    const bool ordovik = walker.is_valid_jp2() && walker.find_box("sxml");
    walker.go_to_top_of_file();
    std::iostream& s = walker.filestream();
    // sxml, then hxml from where that left the stream (the tie-line window's order), then hxml
    // again from the top.
    const auto whole = walker.read_xml_box<ov::JPEG2000_SEGY>("sxml", s);
    checkRewrite(whole);
    checkRewrite(walker.read_xml_box<ov::horizontoplevel>("hxml", s));
    walker.go_to_top_of_file();
    checkRewrite(walker.read_xml_box<ov::horizontoplevel>("hxml", s));
    walker.close();
    if (whole && ordovik) {
        const auto head = ov::readHeaderRecordHead(path, size % 3);
        if (!head) {
            std::fprintf(stderr, "the head does not read: %s\n", head.error().c_str());
            std::abort();
        }
        // Compared as documents: a NaN field makes equal records compare unequal.
        if (head->whole && ov::toXmlDocument(head->record) != ov::toXmlDocument(*whole)) {
            std::fprintf(stderr, "a whole head differs from the record\n");
            std::abort();
        }
    }
    return 0;
}
