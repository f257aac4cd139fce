#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interpretation/pick_edits.h"
#include "model/date_time.h"
#include "model/horizon_records.h"

namespace ov {

// What the Edit button changes on a horizon, and what its undo puts back.
struct HorizonLabel {
    std::optional<std::string> color;
    std::optional<std::string> horizon_name;
    std::optional<std::string> description;

    friend bool operator==(const HorizonLabel&, const HorizonLabel&) = default;
};

// What the Add button takes from the window (or an automatic horizon from its maker).
struct NewHorizon {
    std::string name;  // empty: "horizon " and the new index
    std::string description;
    std::string mapper;
    std::uint32_t color = 0xFFFF0000;  // ARGB; opaque red at start
};

// The interpretation of one Ordovik file, shared by every window of its viewer (digitizer,
// markers, sections, tie lines, relevel, export): the `horizontoplevel` record, the path of
// the file, and whether there are edits that are not saved yet.
//
// The document holds the working picks: a horizon's `picks` are edited in place (the chart
// lines show them), and a save writes them as they are. Nothing but the document holds picks,
// so deleting one horizon keeps the unsaved picks of the others.
//
// The tools use only the first group, which always exists. Edits go through the methods below,
// which count them; code that changes `horizon_master` directly (markers, sections, the
// static correction) calls touch().
class InterpretationDocument {
public:
    InterpretationDocument() : InterpretationDocument(std::string()) {}
    // The new document of a file without an hxml box: one group "Default Group", version 2.0,
    // a tie-line record with a static correction of 0, the file's path as the source.
    explicit InterpretationDocument(std::string path);
    // A document read from the file (or given); gives it a first group when it has none.
    InterpretationDocument(std::string path, horizontoplevel record);

    static horizongroup newGroup(const std::string& path);

    const std::string& path() const { return path_; }
    horizontoplevel horizon_master;
    horizongroup& group() { return horizon_master.group.front(); }
    const horizongroup& group() const { return horizon_master.group.front(); }
    std::vector<horizon>& horizons() { return group().horizons; }
    const std::vector<horizon>& horizons() const { return group().horizons; }

    // Why the file's interpretation could not be read when it was loaded (a damaged hxml box,
    // a file that could not be opened); the document then started new. A save refuses to
    // replace that box until the user has agreed (SaveOptions::replaceUnreadableBox).
    std::optional<std::string> loadProblem;

    // Unsaved edits. Every edit counts one revision; a save marks the revision saved. An undo
    // is an edit too, so after undoing back to the saved state this still says "unsaved": the
    // window, which owns the undo stack, knows better (its clean state) for the edits it holds.
    std::uint64_t revision() const { return revision_; }
    bool hasUnsavedEdits() const { return revision_ != savedRevision_; }
    void touch() { ++revision_; }
    void markSaved() { savedRevision_ = revision_; }

    // Pick edits of horizon `index` (planned with the functions of pick_edits.h).
    void applyPickSplice(std::size_t index, const PickSplice& splice);
    void revertPickSplice(std::size_t index, const PickSplice& splice);

    // The record the Add button makes (`AddHorizon`): name (or "horizon " and `index`),
    // description, mapper, colour, both dates `nowUtc`.
    static horizon makeHorizon(const NewHorizon& fields, std::size_t index, DateTime nowUtc);
    // Appends a horizon made from the fields; answers its index.
    std::size_t AddHorizon(const NewHorizon& fields, DateTime nowUtc);
    // Puts a horizon at `index` (the redo of Add, the undo of Delete).
    void insertHorizon(std::size_t index, horizon h);
    // Removes horizon `index`, keeping the order of the others; answers it for the undo.
    horizon removeHorizon(std::size_t index);
    // The Edit button: colour, the name unless `name` is empty, the description. Answers the
    // label as it was, for the undo.
    HorizonLabel editHorizon(std::size_t index, std::uint32_t color, const std::string& name,
                             const std::string& description);
    void setHorizonLabel(std::size_t index, const HorizonLabel& label);
    static HorizonLabel labelOf(const horizon& h);

private:
    std::string path_;
    std::uint64_t revision_ = 0;
    std::uint64_t savedRevision_ = 0;
};

// The colour of a horizon as stored: the 32-bit ARGB value as signed decimal text.
std::string colorText(std::uint32_t argb);
// The ARGB value of a horizon's colour: 0 (transparent) when it has none; a text that is not a
// 32-bit decimal number gives opaque black, so the line stays visible.
std::uint32_t horizonColor(const horizon& h);

// The UTC clock as the documents store it.
DateTime utcNow();

}  // namespace ov
