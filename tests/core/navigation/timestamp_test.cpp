/*
 * Checks the tick calendar of navigation/timestamp.h against std::chrono, then the day-number
 * conversions toOaDate and fromOaDate, their precision and range, and the text and day-of-year
 * helpers. Every expected tick count is built by chronoTicks from the standard library's proleptic
 * Gregorian calendar, so a fault in ticksFromDate or civilFromTicks cannot pass by agreeing with
 * itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "navigation/timestamp.h"

namespace ov {

namespace {

// Ticks computed with the standard library's calendar, independently of ours.
std::int64_t chronoTicks(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
    using namespace std::chrono;
    // Days since 0001-01-01, so 0001-01-01 gives 0 and every later date a positive count.
    const auto days = sys_days{year{y} / month{m} / day{d}} - sys_days{year{1} / January / 1};
    return (days.count() * 86400LL + hh * 3600 + mm * 60 + ss) * DateTime::ticksPerSecond;
}

}  // namespace

TEST(Timestamp, DatesCountTicksFromYearOneLikeTheStandardCalendar) {
    struct Case {
        int y;
        unsigned m, d;
    };
    // The dates cover the first and last supported days, the century leap years 1600 and 2000, the
    // non-leap 1900 just after its absent 29 February, and day 0 of the day numbers, 1899-12-30.
    for (const Case c : std::vector<Case>{{1, 1, 1},
                                          {1600, 2, 29},
                                          {1899, 12, 30},
                                          {1900, 3, 1},
                                          {2000, 2, 29},
                                          {2018, 3, 12},
                                          {2049, 12, 31},
                                          {9999, 12, 31}}) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        // Each date must give the reference tick count and come back through civilFromTicks
        // unchanged.
        const std::int64_t t = ticksFromDate(c.y, static_cast<int>(c.m), static_cast<int>(c.d));
        EXPECT_EQ(t, chronoTicks(c.y, c.m, c.d));
        const CivilTime back = civilFromTicks(t);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, static_cast<int>(c.m));
        EXPECT_EQ(back.day, static_cast<int>(c.d));
    }
    EXPECT_EQ(ticksFromDate(1899, 12, 30), oaEpochTicks);
}

TEST(Timestamp, DayNumbersMatchTheAutomationConvention) {
    struct Case {
        std::int64_t ticks;
        double oa;
    };
    // Day 0 is 1899-12-30 midnight, so 1900-01-01 is day 2. For 1800-01-01 18:00 the whole part
    // -36522 counts back to that date and the .75 adds 18 hours forward, giving -36522.75 rather
    // than the continuous -36521.25.
    const std::vector<Case> cases = {
        {oaEpochTicks, 0.0},
        {chronoTicks(1900, 1, 1), 2.0},
        {chronoTicks(2018, 3, 12, 19, 56, 48), 43171.0 + (19 * 3600 + 56 * 60 + 48) / 86400.0},
        {chronoTicks(1899, 12, 29, 6), -1.25},  // whole part back, fraction still forward
        {chronoTicks(1899, 12, 30, 12), 0.5},
        {chronoTicks(1800, 1, 1, 18), -36522.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(isoText(c.ticks));
        // EXPECT_DOUBLE_EQ allows a few units in the last place one way, while the way back must
        // give the exact tick.
        EXPECT_DOUBLE_EQ(toOaDate(c.ticks), c.oa);
        const auto back = fromOaDate(c.oa);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.ticks);
    }
    // -0.5 is read like 0.5: the fraction always adds time forward.
    EXPECT_EQ(fromOaDate(-0.5), chronoTicks(1899, 12, 30, 12));
}

TEST(Timestamp, DayNumbersGoBackToTheNearestTickWithinTheirPrecision) {
    // A double near 43000 days resolves about 6 ticks; the way back must land within half that,
    // which keeps every millisecond of a header time.
    for (std::int64_t t = chronoTicks(1941, 1, 1); t < chronoTicks(2050, 1, 1);
         t += 3'123'456'789'123LL + 7) {
        SCOPED_TRACE(isoText(t));
        const double oa = toOaDate(t);
        const auto back = fromOaDate(oa);
        ASSERT_TRUE(back);
        // Gap from oa to the next larger double, in ticks: near 43000 days it is 2^-37 days, about
        // 6 ticks, so the way back may miss by up to 3. The loop's odd stride of about 3.6 days
        // plus 7 ticks makes the sampled times fall at varied ticks of the day.
        const double ulpTicks = (std::nextafter(oa, 1e9) - oa) * DateTime::ticksPerDay;
        EXPECT_LE(std::llabs(*back - t), static_cast<std::int64_t>(std::ceil(ulpTicks / 2)));
    }
    // Starting 1230000 ticks (123 ms) past midnight and stepping by a whole number of milliseconds
    // makes every t an exact millisecond.
    for (std::int64_t t = chronoTicks(1941, 1, 1) + 1230000; t < chronoTicks(2050, 1, 1);
         t += 987'654'321LL * 10'000) {
        SCOPED_TRACE(isoText(t));
        const auto back = fromOaDate(toOaDate(t));
        ASSERT_TRUE(back);
        // Adding 5000 ticks before dividing by 10000 rounds to the nearest millisecond for the
        // non-negative tick counts used here.
        EXPECT_EQ((*back + 5000) / 10000 * 10000, t);  // a whole millisecond comes back whole
    }
}

TEST(Timestamp, SyntheticDayNumbersAreTicksOverTicksPerDayAndComeBackExactly) {
    for (std::int64_t i : {0LL, 1LL, 2LL, 177LL, 99'999LL, 1'000'000LL}) {
        SCOPED_TRACE(i);
        // 864'000'000'000 ticks per day means 100 ns ticks; day numbers this small resolve single
        // ticks, so each count returns exactly.
        EXPECT_EQ(syntheticOaDate(i), static_cast<double>(i) / 864'000'000'000.0);
        const auto back = fromOaDate(syntheticOaDate(i));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back - oaEpochTicks, i);
    }
}

TEST(Timestamp, DayNumbersOutsideTheDateRangeHaveNoTime) {
    // NaN and 1e300 are no date; 2958465.99999 is 0.864 s before 10000-01-01 and still maps to a
    // time, while 2958466.0 itself is refused.
    EXPECT_FALSE(fromOaDate(std::nan("")));
    EXPECT_FALSE(fromOaDate(1e300));
    EXPECT_FALSE(fromOaDate(-700000.0));     // before year 1
    EXPECT_FALSE(fromOaDate(2958466.0));     // 10000-01-01
    EXPECT_TRUE(fromOaDate(2958465.99999));  // 9999-12-31 late evening
}

TEST(Timestamp, TextsShowDateTimeAndFractionOnlyWhenThereIsOne) {
    const std::int64_t t = chronoTicks(2018, 3, 12, 19, 56, 48);
    // Fraction digits lose trailing zeros and vanish when zero: 5'000'000 ticks print as .5, 3
    // ticks as .0000003.
    EXPECT_EQ(isoText(t), "2018-03-12T19:56:48");
    EXPECT_EQ(isoText(t + 5'000'000), "2018-03-12T19:56:48.5");
    EXPECT_EQ(isoText(3), "0001-01-01T00:00:00.0000003");
    // The 9'999'999 extra ticks, just under a second, do not show: this text drops the fraction
    // rather than rounding the seconds up to 49.
    EXPECT_EQ(dayMonthYearText(t + 9'999'999), "12/03/2018 19:56:48");
    // 31 + 28 + 12 = 71 for 12 March 2018; 31 December of the leap year 2016 is day 366.
    EXPECT_EQ(dayOfYear(t), 71);
    EXPECT_EQ(dayOfYear(chronoTicks(2016, 12, 31)), 366);
}

}  // namespace ov
