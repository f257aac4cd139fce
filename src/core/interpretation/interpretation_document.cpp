/*
 * Implements the document's edits: each reaches the first group's horizon list through horizons(),
 * changes it and calls touch(), so the revision count marks the edit unsaved. Both constructors
 * make sure a first group exists, which group() relies on. The free helpers turn ARGB colours into
 * signed decimal text and back, and read the system clock into DateTime ticks.
 */
#include "interpretation/interpretation_document.h"

#include <chrono>

#include "container/xml_value.h"

namespace ov {

InterpretationDocument::InterpretationDocument(std::string path) : path_(std::move(path)) {
    // Gives the new document the group that group() and horizons() expect, so front() is never
    // called on an empty list.
    horizon_master.group.push_back(newGroup(path_));
}

InterpretationDocument::InterpretationDocument(std::string path, horizontoplevel record)
    : horizon_master(std::move(record)), path_(std::move(path)) {
    if (horizon_master.group.empty()) horizon_master.group.push_back(newGroup(path_));
}

horizongroup InterpretationDocument::newGroup(const std::string& path) {
    horizongroup g;
    g.sourceordovikfile = path;
    g.groupname = "Default Group";
    g.version = "2.0";
    g.tieline.emplace();
    return g;
}

void InterpretationDocument::applyPickSplice(std::size_t index, const PickSplice& splice) {
    // at() throws std::out_of_range for a bad index before the splice runs, so touch() is not
    // reached then.
    applySplice(horizons().at(index).picks, splice);
    touch();
}

void InterpretationDocument::revertPickSplice(std::size_t index, const PickSplice& splice) {
    revertSplice(horizons().at(index).picks, splice);
    touch();
}

horizon InterpretationDocument::makeHorizon(const NewHorizon& fields, std::size_t index,
                                            DateTime nowUtc) {
    horizon h;
    h.color = colorText(fields.color);
    // The default name uses the index the horizon gets: adding to a list of 3 names it "horizon
    // 3".
    h.horizon_name = fields.name.empty() ? "horizon " + std::to_string(index) : fields.name;
    h.description = fields.description;
    h.mapper = fields.mapper;
    h.datecreated = nowUtc;
    h.datecreatedSpecified = true;
    h.datemodified = nowUtc;
    return h;
}

std::size_t InterpretationDocument::AddHorizon(const NewHorizon& fields, DateTime nowUtc) {
    const std::size_t index = horizons().size();
    insertHorizon(index, makeHorizon(fields, index, nowUtc));
    return index;
}

void InterpretationDocument::insertHorizon(std::size_t index, horizon h) {
    auto& list = horizons();
    // An index past the end is clamped, so the horizon is appended: index 7 on a list of 5 inserts
    // at 5.
    list.insert(list.begin() + std::ptrdiff_t(std::min(index, list.size())), std::move(h));
    touch();
}

horizon InterpretationDocument::removeHorizon(std::size_t index) {
    auto& list = horizons();
    horizon h = std::move(list.at(index));
    list.erase(list.begin() + std::ptrdiff_t(index));
    touch();
    return h;
}

HorizonLabel InterpretationDocument::labelOf(const horizon& h) {
    return {h.color, h.horizon_name, h.description};
}

HorizonLabel InterpretationDocument::editHorizon(std::size_t index, std::uint32_t color,
                                                 const std::string& name,
                                                 const std::string& description) {
    auto& h = horizons().at(index);
    HorizonLabel before = labelOf(h);
    h.color = colorText(color);
    // An empty name keeps the old one, while the description is replaced even when empty.
    if (!name.empty()) h.horizon_name = name;
    h.description = description;
    touch();
    return before;
}

void InterpretationDocument::setHorizonLabel(std::size_t index, const HorizonLabel& label) {
    auto& h = horizons().at(index);
    h.color = label.color;
    h.horizon_name = label.horizon_name;
    h.description = label.description;
    touch();
}

// Reinterprets the bits as signed: 0xFFFF0000 becomes "-65536", the form horizonColor reads back.
std::string colorText(std::uint32_t argb) { return std::to_string(std::int32_t(argb)); }

std::uint32_t horizonColor(const horizon& h) {
    if (!h.color) return 0;
    std::int64_t v = 0;
    // Both the signed and the unsigned reading of 32 bits are accepted, so "-65536" and
    // "4294901760" both give 0xFFFF0000.
    if (!parseInt(*h.color, v) || v < INT32_MIN || v > UINT32_MAX) return 0xFF000000u;
    return std::uint32_t(v);
}

DateTime utcNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    DateTime t;
    // Ticks are 100 ns units: nanoseconds since the Unix epoch divided by 100, plus the ticks
    // DateTime counts up to that epoch.
    t.ticks = DateTime::unixEpochTicks +
              std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    t.zone = DateTime::Zone::Utc;
    return t;
}

}  // namespace ov
