/*
 * Stores the new shift as the record's static correction, then adds the change to every time value
 * of the first group: pick y, marker ytime and both section bounds.
 */
#include "interpretation/interpretation_shift.h"

#include "model/static_correction.h"

namespace ov {

void shiftInterpretation(horizontoplevel& record, double deltaMsec, double shiftMsec) {
    storeShift(record, shiftMsec);
    horizongroup& group = record.group.front();
    if (deltaMsec == 0) return;
    for (horizon& h : group.horizons)
        for (horizonpick& p : h.picks) p.y += deltaMsec;
    for (horizongroupPointmarkers& m : group.pointmarkers) m.ytime += deltaMsec;
    for (horizongroupFramedescription& f : group.framedescription) {
        f.ytimemin += deltaMsec;
        f.ytimemax += deltaMsec;
    }
}

}  // namespace ov
