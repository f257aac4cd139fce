/*
 * Builds and moves through the sections list. sectionOf fills one frame-description record, which
 * the capture and edit variants call with rounded or raw trace limits. distanceAtTrace turns a
 * section's x ends into along-track distances from the navigation store for the list texts, and
 * autoSections steps through those distances. The splice functions change the first group's list
 * and mark the document edited, while previous/next and the zoom rectangle decide the selection
 * and the view.
 */
#include "interpretation/section_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "container/xml_value.h"

namespace ov {

namespace {

horizongroupFramedescription sectionOf(double x0, double x1, double y0, double y1,
                                       const std::string& description, DateTime now) {
    horizongroupFramedescription s;
    s.xtimemin = x0;
    s.xtimemax = x1;
    s.ytimemin = y0;
    s.ytimemax = y1;
    s.description = description;
    s.datecreated = now;
    return s;
}

}  // namespace

// Ticks are 100 ns units: nanoseconds since the Unix epoch divided by 100, plus the local offset
// so the value reads as local wall time; e.g. at UTC+2, tm_gmtoff is 7200 s and offsetMinutes is
// 120.
DateTime localNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const long offsetSeconds = local.tm_gmtoff;
    DateTime t;
    t.ticks =
        DateTime::unixEpochTicks +
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() / 100 +
        std::int64_t(offsetSeconds) * DateTime::ticksPerSecond;
    t.zone = DateTime::Zone::Offset;
    t.offsetMinutes = static_cast<std::int16_t>(offsetSeconds / 60);
    return t;
}

horizongroupFramedescription capturedSection(const ViewLimits& view, const std::string& description,
                                             DateTime now) {
    return sectionOf(std::nearbyint(view.xMin), std::nearbyint(view.xMax), view.yMin, view.yMax,
                     description, now);
}

horizongroupFramedescription editedSection(const ViewLimits& view, const std::string& description,
                                           DateTime now) {
    return sectionOf(view.xMin, view.xMax, view.yMin, view.yMax, description, now);
}

std::optional<double> distanceAtTrace(const NavigationStore& store, double x) {
    if (!store.HasNav || !store.nav_distance_along_track) return std::nullopt;
    const auto& d = *store.nav_distance_along_track;
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4; -0.4 gives -0, which passes the
    // test below as trace 0.
    const double i = std::nearbyint(x);  // halves to even
    // Written as negated comparisons so a NaN fails and yields no distance.
    if (!(i >= 0) || !(i < static_cast<double>(d.size()))) return std::nullopt;
    return d[static_cast<std::size_t>(i)];
}

std::optional<std::string> sectionListEntry(const horizongroupFramedescription& section,
                                            const NavigationStore& store) {
    if (!store.HasNav) return std::nullopt;
    const auto d0 = distanceAtTrace(store, section.xtimemin);
    const auto d1 = distanceAtTrace(store, section.xtimemax);
    // Both ends must map to a trace; a single miss gives the fixed old-form text.
    if (!d0 || !d1) return std::string(oldFormSectionEntry);
    return "From  Distance " + doubleText(*d0) + " to " + doubleText(*d1) + " : " +
           section.description.value_or("");
}

double autoSectionStep(double metres) { return std::nearbyint(metres); }

AutoSections autoSections(const std::vector<double>& d, double step, double yMin, double yMax,
                          DateTime now) {
    AutoSections out;
    // The negated test also turns away a NaN step.
    if (d.empty() || !(step > 0)) return out;
    const std::size_t last = d.size() - 1;
    double s = 0;
    std::size_t i = 0;
    // Each pass skips traces below the start s; the first one at or beyond it opens the section,
    // and the first at or beyond s + step closes it. With d = {0, 40, 90, 130} and step 50 this
    // gives traces 0–2, 2–3 and 3–3; the next start, 150, is past 130 and ends the loop.
    do {
        while (i < d.size() && !(d[i] >= s)) ++i;
        if (i == d.size()) break;
        const std::size_t first = i;
        const double e = s + step;
        while (i < d.size() && !(d[i] >= e)) ++i;
        // No trace reaches the end distance: the section runs to the last trace.
        if (i == d.size()) i = last;
        out.sections.push_back(sectionOf(double(first), double(i), yMin, yMax, std::string(), now));
        out.entries.push_back(doubleText(std::nearbyint(d[first])) + " to " +
                              doubleText(std::nearbyint(d[i])) + ":");
        s = e;
    } while (s <= d[last]);
    return out;
}

void applySectionSplice(InterpretationDocument& document, const SectionSplice& splice) {
    // The splice changes the first group's list in place; touch marks the document as having
    // unsaved edits.
    applySplice(document.group().framedescription, splice);
    document.touch();
}

void revertSectionSplice(InterpretationDocument& document, const SectionSplice& splice) {
    revertSplice(document.group().framedescription, splice);
    document.touch();
}

std::optional<std::size_t> previousEntry(std::size_t count, std::optional<std::size_t> selected) {
    if (count == 0) return std::nullopt;
    // A selection past the end counts as none, so both directions select the first entry.
    if (!selected || *selected >= count) return 0;
    if (*selected == 0) return std::nullopt;
    return *selected - 1;
}

std::optional<std::size_t> nextEntry(std::size_t count, std::optional<std::size_t> selected) {
    if (count == 0) return std::nullopt;
    if (!selected || *selected >= count) return 0;
    if (*selected + 1 == count) return std::nullopt;
    return *selected + 1;
}

std::optional<ViewLimits> sectionZoomRect(double x0, double x1, double y0, double y1,
                                          const ViewLimits& extent) {
    const double left = extent.xMin, right = extent.xMax;
    const double low = extent.yMin, high = extent.yMax;
    // Swapping lets a reversed range stand for the same rectangle.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    // std::clamp needs left ≤ right and low ≤ high, so the extent has to be ordered.
    ViewLimits v{std::clamp(x0, left, right), std::clamp(x1, left, right),
                 std::clamp(y0, low, high), std::clamp(y1, low, high)};
    // An old document's dates lie far beyond the traces: such a section, or a NaN, has nothing
    // on the section to show, and the view stays as it is.
    if (!(v.xMin < v.xMax) || !(v.yMin < v.yMax)) return std::nullopt;
    return v;
}

}  // namespace ov
