#include "app/value_format.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace ov {

namespace {

bool isNeutralLocaleName(const std::string& name) {
    return name == "C" || name == "POSIX" || name == "C.UTF-8" || name == "C.utf8";
}

// Days from 1970-01-01 to a civil date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Days from 0001-01-01 (tick zero) to 1970-01-01.
constexpr std::int64_t kEpochOffsetDays = 719162;

}  // namespace

CivilTime toCivil(const DateTime& value) {
    std::int64_t days = value.ticks / DateTime::ticksPerDay;
    std::int64_t rest = value.ticks % DateTime::ticksPerDay;
    if (rest < 0) {
        rest += DateTime::ticksPerDay;
        --days;
    }
    CivilTime c;
    civilFromDays(days - kEpochOffsetDays, c.year, c.month, c.day);
    const std::int64_t seconds = rest / DateTime::ticksPerSecond;
    c.subsecondTicks = rest % DateTime::ticksPerSecond;
    c.hour = static_cast<int>(seconds / 3600);
    c.minute = static_cast<int>(seconds / 60 % 60);
    c.second = static_cast<int>(seconds % 60);
    return c;
}

DateTime fromCivil(const CivilTime& c) {
    const std::int64_t days = daysFromCivil(c.year, static_cast<unsigned>(c.month),
                                            static_cast<unsigned>(c.day)) + kEpochOffsetDays;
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
    if (s == "-0") s = "0";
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
    tm.tm_wday = static_cast<int>(((daysFromCivil(c.year, c.month, c.day) % 7) + 11) % 7);
    std::ostringstream out;
    out.imbue(locale_);
    out << std::put_time(&tm, "%x %X");
    return out.str();
}

}  // namespace ov
