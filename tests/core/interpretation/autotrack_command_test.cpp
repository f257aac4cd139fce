/*
 * Runs the ordovik autotrack subcommand as a separate program and checks the trace,twt CSV on
 * stdout, the seed and stop summary on stderr, the options, the static correction and --save into
 * a named horizon. The suite's files are written once in SetUpTestSuite: a line with one reflector
 * at row 60 + 0.25 x, a 7-row fault at trace 250 and light noise, and a blank 20-by-50 line
 * without reflectors. Usage mistakes end with status 2, failures to read or track end with status
 * 1, and neither writes to stdout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "support/run_program.h"
#include "synthetic_line.h"

namespace ov {
namespace {

using test::SyntheticLine;

struct Command : ::testing::Test {
    // Runs once before the suite's first test; the static inline members keep the paths and the
    // line for every test and for truth checks.
    static void SetUpTestSuite() {
        dir = test::makeTempDir("ordovik-autotrack-cli-");
        line.reflectors.push_back({[](int x) { return 60 + 0.25 * x; }, 0.6});
        line.faultTrace = 250;
        line.faultThrow = 7;
        line.noise = 0.04;
        file = dir + "/line.jp2";
        line.write(file);
        blank = dir + "/blank.jp2";
        SyntheticLine nothing;
        nothing.traces = 20;
        nothing.rows = 50;
        nothing.write(blank);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
    static test::ProgramRun run(const std::vector<std::string>& args) {
        return test::runProgram(test::ordovikBinary(), args, dir);
    }
    // The CSV rows: trace index and time.
    static std::vector<std::pair<int, double>> rows(const std::string& csv) {
        std::istringstream in(csv);
        std::string header, row;
        std::getline(in, header);
        EXPECT_EQ(header, "trace,twt");
        std::vector<std::pair<int, double>> out;
        while (std::getline(in, row)) {
            const auto comma = row.find(',');
            // Each data line is split at its first comma into trace and time; stoi and stod throw
            // on a line that holds no number.
            out.emplace_back(std::stoi(row.substr(0, comma)), std::stod(row.substr(comma + 1)));
        }
        return out;
    }
    static inline std::string dir, file, blank;
    static inline SyntheticLine line;
};

TEST_F(Command, PrintsThePicksAsCsvAndWhereAndWhyEachSideStopped) {
    // Rows are 1 ms apart from 0 ms: a click at 86 ms on trace 100 (the reflector at 85 ms).
    const auto r = run({"autotrack", file, "--seed", "100", "86"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto picks = rows(r.out);
    // The fault at trace 250 stops the right side, so the picks are traces 0 to 249.
    ASSERT_EQ(picks.size(), 250u);  // traces 0 to 249, up to the fault
    for (std::size_t i = 0; i < picks.size(); ++i) {
        ASSERT_EQ(picks[i].first, int(i));
        EXPECT_NEAR(picks[i].second, line.truth(0, int(i)), 1.0) << "trace " << i;
    }
    const auto seed = r.err.find("seed: trace 100 at ");
    ASSERT_NE(seed, std::string::npos) << r.err;
    // 19 is the length of "seed: trace 100 at ", so stod reads the snapped seed time, which must
    // be within 0.5 ms of 85.
    EXPECT_NEAR(std::stod(r.err.substr(seed + 19)), 85, 0.5);
    EXPECT_NE(r.err.find("left: trace 0, edge of the line"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("right: trace 249, fault: fault at trace 250"), std::string::npos)
        << r.err;
}

TEST_F(Command, TakesTheEventWindowsThresholdAndTraceLimit) {
    const double trough = line.troughOffset();
    const auto r =
        run({"autotrack", file, "--seed", "100", std::to_string(85 + trough), "--event", "trough",
             "--window", "3", "--threshold", "0.8", "--length", "15", "--max-traces", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto picks = rows(r.out);
    ASSERT_EQ(picks.size(), 11u);
    EXPECT_EQ(picks.front().first, 95);
    for (const auto& [trace, twt] : picks) EXPECT_NEAR(twt, line.truth(0, trace) + trough, 1.0);
    EXPECT_NE(r.err.find("maximum traces reached"), std::string::npos) << r.err;
}

TEST_F(Command, TimesIncludeTheStaticCorrectionTheViewerShiftsTheSectionBy) {
    SyntheticLine shifted = line;
    test::OrdovikFileParams p;  // the same line with a stored static correction of 12.5 ms
    p.image.width = line.traces;
    p.image.height = line.rows;
    p.image.levels = 3;
    // Same samples as the suite's line; only the stored static correction differs.
    p.image.sampleAt = [&shifted](int x, int y) { return shifted.sample(x, y); };
    p.traces.sampleIntervalUs = 1000;
    horizontoplevel doc;
    doc.group.emplace_back();
    doc.group.front().version = "2.0";
    doc.group.front().tieline = tieLines{};
    doc.group.front().tieline->static_correctionmsec = 12.5;
    p.hxml = doc;
    const std::string corrected = dir + "/corrected.jp2";
    test::buildOrdovikFile(corrected, p);
    // The seed time includes the correction: 85 + 12.5 = 97.5 ms at trace 100.
    const auto r = run({"autotrack", corrected, "--seed", "100", "97.5", "--max-traces", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& [trace, twt] : rows(r.out))
        EXPECT_NEAR(twt, line.truth(0, trace) + 12.5, 0.3) << "trace " << trace;
}

// The CSV of `ordovik horizons --csv` as (horizon, x, y) for the picks of horizon `name`.
std::vector<std::pair<double, double>> savedPicks(const std::string& csv, const std::string& name) {
    std::istringstream in(csv);
    std::string row;
    std::getline(in, row);
    std::vector<std::pair<double, double>> out;
    while (std::getline(in, row)) {
        std::vector<std::string> f;
        std::istringstream cells(row);
        for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
        // Only rows with exactly six cells and a second cell equal to name are taken, with cells 3
        // and 4 as x and y.
        if (f.size() == 6 && f[1] == name) out.emplace_back(std::stod(f[3]), std::stod(f[4]));
    }
    return out;
}

TEST_F(Command, SaveStoresThePicksIntoTheNamedHorizonAndATrackAgainReplacesItsRange) {
    const std::string copy = dir + "/saved.jp2";
    // A copy, so saving leaves the suite's shared file unchanged for the other tests.
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    auto r = run({"autotrack", copy, "--seed", "100", "86", "--max-traces", "20", "--save",
                  "--horizon", "Reflector A"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 20 traces per side plus the seed: traces 80 to 120.
    EXPECT_NE(r.err.find("saved 41 picks into horizon Reflector A of"), std::string::npos) << r.err;
    auto listed = run({"horizons", "--csv", copy});
    ASSERT_EQ(listed.status, 0) << listed.err;
    auto picks = savedPicks(listed.out, "Reflector A");
    ASSERT_EQ(picks.size(), 41u);
    // Stored y is the negated time, so -y is compared with the truth.
    for (const auto& [x, y] : picks) EXPECT_NEAR(-y, line.truth(0, int(x)), 1.0) << x;

    // A second track of the same horizon further right joins it; its range is replaced.
    r = run({"autotrack", copy, "--seed", "130", "93", "--max-traces", "20", "--save", "--horizon",
             "Reflector A"});
    ASSERT_EQ(r.status, 0) << r.err;
    picks = savedPicks(run({"horizons", "--csv", copy}).out, "Reflector A");
    // The second track covers traces 110 to 150; its overlap with 80 to 120 is replaced, not
    // duplicated, giving 80 to 150.
    ASSERT_EQ(picks.size(), 71u);  // traces 80 to 150, each once
    for (std::size_t i = 0; i < picks.size(); ++i) EXPECT_EQ(picks[i].first, 80.0 + double(i));

    // Without a name, a new horizon.
    r = run({"autotrack", copy, "--seed", "100", "86", "--max-traces", "2", "--save"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 2 per side plus the seed gives 5 picks; without --horizon a new horizon named "horizon 1" is
    // made.
    EXPECT_NE(r.err.find("saved 5 picks into horizon horizon 1 of"), std::string::npos) << r.err;

    r = run({"autotrack", copy, "--seed", "1", "5", "--horizon", "A"});
    // --horizon without --save is a usage error.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--horizon names where --save stores"), std::string::npos) << r.err;
}

TEST_F(Command, RefusesWrongUsageAndSaysWhyItCannotTrack) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"autotrack", file}, 2, "--seed TRACE TWT is required"},
        {{"autotrack", "--seed", "1", "2"}, 2, "no file given"},
        {{"autotrack", file, "--seed", "1"}, 2, "--seed needs a trace index"},
        {{"autotrack", file, "--seed", "-1", "5"}, 2, "--seed needs a trace index"},
        {{"autotrack", file, "--seed", "1", "5", "--event", "valley"},
         2,
         "--event needs peak, trough, zero-up or zero-down"},
        {{"autotrack", file, "--seed", "1", "5", "--threshold", "2"},
         2,
         "--threshold needs a number from -1 to 1"},
        {{"autotrack", file, "--seed", "1", "5", "--window", "0"}, 2, "--window needs a time"},
        {{"autotrack", file, "--seed", "1", "5", "--bogus"}, 2, "unknown option '--bogus'"},
        {{"autotrack", file, file, "--seed", "1", "5"}, 2, "give one FILE"},
        {{"autotrack", file, "--seed", "400", "5"}, 1, "trace 400 is not on the line"},
        {{"autotrack", blank, "--seed", "10", "25"},
         1,
         "no peak within 10 ms of 25 ms at trace 10"},
        {{"autotrack", dir + "/missing.jp2", "--seed", "1", "5"}, 1, "missing.jp2"},
    };
    for (const auto& c : cases) {
        // The last argument tells the cases apart in failure output.
        SCOPED_TRACE(c.args.back());
        const auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No case prints CSV, whether it failed on usage or on tracking.
        EXPECT_EQ(r.out, "");
    }
    const auto help = run({"autotrack", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: ordovik autotrack FILE --seed TRACE TWT"), std::string::npos);
}

}  // namespace
}  // namespace ov
