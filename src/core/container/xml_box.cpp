// The XML boxes (sxml, hxml) of the box walker: find and decode a box, encode and write one.
#include <istream>
#include <ostream>

#include "container/xml_box.h"
#include "container/xml_codec.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"

namespace ov {

Result<std::string> readXmlBoxDocument(JPEG2000_Manage& walker, std::string_view box_label,
                                       std::iostream& s) {
    const std::string label(box_label);
    auto absent = [&] { return Result<std::string>::failure("the file has no " + label + " box"); };
    auto unreadable = [&](const std::string& why) {
        return Result<std::string>::failure("the " + label + " box cannot be read: " + why);
    };
    for (;;) {
        auto type = walker.get_next_box_header(s);
        if (!type) return absent();
        if (*type == box_label) break;
        if (!walker.skip_box_contents(s)) return absent();
    }
    const std::uint32_t headerSize = walker.xl_box() ? 16 : 8;
    if (walker.box_length() < headerSize)
        return unreadable("its length is shorter than its header");
    s.clear();
    const std::streamoff payloadStart = s.tellg();
    s.seekg(0, std::ios::end);
    const std::streamoff fileEnd = s.tellg();
    const std::uint64_t payloadSize = walker.box_length() - headerSize;
    if (payloadStart < 0 || fileEnd < payloadStart ||
        payloadSize > static_cast<std::uint64_t>(fileEnd - payloadStart)) {
        s.clear();
        s.seekg(fileEnd);
        return unreadable("it runs past the end of the file");
    }
    // The whole payload in one piece, then decompressed in memory.
    std::string payload(payloadSize, '\0');
    s.seekg(payloadStart);
    if (!s.read(payload.data(), static_cast<std::streamsize>(payloadSize))) {
        s.clear();
        return unreadable("the file refused the read");
    }
    const bool compressed = payload.size() >= 2 && static_cast<unsigned char>(payload[0]) == 0x1F &&
                            static_cast<unsigned char>(payload[1]) == 0x8B;
    if (!compressed) return payload;
    auto document = gzipDecompress(payload);
    if (!document) return unreadable(document.error());
    return document;
}

template <class Record>
Result<Record> JPEG2000_Manage::read_xml_box(std::string_view box_label, std::iostream& s) {
    auto document = readXmlBoxDocument(*this, box_label, s);
    if (!document) return Result<Record>::failure(document.error());
    auto record = fromXmlDocumentInPlace<Record>(*document);
    if (!record)
        return Result<Record>::failure("the " + std::string(box_label) +
                                       " box cannot be read: " + record.error());
    return record;
}

template <class Record>
bool JPEG2000_Manage::write_compressed_xml_box(const Record& input_object,
                                               std::string_view box_label, std::ostream& s) {
    // Built completely in memory first, so the box length is known before any byte is written.
    const std::string payload = gzipCompress(toXmlDocument(input_object));
    if (payload.size() > 0xFFFFFFFFull - 8) return false;  // beyond a 32-bit box length
    Write_Box_Header_to_MemoryStream(box_label, s, payload);
    s.write(payload.data(), static_cast<std::streamsize>(payload.size()));
    return static_cast<bool>(s);
}

template <class Record>
bool JPEG2000_Manage::write_object_to_xml_stream(const Record& input_object, std::ostream& ms) {
    const std::string document = toXmlDocument(input_object);
    ms.write(document.data(), static_cast<std::streamsize>(document.size()));
    return static_cast<bool>(ms);
}

template Result<JPEG2000_SEGY> JPEG2000_Manage::read_xml_box<JPEG2000_SEGY>(std::string_view,
                                                                            std::iostream&);
template Result<horizontoplevel> JPEG2000_Manage::read_xml_box<horizontoplevel>(std::string_view,
                                                                                std::iostream&);
template bool JPEG2000_Manage::write_compressed_xml_box<JPEG2000_SEGY>(const JPEG2000_SEGY&,
                                                                       std::string_view,
                                                                       std::ostream&);
template bool JPEG2000_Manage::write_compressed_xml_box<horizontoplevel>(const horizontoplevel&,
                                                                         std::string_view,
                                                                         std::ostream&);
template bool JPEG2000_Manage::write_object_to_xml_stream<JPEG2000_SEGY>(const JPEG2000_SEGY&,
                                                                         std::ostream&);
template bool JPEG2000_Manage::write_object_to_xml_stream<horizontoplevel>(const horizontoplevel&,
                                                                           std::ostream&);

}  // namespace ov
