// The file half of the builder: kept apart from the record half so that tests needing only
// the record or the image do not link the box walker.
#include <filesystem>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "container/jpeg2000_manage.h"
#include "support/ordovik_file_builder.h"

namespace ov::test {

// Writes the image first (copied from imageFrom, otherwise encoded), then opens it with
// JPEG2000_Manage and appends foreign boxes, sxml, hxml and trailing boxes in that order.
void buildOrdovikFile(const std::string& path, const OrdovikFileParams& p) {
    if (!p.imageFrom.empty()) {
        std::error_code ec;
        std::filesystem::copy_file(p.imageFrom, path,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) throw std::runtime_error("cannot copy " + p.imageFrom + ": " + ec.message());
    } else if (auto r = writeSectionJp2(path, p.image); !r) {
        throw std::runtime_error(r.error());
    }
    JPEG2000_Manage m;
    if (!m.open(path) || m.read_only())
        throw std::runtime_error("cannot open " + path + " for writing: " + m.last_error());
    // A last box of length 0 runs to the end of the file, so it must carry its real length before
    // anything is appended after it.
    if (!m.fix_zero_length_box())
        throw std::runtime_error("cannot fix the open-length last box of " + path);
    std::iostream& s = m.filestream();
    std::uint64_t lastBox = 0;
    // Each append clears the stream's failure flags, seeks to the end and records where the new
    // box starts, so lastBox ends as the start of the final appended box.
    auto append = [&](auto&& write) {
        s.clear();
        s.seekp(0, std::ios::end);
        lastBox = static_cast<std::uint64_t>(s.tellp());
        write();
        if (!s) throw std::runtime_error("cannot write to " + path);
    };
    auto raw = [&](const RawBox& b) {
        append([&] {
            JPEG2000_Manage::Write_Box_Header_to_MemoryStream(b.type, static_cast<std::ostream&>(s),
                                                              b.payload);
            s.write(b.payload.data(), static_cast<std::streamsize>(b.payload.size()));
        });
    };
    for (const auto& b : p.foreignBoxes) raw(b);
    auto xmlBox = [&](const auto& record, const char* type) {
        append([&] {
            if (!m.write_compressed_xml_box(record, type, static_cast<std::ostream&>(s)))
                throw std::runtime_error(std::string("cannot write the ") + type + " box to " +
                                         path);
        });
    };
    if (p.withSxml) xmlBox(makeHeaderRecord(p), "sxml");
    if (p.hxml) xmlBox(*p.hxml, "hxml");
    for (const auto& b : p.trailingBoxes) raw(b);
    // Zeroes the four-byte length field at the start of that last box, making it claim to run to
    // the end of the file.
    if (p.zeroLengthLastBox) {
        s.seekp(static_cast<std::streamoff>(lastBox));
        s.write("\0\0\0\0", 4);
    }
    s.flush();
    if (!s) throw std::runtime_error("cannot write to " + path);
    m.close();
}

}  // namespace ov::test
