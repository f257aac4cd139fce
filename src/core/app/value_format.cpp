/*
 * Formats values for a locale and converts stored ticks to and from calendar fields. The
 * constructor reads the locale's decimal point and whether its name is a neutral C or POSIX one.
 * general() swaps that point into snprintf's output, and dateTime() prints either the fixed
 * neutral form or a std::tm, built from toCivil's fields, through the locale.
 */
#include "app/value_format.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "common/civil_date.h"

namespace ov {

namespace {

bool isNeutralLocaleName(const std::string& name) {
    return name == "C" || name == "POSIX" || name == "C.UTF-8" || name == "C.utf8";
}

// Days from 0001-01-01 (tick zero) to 1970-01-01.
constexpr std::int64_t kEpochOffsetDays = 719162;

}  // namespace

CivilTime toCivil(const DateTime& value) {
    std::int64_t days = value.ticks / DateTime::ticksPerDay;
    std::int64_t rest = value.ticks % DateTime::ticksPerDay;
    // Division truncates toward zero, so a negative remainder is moved up by a day and the day
    // count down: one tick before tick zero gives day -1 and rest ticksPerDay - 1, that is
    // 23:59:59 and a fraction.
    if (rest < 0) {
        rest += DateTime::ticksPerDay;
        --days;
    }
    CivilTime c;
    // civilFromDays counts days from 1970-01-01, hence the shift by the offset.
    const CivilDate date = civilFromDays(days - kEpochOffsetDays);
    c.year = date.year;
    c.month = static_cast<int>(date.month);
    c.day = static_cast<int>(date.day);
    const std::int64_t seconds = rest / DateTime::ticksPerSecond;
    c.subsecondTicks = rest % DateTime::ticksPerSecond;
    c.hour = static_cast<int>(seconds / 3600);
    c.minute = static_cast<int>(seconds / 60 % 60);
    c.second = static_cast<int>(seconds % 60);
    return c;
}

DateTime fromCivil(const CivilTime& c) {
    const std::int64_t days =
        daysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) +
        kEpochOffsetDays;
    DateTime t;
    t.ticks = days * DateTime::ticksPerDay +
              (static_cast<std::int64_t>(c.hour) * 3600 + c.minute * 60 + c.second) *
                  DateTime::ticksPerSecond +
              c.subsecondTicks;
    return t;
}

ValueFormat::ValueFormat(const std::locale& locale) : locale_(locale) {
    decimalPoint_ = std::use_facet<std::numpunct<char>>(locale_).decimal_point();
    neutralDates_ = isNeutralLocaleName(locale_.name());
}

ValueFormat ValueFormat::fromEnvironment() {
    try {
        return ValueFormat(std::locale(""));
    } catch (const std::runtime_error&) {
        return ValueFormat();
    }
}

std::string ValueFormat::integer(std::int64_t value) const { return std::to_string(value); }
std::string ValueFormat::integer(std::uint64_t value) const { return std::to_string(value); }

std::string ValueFormat::general(double value, int significantDigits) const {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // %G drops trailing zeros and switches to the exponent form below 1E-05 and from
    // 10^digits up, with at least two exponent digits: the general form users know.
    std::snprintf(buf, sizeof buf, "%.*G", significantDigits, value);
    std::string s = buf;
    // %G prints negative zero as "-0"; it is shown as 0.
    if (s == "-0") s = "0";
    // Each '.' becomes the locale's decimal point, e.g. "1.5" gives "1,5" with a comma locale.
    for (char& ch : s)
        if (ch == '.') ch = decimalPoint_;
    return s;
}

std::string ValueFormat::boolean(bool value) const { return value ? "True" : "False"; }

std::string ValueFormat::dateTime(const DateTime& value) const {
    const CivilTime c = toCivil(value);
    if (neutralDates_) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, c.year,
                      c.hour, c.minute, c.second);
        return buf;
    }
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    // Weekday from days since 1970-01-01, a Thursday (4): day 0 gives 11 % 7 = 4, and adding 11
    // rather than 4 keeps the sum positive for earlier dates, e.g. day -1 gives 10 % 7 = 3,
    // Wednesday.
    tm.tm_wday = static_cast<int>(((daysFromCivil(c.year, c.month, c.day) % 7) + 11) % 7);
    std::ostringstream out;
    out.imbue(locale_);
    out << std::put_time(&tm, "%x %X");
    return out.str();
}

}  // namespace ov
