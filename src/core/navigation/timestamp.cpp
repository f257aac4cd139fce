/*
 * Converts between tick counts from 0001-01-01, calendar fields, OA day numbers relative to
 * oaEpochTicks, and text. Days are converted with era-based civil-date arithmetic built on floor
 * division, so ticks before the epoch still map to a date and a non-negative time of day. The text
 * and day-of-year helpers all go through civilFromTicks.
 */
#include "navigation/timestamp.h"

#include <cmath>
#include <cstdio>

namespace ov {

namespace {

constexpr std::int64_t tpd = DateTime::ticksPerDay;
// 9999-12-31 24:00, the end of the representable range of a date-time.
constexpr std::int64_t maxTicks = 3'652'059LL * tpd;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Rounds toward negative infinity, unlike built-in division: floorDiv(-1, 7) is -1, not 0.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days from 0001-01-01 of a proleptic Gregorian date (Howard Hinnant's civil algorithm,
// shifted from the 1970 epoch to year 1).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // January and February are counted in the previous year, so the leap day falls at the end of
    // the shifted year.
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // 0000-03-01 is day -306 counted from 0001-01-01
}

void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 306;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

}  // namespace

std::int64_t ticksFromDate(std::int64_t year, int month, int day) {
    return daysFromCivil(year, month, day) * tpd;
}

CivilTime civilFromTicks(std::int64_t ticks) {
    CivilTime c;
    const std::int64_t days = floorDiv(ticks, tpd);
    // Floor division keeps rest within 0..tpd-1 even for negative ticks, so the fields from hour
    // down to subsecond are never negative.
    std::int64_t rest = ticks - days * tpd;
    std::int64_t y;
    civilFromDays(days, y, c.month, c.day);
    c.year = static_cast<int>(y);
    c.hour = static_cast<int>(rest / (3600 * DateTime::ticksPerSecond));
    rest %= 3600 * DateTime::ticksPerSecond;
    c.minute = static_cast<int>(rest / (60 * DateTime::ticksPerSecond));
    rest %= 60 * DateTime::ticksPerSecond;
    c.second = static_cast<int>(rest / DateTime::ticksPerSecond);
    c.subsecondTicks = rest % DateTime::ticksPerSecond;
    return c;
}

int dayOfYear(std::int64_t ticks) {
    const CivilTime c = civilFromTicks(ticks);
    // Example: 1 February of any year lies 31 days after 1 January, giving 32.
    return static_cast<int>(floorDiv(ticks, tpd) - daysFromCivil(c.year, 1, 1)) + 1;
}

double toOaDate(std::int64_t ticks) {
    const std::int64_t offset = ticks - oaEpochTicks;
    const std::int64_t days = floorDiv(offset, tpd);
    const std::int64_t timeOfDay = offset - days * tpd;
    const double fraction = static_cast<double>(timeOfDay) / static_cast<double>(tpd);
    // For negative day numbers the fraction is subtracted, so the integer part counts days and the
    // fraction stays the time of day. An offset of minus 18 hours gives days -1 and fraction 0.25,
    // returned as -1.25.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

std::optional<std::int64_t> fromOaDate(double day) {
    if (!std::isfinite(day)) return std::nullopt;
    // Whole days and fraction are split exactly; only the fraction is scaled and rounded.
    double whole = 0;
    const double fraction = std::modf(day, &whole);
    // Magnitudes beyond four million days are refused before the multiplication by tpd. The result
    // is then range-checked below.
    if (std::fabs(whole) > 4e6) return std::nullopt;
    const auto wholeDays = static_cast<std::int64_t>(whole);
    // The magnitude of the fraction is always added, so -1.25 maps back to one day before the
    // epoch plus six hours, matching toOaDate.
    const std::int64_t timeOfDay = std::llround(std::fabs(fraction) * static_cast<double>(tpd));
    const std::int64_t ticks = oaEpochTicks + wholeDays * tpd + timeOfDay;
    if (ticks < 0 || ticks >= maxTicks) return std::nullopt;
    return ticks;
}

double syntheticOaDate(std::int64_t ticks) {
    // No epoch offset is applied: the tick count itself is simply expressed in days.
    return static_cast<double>(ticks) / static_cast<double>(tpd);
}

std::string isoText(std::int64_t ticks) {
    const CivilTime c = civilFromTicks(ticks);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day,
                          c.hour, c.minute, c.second);
    if (c.subsecondTicks != 0) {
        char frac[16];
        std::snprintf(frac, sizeof frac, "%07lld", static_cast<long long>(c.subsecondTicks));
        int len = 7;
        while (len > 0 && frac[len - 1] == '0') --len;
        frac[len] = '\0';
        std::snprintf(buf + n, sizeof buf - n, ".%s", frac);
    }
    return buf;
}

std::string dayMonthYearText(std::int64_t ticks) {
    const CivilTime c = civilFromTicks(ticks);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", c.day, c.month, c.year, c.hour,
                  c.minute, c.second);
    return buf;
}

}  // namespace ov
