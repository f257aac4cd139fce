/*
 * Tests how SectionTimeScale::fromHeader finds the time of the first row and the spacing of rows.
 * The first row is the record's delay plus the static correction. The spacing comes from the
 * binary file header, else from the trace headers, else from the time span spread over the rows.
 * Each case builds a fresh record from the same parameters and changes only what it needs.
 */
#include "interpretation/section_time_scale.h"

#include <gtest/gtest.h>

#include "support/ordovik_file_builder.h"

namespace ov {
namespace {

TEST(SectionTimeScale, RowsStartAtTheSmallestDelayOneSampleIntervalApart) {
    test::OrdovikFileParams p;
    p.image.height = 400;
    p.traces.delayMs = 20;
    p.traces.sampleIntervalUs = 66;  // 26.4 ms of samples; the record keeps whole ms
    struct Case {
        const char* name;
        std::function<void(JPEG2000_SEGY&)> change;
        double staticCorrection;
        double firstMs, intervalMs;
    };
    // Reaches the SEG-Y contents inside the record, so a case can zero or replace sample
    // intervals.
    const auto segy = [](JPEG2000_SEGY& h) -> SegyContents& {
        return *h.FileInfo->input_file_contents->segy_contents;
    };
    const std::vector<Case> cases = {
        {"binary file header", [](JPEG2000_SEGY&) {}, 0, 20, 0.066},
        {"static correction shifts every row", [](JPEG2000_SEGY&) {}, 12.5, 32.5, 0.066},
        {"trace header when the file header has none",
         [&](JPEG2000_SEGY& h) {
             segy(h).binary_file_header->sample_interval_in_microseconds = 0;
             for (auto& t : segy(h).binary_trace) t.sample_interval_usec = 125;
         },
         0, 20, 0.125},
        {"the time span over the rows when neither has one",
         [&](JPEG2000_SEGY& h) {
             segy(h).binary_file_header->sample_interval_in_microseconds = 0;
             for (auto& t : segy(h).binary_trace) t.sample_interval_usec = 0;
         },
         0, 20, 26.0 / 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JPEG2000_SEGY h = test::makeHeaderRecord(p);
        c.change(h);
        const auto s = SectionTimeScale::fromHeader(&h, 400, c.staticCorrection);
        EXPECT_DOUBLE_EQ(s.firstMs, c.firstMs);
        EXPECT_DOUBLE_EQ(s.intervalMs, c.intervalMs);
        // Row to time and back must return the same fractional row under every scale.
        EXPECT_DOUBLE_EQ(s.msToRow(s.rowToMs(123.25)), 123.25);
    }
    // Without a header the first row sits at the static correction and rows are 1 ms apart.
    const auto none = SectionTimeScale::fromHeader(nullptr, 400, 3);
    EXPECT_DOUBLE_EQ(none.firstMs, 3);
    EXPECT_DOUBLE_EQ(none.intervalMs, 1);
}

}  // namespace
}  // namespace ov
