/*
 * Checks the text navigation reader. parseNavigationText turns text, with an optional given
 * format, into a NavigationFile of parallel tt, xx and yy arrays plus counts of skipped and merged
 * lines. detectNavigationFormat guesses the format from the text, and readNavigationFile does the
 * same parsing on a file on disk. A table of ReadCase rows drives most checks: each row gives the
 * text, the format handed in, the format expected back and the fixes that must result. The texts
 * list latitude before longitude, but x holds longitude or easting and y holds latitude or
 * northing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "nav_records.h"
#include "navigation/navigation_file_reader.h"
#include "navigation/timestamp.h"

namespace ov {

namespace {

// Turns a calendar date and clock time into the tick count the reader stores in tt, so expected
// fixes can be written as dates; the seconds may carry a fraction.
std::int64_t at(int y, unsigned m, unsigned d, int hh, int mm, double ss) {
    return test::calendarTicks(y, m, d, hh, mm, ss);
}

using F = NavigationFormat;

// One expected fix: t is ticks for dated formats or the trace number itself for trace formats, x
// the longitude or easting, y the latitude or northing.
struct Fix {
    std::int64_t t;
    double x, y;
};

// One navigation text and what reading it must give.
struct ReadCase {
    const char* what;
    std::string text;
    // The format passed to the reader; std::nullopt makes the reader detect it from the text.
    std::optional<F> given;
    // The format the reader must report; it differs from given when three-field lines turn a dated
    // format into its trace-number counterpart.
    F format;
    std::vector<Fix> fixes;
    // Lines that held data but gave no fix; blank lines and a header on the first line are not
    // counted.
    std::size_t skipped = 0;
    // One-based number of the first skipped line, checked only when skipped is above zero.
    std::size_t firstSkippedLine = 0;
    const char* reason = "";  // part of the first skipped line's reason
    // Lines folded into an earlier fix with the same time or trace number; three lines sharing one
    // time give 2.
    std::size_t merged = 0;
};

const std::int64_t t0 = at(2009, 5, 3, 12, 30, 5);  // 2009, day 123, 12:30:05

}  // namespace

// The rows pin down the reader's rules. Colons, commas, tabs and spaces all separate fields, and a
// run of them counts as one. Fields past the seventh are ignored, a leading plus is accepted, and
// nan is refused. Hour 25, minute 60, second 60, day 0, day 366 of a common year and year 0 are
// refused. So are latitude 91, longitude 361 and projected values past 10,000 km, as well as a fix
// earlier than the one above it.
TEST(NavigationFileReader, ReadsEveryLineAsThePartAndTheIssueSay) {
    const std::vector<ReadCase> cases = {
        {"date-time line with a clock time",
         "2009 123 12:30:05 45.5 -63.25\n",
         F::Time,
         F::Time,
         {{t0, -63.25, 45.5}}},
        {"commas, tabs and runs of separators",
         "2009,123,\t12 :30::05,, 45.5\t-63.25",
         F::Time,
         F::Time,
         {{t0, -63.25, 45.5}}},
        {"three fields switch to trace numbers",
         "100,45.5,-63.25\n",
         F::Time,
         F::Trace,
         {{100, -63.25, 45.5}}},
        {"three fields switch projected dates to projected traces",
         "7 651234.5 1894321.25",
         F::TimeEastingNorthing,
         F::TraceEastingNorthing,
         {{7, 651234.5, 1894321.25}}},
        {"blank lines and a header line are not counted",
         "year,jday,hr,min,sec,lat,lon\r\n\r\n2009 123 12:30:05 45.5 -63.25\r\n\n",
         F::Time,
         F::Time,
         {{t0, -63.25, 45.5}}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "2009 123 12:30:05 45.5 -63.25",
         F::Time,
         F::Time,
         {{t0, -63.25, 45.5}}},
        {"a header line below the first line is counted",
         "2009 123 12:30:05 45.5 -63.25\nyear jday hr min sec lat lon\n",
         F::Time,
         F::Time,
         {{t0, -63.25, 45.5}},
         1,
         2,
         "year \"year\" is not a number"},
        {"four to six fields",
         "2009 123 12:30:05 45.5 -63.25\n2009 123 12:30 45.5 -63.25\n",
         F::Time,
         F::Time,
         {{t0, -63.25, 45.5}},
         1,
         2,
         "6 fields; the date-time format has seven"},
        {"one or two fields",
         "2009 123 12:30:05 45.5 -63.25\n45.5 -63.25\n",
         F::Time,
         F::Time,
         {{t0, -63.25, 45.5}},
         1,
         2,
         "2 fields; a fix needs at least three"},
        {"more than seven fields: the first seven count",
         "2009 123 12:30:05 45.5 -63.25 22.1 M A\n",
         F::Time,
         F::Time,
         {{t0, -63.25, 45.5}}},
        {"not a number",
         "2009 123 12:30:xx 45.5 -63.25\n",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "second \"xx\" is not a number"},
        {"not-a-number and infinity are not numbers",
         "2009 123 12:30:05 nan -63.25\n",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "latitude \"nan\" is not a number"},
        {"hour 25 does not exist",
         "2009 123 25:30:05 45.5 -63.25",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "hour \"25\" does not exist"},
        {"minute 60 does not exist",
         "2009 123 12:60:05 45.5 -63.25",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "minute \"60\" does not exist"},
        {"second 60 does not exist",
         "2009 123 12:30:60 45.5 -63.25",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "second \"60\" does not exist"},
        {"day 366 of a common year does not exist",
         "2009 366 12:30:05 45.5 -63.25",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "day of year \"366\" does not exist"},
        {"day 366 of a leap year",
         "2008 366 00:00:00 45.5 -63.25",
         F::Time,
         F::Time,
         {{at(2008, 12, 31, 0, 0, 0), -63.25, 45.5}}},
        {"day 0 does not exist",
         "2009 0 12:30:05 45.5 -63.25",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "day of year \"0\" does not exist"},
        {"year 0 does not exist",
         "0 123 12:30:05 45.5 -63.25",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "year \"0\" does not exist"},
        {"a fraction of a second is kept",
         "2009 123 12:30:05.25 45.5 -63.25",
         F::Time,
         F::Time,
         {{at(2009, 5, 3, 12, 30, 5.25), -63.25, 45.5}}},
        {"a plus sign", "2009 123 12:30:05 +45.5 -63.25", F::Time, F::Time, {{t0, -63.25, 45.5}}},
        {"latitude beyond 90",
         "2009 123 12:30:05 91 -63.25",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "latitude \"91\" beyond 90 degrees"},
        {"longitude beyond 360",
         "2009 123 12:30:05 45 361",
         F::Time,
         F::Time,
         {},
         1,
         1,
         "longitude \"361\" beyond"},
        {"a fix before the one above it is skipped",
         "2009 123 12:30:05 45.5 -63.25\n2009 123 12:30:04 45.6 -63.25\n"
         "2009 123 12:30:06 45.7 -63.25\n",
         F::Time,
         F::Time,
         {{t0, -63.25, 45.5}, {t0 + 10'000'000, -63.25, 45.7}},
         1,
         2,
         "time before that of the fix on line 1"},
        {"lines repeating a time become one fix at their mean",
         "2009 123 12:30:05 45.1 -63.5\n2009 123 12:30:05 45.2 -63.0\n"
         "2009 123 12:30:05 45.6 -63.0\n2009 123 12:30:06 45.7 -63.25\n",
         F::Time,
         F::Time,
         {{t0, -63.166666666666664, 45.3}, {t0 + 10'000'000, -63.25, 45.7}},
         0,
         0,
         "",
         2},
        {"trace numbers repeated become one fix too",
         "5 1 2\n5 3 4\n6 1 1\n",
         F::Trace,
         F::Trace,
         {{5, 3, 2}, {6, 1, 1}},
         0,
         0,
         "",
         1},
        {"seven fields in a trace-number file",
         "5 1 2\n2009 123 12:30:05 45.5 -63.25\n",
         F::Trace,
         F::Trace,
         {{5, 2, 1}},
         1,
         2,
         "7 fields; the trace-number format has three"},
        {"a trace number that is not whole",
         "5.5 1 2\n",
         F::Trace,
         F::Trace,
         {},
         1,
         1,
         "trace number \"5.5\" is not a whole number"},
        {"easting and northing",
         "2009 123 12:30:05 651234.5 1894321.25\n",
         F::TimeEastingNorthing,
         F::TimeEastingNorthing,
         {{t0, 651234.5, 1894321.25}}},
        {"easting beyond 10,000 km",
         "3 12000000 5",
         F::TraceEastingNorthing,
         F::TraceEastingNorthing,
         {},
         1,
         1,
         "beyond 10,000 km"},
        {"longitudes continue across the antimeridian",
         "2009 123 12:30:05 10 179.9\n2009 123 12:30:06 10 -179.9\n",
         F::Time,
         F::Time,
         {{t0, 179.9, 10}, {t0 + 10'000'000, 180.1, 10}}},
        {"the format is detected when none is given",
         "trace lat lon\n0 17.1 -91.6\n10 17.2 -91.7\n",
         std::nullopt,
         F::Trace,
         {{0, -91.6, 17.1}, {10, -91.7, 17.2}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const NavigationFile nav = parseNavigationText(c.text, c.given, "nav.txt");
        EXPECT_EQ(nav.format, c.format);
        // A switch is expected exactly when a format was handed in and a different one came back;
        // a detected format never counts as a switch.
        EXPECT_EQ(nav.switchedToTraceNumbers, c.given && *c.given != c.format);
        // ASSERT rather than EXPECT: the loop below indexes tt, xx and yy up to the expected count
        // and would read past the end if any were shorter.
        ASSERT_EQ(nav.size(), c.fixes.size());
        ASSERT_EQ(nav.xx.size(), nav.size());
        ASSERT_EQ(nav.yy.size(), nav.size());
        for (std::size_t i = 0; i < c.fixes.size(); ++i) {
            EXPECT_EQ(nav.tt[i], c.fixes[i].t) << i;
            // The tolerance allows for merged fixes, which are means with no exact binary value,
            // such as -63.1666….
            EXPECT_NEAR(nav.xx[i], c.fixes[i].x, 1e-9) << i;
            EXPECT_NEAR(nav.yy[i], c.fixes[i].y, 1e-9) << i;
        }
        EXPECT_EQ(nav.skippedLines, c.skipped);
        EXPECT_EQ(nav.mergedLines, c.merged);
        // firstSkipped must exist exactly when a line was skipped, which guards the dereference
        // below.
        ASSERT_EQ(nav.firstSkipped.has_value(), c.skipped > 0);
        if (nav.firstSkipped) {
            EXPECT_EQ(nav.firstSkipped->line, c.firstSkippedLine);
            // reason is only a fragment matched with find, so the full message may hold more text.
            EXPECT_NE(nav.firstSkipped->reason.find(c.reason), std::string::npos)
                << nav.firstSkipped->reason;
        }
    }
}

// Three numbers give Trace, while the easting and northing values 651234.5 and 1894321.25 in place
// of degrees give the projected variants. A header naming trace_number, easting and northing
// steers the guess. Empty text falls back to Time.
TEST(NavigationFileReader, TellsTheFormatFromTheFirstLines) {
    const std::vector<std::pair<std::string, F>> cases = {
        {"2009 123 12:30:05 45.5 -63.25\n", F::Time},
        {"100,45.5,-63.25\n", F::Trace},
        {"2009 123 12:30:05 651234.5 1894321.25\n", F::TimeEastingNorthing},
        {"100 651234.5 1894321.25\n", F::TraceEastingNorthing},
        {"trace_number easting northing\n100 651234.5 1894321.25\n", F::TraceEastingNorthing},
        {"$GPGSV,3,1,11*7A\n$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n",
         F::Nmea},
        {"2018-03-12 19:56:48 $GNRMC,195648.00,A,1707.5922,N,09138.0903,W,0.1,,120318,,,A*6B\n",
         F::Nmea},
        // A proprietary sentence is no NMEA position: read (and refused) as dated lines.
        {"$SDODC,19:56:48,17 07.5922' N,091 38.0903' W,A,20.30,M,A\n", F::Time},
        {"", F::Time},
    };
    for (const auto& [text, format] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(detectNavigationFormat(text), format);
    }
}

TEST(NavigationFileReader, BreaksTheLineAtGapsOfTenMedianIntervals) {
    // Fixes every 2 s with one gap of 60 s: T = 20 s, 0 in whole minutes.
    std::string text;
    // These eleven fixes run to 12:00:20 and the next eleven start at 12:01:20; std::to_string
    // writes seconds below 10 as one digit, as in 12:00:0.
    for (int s = 0; s <= 20; s += 2) text += "2009 123 12:00:" + std::to_string(s) + " 45 -63\n";
    for (int s = 20; s <= 40; s += 2) text += "2009 123 12:01:" + std::to_string(s) + " 46 -63\n";
    const NavigationFile nav = parseNavigationText(text, F::Time, "gap.txt");
    ASSERT_EQ(nav.size(), 22u);
    EXPECT_EQ(nav.lineBreakThresholdMs, 20'000);
    EXPECT_EQ(nav.medianLineBreakThresoldInMinutes, 0);
    // Index 11 is the first fix after the gap, the one at 12:01:20, since 11 + 11 fixes were read
    // with nothing merged or skipped.
    EXPECT_EQ(nav.lineBreaks, std::vector<std::size_t>{11});

    // Trace-number files have no gaps.
    const NavigationFile traces = parseNavigationText("0 1 1\n1 1 1\n100 2 2\n", F::Trace);
    EXPECT_EQ(traces.lineBreakThresholdMs, 0);
    EXPECT_TRUE(traces.lineBreaks.empty());
}

// The file is written in binary mode so the reader sees exactly these bytes and detects the format
// itself. It is then removed so the same path yields the missing-file message, and the temp
// directory yields the folder message.
TEST(NavigationFileReader, ReadsAFileAndRefusesOnlyWhatCannotBeRead) {
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/ordovik-nav-reader-test.txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("0 17.1 -91.6\n1 17.2 -91.7\n", f);
        std::fclose(f);
    }
    const auto nav = readNavigationFile(path);
    ASSERT_TRUE(nav) << nav.error();
    // Only the last path component is kept as the name.
    EXPECT_EQ(nav->name, "ordovik-nav-reader-test.txt");
    EXPECT_EQ(nav->format, F::Trace);
    EXPECT_EQ(nav->size(), 2u);
    std::remove(path.c_str());

    const auto missing = readNavigationFile(path);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), path + ": no such file");
    const auto folder = readNavigationFile(dir);
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.error().find("is a folder"), std::string::npos);
}

}  // namespace ov
