#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "interpretation/planar_frame.h"
#include "interpretation/tie_line_file.h"
#include "interpretation/tie_line_marks.h"
#include "interpretation/tie_line_track.h"
#include "interpretation/tie_lines.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// What adding one file did.
enum class AddLineStatus {
    Intersecting,   // crosses the reference: listed, with its crossings in the store
    Coincident,     // runs along the reference: listed among the coincident lines
    NoCrossing,     // neither: nothing listed (adding it again tests it again)
    AlreadyListed,  // the same file is already an intersecting line: nothing done
};

struct AddedLine {
    AddLineStatus status = AddLineStatus::NoCrossing;
    // Intersecting: the line's index in lines() and in store().intersectinglines (the "n" of
    // its entry "n:name", the title of its chart series and the "m" of its labels).
    int index = -1;
    std::string name;  // the file name without directory
    // Something the user should know although the line was added (an interpretation that
    // cannot be read: the crossings come without horizons).
    std::optional<std::string> note;
};

// One intersecting line as the plan view draws it.
struct TieLine {
    std::string path;      // as chosen
    std::string name;      // without directory
    TieLineTrack track;    // simplified
    std::string identity;  // the file's canonical path, for refusing it twice
};

// The tie-line search of one reference line: its simplified track, computed once, the frame
// every added line is placed in, the store of crossings and coincident lines, and what the
// plan view and the viewer's chart show of them. The tie-lines window is a thin layer over it.
class TieLineSet {
public:
    TieLineSet(const JPEG2000_SEGY& reference, const std::string& referencePath);

    // Why no line can be tied to the reference (it has no usable track), if so.
    const std::optional<std::string>& referenceProblem() const { return referenceProblem_; }
    // The reference file's name without directory (the plan view's title and first series).
    const std::string& referenceName() const { return referenceName_; }
    // The simplified reference track (plan-view series 0).
    const TieLineTrack& referenceTrack() const { return reference_; }
    const PlanarFrame& frame() const { return frame_; }
    const TieLines& store() const { return store_; }
    // Intersecting line k is store().intersectinglines[k]; its crossing points (x, y) are there.
    const std::vector<TieLine>& lines() const { return lines_; }
    // File names (without directory) of the coincident lines, in the order found.
    const std::vector<std::string>& coincidentNames() const { return coincidentNames_; }
    // What the viewer's chart shows for intersecting line k.
    std::vector<TieLineMark> marks(int k) const;

    // True when the file is already an intersecting line (the same file, by any path to it).
    bool isListed(const std::string& path) const;
    // Reads the file and adds it. Fails, naming the file, when it is not an Ordovik file, has
    // no usable track, or its positions cannot be compared with the reference's; the store is
    // then unchanged.
    Result<AddedLine> addLine(const std::string& path);
    // The same with the file already read.
    Result<AddedLine> addLine(const std::string& path, const TieLineFile& file);

private:
    std::string referencePath_;
    std::string referenceName_;
    std::optional<std::string> referenceProblem_;
    std::optional<BoundingBox> referenceBox_;
    PlanarFrame frame_;
    TieLineTrack reference_;
    TieLines store_;
    std::vector<TieLine> lines_;
    std::vector<std::string> coincidentNames_;
};

}  // namespace ov
