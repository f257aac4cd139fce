#pragma once
// The generic record <-> XML engine. Each record describes its fields once, in a table of
// Field entries (name in the file, member access, kind, presence flag or default, attribute or
// element); readRecord and writeRecord walk those tables. Only the schema files include this.
#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "container/xml_value.h"

namespace ov::xml {

// State of one document read: the namespace prefix of its elements and the first failure.
struct Reader {
    std::string prefix;  // "" for unprefixed elements, else "p:" bound to the document's namespace
    std::string error;   // the failure, innermost element first; the path is prepended on return
};

template <class R>
struct Field;

// A record's table, looked up by the engine. Each schema file defines tableOf for its records.
template <class R>
struct RecordTable {
    std::vector<Field<R>> fields;
    int anyIndex = -1;  // the catch-all element field, if the record has one
    bool hasArrays = false;
};

template <class R>
const RecordTable<R>& tableOf();

enum class Presence : std::uint8_t {
    Always,   // written even when zero
    Default,  // left out when equal to the default
    Flag,     // written only when its ...Specified flag is set; reading sets the flag
    WhenSet,  // texts, records, byte arrays and arrays: written when they hold something
};

template <class R>
struct Field {
    const char* name = "";  // exactly as in the file (escaped)
    std::uint16_t nameLength = 0;
    bool attribute = false;
    bool repeated = false;  // array of records: one element per item, no wrapper
    Presence presence = Presence::Always;
    double defaultValue = 0;
    bool (*isSpecified)(const R&) = nullptr;
    void (*setSpecified)(R&, bool) = nullptr;
    // Appends the field (an element, or an attribute inside the open start tag) if it is due.
    void (*write)(const Field&, const R&, std::string& out) = nullptr;
    // Reads one occurrence. For attributes node is empty and text holds the value.
    bool (*read)(const Field&, R&, pugi::xml_node node, const char* text, Reader&) = nullptr;
    // Arrays: makes room for n more items before reading them.
    void (*reserve)(R&, std::size_t n) = nullptr;

    Field asAttribute() const {
        Field f = *this;
        f.attribute = true;
        return f;
    }
};

// ---- value kinds -------------------------------------------------------------------------

template <class T>
struct ValueKind;

template <>
struct ValueKind<bool> {
    static constexpr const char* what = "a flag (true or false)";
    static void write(std::string& out, bool v) { appendBool(out, v); }
    static bool read(std::string_view t, bool& v) { return parseBool(t, v); }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct ValueKind<T> {
    static constexpr const char* what = std::is_signed_v<T>
                                            ? (sizeof(T) == 1   ? "a signed 8-bit integer"
                                               : sizeof(T) == 2 ? "a signed 16-bit integer"
                                               : sizeof(T) == 4 ? "a signed 32-bit integer"
                                                                : "a signed 64-bit integer")
                                            : (sizeof(T) == 1   ? "an unsigned 8-bit integer"
                                               : sizeof(T) == 2 ? "an unsigned 16-bit integer"
                                               : sizeof(T) == 4 ? "an unsigned 32-bit integer"
                                                                : "an unsigned 64-bit integer");
    static void write(std::string& out, T v) { appendInt(out, v); }
    static bool read(std::string_view t, T& v) { return parseInt(t, v); }
};

template <>
struct ValueKind<double> {
    static constexpr const char* what = "a double-precision number";
    static void write(std::string& out, double v) { appendDouble(out, v); }
    static bool read(std::string_view t, double& v) { return parseDouble(t, v); }
};

template <>
struct ValueKind<float> {
    static constexpr const char* what = "a single-precision number";
    static void write(std::string& out, float v) { appendFloat(out, v); }
    static bool read(std::string_view t, float& v) { return parseFloat(t, v); }
};

template <>
struct ValueKind<DateTime> {
    static constexpr const char* what = "a date-time (yyyy-mm-ddThh:mm:ss)";
    static void write(std::string& out, const DateTime& v) { appendDateTime(out, v); }
    static bool read(std::string_view t, DateTime& v) { return parseDateTime(t, v); }
};

template <>
struct ValueKind<std::vector<std::uint8_t>> {
    static constexpr const char* what = "base64 data";
    static void write(std::string& out, const std::vector<std::uint8_t>& v) {
        appendBase64(out, v);
    }
    static bool read(std::string_view t, std::vector<std::uint8_t>& v) { return parseBase64(t, v); }
};

// ---- writing helpers ---------------------------------------------------------------------

inline void openTag(std::string& out, const char* name, std::size_t n) {
    out += '<';
    out.append(name, n);
}
inline void closeTag(std::string& out, const char* name, std::size_t n) {
    out += "</";
    out.append(name, n);
    out += '>';
}

// Text of an element: all its character data, CDATA included, in order.
inline void appendNodeText(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
}

inline std::string_view nodeValueText(pugi::xml_node node, std::string& scratch) {
    pugi::xml_node c = node.first_child();
    if (!c) return {};
    if (!c.next_sibling() && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata))
        return c.value();
    scratch.clear();
    appendNodeText(node, scratch);
    return scratch;
}

inline void fail(Reader& rd, const char* text, const char* what) {
    std::string shown(text);
    if (shown.size() > 60) {
        std::size_t cut = 57;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut;  // whole UTF-8 characters
        shown = shown.substr(0, cut) + "...";
    }
    rd.error = ": \"" + shown + "\" is not " + what;
}

// ---- the engine --------------------------------------------------------------------------

template <class R>
void writeRecordContent(const R& r, std::string& out, std::size_t startTagOpen);

// Writes <name attrs>children</name>, or <name attrs /> when there are no children.
template <class R>
void writeRecordElement(const R& r, const char* name, std::size_t n, std::string& out,
                        std::string_view extraAttributes = {}) {
    openTag(out, name, n);
    out += extraAttributes;
    const auto& table = tableOf<R>();
    for (const auto& f : table.fields)
        if (f.attribute) f.write(f, r, out);
    out += '>';
    const std::size_t contentStart = out.size();
    for (const auto& f : table.fields)
        if (!f.attribute) f.write(f, r, out);
    if (out.size() == contentStart) {
        out.back() = ' ';
        out += "/>";
    } else {
        closeTag(out, name, n);
    }
}

// Local name of an element in the document's namespace, or null for a foreign one.
inline const char* localName(pugi::xml_node node, const Reader& rd) {
    const char* name = node.name();
    if (rd.prefix.empty()) return std::strchr(name, ':') ? nullptr : name;
    return std::strncmp(name, rd.prefix.data(), rd.prefix.size()) == 0 ? name + rd.prefix.size()
                                                                       : nullptr;
}

template <class R>
int findField(const RecordTable<R>& table, const char* name, bool attribute, std::size_t hint) {
    const std::size_t count = table.fields.size();
    // Documents list fields in table order, so the field after the last match is tried first.
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t i = hint + k < count ? hint + k : hint + k - count;
        const auto& f = table.fields[i];
        if (f.attribute == attribute && f.nameLength &&
            std::memcmp(f.name, name, f.nameLength) == 0 && name[f.nameLength] == '\0')
            return static_cast<int>(i);
    }
    return -1;
}

template <class R>
bool readRecord(R& r, pugi::xml_node node, Reader& rd) {
    const auto& table = tableOf<R>();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        int i = findField(table, a.name(), true, 0);
        if (i < 0) continue;  // xmlns, xsi:... and attributes of other writers
        const auto& f = table.fields[i];
        if (!f.read(f, r, pugi::xml_node(), a.value(), rd)) {
            rd.error.insert(0, std::string("@") + f.name);
            return false;
        }
    }
    if (table.hasArrays) {
        // Room for every item up front: arrays of 100,000 trace headers must not be copied
        // while they grow, nor hold twice the room they need.
        std::vector<std::size_t> counts(table.fields.size());
        std::size_t hint = 0;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const char* name = localName(c, rd);
            if (!name) continue;
            int i = findField(table, name, false, hint);
            if (i >= 0 && table.fields[i].repeated) ++counts[i], hint = static_cast<std::size_t>(i);
        }
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i]) table.fields[i].reserve(r, counts[i]);
    }
    std::uint64_t seen[4] = {};
    static_assert(sizeof(seen) * 8 >= 128);
    std::size_t hint = 0;
    bool anySeen = false;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const char* name = localName(c, rd);
        int i = name ? findField(table, name, false, hint) : -1;
        if (i < 0) {
            if (table.anyIndex >= 0 && !anySeen) {
                anySeen = true;
                const auto& f = table.fields[table.anyIndex];
                f.read(f, r, c, nullptr, rd);
            }
            continue;
        }
        const auto& f = table.fields[i];
        hint = f.repeated ? static_cast<std::size_t>(i) : static_cast<std::size_t>(i) + 1;
        if (!f.repeated) {
            // A single-valued element keeps its first occurrence.
            std::uint64_t bit = std::uint64_t(1) << (i % 64);
            if (seen[i / 64] & bit) continue;
            seen[i / 64] |= bit;
        }
        if (!f.read(f, r, c, nullptr, rd)) {
            rd.error.insert(0, std::string("/") + f.name);
            return false;
        }
    }
    return true;
}

// ---- field makers ------------------------------------------------------------------------

template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
    using Record = R;
    using Type = T;
};

template <auto M>
using RecordOf = typename MemberOf<decltype(M)>::Record;
template <auto M>
using TypeOf = typename MemberOf<decltype(M)>::Type;

template <class R>
Field<R> named(const char* name) {
    Field<R> f;
    f.name = name;
    f.nameLength = static_cast<std::uint16_t>(std::strlen(name));
    return f;
}

template <class R, class T>
void writeValue(const Field<R>& f, const T& v, std::string& out) {
    if (f.attribute) {
        out += ' ';
        out.append(f.name, f.nameLength);
        out += "=\"";
        ValueKind<T>::write(out, v);
        out += '"';
    } else {
        openTag(out, f.name, f.nameLength);
        out += '>';
        ValueKind<T>::write(out, v);
        closeTag(out, f.name, f.nameLength);
    }
}

template <class T>
bool readValue(pugi::xml_node node, const char* text, T& v, Reader& rd) {
    std::string scratch;
    std::string_view t = node ? nodeValueText(node, scratch) : std::string_view(text);
    if (ValueKind<T>::read(t, v)) return true;
    std::string shown(t);
    fail(rd, shown.c_str(), ValueKind<T>::what);
    return false;
}

template <auto M>
bool valueDue(const Field<RecordOf<M>>& f, const RecordOf<M>& r) {
    switch (f.presence) {
    case Presence::Default:
        if constexpr (std::is_arithmetic_v<TypeOf<M>>)
            return static_cast<double>(r.*M) != f.defaultValue;
        else return true;
    case Presence::Flag:
        return f.isSpecified(r);
    default:
        return true;
    }
}

// A number, flag or date-time: always written, or per default or presence flag.
template <auto M>
Field<RecordOf<M>> value(const char* name) {
    using R = RecordOf<M>;
    auto field = named<R>(name);
    field.write = [](const Field<R>& f, const R& r, std::string& out) {
        if (valueDue<M>(f, r)) writeValue(f, r.*M, out);
    };
    field.read = [](const Field<R>& f, R& r, pugi::xml_node n, const char* t, Reader& rd) {
        if (!readValue(n, t, r.*M, rd)) return false;
        if (f.setSpecified) f.setSpecified(r, true);
        return true;
    };
    return field;
}

template <auto M>
Field<RecordOf<M>> valueWithDefault(const char* name, double defaultValue) {
    auto field = value<M>(name);
    field.presence = Presence::Default;
    field.defaultValue = defaultValue;
    return field;
}

template <auto M>
Field<RecordOf<M>> optionalValue(const char* name, bool (*isSpecified)(const RecordOf<M>&),
                                 void (*setSpecified)(RecordOf<M>&, bool)) {
    auto field = value<M>(name);
    field.presence = Presence::Flag;
    field.isSpecified = isSpecified;
    field.setSpecified = setSpecified;
    return field;
}

// Presence-flag accessors; a macro because the trace header's flags are bit-fields, which
// have no member pointers.
#define OV_SPECIFIED(R, field)                             \
    [](const R& r) -> bool { return r.field##Specified; }, \
        [](R& r, bool v) { r.field##Specified = v; }

// A byte array in base64, written when it holds bytes.
template <auto M>
Field<RecordOf<M>> bytes(const char* name) {
    using R = RecordOf<M>;
    auto field = named<R>(name);
    field.presence = Presence::WhenSet;
    field.write = [](const Field<R>& f, const R& r, std::string& out) {
        if (!(r.*M).empty()) writeValue(f, r.*M, out);
    };
    field.read = [](const Field<R>&, R& r, pugi::xml_node n, const char* t, Reader& rd) {
        return readValue(n, t, r.*M, rd);
    };
    return field;
}

// A text: absent (empty optional) is not written; an empty text is an empty element.
template <auto M>
Field<RecordOf<M>> text(const char* name) {
    using R = RecordOf<M>;
    auto field = named<R>(name);
    field.presence = Presence::WhenSet;
    field.write = [](const Field<R>& f, const R& r, std::string& out) {
        const auto& v = r.*M;
        if (!v) return;
        openTag(out, f.name, f.nameLength);
        if (v->empty()) {
            out += " />";
            return;
        }
        out += '>';
        appendEscapedText(out, *v);
        closeTag(out, f.name, f.nameLength);
    };
    field.read = [](const Field<R>&, R& r, pugi::xml_node n, const char*, Reader&) {
        auto& v = r.*M;
        v.emplace();
        pugi::xml_node c = n.first_child();
        if (c && !c.next_sibling() &&
            (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata))
            v->assign(c.value());  // the common case: one text node
        else appendNodeText(n, *v);
        return true;
    };
    return field;
}

// A nested record, written when set.
template <auto M>
Field<RecordOf<M>> record(const char* name) {
    using R = RecordOf<M>;
    auto field = named<R>(name);
    field.presence = Presence::WhenSet;
    field.write = [](const Field<R>& f, const R& r, std::string& out) {
        if (r.*M) writeRecordElement(*(r.*M), f.name, f.nameLength, out);
    };
    field.read = [](const Field<R>&, R& r, pugi::xml_node n, const char*, Reader& rd) {
        return readRecord((r.*M).emplace(), n, rd);
    };
    return field;
}

// An array of records: one element per item, as siblings.
template <auto M>
Field<RecordOf<M>> records(const char* name) {
    using R = RecordOf<M>;
    auto field = named<R>(name);
    field.presence = Presence::WhenSet;
    field.repeated = true;
    field.write = [](const Field<R>& f, const R& r, std::string& out) {
        const auto& items = r.*M;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::size_t before = out.size();
            writeRecordElement(items[i], f.name, f.nameLength, out);
            // Long arrays (100,000 trace headers): room for all items from the first one's
            // size, rather than copying the whole document each time the string doubles.
            if (i == 0 && items.size() > 64)
                out.reserve(out.size() + (out.size() - before) * (items.size() - 1) * 9 / 8 + 4096);
        }
    };
    field.read = [](const Field<R>&, R& r, pugi::xml_node n, const char*, Reader& rd) {
        auto& v = r.*M;
        if (readRecord(v.emplace_back(), n, rd)) return true;
        rd.error.insert(0, "[" + std::to_string(v.size() - 1) + "]");
        return false;
    };
    field.reserve = [](R& r, std::size_t n) { (r.*M).reserve((r.*M).size() + n); };
    return field;
}

// An element as XML text, for the catch-all field.
inline std::string printElement(pugi::xml_node n) {
    struct Sink : pugi::xml_writer {
        std::string s;
        void write(const void* data, std::size_t size) override {
            s.append(static_cast<const char*>(data), size);
        }
    } sink;
    n.print(sink, "", pugi::format_raw, pugi::encoding_utf8);
    // A CR can only have come from a character reference (the parser turns raw ones into LF);
    // the printer writes it raw, so it is written as a reference to survive the next read.
    std::string text;
    text.reserve(sink.s.size());
    for (char ch : sink.s) {
        if (ch == '\r') text += "&#13;";
        else text += ch;
    }
    return text;
}

// The catch-all: one unrecognised element kept as its XML text and written back as it is.
template <auto M>
Field<RecordOf<M>> anyElement() {
    using R = RecordOf<M>;
    auto field = named<R>("");
    field.presence = Presence::WhenSet;
    field.write = [](const Field<R>&, const R& r, std::string& out) {
        if (r.*M) out += *(r.*M);
    };
    field.read = [](const Field<R>&, R& r, pugi::xml_node n, const char*, Reader&) {
        // Printed once, then read and printed again from that text, so that what is kept is
        // exactly what a later read of the written document keeps (a text of only "&#0;"
        // prints as nothing at all).
        std::string text = printElement(n);
        pugi::xml_document again;
        if (again.load_buffer(text.data(), text.size(),
                              pugi::parse_default | pugi::parse_ws_pcdata_single,
                              pugi::encoding_utf8))
            text = printElement(again.document_element());
        r.*M = std::move(text);
        return true;
    };
    return field;
}

template <class R>
RecordTable<R> makeTable(std::vector<Field<R>> fields, int anyIndex = -1) {
    RecordTable<R> t;
    t.fields = std::move(fields);
    t.anyIndex = anyIndex;
    for (const auto& f : t.fields) t.hasArrays |= f.repeated;
    return t;
}

}  // namespace ov::xml
