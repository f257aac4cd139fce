/*
 * Reads a navigation file into a NavigationFile. readNavigationFile checks the path and size,
 * reads the bytes whole and passes them to parseNavigationText. That function takes the given
 * format or detects one, then feeds NMEA text to readNmeaLog and other text to AsciiLineReader,
 * both of which fill one NavigationFileBuilder whose finish yields the result. AsciiLineReader
 * drops blank lines and a leading header line, lets the first numeric line of three or of seven or
 * more fields settle date-time against trace-number reading, and checks a line's fields in order,
 * reporting the first bad one and dropping that line.
 */
#include "navigation/navigation_file_reader.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/parse_number.h"
#include "model/date_time.h"
#include "navigation/navigation_file_builder.h"
#include "navigation/navigation_line.h"
#include "navigation/nmea_log.h"
#include "navigation/timestamp.h"

namespace ov {

namespace {

// Larger files are no navigation logs; reading them whole would only exhaust memory.
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{1} << 30;
// Trace numbers beyond a 32-bit count address no trace.
constexpr double kMaxTraceNumber = 2147483647.0;
// The store's bounds of projected coordinates.
constexpr double kMaxProjected = 10'000'000.0;

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool isLeapYear(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::string quoted(std::string_view field) {
    // Long or binary garbage stays readable in the report.
    std::string text(field.substr(0, 24));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return "\"" + text + (field.size() > 24 ? "...\"" : "\"");
}

// Reads one line of an ASCII navigation file into the builder.
class AsciiLineReader {
public:
    // decided_ starts true only for a given trace-number format, which has nothing left to switch;
    // a given date-time format can still switch when its first line has three fields.
    AsciiLineReader(NavigationFileBuilder& builder, bool formatGiven)
        : builder_(builder), decided_(formatGiven && matchedByTraceNumber(builder.format())) {}

    void read(std::string_view text) {
        TextLines lines(text);
        bool first = true;
        while (const auto line = lines.next()) {
            const auto fields = splitNavigationLine(*line);
            if (fields.empty()) continue;  // blank lines are not counted
            // Only the first non-blank line is tested as a header; a header-like line later goes
            // to readLine like any other.
            const bool header = first && isHeaderLine(fields);
            first = false;
            if (header) continue;
            readLine(fields, lines.lineNumber());
        }
    }

private:
    void readLine(const std::vector<std::string_view>& fields, std::size_t line) {
        // Applies in both formats, before any switch, so a line of one or two fields never decides
        // the format.
        if (fields.size() < 3) {
            builder_.skip(line, std::to_string(fields.size()) +
                                    (fields.size() == 1 ? " field" : " fields") +
                                    "; a fix needs at least three");
            return;
        }
        // The first line of fixes decides between date-time and trace-number reading: three
        // fields switch a date-time format to its trace-number counterpart.
        if (!decided_ && (fields.size() == 3 || fields.size() >= 7) &&
            parseNumber<double>(fields[0])) {
            decided_ = true;
            const NavigationFormat f = builder_.format();
            // Seven or more fields settle the decision but keep the current format.
            if (fields.size() == 3 && !matchedByTraceNumber(f))
                builder_.setFormat(traceNumberCounterpart(f), true);
        }
        if (matchedByTraceNumber(builder_.format())) readTraceLine(fields, line);
        else readTimeLine(fields, line);
    }

    std::optional<double> number(const std::vector<std::string_view>& fields, std::size_t i,
                                 const char* what, std::size_t line) {
        auto v = parseNumber<double>(fields[i]);
        if (!v)
            builder_.skip(line, std::string(what) + " " + quoted(fields[i]) + " is not a number");
        return v;
    }

    std::optional<long long> whole(const std::vector<std::string_view>& fields, std::size_t i,
                                   const char* what, double lo, double hi, std::size_t line) {
        const auto v = number(fields, i, what, line);
        if (!v) return std::nullopt;
        // Rejects fractions such as hour 12.5 before the range test.
        if (*v != std::floor(*v)) {
            builder_.skip(line,
                          std::string(what) + " " + quoted(fields[i]) + " is not a whole number");
            return std::nullopt;
        }
        // Both bounds are inclusive, so 1 and 9999 are valid years.
        if (*v < lo || *v > hi) {
            builder_.skip(line, std::string(what) + " " + quoted(fields[i]) + " does not exist");
            return std::nullopt;
        }
        return static_cast<long long>(*v);
    }

    // X and Y from the two position fields, checked against their ranges.
    std::optional<NavPoint> position(const std::vector<std::string_view>& fields, std::size_t first,
                                     std::size_t line) {
        const bool projected = isProjected(builder_.format());
        // Geographic lines give latitude first; projected lines give easting first.
        const auto a = number(fields, first, projected ? "easting" : "latitude", line);
        if (!a) return std::nullopt;
        const auto b = number(fields, first + 1, projected ? "northing" : "longitude", line);
        if (!b) return std::nullopt;
        if (projected) {
            // A strict bound: exactly 10,000,000 m is rejected.
            if (std::fabs(*a) >= kMaxProjected || std::fabs(*b) >= kMaxProjected) {
                builder_.skip(line, "easting or northing beyond 10,000 km");
                return std::nullopt;
            }
            return NavPoint{*a, *b};
        }
        if (std::fabs(*a) > 90) {
            builder_.skip(line, "latitude " + quoted(fields[first]) + " beyond 90 degrees");
            return std::nullopt;
        }
        // Accepts up to 360, so longitudes in both the -180..180 and the 0..360 conventions pass.
        if (*b < -180 || *b > 360) {
            builder_.skip(line,
                          "longitude " + quoted(fields[first + 1]) + " beyond -180..360 degrees");
            return std::nullopt;
        }
        // Swapped into NavPoint's order: X longitude, Y latitude.
        return NavPoint{*b, *a};
    }

    void readTraceLine(const std::vector<std::string_view>& fields, std::size_t line) {
        // Exactly three: a fourth field drops the line instead of being ignored.
        if (fields.size() != 3) {
            builder_.skip(line, std::to_string(fields.size()) +
                                    " fields; the trace-number format has three (trace number, " +
                                    (isProjected(builder_.format()) ? "easting, northing)"
                                                                    : "latitude, longitude)"));
            return;
        }
        const auto trace =
            whole(fields, 0, "trace number", -kMaxTraceNumber, kMaxTraceNumber, line);
        if (!trace) return;
        // The whole trace number is stored as the fix's time value, so ordering and merging apply
        // to trace numbers.
        if (const auto p = position(fields, 1, line)) builder_.addFix(*trace, p->x, p->y, line);
    }

    void readTimeLine(const std::vector<std::string_view>& fields, std::size_t line) {
        // More than seven fields are accepted; the extra ones are not read.
        if (fields.size() < 7) {
            builder_.skip(line, std::to_string(fields.size()) +
                                    " fields; the date-time format has seven (year, day of year, "
                                    "hour, minute, second, " +
                                    (isProjected(builder_.format()) ? "easting, northing)"
                                                                    : "latitude, longitude)"));
            return;
        }
        const auto year = whole(fields, 0, "year", 1, 9999, line);
        if (!year) return;
        // Day 366 passes only in leap years: 2024 day 366 is read, 2023 day 366 is skipped.
        const auto day = whole(fields, 1, "day of year", 1, isLeapYear(*year) ? 366 : 365, line);
        if (!day) return;
        const auto hour = whole(fields, 2, "hour", 0, 23, line);
        if (!hour) return;
        const auto minute = whole(fields, 3, "minute", 0, 59, line);
        if (!minute) return;
        const auto second = number(fields, 4, "second", line);
        if (!second) return;
        // Fractional seconds are allowed, up to but not including 60.
        if (*second < 0 || *second >= 60) {
            builder_.skip(line, "second " + quoted(fields[4]) + " does not exist");
            return;
        }
        const auto p = position(fields, 5, line);
        if (!p) return;
        constexpr std::int64_t tps = DateTime::ticksPerSecond;
        // Day 32 at 01:02:03.5 adds 31 days plus 3723.5 s to the year's first day, with the
        // fraction rounded to the nearest tick.
        const std::int64_t t = ticksFromDate(*year, 1, 1) + (*day - 1) * DateTime::ticksPerDay +
                               (*hour * 60 + *minute) * 60 * tps +
                               std::llround(*second * static_cast<double>(tps));
        builder_.addFix(t, p->x, p->y, line);
    }

    NavigationFileBuilder& builder_;
    bool decided_;
};

}  // namespace

NavigationFile parseNavigationText(std::string_view text, std::optional<NavigationFormat> format,
                                   std::string name) {
    // A given format skips detection entirely.
    const NavigationFormat f = format ? *format : detectNavigationFormat(text);
    NavigationFileBuilder builder(std::move(name), f);
    if (f == NavigationFormat::Nmea) readNmeaLog(text, builder);
    else AsciiLineReader(builder, format.has_value()).read(text);
    return builder.finish();
}

Result<NavigationFile> readNavigationFile(const std::string& path,
                                          std::optional<NavigationFormat> format) {
    auto fail = [&](const std::string& why) {
        return Result<NavigationFile>::failure(path + ": " + why);
    };
    std::error_code ec;
    // Errors from these checks are not reported on their own; an exists call that fails reads as
    // no such file.
    if (!std::filesystem::exists(path, ec)) return fail("no such file");
    if (std::filesystem::is_directory(path, ec)) return fail("is a folder, not a navigation file");
    const auto size = std::filesystem::file_size(path, ec);
    // When the size cannot be found, the limit is not applied and reading goes on.
    if (!ec && size > kMaxFileSize) return fail("too large for a navigation file (over 1 GiB)");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(std::string("cannot be opened: ") + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return fail("cannot be read");
    // The chart title is the file name without its folder.
    return parseNavigationText(text.str(), format, std::filesystem::path(path).filename().string());
}

}  // namespace ov
