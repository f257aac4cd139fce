/*
 * Checks TraceBandReader, which decodes an ordovik JP2 file in bands of traces and hands out one
 * trace's samples over a range of rows. A 300 by 120 section is built with samples from a formula.
 * A sequence of requests, moving right and left, checks how many bands have been decoded so far,
 * that rows are clipped to the section and that each sample equals the formula. Traces outside
 * 0..299 are refused.
 */
#include "interpretation/trace_band_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

TEST(TraceBandReader, GivesEachTracesSamplesFromBandsThatEndOnWholeBandWidths) {
    const std::string dir = test::makeTempDir("ordovik-bands-");
    test::OrdovikFileParams p;
    p.image.width = 300;
    p.image.height = 120;
    // For non-negative x and y the remainder lies in 0..2000, so samples range from -1000 to 1000.
    p.image.sampleAt = [](int x, int y) { return (x * 7 + y * 13) % 2001 - 1000; };
    p.transformGain = 32767.0 / 32768.0;  // amplitudes equal the integer samples
    const std::string file = dir + "/bands.jp2";
    test::buildOrdovikFile(file, p);
    ordovik decoder;
    ASSERT_TRUE(decoder.open(file)) << decoder.last_error();
    // The steps' notes show bands ending on multiples of 100 traces and a request for rows 40..60
    // decoding rows 30..70.
    TraceBandReader reader(decoder, 100, 10);

    struct Step {
        int trace, first, last, direction;
        int bands;  // decoded so far
    };
    const std::vector<Step> steps = {
        {150, 40, 60, +1, 1},   // band 150..199, rows 30..70
        {199, 30, 70, +1, 1},   // inside it
        {200, 40, 60, +1, 2},   // the next band 200..299
        {120, 40, 60, -1, 3},   // leftwards: 100..120
        {100, 35, 65, -1, 3},   // inside it
        {100, 10, 20, -1, 4},   // rows outside the band: 100..100 is short, so 0..100
        {180, 40, 60, -1, 5},   // 100..180
        {98, 100, 119, -1, 6},  // 0..98, rows clipped at the section's end
        {5, 0, 200, +1, 7},     // 5..99, rows clipped to the section
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << "trace " << s.trace << " rows " << s.first << ".." << s.last);
        auto rows = reader.rowsOf(s.trace, s.first, s.last, s.direction);
        ASSERT_TRUE(rows) << rows.error();
        EXPECT_EQ(reader.bandsDecoded(), s.bands);
        // Expected rows are clipped to 0..119: the step at trace 98 asks for rows 100..119 and
        // gets 20, and the step at trace 5 asks for 0..200 and gets 120.
        const int first = std::max(s.first, 0), last = std::min(s.last, 119);
        ASSERT_EQ(rows->firstRow, first);
        ASSERT_EQ(rows->count, last - first + 1);
        for (int k = 0; k < rows->count; ++k)
            ASSERT_EQ((*rows)[k], p.image.sampleAt(s.trace, first + k)) << "row " << first + k;
    }
    // Trace 300 is one past the last trace and -1 lies before the first, so both requests fail.
    EXPECT_FALSE(reader.rowsOf(300, 0, 5, +1));
    EXPECT_FALSE(reader.rowsOf(-1, 0, 5, -1));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ov
