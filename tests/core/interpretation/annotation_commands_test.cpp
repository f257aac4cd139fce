/*
 * Runs the built ordovik program's markers and sections subcommands on small generated lines and
 * checks the CSV they print, their exit statuses and whether the file on disk changes. The helpers
 * build an hxml annotation document of point markers and frame descriptions, which
 * buildOrdovikFile stores in a numbered file inside the fixture's temporary directory. rows()
 * splits each output into records so that quoted fields keep their own line breaks. Every test is
 * skipped when the program binary is absent. The --auto tests also read the saved document back
 * through the xml subcommand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "container/xml_codec.h"
#include "navigation/navigation_store.h"
#include "support/ordovik_file_builder.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Only trace, x, y and comment are set, so lat and lon stay unspecified and the listing falls back
// to the position of the marker's trace, as for trace 3 listed at easting 500030.
horizongroupPointmarkers marker(std::int32_t trace, double x, double y,
                                std::optional<std::string> comment) {
    horizongroupPointmarkers m;
    m.tracenumber = trace;
    m.xtime = x;
    m.ytime = y;
    m.comment = std::move(comment);
    return m;
}

// A frame spans xtimemin..xtimemax and ytimemin..ytimemax; the sections listing maps the x ends to
// distances along the track.
horizongroupFramedescription section(double x0, double x1, double y0, double y1,
                                     std::optional<std::string> description) {
    horizongroupFramedescription s;
    s.xtimemin = x0;
    s.xtimemax = x1;
    s.ytimemin = y0;
    s.ytimemax = y1;
    s.description = std::move(description);
    return s;
}

// Wraps everything in a single group with an empty tieline and version "2.0", which is the shape
// the listings read from group 0.
horizontoplevel documentWith(std::vector<horizongroupPointmarkers> markers,
                             std::vector<horizongroupFramedescription> sections) {
    horizongroup g;
    g.tieline.emplace();
    g.version = "2.0";
    g.pointmarkers = std::move(markers);
    g.framedescription = std::move(sections);
    horizontoplevel t;
    t.group.push_back(g);
    return t;
}

// Records split at the CR LF that end them; a quoted field's own line breaks stay inside it.
std::vector<std::string> rows(const std::string& csv) {
    std::vector<std::string> out;
    std::string row;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        // A doubled quote inside a quoted field toggles twice, so the field stays quoted. For
        // example, "say ""hi""" stays quoted past each "" pair and closes only at its last quote.
        if (csv[i] == '"') quoted = !quoted;
        // compare with a length of 2 near the end of the string compares a shorter tail, which
        // never equals "\r\n", so the last character cannot read past the data.
        if (!quoted && csv.compare(i, 2, "\r\n") == 0) {
            out.push_back(row);
            row.clear();
            // Skips the LF as well, so neither byte of the record separator is copied into a row.
            ++i;
        } else {
            row += csv[i];
        }
    }
    // Anything still buffered here is a record with no CR LF after it; it is reported and not
    // returned.
    EXPECT_TRUE(row.empty()) << "the last record ends with CR LF";
    return out;
}

class AnnotationCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp also skips the test body and leaves dir_ empty.
        if (!fs::exists(test::ordovikBinary())) GTEST_SKIP() << "ordovik not built";
        dir_ = test::makeTempDir("ordovik-annotations-");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }
    std::string makeFile(test::OrdovikFileParams p) {
        // The counter gives every file made by one test its own name, so a second makeFile call
        // does not overwrite the first.
        const std::string path = dir_ + "/line" + std::to_string(n_++) + ".jp2";
        test::buildOrdovikFile(path, p);
        return path;
    }
    test::ProgramRun run(std::vector<std::string> args) {
        return test::runProgram(test::ordovikBinary(), args, dir_);
    }
    // A line of `traces` traces 10 m apart eastwards (projected navigation, so the distances
    // are exact), times 250 ms apart, two-way times 5 to 21 ms.
    static test::OrdovikFileParams eastwards(int traces) {
        test::OrdovikFileParams p;
        p.image.width = traces;
        p.image.height = 16;
        p.traces.coordinateUnits = 1;
        p.traces.coordinateScalar = 1;
        // Trace i lies at easting 500000 + 10 i, so trace 3 is 30 m from trace 0 and a 121-trace
        // line is 1200 m long.
        p.traces.positionAt = [](int i) { return std::pair{500000.0 + 10.0 * i, 4000000.0}; };
        p.traces.delayMs = 5;
        p.traces.sampleIntervalUs = 1000;
        return p;
    }
    std::string dir_;
    int n_ = 0;
};

// The marker with its own lat and lon is listed with them; the others take their trace's position
// and time. Times step 250 ms per trace, so trace 2 is 0.5 s after trace 0 and trace 3 is 0.75 s
// after it. Trace 1000 is off the 8-trace line and gets empty position and time. A null comment
// gives an empty last field, and comments holding commas, quotes or line breaks are quoted with
// their quotes doubled.
TEST_F(AnnotationCommands, MarkersAreListedWithTheirOwnOrTheirTracesPositionAndAwkwardComments) {
    auto p = eastwards(8);
    auto own = marker(2, 2.25, -10.5, "a, b");
    own.lat = 16.5;
    own.latSpecified = true;
    own.lon = -91.25;
    own.lonSpecified = true;
    p.hxml = documentWith(
        {own, marker(3, 3, -7, "say \"hi\""),
         marker(1000, 1000.4, -8, "line 1\nline 2\r\n\xC3\xBC\xC3\xB8 \xE2\x80\x94 end"),
         marker(0, 0, 0, std::nullopt)},
        {});
    const std::string path = makeFile(p);
    const auto r = run({"markers", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows(r.out),
              (std::vector<std::string>{
                  "index,trace_number,x,y,lat_or_northing,lon_or_easting,time,comment",
                  "0,2,2.25,-10.5,16.5,-91.25,2018-03-12T13:56:40.5,\"a, b\"",
                  "1,3,3,-7,4000000,500030,2018-03-12T13:56:40.75,\"say \"\"hi\"\"\"",
                  "2,1000,1000.4,-8,,,,\"line 1\nline 2\r\n\xC3\xBC\xC3\xB8 \xE2\x80\x94 end\"",
                  "3,0,0,0,4000000,500000,2018-03-12T13:56:40,",
              }));
}

TEST_F(AnnotationCommands, MarkersOfALineWithoutTimesHaveNoTime) {
    auto p = eastwards(4);
    // Without trace times the time column stays empty, while position still comes from the trace.
    p.traces.withTimes = false;
    p.hxml = documentWith({marker(1, 1, -6, "x")}, {});
    const auto r = run({"markers", makeFile(p)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows(r.out).at(1), "0,1,1,-6,4000000,500010,,x");
    const auto empty = run({"markers", makeFile(eastwards(4))});
    ASSERT_EQ(empty.status, 0) << empty.err;
    // The header row alone, for a file built without p.hxml.
    EXPECT_EQ(rows(empty.out).size(), 1u) << "a file without hxml box has no markers";
}

// The ends map to traces 10 m apart: 0..3 gives 0 and 30 m, and 1.5..2.5 lists both ends at 20 m,
// which is trace 2. A frame far beyond the 8 traces gets empty distances.
TEST_F(AnnotationCommands, SectionsAreListedWithTheDistancesOfTheirEnds) {
    auto p = eastwards(8);
    p.hxml =
        documentWith({}, {section(0, 3, -20, -5, "plain"),
                          section(1.5, 2.5, -19.75, -6, "comma, \"quote\"\r\nnew line \xC3\xA9"),
                          section(43500.25, 43500.75, -21, -5, std::nullopt)});
    const auto r = run({"sections", makeFile(p)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows(r.out),
              (std::vector<std::string>{
                  "index,xtimemin,xtimemax,ytimemin,ytimemax,distance_start_m,distance_end_m,"
                  "description",
                  "0,0,3,-20,-5,0,30,plain",
                  "1,1.5,2.5,-19.75,-6,20,20,\"comma, \"\"quote\"\"\r\nnew line \xC3\xA9\"",
                  "2,43500.25,43500.75,-21,-5,,,",
              }));
}

TEST_F(AnnotationCommands, AutoSectionsFollowTheTrackAfterTheExistingOnesAndAreSavedOnRequest) {
    // Traces 0..120 span 0..1200 m, so 500 m sections cover 0..50, 50..100 and a shorter last one,
    // 100..120.
    auto p = eastwards(121);  // 1200 m
    p.hxml = documentWith({}, {section(3, 9, -20, -5, "mine")});
    const std::string path = makeFile(p);
    const std::string before = test::readFile(path);

    const auto listed = run({"sections", "--auto", "500", path});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Existing sections come first with their own ranges. The generated ones follow with no
    // description and with y from -21 to -5.
    EXPECT_EQ(rows(listed.out),
              (std::vector<std::string>{
                  "index,xtimemin,xtimemax,ytimemin,ytimemax,distance_start_m,distance_end_m,"
                  "description",
                  "0,3,9,-20,-5,30,90,mine",
                  "1,0,50,-21,-5,0,500,",
                  "2,50,100,-21,-5,500,1000,",
                  "3,100,120,-21,-5,1000,1200,",
              }));
    EXPECT_EQ(test::readFile(path), before) << "without --save the file is only read";

    // 137.5 m is taken as 138 m: sections start at the first trace at or beyond 0, 138, 276...
    const auto odd = run({"sections", "--auto", "137.5", path});
    ASSERT_EQ(odd.status, 0) << odd.err;
    const auto oddRows = rows(odd.out);
    // A header row, the existing section and 9 generated sections starting at 0, 138, 276, ... and
    // 1104 m. Each starts at the first trace at or beyond its distance: 138 m gives trace 14 (140
    // m), and 1104 m gives trace 111 (1110 m), which runs to the last trace, 120.
    ASSERT_EQ(oddRows.size(), 2u + 9u);
    EXPECT_EQ(oddRows[2], "1,0,14,-21,-5,0,140,");
    EXPECT_EQ(oddRows[3], "2,14,28,-21,-5,140,280,");
    EXPECT_EQ(oddRows[10], "9,111,120,-21,-5,1110,1200,");

    const auto saved = run({"sections", "--auto", "500", "--save", path});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, listed.out);
    const auto again = run({"sections", path});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, listed.out);
    const auto xml = run({"xml", path, "hxml"});
    ASSERT_EQ(xml.status, 0) << xml.err;
    // Parses the stored hxml box returned by the xml subcommand, to check what --save actually
    // wrote.
    const auto doc = fromXmlDocument<horizontoplevel>(xml.out);
    ASSERT_TRUE(doc.ok()) << doc.error();
    const auto& stored = doc->group.at(0).framedescription;
    // One existing section and three generated ones.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[1].datecreated.zone, DateTime::Zone::Offset) << "made on the local clock";
    EXPECT_FALSE(stored[1].datecreated.isUnset());
}

TEST_F(AnnotationCommands, AutoRefusesDistancesTheNumberBoxRefusesAndZeroGeneratesNothing) {
    auto p = eastwards(20);
    const std::string path = makeFile(p);
    const std::string before = test::readFile(path);
    // The values include one just above the maximum, an empty string, a unit suffix and a valid
    // number (1e6) that is out of range. Each must give status 2, the range message and no CSV.
    for (const char* bad : {"-1", "100000.1", "abc", "nan", "inf", "", "5m", "1e6"}) {
        const auto r = run({"sections", "--auto", bad, "--save", path});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("0 to 100000"), std::string::npos) << bad << ": " << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(run({"sections", "--save", path}).status, 2) << "--save without --auto";
    EXPECT_EQ(run({"sections", "--auto"}).status, 2);
    // Zero is accepted but generates no section, so even with --save only the header is printed.
    const auto zero = run({"sections", "--auto", "0", "--save", path});
    EXPECT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(rows(zero.out).size(), 1u);
    const auto top = run({"sections", "--auto", "100000", path});
    EXPECT_EQ(top.status, 0) << top.err;
    EXPECT_EQ(rows(top.out).size(), 2u) << "one section over the whole line";
    // None of the runs above changed the file, including the refused ones with --save and the zero
    // run.
    EXPECT_EQ(test::readFile(path), before);
}

TEST_F(AnnotationCommands, ALineWithoutNavigationListsSectionsWithoutDistancesAndGeneratesNone) {
    auto p = eastwards(10);
    // Every trace at (0, 0) leaves the line without navigation, so no distance can be computed.
    p.traces.positionAt = [](int) { return std::pair{0.0, 0.0}; };
    p.hxml = documentWith({}, {section(1, 2, -9, -6, "kept")});
    const std::string path = makeFile(p);
    const auto r = run({"sections", "--auto", "500", "--save", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows(r.out).at(1), "0,1,2,-9,-6,,,kept");
    EXPECT_EQ(rows(r.out).size(), 2u);
    // Generation fails only with a note on stderr; the status is still 0 and the existing section
    // is listed without distances.
    EXPECT_NE(r.err.find("no sections generated"), std::string::npos) << r.err;
}

TEST_F(AnnotationCommands, ABadFileIsReportedWithStatusOne) {
    // Status 1 means an unreadable file, status 2 means wrong usage (no file given), and --help
    // exits with 0.
    EXPECT_EQ(run({"markers", dir_ + "/missing.jp2"}).status, 1);
    EXPECT_EQ(run({"sections", dir_ + "/missing.jp2"}).status, 1);
    EXPECT_EQ(run({"markers"}).status, 2);
    EXPECT_EQ(run({"markers", "--help"}).status, 0);
}

}  // namespace
}  // namespace ov
