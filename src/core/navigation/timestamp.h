#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "model/date_time.h"

namespace ov {

// Trace times of the navigation store: 100-nanosecond ticks from 0001-01-01 00:00 with no
// zone (the same tick count as DateTime), and their day numbers, OLE Automation dates: days
// since 1899-12-30 00:00 with the time of day as the fraction.

struct CivilTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    std::int64_t subsecondTicks = 0;  // 0 .. 9,999,999
};

// Ticks of midnight on the given proleptic Gregorian date (any year that fits the tick range).
std::int64_t ticksFromDate(std::int64_t year, int month, int day);
CivilTime civilFromTicks(std::int64_t ticks);
// Day of the year, 1 for 1 January.
int dayOfYear(std::int64_t ticks);

// Ticks of 1899-12-30 00:00, the day number 0.
inline constexpr std::int64_t oaEpochTicks = 599'264'352'000'000'000;

// The day number of an instant. Before the epoch the number follows the Automation rule:
// the whole part counts days back and the fraction still adds the time of day (-1.25 is
// 1899-12-29 06:00). The fraction is computed from the whole ticks, so the number is the
// instant rounded once to double precision (below a microsecond for any date before 2700).
double toOaDate(std::int64_t ticks);
// The tick nearest to a day number; empty when it lies outside 0001-01-01 .. 9999-12-31.
std::optional<std::int64_t> fromOaDate(double day);
// Day number of the synthetic time of an untimed trace: i ticks read as a time of day on
// 1899-12-30, so i divided by ticks per day.
double syntheticOaDate(std::int64_t ticks);

// "yyyy-MM-ddTHH:mm:ss" plus the fraction of the second when there is one (up to 7 digits,
// trailing zeros dropped). No zone designator: the times carry none.
std::string isoText(std::int64_t ticks);
// "dd/MM/yyyy HH:mm:ss", as the click readout shows a date.
std::string dayMonthYearText(std::int64_t ticks);

}  // namespace ov
