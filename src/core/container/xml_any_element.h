#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::xml {

// The catch-all field keeps one unrecognised element as XML text. The element is collected from
// the reader's events into this small tree and printed back in one fixed form, the one the
// documents have always carried: no whitespace added, whitespace-only text kept only where it is
// an element's whole content, comments and processing instructions dropped, `<a/>` for an empty
// element, & < > escaped in text and & < " in attributes, characters below 32 as two-digit
// references (tab, line feed and carriage return too inside attributes), and every carriage
// return written as &#13; so that it survives the next read.
struct AnyNode {
    enum class Type : unsigned char { Element, Text, CData };
    Type type = Type::Element;
    std::string name;   // elements: the qualified name as written
    std::string value;  // texts and CDATA sections
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<AnyNode> children;
};

// Builds an AnyNode tree from parser events, applying the whitespace rule above. Character data
// comes with whether it was raw whitespace in the document (a reference to a blank is not).
class AnyTreeBuilder {
public:
    void start(const char* name, const char** attributes);
    void end();
    void characters(std::string_view data, bool rawWhitespace);
    void startCData();
    void endCData();
    // A comment or processing instruction: ends a run of text, adds nothing.
    void separator();
    bool done() const { return done_; }
    const AnyNode& root() const { return root_; }

private:
    AnyNode& current();
    void closeRun(bool atEndTag);
    AnyNode root_;
    std::vector<AnyNode*> open_;
    std::string run_;
    bool runOpen_ = false;
    bool runWhitespace_ = false;
    bool inCData_ = false;
    bool done_ = false;
};

std::string printAnyElement(const AnyNode& element);

// Whether a piece of character data was raw whitespace in the document: blanks, tabs and line
// ends only, each standing for itself. `byteCount` is what the parser read for it (a line end
// read as CR LF is one character from two bytes; "&#32;" is one character from five).
inline bool isRawWhitespace(std::string_view data, long byteCount) {
    for (char c : data)
        if (c != ' ' && c != '\t' && c != '\n') return false;
    return byteCount == static_cast<long>(data.size()) || (data == "\n" && byteCount == 2);
}

// The text kept for an element: printed, read again and printed again, so that what is kept is
// exactly what a later read of the written document keeps.
std::string keptAnyElement(const AnyNode& element);

// Parses one element from its text; none when it does not parse.
std::optional<AnyNode> parseAnyElement(std::string_view xml);

}  // namespace ov::xml
