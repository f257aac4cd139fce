#pragma once
// Document level of the XML codec: byte-order mark, declaration, root element and namespace.
// Included by the schema files, which instantiate it for their root records.
#include <cstring>
#include <string>

#include "container/xml_codec.h"
#include "container/xml_mapping.h"

namespace ov::xml {

// Name and namespace of a root record; the schema files specialise it.
template <class R>
struct DocumentRoot;

inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
inline constexpr std::string_view schemaPrefixes =
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

template <class R>
std::string writeDocument(const R& r) {
    using Root = DocumentRoot<R>;
    std::string out;
    out.reserve(4096);
    out += byteOrderMark;
    out += declaration;
    std::string attributes(schemaPrefixes);
    if (!Root::ns.empty()) {
        attributes += " xmlns=\"";
        attributes += Root::ns;
        attributes += '"';
    }
    writeRecordElement(r, Root::name, std::strlen(Root::name), out, attributes);
    return out;
}

// Parser options shared with the benchmark's floor: standard escapes and line ends, and
// whitespace-only texts kept (a blank ascii_string line must survive).
inline constexpr unsigned parseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

template <class R>
Result<R> readParsedDocument(const pugi::xml_document& doc, const pugi::xml_parse_result& parsed,
                             std::size_t size) {
    using Root = DocumentRoot<R>;
    if (!parsed) {
        return Result<R>::failure("the XML is malformed: " + std::string(parsed.description()) +
                                  " at byte " + std::to_string(parsed.offset) + " of " +
                                  std::to_string(size));
    }
    pugi::xml_node root = doc.document_element();
    if (!root) return Result<R>::failure("the XML has no root element");
    std::string_view qname = root.name();
    std::string prefix;
    std::string_view local = qname;
    if (auto colon = qname.find(':'); colon != std::string_view::npos) {
        prefix = std::string(qname.substr(0, colon));
        local = qname.substr(colon + 1);
    }
    std::string nsAttribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    std::string_view ns = root.attribute(nsAttribute.c_str()).value();
    if (local != Root::name) {
        return Result<R>::failure("the root element is <" + std::string(qname) + ">, not <" +
                                  Root::name + ">");
    }
    if (ns != Root::ns) {
        return Result<R>::failure(
            "the root element <" + std::string(qname) + "> is in " +
            (ns.empty() ? std::string("no namespace")
                        : "the namespace \"" + std::string(ns) + "\"") +
            ", expected " +
            (Root::ns.empty() ? std::string("none") : "\"" + std::string(Root::ns) + "\""));
    }
    Reader rd;
    rd.prefix = prefix.empty() ? "" : prefix + ":";
    R r;
    if (!readRecord(r, root, rd))
        return Result<R>::failure("element " + std::string(Root::name) + rd.error);
    return r;
}

inline std::size_t byteOrderMarkLength(std::string_view doc) {
    return doc.substr(0, 3) == byteOrderMark ? 3 : 0;
}

template <class R>
Result<R> readDocument(std::string_view document) {
    document.remove_prefix(byteOrderMarkLength(document));
    pugi::xml_document doc;
    auto parsed =
        doc.load_buffer(document.data(), document.size(), parseOptions, pugi::encoding_utf8);
    return readParsedDocument<R>(doc, parsed, document.size());
}

template <class R>
Result<R> readDocumentInPlace(std::string& document) {
    std::size_t skip = byteOrderMarkLength(document);
    pugi::xml_document doc;
    auto parsed = doc.load_buffer_inplace(document.data() + skip, document.size() - skip,
                                          parseOptions, pugi::encoding_utf8);
    return readParsedDocument<R>(doc, parsed, document.size() - skip);
}

}  // namespace ov::xml

namespace ov {

template <class Record>
std::string toXmlDocument(const Record& record) {
    return xml::writeDocument(record);
}
template <class Record>
Result<Record> fromXmlDocument(std::string_view document) {
    return xml::readDocument<Record>(document);
}
template <class Record>
Result<Record> fromXmlDocumentInPlace(std::string& document) {
    return xml::readDocumentInPlace<Record>(document);
}

}  // namespace ov

// Instantiates the codec entry points for one root record (inside namespace ov).
#define OV_XML_DOCUMENT(R)                                   \
    template std::string toXmlDocument<R>(const R&);         \
    template Result<R> fromXmlDocument<R>(std::string_view); \
    template Result<R> fromXmlDocumentInPlace<R>(std::string&);
