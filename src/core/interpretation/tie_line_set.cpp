/*
 * Holds a reference line and the lines tied to it. The constructor reads the reference's
 * positions, builds one PlanarFrame from them, then places and simplifies the reference once. Each
 * addLine reads a file, checks that its positions are of the reference's kind, places it in that
 * same frame and simplifies it with the same tolerance before looking for crossings. A coincident
 * line goes to the store's coincident list, while a crossing line gets horizon intercepts and is
 * appended to both store_.intersectinglines and lines_ together.
 */
#include "interpretation/tie_line_set.h"

#include <filesystem>
#include <utility>

#include "interpretation/douglas_peucker.h"
#include "interpretation/tie_line_crossings.h"
#include "interpretation/tie_line_intercepts.h"

namespace ov {

namespace {

std::string nameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The same file reached by another path (relative, through a link) is the same line.
std::string identityOf(const std::string& path) {
    // weakly_canonical resolves as much of the path as exists; on any error the path is used as
    // given.
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

const char* kindOf(bool planar) {
    return planar ? "projected (easting, northing)" : "geographic (degrees)";
}

}  // namespace

TieLineSet::TieLineSet(const JPEG2000_SEGY& reference, const std::string& referencePath)
    : referencePath_(referencePath), referenceName_(nameOf(referencePath)) {
    // Without file info the store's filename and the box stay unset, and marks then span 0 to 0.
    if (reference.FileInfo) {
        store_.filename = reference.FileInfo->file_name;
        referenceBox_ = reference.FileInfo->bounding_box;
    }
    TieLineTrack track = GetPoints(reference);
    // With an unusable reference the frame stays default and the problem is kept; every later add
    // that is not already listed fails with it.
    if (!track.usable()) {
        referenceProblem_ =
            referencePath + ": no trace carries a usable position, so no line can be tied to it";
        reference_.planar = track.planar;
        return;
    }
    frame_ = PlanarFrame::forReference(track.points, track.planar);
    frame_.place(track.points);
    reference_.planar = track.planar;
    // Simplified only after placement, so the tolerance is in the frame's units (metres for
    // geographic tracks).
    reference_.points = dp::DouglasPeuckerReduction(track.points, kTieLineTolerance);
}

std::vector<TieLineMark> TieLineSet::marks(int k) const {
    // An index out of range gives no marks rather than failing.
    if (k < 0 || static_cast<std::size_t>(k) >= store_.intersectinglines.size()) return {};
    return tieLineMarks(store_.intersectinglines[static_cast<std::size_t>(k)], k,
                        referenceBox_ ? &*referenceBox_ : nullptr);
}

// Only lines kept in lines_ are found here; coincident lines are never added to it.
bool TieLineSet::isListed(const std::string& path) const {
    const std::string id = identityOf(path);
    for (const TieLine& l : lines_)
        if (l.identity == id) return true;
    return false;
}

Result<AddedLine> TieLineSet::addLine(const std::string& path) {
    // Checked before reading, so a listed file is not opened again.
    if (isListed(path)) return AddedLine{AddLineStatus::AlreadyListed, -1, nameOf(path), {}};
    auto file = readTieLineFile(path);
    if (!file) return Result<AddedLine>::failure(file.error());
    return addLine(path, *file);
}

Result<AddedLine> TieLineSet::addLine(const std::string& path, const TieLineFile& file) {
    AddedLine added;
    added.name = nameOf(path);
    // Warnings are joined with "; " into one note.
    for (const auto& warning : file.warnings)
        added.note = added.note ? *added.note + "; " + warning : warning;
    // Checked again because this overload can be called with a file already read.
    if (isListed(path)) {
        added.status = AddLineStatus::AlreadyListed;
        return added;
    }
    if (referenceProblem_) return Result<AddedLine>::failure(*referenceProblem_);
    TieLineTrack track = GetPoints(file.header);
    if (!track.usable())
        return Result<AddedLine>::failure(path + ": no trace carries a usable position");
    // A planar frame cannot place geographic points, nor the reverse, so the kinds must match.
    if (track.planar != frame_.planar())
        return Result<AddedLine>::failure(path + ": its positions are " + kindOf(track.planar) +
                                          " and those of " + referenceName_ + " are " +
                                          kindOf(frame_.planar()) + "; they cannot be compared");
    // Placed before simplification, in the same order as the reference.
    frame_.place(track.points);
    track.points = dp::DouglasPeuckerReduction(track.points, kTieLineTolerance);

    Crossings crossings = FindIntersections(track, reference_);
    if (crossings.coincident) {
        TieLinesCoincidentlines entry;
        entry.filename = path;
        store_.coincidentlines.push_back(std::move(entry));
        coincidentNames_.push_back(added.name);
        added.status = AddLineStatus::Coincident;
        return added;
    }
    // Neither coincident nor crossing: nothing is recorded and the result keeps AddedLine's
    // initial status and index.
    if (crossings.lineintercepts.empty()) return added;

    TieLinesIntersectinglines entry;
    entry.filename = path;
    entry.lineintercepts = std::move(crossings.lineintercepts);
    // Horizon values come from the other file's own document, read at its trace of each crossing.
    if (file.document) FindHorizonIntercepts(entry, *file.document);
    if (file.documentProblem) {
        const std::string problem =
            *file.documentProblem + "; its crossings are shown without horizons";
        added.note = added.note ? *added.note + "; " + problem : problem;
    }
    store_.intersectinglines.push_back(std::move(entry));
    // The identity is kept so that isListed recognises this line by any other path to it.
    lines_.push_back({path, added.name, std::move(track), identityOf(path)});
    added.status = AddLineStatus::Intersecting;
    // The position of the new line in lines_, which is also its position in the store's list since
    // both grew together.
    added.index = static_cast<int>(lines_.size()) - 1;
    return added;
}

}  // namespace ov
