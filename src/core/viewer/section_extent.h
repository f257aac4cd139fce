#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"
#include "model/static_correction.h"
#include "viewer/fetch_geometry.h"

namespace ov {

// True when the first trace header says the line is sidescan (trace identification code 25).
bool isSidescan(const JPEG2000_SEGY& header);

// Extent of the whole section on the chart: (1, top) and (number of traces, bottom). An ordinary
// line spans −(c + minimum time) to −(c + maximum time); a sidescan line ±half its time span
// around zero, without static correction.
RegistrationPoints sectionExtent(const JPEG2000_SEGY& header, double staticCorrectionMsec);

// The shift a section opens with: the opposite of the stored static correction
// (staticCorrectionForShift). A sidescan line keeps no static correction and starts at 0.
double initialShift(const JPEG2000_SEGY& header, double staticCorrectionMsec);

// Extent of the section moved by a relevel shift: the unshifted extent raised by shiftMsec
// (an ordinary line spans shift - minimum time to shift - maximum time; a sidescan line keeps
// its symmetric span, moved by the shift).
RegistrationPoints relevelledExtent(const JPEG2000_SEGY& header, double shiftMsec);

// A line has one image column per trace. When the header record's number_of_traces says
// otherwise (a damaged or forged header: 4294967295 traces on 40 columns), the section is laid
// out, framed and read out by the image's columns: number_of_traces becomes the image's width.
// Changes only the record in memory; answers what to tell the user (without the file's
// name), or nothing when the two agree.
std::optional<std::string> takeTraceCountFromImage(JPEG2000_SEGY& header, std::int32_t imageWidth);

// Recorders that leave the first trace's time empty: when there are at least 3 trace headers and
// the first has year 0 while the second has a year, the first takes the second's date and time
// and the bounding box's start time follows. Changes only the record in memory. True when repaired.
bool repairFirstTraceTime(JPEG2000_SEGY& header);

}  // namespace ov
