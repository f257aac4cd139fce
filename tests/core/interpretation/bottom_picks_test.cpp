/*
 * Tests that turn trace headers into bottom picks: sideScanBottomPicks for headers flagged
 * side-scan, bottomPicks for the others, and addAutomaticBottomPick, which adds one such horizon
 * to an InterpretationDocument. headerWith builds a JPEG2000_SEGY whose FileInfo holds a time
 * window and one BinaryTrace per TraceFields entry. Each Specified flag is set only for the fields
 * given. The table tests compare the returned Picks against flat() lines or explicit lists.
 */
#include "interpretation/bottom_picks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

// An empty optional leaves that header field and its Specified flag unset, so the trace omits the
// field.
struct TraceFields {
    std::optional<std::int32_t> depthTx, depthRx;
    std::optional<std::uint16_t> velocity;
};

// A header record whose trace headers carry only the given fields (trace 0 always carries
// its values; later traces may leave a field out and fall back to trace 0's).
JPEG2000_SEGY headerWith(const std::vector<TraceFields>& traces, bool sideScan,
                         std::int32_t minTime = 0, std::int32_t maxTime = 1000) {
    JPEG2000_SEGY h;
    auto& info = h.FileInfo.emplace();
    auto& box = info.bounding_box.emplace();
    box.minimum_trace_time = minTime;
    box.maximum_trace_time = maxTime;
    // The trace count is taken from the vector, so it always matches the number of BinaryTrace
    // records appended below.
    box.number_of_traces = std::uint32_t(traces.size());
    auto& list = info.input_file_contents.emplace().segy_contents.emplace().binary_trace;
    for (const auto& f : traces) {
        BinaryTrace t;
        if (sideScan) {
            t.trace_id_code = 25;
            t.trace_id_codeSpecified = true;
        }
        // The comma operator stores the value and raises its Specified flag in one statement; only
        // flagged fields count as present.
        if (f.depthTx) t.water_depth_at_tx = *f.depthTx, t.water_depth_at_txSpecified = true;
        if (f.depthRx) t.water_depth_at_rx = *f.depthRx, t.water_depth_at_rxSpecified = true;
        if (f.velocity)
            t.subweathering_velocity = *f.velocity, t.subweathering_velocitySpecified = true;
        list.push_back(t);
    }
    return h;
}

// A size_t cannot become a TraceFields, so the braces select the count-and-value constructor: n
// copies of f.
std::vector<TraceFields> repeat(std::size_t n, TraceFields f) { return {n, f}; }

// Two picks at the same time y, one at x0 and one at x1, each with a false first field.
Picks flat(double x0, double x1, double y) { return {{false, y, x0}, {false, y, x1}}; }

TEST(BottomPicks, SideScanTimesFollowDepthAndVelocityAndThinOutAFlatFloor) {
    // Times are depth * 2000 / velocity: 150 * 2000 / 15000 = 20, and with a velocity of 1500 the
    // result is 200. Picks run from x 0 to n - 1, and the first and last trace are kept. In
    // between, a trace is kept only if its time moved by more than 0.01, so the step from 150 to
    // 151 (20 to about 20.13) keeps trace 2.
    const struct {
        const char* what;
        std::vector<TraceFields> traces;
        Picks picks;
    } cases[] = {
        {"150 m at the default 15000 gives 20", repeat(5, {150, {}, {}}), flat(0, 4, 20)},
        {"a velocity above 0 is used", repeat(3, {150, {}, 1500}), flat(0, 2, 200)},
        {"a velocity of 0 keeps 15000", repeat(3, {150, {}, 0}), flat(0, 2, 20)},
        {"later traces without a velocity take the first trace's",
         {{150, {}, 1500}, {150, {}, {}}, {150, {}, {}}},
         flat(0, 2, 200)},
        {"later traces without a depth take the first trace's",
         {{75, {}, {}}, {{}, {}, {}}, {{}, {}, {}}},
         flat(0, 2, 10)},
        {"a single trace gives two identical picks", {{150, {}, {}}}, flat(0, 0, 20)},
        {"steps above 0.01 are kept, smaller ones are not",
         {{150, {}, {}}, {150, {}, {}}, {151, {}, {}}, {151, {}, {}}, {151, {}, {}}},
         {{false, 20, 0},
          {false, float(151 * 2000.0 / 15000), 2},
          {false, float(151 * 2000.0 / 15000), 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Side-scan headers are built with the default window of 0 to 1000.
        EXPECT_EQ(sideScanBottomPicks(headerWith(c.traces, true)), c.picks);
    }
}

TEST(BottomPicks, OrdinaryTimesAreNegatedFromTraceOneAndStayInsideTheTimeWindow) {
    // Here the time is water_depth_at_rx / 1000, negated, with x counted from 1, so 25000 gives
    // -25. Times are clamped to minTime..maxTime before negation: 5000 (5) with a window starting
    // at 10 becomes -10. In the last case, 25005 moves by 0.005 and is dropped, while 25020 at
    // trace 3 is kept.
    const struct {
        const char* what;
        std::vector<TraceFields> traces;
        std::int32_t minTime, maxTime;
        Picks picks;
    } cases[] = {
        {"the same bottom everywhere gives the first and last trace", repeat(100, {{}, 25000, {}}),
         0, 100, flat(1, 100, -25)},
        {"a single trace gives two identical picks", {{{}, 25000, {}}}, 0, 100, flat(1, 1, -25)},
        {"a time before the window is raised to its start", repeat(3, {{}, 5000, {}}), 10, 100,
         flat(1, 3, -10)},
        {"a time after the window is limited to its end", repeat(3, {{}, 500000, {}}), 10, 100,
         flat(1, 3, -100)},
        {"only changes above 0.01 ms are kept",
         {{{}, 25000, {}}, {{}, 25005, {}}, {{}, 25020, {}}, {{}, 25020, {}}},
         0,
         100,
         {{false, -25, 1}, {false, -25.02f, 3}, {false, -25.02f, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bottomPicks(headerWith(c.traces, false, c.minTime, c.maxTime)), c.picks);
    }
}

TEST(BottomPicks, TheDigitizerAddsOneOnlyToAFileWithoutHorizonsAndOnlyWhenTheHeadersGiveOne) {
    const DateTime now{638000000000000000, DateTime::Zone::Utc, 0};
    {
        InterpretationDocument d("/x.jp2");
        // A side-scan header yields one horizon with a fixed name, description, mapper and colour.
        // The horizon is stamped with the given time, and the document is marked edited.
        ASSERT_TRUE(addAutomaticBottomPick(d, headerWith(repeat(4, {150, {}, {}}), true), now));
        ASSERT_EQ(d.horizons().size(), 1u);
        const auto& h = d.horizons()[0];
        EXPECT_EQ(h.horizon_name, "Sidescan Bottom pick");
        EXPECT_EQ(h.description, "Derived from SEGY water_depth_at_tx ");
        EXPECT_EQ(h.mapper, "Ostrel");
        EXPECT_EQ(h.color, "-65536");
        EXPECT_EQ(h.datecreated, now);
        EXPECT_TRUE(h.datecreatedSpecified);
        EXPECT_EQ(h.picks, flat(0, 3, 20));
        EXPECT_TRUE(d.hasUnsavedEdits());
        // Opened again with its horizon: nothing more.
        EXPECT_FALSE(addAutomaticBottomPick(d, headerWith(repeat(4, {150, {}, {}}), true), now));
    }
    {
        InterpretationDocument d("/x.jp2");
        // Headers without the side-scan flag give the ordinary horizon, with its own name,
        // description and mapper.
        ASSERT_TRUE(addAutomaticBottomPick(d, headerWith(repeat(4, {{}, 25000, {}}), false), now));
        EXPECT_EQ(d.horizons()[0].horizon_name, "Bottom pick");
        EXPECT_EQ(d.horizons()[0].description, "Derived from Input file");
        EXPECT_EQ(d.horizons()[0].mapper, "Dejitter");
    }
    InterpretationDocument d("/x.jp2");
    // Zero depths, an empty trace list and a header without FileInfo each give no pick. The call
    // returns false and the document stays without horizons.
    EXPECT_FALSE(addAutomaticBottomPick(d, headerWith(repeat(4, {{}, 0, {}}), false), now));
    EXPECT_FALSE(addAutomaticBottomPick(d, headerWith({}, false), now));
    EXPECT_FALSE(addAutomaticBottomPick(d, JPEG2000_SEGY{}, now));
    EXPECT_TRUE(d.horizons().empty());
}

}  // namespace
}  // namespace ov
