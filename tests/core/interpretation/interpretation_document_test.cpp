/*
 * Unit tests of InterpretationDocument, the in-memory horizon document for one image file, and of
 * the conversions between colour text and ARGB values. They check the default group of a new
 * document, how added horizons are named and coloured, and that delete/insert and label edits undo
 * exactly. They also check that the revision and the saved mark track unsaved edits.
 */
#include "interpretation/interpretation_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

// One fixed creation time for every added horizon, so time fields can be compared exactly.
const DateTime createdAt{638000000000000000, DateTime::Zone::Utc, 0};

// "?" stands in for a horizon without a name, so a missing name shows up in a failure message.
std::vector<std::string> names(const InterpretationDocument& d) {
    std::vector<std::string> out;
    for (const auto& h : d.horizons()) out.push_back(h.horizon_name.value_or("?"));
    return out;
}

TEST(InterpretationDocument, ANewDocumentIsTheDefaultGroupOfItsFile) {
    InterpretationDocument d("/data/line 7.jp2");
    ASSERT_EQ(d.horizon_master.group.size(), 1u);
    EXPECT_EQ(d.group().sourceordovikfile, "/data/line 7.jp2");
    EXPECT_EQ(d.group().groupname, "Default Group");
    EXPECT_EQ(d.group().version, "2.0");
    ASSERT_TRUE(d.group().tieline);
    EXPECT_EQ(*d.group().tieline, tieLines{});
    EXPECT_TRUE(d.horizons().empty());
    EXPECT_FALSE(d.hasUnsavedEdits());
    // A stored document without any group gets the same first group.
    EXPECT_EQ(InterpretationDocument("/a.jp2", horizontoplevel{}).horizon_master,
              InterpretationDocument("/a.jp2").horizon_master);
}

// A label is given as {name, description, mapper, ARGB}. An empty name becomes "horizon N", where
// N is the horizon's index. Colours are stored as signed 32-bit text: 0xFF0000FF is 4278190335,
// and minus 2^32 that gives -16776961.
TEST(InterpretationDocument, AddedHorizonsAreNamedByIndexWhenTheNameBoxIsEmpty) {
    InterpretationDocument d("/a.jp2");
    d.AddHorizon({"Reflector", "a description", "me", 0xFF0000FF}, createdAt);
    d.AddHorizon({}, createdAt);
    d.AddHorizon({}, createdAt);
    EXPECT_EQ(names(d), (std::vector<std::string>{"Reflector", "horizon 1", "horizon 2"}));
    const auto& h = d.horizons()[0];
    EXPECT_EQ(h.color, "-16776961");  // opaque blue
    EXPECT_EQ(h.description, "a description");
    EXPECT_EQ(h.mapper, "me");
    EXPECT_EQ(h.datecreated, createdAt);
    EXPECT_TRUE(h.datecreatedSpecified);
    EXPECT_EQ(h.datemodified, createdAt);
    EXPECT_TRUE(h.picks.empty());
    EXPECT_EQ(d.horizons()[1].color, "-65536");  // red at start
    EXPECT_TRUE(d.hasUnsavedEdits());
}

// markSaved comes first, so the final unsaved check depends on the pick edit and the delete/insert
// after it. The pick added to C at index 2 must move to index 1 once A is removed.
TEST(InterpretationDocument, DeletingAHorizonKeepsTheOthersInOrderWithTheirUnsavedPicks) {
    InterpretationDocument d("/a.jp2");
    for (const char* n : {"A", "B", "C", "D"}) d.AddHorizon({n}, createdAt);
    d.markSaved();
    d.applyPickSplice(2, *addPick(d.horizons()[2].picks, 5, -5, {}));
    const horizon removed = d.removeHorizon(0);
    EXPECT_EQ(removed.horizon_name, "A");
    EXPECT_EQ(names(d), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(d.horizons()[1].picks.size(), 1u);
    // The undo puts it back where it was.
    d.insertHorizon(0, removed);
    EXPECT_EQ(names(d), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(d.hasUnsavedEdits());
}

// editHorizon returns the previous label. Passing it to setHorizonLabel must restore the horizon
// field for field, including the untouched mapper.
TEST(InterpretationDocument, EditChangesColourNameAndDescriptionAndItsUndoPutsThemBack) {
    InterpretationDocument d("/a.jp2");
    d.AddHorizon({"A", "old", "mapper"}, createdAt);
    const horizon before = d.horizons()[0];
    const HorizonLabel old = d.editHorizon(0, 0xFF00FF00, "", "new");
    EXPECT_EQ(d.horizons()[0].horizon_name, "A");  // an empty name box keeps the name
    EXPECT_EQ(d.horizons()[0].description, "new");
    EXPECT_EQ(d.horizons()[0].color, "-16711936");
    EXPECT_EQ(d.horizons()[0].mapper, "mapper");
    d.editHorizon(0, 0xFF00FF00, "B", "new");
    EXPECT_EQ(d.horizons()[0].horizon_name, "B");
    d.setHorizonLabel(0, old);
    EXPECT_EQ(d.horizons()[0], before);
}

TEST(InterpretationDocument, EditsCountAsUnsavedUntilTheNextSave) {
    InterpretationDocument d("/a.jp2");
    d.AddHorizon({"A"}, createdAt);
    d.markSaved();
    EXPECT_FALSE(d.hasUnsavedEdits());
    const auto splice = *addPick(d.horizons()[0].picks, 1, 1, {});
    d.applyPickSplice(0, splice);
    EXPECT_TRUE(d.hasUnsavedEdits());
    const auto r = d.revision();
    // A revert still advances the revision: the revision counts changes, not content, so the undo
    // registers as a change.
    d.revertPickSplice(0, splice);
    EXPECT_GT(d.revision(), r);
    d.markSaved();
    EXPECT_FALSE(d.hasUnsavedEdits());
}

// Text is read as a signed or unsigned 32-bit number, so -65536 and 4294901760 both mean
// 0xFFFF0000. Text that is not a number, or is out of the 32-bit range such as 99999999999, falls
// back to opaque black.
TEST(InterpretationDocument, ColoursReadAsStoredWithFallbacksForMissingOrBrokenTexts) {
    const struct {
        std::optional<std::string> text;
        std::uint32_t argb;
    } cases[] = {
        {"-65536", 0xFFFF0000},      {"-16776961", 0xFF0000FF}, {"0", 0},
        {"4294901760", 0xFFFF0000},  // written unsigned by some other tool
        {std::nullopt, 0},           // no colour: fully transparent
        {"red", 0xFF000000},         // not a number: black, so the line is seen
        {"99999999999", 0xFF000000},
    };
    for (const auto& c : cases) {
        horizon h;
        h.color = c.text;
        EXPECT_EQ(horizonColor(h), c.argb) << c.text.value_or("(none)");
    }
    // Writing always uses the signed form.
    EXPECT_EQ(colorText(0xFFFF0000), "-65536");
}

}  // namespace
}  // namespace ov
