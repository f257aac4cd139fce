#pragma once
#include "model/horizon_records.h"

namespace ov {

// A relevel shift moves the section on the chart's time scale. Picks, markers and sections are
// stored in chart values, so they move with it, and the shift is stored as the static
// correction the file reopens with: the file then shows every overlay on the reflector it was
// drawn on. `deltaMsec` is the change of the shift (positive moves up), `shiftMsec` the shift
// now shown. Only the first group is the tools' (it is created when missing).
void shiftInterpretation(horizontoplevel& record, double deltaMsec, double shiftMsec);

}  // namespace ov
