/*
 * Checks the batch helpers against tables of expected values: how a line's traces split into
 * frames for the command line and for export snapshots, the time-axis increment for a frame's
 * duration, half-to-even rounding, a frame's vertical extent read from trace headers or the
 * bounding box, typed TWT limits, and the names and header texts of frame pictures.
 * recordWithTraces and trace build the smallest record frameExtent needs.
 */
#include <gtest/gtest.h>

#include "app/batch_frames.h"
#include "common/rounding.h"

namespace ov {
namespace {

// Prints frames as "a-b " pairs, so that a failed comparison shows the frames actually produced.
std::string show(const std::vector<FrameRange>& frames) {
    std::string s;
    for (const auto& f : frames) s += std::to_string(f.a) + "-" + std::to_string(f.b) + " ";
    return s;
}

// With 25000 traces and N = 10000, the third frame would pass trace 24999 (T − 1). It is pulled
// back to 14999–24999, keeping b − a = 10000. With 20000 traces the second frame is pulled back
// the same way, to 9999–19999.
TEST(BatchFrames, CommandLineFramesEndAtTheLastTraceAndStopThere) {
    struct Case {
        std::uint64_t traces;
        double n;
        std::vector<FrameRange> frames;
    };
    const std::vector<Case> cases = {
        {25000, 10000, {{1, 10000}, {10001, 20000}, {14999, 24999}}},
        {30000, 10000, {{1, 10000}, {10001, 20000}, {19999, 29999}}},
        // N below 2 means frames of 10000 traces.
        {25000, 1, {{1, 10000}, {10001, 20000}, {14999, 24999}}},
        {25000, -5, {{1, 10000}, {10001, 20000}, {14999, 24999}}},
        {20000, 10000, {{1, 10000}, {9999, 19999}}},
        // The first frame already ends at T - 1: the program ends after it.
        {10001, 10000, {{1, 10000}}},
        // A line shorter than a frame: one frame from trace 0 to the end.
        {5000, 10000, {{0, 4999}}},
        {0, 10000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.traces) + " traces, N = " + std::to_string(c.n));
        EXPECT_EQ(commandLineFrames(c.traces, c.n), c.frames)
            << show(commandLineFrames(c.traces, c.n));
    }
}

// Unlike the command-line frames, these are not pulled back. In the table, 25000 traces split into
// three frames of 8333 traces ending at 24999, and N = 0 gives the same frames as N = 10000.
TEST(BatchFrames, ExportSnapshotFramesHaveEqualWholeWidths) {
    struct Case {
        std::uint64_t traces;
        double n;
        std::vector<FrameRange> frames;
    };
    const std::vector<Case> cases = {
        {25000, 10000, {{1, 8333}, {8334, 16666}, {16667, 24999}}},
        {30000, 10000, {{1, 10000}, {10001, 20000}, {20001, 29998}}},
        {30000, 0, {{1, 10000}, {10001, 20000}, {20001, 29998}}},
        {10, 4, {{1, 3}, {4, 6}, {7, 9}}},
        {0, 10000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.traces) + " traces, N = " + std::to_string(c.n));
        EXPECT_EQ(exportSnapshotFrames(c.traces, c.n), c.frames)
            << show(exportSnapshotFrames(c.traces, c.n));
    }
}

// The increment steps at 59.5, 119.5 and 479.5 minutes, while 60.5 and 118.5 stay at 20. This
// matches minutes rounded halves-to-even and compared with 60, 120 and 480: 60.5 rounds to 60, and
// 59.5 rounds to 60.
TEST(BatchFrames, FramesLastingAboutAnHourGetTheTwentyMinuteIncrement) {
    struct Case {
        double minutes;
        int increment;
    };
    const std::vector<Case> cases = {
        {0, 10},     {59.4, 10},  {59.5, 20}, {60, 20},    {60.5, 20},  {119.4, 20},
        {118.5, 20}, {119.5, 30}, {121, 30},  {478.5, 30}, {479.5, 60}, {480.5, 60},
        {2000, 60},  {-59.5, 20}, {-200, 30},  // a line recorded backwards counts by its length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(timeAxisIncrementForMinutes(c.minutes), c.increment);
    }
    // Outside time mode, the bottom axis carries no increment, whatever the frame's duration.
    EXPECT_EQ(bottomAxisForFrame(false, 100).timeMode, false);
    EXPECT_FALSE(bottomAxisForFrame(false, 100).increment.has_value());
    EXPECT_EQ(bottomAxisForFrame(true, 59.5).increment, 20);
}

TEST(BatchFrames, RoundsHalvesToTheEvenNeighbour) {
    // -0.5 rounds to -0, which compares equal to 0. 59.5 and 60.5 both give 60.
    const std::vector<std::pair<double, double>> cases = {{0.5, 0},   {1.5, 2},   {2.5, 2},
                                                          {-0.5, -0}, {-1.5, -2}, {10.4, 10},
                                                          {20.6, 21}, {59.5, 60}, {60.5, 60}};
    for (const auto& [v, r] : cases) {
        SCOPED_TRACE(v);
        EXPECT_EQ(roundHalfEven(v), r);
    }
}

// Builds only the bounding box and the trace headers. number_of_traces follows the vector's size,
// so an empty vector gives a record without headers.
JPEG2000_SEGY recordWithTraces(std::int32_t minTime, std::int32_t maxTime,
                               const std::vector<BinaryTrace>& traces) {
    JPEG2000_SEGY r;
    r.FileInfo.emplace();
    r.FileInfo->bounding_box.emplace();
    r.FileInfo->bounding_box->minimum_trace_time = minTime;
    r.FileInfo->bounding_box->maximum_trace_time = maxTime;
    r.FileInfo->bounding_box->number_of_traces = static_cast<std::uint32_t>(traces.size());
    r.FileInfo->input_file_contents.emplace();
    r.FileInfo->input_file_contents->segy_contents.emplace();
    r.FileInfo->input_file_contents->segy_contents->binary_trace = traces;
    return r;
}

// Only the values given are marked Specified, and interval is always stored. The test relies on
// unspecified delays and sample counts being taken from the header before.
BinaryTrace trace(std::optional<std::int16_t> delay, std::optional<std::uint16_t> samples,
                  std::uint16_t interval = 0) {
    BinaryTrace t;
    if (delay) {
        t.delay_record_time = *delay;
        t.delay_record_timeSpecified = true;
    }
    if (samples) {
        t.number_of_samples_in_trace = *samples;
        t.number_of_samples_in_traceSpecified = true;
    }
    t.sample_interval_usec = interval;
    return t;
}

TEST(BatchFrames, FrameExtentSpansTheDelaysAndLengthsOfTheFramesTraces) {
    // Trace 0: delay 0, 100 samples at 1 ms. Later traces carry only what changes.
    const auto rec =
        recordWithTraces(0, 400,
                         {
                             trace(0, 100, 1000),       // 0: 0 .. 100
                             trace(50, std::nullopt),   // 1: 50 .. 150
                             trace(std::nullopt, 200),  // 2: 50 .. 250 (delay of the header before)
                             trace(20, std::nullopt),   // 3: 20 .. 220
                             trace(300, 50),            // 4: 300 .. 350
                         });
    struct Case {
        FrameRange frame;
        VerticalExtent extent;
    };
    // The extent is negative and b is excluded. For frame {1, 3}, trace 1 spans 50 to 150 ms and
    // trace 2 spans 50 + 200 × 1 ms = 250 ms, so the extent is {-250, -50}.
    const std::vector<Case> cases = {
        // a is whole: the extent starts from the first trace of the frame.
        {{1, 3}, {-250, -50}},   // traces 1 and 2
        {{1, 4}, {-250, -20}},   // traces 1, 2, 3
        {{0, 1}, {-100, 0}},     // trace 0 only
        {{4, 5}, {-350, -300}},  // trace 4 only
        // a not whole: the bounding box's extent (0 .. 400) stays part of it.
        {{1.5, 3}, {-400, 0}},
        // Beyond the last header: stops at the last one present.
        {{4, 99}, {-350, -300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.a) + " to " + std::to_string(c.frame.b));
        const auto e = frameExtent(rec, c.frame);
        EXPECT_EQ(e.bottom, c.extent.bottom);
        EXPECT_EQ(e.top, c.extent.top);
    }
}

// Without trace headers, the bounding box's 10 to 90 ms gives {-90, -10}. A record without
// FileInfo gives {0, 0}.
TEST(BatchFrames, FrameExtentFallsBackToTheBoundingBoxWithoutTraceHeaders) {
    const auto rec = recordWithTraces(10, 90, {});
    EXPECT_EQ(frameExtent(rec, {1, 100}), (VerticalExtent{-90, -10}));
    EXPECT_EQ(frameExtent(JPEG2000_SEGY{}, {1, 100}), (VerticalExtent{0, 0}));
}

// A limit shorter than three characters counts as 1.0. The override applies only when the maximum
// is negative. The two limits may come in either order, and the result is sorted into bottom and
// top.
TEST(BatchFrames, TypedTwtLimitsCountFromThreeCharactersAndOnlyWithANegativeMaximum) {
    struct Case {
        const char* tmin;
        const char* tmax;
        std::optional<VerticalExtent> extent;
    };
    const std::vector<Case> cases = {
        {"-50", "-150", VerticalExtent{-150, -50}},
        {"-150", "-50", VerticalExtent{-150, -50}},
        {"-50", "150", std::nullopt},           // positive maximum: computed extents stay
        {"-50", "-5", std::nullopt},            // two characters: taken as 1.0
        {"", "-150", VerticalExtent{-150, 1}},  // empty minimum counts as 1.0
        {"", "", std::nullopt},
        {"-20", "-100.5", VerticalExtent{-100.5, -20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tmin) + " / " + c.tmax);
        const auto r = typedTwtOverride(c.tmin, c.tmax);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, c.extent);
    }
    // A limit of three or more characters that is not a number fails, and the message names the
    // field and the text.
    const auto bad = typedTwtOverride("-50", "deep");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("Max TWT (msec) 'deep' is not a number"), std::string::npos);
    EXPECT_TRUE(typedTwtOverride("ab", "-150").ok());  // too short to count, never parsed
}

// The file name keeps the typed path and truncates a and b (2.7 and 10.2 give 2 and 10). The
// header text keeps fractions such as 0.5.
TEST(BatchFrames, NamesFramePicturesAndHeadersFromTheTypedPath) {
    EXPECT_EQ(commandLineFramePath("data/line.jp2", {1, 10000}),
              "data/line.jp2_traces_1_10000.png");
    EXPECT_EQ(commandLineFramePath("line.jp2", {14999, 24999}), "line.jp2_traces_14999_24999.png");
    EXPECT_EQ(commandLineFramePath("l.jp2", {2.7, 10.2}), "l.jp2_traces_2_10.png");
    EXPECT_EQ(frameHeaderText("/d/l.jp2", {1, 10000}, ValueFormat()), "/d/l.jp2 traces 1 to 10000");
    EXPECT_EQ(frameHeaderText("l.jp2", {0.5, 2}, ValueFormat()), "l.jp2 traces 0.5 to 2");
}

}  // namespace
}  // namespace ov
