#pragma once
#include "model/horizon_records.h"

namespace ov {

// The static correction kept with the interpretation (the first horizon group's tie-line
// record). The viewer shifts the section by it and the interpretation's overlays are stored
// with it applied, so both sides read and write it here.

// Static correction in ms; 0 when none is stored.
inline double storedStaticCorrection(const horizontoplevel& interpretation) {
    if (interpretation.group.empty() || !interpretation.group.front().tieline) return 0;
    return interpretation.group.front().tieline->static_correctionmsec;
}

// The relevel shift in ms (positive moves the section up) and the stored static correction are
// opposite in sign: a section shown with shift s reopens at the same place when the file stores
// the correction -s.
inline double staticCorrectionForShift(double shiftMsec) { return -shiftMsec; }

// Stores the shift as the static correction, creating the group and the tie-line record when
// the interpretation has none.
inline void storeShift(horizontoplevel& interpretation, double shiftMsec) {
    if (interpretation.group.empty()) interpretation.group.emplace_back();
    horizongroup& first = interpretation.group.front();
    if (!first.tieline) first.tieline.emplace();
    first.tieline->static_correctionmsec = staticCorrectionForShift(shiftMsec);
}

}  // namespace ov
