/*
 * Checks the viewer's axis-label helpers against hand-worked cases. It covers rounding a raw
 * interval to 1, 2 or 5 times a power of ten, the first marker increments picked from each axis
 * span, and the trace, time, distance and depth label lists with their fractional trace positions.
 * Trace times are built by at() as DateTime ticks on one fixed day, so every expected label text
 * follows from the hour and minute passed in. The last test checks the hash-picture number format
 * behind the stretch status text.
 */
#include <gtest/gtest.h>

#include "model/date_time.h"
#include "viewer/axis_labels.h"
#include "viewer/status_text.h"

using namespace ov;

namespace {
// One minute in DateTime ticks, used as the step between synthetic trace times.
constexpr std::int64_t kMinute = 60 * DateTime::ticksPerSecond;
// 2018-03-12 00:00 in DateTime ticks.
constexpr std::int64_t kDay = 736764LL * DateTime::ticksPerDay;
// Builds the ticks for a clock time on kDay; the 60LL makes the arithmetic 64-bit before the
// multiplication by ticksPerSecond.
std::int64_t at(int h, int m, int s = 0) {
    return kDay + ((h * 60LL + m) * 60 + s) * DateTime::ticksPerSecond;
}
}  // namespace

// By these cases a rounded mantissa of 1 gives 1, 2 to 4 give 2, 5 to 9 give 5 and 10 gives 10: 14
// gives 1.4, then 1, then 10, and 150 gives 1.5, then 2, then 200. Zero and negative inputs come
// back unchanged.
TEST(RoundedIntervalInM, RoundsToOneTwoOrFiveTimesAPowerOfTen) {
    // 37 gives 20 by the rounding steps (mantissa round(3.7) = 4, below 5 gives 2).
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {7, 5},     {14, 10},   {96, 100},   {1, 1},   {37, 20}, {150, 200}, {250, 200},
        {350, 200}, {451, 500}, {999, 1000}, {10, 10}, {0, 0},   {-5, -5}};
    for (auto [in, out] : cases) {
        SCOPED_TRACE(in);
        std::int64_t v = in;
        // RoundedIntervalInM rewrites its argument in place rather than returning a value.
        RoundedIntervalInM(v);
        EXPECT_EQ(v, out);
    }
}

TEST(InitialIncrements, ComeFromATenthOfEachSpan) {
    // 400 ms at 1500 m/s is 300 m: a tenth is 30, rounded 20. 1000 traces: 100.
    const RegistrationPoints extent{1, 0, 1001, -400};
    // The distances span 2468 m, so a tenth is 246.8; the times run from 10:00 to 12:05.
    std::vector<double> distances{0, 1234, 2468};
    const std::vector<std::int64_t> times{at(10, 0), at(11, 0), at(12, 5)};
    const InitialIncrements inc = chooseReasonableMarkerIntervals(extent, &distances, times, 1500);
    EXPECT_EQ(inc.depth, 20);
    EXPECT_EQ(inc.trace, 100);
    EXPECT_EQ(inc.distance, 200);  // 246.8 → 247 → 200
    EXPECT_EQ(inc.time, 10);       // 125 minutes: n = 12 → 10
    EXPECT_FALSE(inc.dropDistances);

    // A line whose distances never change has a zero span, so the distance increment falls back to
    // 1000 and the distances are flagged to be dropped; no times gives the table's smallest
    // increment.
    std::vector<double> still{5, 5, 5};
    const InitialIncrements none = chooseReasonableMarkerIntervals(extent, &still, {}, 1500);
    EXPECT_EQ(none.distance, 1000);
    EXPECT_TRUE(none.dropDistances);
    EXPECT_EQ(none.time, 1);
    // A null distance list is handled like a flat one.
    EXPECT_EQ(chooseReasonableMarkerIntervals(extent, nullptr, {}, 1500).distance, 1000);
    // The same 400 ms at 2500 m/s are 500 m: a tenth is 50.
    EXPECT_EQ(chooseReasonableMarkerIntervals(extent, nullptr, {}, 2500).depth, 50);
}

// Each pair brackets one step of the table: up to 2 gives 1, 3–5 give 2, 6–10 give 5, 11–15 give
// 10, 16–30 give 15, 31–60 give 30, 61–120 give 60, and anything above gives 240.
TEST(InitialIncrements, TimeTableBoundaries) {
    const std::pair<std::int64_t, int> cases[] = {
        {0, 1},   {2, 1},   {3, 2},   {5, 2},   {6, 5},   {10, 5},   {11, 10},  {15, 10},
        {16, 15}, {30, 15}, {31, 30}, {60, 30}, {61, 60}, {120, 60}, {121, 240}};
    for (auto [n, inc] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(timeIncrementForTenth(n), inc);
    }
}

TEST(TraceLabels, RunFromZeroWhileBelowTheLastIndex) {
    // Labels fall on multiples of the step and stop strictly below the last trace index, which is
    // count − 1.
    const auto labels = traceLabels(1000, 250);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0], (AxisLabel{0, "0"}));
    EXPECT_EQ(labels[3], (AxisLabel{750, "750"}));
    EXPECT_EQ(traceLabels(1001, 250).size(), 4u);  // 1000 is the last index: not labelled
    EXPECT_EQ(traceLabels(1002, 250).size(), 5u);
    // A zero step yields no labels instead of looping.
    EXPECT_TRUE(traceLabels(1000, 0).empty());
}

TEST(TimeLabels, IncreasingTimesAreLabelledAtWholeStepsFromTheHour) {
    std::vector<std::int64_t> t;
    for (int k = 0; k <= 60; ++k)
        t.push_back(at(14, 5) + k * kMinute);  // 14:05 … 15:05, one a minute
    // Trace k is 14:05 plus k minutes, so each whole ten-minute mark lands on the trace with the
    // same minute offset, for example 14:10 on trace 5.
    const TimeLabels out = timeLabels(t, 10);
    EXPECT_EQ(out.increment, 10);
    const std::vector<AxisLabel> expected{{5, "14:10:00"},  {15, "14:20:00"}, {25, "14:30:00"},
                                          {35, "14:40:00"}, {45, "14:50:00"}, {55, "15:00:00"}};
    EXPECT_EQ(out.labels, expected);
}

TEST(TimeLabels, LabelsBetweenTracesAreInterpolated) {
    // 10:00 is 2 minutes into the 4-minute gap between 9:58 and 10:02.
    const std::vector<std::int64_t> t{at(9, 58), at(10, 2), at(10, 6)};
    const TimeLabels out = timeLabels(t, 2);
    // From 9:00 in 2-minute steps; 10:00 lies halfway between traces 0 and 1.
    ASSERT_FALSE(out.labels.empty());
    bool found = false;
    // The label is found by its text because the test does not fix how many labels come before it.
    for (const auto& l : out.labels)
        if (l.text == "10:00:00") {
            EXPECT_DOUBLE_EQ(l.position, 0.5);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(TimeLabels, BackwardTimesPutEachLabelAtTheTraceWithThatTime) {
    std::vector<std::int64_t> t;
    // Times fall with the trace index, yet the labels still come out in ascending time order.
    for (int k = 0; k <= 60; ++k) t.push_back(at(15, 5) - k * kMinute);  // 15:05 … 14:05
    const TimeLabels out = timeLabels(t, 10);
    ASSERT_EQ(out.labels.size(), 6u);
    // Trace k holds 15:05 − k minutes: 14:10 is trace 55, 15:00 is trace 5.
    EXPECT_EQ(out.labels.front(), (AxisLabel{55, "14:10:00"}));
    EXPECT_EQ(out.labels.back(), (AxisLabel{5, "15:00:00"}));
}

TEST(TimeLabels, ShortLinesGetASmallerIncrement) {
    struct Case {
        int minutes;
        double increment;
        bool fine;
    };
    // D counts from the start of the first trace's hour (14:00): a line starting 14:00.
    const Case cases[] = {
        {8, 1, true}, {15, 2, false}, {45, 5, false}, {90, 10, false}, {200, 240, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        // Two traces, the start and the end, are enough to set the span; the requested 240 shrinks
        // to 1, 2, 5 or 10 below the cut-offs, and only the shortest case reports fine steps.
        const TimeLabels out = timeLabels({at(14, 0), at(14, 0) + c.minutes * kMinute}, 240);
        EXPECT_EQ(out.increment, c.increment);
        EXPECT_EQ(out.fineSteps, c.fine);
    }
}

TEST(DistanceLabels, AShortLineDropsTheIncrementToOneMetre) {
    // Five traces 2 m apart span 8 m, so every metre from 0 to 8, both ends included, gets a label
    // at half its value in traces.
    const DistanceLabels out = distanceLabels({0, 2, 4, 6, 8}, 100);
    EXPECT_EQ(out.increment, 1);
    ASSERT_EQ(out.labels.size(), 9u);
    for (int m = 0; m <= 8; ++m) {
        SCOPED_TRACE(m);
        EXPECT_DOUBLE_EQ(out.labels[m].position, m / 2.0);
        EXPECT_EQ(out.labels[m].text, std::to_string(m));
    }
}

TEST(DistanceLabels, IncrementReductionFollowsTheSpan) {
    struct Case {
        double span, increment;
    };
    // Spans from 50 to under 60 and from 120 on keep the increment.
    const Case cases[] = {{9, 1}, {15, 2}, {30, 5}, {55, 1000}, {80, 10}, {150, 1000}, {800, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        // Each case is a two-trace line from 0 to the given span, starting from an increment of
        // 1000.
        EXPECT_EQ(distanceLabels({0, c.span}, 1000).increment, c.increment);
    }
}

TEST(DistanceLabels, PositionsInterpolateBetweenTraceDistances) {
    // The 50 m label lies 10 m into the 60 m between trace 1 (40 m) and trace 2 (100 m); 150 m
    // lies 50 m into the 150 m between traces 2 and 3.
    const DistanceLabels out = distanceLabels({0, 40, 100, 250}, 50);
    const std::vector<AxisLabel> expected{{0, "0"},
                                          {1 + 10 / 60.0, "50"},
                                          {2, "100"},
                                          {2 + 50 / 150.0, "150"},
                                          {2 + 100 / 150.0, "200"},
                                          {3, "250"}};
    ASSERT_EQ(out.labels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(out.labels[i].position, expected[i].position, 1e-12);
        EXPECT_EQ(out.labels[i].text, expected[i].text);
    }
}

TEST(DepthLabels, RunFromTheRoundedTopOfTheWindowAtTheSoundSpeed) {
    // At 1500 m/s a two-way millisecond is 0.75 m, so the window −120 to −20 ms spans −90 to −15 m
    // and the tens from −90 to −20 are labelled, each at its depth over 0.75.
    const auto labels = depthLabels(-120, -20, 10, 1500);
    ASSERT_EQ(labels.size(), 8u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double depth = -90 + 10.0 * i;
        SCOPED_TRACE(depth);
        EXPECT_EQ(labels[i].text, shortestNumber(depth));
        EXPECT_NEAR(labels[i].position, depth / 0.75, 1e-9);
    }
    EXPECT_EQ(labels.front().text, "-90");
    // The title drops the speed's fraction: 1500.9 prints as 1500.
    EXPECT_EQ(depthTitle(1500.9), "Depth ( m @ 1500 m/s )");
    // At 0.8 m/ms the window spans −320 to 0 m, which holds seven multiples of 50.
    EXPECT_EQ(depthLabels(-400, 0, 50, 1600).size(), 7u);  // -300 … 0 at 0.8 m/ms
}

TEST(StatusText, StretchFactorsUseTheHashPicture) {
    const std::pair<double, std::string> cases[] = {{0.5, ".5"},     {1, "1"},       {1.25, "1.25"},
                                                    {1.256, "1.26"}, {12.1, "12.1"}, {0, ""},
                                                    {0.004, ""},     {-0.5, "-.5"}};
    for (const auto& [v, text] : cases) {
        SCOPED_TRACE(v);
        // hashFormat rounds to the given number of decimals and drops trailing zeros and the
        // leading zero; a value that rounds to zero prints as an empty string.
        EXPECT_EQ(hashFormat(v, 2), text);
    }
    EXPECT_EQ(hashFormat(0.1234, 3), ".123");
    // Horizontal 1000/1600 = .625 rounds to .63, and vertical 300/600 = .5.
    EXPECT_EQ(stretchText(1000, 300, 1600, 600, 2), "Stretch Hor = .63 Vert = .5");
}
