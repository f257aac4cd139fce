#pragma once
#include <string>

#include "interpretation/interpretation_document.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// Loading the interpretation of a file (`OpenHorizonData`) and the upgrades of older documents.

// The document of the file's first hxml box, upgraded; a new document when the file has no
// hxml box. When the box (or the file) cannot be read, a new document whose loadProblem says
// why: the window warns once, and a save asks before it replaces the box.
// `header` is the file's header record (for the upgrade of old x values).
InterpretationDocument OpenHorizonData(const std::string& path, const JPEG2000_SEGY& header);

// What a load does to a document read from a file, also used for documents stored by
// `ordovik xml --write`: a first group without tie-line record gets one (static correction 0)
// and version "2.0"; then old x values are converted (CheckToSeeIfHxmlShouldBeUpdated).
void upgradeLoadedDocument(horizontoplevel& record, const JPEG2000_SEGY& header);

// Documents without version stored x values as day numbers (OLE Automation dates). On a
// time-referenced file (bounding box starttime != endtime) they become trace positions: every
// pick x of every horizon, then every marker's xtime, then every frame description (tested on
// xtimemin, both ends converted); the walk stops at the first value outside [starttime,
// endtime], keeping what it converted. The version is left unset (the next save writes 2.0).
// True when the conversion ran (it may have stopped at once).
bool CheckToSeeIfHxmlShouldBeUpdated(horizontoplevel& record, const JPEG2000_SEGY& header);

// (oadate - origin) x factor, at least 0; N - 1 when it is N or more.
double oadate_to_tracenumber(double oadate, double origin, double factor, double number_of_traces);

}  // namespace ov
