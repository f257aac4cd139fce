/*
 * Tests autoTrack, which follows one reflector from a seed click to both sides of a decoded line
 * and reports sub-sample picks, the stop reason for each side and progress. Each test builds a
 * SyntheticLine, choosing reflector paths, noise, a fault, a gap of dead traces or the size.
 * track() writes the line to a shared temporary directory, opens it with the decoder, derives the
 * SectionTimeScale from its header, and converts the seed row to milliseconds before tracking. The
 * checks compare the picks with line.truth, the stop reason, last trace and failed trace of each
 * side, the refusal messages, the progress callback's calls and cancellation, and how many bands
 * are decoded.
 */
#include "interpretation/auto_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "synthetic_line.h"

namespace ov {
namespace {

using test::SyntheticLine;

// The function-local static makes the directory once, on first use, and removes it when the
// program ends. Because every test writes into it, each test passes track() a different file name.
const std::string& tempDir() {
    struct Dir {
        std::string path = test::makeTempDir("ordovik-autotrack-");
        ~Dir() { std::filesystem::remove_all(path); }
    };
    static const Dir dir;
    return dir.path;
}

// Keeps the scale next to the result so a test can turn pick rows into times the same way the
// tracker did.
struct Tracked {
    AutoTrackResult result;
    SectionTimeScale scale;
};

// Writes the line, opens it like the viewer and tracks from (trace, row).
Tracked track(const SyntheticLine& line, const std::string& name, int trace, double row,
              AutoTrackParams params = {}, const AutoTrackCallback& progress = {}) {
    const std::string path = tempDir() + "/" + name + ".jp2";
    line.write(path);
    ordovik decoder;
    EXPECT_TRUE(decoder.open(path)) << decoder.last_error();
    Tracked t;
    // The scale maps rows to times from the stored header and the decoded height; the seed row
    // goes through it, since autoTrack takes the seed as trace and milliseconds.
    t.scale = SectionTimeScale::fromHeader(&*decoder.ordovik_hdr, decoder.height());
    auto r = autoTrack(decoder, t.scale, {trace, t.scale.rowToMs(row)}, params, progress);
    EXPECT_TRUE(r) << r.error();
    // If tracking fails, the expectation above records it and result stays default, with no picks,
    // so later checks fail without reading invalid data.
    if (r) t.result = std::move(*r);
    return t;
}

// Share of the picks within one sample of reflector k's true row (offset by `event`'s place
// on the wavelet).
double shareWithinOneSample(const SyntheticLine& line, const AutoTrackResult& r, std::size_t k,
                            double eventOffset = 0) {
    // Returns 0 for no picks, so a failed track scores nothing and there is no division by zero.
    if (r.picks.empty()) return 0;
    int good = 0;
    for (const auto& p : r.picks)
        if (std::fabs(p.row - (line.truth(k, p.trace) + eventOffset)) <= 1.0) ++good;
    return double(good) / double(r.picks.size());
}

// A single reflector with the default amplitude of 0.6; tests can push more reflectors onto the
// line.
SyntheticLine lineWith(std::function<double(int)> path, double amplitude = 0.6) {
    SyntheticLine line;
    line.reflectors.push_back({std::move(path), amplitude});
    return line;
}

// dipping descends 0.35 rows per trace, so trace 200 lies at row 130. curved swings 45 rows either
// side of row 150 with a period of 260 traces.
double dipping(int x) { return 60 + 0.35 * x; }
double curved(int x) { return 150 + 45 * std::sin(2 * std::numbers::pi * x / 260.0); }

TEST(AutoTracker, FollowsDippingCurvedAndNoisyReflectorsFromEdgeToEdge) {
    struct Case {
        const char* name;
        std::function<double(int)> path;
        double noise;
        double least;  // share of picks within one sample of the truth
    };
    const std::vector<Case> cases = {
        {"dipping", dipping, 0, 1.0},
        {"curved", curved, 0, 1.0},
        {"noisy-dipping", dipping, 0.12, 0.98},
        {"noisy-curved", curved, 0.12, 0.98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticLine line = lineWith(c.path);
        line.noise = c.noise;
        // A click two samples off the reflector snaps to its peak.
        const Tracked t = track(line, c.name, 200, line.truth(0, 200) + 2);
        const auto& r = t.result;
        // The snapped seed must lie within half a row of the peak, even though the click was 2
        // rows off.
        EXPECT_NEAR(r.seed.row, line.truth(0, 200), 0.5);
        EXPECT_EQ(r.left.reason, TrackStop::Edge) << r.left.message;
        EXPECT_EQ(r.right.reason, TrackStop::Edge) << r.right.message;
        ASSERT_EQ(r.picks.size(), std::size_t(line.traces));
        // Reaching both edges gives one pick for every trace, sorted by trace from 0.
        for (std::size_t i = 0; i < r.picks.size(); ++i) ASSERT_EQ(r.picks[i].trace, int(i));
        EXPECT_GE(shareWithinOneSample(line, r, 0), c.least);
        // Times follow the rows through the line's time scale.
        EXPECT_DOUBLE_EQ(r.picks[7].timeMs, t.scale.rowToMs(r.picks[7].row));
    }
}

TEST(AutoTracker, PicksEachEventOnItsPlaceOfTheWavelet) {
    SyntheticLine line = lineWith(dipping);
    // Offsets of the trough and the zero crossing from the peak, in rows, as SyntheticLine draws
    // its wavelet.
    const double trough = line.troughOffset(), zero = line.zeroOffset();
    struct Case {
        TrackEvent event;
        double offset;  // where the event lies relative to the wavelet's peak
    };
    // Rows grow downwards: the trough below the peak, the crossing from the peak down to it
    // goes down through zero, the one above the peak goes up.
    for (const Case c : {Case{TrackEvent::Peak, 0}, Case{TrackEvent::Trough, trough},
                         Case{TrackEvent::ZeroUp, -zero}, Case{TrackEvent::ZeroDown, zero}}) {
        SCOPED_TRACE(trackEventName(c.event));
        AutoTrackParams params;
        params.event = c.event;
        const Tracked t = track(line, std::string("event-") + trackEventName(c.event), 120,
                                line.truth(0, 120) + c.offset, params);
        EXPECT_EQ(t.result.picks.size(), std::size_t(line.traces));
        // Sub-sample picks, well within a sample on a clean line.
        const double tolerance = 0.3;
        for (const auto& p : t.result.picks)
            ASSERT_NEAR(p.row, line.truth(0, p.trace) + c.offset, tolerance) << "trace " << p.trace;
    }
}

TEST(AutoTracker, StopsAtAFaultFromEitherSide) {
    struct Case {
        const char* name;
        double faultThrow;
    };
    // Throws beyond the search window and within it: both are faults, not dip.
    for (const Case c : {Case{"fault-7", 7}, Case{"fault-3", 3}, Case{"fault-up-5", -5}}) {
        SCOPED_TRACE(c.name);
        SyntheticLine line = lineWith(dipping);
        line.faultTrace = 250;
        line.faultThrow = c.faultThrow;
        line.noise = 0.05;
        const Tracked right = track(line, c.name, 100, line.truth(0, 100));
        EXPECT_EQ(right.result.right.reason, TrackStop::Fault) << right.result.right.message;
        // lastTrace is the last trace picked and failedTrace is the first one refused. Tracking
        // rightwards from 100, these are 249 and 250; from 350 going left, they swap to 250 and
        // 249.
        EXPECT_EQ(right.result.right.lastTrace, 249);
        EXPECT_EQ(right.result.right.failedTrace, 250);
        EXPECT_EQ(right.result.left.reason, TrackStop::Edge);
        // Exactly 1.0: no pick beyond the fault landed on the shifted reflector.
        EXPECT_EQ(shareWithinOneSample(line, right.result, 0), 1.0);

        const Tracked left = track(line, c.name, 350, line.truth(0, 350));
        EXPECT_EQ(left.result.left.reason, TrackStop::Fault) << left.result.left.message;
        EXPECT_EQ(left.result.left.lastTrace, 250);
        EXPECT_EQ(left.result.left.failedTrace, 249);
        EXPECT_EQ(shareWithinOneSample(line, left.result, 0), 1.0);
    }
}

TEST(AutoTracker, StopsAtAGapOfDeadTraces) {
    SyntheticLine line = lineWith(curved);
    line.noise = 0.03;
    line.gapFirst = 180;
    line.gapEnd = 190;
    const Tracked t = track(line, "gap", 100, line.truth(0, 100));
    EXPECT_EQ(t.result.right.reason, TrackStop::Gap) << t.result.right.message;
    // The first dead trace, 180, is the failed one, so picking ends at 179.
    EXPECT_EQ(t.result.right.lastTrace, 179);
    EXPECT_EQ(t.result.right.failedTrace, 180);
    EXPECT_EQ(shareWithinOneSample(line, t.result, 0), 1.0);
}

TEST(AutoTracker, NeverJumpsToTheNeighbouringReflector) {
    struct Case {
        const char* name;
        // Positive values put the neighbour below, since rows grow downwards.
        double spacing;    // rows from the tracked reflector down to its neighbour
        double amplitude;  // of the neighbour
        double faultThrow;
    };
    const std::vector<Case> cases = {
        {"twin-below", 14, 0.6, 0},
        {"stronger-below", 14, 0.9, 0},
        {"close-below", 10, 0.5, 0},
        // The fault lifts the neighbour to within a sample or two of the last pick.
        {"fault-brings-neighbour", 14, 0.6, -13},
        {"fault-brings-neighbour-near", 14, 0.6, -11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticLine line = lineWith(curved);
        const double spacing = c.spacing;
        line.reflectors.push_back({[spacing](int x) { return curved(x) + spacing; }, c.amplitude});
        line.noise = 0.05;
        // The comma operator sets both fault fields under the single if.
        if (c.faultThrow != 0) line.faultTrace = 300, line.faultThrow = c.faultThrow;
        const Tracked t = track(line, c.name, 100, line.truth(0, 100));
        EXPECT_EQ(shareWithinOneSample(line, t.result, 0), 1.0);
        for (const auto& p : t.result.picks)
            ASSERT_GT(std::fabs(p.row - line.truth(1, p.trace)), 3) << "trace " << p.trace;
        if (c.faultThrow != 0) {
            EXPECT_EQ(t.result.right.reason, TrackStop::Fault) << t.result.right.message;
            // With a fault at 300, the right side ends at 299 instead of switching to the
            // neighbour.
            EXPECT_EQ(t.result.right.lastTrace, 299);
        } else {
            EXPECT_EQ(t.result.picks.size(), std::size_t(line.traces));
        }
    }
}

TEST(AutoTracker, RefusesSeedsAndParametersItCannotUse) {
    SyntheticLine line = lineWith(dipping);
    const std::string path = tempDir() + "/refusals.jp2";
    line.write(path);
    ordovik decoder;
    ASSERT_TRUE(decoder.open(path)) << decoder.last_error();
    // One decoder and scale serve every case, since each refusal must come before any tracking.
    const auto scale = SectionTimeScale::fromHeader(&*decoder.ordovik_hdr, decoder.height());
    struct Case {
        const char* name;
        AutoTrackSeed seed;
        AutoTrackParams params;
        const char* message;  // part of the failure
    };
    AutoTrackParams threshold, window, traces;
    threshold.threshold = 1.5;
    window.searchWindowMs = -1;
    traces.maxTracesPerSide = -1;
    // The default line has traces 0 to 399 and times 0 to 299 ms. At trace 10, dipping lies at row
    // 63.5, so a seed at 250 ms finds no peak, while seeds at 64 ms are valid and only the
    // parameters are refused.
    const std::vector<Case> cases = {
        {"trace before the line", {-1, 100}, {}, "trace -1 is not on the line (0 to 399)"},
        {"trace after the line", {400, 100}, {}, "trace 400 is not on the line"},
        {"time below the section", {10, 400}, {}, "400 ms is outside the section (0 to 299 ms)"},
        {"time above the section", {10, -3}, {}, "outside the section"},
        {"no event near the click", {10, 250}, {}, "no peak within 10 ms of 250 ms at trace 10"},
        {"threshold", {10, 64}, threshold, "threshold must lie between -1 and 1"},
        {"window", {10, 64}, window, "windows must not be negative"},
        {"traces", {10, 64}, traces, "maximum number of traces must not be negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = autoTrack(decoder, scale, c.seed, c.params);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
    }
    ordovik unopened;
    // A decoder that was never opened is refused as well.
    EXPECT_FALSE(autoTrack(unopened, scale, {10, 64}, {}));
}

TEST(AutoTracker, StopsEachSideAtTheMaximumOfTraces) {
    AutoTrackParams params;
    params.maxTracesPerSide = 25;
    SyntheticLine line = lineWith(curved);
    const Tracked t = track(line, "max-traces", 200, line.truth(0, 200), params);
    // 25 traces per side plus the seed, covering traces 175 to 225.
    ASSERT_EQ(t.result.picks.size(), 51u);
    EXPECT_EQ(t.result.picks.front().trace, 175);
    EXPECT_EQ(t.result.picks.back().trace, 225);
    EXPECT_EQ(t.result.left.reason, TrackStop::MaxTraces);
    EXPECT_EQ(t.result.right.reason, TrackStop::MaxTraces);
    EXPECT_EQ(t.result.left.lastTrace, 175);
}

TEST(AutoTracker, ShowsThePicksAsItGoesAndStopsWhenTheCallerSaysSo) {
    SyntheticLine line = lineWith(curved);
    line.traces = 900;
    std::vector<std::pair<std::size_t, std::size_t>> seen;  // (left, right) sizes per call
    // Returning false asks the tracker to stop. This callback returns true on its first call (seen
    // has 1 entry) and false on its second.
    const auto stopAfterTwo = [&](const AutoTrackProgress& p) {
        EXPECT_EQ(p.seed.trace, 450);
        for (std::size_t k = 0; k < p.right.size(); ++k) EXPECT_EQ(p.right[k].trace, 451 + int(k));
        seen.emplace_back(p.left.size(), p.right.size());
        return seen.size() < 2;
    };
    const Tracked t = track(line, "cancel", 450, line.truth(0, 450), {}, stopAfterTwo);
    ASSERT_EQ(seen.size(), 2u);
    // Progress comes every 256 picks on a side. The first call shows 256 right picks; the second
    // comes when the right side ends at 449 picks (traces 451 to 899).
    EXPECT_EQ(seen[0], std::make_pair(std::size_t(0), std::size_t(256)));
    EXPECT_EQ(seen[1], std::make_pair(std::size_t(0), std::size_t(449)));  // right side ended
    // The right side reached the edge before the stop; the left had not begun.
    EXPECT_EQ(t.result.right.reason, TrackStop::Edge);
    // The stop on the second call comes before the left side starts, so the result holds the seed
    // and 449 right picks and begins at trace 450.
    EXPECT_EQ(t.result.left.reason, TrackStop::Cancelled);
    EXPECT_EQ(t.result.picks.size(), 450u);
    EXPECT_EQ(t.result.picks.front().trace, 450);

    std::size_t calls = 0;
    const Tracked all = track(line, "progress", 450, line.truth(0, 450), {},
                              [&](const AutoTrackProgress&) { return ++calls > 0; });
    EXPECT_EQ(all.result.picks.size(), 900u);
    // A callback that always continues is called four times for 900 traces, as listed.
    EXPECT_EQ(calls, 1u + 1u + 1u + 1u);  // 256 right, right end, 256 left, left end
}

TEST(AutoTracker, ReadsTheLineBandByBand) {
    SyntheticLine line = lineWith(dipping);
    line.traces = 2600;
    line.rows = 1200;
    // The reflector descends from row 300 to about 820 over 2600 traces, crossing many rows of the
    // taller section.
    line.reflectors[0].row = [](int x) { return 300 + 0.2 * x; };
    const Tracked t = track(line, "bands", 1300, line.truth(0, 1300));
    EXPECT_EQ(t.result.picks.size(), 2600u);
    EXPECT_EQ(shareWithinOneSample(line, t.result, 0), 1.0);
    // Bands end on multiples of 1024 traces and are decoded again only where the reflector
    // leaves their rows: a handful, never the whole section.
    EXPECT_GE(t.result.bandsDecoded, 4);
    EXPECT_LE(t.result.bandsDecoded, 16);
}

}  // namespace
}  // namespace ov
