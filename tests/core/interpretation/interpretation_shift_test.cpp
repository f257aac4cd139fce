/*
 * Checks shiftInterpretation, which moves a horizon record's time values by a static correction
 * and stores the running total in the record. It also checks storedStaticCorrection and
 * initialShift, which read that correction back. Pick times, point-marker ytime and both frame
 * time limits move; x values and break flags stay put. The stored value is the negated total:
 * after shifts totalling 20, -20 is stored.
 */
#include <gtest/gtest.h>

#include "interpretation/interpretation_document.h"
#include "interpretation/interpretation_shift.h"
#include "viewer/section_extent.h"

using namespace ov;

// The first call moves everything by 25, so -100 becomes -75 and the frame range -300..-10 becomes
// -275..15.
TEST(InterpretationShift, MovesPicksMarkersAndSectionsWithTheSectionAndStoresTheCorrection) {
    InterpretationDocument doc("line.jp2");
    doc.AddHorizon({"A", "", "", 0xFFFF0000}, utcNow());
    doc.horizons()[0].picks = {{false, -100, 1}, {true, -100, 1}, {false, -120.5, 7}};
    doc.group().pointmarkers.push_back({});
    doc.group().pointmarkers[0].ytime = -40;
    doc.group().pointmarkers[0].xtime = 3;
    doc.group().framedescription.push_back({});
    doc.group().framedescription[0].ytimemin = -300;
    doc.group().framedescription[0].ytimemax = -10;

    shiftInterpretation(doc.horizon_master, 25, 25);
    const auto& picks = doc.horizons()[0].picks;
    EXPECT_EQ(picks[0], (horizonpick{false, -75, 1}));
    EXPECT_EQ(picks[1], (horizonpick{true, -75, 1}));
    EXPECT_EQ(picks[2], (horizonpick{false, -95.5, 7}));
    EXPECT_EQ(doc.group().pointmarkers[0].ytime, -15);
    EXPECT_EQ(doc.group().pointmarkers[0].xtime, 3);
    EXPECT_EQ(doc.group().framedescription[0].ytimemin, -275);
    EXPECT_EQ(doc.group().framedescription[0].ytimemax, 15);
    // The file reopens at the shift: the stored correction gives it back.
    EXPECT_EQ(initialShift(JPEG2000_SEGY{}, storedStaticCorrection(doc.horizon_master)), 25);

    // A second shift stores the total and moves by the change only.
    shiftInterpretation(doc.horizon_master, -5, 20);
    // The second call moves by -5 (-75 to -80) and stores -20 for the new total of 20.
    EXPECT_EQ(doc.horizons()[0].picks[0].y, -80);
    EXPECT_EQ(storedStaticCorrection(doc.horizon_master), -20);
}

// A record without any group gets one created to hold the correction.
TEST(InterpretationShift, GivesARecordWithoutGroupOneWithTheCorrection) {
    horizontoplevel record;
    shiftInterpretation(record, 10, 10);
    ASSERT_EQ(record.group.size(), 1u);
    EXPECT_EQ(storedStaticCorrection(record), -10);
}
