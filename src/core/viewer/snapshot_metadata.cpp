/*
 * Writes and reads the XML sidecar kept beside a chart snapshot, and names the snapshot's files
 * and trace span. Writing emits elements in one fixed order with numbers in xmlDoubleText form;
 * reading matches elements by local name in any order, so namespace prefixes do not matter, and
 * fields absent from the document keep their defaults. snapshotPaths and snapshotTraceSpan both
 * round trace limits half to even, so both apply the same rounding to the visible limits.
 */
#include "viewer/snapshot_metadata.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>

#include "common/rounding.h"
#include "container/xml_value.h"

namespace ov {

std::string xmlDoubleText(double value) {
    std::string text;
    appendDouble(text, value);
    return text;
}

namespace {

// "xsd:plotXmin" and "plotXmin" both give "plotXmin"; only the first colon counts.
std::string_view localName(const char* name) {
    std::string_view n(name);
    const auto colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

void addText(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(text.c_str());
}

}  // namespace

std::string snapshotMetadataXml(const snapshotMetadata& r) {
    pugi::xml_document doc;
    // The declaration is an explicit node, so saving with format_no_declaration keeps pugixml from
    // adding a second one, and format_write_bom puts the byte-order mark before it.
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    auto root = doc.append_child("snapshotMetadata");
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    root.append_attribute("xmlns") = std::string(kSnapshotNamespace).c_str();
    addText(root, "filename", r.filename);
    addText(root, "plotXmin", xmlDoubleText(r.plotXmin));
    addText(root, "plotXmax", xmlDoubleText(r.plotXmax));
    addText(root, "plotYmin", xmlDoubleText(r.plotYmin));
    addText(root, "plotYmax", xmlDoubleText(r.plotYmax));
    // Written only when set, under the same spelling the reader matches.
    if (r.desciption) addText(root, "desciption", *r.desciption);
    addText(root, "minTraceNumber", xmlDoubleText(r.minTraceNumber));
    addText(root, "maxTraceNumber", xmlDoubleText(r.maxTraceNumber));
    addText(root, "minTWT", xmlDoubleText(r.minTWT));
    addText(root, "maxTWT", xmlDoubleText(r.maxTWT));
    // Each position becomes its own <positions> element holding tracenumber, x and y, the shape
    // the reader walks.
    for (const auto& p : r.positions) {
        auto node = root.append_child("positions");
        addText(node, "tracenumber", std::to_string(p.tracenumber));
        addText(node, "x", xmlDoubleText(p.x));
        addText(node, "y", xmlDoubleText(p.y));
    }
    addText(root, "horizontalGridSpacingInMeters", xmlDoubleText(r.horizontalGridSpacingInMeters));
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_write_bom | pugi::format_no_declaration,
             pugi::encoding_utf8);
    return out.str();
}

Result<snapshotMetadata> parseSnapshotMetadata(std::string_view document) {
    using R = Result<snapshotMetadata>;
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer(document.data(), document.size());
    if (!parsed) return R::failure(std::string("the sidecar is not XML: ") + parsed.description());
    const auto root = doc.document_element();
    if (localName(root.name()) != "snapshotMetadata")
        return R::failure("the sidecar's root is <" + std::string(root.name()) +
                          ">, not <snapshotMetadata>");
    snapshotMetadata r;
    std::string bad;
    // Records the failing element's name instead of failing at once, so the check after each child
    // can report it.
    auto number = [&](pugi::xml_node n, double& out) {
        if (!parseDouble(n.text().get(), out)) bad = n.name();
    };
    for (auto child : root.children()) {
        // Text, comments and other non-element nodes between elements are passed over.
        if (child.type() != pugi::node_element) continue;
        const auto name = localName(child.name());
        // A repeated scalar element overwrites the earlier value, while each <positions> element
        // appends one more entry.
        if (name == "filename") r.filename = child.text().get();
        else if (name == "plotXmin") number(child, r.plotXmin);
        else if (name == "plotXmax") number(child, r.plotXmax);
        else if (name == "plotYmin") number(child, r.plotYmin);
        else if (name == "plotYmax") number(child, r.plotYmax);
        else if (name == "desciption") r.desciption = child.text().get();
        else if (name == "minTraceNumber") number(child, r.minTraceNumber);
        else if (name == "maxTraceNumber") number(child, r.maxTraceNumber);
        else if (name == "minTWT") number(child, r.minTWT);
        else if (name == "maxTWT") number(child, r.maxTWT);
        else if (name == "horizontalGridSpacingInMeters")
            number(child, r.horizontalGridSpacingInMeters);
        else if (name == "positions") {
            SnapshotPosition p;
            // Children other than tracenumber, x and y, such as the schema's t, are ignored; a
            // missing one leaves its default 0.
            for (auto f : child.children()) {
                const auto fn = localName(f.name());
                if (fn == "tracenumber") {
                    if (!parseInt(f.text().get(), p.tracenumber)) bad = "tracenumber";
                } else if (fn == "x") number(f, p.x);
                else if (fn == "y") number(f, p.y);
            }
            r.positions.push_back(p);
        }
        // Checked after each child, so parsing stops at the first element that fails and names it.
        if (!bad.empty()) return R::failure("the sidecar's <" + bad + "> is not a number");
    }
    return r;
}

SnapshotPaths snapshotPaths(const std::string& sectionPath, double minTrace, double maxTrace) {
    const std::filesystem::path p(sectionPath);
    // E.g. limits 10.5 and 99.5 round to 10 and 100, so "dir/line.ext" gives
    // "dir/line_traces_10_100.png" and a matching ".xml".
    const auto a = static_cast<long long>(roundHalfEven(minTrace));
    const auto b = static_cast<long long>(roundHalfEven(maxTrace));
    const std::string name =
        p.stem().string() + "_traces_" + std::to_string(a) + "_" + std::to_string(b);
    const auto dir = p.parent_path();
    SnapshotPaths out;
    // A section path with no folder yields a bare file name rather than one led by a separator.
    out.png = (dir.empty() ? std::filesystem::path(name + ".png") : dir / (name + ".png")).string();
    out.xml = (dir.empty() ? std::filesystem::path(name + ".xml") : dir / (name + ".xml")).string();
    return out;
}

TraceSpan snapshotTraceSpan(double minTrace, double maxTrace, std::size_t traceHeaderCount) {
    // Non-finite limits yield the empty span {0, 0}.
    if (!std::isfinite(minTrace) || !std::isfinite(maxTrace)) return {};
    const double count = static_cast<double>(traceHeaderCount);
    const double first = std::clamp(roundHalfEven(minTrace), 0.0, count);
    // end is clamped from first upward, so it never falls below first; e.g. 2.5 and 7.5 with 5
    // headers give first 2 and end min(8, 5) = 5.
    const double end = std::clamp(roundHalfEven(maxTrace), first, count);
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
}

}  // namespace ov
