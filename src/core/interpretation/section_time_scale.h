#pragma once
#include "model/jpeg2000_segy.h"

namespace ov {

// Two-way time of the section's image rows: row r holds the samples recorded at
// first + r × interval ms. Picks carry this time (plus the line's static correction, which
// shifts the whole section in the viewer), negated, as their vertical value.
struct SectionTimeScale {
    double firstMs = 0;     // time of row 0
    double intervalMs = 1;  // time between rows, > 0

    double rowToMs(double row) const { return firstMs + row * intervalMs; }
    double msToRow(double ms) const { return (ms - firstMs) / intervalMs; }

    // From the header record: row 0 at the bounding box's minimum trace time (the smallest
    // recording delay, where the converter puts the first row), rows one sample interval apart
    // (the binary file header's, else the first trace header's; without either, the bounding
    // box's time span over the image height, else 1 ms). Without a header record, rows are ms
    // from 0.
    static SectionTimeScale fromHeader(const JPEG2000_SEGY* header, int imageHeight,
                                       double staticCorrectionMs = 0);
};

}  // namespace ov
