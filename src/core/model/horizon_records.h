/*
 * Plain value types mirroring the hxml interpretation document: a top-level list of horizon
 * groups, each holding horizons with ordered picks, point markers, frame descriptions and an
 * optional tie-line record of intersecting and coincident lines. Optional texts distinguish an
 * absent element from an empty one, and the bool members ending in Specified record whether the
 * value beside them was given, since that value defaults to 0. Every type has a defaulted
 * equality, so whole documents compare member by member, down to each pick.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/date_time.h"

namespace ov {

// The interpretation record of an Ordovik file: the `hxml` document. x values are trace
// positions on the viewer's horizontal axis; y values are its vertical values (negated
// two-way time in ms for a seismic section). Lists have no wrapper element in the file.

struct horizonpick {
    bool line_break = false;  // the line is interrupted at this pick
    double y = 0;
    double x = 0;

    // Exact comparison of doubles: two picks whose x or y differ only by rounding compare unequal.
    friend bool operator==(const horizonpick&, const horizonpick&) = default;
};

struct horizon {
    std::optional<std::string> mapper;
    DateTime datemodified;
    DateTime datecreated;
    // Whether datecreated was given; the DateTime itself shows absence only through ticks of 0.
    bool datecreatedSpecified = false;
    // In line order; mergeTrackedPicks in tracked_picks.h replaces the picks in a tracked x range
    // and keeps every other pick's place and break flag.
    std::vector<horizonpick> picks;
    std::optional<std::string> color;  // 32-bit ARGB as signed decimal text
    std::optional<std::string> description;
    std::optional<std::string> horizon_name;

    friend bool operator==(const horizon&, const horizon&) = default;
};

struct horizongroupPointmarkersMarker {
    std::optional<std::string> type;
    // An integer colour here, unlike the decimal text of horizon::color.
    std::int32_t color = 0;
    double size = 0;

    friend bool operator==(const horizongroupPointmarkersMarker&,
                           const horizongroupPointmarkersMarker&) = default;
};

struct horizongroupPointmarkers {
    double lon = 0;
    bool lonSpecified = false;
    double lat = 0;
    bool latSpecified = false;
    std::optional<horizongroupPointmarkersMarker> marker;
    std::optional<std::string> comment;
    std::int32_t tracenumber = 0;
    double ytime = 0;
    double xtime = 0;

    friend bool operator==(const horizongroupPointmarkers&,
                           const horizongroupPointmarkers&) = default;
};

struct horizongroupFramedescription {
    std::optional<std::string> description;
    std::optional<std::string> lastauthor;
    DateTime lastdatemodified;
    std::optional<std::string> orginalauthor;
    DateTime datecreated;
    // Frame bounds as four independent values; nothing in the type keeps each min at or below its
    // max.
    double ytimemax = 0;
    double ytimemin = 0;
    double xtimemax = 0;
    double xtimemin = 0;

    friend bool operator==(const horizongroupFramedescription&,
                           const horizongroupFramedescription&) = default;
};

struct markers0 {
    bool showsymbol = false;
    std::optional<std::string> symbolcolor;
    std::optional<std::string> symbolsize;
    std::optional<std::string> symbol;
    double twt = 0;
    std::optional<std::string> label;

    friend bool operator==(const markers0&, const markers0&) = default;
};

struct tieLinesIntersectinglinesLineintercepts {
    double y = 0;
    double x = 0;
    std::int32_t tracenumberline = 0;
    // The horizons crossed at this intercept, one markers0 entry each.
    std::vector<markers0> horizonIntercepts;
    std::int32_t tracenumberreference = 0;

    friend bool operator==(const tieLinesIntersectinglinesLineintercepts&,
                           const tieLinesIntersectinglinesLineintercepts&) = default;
};

struct tieLinesIntersectinglines {
    std::vector<tieLinesIntersectinglinesLineintercepts> lineintercepts;
    std::optional<std::string> filename;

    friend bool operator==(const tieLinesIntersectinglines&,
                           const tieLinesIntersectinglines&) = default;
};

struct tieLinesCoincidentlinesHorizonsVertices {
    double y = 0;
    double x = 0;

    friend bool operator==(const tieLinesCoincidentlinesHorizonsVertices&,
                           const tieLinesCoincidentlinesHorizonsVertices&) = default;
};

struct tieLinesCoincidentlinesHorizons {
    std::vector<tieLinesCoincidentlinesHorizonsVertices> vertices;
    std::optional<std::string> label;

    friend bool operator==(const tieLinesCoincidentlinesHorizons&,
                           const tieLinesCoincidentlinesHorizons&) = default;
};

struct tieLinesCoincidentlines {
    std::vector<tieLinesCoincidentlinesHorizons> horizons;
    std::optional<std::string> filename;

    friend bool operator==(const tieLinesCoincidentlines&,
                           const tieLinesCoincidentlines&) = default;
};

struct tieLines {
    std::optional<std::string> filename;
    std::vector<tieLinesIntersectinglines> intersectinglines;
    std::vector<tieLinesCoincidentlines> coincidentlines;
    // Read by storedStaticCorrection and written by storeShift in static_correction.h, and only on
    // the first group's record; it holds the viewer's shift negated, so a shift of 40 ms is stored
    // as -40.
    double static_correctionmsec = 0;

    friend bool operator==(const tieLines&, const tieLines&) = default;
};

struct horizongroup {
    // Empty until storeShift creates it; storedStaticCorrection reads an empty one as a correction
    // of 0.
    std::optional<tieLines> tieline;
    std::optional<std::string> version;
    std::vector<horizongroupFramedescription> framedescription;
    std::vector<horizongroupPointmarkers> pointmarkers;
    std::optional<std::string> groupname;
    std::vector<horizon> horizons;
    std::optional<std::string> sourceordovikfile;

    friend bool operator==(const horizongroup&, const horizongroup&) = default;
};

struct horizontoplevel {
    // Order matters: only the first group carries the static correction.
    std::vector<horizongroup> group;

    friend bool operator==(const horizontoplevel&, const horizontoplevel&) = default;
};

}  // namespace ov
