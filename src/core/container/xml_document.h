#pragma once
// Document level of the XML codec: byte-order mark, declaration, root element and namespace.
// Included by the schema files, which instantiate it for their root records.
#include <cstring>
#include <memory>
#include <string>

#include "container/xml_codec.h"
#include "container/xml_mapping.h"
#include "container/xml_reader.h"

namespace ov::xml {

// Name and namespace of a root record; the schema files specialise it.
template <class R>
struct DocumentRoot;

inline constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
inline constexpr std::string_view schemaPrefixes =
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

template <class R>
void writeDocument(const R& r, XmlOut& out) {
    using Root = DocumentRoot<R>;
    out.text() += byteOrderMark;
    out.text() += declaration;
    std::string attributes(schemaPrefixes);
    if (!Root::ns.empty()) {
        attributes += " xmlns=\"";
        attributes += Root::ns;
        attributes += '"';
    }
    writeRecordElement(tableOf<R>(), &r, Root::name, std::strlen(Root::name), out, attributes);
    out.flush();
}

template <class R>
std::string writeDocument(const R& r) {
    XmlOut out;
    out.text().reserve(4096);
    writeDocument(r, out);
    return std::move(out.text());
}

template <class R>
std::unique_ptr<DocumentReader> documentReader(R& r, ReadOptions options) {
    using Root = DocumentRoot<R>;
    return std::make_unique<DocumentReader>(tableOf<R>(), &r, Root::name, Root::ns,
                                            std::move(options));
}

template <class R>
Result<R> readDocument(std::string_view document) {
    R r;
    const auto reader = documentReader(r, {});
    reader->feed(document);
    if (auto done = reader->finish(document.size()); !done) return Result<R>::failure(done.error());
    return r;
}

}  // namespace ov::xml

namespace ov {

template <class Record>
std::string toXmlDocument(const Record& record) {
    return xml::writeDocument(record);
}
template <class Record>
void writeXmlDocument(const Record& record, const std::function<void(std::string_view)>& sink) {
    xml::XmlOut out(sink);
    xml::writeDocument(record, out);
}
template <class Record>
Result<Record> fromXmlDocument(std::string_view document) {
    return xml::readDocument<Record>(document);
}

}  // namespace ov

// Instantiates the codec entry points for one root record (inside namespace ov).
#define OV_XML_DOCUMENT(R)                                                                     \
    template std::string toXmlDocument<R>(const R&);                                           \
    template void writeXmlDocument<R>(const R&, const std::function<void(std::string_view)>&); \
    template Result<R> fromXmlDocument<R>(std::string_view);                                   \
    template std::unique_ptr<xml::DocumentReader> xml::documentReader<R>(R&, xml::ReadOptions);
