// The streaming document reader: expat events walked through the record tables.
#include "container/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

#include "common/utf8.h"
#include "container/xml_any_element.h"
#include "container/xml_mapping.h"

namespace ov::xml {

// Worked example: columns 1000 and a 10 MiB file give recordBytes = 64 MiB + min(1,024,000, 160
// MiB), about 65 MiB, and elements = 1,048,576 + min(128,000, 80 Mi) = 1,176,576. With no column
// count, only the file size bounds both limits.
ReadLimits ReadLimits::forFile(std::optional<std::uint64_t> columns, std::uint64_t fileBytes) {
    // Room for the parts of a record that do not grow with the line (textual and binary file
    // header, names, a catch-all element), then per column a trace header with generous byte
    // arrays (a converted line needs about 330 bytes), or per interpretation a few horizons
    // across the line. A line's records are also far smaller than 16 times its file (about a
    // tenth of it for a converted line, whose image takes most of the file): a document that
    // inflates far beyond its box cannot make more.
    constexpr std::uint64_t fixedBytes = std::uint64_t(64) << 20;
    constexpr std::uint64_t fixedElements = std::uint64_t(1) << 20;
    // Half the maximum keeps each sum with its fixed part below the uint64 range, because min()
    // never returns more than this.
    const std::uint64_t never = std::numeric_limits<std::uint64_t>::max() / 2;
    ReadLimits l;
    l.columns = columns;
    l.recordBytes = fixedBytes + std::min(columns ? *columns * 1024 : never, fileBytes * 16);
    l.elements = fixedElements + std::min(columns ? *columns * 128 : never, fileBytes * 8);
    return l;
}

namespace {

// One piece of markup (a start tag with its attributes, a comment) must arrive whole before
// expat can report it; beyond this it is refused rather than gathered.
constexpr std::uint64_t maxMarkupBytes = std::uint64_t(64) << 20;

// Rounds up to whole MiB: 1 byte gives "1", 64 << 20 gives "64", and one byte more gives "65".
std::string mib(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

// Up to 60 bytes of a bad value, cut at a whole UTF-8 character.
std::string shown(std::string_view text) {
    // Longer text is cut at byte 57 and "..." is appended, so the result is at most 60 bytes.
    std::string s(text);
    if (s.size() > 60) {
        std::size_t cut = 57;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s = s.substr(0, cut) + "...";
    }
    return s;
}

}  // namespace

// Holds the expat parser and a stack of frames, one per open element below the root. The handlers
// receive this object as expat's user data.
struct DocumentReader::Impl {
    // Record matches child elements to table fields. Collect gathers one value field's text. Skip
    // ignores an element and everything below it. Any builds the catch-all element's tree.
    enum class Mode : unsigned char { Record, Collect, Skip, Any };
    struct Frame {
        Mode mode = Mode::Record;
        const RecordTable* table = nullptr;  // Record
        void* record = nullptr;              // Record: the record; Collect, Any: its owner
        const Field* field = nullptr;        // Collect, Any
        // One bit per field index: index i uses bit i % 64 of word i / 64.
        std::uint64_t seen[4] = {};          // single-valued fields met (Record)
        // The table search for the next child starts here, because declared fields are expected in
        // order.
        std::size_t hint = 0;
        // Only the first unmatched child goes to the catch-all field; later ones are skipped.
        bool anySeen = false;
        std::uint32_t nested = 0;  // Collect, Skip, Any: open elements below this one
    };
    // In Checking, a mapping failure has happened and only the XML's form is still watched. In
    // Done, the handlers ignore every event.
    enum class State : unsigned char { Reading, Checking, Done };

    Impl(const RecordTable& table, void* record, const char* name, std::string_view ns,
         ReadOptions o)
        : rootTable(table),
          rootRecord(record),
          rootName(name),
          rootNamespace(ns),
          options(std::move(o)) {
        static_assert(sizeof(Frame::seen) * 8 >= 128);
        // Fixes the encoding to UTF-8; an encoding declaration in the text cannot change it.
        parser = XML_ParserCreate("UTF-8");  // whatever the declaration says, as always
        if (!parser) throw std::bad_alloc();
        XML_SetUserData(parser, this);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetElementHandler(parser, &Impl::onStart, &Impl::onEnd);
        XML_SetCharacterDataHandler(parser, &Impl::onText);
        XML_SetCdataSectionHandler(parser, &Impl::onCDataStart, &Impl::onCDataEnd);
        XML_SetCommentHandler(parser, &Impl::onComment);
        XML_SetProcessingInstructionHandler(parser, &Impl::onInstruction);
        XML_SetStartDoctypeDeclHandler(parser, &Impl::onDoctype);
        frames.reserve(16);
        pathStack.reserve(16);
    }
    ~Impl() { XML_ParserFree(parser); }

    static Impl& of(void* user) { return *static_cast<Impl*>(user); }

    // ---- outcome ----------------------------------------------------------------------

    void stop() {
        // The check ensures XML_StopParser is called at most once.
        if (state != State::Done) XML_StopParser(parser, XML_FALSE);
        state = State::Done;
    }
    void refuse(std::string message) {
        if (refusal.empty()) refusal = std::move(message);
        stop();
    }
    // The first mapping failure is kept; the rest of the text is only checked for its form,
    // because a malformed document is reported as such wherever the fault lies.
    void mappingFailure(std::string message) {
        // Only the first mapping failure in document order is kept.
        if (state != State::Reading) return;
        mappingError = std::move(message);
        if (options.stopAtTrace) return stop();
        state = State::Checking;
        // Checking mode never reads frames: onStart and onEnd then only track the path. Resetting
        // any drops a half-built catch-all tree.
        frames.clear();
        any.reset();
    }
    // Stores the offset just past the current event. parse() compares it with the bytes fed to
    // measure markup that expat is still holding.
    void markPosition() {
        lastEventEnd = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser)) +
                       static_cast<std::uint64_t>(XML_GetCurrentByteCount(parser));
    }
    void account(std::size_t bytes) {
        recordBytes += bytes;
        if (recordBytes > options.limits.recordBytes)
            refuse("its records would take more than " + mib(options.limits.recordBytes) +
                   " MiB of memory, more than this file can describe; it is refused before it "
                   "is built");
    }
    // Text still being gathered is checked against the budget but not yet charged. It is charged
    // in full only when it would exceed the budget, which refuses the document.
    bool textOverBudget(std::size_t inFlight) {
        if (recordBytes + inFlight <= options.limits.recordBytes) return false;
        account(inFlight);
        return true;
    }

    // ---- paths ------------------------------------------------------------------------

    void pushPath(const char* name, std::size_t n) {
        // Saves the path's old length so that popPath can cut back to it.
        pathStack.push_back(static_cast<std::uint32_t>(path.size()));
        path += '/';
        path.append(name, n);
    }
    void pushItemPath(const Field& f, std::size_t index) {
        pushPath(f.name, f.nameLength);
        // 24 bytes hold '[', up to 20 digits of a 64-bit index and ']'. to_chars stops one byte
        // early to leave room for the bracket; index 7 gives "/name[7]".
        char buf[24];
        buf[0] = '[';
        auto r = std::to_chars(buf + 1, buf + sizeof buf - 1, index);
        *r.ptr++ = ']';
        path.append(buf, r.ptr);
    }
    void popPath() {
        path.resize(pathStack.back());
        pathStack.pop_back();
    }
    std::string elementPath() const { return std::string("element ") + rootName + path; }

    // ---- records ----------------------------------------------------------------------

    const char* localName(const char* qname) const {
        // Prefixes are compared as text. With the root written "ov:Line", the prefix is "ov:", so
        // "ov:Trace" gives "Trace" and "Trace" gives nullptr. With an unprefixed root, any
        // prefixed name is foreign.
        if (prefix.empty()) return std::strchr(qname, ':') ? nullptr : qname;
        return std::strncmp(qname, prefix.data(), prefix.size()) == 0 ? qname + prefix.size()
                                                                      : nullptr;
    }

    void readAttributes(const RecordTable& table, void* record, const char** atts) {
        for (const char** a = atts; *a; a += 2) {
            const int i = table.find(a[0], true, 0);
            if (i < 0) continue;  // xmlns, xsi:... and attributes of other writers
            const Field& f = table.fields[static_cast<std::size_t>(i)];
            // readText reports in `kept` how many bytes the record retained; those bytes are
            // charged to the budget.
            std::string value(a[1]);
            std::size_t kept = 0;
            if (const char* what = f.readText(f, record, value, kept)) {
                mappingFailure(elementPath() + "@" + f.name + ": \"" + shown(a[1]) + "\" is not " +
                               what);
                return;
            }
            account(kept);
            // account() may have refused the document, in which case reading stops.
            if (state == State::Done) return;
        }
    }

    // The frame is pushed before the attributes are read; any mapping failure then clears the
    // frames.
    void pushRecord(const Child& c, const char** atts) {
        Frame f;
        f.mode = Mode::Record;
        f.table = c.table;
        f.record = c.record;
        frames.push_back(f);
        readAttributes(*c.table, c.record, atts);
    }

    void pushSimple(Mode mode, void* owner, const Field* field) {
        Frame f;
        f.mode = mode;
        f.record = owner;
        f.field = field;
        frames.push_back(f);
    }

    // The namespace is taken only from an xmlns attribute on the root itself. For <ov:Line
    // xmlns:ov="u">, the prefix is "ov", the local name "Line" and the namespace "u".
    void startRoot(const char* qname, const char** atts) {
        rootSeen = true;
        // Failure messages name the root as written until it matches; after that, they use the
        // declared name.
        rootLabel = qname;
        std::string_view q = qname;
        std::string p;
        std::string_view local = q;
        if (auto colon = q.find(':'); colon != std::string_view::npos) {
            p = std::string(q.substr(0, colon));
            local = q.substr(colon + 1);
        }
        const std::string nsAttribute = p.empty() ? "xmlns" : "xmlns:" + p;
        std::string_view ns;
        for (const char** a = atts; *a; a += 2)
            if (nsAttribute == a[0]) {
                ns = a[1];
                break;
            }
        // After a failed root check, no frame is pushed and the reader is in Checking mode, so the
        // rest of the document is only checked for form.
        if (local != rootName)
            return mappingFailure("the root element is <" + std::string(q) + ">, not <" + rootName +
                                  ">");
        if (ns != rootNamespace)
            return mappingFailure("the root element <" + std::string(q) + "> is in " +
                                  (ns.empty() ? std::string("no namespace")
                                              : "the namespace \"" + std::string(ns) + "\"") +
                                  ", expected " +
                                  (rootNamespace.empty()
                                       ? std::string("none")
                                       : "\"" + std::string(rootNamespace) + "\""));
        prefix = p.empty() ? "" : p + ":";
        rootLabel = rootName;
        // The root itself adds nothing to the path, so paths start below the root element.
        pushRecord(Child{rootRecord, &rootTable, 0, 0}, atts);
    }

    void startInRecord(Frame& top, const char* qname, const char** atts) {
        const char* name = localName(qname);
        const int i = name ? top.table->find(name, false, top.hint) : -1;
        if (i < 0) {
            // An unknown or foreign element goes to the table's catch-all field, if the record has
            // one that is still free. Otherwise it is skipped with its whole subtree.
            if (top.table->anyIndex >= 0 && !top.anySeen) {
                top.anySeen = true;
                const Field& f = top.table->fields[static_cast<std::size_t>(top.table->anyIndex)];
                pushPath(qname, std::strlen(qname));
                pushSimple(Mode::Any, top.record, &f);
                any = std::make_unique<AnyTreeBuilder>();
                any->start(qname, atts);
                return;
            }
            pushPath(qname, std::strlen(qname));
            pushSimple(Mode::Skip, nullptr, nullptr);
            return;
        }
        const auto index = static_cast<std::size_t>(i);
        const Field& f = top.table->fields[index];
        // After a single-valued field at index 3, the search starts at 4. A Records field keeps
        // its own index, so the next sibling item is found at once.
        top.hint = f.kind == Kind::Records ? index : index + 1;
        if (f.kind != Kind::Records) {
            // A single-valued element keeps its first occurrence.
            const std::uint64_t bit = std::uint64_t(1) << (index % 64);
            // A repeat of a single-valued field is skipped. For index 70, the test uses word 1,
            // bit 6.
            if (top.seen[index / 64] & bit) {
                pushPath(qname, std::strlen(qname));
                pushSimple(Mode::Skip, nullptr, nullptr);
                return;
            }
            top.seen[index / 64] |= bit;
        }
        // Pushing a frame can reallocate the vector and leave `top` dangling, so the owner is
        // copied first.
        void* owner = top.record;  // `top` may move when frames grow
        switch (f.kind) {
        case Kind::Value:
        case Kind::Text:
        case Kind::Bytes:
            pushPath(f.name, f.nameLength);
            noteSeen();
            pushSimple(Mode::Collect, owner, &f);
            // Resets the text state for the new value element.
            text.clear();
            run.clear();
            runOpen = runWhitespace = hasChild = inCData = false;
            return;
        case Kind::Record:
            pushPath(f.name, f.nameLength);
            noteSeen();
            pushRecord(f.enter(f, owner), atts);
            return;
        case Kind::Records: {
            // A false return means the read was stopped or refused (state is Done), so no frame is
            // pushed.
            if (f.perColumn && !startTraceHeader(f, owner)) return;
            const Child c = f.enter(f, owner);
            pushItemPath(f, c.index);
            // Memory added by growing the array is charged before the item's frame is opened.
            account(c.grownBytes);
            if (state == State::Done) return;
            pushRecord(c, atts);
            return;
        }
        case Kind::Any:
            break;  // has no name: never found
        }
    }

    // Before trace header n: a head read ends here; the image bounds the count.
    bool startTraceHeader(const Field& f, void* owner) {
        // `n` is the number of headers already read, so this header has index n.
        const std::size_t n = f.count(owner);
        // With stopAtTrace 5, headers 0 to 4 are read, and the start of header 5 ends the head
        // read.
        if (options.stopAtTrace && n >= *options.stopAtTrace) {
            stoppedEarly = true;
            stop();
            return false;
        }
        const auto& columns = options.limits.columns;
        // With 1000 columns, the header at index 1000 (the 1001st) is refused.
        if (columns && n >= *columns) {
            refuse("there are more trace headers than the image has columns (" +
                   std::to_string(*columns) + "); a line has one column per trace");
            return false;
        }
        // Reserves space only at the first header of a full read whose column count is known.
        if (n == 0 && columns && !options.stopAtTrace) {
            // Room for one per column at once: a long array is neither copied while it grows
            // nor left with twice the room it needs.
            const std::uint64_t left = options.limits.recordBytes > recordBytes
                                           ? options.limits.recordBytes - recordBytes
                                           : 0;
            // With 1000 columns, an item size of 2000 bytes and 1,000,000 bytes of budget left,
            // room is min(1000, 500) = 500.
            const std::uint64_t room = std::min<std::uint64_t>(*columns, left / f.itemSize);
            f.reserve(owner, static_cast<std::size_t>(room));
            account(static_cast<std::size_t>(room * f.itemSize));
            if (state == State::Done) return false;
            traceRoom = room;
        }
        // The room took what the budget left: one more would outgrow it, and growing the array
        // would first double it.
        if (traceRoom && n >= *traceRoom) {
            account(f.itemSize);
            if (state == State::Done) return false;
        }
        return true;
    }

    // Set only when the first trace header reserved space.
    std::optional<std::uint64_t> traceRoom;  // trace headers the budget made room for

    void noteSeen() {
        // Only head reads record these. Paths containing '[' lie inside arrays, and the leading
        // '/' is dropped: "/FileInfo/bounding_box" becomes "FileInfo/bounding_box".
        if (options.stopAtTrace && path.find('[') == std::string::npos)
            seen.push_back(path.substr(1));
    }

    // ---- texts ------------------------------------------------------------------------

    // A run of character data ends at the next markup. Whitespace alone is an element's text
    // only when it is the element's whole content.
    void closeRun(bool atEndTag) {
        // For <v>   </v>, the whole run is kept as the text. For <v> <![CDATA[x]]> </v>, both
        // whitespace runs are dropped and the text is "x".
        if (!runOpen) return;
        runOpen = false;
        if (runWhitespace) {
            const bool keep = atEndTag && !hasChild;
            if (keep) text += run;
            run.clear();
            if (!keep) return;  // dropped: no node, so it does not count as content
        }
        // A kept run counts as content, so whitespace after it is no longer the element's whole
        // content.
        hasChild = true;
    }

    void endCollect(const Frame& top) {
        closeRun(true);
        std::size_t kept = 0;
        const Field& f = *top.field;
        // readText converts the gathered text into the field. A non-null result names what the
        // text failed to be.
        if (const char* what = f.readText(f, top.record, text, kept)) {
            mappingFailure(elementPath() + ": \"" + shown(text) + "\" is not " + what);
            return;
        }
        account(kept);
    }

    // ---- expat handlers ---------------------------------------------------------------

    static void XMLCALL onStart(void* user, const XML_Char* qname, const XML_Char** atts) {
        Impl& r = of(user);
        if (r.state == State::Done) return;
        r.markPosition();
        // `open` is the current element depth across the whole document. Skipped elements, and
        // elements seen in Checking mode, still count toward the element limit.
        ++r.open;
        if (++r.elements > r.options.limits.elements)
            return r.refuse("it has more than " + std::to_string(r.options.limits.elements) +
                            " elements, more than this file can describe; it is refused before "
                            "it is built");
        if (!r.rootSeen) return r.startRoot(qname, atts);
        if (r.state == State::Checking) return r.pushPath(qname, std::strlen(qname));
        Frame& top = r.frames.back();
        switch (top.mode) {
        case Mode::Record:
            return r.startInRecord(top, qname, atts);
        case Mode::Collect:
            // A child element ends the current text run. Text inside the child is ignored, because
            // onText returns while `nested` is non-zero.
            if (top.nested == 0) {
                r.closeRun(false);
                r.hasChild = true;
            }
            ++top.nested;
            return r.pushPath(qname, std::strlen(qname));
        case Mode::Skip:
            ++top.nested;
            return r.pushPath(qname, std::strlen(qname));
        case Mode::Any:
            ++top.nested;
            r.pushPath(qname, std::strlen(qname));
            return r.any->start(qname, atts);
        }
    }

    static void XMLCALL onEnd(void* user, const XML_Char*) {
        Impl& r = of(user);
        if (r.state == State::Done) return;
        r.markPosition();
        // Depth 0 means the root has closed, so nothing after it is parsed. This holds in Checking
        // mode too.
        if (--r.open == 0) {
            // The root element is complete: whatever follows it is not the document's.
            r.rootEnded = true;
            r.stop();
            return;
        }
        if (r.state == State::Checking) return r.popPath();
        Frame& top = r.frames.back();
        switch (top.mode) {
        case Mode::Record:
            break;
        case Mode::Collect:
            if (top.nested) {
                --top.nested;
                return r.popPath();
            }
            // A failed value switches the reader to Checking and clears the frames, so only the
            // path is popped. A refusal has already ended the read.
            r.endCollect(top);
            if (r.state == State::Checking) return r.popPath();
            if (r.state == State::Done) return;
            break;
        case Mode::Skip:
            if (top.nested) {
                --top.nested;
                return r.popPath();
            }
            break;
        case Mode::Any:
            // The builder is closed for every element, including the catch-all element itself,
            // before the nesting is checked.
            r.any->end();
            if (top.nested) {
                --top.nested;
                return r.popPath();
            }
            {
                // The builder is released once the element is stored, and the stored text's size
                // is charged afterward.
                std::string xml = keptAnyElement(r.any->root());
                r.any.reset();
                const std::size_t size = xml.size();
                top.field->setAny(top.record, std::move(xml));
                r.account(size);
                if (r.state == State::Done) return;
            }
            break;
        }
        // Closing a Record, a finished Collect, an outer Skip or an outer Any element removes its
        // frame and path entry.
        r.frames.pop_back();
        r.popPath();
    }

    static void XMLCALL onText(void* user, const XML_Char* s, int len) {
        Impl& r = of(user);
        if (r.state != State::Reading) {
            // Text still advances the position in Checking mode, so the markup-length check sees
            // progress.
            if (r.state == State::Checking) r.markPosition();
            return;
        }
        r.markPosition();
        // No frame exists before the root element.
        if (r.frames.empty()) return;
        Frame& top = r.frames.back();
        const std::string_view data(s, static_cast<std::size_t>(len));
        if (top.mode == Mode::Any) {
            // The catch-all's text is charged as a running total against the remaining budget.
            r.anyBytes += data.size();
            if (r.textOverBudget(r.anyBytes)) return;
            r.any->characters(data, isRawWhitespace(data, XML_GetCurrentByteCount(r.parser)));
            return;
        }
        if (top.mode != Mode::Collect || top.nested) return;
        // CDATA content is always kept and is never part of a whitespace run.
        if (r.inCData) {
            r.text.append(data);
        } else {
            if (!r.runOpen) {
                r.runOpen = true;
                r.runWhitespace = true;
            }
            if (r.runWhitespace) {
                if (isRawWhitespace(data, XML_GetCurrentByteCount(r.parser))) {
                    r.run.append(data);
                } else {
                    // The first non-whitespace data turns the pending whitespace into content,
                    // placed before it.
                    r.runWhitespace = false;
                    r.text += r.run;
                    r.run.clear();
                    r.text.append(data);
                }
            } else {
                r.text.append(data);
            }
        }
        // The return value is ignored here, because exceeding the budget has already refused the
        // document.
        r.textOverBudget(r.text.size() + r.run.size());
    }

    static void XMLCALL onCDataStart(void* user) {
        Impl& r = of(user);
        if (r.state != State::Reading || r.frames.empty()) return;
        r.markPosition();
        Frame& top = r.frames.back();
        if (top.mode == Mode::Any) return r.any->startCData();
        if (top.mode != Mode::Collect || top.nested) return;
        // A CDATA section counts as a child node, so whitespace after it is dropped.
        r.closeRun(false);
        r.hasChild = true;
        r.inCData = true;
    }

    static void XMLCALL onCDataEnd(void* user) {
        Impl& r = of(user);
        if (r.state != State::Reading || r.frames.empty()) return;
        r.markPosition();
        Frame& top = r.frames.back();
        if (top.mode == Mode::Any) return r.any->endCData();
        if (top.mode == Mode::Collect && !top.nested) r.inCData = false;
    }

    // Comments and processing instructions end a run of text and add nothing.
    static void separator(Impl& r) {
        if (r.state == State::Done) return;
        r.markPosition();
        if (r.state != State::Reading || r.frames.empty()) return;
        Frame& top = r.frames.back();
        if (top.mode == Mode::Any) return r.any->separator();
        // Inside a CDATA section, the run is left alone.
        if (top.mode == Mode::Collect && !top.nested && !r.inCData) r.closeRun(false);
    }
    static void XMLCALL onComment(void* user, const XML_Char*) { separator(of(user)); }
    static void XMLCALL onInstruction(void* user, const XML_Char*, const XML_Char*) {
        separator(of(user));
    }

    // No document type declarations: they are what entity expansion and external references
    // come from, and no document of ours has one.
    static void XMLCALL onDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int) {
        // Refuses on any DOCTYPE, whatever it contains.
        of(user).refuse(
            "the XML has a document type declaration (<!DOCTYPE>), which is not "
            "accepted");
    }

    // ---- feeding ----------------------------------------------------------------------

    bool parse(const char* data, std::size_t n, bool last) {
        // XML_Parse takes an int length, so larger input is fed in pieces below INT_MAX / 2, with
        // `final` only on the last. The do-while still makes one call when n is 0, which finish()
        // uses to end the text.
        do {
            const std::size_t piece = std::min<std::size_t>(n, INT_MAX / 2);
            const bool final = last && piece == n;
            fed += piece;
            if (XML_Parse(parser, data, static_cast<int>(piece), final) != XML_STATUS_OK) {
                // Stopping the parser makes XML_Parse fail as well. The state is then already
                // Done, so a stop is not reported as malformed XML.
                if (state != State::Done) malformed();
                return false;
            }
            data += piece;
            n -= piece;
        } while (n > 0);
        if (state == State::Done) return false;
        // Expat reports markup only once it is complete. With 70 MiB fed and the last event ending
        // at 5 MiB, 65 MiB are pending, which exceeds the 64 MiB limit, so the document is
        // refused. The prolog before the root is not checked.
        if (rootSeen && fed - lastEventEnd > maxMarkupBytes) {
            refuse("it holds one piece of markup longer than " + mib(maxMarkupBytes) +
                   " MiB, which is refused rather than gathered");
            return false;
        }
        return true;
    }

    // Byte offsets count from after a skipped byte-order mark.
    void malformed() {
        xmlError = XML_GetErrorCode(parser);
        errorIndex =
            static_cast<std::uint64_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(parser)));
        if (xmlError == XML_ERROR_INVALID_TOKEN || xmlError == XML_ERROR_PARTIAL_CHAR) {
            int offset = 0, size = 0;
            const char* context = XML_GetInputContext(parser, &offset, &size);
            if (context && offset >= 0 && offset <= size) {
                const auto* p = reinterpret_cast<const unsigned char*>(context + offset);
                const auto left = static_cast<std::size_t>(size - offset);
                // With no bytes left, only a partial character at the end of the input counts.
                // Otherwise, the bytes at the error must not start a valid UTF-8 character.
                if (left == 0 ? xmlError == XML_ERROR_PARTIAL_CHAR
                              : validUtf8Length(p, left) == 0) {
                    notUtf8 = true;
                    badByte = left ? p[0] : 0;
                    badPath = path;
                }
            }
        }
        state = State::Done;
    }

    // Cancelling is checked once per piece, before it is parsed.
    bool feed(std::string_view piece) {
        if (state == State::Done) return false;
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            refuse("the reading was cancelled");
            return false;
        }
        // The first three bytes are gathered, even across several pieces, before any text reaches
        // expat; only then can a byte-order mark be recognised.
        if (!bomChecked) {
            const std::size_t take = std::min(piece.size(), 3 - head.size());
            head.append(piece.substr(0, take));
            piece.remove_prefix(take);
            if (head.size() < 3) return true;
            bomChecked = true;
            std::string_view h = head;
            if (h == byteOrderMark) h = {}, hadByteOrderMark = true;
            // A head that is not a byte-order mark is parsed ahead of the rest of this piece.
            if (!h.empty() && !parse(h.data(), h.size(), false)) return false;
        }
        return piece.empty() || parse(piece.data(), piece.size(), false);
    }

    Status finish(std::optional<std::uint64_t> totalBytes) {
        // A text shorter than three bytes never filled `head`, so it is parsed here.
        if (state != State::Done && !bomChecked) {
            bomChecked = true;
            parse(head.data(), head.size(), false);
        }
        if (state != State::Done) parse(nullptr, 0, true);
        // Refusals come first, then malformed XML, then mapping failures, then a missing root. An
        // example message is "the XML is malformed: ... at byte 120 of 4000".
        if (!refusal.empty()) return Status::failure(refusal);
        if (xmlError != XML_ERROR_NONE) {
            std::string where = " at byte " + std::to_string(errorIndex);
            if (totalBytes)
                where += " of " + std::to_string(*totalBytes - (hadByteOrderMark ? 3 : 0));
            if (notUtf8) {
                char hex[8];
                // "0xFF" and its terminator fit in the 8-byte buffer.
                std::snprintf(hex, sizeof hex, "0x%02X", badByte);
                const std::string what =
                    std::string("bytes that are not UTF-8 (") + hex + where + ")";
                if (!rootSeen) return Status::failure("the XML holds " + what);
                return Status::failure("element " + rootLabel + badPath + ": " + what);
            }
            return Status::failure(std::string("the XML is malformed: ") +
                                   XML_ErrorString(xmlError) + where);
        }
        if (!mappingError.empty()) return Status::failure(mappingError);
        if (!rootSeen) return Status::failure("the XML has no root element");
        return {};
    }

    // The table, the root record, the name and the namespace are held by reference or pointer, so
    // the caller's values must outlive the reader.
    const RecordTable& rootTable;
    void* rootRecord;
    const char* rootName;
    std::string_view rootNamespace;
    ReadOptions options;
    XML_Parser parser = nullptr;

    State state = State::Reading;
    std::vector<Frame> frames;
    // Element names below the root, each preceded by '/', with "[i]" after array items.
    std::string path;
    std::vector<std::uint32_t> pathStack;
    // The root's prefix with its colon, such as "ov:", or empty.
    std::string prefix;
    bool rootSeen = false;
    std::string rootLabel;  // the root's name for messages
    bool rootEnded = false;
    bool stoppedEarly = false;
    std::uint64_t open = 0;

    // The text of the element being collected.
    std::string text;
    // Whitespace in the current run, held back until its fate is known.
    std::string run;
    bool runOpen = false;
    bool runWhitespace = false;
    // Set once the element being collected has a child element, a CDATA section or kept text.
    bool hasChild = false;
    bool inCData = false;

    std::unique_ptr<AnyTreeBuilder> any;
    std::uint64_t anyBytes = 0;

    std::string head;  // the first bytes, until the byte-order mark is ruled in or out
    bool bomChecked = false;
    bool hadByteOrderMark = false;
    // `fed` counts the bytes handed to expat, excluding a skipped byte-order mark.
    std::uint64_t fed = 0;
    std::uint64_t lastEventEnd = 0;
    // Memory charged so far against options.limits.recordBytes.
    std::uint64_t recordBytes = 0;
    std::uint64_t elements = 0;
    // The paths gathered by noteSeen, in document order.
    std::vector<std::string> seen;

    // A refusal outranks malformed XML, which outranks a mapping failure; finish() reports only
    // the highest-ranking one.
    std::string mappingError;
    std::string refusal;
    XML_Error xmlError = XML_ERROR_NONE;
    std::uint64_t errorIndex = 0;
    bool notUtf8 = false;
    unsigned char badByte = 0;
    std::string badPath;
};

DocumentReader::DocumentReader(const RecordTable& rootTable, void* record, const char* rootName,
                               std::string_view rootNamespace, ReadOptions options)
    : impl_(
          std::make_unique<Impl>(rootTable, record, rootName, rootNamespace, std::move(options))) {}

DocumentReader::~DocumentReader() = default;

// After a false return, further calls also return false.
bool DocumentReader::feed(std::string_view piece) { return impl_->feed(piece); }

Status DocumentReader::finish(std::optional<std::uint64_t> totalBytes) {
    return impl_->finish(totalBytes);
}

bool DocumentReader::stoppedEarly() const { return impl_->stoppedEarly; }

// A non-empty refusal means the caller should stop reading at once.
bool DocumentReader::refused() const { return !impl_->refusal.empty(); }

const std::vector<std::string>& DocumentReader::seenFields() const { return impl_->seen; }

}  // namespace ov::xml
