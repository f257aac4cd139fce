/*
 * Checks trace_time.h on headers built the way a converter stores them, where the first header
 * carries every time field and later ones only the fields that differ. GetTraceTime fills absent
 * fields from that first header and traceTimes gives one tick count per trace.
 * estimateMillisecondField then spreads traces that share a whole second across it: when it runs
 * it changes the tick counts in place and reports the milliseconds it added, and when it does not
 * run it must leave them untouched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "nav_records.h"
#include "navigation/timestamp.h"
#include "navigation/trace_time.h"

namespace ov {

namespace {

// Milliseconds reach test::calendarTicks as a fraction of a second, so 48 s and 250 ms become
// 48.25.
std::int64_t at(int y, unsigned m, unsigned d, int hh, int mm, int ss, int ms) {
    return test::calendarTicks(y, m, d, hh, mm, ss + ms / 1000.0);
}

// Trace headers as a converter writes them: the first carries every time field, the others
// only those that differ from it.
std::vector<BinaryTrace> tracesAtSeconds(const std::vector<int>& seconds) {
    std::vector<BinaryTrace> traces(seconds.size());
    // Day 71 of 2018 is 12 March, the date the expected values use.
    test::setTime(traces[0], 2018, 71, 19, 56, seconds[0]);
    for (std::size_t i = 1; i < seconds.size(); ++i) {
        traces[i].sec = static_cast<std::uint16_t>(seconds[i]);
        traces[i].secSpecified = true;
    }
    return traces;
}

}  // namespace

TEST(TraceTime, TakesAbsentFieldsFromTheFirstHeader) {
    BinaryTrace first, t;
    test::setTime(first, 2018, 71, 19, 56, 48, 250);
    EXPECT_EQ(GetTraceTime(first, first), at(2018, 3, 12, 19, 56, 48, 250));
    t.sec = 50;
    t.secSpecified = true;
    // Only the second is specified, so 50 s joins the first header's date, hour, minute and 250
    // ms.
    EXPECT_EQ(GetTraceTime(t, first), at(2018, 3, 12, 19, 56, 50, 250));
    t.year_data_recorded = 18 + 100;  // a two-digit year of the 1900s
    t.year_data_recordedSpecified = true;
    EXPECT_EQ(GetTraceTime(t, first), at(2018, 3, 12, 19, 56, 50, 250));
    t.year_data_recorded = 0;  // no time: day number 0
    EXPECT_EQ(GetTraceTime(t, first), oaEpochTicks);

    EXPECT_TRUE(hasTraceTimes(tracesAtSeconds({0})));
    std::vector<BinaryTrace> untimed(2);
    untimed[0].year_data_recorded = 5;  // 2005 written as 5 reads as no time, as in the store
    EXPECT_FALSE(hasTraceTimes(untimed));
}

TEST(TraceTime, SpreadsTracesOverTheirWholeSecond) {
    struct Case {
        const char* what;
        std::vector<int> seconds;
        bool ran;
        std::vector<int> msec;
    };
    // In the second case the four traces of second 49 set a step of 250 ms, so the two traces of
    // second 48 end at 1000 - 250 = 750 and take 500 and 750. In the third case the six traces of
    // second 0 sit 166 ms apart, close to 1000 / 6.
    const std::vector<Case> cases = {
        {"ten traces a second at a step of 100 ms",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3},
         true,
         {0,   100, 200, 300, 400, 500, 600, 700, 800, 900, 0,
          100, 200, 300, 400, 500, 600, 700, 800, 900, 0}},
        {"a first second partly filled ends at 1000 - s, the last starts at 0",
         {48, 48, 49, 49, 49, 49, 50, 50, 50},
         true,
         {500, 750, 0, 250, 500, 750, 0, 250, 500}},
        {"more traces in a second than fit at step s spread at 1000 / k",
         {0, 0, 0, 0, 0, 0, 1, 2},
         true,
         {4, 170, 336, 502, 668, 834, 714, 0}},
        {"times already with milliseconds", {0, 0, 1}, false, {}},
        {"no second holds two traces", {0, 1, 2, 4}, false, {}},
        {"times going back", {0, 0, 1, 0}, false, {}},
        {"one trace", {0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BinaryTrace> traces = tracesAtSeconds(c.seconds);
        // Only this case gets a header with its millisecond field set, and that alone must keep
        // the estimate from running.
        if (std::string(c.what) == "times already with milliseconds") {
            traces[1].msec = 500;
            traces[1].msecSpecified = true;
        }
        std::vector<std::int64_t> tms = traceTimes(traces);
        const std::vector<std::int64_t> before = tms;
        const MillisecondEstimate e = estimateMillisecondField(traces, tms);
        EXPECT_EQ(e.ran, c.ran);
        if (!c.ran) {
            EXPECT_EQ(tms, before);
            continue;
        }
        ASSERT_EQ(e.msec.size(), c.msec.size());
        for (std::size_t i = 0; i < c.msec.size(); ++i) {
            EXPECT_EQ(e.msec[i], c.msec[i]) << i;
            // Each tick count grows by exactly the reported milliseconds at 10'000 ticks each, and
            // the times must rise strictly.
            EXPECT_EQ(tms[i], before[i] + c.msec[i] * 10'000LL) << i;
            if (i > 0) {
                EXPECT_GT(tms[i], tms[i - 1]) << i;
            }
        }
    }
}

TEST(TraceTime, AYearZeroStopsTheEstimateWithoutChangingAnything) {
    std::vector<BinaryTrace> traces = tracesAtSeconds({0, 0, 0, 1, 1, 1});
    // A year 0 in one header gives that trace the epoch time; the estimate must then not run,
    // although three traces share each second.
    traces[4].year_data_recorded = 0;
    traces[4].year_data_recordedSpecified = true;
    std::vector<std::int64_t> tms = traceTimes(traces);
    EXPECT_EQ(tms[4], oaEpochTicks);
    const auto before = tms;
    EXPECT_FALSE(estimateMillisecondField(traces, tms).ran);
    EXPECT_EQ(tms, before);
}

}  // namespace ov
