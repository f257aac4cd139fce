/*
 * Builds header records for navigation tests without reading files. recordWithTraces wraps trace
 * headers in a JPEG2000_SEGY with a bounding box, positionTrace and setTime fill trace fields
 * together with their Specified flags, and tracesOf reaches the trace vector of such a record.
 * calendarTicks computes expected tick counts with std::chrono rather than the project's DateTime.
 */
#pragma once
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/jpeg2000_segy.h"

namespace ov::test {

// Ticks of a date and time by the standard library's calendar, independently of ours.
inline std::int64_t calendarTicks(int y, unsigned m, unsigned d, int hh = 0, int mm = 0,
                                  double ss = 0) {
    using namespace std::chrono;
    // Days since 1 January of year 1 in the proleptic Gregorian calendar of std::chrono:
    // 0001-01-02 gives 1 day, or 86400 seconds of ticks.
    const auto days = sys_days{year{y} / month{m} / day{d}} - sys_days{year{1} / January / 1};
    // Seconds may be fractional and are rounded to the nearest tick with llround.
    return (days.count() * 86400LL + hh * 3600LL + mm * 60LL) * DateTime::ticksPerSecond +
           std::llround(ss * static_cast<double>(DateTime::ticksPerSecond));
}

// A header record holding the given trace headers, with a bounding box that counts them.
inline JPEG2000_SEGY recordWithTraces(std::vector<BinaryTrace> traces, std::int64_t start = 0,
                                      std::int64_t end = 0) {
    JPEG2000_SEGY r;
    // Each optional level is created so tracesOf can reach the trace vector with no checks;
    // tracesOf needs a record built here.
    r.FileInfo.emplace();
    r.FileInfo->bounding_box.emplace();
    // number_of_traces always matches the vector given.
    r.FileInfo->bounding_box->number_of_traces = static_cast<std::uint32_t>(traces.size());
    r.FileInfo->bounding_box->starttime.ticks = start;
    r.FileInfo->bounding_box->endtime.ticks = end;
    r.FileInfo->input_file_contents.emplace();
    r.FileInfo->input_file_contents->segy_contents.emplace();
    r.FileInfo->input_file_contents->segy_contents->binary_trace = std::move(traces);
    return r;
}

inline std::vector<BinaryTrace>& tracesOf(JPEG2000_SEGY& r) {
    return r.FileInfo->input_file_contents->segy_contents->binary_trace;
}

// A trace header with a position (every field present).
inline BinaryTrace positionTrace(std::int32_t x, std::int32_t y, std::int16_t scalar = 0,
                                 std::uint16_t units = 3) {
    BinaryTrace t;
    // Each value is set along with its Specified flag, so readers see all four fields present.
    t.tx_x = x;
    t.tx_xSpecified = true;
    t.tx_y = y;
    t.tx_ySpecified = true;
    t.scalar_multiplier_7172 = scalar;
    t.scalar_multiplier_7172Specified = true;
    t.coordinate_units = units;
    t.coordinate_unitsSpecified = true;
    return t;
}

// Each value is cast to 16 bits; msec defaults to 0, and every field is marked present.
inline void setTime(BinaryTrace& t, int year, int day, int hr, int min, int sec, int msec = 0) {
    t.year_data_recorded = static_cast<std::uint16_t>(year);
    t.year_data_recordedSpecified = true;
    t.day = static_cast<std::uint16_t>(day);
    t.daySpecified = true;
    t.hr = static_cast<std::uint16_t>(hr);
    t.hrSpecified = true;
    t.min = static_cast<std::uint16_t>(min);
    t.minSpecified = true;
    t.sec = static_cast<std::uint16_t>(sec);
    t.secSpecified = true;
    t.msec = static_cast<std::uint16_t>(msec);
    t.msecSpecified = true;
}

}  // namespace ov::test
