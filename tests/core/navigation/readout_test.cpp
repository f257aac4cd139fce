/*
 * Tests traceReadout, which maps a horizontal click position onto a trace and returns a text line:
 * date and Julian day when timed, trace, two-way time, depth, position and, for side-scan files,
 * heading, roll and pitch. It also returns latitude, longitude and a GGA sentence, or a problem
 * when no sentence can be built. Each fixture builds a header record from synthetic traces and
 * refreshes a NavigationStore from it; both are passed to traceReadout. The remaining tests cover
 * the Nmea helpers for coordinate text, checksums, GGA sentences and the ddmm number.
 */
#include <gtest/gtest.h>

#include "nav_records.h"
#include "navigation/nmea.h"
#include "navigation/trace_readout.h"

namespace ov {

using test::positionTrace;
using test::recordWithTraces;
using test::setTime;
using test::tracesOf;

namespace {

// The record is filled before RefreshNav reads it. Timed files get bounding times 1 and 2; untimed
// files get 0 for both.
struct TimedFile {
    JPEG2000_SEGY record;
    NavigationStore store;
    explicit TimedFile(std::vector<BinaryTrace> t, bool timed = true) {
        record = recordWithTraces(std::move(t), timed ? 1 : 0, timed ? 2 : 0);
        EXPECT_TRUE(store.RefreshNav(record, "line.jp2").ok());
    }
};

// Every trace shares one position, scalar -1000 and units 2. The latitude is 61655532 / 1000 /
// 3600 ≈ 17.1265 N and the longitude is negative, so west. Times are one second apart from
// 19:56:48 on day 71 of 2018.
std::vector<BinaryTrace> chiapasLikeTraces(std::size_t n) {
    std::vector<BinaryTrace> t;
    for (std::size_t i = 0; i < n; ++i) {
        t.push_back(positionTrace(-329885418, 61655532, -1000, 2));
        setTime(t.back(), 2018, 71, 19, 56, 48 + static_cast<int>(i));
    }
    return t;
}

}  // namespace

TEST(TraceReadout, ClickRoundsHalfToEvenAndMustHitATrace) {
    TimedFile f(chiapasLikeTraces(5));
    struct Case {
        double x;
        bool valid;
        std::size_t trace;
    };
    const std::vector<Case> cases = {
        {0.5, true, 0},  {-0.5, true, 0},          {-0.6, false, 0},    {1.5, true, 2},
        {2.5, true, 2},  {4.4, true, 4},           {5 - 0.4, false, 0}, {4.5, true, 4},
        {5.5, false, 0}, {std::nan(""), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const auto r = traceReadout(&f.record, f.store, c.x, -10, 1500);
        ASSERT_EQ(r.has_value(), c.valid);
        if (r) {
            EXPECT_EQ(r->trace, c.trace);
        }
    }
    EXPECT_FALSE(traceReadout(nullptr, f.store, 1, -10, 1500));
}

// An x of 3.2 gives trace 3, whose time is 19:56:48 + 3 s = 19:56:51. The depth is 12.345 ms ×
// 1500 m/s / 2 = 9.25875 m, shown as -9.26.
TEST(TraceReadout, TimedFileShowsJulianDayDateTraceTwtDepthAndPosition) {
    TimedFile f(chiapasLikeTraces(5));
    const auto r = traceReadout(&f.record, f.store, 3.2, -12.345, 1500);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text,
              "JD 71 Date : 12/03/2018 19:56:51  Trace : 3  TWT : -12.35 msec  Depth : -9.26 m "
              " Position : 17.12653667 N 91.63483833 W");
    // The header value is in thousandths of an arc-second, so it is divided by 1000 and then by
    // 3600.
    EXPECT_NEAR(r->latitude, 61655.532 / 3600, 1e-12);
    EXPECT_NEAR(r->longitude, -329885.418 / 3600, 1e-12);
    ASSERT_TRUE(r->gga);
    // The GGA time comes from trace 3. The minutes are 0.12653667 × 60 ≈ 7.5922, giving 1707.5922.
    EXPECT_EQ(r->gga->substr(0, 46), "$GPGGA,195651,1707.5922,N,09138.0903,W,1,08,0.");
}

// Depth is TWT in ms × speed / 2000: -100 × 1600 / 2000 = -80 and -250 × 1480 / 2000 = -185.
TEST(TraceReadout, DepthIsTheTwoWayTimeAtTheGivenSoundSpeed) {
    TimedFile f(chiapasLikeTraces(5));
    struct Case {
        double y, soundSpeed;
        const char* depth;
    };
    const std::vector<Case> cases = {
        {-12.345, 1500, "Depth : -9.26 m "},
        {-100, 1600, "Depth : -80.00 m "},
        {-250, 1480, "Depth : -185.00 m "},
        {0, 1600, "Depth : 0.00 m "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soundSpeed);
        const auto r = traceReadout(&f.record, f.store, 1, c.y, c.soundSpeed);
        ASSERT_TRUE(r);
        EXPECT_NE(r->text.find(c.depth), std::string::npos) << r->text;
    }
}

// Without time the text begins at " Trace" and dateTicks is 0, and the GGA time is 000000. Trace 1
// is made east, and the expected text has no blank before "E".
TEST(TraceReadout, UntimedFileStartsWithTheTraceAndEastIsWrittenWithoutABlank) {
    auto t = chiapasLikeTraces(3);
    t[1].tx_x = 329885418;
    TimedFile f(t, false);
    const auto r = traceReadout(&f.record, f.store, 1, 0, 1500);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text,
              " Trace : 1  TWT : 0.00 msec  Depth : 0.00 m  Position : 17.12653667 N 91.63483833E");
    EXPECT_EQ(r->dateTicks, 0);
    ASSERT_TRUE(r->gga);
    EXPECT_EQ(r->gga->substr(0, 14), "$GPGGA,000000,");
}

// A negative latitude on trace 1 is shown positive with S, both in the text and in the GGA field.
TEST(TraceReadout, SouthernLatitudesAreLabelledSouth) {
    auto t = chiapasLikeTraces(2);
    t[1].tx_y = -61655532;
    TimedFile f(t);
    const auto r = traceReadout(&f.record, f.store, 1, 0, 1500);
    ASSERT_TRUE(r);
    EXPECT_NE(r->text.find(" Position : 17.12653667 S 91.63483833 W"), std::string::npos)
        << r->text;
    EXPECT_NE(r->gga->find(",1707.5922,S,"), std::string::npos);
}

// Units 4 with scalar 0 read the word as packed degrees, minutes and seconds. 453015 is 45°30'15"
// and -1233000 is -123°30'00", or -123.5. The second trace has no fields and gets the first
// trace's position. The third sets only a negative y and gets -dms.
TEST(TraceReadout, PackedDegreesMinutesSecondsKeepTheirSignAndAbsentFieldsComeFromTheFirstTrace) {
    BinaryTrace first = positionTrace(-1233000, 453015, 0, 4);
    BinaryTrace second;  // position from the first trace header
    BinaryTrace third;
    third.tx_y = -453015;
    third.tx_ySpecified = true;
    TimedFile f({first, second, third}, false);
    const double dms = 45 + 30 / 60.0 + 15 / 3600.0;
    for (std::size_t i : {0u, 1u}) {
        const auto r = traceReadout(&f.record, f.store, static_cast<double>(i), 0, 1500);
        ASSERT_TRUE(r);
        EXPECT_DOUBLE_EQ(r->latitude, dms);
        EXPECT_DOUBLE_EQ(r->longitude, -123.5);
    }
    const auto r = traceReadout(&f.record, f.store, 2, 0, 1500);
    EXPECT_DOUBLE_EQ(r->latitude, -dms);
}

// Heading 1234 is shown as 123.4, roll -15 as -1.5 and pitch 7 as 0.7. Trace 1 sets only its
// pitch, yet the readout for it ends with the heading and roll set on trace 0.
TEST(TraceReadout, SideScanFilesAddHeadingRollAndPitchInDegrees) {
    auto t = chiapasLikeTraces(2);
    t[0].trace_id_code = 25;
    t[0].trace_id_codeSpecified = true;
    t[0].heading = 1234;
    t[0].headingSpecified = true;
    t[0].roll = -15;
    t[0].rollSpecified = true;
    t[1].pitch = 7;
    t[1].pitchSpecified = true;
    TimedFile f(t);
    const auto r = traceReadout(&f.record, f.store, 1, 0, 1500);
    ASSERT_TRUE(r);
    const std::string tail = " H : 123.4 R  :  -1.5  P  : 0.7";
    ASSERT_GE(r->text.size(), tail.size());
    EXPECT_EQ(r->text.substr(r->text.size() - tail.size()), tail);
}

// Units 1 with scalar -10 give easting 620197.2 and northing 6074232.9. No GGA can be built and a
// problem is given until a zone is set. After setZone(31) the sentence carries a converted
// latitude.
TEST(TraceReadout, ProjectedPositionsNeedTheZoneForASentence) {
    TimedFile f({positionTrace(6201972, 60742329, -10, 1)});
    auto r = traceReadout(&f.record, f.store, 0, 0, 1500);
    ASSERT_TRUE(r);
    EXPECT_NE(r->text.find(" Position : 6074232.90000000 N 620197.20000000E"), std::string::npos)
        << r->text;
    EXPECT_FALSE(r->gga);
    ASSERT_TRUE(r->ggaProblem);
    ASSERT_TRUE(f.store.setZone(31));
    r = traceReadout(&f.record, f.store, 0, 0, 1500);
    ASSERT_TRUE(r->gga);
    EXPECT_EQ(r->gga->substr(0, 19), "$GPGGA,000000,5448.");  // about 54.8 N in the North Sea
}

// Degrees are padded to two digits for N/S and three for E/W, and minutes are written to four
// decimals. Rounding can carry into the degrees: -179.999999999 becomes 18000.0000,W.
TEST(Nmea, CoordinatesAreDegreesAndMinutesWithHemisphere) {
    struct Case {
        double v;
        char pos, neg;
        const char* text;
    };
    const std::vector<Case> cases = {
        {-12.5, 'N', 'S', "1230.0000,S"},      {7.25, 'E', 'W', "00715.0000,E"},
        {48.1173, 'N', 'S', "4807.0380,N"},    {-179.999999999, 'E', 'W', "18000.0000,W"},
        {0.99999999, 'N', 'S', "0100.0000,N"},  // 59.99999' rounds into the next degree
        {0.0, 'E', 'W', "00000.0000,E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(Nmea::FormatCoordinate(c.v, c.pos, c.neg), c.text);
    }
}

// The checksum ignores a leading "$" and everything from "*", so both forms give 47. "$A*" gives
// the hex of the single character 'A'.
TEST(Nmea, GgaSentenceCarriesTimeFixedFieldsAndChecksumOfTheBody) {
    // The well-known example sentence of the NMEA documentation.
    EXPECT_EQ(Nmea::CalculateChecksum(
                  "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"),
              "47");
    EXPECT_EQ(
        Nmea::CalculateChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        "47");
    // Ten million ticks per second. The added 9'999'999 ticks leave the time just short of
    // 12:35:20, and the sentence must still show 123519.
    const std::int64_t t =
        (737'129LL * 86'400 + 12 * 3600 + 35 * 60 + 19) * 10'000'000LL + 9'999'999;
    const std::string s = Nmea::GenerateGPGGA(-12.5, 7.25, t);
    EXPECT_EQ(s.substr(0, s.size() - 2),
              "$GPGGA,123519,1230.0000,S,00715.0000,E,1,08,0.9,545.4,M,46.9,M,,*");
    unsigned x = 0;
    // Recomputes the checksum as the XOR of the characters between "$" and "*", written as two
    // uppercase hex digits.
    for (char ch : s.substr(1, s.size() - 4)) x ^= static_cast<unsigned char>(ch);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", x);
    EXPECT_EQ(s.substr(s.size() - 2), hex);
    EXPECT_EQ(Nmea::CalculateChecksum("$A*"), "41");
}

// NMEAformat gives degrees × 100 + minutes of the absolute value: 12.5 becomes 12 × 100 + 30 =
// 1230.
TEST(Nmea, NmeaNumberIsDegreesTimesHundredPlusMinutes) {
    EXPECT_DOUBLE_EQ(Nmea::NMEAformat(-12.5), 1230.0);
    EXPECT_NEAR(Nmea::NMEAformat(48.1173), 4807.038, 1e-9);
}

}  // namespace ov
