/*
 * Checks that NMEA log text is parsed into dated fixes. Each case joins its lines with CRLF,
 * parses them as NMEA and compares each fix's ticks, longitude and latitude, the skipped-line
 * count, and the first skipped line and its reason. GGA sentences carry only the time of day, so
 * the cases supply the date through ZDA or RMC and expect the skipped count and first reason
 * whenever no date can be found. A second test expects GGA from two talkers at the same time to
 * merge into one fix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nav_records.h"
#include "navigation/navigation_file_reader.h"
#include "navigation/nmea.h"

namespace ov {

namespace {

// Expected ticks of a calendar time. Seconds may be fractional: a GGA time of 120001.50 is
// expected as 12:00:01.5.
std::int64_t at(int y, unsigned m, unsigned d, int hh, int mm, double ss) {
    return test::calendarTicks(y, m, d, hh, mm, ss);
}

// A sentence with its checksum.
std::string s(const std::string& body) { return "$" + body + "*" + Nmea::CalculateChecksum(body); }

// Builds a GGA sentence from the talker, the time and the "ddmm.mmmm,H" position fields. The
// fields after the quality are fixed. A quality of "0" makes a fix that the parser must skip as
// having no position.
std::string gga(const std::string& talker, const std::string& time, const std::string& lat,
                const std::string& lon, const std::string& quality = "1") {
    return s(talker + "GGA," + time + "," + lat + "," + lon + "," + quality +
             ",08,0.9,545.4,M,46.9,M,,");
}

// One case. lonLat holds (longitude, latitude) pairs, compared with xx and then yy.
// firstSkippedLine counts from 1: the second line of a case is 2. reason only has to appear
// somewhere inside the parser's reason text.
struct NmeaCase {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::int64_t> times;
    std::vector<std::pair<double, double>> lonLat;
    std::size_t skipped = 0;
    std::size_t firstSkippedLine = 0;
    const char* reason = "";
};

}  // namespace

TEST(NmeaLog, DatesGgaFixesAndSkipsWhatIsDamaged) {
    const std::string zda = s("GPZDA,120000.00,12,03,2018,00,00");
    const std::string fix1 = gga("GP", "120001.50", "1707.5922,N", "09138.0903,W");
    const std::string fix2 = gga("GP", "120002", "1707.6000,N", "09138.1000,W");
    // "1707.5922,N" is 17 degrees and 7.5922 minutes, so 17 + 7.5922/60 degrees; W makes the
    // longitude negative.
    const double lat1 = 17 + 7.5922 / 60, lon1 = -(91 + 38.0903 / 60);
    const double lat2 = 17 + 7.6 / 60, lon2 = -(91 + 38.1 / 60);
    // Both fixes fall on the ZDA's date, 12 March 2018. The GGA time 120001.50 keeps its half
    // second in t1.
    const std::int64_t t1 = at(2018, 3, 12, 12, 0, 1.5), t2 = at(2018, 3, 12, 12, 0, 2);
    const std::vector<NmeaCase> cases = {
        {"GGA dated by ZDA", {zda, fix1, fix2}, {t1, t2}, {{lon1, lat1}, {lon2, lat2}}},
        {"GGA dated by RMC, GN talker",
         {s("GNRMC,120000.00,A,1707.5922,N,09138.0903,W,0.1,,120318,,,A"),
          gga("GN", "120001.50", "1707.5922,N", "09138.0903,W")},
         {t1},
         {{lon1, lat1}}},
        {"fixes before the first date take the first date",
         {fix1, fix2, zda},
         {t1, t2},
         {{lon1, lat1}, {lon2, lat2}}},
        {"across midnight the fix takes the next day",
         {s("GPZDA,235959.00,31,12,2017,00,00"),
          gga("GP", "000001", "1707.5922,N", "09138.0903,W")},
         {at(2018, 1, 1, 0, 0, 1)},
         {{lon1, lat1}}},
        {"southern and eastern hemispheres",
         {zda, gga("GP", "120001.50", "3345.5000,S", "15112.0000,E")},
         {t1},
         {{151.2, -(33 + 45.5 / 60)}}},
        {"a time stamp before the sentence is passed over",
         {"2018-03-12 12:00:00 " + zda, "2018-03-12 12:00:01 " + fix1},
         {t1},
         {{lon1, lat1}}},
        {"other sentences pass uncounted; a header line too",
         {"logged by survey pc", zda, s("GPGSV,3,1,11,03,03,111,00"), fix1, s("SDDPT,20.3,0.0")},
         {t1},
         {{lon1, lat1}}},
        {"a damaged checksum",
         {zda, fix1.substr(0, fix1.size() - 2) + "00", fix2},
         {t2},
         {{lon2, lat2}},
         1,
         2,
         "GPGGA: checksum does not match"},
        {"no checksum",
         {zda, fix1.substr(0, fix1.find('*')), fix2},
         {t2},
         {{lon2, lat2}},
         1,
         2,
         "GPGGA: no checksum"},
        {"no position fix",
         {zda, gga("GP", "120001.50", "1707.5922,N", "09138.0903,W", "0"), fix2},
         {t2},
         {{lon2, lat2}},
         1,
         2,
         "no position fix"},
        {"minutes of 60 are no coordinate",
         {zda, gga("GP", "120001.50", "1760.0000,N", "09138.0903,W"), fix2},
         {t2},
         {{lon2, lat2}},
         1,
         2,
         "bad latitude or longitude"},
        {"a line that holds no sentence",
         {zda, fix1, "12.5 bad line"},
         {t1},
         {{lon1, lat1}},
         1,
         3,
         "not an NMEA sentence"},
        {"no date anywhere", {fix1, fix2}, {}, {}, 2, 1, "no date in the log"},
        {"a ZDA whose date does not exist",
         {s("GPZDA,120000.00,31,04,2018,00,00"), fix1},
         {},
         {},
         2,
         1,
         "GPZDA: no valid time and date"},
    };
    // SCOPED_TRACE names the failing case in every assertion of the loop.
    for (const NmeaCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        // CRLF endings are used here; the second test uses bare LF, so both endings are exercised.
        for (const std::string& l : c.lines) text += l + "\r\n";
        const NavigationFile nav = parseNavigationText(text, NavigationFormat::Nmea, "log.nmea");
        EXPECT_EQ(nav.format, NavigationFormat::Nmea);
        // The size is asserted first so the loop below never indexes past the parsed fixes.
        ASSERT_EQ(nav.size(), c.times.size());
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(nav.tt[i], c.times[i]) << i;
            EXPECT_NEAR(nav.xx[i], c.lonLat[i].first, 1e-12) << i;
            EXPECT_NEAR(nav.yy[i], c.lonLat[i].second, 1e-12) << i;
        }
        EXPECT_EQ(nav.skippedLines, c.skipped);
        if (c.skipped) {
            ASSERT_TRUE(nav.firstSkipped);
            EXPECT_EQ(nav.firstSkipped->line, c.firstSkippedLine);
            // Only a substring is required, so the reason may carry more context, such as the
            // talker prefix shown in the expected text "GPGGA: ...".
            EXPECT_NE(nav.firstSkipped->reason.find(c.reason), std::string::npos)
                << nav.firstSkipped->reason;
        }
    }
}

// GP and GN fixes at 120001 that differ by 0.006 minutes in each coordinate become one fix with
// mergedLines 1. The fix lies at their mean: 10 + 0.003/60 and 20 + 0.003/60.
TEST(NmeaLog, GgaOfTwoTalkersAtOneTimeBecomeOneFix) {
    const std::string text = s("GPZDA,120000.00,12,03,2018,00,00") + "\n" +
                             gga("GP", "120001", "1000.0000,N", "02000.0000,E") + "\n" +
                             gga("GN", "120001", "1000.0060,N", "02000.0060,E") + "\n";
    // No format is given, so the parser must detect NMEA from the text itself.
    const NavigationFile nav = parseNavigationText(text, std::nullopt);
    EXPECT_EQ(nav.format, NavigationFormat::Nmea);
    ASSERT_EQ(nav.size(), 1u);
    EXPECT_EQ(nav.mergedLines, 1u);
    EXPECT_NEAR(nav.yy[0], 10 + 0.003 / 60, 1e-12);
    EXPECT_NEAR(nav.xx[0], 20 + 0.003 / 60, 1e-12);
}

}  // namespace ov
