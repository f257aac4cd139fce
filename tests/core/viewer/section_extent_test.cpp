/*
 * Tests the functions that turn a section's header record into chart registration points and keep
 * a time shift in the interpretation document. sectionExtent spans x from trace 1 to the trace
 * count and y from the negated minimum to the negated maximum time, after adding a static
 * correction. For sidescan lines it spans symmetrically about zero and ignores the correction.
 * storeShift writes a shift as the opposite static correction into the first group's tie-line
 * record, and storedStaticCorrection reads it back, so relevelledExtent, sectionExtent and
 * initialShift agree after a reopen. repairFirstTraceTime and takeTraceCountFromImage correct
 * header fields in place.
 */
#include <gtest/gtest.h>

#include "viewer/section_extent.h"

using namespace ov;

namespace {

// Builds the smallest record these functions read: a bounding box with trace count and time
// limits, and `headers` default-constructed trace headers.
JPEG2000_SEGY header(std::uint32_t traces, std::int32_t tmin, std::int32_t tmax,
                     std::size_t headers = 3) {
    JPEG2000_SEGY h;
    // Each level is an optional that has to be emplaced before the next one can be reached through
    // ->.
    h.FileInfo.emplace();
    h.FileInfo->bounding_box.emplace();
    h.FileInfo->bounding_box->number_of_traces = traces;
    h.FileInfo->bounding_box->minimum_trace_time = tmin;
    h.FileInfo->bounding_box->maximum_trace_time = tmax;
    h.FileInfo->input_file_contents.emplace();
    h.FileInfo->input_file_contents->segy_contents.emplace();
    h.FileInfo->input_file_contents->segy_contents->binary_trace.resize(headers);
    return h;
}

// Returns a reference so that tests change the record's trace headers in place.
std::vector<BinaryTrace>& traces(JPEG2000_SEGY& h) {
    return h.FileInfo->input_file_contents->segy_contents->binary_trace;
}

}  // namespace

TEST(SectionExtent, OrdinaryLinesSpanNegatedTimesShiftedByTheStaticCorrection) {
    const auto h = header(500, 10, 410);
    // With no correction, 500 traces over 10 to 410 ms give x from 1 to 500 and y from -10 to
    // -410. With a correction of 25 the times become 35 and 435, so y runs from -35 to -435.
    const RegistrationPoints p = sectionExtent(h, 0);
    EXPECT_DOUBLE_EQ(p.x0, 1);
    EXPECT_DOUBLE_EQ(p.y0, -10);
    EXPECT_DOUBLE_EQ(p.x1, 500);
    EXPECT_DOUBLE_EQ(p.y1, -410);
    const RegistrationPoints c = sectionExtent(h, 25);
    EXPECT_DOUBLE_EQ(c.y0, -35);
    EXPECT_DOUBLE_EQ(c.y1, -435);
}

TEST(SectionExtent, SidescanLinesSpanSymmetricallyAndIgnoreTheStaticCorrection) {
    auto h = header(500, 0, 300);
    // A trace id code of 25 on the first trace header is what makes isSidescan true here.
    traces(h)[0].trace_id_code = 25;
    ASSERT_TRUE(isSidescan(h));
    // 0 to 300 ms spans 300, so y runs from +150 to -150, and the correction of 25 has no effect.
    const RegistrationPoints p = sectionExtent(h, 25);
    EXPECT_DOUBLE_EQ(p.y0, 150);
    EXPECT_DOUBLE_EQ(p.y1, -150);
}

TEST(StoredStaticCorrection, ComesFromTheFirstGroupsTieLinesOrIsZero) {
    // The result is 0 with no groups, with groups but no tie-line, and when only a later group has
    // one; only group 0's tie-line is read.
    horizontoplevel doc;
    EXPECT_EQ(storedStaticCorrection(doc), 0);
    doc.group.resize(2);
    EXPECT_EQ(storedStaticCorrection(doc), 0);
    doc.group[1].tieline.emplace().static_correctionmsec = 7;
    EXPECT_EQ(storedStaticCorrection(doc), 0);
    doc.group[0].tieline.emplace().static_correctionmsec = 12.5;
    EXPECT_EQ(storedStaticCorrection(doc), 12.5);
}

TEST(RepairFirstTraceTime, CopiesTheSecondTracesTimeOnlyWhenTheFirstHasNoYear) {
    struct Case {
        std::size_t headers;
        std::uint16_t year0, year1;
        bool repaired;
        const char* why;
    };
    // A repair needs at least 3 trace headers, a first trace with year 0 and a second trace with a
    // non-zero year; each other case leaves the record as it was.
    const Case cases[] = {
        {3, 0, 2018, true, "first empty, second dated"},
        {2, 0, 2018, false, "fewer than 3 traces"},
        {3, 2017, 2018, false, "first already dated"},
        {3, 0, 0, false, "second empty too"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The trace count equals the number of headers, so the 2-header case is also a 2-trace
        // section.
        auto h = header(c.headers, 0, 100, c.headers);
        auto& t = traces(h);
        t[0].year_data_recorded = c.year0;
        t[0].hr = 1;
        // Resetting the second header means only the fields set below differ from default.
        t[1] = BinaryTrace{};
        t[1].year_data_recorded = c.year1;
        t[1].day = 71;
        t[1].hr = 13;
        t[1].min = 56;
        t[1].sec = 40;
        t[1].msec = 250;
        // Kept to show that a refused repair leaves the bounding box start time untouched.
        const auto before = h.FileInfo->bounding_box->starttime;
        // The return value says whether the repair happened. When it does, all six time fields are
        // copied to the first trace and the start time is recomputed from them.
        EXPECT_EQ(repairFirstTraceTime(h), c.repaired);
        if (c.repaired) {
            EXPECT_EQ(t[0].year_data_recorded, 2018);
            EXPECT_EQ(t[0].day, 71);
            EXPECT_EQ(t[0].hr, 13);
            EXPECT_EQ(t[0].min, 56);
            EXPECT_EQ(t[0].sec, 40);
            EXPECT_EQ(t[0].msec, 250);
            // 2018-03-12 13:56:40.250: 736764 days after 0001-01-01 (as .NET counts them).
            const std::int64_t expected = 736764LL * DateTime::ticksPerDay +
                                          ((13 * 60 + 56) * 60 + 40) * DateTime::ticksPerSecond +
                                          250 * 10000;
            EXPECT_EQ(h.FileInfo->bounding_box->starttime.ticks, expected);
        } else {
            // The first trace's hour stays 1, so nothing was copied.
            EXPECT_EQ(t[0].hr, 1);
            EXPECT_EQ(h.FileInfo->bounding_box->starttime, before);
        }
    }
}

TEST(SectionExtent, AStoredShiftReopensWhereTheAppliedShiftShowedTheSection) {
    // The relevel shift moves the section up; the file keeps the opposite static correction.
    const auto h = header(400, 0, 400);
    // For each shift, relevelledExtent gives y0 = shift - 0 and y1 = shift - 400. Storing the
    // shift and reading it back gives the correction -shift, and sectionExtent with that
    // correction yields the same points. For example, shift 50 is stored as -50, and y0 = -(0 -
    // 50) = 50.
    for (double shift : {50.0, -12.25, 0.0, 9999.5}) {
        SCOPED_TRACE(shift);
        const RegistrationPoints applied = relevelledExtent(h, shift);
        EXPECT_DOUBLE_EQ(applied.y0, shift - 0);
        EXPECT_DOUBLE_EQ(applied.y1, shift - 400);
        horizontoplevel doc;
        storeShift(doc, shift);
        const double c = storedStaticCorrection(doc);
        EXPECT_EQ(sectionExtent(h, c), applied);
        // Reopened, the relevel window starts at the shift that was saved.
        EXPECT_DOUBLE_EQ(initialShift(h, c), shift);
    }
    // +50 ms on a section of 0 to 400 ms: from 50 ms above zero to 350 ms below it.
    const RegistrationPoints p = relevelledExtent(h, 50);
    EXPECT_DOUBLE_EQ(p.y0, 50);
    EXPECT_DOUBLE_EQ(p.y1, -350);

    // The shift goes into the first group's tie-line record, beside what is there.
    horizontoplevel doc;
    // Two groups, with only the first holding a tie-line, show that storeShift writes into group 0
    // and keeps that record's other fields.
    doc.group.resize(2);
    doc.group[0].tieline.emplace().filename = "ties.txt";
    storeShift(doc, 8);
    EXPECT_EQ(doc.group[0].tieline->filename, "ties.txt");
    EXPECT_DOUBLE_EQ(doc.group[0].tieline->static_correctionmsec, -8);
    EXPECT_FALSE(doc.group[1].tieline);
}

TEST(SectionExtent, ASidescanLineIsShiftedWithoutLosingItsSymmetricSpan) {
    auto h = header(300, 0, 100);
    traces(h)[0].trace_id_code = 25;
    // A sidescan line's starting shift is 0 whatever correction is stored.
    EXPECT_DOUBLE_EQ(initialShift(h, 40), 0);
    // 0 to 100 ms gives ±50. A shift of 10 moves both ends up by 10, to 60 and -40, keeping the
    // 100 ms span.
    const RegistrationPoints p = relevelledExtent(h, 0);
    EXPECT_DOUBLE_EQ(p.y0, 50);
    EXPECT_DOUBLE_EQ(p.y1, -50);
    const RegistrationPoints s = relevelledExtent(h, 10);
    EXPECT_DOUBLE_EQ(s.y0, 60);
    EXPECT_DOUBLE_EQ(s.y1, -40);
}

TEST(SectionExtent, TheImagesColumnsAreTheTracesWhenTheHeaderSaysOtherwise) {
    struct Case {
        std::uint32_t said;
        std::int32_t width;
        bool warned;
    };
    // Counts above, far above and below the image width of 40 all give a warning, and an equal
    // count gives none. In every case the header count becomes 40, so the extent ends at x = 40.
    for (const Case c : {Case{4294967295u, 40, true}, Case{100000, 40, true}, Case{30, 40, true},
                         Case{40, 40, false}}) {
        SCOPED_TRACE(c.said);
        auto h = header(c.said, 0, 100);
        const auto warning = takeTraceCountFromImage(h, c.width);
        EXPECT_EQ(warning.has_value(), c.warned);
        if (warning) {
            EXPECT_EQ(*warning, "the header record gives " + std::to_string(c.said) +
                                    " traces (number_of_traces), but the image has 40 columns, "
                                    "one per trace: the image's 40 traces are shown");
        }
        EXPECT_EQ(h.FileInfo->bounding_box->number_of_traces, 40u);
        EXPECT_DOUBLE_EQ(sectionExtent(h, 0).x1, 40);
    }
}
