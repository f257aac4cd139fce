/*
 * Exercises TieLineSet, which ties other JP2 lines to one reference line. Each added file is
 * classed as intersecting, without crossing, coincident or already listed, and each crossing is
 * stored with its two trace numbers and the added line's horizon times at its crossing trace. The
 * TieLineFiles fixture supplies the reference set and the line files (reference, lineA, lineB,
 * shortLine), and make() writes further ones into dir_. The tests check the stored record and the
 * marks drawn on the reference section. They also check refusals that leave the set unchanged,
 * damaged and old interpretations, and a reference whose track cannot be used.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "interpretation/tie_line_set.h"
#include "navigation/timestamp.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"
#include "tie_line_fixtures.h"

namespace ov {

namespace fs = std::filesystem;
using test::TieLineFiles;
using test::Vertices;

TEST_F(TieLineFiles, LinesAreAddedWithTheirCrossingsHorizonsAndMarks) {
    // referenceSet() builds the set from the fixture's reference file, so its name, the header's
    // file_name and its two-point track are checked before any line is added.
    TieLineSet set = referenceSet();
    EXPECT_EQ(set.referenceName(), "reference.jp2");
    EXPECT_EQ(set.store().filename, "synthetic.seg");  // file_name of the header record
    EXPECT_EQ(set.referenceTrack().points.size(), 2u);

    // addLine returns a result that is either the added line or a message: ASSERT_TRUE checks
    // success and error() gives the message; index counts intersecting lines only, so lineB gets
    // 1.
    auto a = set.addLine(lineA);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->status, AddLineStatus::Intersecting);
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(a->name, "a.jp2");
    EXPECT_FALSE(a->note);
    auto b = set.addLine(lineB);
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(b->index, 1);
    // shortLine has no crossing: it is reported but adds nothing to lines() or intersectinglines,
    // which both stay at two.
    auto s = set.addLine(shortLine);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->status, AddLineStatus::NoCrossing);

    ASSERT_EQ(set.store().intersectinglines.size(), 2u);
    ASSERT_EQ(set.lines().size(), 2u);
    EXPECT_EQ(set.lines()[1].name, "b.jp2");
    EXPECT_EQ(set.lines()[1].path, lineB);
    EXPECT_EQ(set.lines()[1].track.points.size(), 2u);
    const auto& crossingA = set.store().intersectinglines[0].lineintercepts.at(0);
    // Line A crosses the reference at its own trace 74 and the reference's trace 250.
    EXPECT_EQ(crossingA.tracenumberline, 74);
    EXPECT_EQ(crossingA.tracenumberreference, 250);
    ASSERT_EQ(crossingA.horizonIntercepts.size(), 2u);
    EXPECT_EQ(crossingA.horizonIntercepts[0].label, "sea floor, north");
    // The expected time is -20 plus 74 steps of -10/99, about -27.47; the second horizon is
    // expected at exactly -41.6.
    EXPECT_DOUBLE_EQ(crossingA.horizonIntercepts[0].twt, -20 + 74 * (-10.0 / 99));
    EXPECT_DOUBLE_EQ(crossingA.horizonIntercepts[1].twt, -41.6);
    const auto& crossingB = set.store().intersectinglines[1].lineintercepts.at(0);
    EXPECT_EQ(crossingB.tracenumberline, 50);
    EXPECT_EQ(crossingB.tracenumberreference, 700);
    // Line B carries no horizons, so its crossing has trace numbers but no horizon times.
    EXPECT_TRUE(crossingB.horizonIntercepts.empty());

    // The first crossing of the first line is labelled 0 and its trace on the other line; the
    // line runs across the whole section (8 samples of 66 us: 0 to 1 ms).
    const auto marks = set.marks(0);
    // marks(i) follows the index of intersecting lines: x is the reference trace 250, and the
    // label joins the line index with the line's trace 74; marks(2) is empty because only two
    // lines cross.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].label, "0 :  74");
    EXPECT_EQ(marks[0].x, 250);
    EXPECT_EQ(marks[0].top, 0);
    EXPECT_EQ(marks[0].bottom, -1);
    EXPECT_EQ(marks[0].intercepts.size(), 2u);
    EXPECT_EQ(set.marks(1)[0].label, "1 :  50");
    EXPECT_TRUE(set.marks(2).empty());
}

// The same file is refused by whatever path it is given; a different file with the same name
// in another folder, or whose name is part of a listed one, is a line of its own.
TEST_F(TieLineFiles, TheSameFileIsRefusedButNotAnotherOfTheSameName) {
    TieLineSet set = referenceSet();
    // xa crosses at x 250.3 and is added first, so lineA takes index 1 here.
    const std::string xa = make("xa.jp2", test::lineParams({{250.3, -60}, {250.3, 20}}, 99));
    ASSERT_EQ(set.addLine(xa)->status, AddLineStatus::Intersecting);
    ASSERT_EQ(set.addLine(lineA)->status, AddLineStatus::Intersecting);
    // The path reaches a.jp2 through "./" and "sub/.."; sub is created before the check so that
    // the path through it exists on disk.
    const std::string again = dir_ + "/./sub/../a.jp2";
    fs::create_directories(dir_ + "/sub");
    EXPECT_TRUE(set.isListed(again));
    EXPECT_EQ(set.addLine(again)->status, AddLineStatus::AlreadyListed);
    // other/a.jp2 shares the name a.jp2 but is a different file, crossing at x 300.3, so it is
    // added as index 2.
    const std::string otherA =
        make("other/a.jp2", test::lineParams({{300.3, -60}, {300.3, 20}}, 99));
    auto other = set.addLine(otherA);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, AddLineStatus::Intersecting);
    EXPECT_EQ(other->index, 2);
    ASSERT_EQ(set.store().intersectinglines.size(), 3u);
    // Its horizons are its own: the other a.jp2 has none.
    EXPECT_TRUE(set.store().intersectinglines[2].lineintercepts[0].horizonIntercepts.empty());
    // Index 1 is lineA, which still holds its own two horizon times.
    EXPECT_EQ(set.store().intersectinglines[1].lineintercepts[0].horizonIntercepts.size(), 2u);
}

TEST_F(TieLineFiles, ACoincidentLineIsListedAgainEachTimeItIsAdded) {
    TieLineSet set = referenceSet();
    // Adding the reference itself twice gives Coincident both times; coincident entries are not
    // de-duplicated and never enter intersectinglines.
    for (int i = 0; i < 2; ++i) {
        auto r = set.addLine(reference);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->status, AddLineStatus::Coincident);
    }
    EXPECT_EQ(set.coincidentNames(), (std::vector<std::string>{"reference.jp2", "reference.jp2"}));
    EXPECT_EQ(set.store().coincidentlines.size(), 2u);
    EXPECT_TRUE(set.store().intersectinglines.empty());
}

TEST_F(TieLineFiles, FilesThatCannotBeUsedAreNamedAndChangeNothing) {
    // Each file is paired by position with the reason its error must contain: plain has no header
    // record, nopos has every trace at 0, 0, geographic is built with the last lineParams argument
    // false, notes.jp2 is text and missing.jp2 does not exist.
    auto plain = test::lineParams({{250, -60}, {250, 20}}, 99);
    plain.withSxml = false;
    auto noPositions = test::lineParams({{0, 0}, {0, 0}}, 20);
    auto geographic = test::lineParams({{-91.6, 17.1}, {-91.6, 17.2}}, 20, false);
    const std::string text = dir_ + "/notes.jp2";
    std::ofstream(text) << "not a JP2 file\n";
    const std::string files[] = {make("plain.jp2", plain), make("nopos.jp2", noPositions),
                                 make("geographic.jp2", geographic), text, dir_ + "/missing.jp2"};
    const std::string why[] = {"plain JP2 file without header record",
                               "no trace carries a usable position", "cannot be compared",
                               "not a JP2 file", "no such file"};
    TieLineSet set = referenceSet();
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i]);
        auto r = set.addLine(files[i]);
        ASSERT_FALSE(r);
        // Each error must name the file and its reason; after all five refusals the store and
        // lines() stay empty.
        EXPECT_NE(r.error().find(files[i]), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(why[i]), std::string::npos) << r.error();
    }
    EXPECT_TRUE(set.store().intersectinglines.empty());
    EXPECT_TRUE(set.store().coincidentlines.empty());
    EXPECT_TRUE(set.lines().empty());
}

TEST_F(TieLineFiles, AnUnreadableInterpretationStillGivesTheCrossings) {
    auto p = test::lineParams({{250.3, -60}, {250.3, 20}}, 99);
    // A trailing hxml box holds XML that never closes; the line still ties, with a note naming the
    // file and no horizon times at its crossing.
    p.trailingBoxes.push_back({"hxml", "<horizon_x0020_top_x0020_level>not closed"});
    const std::string path = make("damaged.jp2", p);
    TieLineSet set = referenceSet();
    auto r = set.addLine(path);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->status, AddLineStatus::Intersecting);
    ASSERT_TRUE(r->note);
    EXPECT_NE(r->note->find(path), std::string::npos) << *r->note;
    EXPECT_TRUE(set.store().intersectinglines[0].lineintercepts.at(0).horizonIntercepts.empty());
}

// A document saved before trace positions kept its x values as day numbers; it is upgraded as
// the digitizer loads it, so its horizons are found at the crossing trace.
TEST_F(TieLineFiles, AnOldDocumentWithDayNumbersGivesItsHorizonsAtTheCrossing) {
    auto p = test::lineParams({{250.3, -60}, {250.3, 20}}, 99);
    const JPEG2000_SEGY header = test::makeHeaderRecord(p);
    const BoundingBox& box = *header.FileInfo->bounding_box;
    const double s = toOaDate(box.starttime.ticks), e = toOaDate(box.endtime.ticks);
    // dayOf spreads the start-to-end day numbers evenly over number_of_traces - 1 intervals, so
    // trace 0 gives s and the last trace gives e.
    auto dayOf = [&](double trace) { return s + trace * (e - s) / (box.number_of_traces - 1); };
    horizontoplevel doc = test::twoHorizons();
    // Clearing the version marks the document as one saved before trace positions, so the load
    // upgrades its day-number x values back to traces.
    doc.group[0].version.reset();
    doc.group[0].tieline.emplace();  // without one the load marks the document current
    for (horizon& h : doc.group[0].horizons)
        for (auto& pick : h.picks) pick.x = dayOf(pick.x);
    p.hxml = doc;
    const std::string path = make("old.jp2", p);
    TieLineSet set = referenceSet();
    auto r = set.addLine(path);
    ASSERT_TRUE(r) << r.error();
    const auto& intercepts =
        set.store().intersectinglines.at(0).lineintercepts.at(0).horizonIntercepts;
    ASSERT_EQ(intercepts.size(), 2u);
    // After the upgrade the times match the first test's values, within 1e-6 because the round
    // trip through day numbers is not exact.
    EXPECT_NEAR(intercepts[0].twt, -20 + 74 * (-10.0 / 99), 1e-6);
    EXPECT_NEAR(intercepts[1].twt, -41.6, 1e-6);
}

TEST_F(TieLineFiles, AReferenceWithoutATrackTiesNothingAndSaysWhy) {
    // Ten traces all at 5, 5 give no two distinct positions, so the reference track cannot be
    // used.
    JPEG2000_SEGY header = test::makeHeaderRecord(test::lineParams({{5, 5}, {5, 5}}, 10));
    TieLineSet set(header, "/data/still.jp2");
    ASSERT_TRUE(set.referenceProblem());
    EXPECT_NE(set.referenceProblem()->find("/data/still.jp2"), std::string::npos);
    auto r = set.addLine(lineA);
    ASSERT_FALSE(r);
    // Every added line is then refused with exactly the reference's problem, which names the
    // reference path.
    EXPECT_EQ(r.error(), *set.referenceProblem());
}

}  // namespace ov
