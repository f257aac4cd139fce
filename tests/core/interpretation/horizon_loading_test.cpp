/*
 * Tests for opening the interpretation stored with a file. upgradeLoadedDocument converts old
 * documents, which hold x values as day numbers, into trace positions using the header's start
 * time, end time and trace count; oadate_to_tracenumber does the scaling. OpenHorizonData reads
 * the first hxml box of a file and upgrades it. When the box cannot be read, it falls back to a
 * new document with loadProblem set.
 */
#include "interpretation/horizon_loading.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "container/xml_codec.h"
#include "core/container/box_bytes.h"
#include "navigation/timestamp.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kStart = 636564574000000000;  // 2018-03-12T13:56:40
// One hour after kStart, so the line spans 3600 seconds over kTraces traces.
constexpr std::int64_t kEnd = kStart + 3600ll * DateTime::ticksPerSecond;
constexpr std::uint32_t kTraces = 177;
// s and e are the line's ends as day numbers, the form in which old documents store x.
const double s = toOaDate(kStart), e = toOaDate(kEnd);

JPEG2000_SEGY header(std::int64_t start = kStart, std::int64_t end = kEnd) {
    JPEG2000_SEGY h;
    auto& box = h.FileInfo.emplace().bounding_box.emplace();
    box.starttime = {start, DateTime::Zone::Utc, 0};
    box.endtime = {end, DateTime::Zone::Utc, 0};
    box.number_of_traces = kTraces;
    return h;
}

// An old document: a tie-line record but no version, x values as given.
horizontoplevel oldDocument(std::vector<double> pickXs, std::vector<double> markerXs = {},
                            std::vector<std::pair<double, double>> frames = {}) {
    horizongroup g;
    g.tieline.emplace();
    horizon h;
    // Every pick gets time -10; only x matters to these tests.
    for (double x : pickXs) h.picks.push_back({false, -10, x});
    g.horizons.push_back(h);
    for (double x : markerXs) {
        horizongroupPointmarkers m;
        m.xtime = x;
        g.pointmarkers.push_back(m);
    }
    for (auto [lo, hi] : frames) {
        horizongroupFramedescription f;
        f.xtimemin = lo;
        f.xtimemax = hi;
        g.framedescription.push_back(f);
    }
    horizontoplevel t;
    t.group.push_back(g);
    return t;
}

// Flattens the first group's x values in the order the upgrade walks them: picks of each horizon,
// then point markers, then each section's start and end.
std::vector<double> xs(const horizontoplevel& t) {
    std::vector<double> out;
    const auto& g = t.group.front();
    for (const auto& h : g.horizons)
        for (const auto& p : h.picks) out.push_back(p.x);
    for (const auto& m : g.pointmarkers) out.push_back(m.xtime);
    for (const auto& f : g.framedescription) {
        out.push_back(f.xtimemin);
        out.push_back(f.xtimemax);
    }
    return out;
}

TEST(HorizonLoading, OldDayNumbersBecomeTracePositionsUntilTheFirstValueOutsideTheLine) {
    const double last = kTraces - 1, mid = (s + e) / 2;
    // The scale last / (e - s) maps s to 0 and e to trace 176, so mid lands half way along.
    const double midTrace = oadate_to_tracenumber(mid, s, last / (e - s), kTraces);
    // A document with a tie-line and no version is treated as old. Values are converted in walk
    // order until the first one outside s..e. Values before it stay converted, while it and all
    // later ones stay as day numbers. A section is checked on its start only, and its end is
    // clamped to the last trace. A header whose start equals its end converts nothing.
    const struct {
        const char* what;
        horizontoplevel document;
        JPEG2000_SEGY header;
        std::vector<double> after;
        std::optional<std::string> version;
    } cases[] = {
        {"picks at starttime and endtime become 0 and N - 1",
         oldDocument({s, e}),
         header(),
         {0, last},
         std::nullopt},
        {"picks, then markers, then both ends of sections",
         oldDocument({s}, {mid}, {{s, e}}),
         header(),
         {0, midTrace, 0, last},
         std::nullopt},
        {"a first pick before starttime converts nothing",
         oldDocument({s - 1e-3, e}, {mid}),
         header(),
         {s - 1e-3, e, mid},
         std::nullopt},
        {"the walk stops at the first value outside, keeping what it converted",
         oldDocument({s, e + 1e-3, s}, {mid}),
         header(),
         {0, e + 1e-3, s, mid},
         std::nullopt},
        {"a section is tested on its start only; its end stays inside the line",
         oldDocument({}, {}, {{s, e + 1}}),
         header(),
         {0, last},
         std::nullopt},
        {"a file without times converts nothing",
         oldDocument({s}),
         header(kStart, kStart),
         {s},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = c.document;
        upgradeLoadedDocument(doc, c.header);
        EXPECT_EQ(xs(doc), c.after);
        EXPECT_EQ(doc.group.front().version, c.version);
    }
}

TEST(HorizonLoading, ADocumentWithoutTieLineGetsOneAndVersionTwoAndIsNotConverted) {
    auto doc = oldDocument({s, e});
    // Without a tie-line the document is not converted. It gains a tie-line whose
    // static_correctionmsec is 0 and version 2.0, and its values stay as they were.
    doc.group.front().tieline.reset();
    upgradeLoadedDocument(doc, header());
    ASSERT_TRUE(doc.group.front().tieline);
    EXPECT_EQ(doc.group.front().tieline->static_correctionmsec, 0);
    EXPECT_EQ(doc.group.front().version, "2.0");
    EXPECT_EQ(xs(doc), (std::vector<double>{s, e}));

    // A document already at version 2.0 is left unconverted as well.
    auto current = oldDocument({s});
    current.group.front().version = "2.0";
    upgradeLoadedDocument(current, header());
    EXPECT_EQ(xs(current), std::vector<double>{s});
}

TEST(HorizonLoading, TheConversionIsClampedToTheTraceRange) {
    // The result is (x - start) * scale, clamped below at 0: (30 - 10) * 2 = 40 and (59.75 - 10) *
    // 2 = 99.5. A result of N or more, here (60 - 10) * 2 = 100, becomes N - 1. Values between N -
    // 1 and N are kept.
    EXPECT_EQ(oadate_to_tracenumber(9, 10, 2, 100), 0);
    EXPECT_EQ(oadate_to_tracenumber(30, 10, 2, 100), 40);
    EXPECT_EQ(oadate_to_tracenumber(59.75, 10, 2, 100), 99.5);  // below N stays
    EXPECT_EQ(oadate_to_tracenumber(60, 10, 2, 100), 99);       // N or more: N - 1
}

class HorizonLoadingFile : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, removed with everything in it afterwards.
    void SetUp() override { dir_ = test::makeTempDir("ordovik-load-"); }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const test::BoxBytes& b) {
        const std::string path = dir_ + "/f.jp2";
        b.writeTo(path);
        return path;
    }
    // A signature followed by jp2c and sxml boxes, with no hxml box.
    static test::BoxBytes file() {
        return std::move(test::BoxBytes().signature().box("jp2c", "codestream").box("sxml", "s"));
    }
    std::string dir_;
};

TEST_F(HorizonLoadingFile, AFileWithoutHxmlGivesTheNewDocument) {
    const auto path = write(file());
    const auto d = OpenHorizonData(path, header());
    // Without an hxml box the result equals a fresh document for the path, with no problem
    // reported and nothing to save.
    EXPECT_EQ(d.horizon_master, InterpretationDocument(path).horizon_master);
    EXPECT_FALSE(d.loadProblem);
    EXPECT_FALSE(d.hasUnsavedEdits());
}

TEST_F(HorizonLoadingFile, TheFirstHxmlBoxIsReadUpgradedAndAllItsGroupsKept) {
    auto first = oldDocument({s, e});
    // The second group is not converted: it must come back equal to what was written, day numbers
    // included.
    first.group.push_back(oldDocument({s}).group.front());  // a second group, carried as it is
    auto second = oldDocument({1, 2});
    second.group.front().version = "2.0";
    // Two hxml boxes: only the first is used, so the second one's x values 1 and 2 must not
    // appear.
    const auto path = write(file()
                                .box("hxml", gzipCompress(toXmlDocument(first)))
                                .box("hxml", gzipCompress(toXmlDocument(second))));
    const auto d = OpenHorizonData(path, header());
    EXPECT_FALSE(d.loadProblem);
    ASSERT_EQ(d.horizon_master.group.size(), 2u);
    // The second pick, stored at e, became the last trace, 176.
    EXPECT_EQ(d.horizons()[0].picks[1].x, kTraces - 1);
    EXPECT_EQ(d.horizon_master.group[1], first.group[1]);
}

TEST_F(HorizonLoadingFile, AnUnreadableBoxGivesANewDocumentThatSaysWhy) {
    // The explicit length keeps the embedded zero byte in the first payload; the second payload is
    // stored without gzip.
    const struct {
        const char* what;
        std::string payload;
    } cases[] = {
        {"broken gzip data", std::string("\x1F\x8B\x08\x00garbage", 12)},
        {"malformed XML", "<horizon_x0020_top_x0020_level"},
        {"another root", gzipCompress("<something/>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = write(file().box("hxml", c.payload));
        const auto d = OpenHorizonData(path, header());
        ASSERT_TRUE(d.loadProblem);
        // The message names the hxml box, and the document falls back to a fresh one.
        EXPECT_NE(d.loadProblem->find("hxml"), std::string::npos) << *d.loadProblem;
        EXPECT_EQ(d.horizon_master, InterpretationDocument(path).horizon_master);
    }
    // A missing file is also reported through loadProblem.
    const auto missing = OpenHorizonData(dir_ + "/missing.jp2", header());
    EXPECT_TRUE(missing.loadProblem);
}

}  // namespace
}  // namespace ov
