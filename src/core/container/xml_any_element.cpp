/*
 * Converts one element's XML text to an AnyNode tree and back in the fixed form the header
 * describes. parseAnyElement hands the whole text to expat in one call. Capture-free callbacks
 * route each event to an AnyTreeBuilder, which keeps a stack of open elements and a pending run of
 * character data. printAnyElement walks the tree recursively, escaping text, attributes and CDATA,
 * and keptAnyElement chains print, parse and print.
 */
#include "container/xml_any_element.h"

#include <expat.h>

#include <memory>

namespace ov::xml {

// Before the first start tag, and again after the root has closed, this falls back to root_.
AnyNode& AnyTreeBuilder::current() { return open_.empty() ? root_ : *open_.back(); }

// Flushes the pending run into the innermost open element. For "<a> </a>" the run is whitespace
// and is closed at the end tag of an element with no children, so it is kept as a text node " ".
// For "<a> <b/> </a>", the first run is closed at b's start tag and the second at a's end tag
// after a has a child, so both are dropped.
void AnyTreeBuilder::closeRun(bool atEndTag) {
    if (!runOpen_) return;
    runOpen_ = false;
    AnyNode& parent = current();
    // Whitespace alone is kept only as an element's whole content.
    if (runWhitespace_ && !(atEndTag && parent.children.empty())) return;
    AnyNode text;
    text.type = AnyNode::Type::Text;
    text.value = std::move(run_);
    // A moved-from string is left valid but unspecified, so it is cleared explicitly before the
    // next run.
    run_.clear();
    parent.children.push_back(std::move(text));
}

void AnyTreeBuilder::start(const char* name, const char** attributes) {
    AnyNode* node;
    // The first start tag fills root_ itself, and every later one appends a child. Pointers in
    // open_ stay valid because a children vector only grows while its owner is the innermost open
    // element, and at that point none of its entries are open.
    if (open_.empty() && root_.name.empty()) {
        node = &root_;
    } else {
        closeRun(false);
        node = &current().children.emplace_back();
    }
    node->name = name;
    // expat passes attributes as name/value pairs ending in a null pointer.
    for (const char** a = attributes; a && *a; a += 2) node->attributes.emplace_back(a[0], a[1]);
    open_.push_back(node);
}

void AnyTreeBuilder::end() {
    closeRun(true);
    open_.pop_back();
    if (open_.empty()) done_ = true;
}

void AnyTreeBuilder::characters(std::string_view data, bool rawWhitespace) {
    if (open_.empty()) return;
    if (inCData_) {
        // This relies on startCData having just pushed the CData node as the last child, so text
        // inside the section extends it.
        current().children.back().value.append(data);
        return;
    }
    if (!runOpen_) {
        runOpen_ = true;
        runWhitespace_ = true;
        run_.clear();
    }
    // One piece that is not raw whitespace marks the whole run as text. For example, "&#32;"
    // arrives as ' ' with a byte count of 5 and is therefore kept.
    if (!rawWhitespace) runWhitespace_ = false;
    run_.append(data);
}

void AnyTreeBuilder::startCData() {
    if (open_.empty()) return;
    // Text before the section becomes its own node, but a whitespace-only run here is dropped,
    // since this call is not at an end tag.
    closeRun(false);
    AnyNode cdata;
    cdata.type = AnyNode::Type::CData;
    current().children.push_back(std::move(cdata));
    inCData_ = true;
}

void AnyTreeBuilder::endCData() { inCData_ = false; }

void AnyTreeBuilder::separator() {
    // "<a>x<!--c-->y</a>" thus yields two text nodes, "x" and "y".
    if (!inCData_) closeRun(false);
}

namespace {

// Writes exactly two decimal digits, which suffices because it is only called for values below 32.
// For example, 1 becomes "&#01;" and 31 becomes "&#31;".
void appendReference(std::string& out, unsigned char c) {
    out += "&#";
    out += static_cast<char>('0' + c / 10);
    out += static_cast<char>('0' + c % 10);
    out += ';';
}

void appendText(std::string& out, std::string_view s) {
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '\r') out += "&#13;";
        else if (c < 32 && c != '\t' && c != '\n') appendReference(out, c);
        else out += ch;
    }
}

void appendAttribute(std::string& out, std::string_view s) {
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '"') out += "&quot;";
        else if (c == '\r') out += "&#13;";
        else if (c < 32) appendReference(out, c);
        else out += ch;
    }
}

void appendCData(std::string& out, std::string_view s) {
    // "]]>" cannot stand inside a section: the '>' opens the next one.
    do {
        out += "<![CDATA[";
        std::size_t end = s.find("]]>");
        // Each section ends just after "]]". For "a]]>b", end is 1 + 2 = 3, giving
        // "<![CDATA[a]]]]>" followed by "<![CDATA[>b]]>". An empty value still yields one empty
        // section, because the loop is do-while.
        end = end == std::string_view::npos ? s.size() : end + 2;
        for (char ch : s.substr(0, end)) {
            if (ch == '\r') out += "&#13;";
            else out += ch;
        }
        out += "]]>";
        s.remove_prefix(end);
    } while (!s.empty());
}

void print(const AnyNode& n, std::string& out) {
    switch (n.type) {
    case AnyNode::Type::Text:
        appendText(out, n.value);
        return;
    case AnyNode::Type::CData:
        appendCData(out, n.value);
        return;
    case AnyNode::Type::Element:
        break;
    }
    out += '<';
    out += n.name;
    for (const auto& [name, value] : n.attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        appendAttribute(out, value);
        out += '"';
    }
    // An element with no children of any kind, text included, prints as "<name/>". Attributes keep
    // their stored order.
    if (n.children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const AnyNode& c : n.children) print(c, out);
    out += "</";
    out += n.name;
    out += '>';
}

struct ParserDeleter {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

std::string printAnyElement(const AnyNode& element) {
    std::string out;
    print(element, out);
    return out;
}

std::optional<AnyNode> parseAnyElement(std::string_view xml) {
    // unique_ptr only calls the deleter for a non-null pointer, so a failed create is freed by
    // nothing, and the parser is released on every return path.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> owner(XML_ParserCreate("UTF-8"));
    XML_Parser p = owner.get();
    if (!p) return std::nullopt;
    // The handlers are capture-free lambdas, because expat takes plain function pointers. They
    // reach this state through the user-data pointer.
    struct State {
        XML_Parser parser;
        AnyTreeBuilder builder;
        bool refused = false;
    } st{p, {}, false};
    XML_SetUserData(p, &st);
    XML_SetElementHandler(
        p,
        [](void* u, const XML_Char* name, const XML_Char** atts) {
            static_cast<State*>(u)->builder.start(name, atts);
        },
        [](void* u, const XML_Char*) { static_cast<State*>(u)->builder.end(); });
    XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
        auto* state = static_cast<State*>(u);
        const std::string_view data(s, static_cast<std::size_t>(len));
        state->builder.characters(data,
                                  isRawWhitespace(data, XML_GetCurrentByteCount(state->parser)));
    });
    XML_SetCdataSectionHandler(
        p, [](void* u) { static_cast<State*>(u)->builder.startCData(); },
        [](void* u) { static_cast<State*>(u)->builder.endCData(); });
    XML_SetCommentHandler(
        p, [](void* u, const XML_Char*) { static_cast<State*>(u)->builder.separator(); });
    XML_SetProcessingInstructionHandler(p, [](void* u, const XML_Char*, const XML_Char*) {
        static_cast<State*>(u)->builder.separator();
    });
    // Any DOCTYPE refuses the text, and stopping without resume makes XML_Parse report failure.
    // The refused flag is checked as well.
    XML_SetStartDoctypeDeclHandler(
        p, [](void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            auto* state = static_cast<State*>(u);
            state->refused = true;
            XML_StopParser(state->parser, XML_FALSE);
        });
    const bool ok =
        XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    // done() is false unless the root element was closed.
    if (!ok || st.refused || !st.builder.done()) return std::nullopt;
    return st.builder.root();
}

std::string keptAnyElement(const AnyNode& element) {
    std::string text = printAnyElement(element);
    // If the printed form fails to parse, the first print is returned as it is.
    if (auto again = parseAnyElement(text)) text = printAnyElement(*again);
    return text;
}

}  // namespace ov::xml
