#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/date_time.h"
#include "navigation/navigation_file.h"
#include "navigation/navigation_file_reader.h"

namespace ov {

namespace {

constexpr std::int64_t tps = DateTime::ticksPerSecond;

NavigationFile fixes(std::vector<std::int64_t> tt, std::vector<double> xx, std::vector<double> yy,
                     NavigationFormat format, std::int64_t thresholdMs = 0) {
    NavigationFile nav;
    nav.format = format;
    nav.tt = std::move(tt);
    nav.xx = std::move(xx);
    nav.yy = std::move(yy);
    nav.lineBreakThresholdMs = thresholdMs;
    return nav;
}

}  // namespace

TEST(Interpolation, TraceNumbersInterpolateBetweenAndExtrapolateBeyondTheFixes) {
    const NavigationFile nav = fixes({0, 100}, {0, 1}, {0, 2}, NavigationFormat::Trace);
    struct Case {
        std::int64_t trace;
        double x, y;
        bool between;
    };
    for (const Case c : std::vector<Case>{{50, 0.5, 1, true},
                                          {150, 1.5, 3, false},
                                          {-50, -0.5, -1, false},
                                          {0, 0, 0, true},
                                          {100, 1, 2, true}}) {
        SCOPED_TRACE(c.trace);
        const NavPoint p = nav.GetLinearInterpolatedPostion(c.trace, true);
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
        EXPECT_EQ(nav.isBetweenFixes(c.trace, true), c.between);
    }
}

TEST(Interpolation, OnlyAPairFurtherApartThanTheLineBreakIsAGap) {
    // Fixes every 2 s (x = seconds) with one gap from 20 s to 80 s; T = 20 s as the reader
    // finds it. The whole-minute threshold would be 0 and make every pair a gap.
    std::string text;
    for (int s = 0; s <= 20; s += 2) text += "2009 123 12:00:" + std::to_string(s) + " 0 0\n";
    for (int s = 80; s <= 100; s += 2)
        text += "2009 123 12:" + std::to_string(s / 60) + ":" + std::to_string(s % 60) + " 0 0\n";
    NavigationFile nav = parseNavigationText(text, NavigationFormat::TimeEastingNorthing);
    ASSERT_EQ(nav.size(), 22u);
    ASSERT_EQ(nav.lineBreakThresholdMs, 20'000);
    ASSERT_EQ(nav.medianLineBreakThresoldInMinutes, 0);
    const std::int64_t start = nav.tt[0];
    for (std::size_t i = 0; i < nav.size(); ++i) {
        const double seconds = static_cast<double>(nav.tt[i] - start) / tps;
        nav.xx[i] = seconds + (seconds >= 80 ? 1000 : 0);  // a jump across the gap
        nav.yy[i] = -seconds;
    }
    struct Case {
        double at;  // seconds from the first fix
        double x;
        bool between;
    };
    for (const Case c :
         std::vector<Case>{{7, 7, true},     // inside an ordinary pair: interpolated
                           {20, 20, true},   // the last fix before the gap
                           {30, 30, false},  // nearer the fix before: along the pair before the gap
                           {70, 1070, false},   // nearer the fix after: along the pair after it
                           {50, 1050, false},   // half way: the pair after
                           {101, 1101, false},  // after the last fix
                           {-1, -1, false}}) {  // before the first
        SCOPED_TRACE(c.at);
        const auto t = start + static_cast<std::int64_t>(c.at * tps);
        const NavPoint p = nav.GetLinearInterpolatedPostion(t, false);
        EXPECT_NEAR(p.x, c.x, 1e-9);
        EXPECT_NEAR(p.y, c.x >= 1000 ? -(c.x - 1000) : -c.x, 1e-9);
        EXPECT_EQ(nav.isBetweenFixes(t, false), c.between);
    }
    // By trace number the same pair is no gap.
    EXPECT_NEAR(nav.GetLinearInterpolatedPostion(start + 30 * tps, true).x, 20 + 1060.0 / 6, 1e-9);
}

TEST(Interpolation, LongitudesAcrossTheAntimeridianComeBackInRange) {
    // Eastwards from 179.9 to -179.9: 180.02 is a longitude as good as -179.98.
    const NavigationFile east =
        parseNavigationText("0 10 179.9\n10 10 -179.9\n", NavigationFormat::Trace);
    EXPECT_NEAR(east.GetLinearInterpolatedPostion(4, true).x, 179.98, 1e-9);
    EXPECT_NEAR(east.GetLinearInterpolatedPostion(6, true).x, 180.02, 1e-9);
    // Westwards the unwrapped -180.02 is brought back to 179.98; 0..360 data past 360 to 0.
    const NavigationFile west =
        parseNavigationText("0 10 -179.9\n10 10 179.9\n", NavigationFormat::Trace);
    EXPECT_NEAR(west.GetLinearInterpolatedPostion(6, true).x, 179.98, 1e-9);
    const NavigationFile past360 =
        parseNavigationText("0 10 359.9\n10 10 0.1\n", NavigationFormat::Trace);
    EXPECT_NEAR(past360.GetLinearInterpolatedPostion(6, true).x, 0.02, 1e-9);
    // Projected coordinates are left as they are.
    const NavigationFile en =
        parseNavigationText("0 500 9000\n10 -500 9000\n", NavigationFormat::TraceEastingNorthing);
    EXPECT_DOUBLE_EQ(en.GetLinearInterpolatedPostion(20, true).x, -1500);
}

}  // namespace ov
