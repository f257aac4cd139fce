/*
 * Reads an NMEA log in two passes. The first pass walks the lines, takes the sentence after each
 * '$', verifies its checksum and splits it into fields. RMC and ZDA sentences become date anchors
 * and GGA sentences become pending fixes, each tagged with a running order number. The second pass
 * dates every fix from the anchor that precedes it in that order, shifting a day across midnight,
 * and hands the fix to the builder. Every rejected line goes to the builder's skip with a reason.
 */
#include "navigation/nmea_log.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/parse_number.h"
#include "model/date_time.h"
#include "navigation/navigation_file_builder.h"
#include "navigation/navigation_line.h"
#include "navigation/timestamp.h"

namespace ov {

namespace {

// Decides which side of midnight a fix lies on relative to its dated sentence.
constexpr std::int64_t halfDay = DateTime::ticksPerDay / 2;

enum class Kind { Gga, Rmc, Zda, Other };

struct Sentence {
    Kind kind = Kind::Other;
    std::string_view body;  // between '$' and '*'
    std::optional<std::string_view> checksum;
};

// The sentence of a line: from its '$' (a logger may put a time stamp before it) to the end.
std::optional<Sentence> sentenceOf(std::string_view line) {
    const std::size_t dollar = line.find('$');
    if (dollar == std::string_view::npos) return std::nullopt;
    std::string_view s = line.substr(dollar + 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    Sentence out;
    // The last '*' splits off the checksum. Without one, the whole remainder is the body, and
    // checksumProblem reports the checksum as missing.
    if (const std::size_t star = s.rfind('*'); star != std::string_view::npos) {
        out.checksum = s.substr(star + 1);
        s = s.substr(0, star);
    }
    out.body = s;
    const std::string_view address = s.substr(0, s.find(','));
    // Only a two-character talker followed by a three-letter type is classified, so "GPGGA" yields
    // "GGA". Longer or shorter addresses stay Other.
    if (address.size() == 5) {
        const std::string_view type = address.substr(2);
        out.kind = type == "GGA"   ? Kind::Gga
                   : type == "RMC" ? Kind::Rmc
                   : type == "ZDA" ? Kind::Zda
                                   : Kind::Other;
    }
    return out;
}

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

// Why the checksum does not hold, or none when it does.
std::optional<std::string> checksumProblem(const Sentence& s) {
    if (!s.checksum) return "no checksum";
    const std::string_view c = *s.checksum;
    const auto hi = c.size() == 2 ? hexDigit(c[0]) : std::nullopt;
    const auto lo = c.size() == 2 ? hexDigit(c[1]) : std::nullopt;
    if (!hi || !lo) return "checksum is not two hexadecimal digits";
    unsigned char sum = 0;
    for (const char ch : s.body) sum ^= static_cast<unsigned char>(ch);
    // The two digits form one byte, e.g. "4F" is 4*16+15 = 79, which is compared with the
    // exclusive-or of every body character.
    if (sum != (*hi << 4 | *lo)) return "checksum does not match";
    return std::nullopt;
}

// Comma-separated fields, empty ones kept (they carry meaning in NMEA).
std::vector<std::string_view> nmeaFields(std::string_view body) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = body.find(',', start);
        // When no comma remains, comma - start exceeds the length and substr takes the rest. So
        // "a,,b" yields three fields with an empty middle one, and a trailing comma yields a final
        // empty field.
        fields.push_back(body.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

bool allDigits(std::string_view s) {
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// hhmmss or hhmmss.sss as ticks into the day.
std::optional<std::int64_t> timeOfDay(std::string_view f) {
    if (f.size() < 6 || !allDigits(f.substr(0, 6))) return std::nullopt;
    const int hh = (f[0] - '0') * 10 + (f[1] - '0');
    const int mm = (f[2] - '0') * 10 + (f[3] - '0');
    const auto ss = parseNumber<double>(f.substr(4));
    // Seconds may carry a fraction, as in "123519.25". A value of 60 or more is refused.
    if (hh > 23 || mm > 59 || !ss || *ss < 0 || *ss >= 60) return std::nullopt;
    return (hh * 3600LL + mm * 60LL) * DateTime::ticksPerSecond +
           std::llround(*ss * static_cast<double>(DateTime::ticksPerSecond));
}

// ddmm.mmmm (latitude) or dddmm.mmmm (longitude) with its hemisphere letter, in degrees.
std::optional<double> coordinate(std::string_view value, std::string_view hemisphere,
                                 bool latitude) {
    // Example: "4807.038" with "N" splits into 48 degrees and 7.038 minutes, giving 48.1173; with
    // "S" the result is negated. Any other hemisphere text rejects the coordinate.
    const auto v = parseNumber<double>(value);
    if (!v || *v < 0) return std::nullopt;
    const double degrees = std::floor(*v / 100);
    const double minutes = *v - degrees * 100;
    if (minutes >= 60 || degrees > (latitude ? 90 : 180)) return std::nullopt;
    const double d = degrees + minutes / 60;
    // Catches values such as 9030.0, whose whole degrees pass but whose total exceeds 90.
    if (d > (latitude ? 90 : 180)) return std::nullopt;
    if (hemisphere == (latitude ? "N" : "E")) return d;
    if (hemisphere == (latitude ? "S" : "W")) return -d;
    return std::nullopt;
}

// Ticks of midnight of a calendar date; none for a date that does not exist.
std::optional<std::int64_t> dateTicks(long long year, long long month, long long day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const std::int64_t t = ticksFromDate(year, static_cast<int>(month), static_cast<int>(day));
    // An impossible day comes back from the round trip as a different day of the month, which is
    // how it is detected.
    if (civilFromTicks(t).day != day) return std::nullopt;  // 31 April and the like
    return t;
}

std::optional<long long> wholeField(std::string_view f) {
    // At most four digits are accepted, so a ZDA year field such as "02024" is refused.
    if (!allDigits(f) || f.size() > 4) return std::nullopt;
    return parseNumber<long long>(f);
}

struct Anchor {  // a date and the time of day it was given at
    std::size_t order;
    std::int64_t midnight;
    std::int64_t timeOfDay;
};

struct PendingFix {
    std::size_t order;
    std::size_t line;
    std::int64_t timeOfDay;
    double lon, lat;
};

// The date of a ZDA (hhmmss,dd,mm,yyyy) or RMC (..., ddmmyy in field 9) sentence.
std::optional<Anchor> dateOf(Kind kind, const std::vector<std::string_view>& f, std::size_t order) {
    const std::size_t timeField = 1;
    // A ZDA sentence needs fields up to index 4 (day, month, year) and an RMC sentence up to index
    // 9 (the date). Shorter sentences cannot be dated.
    if (f.size() <= (kind == Kind::Zda ? 4u : 9u)) return std::nullopt;
    const auto tod = timeOfDay(f[timeField]);
    if (!tod) return std::nullopt;
    std::optional<std::int64_t> midnight;
    if (kind == Kind::Zda) {
        const auto d = wholeField(f[2]), m = wholeField(f[3]), y = wholeField(f[4]);
        if (d && m && y && f[4].size() == 4) midnight = dateTicks(*y, *m, *d);
    } else {
        const std::string_view ddmmyy = f[9];
        if (ddmmyy.size() == 6 && allDigits(ddmmyy)) {
            // The six digits were already checked, so these dereferences cannot fail. Years below
            // 80 are taken as 20yy and the rest as 19yy: "230394" is 23 March 1994.
            const long long yy = *wholeField(ddmmyy.substr(4, 2));
            midnight = dateTicks(yy < 80 ? 2000 + yy : 1900 + yy, *wholeField(ddmmyy.substr(2, 2)),
                                 *wholeField(ddmmyy.substr(0, 2)));
        }
    }
    if (!midnight) return std::nullopt;
    return Anchor{order, *midnight, *tod};
}

}  // namespace

bool isNmeaPositionOrDateSentence(std::string_view line) {
    const auto s = sentenceOf(line);
    return s && s->kind != Kind::Other;
}

void readNmeaLog(std::string_view text, NavigationFileBuilder& builder) {
    std::vector<Anchor> anchors;
    std::vector<PendingFix> fixes;
    TextLines lines(text);
    bool first = true;
    std::size_t order = 0;
    while (const auto line = lines.next()) {
        const std::size_t number = lines.lineNumber();
        const auto plain = splitNavigationLine(*line);
        if (plain.empty()) continue;
        // Only the first non-empty line may be a header, and a header there is passed over without
        // being counted as skipped.
        const bool firstLine = first;
        first = false;
        const auto s = sentenceOf(*line);
        if (!s) {
            if (!(firstLine && isHeaderLine(plain))) builder.skip(number, "not an NMEA sentence");
            continue;
        }
        // Sentences of other types are ignored silently, with no checksum check and no skip entry.
        if (s->kind == Kind::Other) continue;
        const std::string type(s->body.substr(0, 5));
        if (auto problem = checksumProblem(*s)) {
            builder.skip(number, type + ": " + *problem);
            continue;
        }
        const auto f = nmeaFields(s->body);
        // The order counts only the GGA, RMC and ZDA sentences that passed the checksum. This lets
        // anchors and fixes be compared by their position in the log once every line has been
        // read.
        ++order;
        if (s->kind != Kind::Gga) {
            // An RMC or ZDA sentence that cannot be dated is skipped rather than kept as an
            // anchor.
            if (auto a = dateOf(s->kind, f, order)) anchors.push_back(*a);
            else builder.skip(number, type + ": no valid time and date");
            continue;
        }
        if (f.size() < 7) {
            builder.skip(number, type + ": too few fields");
            continue;
        }
        // Field 6 is the fix quality; an empty field or "0" means there is no position.
        if (f[6].empty() || f[6] == "0") {
            builder.skip(number, type + ": no position fix (quality 0)");
            continue;
        }
        const auto tod = timeOfDay(f[1]);
        const auto lat = coordinate(f[2], f[3], true);
        const auto lon = coordinate(f[4], f[5], false);
        if (!tod || !lat || !lon) {
            builder.skip(number, type + (tod ? ": bad latitude or longitude" : ": bad time"));
            continue;
        }
        fixes.push_back({order, number, *tod, *lon, *lat});
    }

    std::size_t next = 0;  // the first anchor after the fix
    for (const PendingFix& fix : fixes) {
        while (next < anchors.size() && anchors[next].order < fix.order) ++next;
        if (anchors.empty()) {
            builder.skip(fix.line, "no date in the log (no ZDA or RMC sentence)");
            continue;
        }
        const Anchor& a = anchors[next > 0 ? next - 1 : 0];
        // The fix lies within half a day of its date's sentence: across midnight it takes the
        // day before or after.
        std::int64_t midnight = a.midnight;
        // Example: a fix at 23:59:55 dated by an anchor at 00:00:10 is almost a day later in time
        // of day, so it takes the previous midnight.
        if (fix.timeOfDay - a.timeOfDay > halfDay) midnight -= DateTime::ticksPerDay;
        // Example: a fix at 00:00:05 after an anchor at 23:59:50 takes the next midnight.
        if (a.timeOfDay - fix.timeOfDay > halfDay) midnight += DateTime::ticksPerDay;
        builder.addFix(midnight + fix.timeOfDay, fix.lon, fix.lat, fix.line);
    }
}

}  // namespace ov
