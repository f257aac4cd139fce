#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "interpretation/interpretation_document.h"
#include "interpretation/list_splice.h"
#include "model/horizon_records.h"
#include "navigation/navigation_store.h"

namespace ov {

// The sections window's logic over the document's frame descriptions (the first group's
// `framedescription`, which are the window's working list): capture and edit of the view, the
// sections generated along the track, the list texts, previous/next and the zoom rectangle.

using Sections = std::vector<horizongroupFramedescription>;
using SectionSplice = ListSplice<horizongroupFramedescription>;

// The visible limits of the viewer's bottom (trace) and left (vertical) axes.
struct ViewLimits {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

// The local clock as the documents store it (with the local offset).
DateTime localNow();

// "Capture Current Section": the view with its trace range rounded to whole traces (halves to
// even), the description, made `now`.
horizongroupFramedescription capturedSection(const ViewLimits& view, const std::string& description,
                                             DateTime now);
// "Edit Current Section": the same, the trace range as it is.
horizongroupFramedescription editedSection(const ViewLimits& view, const std::string& description,
                                           DateTime now);

inline constexpr const char* oldFormSectionEntry = "Remove this list entry - old form inpu ";

// Distance along the track of the trace a section's x value rounds to; empty when the store has
// no navigation or no such trace.
std::optional<double> distanceAtTrace(const NavigationStore& store, double x);

// The list entry of a section: "From  Distance " d0 " to " d1 " : " description with the
// distances of its rounded ends, unrounded; the old-form entry when an end lies outside the
// distances (x values of old documents were dates). Empty (no entry) without navigation.
std::optional<std::string> sectionListEntry(const horizongroupFramedescription& section,
                                            const NavigationStore& store);

// The number box's value as "Generate Auto Sections" uses it: whole metres, halves to even.
double autoSectionStep(double metres);

// Sections of `step` metres along the track: each from the first trace at or beyond its start
// distance to the first trace at or beyond its end distance (the last trace when none is), so
// consecutive sections share their boundary trace; the vertical range and date are given. With
// their list entries: d0 " to " d1 ":" and the (empty) description, distances rounded.
// Nothing without distances or with a step of 0.
struct AutoSections {
    Sections sections;
    std::vector<std::string> entries;
};
AutoSections autoSections(const std::vector<double>& distances, double step, double yMin,
                          double yMax, DateTime now);

// Edits of the document's sections; each counts as an unsaved edit.
void applySectionSplice(InterpretationDocument& document, const SectionSplice& splice);
void revertSectionSplice(InterpretationDocument& document, const SectionSplice& splice);

// "<<" and ">>": the entry to select, or nothing when the selection stays (empty list, first or
// last entry). From no selection both select the first entry.
std::optional<std::size_t> previousEntry(std::size_t count, std::optional<std::size_t> selected);
std::optional<std::size_t> nextEntry(std::size_t count, std::optional<std::size_t> selected);

// The rectangle a zoom to (x0, x1, y0, y1) shows: both ranges held within the section's extent
// (the registration points: their least and greatest x and y). Empty when nothing of it lies on
// the section.
std::optional<ViewLimits> sectionZoomRect(double x0, double x1, double y0, double y1,
                                          const ViewLimits& extent);

}  // namespace ov
