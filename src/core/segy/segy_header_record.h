#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/jpeg2000_segy.h"
#include "segy/amplitude_scaling.h"
#include "segy/segy_image_layout.h"
#include "segy/segy_reader.h"

namespace ov {

// What the header record says about the coding of the image.
struct SegyCodingFacts {
    int levels = 0;  // wavelet levels in the codestream
    bool lossless = true;
    double bitsPerSample = 0;  // lossy: the target rate; lossless: the precision
};

// Builds the sxml header record of a converted SEG-Y file.
//
// Trace headers: the first carries every field the file has (it is the reference header that
// readers fall back to). Later ones always carry the fields that describe that trace's place
// in time and space: trace numbers in line and file, recording time, positions with their
// scalar and units, delay, water depths with their scalar, sample count and interval, and
// trc_num; every other field only when it differs from the first trace's, the byte arrays
// included. A reader that falls back to the first header for absent fields therefore sees
// exactly the SEG-Y values.
//
// The record's sample counts and intervals (binary header and trace headers) are those of
// the traces as read, i.e. what the file size proves; the reader's warnings name any header
// that said otherwise. Everything else is the file's own value.
JPEG2000_SEGY buildSegyHeaderRecord(const SegyReader& reader, std::vector<BinaryTrace> traces,
                                    const SegyImageLayout& layout, const AmplitudeScaling& scaling,
                                    const SegyCodingFacts& coding);

// Leaves out, in traces after the first, the fields the first trace already gives (as above).
void dropFieldsCarriedByTheFirstTrace(std::vector<BinaryTrace>& traces);

// The recording time of a trace header as a date-time, or an unset one when its year is 0 or
// the fields do not make a date. Two-digit years above 40 count from 1900.
DateTime traceRecordingTime(const BinaryTrace& trace);

// Longitude and latitude in degrees of a trace's source position when its coordinate units are
// geographic (2 seconds of arc, 3 degrees, 4 packed DDDMMSS), after the coordinate scalar.
[[nodiscard]] bool traceGeographicPosition(const BinaryTrace& trace, double& lon, double& lat);

}  // namespace ov
