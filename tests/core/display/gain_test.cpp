#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "display/automatic_gain.h"
#include "display/display_settings.h"
#include "image/ordovik.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

using namespace ov;

namespace {

WindowSamples columnsOf(const std::vector<std::vector<float>>& traces) {
    WindowSamples w;
    w.width = int(traces.size());
    w.height = int(traces.front().size());
    w.values.resize(std::size_t(w.width) * w.height);
    for (int c = 0; c < w.width; ++c)
        for (int r = 0; r < w.height; ++r) w(c, r) = traces[c][r];
    return w;
}

// The gain by its definition, one sample at a time.
float gainedByDefinition(const WindowSamples& w, int c, int r, int half) {
    double sum = 0;
    int n = 0;
    for (int k = std::max(0, r - half); k <= std::min(w.height - 1, r + half); ++k, ++n)
        sum += double(w(c, k)) * w(c, k);
    const double rms = std::sqrt(sum / n);
    return rms > 0 ? float(w(c, r) / rms) : 0.0f;
}

}  // namespace

TEST(AutomaticGain, WindowLengthsBecomeAnOddNumberOfRows) {
    struct Case {
        double ms, msPerRow;
        int rows;
    };
    const std::vector<Case> cases = {
        {10, 1, 9},         {11, 1, 11}, {0.5, 1, 1}, {1, 1, 1},  {3, 1, 3},
        {250, 0.066, 3787}, {0, 1, 1},   {-4, 1, 1},  {10, 0, 1}, {100, 8, 13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gainWindowRows(c.ms, c.msPerRow), c.rows) << c.ms << " ms at " << c.msPerRow;
}

TEST(AutomaticGain, DividesEverySampleByTheRmsOfItsTraceAroundIt) {
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0, 1);
    // Trace 0: loud above, a hundred times weaker below; trace 1: random; trace 2: dead.
    std::vector<std::vector<float>> traces(3, std::vector<float>(200));
    for (int r = 0; r < 200; ++r) {
        traces[0][r] = (r < 100 ? 5000.0f : 50.0f) * (r % 2 ? 1 : -1);
        traces[1][r] = 1e6f * noise(rng);
        traces[2][r] = 0;
    }
    const WindowSamples raw = columnsOf(traces);
    WindowSamples w = raw;
    applyAutomaticGain(w, 20, 2);  // 10 rows → 9 (4 either side)
    const int half = 4;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 200; ++r)
            ASSERT_NEAR(w(c, r), gainedByDefinition(raw, c, r, half), 1e-4)
                << "trace " << c << " row " << r;
    // The weak half comes up to the loud half's strength away from the step between them.
    EXPECT_FLOAT_EQ(std::fabs(w(0, 20)), 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(w(0, 180)), 1.0f);
    EXPECT_EQ(w(2, 50), 0.0f);

    WindowSamples off = raw;
    applyAutomaticGain(off, 0, 2);
    EXPECT_EQ(off.values, raw.values);
}

TEST(AutomaticGain, ReachesAQuietStretchBelowAVeryLoudOne) {
    // Float data with an enormous dynamic range: the running sums must not lose the quiet rows.
    std::vector<std::vector<float>> traces(1, std::vector<float>(400));
    for (int r = 0; r < 400; ++r) traces[0][r] = (r < 200 ? 3e9f : 0.25f) * (r % 3 ? 1 : -1);
    WindowSamples w = columnsOf(traces);
    const WindowSamples raw = w;
    applyAutomaticGain(w, 11, 1);
    for (int r = 210; r < 400; ++r)
        ASSERT_NEAR(w(0, r), gainedByDefinition(raw, 0, r, 5), 1e-3) << r;
}

TEST(DisplayIndices, DefaultsDrawTheDecodersGreyBitmapExactly) {
    const std::string dir = test::makeTempDir("ordovik-display-");
    for (bool isSigned : {true, false}) {
        test::OrdovikFileParams p;
        p.image.width = 90;
        p.image.height = 70;
        p.image.isSigned = isSigned;
        const std::string path = dir + (isSigned ? "/signed.jp2" : "/unsigned.jp2");
        test::buildOrdovikFile(path, p);
        ordovik d;
        ASSERT_TRUE(d.open(path));
        d.setROI();
        d.discard_levels(0);
        auto bitmap = d.bitmap();
        ASSERT_TRUE(bitmap);
        d.setROI();
        auto window = d.get_current_window_data();
        ASSERT_TRUE(window);
        const GreyBitmap mine = displayIndices(*window, isSigned, DisplaySettings{}, 1.0);
        EXPECT_EQ(mine.pixels, bitmap->pixels) << (isSigned ? "signed" : "unsigned");
    }
}

// A window of an overview's size is shared out over threads by rows: every index is still the
// one its sample alone gives, in every row, whatever the map.
TEST(DisplayIndices, ALargeWindowGivesEachSampleItsOwnIndex) {
    WindowSamples w;
    w.width = 1237;
    w.height = 611;
    std::mt19937 random(7);
    std::normal_distribution<float> amplitude(0, 900);
    w.values.resize(std::size_t(w.width) * w.height);
    for (float& v : w.values) v = amplitude(random);
    const auto [lo, hi] = std::minmax_element(w.values.begin(), w.values.end());
    const float peak = std::max(std::fabs(*lo), std::fabs(*hi));
    DisplaySettings polarity;
    polarity.colourMap = ColourMap::RedWhiteBlue;
    for (const bool isSigned : {true, false})
        for (const DisplaySettings& s : {DisplaySettings{}, polarity}) {
            const GreyBitmap bm = displayIndices(w, isSigned, s, 1);
            const bool usesPolarity = isSigned && s.colourMap == ColourMap::RedWhiteBlue;
            int wrong = 0;
            for (int y = 0; y < w.height; ++y)
                for (int x = 0; x < w.width; ++x) {
                    const float v = w.values[std::size_t(y) * w.width + x];
                    const std::uint8_t want = usesPolarity ? polarityIndex(v, peak)
                                                           : ordovik::greyIndex(v, *lo, *hi, isSigned);
                    wrong += bm.at(x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << (isSigned ? "signed" : "unsigned") << " "
                                << (usesPolarity ? "polarity" : "grey");
        }
}

TEST(DisplayIndices, PolarityMapsPlaceAmplitudesSymmetricallyAboutZero) {
    // Amplitudes −400 .. 400 on a signed image: zero white in the middle, ±half the peak at the
    // ends, saturating beyond, as the grey mapping saturates at half the largest amplitude.
    struct Case {
        float v;
        int index;
    };
    const std::vector<Case> cases = {{0, 128},  {200, 255}, {-200, 0},  {400, 255},
                                     {-400, 0}, {100, 191}, {-100, 64}, {1, 128}};
    WindowSamples w;
    w.width = int(cases.size()) + 2;
    w.height = 1;
    for (const Case& c : cases) w.values.push_back(c.v);
    w.values.push_back(-400);
    w.values.push_back(400);
    DisplaySettings s;
    s.colourMap = ColourMap::RedWhiteBlue;
    const GreyBitmap bm = displayIndices(w, true, s, 1);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(bm.at(int(i), 0), cases[i].index) << "amplitude " << cases[i].v;
    // The grey map on the same window whitens every negative amplitude instead.
    const GreyBitmap grey = displayIndices(w, true, DisplaySettings{}, 1);
    EXPECT_EQ(grey.at(2, 0), 255);
    EXPECT_EQ(grey.at(1, 0), 0);
    // An unsigned image (an envelope) has no polarity: the map runs from its smallest amplitude
    // to its largest.
    const GreyBitmap env = displayIndices(w, false, s, 1);
    EXPECT_EQ(env.at(int(cases.size()), 0), 0);
    EXPECT_EQ(env.at(int(cases.size()) + 1, 0), 255);
    EXPECT_EQ(polarityIndex(5, 0), 128);
    EXPECT_EQ(polarityIndex(std::numeric_limits<float>::quiet_NaN(), 1), 128);
    EXPECT_EQ(polarityIndex(std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity()),
              128);
}

TEST(DisplayIndices, GainBringsAWeakDeepReflectorUpToTheSeaFloorsGrey) {
    // A signed trace: a strong sea floor at row 20, a reflector 50 times weaker at row 150.
    std::vector<std::vector<float>> traces(4, std::vector<float>(200, 0.0f));
    for (auto& t : traces) {
        t[20] = 10000;
        t[150] = 200;
        for (int r = 0; r < 200; ++r) t[r] += (r % 2 ? 1.0f : -1.0f);  // a little noise
    }
    const WindowSamples w = columnsOf(traces);
    DisplaySettings s;
    const GreyBitmap plain = displayIndices(w, true, s, 1);
    s.agcWindowMs = 41;
    const GreyBitmap gained = displayIndices(w, true, s, 1);
    // Without gain the deep reflector is near white; with it, as dark as the sea floor.
    EXPECT_GT(plain.at(0, 150), 240);
    EXPECT_LT(gained.at(0, 150), 10);
    EXPECT_LT(gained.at(0, 20), 10);
    EXPECT_EQ(plain.width, gained.width);
    EXPECT_EQ(plain.height, gained.height);
}

TEST(DisplayIndices, GainWindowsAreCheckedAsTheUserGivesThem) {
    for (double ok : {0.0, 0.5, 250.0, 10000.0}) EXPECT_TRUE(checkAgcWindow(ok)) << ok;
    for (double bad : {-1.0, 10000.5, double(NAN), double(INFINITY)}) {
        const auto r = checkAgcWindow(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_NE(r.error().find("gain window"), std::string::npos);
    }
}
