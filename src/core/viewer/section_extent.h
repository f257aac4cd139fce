#pragma once
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"
#include "viewer/fetch_geometry.h"

namespace ov {

// True when the first trace header says the line is sidescan (trace identification code 25).
bool isSidescan(const JPEG2000_SEGY& header);

// Static correction in ms stored with the first horizon group's tie lines; 0 when none.
double storedStaticCorrection(const horizontoplevel& interpretation);

// Extent of the whole section on the chart: (1, top) and (number of traces, bottom). An ordinary
// line spans −(c + minimum time) to −(c + maximum time); a sidescan line ±half its time span
// around zero, without static correction.
RegistrationPoints sectionExtent(const JPEG2000_SEGY& header, double staticCorrectionMsec);

// The relevel shift in ms (positive moves the section up) and the static correction stored in
// the file are opposite in sign: a section shown with shift s reopens at the same place when the
// file stores the correction -s. A sidescan line keeps no static correction and starts at 0.
double initialShift(const JPEG2000_SEGY& header, double staticCorrectionMsec);
double staticCorrectionForShift(double shiftMsec);

// Extent of the section moved by a relevel shift: the unshifted extent raised by shiftMsec
// (an ordinary line spans shift - minimum time to shift - maximum time; a sidescan line keeps
// its symmetric span, moved by the shift).
RegistrationPoints relevelledExtent(const JPEG2000_SEGY& header, double shiftMsec);

// Stores the shift as the static correction of the first horizon group's tie-line record,
// creating the group and the record when the interpretation has none.
void storeShift(horizontoplevel& interpretation, double shiftMsec);

// Recorders that leave the first trace's time empty: when there are at least 3 trace headers and
// the first has year 0 while the second has a year, the first takes the second's date and time
// and the bounding box's start time follows. Changes only the record in memory. True when repaired.
bool repairFirstTraceTime(JPEG2000_SEGY& header);

}  // namespace ov
