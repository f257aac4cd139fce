#pragma once
#include <cstdint>
#include <locale>
#include <string>

#include "model/date_time.h"

namespace ov {

// Writes values the way the user's regional settings show them: the decimal point and the
// date and time forms of a std::locale. Integers are never grouped. The classic ("C") locale
// gives the culture-neutral forms (point, MM/dd/yyyy HH:mm:ss), so that output is the same on
// every machine that has no regional settings.
class ValueFormat {
public:
    explicit ValueFormat(const std::locale& locale = std::locale::classic());
    // The locale the environment selects (LANG, LC_ALL, ...); the classic one when the
    // environment names a locale that is not installed.
    static ValueFormat fromEnvironment();

    std::string integer(std::int64_t value) const;
    std::string integer(std::uint64_t value) const;
    // General form: up to `significantDigits` digits, no trailing zeros, exponent form
    // (1E-05, 1.5E+20) for very small or large magnitudes.
    std::string general(double value, int significantDigits = 15) const;
    std::string boolean(bool value) const;
    // Short date followed by long time, of the clock time as stored (no zone conversion).
    std::string dateTime(const DateTime& value) const;

    char decimalPoint() const { return decimalPoint_; }

private:
    std::locale locale_;
    char decimalPoint_ = '.';
    bool neutralDates_ = true;
};

// Calendar fields of a stored date-time (proleptic Gregorian, as the ticks count them).
struct CivilTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::int64_t subsecondTicks = 0;  // 100 ns units
};
CivilTime toCivil(const DateTime& value);
DateTime fromCivil(const CivilTime& civil);

}  // namespace ov
