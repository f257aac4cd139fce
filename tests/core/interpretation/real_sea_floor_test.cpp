// The sea floor of real sub-bottom profiler lines, tracked from one click and compared with the
// sea floor marked by hand. The lines are converted with the project's converter in the test.
//
// The hand marks are the top of the sea-floor return (the first sample of it, in image rows of
// 0.066 ms), read off the decoded amplitudes trace by trace; the water above is quiet. The
// tracker follows the return's first peak, which lies a sample or two below its top: on the
// Metzabok line, where the return is sharp, every tracked mark lies within 2.5 samples of the
// pick. The Tziscao return is clipped for up to ten samples (4-bit amplitudes at full scale);
// the peak of such a flat top lies inside it, up to eight samples below its first sample.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "interpretation/auto_tracker.h"
#include "segy/segy_converter.h"
#include "support/test_data.h"

namespace ov {
namespace {

struct RealLine {
    const char* file;
    int seedTrace;
    double seedRow;             // the click: the hand-marked top at the seed trace
    int reachLeft, reachRight;  // the traces the tracking must at least cover
    double below, above;        // rows the pick may lie below / above the mark
    std::map<int, int> marks;   // trace -> row of the sea floor's top
};

const std::vector<RealLine>& lines() {
    static const std::vector<RealLine> all = {
        {"MET_L1_WE_20180313165838.seg",
         1000,
         48,
         200,
         1300,
         2.5,
         0.5,
         {{200, 40},  {250, 43},  {300, 44},  {350, 45},  {400, 45},  {450, 45},
          {500, 46},  {550, 46},  {600, 46},  {650, 47},  {700, 47},  {750, 47},
          {800, 47},  {850, 47},  {900, 47},  {950, 47},  {1000, 48}, {1050, 48},
          {1100, 49}, {1150, 49}, {1200, 49}, {1250, 49}, {1300, 49}}},
        {"TZI_L1_EW_20180312135640.seg",
         120,
         15,
         76,
         176,
         8,
         0.5,
         {{76, 20},
          {84, 21},
          {92, 22},
          {100, 20},
          {108, 18},
          {116, 16},
          {124, 15},
          {132, 15},
          {140, 15},
          {148, 15},
          {156, 16},
          {164, 18},
          {172, 22}}},
    };
    return all;
}

TEST(RealSeaFloor, TrackedFromOneClickFollowsTheHandMarkedSeaFloor) {
    const std::string data = test::sharedDataDir();
    if (data.empty()) GTEST_SKIP() << "shared data folder absent";
    const std::string dir = test::makeTempDir("ordovik-seafloor-");
    for (const auto& line : lines()) {
        SCOPED_TRACE(line.file);
        const std::string segy = data + "/segy/" + line.file;
        if (!std::filesystem::exists(segy)) GTEST_SKIP() << segy << " absent";
        const std::string path = dir + "/" + line.file + ".jp2";
        auto converted = convertSegyToOrdovik(segy, path, SegyConvertOptions{});
        ASSERT_TRUE(converted) << converted.error();

        ordovik decoder;
        ASSERT_TRUE(decoder.open(path)) << decoder.last_error();
        const auto scale = SectionTimeScale::fromHeader(&*decoder.ordovik_hdr, decoder.height());
        EXPECT_DOUBLE_EQ(scale.intervalMs, 0.066);
        auto r = autoTrack(decoder, scale, {line.seedTrace, scale.rowToMs(line.seedRow)}, {});
        ASSERT_TRUE(r) << r.error();
        EXPECT_LE(r->picks.front().trace, line.reachLeft) << r->left.message;
        EXPECT_GE(r->picks.back().trace, line.reachRight) << r->right.message;
        std::size_t compared = 0;
        for (const auto& p : r->picks) {
            const auto mark = line.marks.find(p.trace);
            if (mark == line.marks.end()) continue;
            ++compared;
            EXPECT_LE(p.row - mark->second, line.below) << "trace " << p.trace;
            EXPECT_GE(p.row - mark->second, -line.above) << "trace " << p.trace;
        }
        EXPECT_EQ(compared, line.marks.size());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ov
