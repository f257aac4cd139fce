#pragma once
// The generic record <-> XML engine. Each record describes its fields once, in a table of
// Field entries (name in the file, member access, kind, presence flag or default, attribute or
// element); the writer below and the streaming reader (xml_reader.h) walk those tables. Only the
// schema files and the reader include this.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "container/xml_any_element.h"
#include "container/xml_value.h"

namespace ov::xml {

// The text of a document being written. With a sink it is handed on in pieces after complete
// elements, so that a long record never exists as one text; without one it gathers whole.
class XmlOut {
public:
    using Sink = std::function<void(std::string_view)>;
    XmlOut() = default;
    explicit XmlOut(Sink sink) : sink_(std::move(sink)) {}

    std::string& text() { return buf_; }
    // Bytes written so far, handed on or not.
    std::uint64_t size() const { return flushed_ + buf_.size(); }
    bool streaming() const { return static_cast<bool>(sink_); }
    // Called between complete elements: hands the gathered text on once there is enough.
    void settle() {
        if (sink_ && buf_.size() >= piece) flush();
    }
    void flush() {
        if (!sink_ || buf_.empty()) return;
        sink_(buf_);
        flushed_ += buf_.size();
        buf_.clear();
    }

private:
    static constexpr std::size_t piece = 256 * 1024;
    Sink sink_;
    std::string buf_;
    std::uint64_t flushed_ = 0;
};

struct RecordTable;

// What a record or array field leads the reader to: the record to fill, and its table. For an
// array the record is a new item; `grownBytes` is the memory its container took for it.
struct Child {
    void* record = nullptr;
    const RecordTable* table = nullptr;
    std::size_t index = 0;  // the item's index in its array
    std::size_t grownBytes = 0;
};

enum class Presence : std::uint8_t {
    Always,   // written even when zero
    Default,  // left out when equal to the default
    Flag,     // written only when its ...Specified flag is set; reading sets the flag
    WhenSet,  // texts, records, byte arrays and arrays: written when they hold something
};

enum class Kind : std::uint8_t {
    Value,    // number, flag, date-time: the element's (or attribute's) text, parsed
    Text,     // a text, kept as it is
    Bytes,    // base64
    Record,   // a nested record
    Records,  // an array of records, one element per item, no wrapper
    Any,      // the catch-all: one unrecognised element kept as XML text
};

struct Field {
    const char* name = "";  // exactly as in the file (escaped)
    std::uint16_t nameLength = 0;
    bool attribute = false;
    Kind kind = Kind::Value;
    Presence presence = Presence::Always;
    // The list of trace headers: one item per image column, so the image's width bounds it.
    bool perColumn = false;
    double defaultValue = 0;
    bool (*isSpecified)(const void*) = nullptr;
    void (*setSpecified)(void*, bool) = nullptr;
    // Appends the field (an element, or an attribute inside the open start tag) if it is due.
    void (*write)(const Field&, const void* r, XmlOut& out) = nullptr;
    // Value, Text, Bytes: takes the whole text of one occurrence. Answers null, or what the
    // text should have been ("a signed 32-bit integer"). `bytes` is the memory kept.
    const char* (*readText)(const Field&, void* r, std::string& text, std::size_t& bytes) = nullptr;
    // Record, Records: the record to fill.
    Child (*enter)(const Field&, void* r) = nullptr;
    // Records: items so far, and room for n items in all.
    std::size_t (*count)(const void* r) = nullptr;
    void (*reserve)(void* r, std::size_t n) = nullptr;
    std::size_t itemSize = 0;  // Records: bytes of one item
    // Any: keeps the element's XML text.
    void (*setAny)(void* r, std::string&& xml) = nullptr;

    Field asAttribute() const {
        Field f = *this;
        f.attribute = true;
        return f;
    }
    Field oneItemPerColumn() const {
        Field f = *this;
        f.perColumn = true;
        return f;
    }
};

// A record's table, looked up by the engine. Each schema file defines tableOf for its records.
struct RecordTable {
    std::vector<Field> fields;
    int anyIndex = -1;  // the catch-all element field, if the record has one

    // The field of that name (elements or attributes), or -1. Documents list fields in table
    // order, so the field at `hint` (the one after the last match) is tried first.
    int find(const char* name, bool attribute, std::size_t hint) const {
        const std::size_t count = fields.size();
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = hint + k < count ? hint + k : hint + k - count;
            const Field& f = fields[i];
            if (f.attribute == attribute && f.nameLength &&
                std::strncmp(f.name, name, f.nameLength) == 0 && name[f.nameLength] == '\0')
                return static_cast<int>(i);
        }
        return -1;
    }
};

template <class R>
const RecordTable& tableOf();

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

// ---- writing -----------------------------------------------------------------------------

inline void openTag(std::string& out, const char* name, std::size_t n) {
    out += '<';
    out.append(name, n);
}
inline void closeTag(std::string& out, const char* name, std::size_t n) {
    out += "</";
    out.append(name, n);
    out += '>';
}

// Writes <name attrs>children</name>, or <name attrs /> when there are no children.
inline void writeRecordElement(const RecordTable& table, const void* r, const char* name,
                               std::size_t n, XmlOut& out, std::string_view extraAttributes = {}) {
    openTag(out.text(), name, n);
    out.text() += extraAttributes;
    for (const auto& f : table.fields)
        if (f.attribute) f.write(f, r, out);
    out.text() += '>';
    // Children hand text on only after complete elements, so when none wrote anything the '>'
    // just written is still the last byte held.
    const std::uint64_t contentStart = out.size();
    for (const auto& f : table.fields)
        if (!f.attribute) f.write(f, r, out);
    if (out.size() == contentStart) {
        out.text().back() = ' ';
        out.text() += "/>";
    } else {
        closeTag(out.text(), name, n);
    }
    out.settle();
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

template <auto M>
RecordOf<M>& recordAt(void* r) {
    return *static_cast<RecordOf<M>*>(r);
}
template <auto M>
const RecordOf<M>& recordAt(const void* r) {
    return *static_cast<const RecordOf<M>*>(r);
}

inline Field named(const char* name) {
    Field field;
    field.name = name;
    field.nameLength = static_cast<std::uint16_t>(std::strlen(name));
    return field;
}

template <class T>
void writeValue(const Field& f, const T& v, std::string& out) {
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

template <auto M>
bool valueDue(const Field& f, const RecordOf<M>& r) {
    switch (f.presence) {
    case Presence::Default:
        if constexpr (std::is_arithmetic_v<TypeOf<M>>)
            return static_cast<double>(r.*M) != f.defaultValue;
        else return true;
    case Presence::Flag:
        return f.isSpecified(&r);
    default:
        return true;
    }
}

// A number, flag or date-time: always written, or per default or presence flag.
template <auto M>
Field value(const char* name) {
    auto field = named(name);
    field.kind = Kind::Value;
    field.write = [](const Field& f, const void* r, XmlOut& out) {
        const auto& rec = recordAt<M>(r);
        if (valueDue<M>(f, rec)) writeValue(f, rec.*M, out.text());
    };
    field.readText = [](const Field& f, void* r, std::string& text, std::size_t&) -> const char* {
        using T = TypeOf<M>;
        if (!ValueKind<T>::read(text, recordAt<M>(r).*M)) return ValueKind<T>::what;
        if (f.setSpecified) f.setSpecified(r, true);
        return nullptr;
    };
    return field;
}

template <auto M>
Field valueWithDefault(const char* name, double defaultValue) {
    auto field = value<M>(name);
    field.presence = Presence::Default;
    field.defaultValue = defaultValue;
    return field;
}

template <auto M>
Field optionalValue(const char* name, bool (*isSpecified)(const void*),
                    void (*setSpecified)(void*, bool)) {
    auto field = value<M>(name);
    field.presence = Presence::Flag;
    field.isSpecified = isSpecified;
    field.setSpecified = setSpecified;
    return field;
}

// Presence-flag accessors; a macro because the trace header's flags are bit-fields, which
// have no member pointers.
#define OV_SPECIFIED(R, field)                                                        \
    [](const void* r) -> bool { return static_cast<const R*>(r)->field##Specified; }, \
        [](void* r, bool v) { static_cast<R*>(r)->field##Specified = v; }

// A byte array in base64, written when it holds bytes.
template <auto M>
Field bytes(const char* name) {
    auto field = named(name);
    field.kind = Kind::Bytes;
    field.presence = Presence::WhenSet;
    field.write = [](const Field& f, const void* r, XmlOut& out) {
        const auto& v = recordAt<M>(r).*M;
        if (!v.empty()) writeValue(f, v, out.text());
    };
    field.readText = [](const Field&, void* r, std::string& text,
                        std::size_t& kept) -> const char* {
        auto& v = recordAt<M>(r).*M;
        if (!parseBase64(text, v)) return ValueKind<std::vector<std::uint8_t>>::what;
        kept = v.capacity();
        return nullptr;
    };
    return field;
}

// A text: absent (empty optional) is not written; an empty text is an empty element.
template <auto M>
Field text(const char* name) {
    auto field = named(name);
    field.kind = Kind::Text;
    field.presence = Presence::WhenSet;
    field.write = [](const Field& f, const void* r, XmlOut& out) {
        const auto& v = recordAt<M>(r).*M;
        if (!v) return;
        std::string& o = out.text();
        openTag(o, f.name, f.nameLength);
        if (v->empty()) {
            o += " />";
            return;
        }
        o += '>';
        appendEscapedText(o, *v);
        closeTag(o, f.name, f.nameLength);
    };
    field.readText = [](const Field&, void* r, std::string& text,
                        std::size_t& kept) -> const char* {
        auto& v = recordAt<M>(r).*M;
        v.emplace(std::move(text));
        kept = v->capacity();
        return nullptr;
    };
    return field;
}

// A nested record, written when set.
template <auto M>
Field record(const char* name) {
    using T = typename TypeOf<M>::value_type;
    auto field = named(name);
    field.kind = Kind::Record;
    field.presence = Presence::WhenSet;
    field.write = [](const Field& f, const void* r, XmlOut& out) {
        const auto& v = recordAt<M>(r).*M;
        if (v) writeRecordElement(tableOf<T>(), &*v, f.name, f.nameLength, out);
    };
    field.enter = [](const Field&, void* r) {
        return Child{&(recordAt<M>(r).*M).emplace(), &tableOf<T>(), 0, 0};
    };
    return field;
}

// An array of records: one element per item, as siblings.
template <auto M>
Field records(const char* name) {
    using T = typename TypeOf<M>::value_type;
    auto field = named(name);
    field.kind = Kind::Records;
    field.presence = Presence::WhenSet;
    field.itemSize = sizeof(T);
    field.write = [](const Field& f, const void* r, XmlOut& out) {
        const auto& items = recordAt<M>(r).*M;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::uint64_t before = out.size();
            writeRecordElement(tableOf<T>(), &items[i], f.name, f.nameLength, out);
            // Long arrays (100,000 trace headers) written whole: room for all items from the
            // first one's size, rather than copying the document each time the string doubles.
            if (i == 0 && items.size() > 64 && !out.streaming())
                out.text().reserve(out.text().size() +
                                   (out.size() - before) * (items.size() - 1) * 9 / 8 + 4096);
        }
    };
    field.enter = [](const Field&, void* r) {
        auto& v = recordAt<M>(r).*M;
        const std::size_t before = v.capacity();
        v.emplace_back();
        return Child{&v.back(), &tableOf<T>(), v.size() - 1, (v.capacity() - before) * sizeof(T)};
    };
    field.count = [](const void* r) { return (recordAt<M>(r).*M).size(); };
    field.reserve = [](void* r, std::size_t n) {
        auto& v = recordAt<M>(r).*M;
        if (n > v.capacity()) v.reserve(n);
    };
    return field;
}

// The catch-all: one unrecognised element kept as its XML text and written back as it is.
template <auto M>
Field anyElement() {
    auto field = named("");
    field.kind = Kind::Any;
    field.presence = Presence::WhenSet;
    field.write = [](const Field&, const void* r, XmlOut& out) {
        // Only what the reader kept is ever here; anything else would break the document.
        const auto& v = recordAt<M>(r).*M;
        if (v && parseAnyElement(*v)) out.text() += *v;
    };
    field.setAny = [](void* r, std::string&& xml) { recordAt<M>(r).*M = std::move(xml); };
    return field;
}

inline RecordTable makeTable(std::vector<Field> fields, int anyIndex = -1) {
    RecordTable t;
    t.fields = std::move(fields);
    t.anyIndex = anyIndex;
    return t;
}

}  // namespace ov::xml
