/*
 * Checks the geometry helpers that pick the overview level and the full-resolution pixel region to
 * fetch for a chart, and that move the visible axis ranges under zoom, pan and clamping. Each test
 * runs a table of cases through one function, and SCOPED_TRACE attaches the case's note to any
 * failure. The notes record the worked rounding for each case. Levels never come out negative in
 * these cases, and a plot axis of 0 pixels is treated as 1000 pixels.
 */
#include <gtest/gtest.h>

#include "viewer/fetch_geometry.h"

using namespace ov;

// In the notes, lx and ly are the per-axis levels: log2 of traces per pixel and of samples per
// pixel, each rounded, so 100000/1600 = 62.5 gives 6 and 3000/600 = 5 gives 2.
TEST(OverviewLevel, FollowsTheRoundedLevelsOfBothAxes) {
    struct Case {
        std::uint32_t traces, samples;
        int W, H, level;
        const char* why;
    };
    const Case cases[] = {
        {100000, 3000, 1600, 600, 4, "lx 6, ly 2"},
        {1000, 8000, 1000, 500, 1, "lx 0, ly 4: tall images one level finer"},
        {500, 400, 1600, 600, 0, "smaller than the chart: never negative"},
        {12000, 800, 0, 0, 2, "0-pixel axes count as 1000: lx 4, ly 0"},
        {4000, 4000, 1000, 1000, 2, "both 2"},
        {6000, 1000, 1000, 1000, 1, "lx round(2.58)=3, ly 0: (3+0)/2 truncates to 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(overviewLevel(c.traces, c.samples, c.W, c.H), c.level);
    }
}

// A nullopt means some plot size within ±dW and ±dH would pick a different level.
TEST(OverviewLevelWithin, IsTheLevelOnlyWhereNoPlotWithinTheSlackChangesIt) {
    // 200,000 traces of 2,048 samples: the rounded ratios step at 2,210 and 1,105 pixels wide,
    // 724 and 362 high (the level at 1,105 and 362 here).
    struct Case {
        int W, H, dW, dH;
        std::optional<int> level;
        const char* why;
    };
    const Case cases[] = {
        {1688, 438, 24, 8, 4, "well inside"},
        {1688, 438, 0, 0, 4, "no slack is the level itself"},
        {1110, 438, 24, 8, std::nullopt, "a wider plot has fewer traces per pixel"},
        {2200, 438, 24, 8, 4, "a step of the width that leaves the level"},
        {1688, 366, 24, 8, std::nullopt, "a lower plot has more samples per pixel"},
        {1688, 366, 24, 3, 4, "clear of the height's step"},
        {1120, 700, 24, 8, std::nullopt, "both near a step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(overviewLevelWithin(200000, 2048, c.W, c.H, c.dW, c.dH), c.level);
        // Whenever a level is returned, it must equal the level for the nominal plot size.
        if (c.level) {
            EXPECT_EQ(overviewLevel(200000, 2048, c.W, c.H), *c.level);
        }
    }
}

TEST(WindowRegion, MapsTheVisibleExtentOntoFullResolutionPixelsTruncating) {
    // The full section covers traces 1 to 1001 and 0 to −400 ms, so 1000 columns and 2000 rows
    // give one column per trace and five rows per millisecond.
    const RegistrationPoints p1{1, 0, 1001, -400};
    struct Case {
        RegistrationPoints p2;
        ImageRegion r;
        const char* why;
    };
    const Case cases[] = {
        {{1, 0, 1001, -400}, {0, 0, 1000, 2000}, "whole section"},
        {{101, -100, 601, -300}, {100, 500, 500, 1000}, "inner window"},
        {{101.9, -100.3, 601.99, -300}, {100, 501, 500, 998}, "fractions truncate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // In the inner window, trace 101 gives column 100 and −100 ms gives row 500. With
        // fractions, the height is the truncated (300 − 100.3) × 5 = 998.5, so it is 998, not the
        // difference of the truncated ends.
        EXPECT_EQ(windowRegion(1000, 2000, p1, c.p2), c.r);
    }
    // A section with a static correction or a sidescan extent above zero maps the same way.
    EXPECT_EQ(windowRegion(1000, 2000, {1, 50, 1001, -50}, {1, 0, 1001, -50}),
              (ImageRegion{0, 1000, 1000, 1000}));
}

// With best quality the smaller per-axis log2 ratio is floored, so 3999/1000 gives 1; otherwise
// each ratio is rounded and their sum halved toward zero.
TEST(WindowLevel, BestQualityTakesTheFinerAxisOtherwiseTheTruncatedMean) {
    struct Case {
        int cols, rows, W, H;
        bool best;
        int level;
        const char* why;
    };
    const Case cases[] = {
        {4000, 2000, 1000, 500, true, 2, "exactly 4x on both axes"},
        {3999, 2000, 1000, 500, true, 1, "floor on the finer axis"},
        {16000, 600, 1000, 500, true, 0, "the finer axis decides"},
        {6000, 2000, 1000, 1000, false, 2, "(round 2.58 + round 1) / 2"},
        {16000, 600, 1000, 500, false, 2, "(4 + 0) / 2"},
        {3000, 250, 1000, 1000, false, 0, "(2 + -2) / 2"},
        {100, 100, 1000, 1000, false, 0, "zoomed past full resolution: 0, not negative"},
        {4000, 4000, 0, 0, false, 2, "0-pixel axes count as 1000"},
        {0, 100, 1000, 1000, false, 0, "an empty region asks for level 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(windowLevel(c.cols, c.rows, c.W, c.H, c.best), c.level);
    }
}

TEST(ZoomRange, ScalesAboutTheCentreInsideTheSection) {
    struct Case {
        double min, max, factor, outMin, outMax;
        const char* why;
    };
    const Case cases[] = {
        {0, 100, 0.5, 25, 75, "zoom in by half"},
        {0, 100, 2, 0, 100, "zoom out past the section: the whole section"},
        {60, 100, 2, 40, 100, "zoom out near the edge: clamped at the maximum"},
        {0, 40, 2, 0, 80, "zoom out at the minimum edge: clamped there, extent kept"},
        {0, 100, 0, 0, 100, "factor 0 (Zx leaves y alone) counts as 1"},
        {0, 100, 0.0009, 0, 100, "factor below 0.001 counts as 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Zooming 0–100 by 0.5 keeps the centre at 50 and halves the width to 50, giving 25–75.
        const AxisRange r = zoomRange(c.min, c.max, c.factor, 0, 100);
        EXPECT_DOUBLE_EQ(r.min, c.outMin);
        EXPECT_DOUBLE_EQ(r.max, c.outMax);
    }
}

TEST(ShiftRange, MovesByAFractionAndPinsAtTheEdgeWithoutShrinking) {
    struct Case {
        double min, max, fraction, outMin, outMax;
        const char* why;
    };
    const Case cases[] = {
        {40, 60, -0.5, 30, 50, "pan left by half"},
        {40, 60, 0.5, 50, 70, "pan right by half"},
        {1, 51, -0.5, 1, 51, "'<' at the left edge: unchanged, pinned"},
        {10, 60, -0.5, 1, 51, "pinned at the left value, width kept"},
        {70, 100, 0.5, 70, 100, "'>' at the right edge"},
        {40, 60, 0.001, 40, 60, "a fraction of at most 0.001 leaves the axis"},
        {40, 60, -0.0005, 40, 60, "also negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The shift is the fraction times the width: 40–60 moved by −0.5 shifts by −10. For 10–60
        // the shift of −25 would pass 1, so the range is pinned at 1 and keeps its width of 50.
        const AxisRange r = shiftRange(c.min, c.max, c.fraction, 1, 100);
        EXPECT_DOUBLE_EQ(r.min, c.outMin);
        EXPECT_DOUBLE_EQ(r.max, c.outMax);
    }
}

TEST(ClampRange, KeepsTheVisibleRangeInsideTheSection) {
    // Both ends are cut to the section bounds separately, while a range already inside is returned
    // as is.
    const AxisRange r = clampRange(-5, 120, 1, 100);
    EXPECT_DOUBLE_EQ(r.min, 1);
    EXPECT_DOUBLE_EQ(r.max, 100);
    const AxisRange inner = clampRange(5, 20, 1, 100);
    EXPECT_DOUBLE_EQ(inner.min, 5);
    EXPECT_DOUBLE_EQ(inner.max, 20);
}
