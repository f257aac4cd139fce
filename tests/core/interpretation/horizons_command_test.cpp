/*
 * Runs the built ordovik program as a child process against small generated image files, to check
 * the "horizons" listing command and the "xml FILE hxml --write" command that replaces the stored
 * interpretation document. The fixture builds each file in a fresh temporary directory and runs
 * the program there. It reads a file's stored document back by running the xml command and parsing
 * what that prints. The tests cover the table and CSV listings, the automatic bottom pick, gzip
 * input, the upgrade of old documents and the refusals. Every refusal must leave the file's bytes
 * exactly as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "container/xml_codec.h"
#include "core/container/box_bytes.h"
#include "navigation/timestamp.h"
#include "support/ordovik_file_builder.h"
#include "support/run_program.h"
#include "support/test_data.h"
#include "support/unprivileged.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Builds a horizon with a fixed UTC modification time, so listings that print times stay the same
// from run to run. Picks are written {line_break, y, x}: {false, -12.5, 1} is x 1, y -12.5.
horizon named(const std::string& name, std::vector<horizonpick> picks) {
    horizon h;
    h.horizon_name = name;
    h.picks = std::move(picks);
    h.datemodified = {638000000000000000, DateTime::Zone::Utc, 0};
    return h;
}

// Wraps the horizons in one group with an empty tie line and version "2.0". A write stores the
// document in this form, so tests can compare it with what they read back.
horizontoplevel documentWith(std::vector<horizon> horizons) {
    horizongroup g;
    g.tieline.emplace();
    g.version = "2.0";
    g.horizons = std::move(horizons);
    horizontoplevel t;
    t.group.push_back(g);
    return t;
}

class HorizonCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the binary there is nothing to run, so the test is skipped rather than failed.
        if (!fs::exists(test::ordovikBinary())) GTEST_SKIP() << "ordovik not built";
        dir_ = test::makeTempDir("ordovik-horizons-");
    }
    void TearDown() override {
        std::error_code ec;
        // Owner permissions are restored first, because the read-only test takes them away and
        // remove_all could not delete the files without them. Errors are collected in ec and
        // ignored.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    // Each call gets its own name (line0.jp2, line1.jp2, ...) from n_. A nonzero waterDepth is
    // what gives the file the automatic bottom pick tested below.
    std::string makeFile(std::optional<horizontoplevel> hxml, double waterDepth = 0) {
        test::OrdovikFileParams p;
        p.image.width = 16;
        p.image.height = 16;
        p.hxml = std::move(hxml);
        p.traces.waterDepth = waterDepth;
        p.traces.waterDepthStep = 0;
        const std::string path = dir_ + "/line" + std::to_string(n_++) + ".jp2";
        test::buildOrdovikFile(path, p);
        return path;
    }
    std::string writeText(const std::string& name, const std::string& text) {
        // The text is written through BoxBytes as raw bytes, so gzip data passes through
        // unchanged.
        test::BoxBytes().raw(text).writeTo(dir_ + "/" + name);
        return dir_ + "/" + name;
    }
    test::ProgramRun run(std::vector<std::string> args) {
        return test::runProgram(test::ordovikBinary(), args, dir_);
    }
    // Reads the hxml box through the program itself. On a failure it returns an empty document, so
    // the caller's comparisons fail instead of dereferencing a bad result.
    horizontoplevel stored(const std::string& path) {
        const auto r = run({"xml", path, "hxml"});
        EXPECT_EQ(r.status, 0) << r.err;
        auto doc = fromXmlDocument<horizontoplevel>(r.out);
        EXPECT_TRUE(doc.ok()) << doc.error();
        return doc.ok() ? *doc : horizontoplevel{};
    }
    std::string dir_;
    int n_ = 0;
};

// The name holds a comma and quotes to exercise CSV quoting: the field is wrapped in quotes and
// inner quotes are doubled. The colour text -65536 is the signed form of ARGB 0xFFFF0000, shown as
// #FFFF0000. The second horizon has no created time and no colour, so both columns show "-".
TEST_F(HorizonCommands, HorizonsListsTheHorizonsAndTheirPicksAsCsv) {
    auto first =
        named("Reflector, \"top\"", {{false, -12.5, 1}, {true, -12.5, 1}, {false, 1e-05, 2.25}});
    first.color = "-65536";
    first.datecreated = first.datemodified;
    first.datecreatedSpecified = true;
    const auto path = makeFile(documentWith({first, named("empty", {})}));

    const auto table = run({"horizons", path});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out,
              "horizon   picks  colour     created               modified              name\n"
              "      0       3  #FFFF0000  2022-09-28T22:13:20Z  2022-09-28T22:13:20Z  "
              "Reflector, \"top\"\n"
              "      1       0  -          -                     2022-09-28T22:13:20Z  empty\n");

    // The CSV has one row per pick rather than per horizon, so "empty" adds no rows. Lines end in
    // CRLF, and 1e-05 prints as 1E-05.
    const auto csv = run({"horizons", "--csv", path});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "horizon,name,pick,x,y,break\r\n"
              "0,\"Reflector, \"\"top\"\"\",0,1,-12.5,false\r\n"
              "0,\"Reflector, \"\"top\"\"\",1,1,-12.5,true\r\n"
              "0,\"Reflector, \"\"top\"\"\",2,2.25,1E-05,false\r\n");
    EXPECT_EQ(csv.err, "");
}

// The file has no hxml box but has a water depth of 20, so the listing shows a generated "Bottom
// pick" as horizon 0. The CSV run notes on stderr that it is not stored. The byte comparison at
// the end proves that neither run wrote to the file.
TEST_F(HorizonCommands, HorizonsShowsTheAutomaticBottomPickButDoesNotWriteIt) {
    const auto path = makeFile(std::nullopt, 20);
    const std::string before = test::readFile(path);
    const auto table = run({"horizons", path});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("Bottom pick\n(horizon 0 is the automatic bottom pick"),
              std::string::npos)
        << table.out;
    const auto csv = run({"horizons", "--csv", path});
    EXPECT_NE(csv.out.find("0,Bottom pick,1,16,"), std::string::npos) << csv.out;
    EXPECT_NE(csv.err.find("not stored in the file"), std::string::npos);
    EXPECT_EQ(test::readFile(path), before);
}

// Status 1 marks input that cannot be read and status 2 a usage error. A file with no hxml box is
// not an error and lists nothing.
TEST_F(HorizonCommands, HorizonsExplainsWhatItCannotRead) {
    const auto noHxml = makeFile(std::nullopt);
    auto damaged = makeFile(std::nullopt);
    // Appends a second hxml box holding text that is not XML, giving a file whose document cannot
    // be read.
    test::BoxBytes().raw(test::readFile(damaged)).box("hxml", "<broken").writeTo(damaged);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"horizons", noHxml}, 0, ""},
        {{"horizons", damaged}, 1, "hxml box cannot be read"},
        {{"horizons", dir_ + "/missing.jp2"}, 1, "missing.jp2"},
        {{"horizons"}, 2, "give exactly one file"},
        {{"horizons", "--tsv", noHxml}, 2, "--tsv"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The help text documents the CSV header row.
    EXPECT_NE(run({"horizons", "--help"}).out.find("horizon,name,pick,x,y,break"),
              std::string::npos);
}

// Writes the same document twice, as plain XML and gzip-compressed, over a file that already has a
// document. The version is cleared before writing and must come back as "2.0".
TEST_F(HorizonCommands, WriteStoresTheDocumentAsASaveDoesFromPlainOrGzipXml) {
    const auto path = makeFile(documentWith({named("old", {{false, -1, 1}})}));
    auto doc = documentWith({named("A", {{false, -3, 2}}), named("B", {})});
    doc.group[0].version.reset();  // upgraded on the way in, stored as 2.0
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        const std::string xml = toXmlDocument(doc);
        const auto docPath = writeText("doc.xml", gzip ? gzipCompress(xml) : xml);
        const auto r = run({"xml", path, "hxml", "--write", docPath});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        auto back = stored(path);
        ASSERT_EQ(back.group.size(), 1u);
        EXPECT_EQ(back.group[0].version, "2.0");
        // Every horizon is compared with horizons[0]'s time because named gives them all the same
        // one. Copying it back, and clearing the version below, lets the whole document be
        // compared with ==.
        for (auto& h : back.group[0].horizons) {
            EXPECT_NE(h.datemodified, doc.group[0].horizons[0].datemodified);  // stamped now
            EXPECT_EQ(h.datemodified.zone, DateTime::Zone::Utc);
            h.datemodified = doc.group[0].horizons[0].datemodified;
        }
        back.group[0].version.reset();
        EXPECT_EQ(back, doc);
    }
    const auto boxes = run({"boxes", path});
    EXPECT_EQ(boxes.status, 0);
    // find and rfind agree only if "hxml" occurs once, so a write replaces the box instead of
    // appending another.
    EXPECT_EQ(boxes.out.rfind("\"hxml\""), boxes.out.find("\"hxml\""));  // one, the last
}

// A document without a version stores pick x as OLE automation day numbers (toOaDate). Picks at
// the start and end times of the line's bounding box must become traces 0 and 15, the first and
// last of the 16-trace image. The header is built with the same width as makeFile uses, so its
// times match the file's.
TEST_F(HorizonCommands, WriteUpgradesAnOldDocumentSoItsDayNumbersBecomeTraces) {
    const auto path = makeFile(std::nullopt);
    test::OrdovikFileParams p;
    p.image.width = 16;
    const auto header = test::makeHeaderRecord(p);
    const auto& box = *header.FileInfo->bounding_box;
    const double s = toOaDate(box.starttime.ticks), e = toOaDate(box.endtime.ticks);
    auto doc = documentWith({named("old", {{false, -1, s}, {false, -2, e}})});
    doc.group[0].version.reset();
    const auto r = run({"xml", path, "hxml", "--write", writeText("old.xml", toXmlDocument(doc))});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto written = stored(path);
    const auto& picks = written.group[0].horizons[0].picks;
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0].x, 0);
    EXPECT_EQ(picks[1].x, 15);
}

// Each case names the target file and the arguments after "xml FILE hxml". The cases cover text
// that is not XML, XML with another root, gzip magic bytes followed by garbage, a missing
// document, and a damaged target without --replace-unreadable. They also cover misused flags,
// which give status 2.
TEST_F(HorizonCommands, WriteRefusesWhatItCannotStoreAndLeavesTheFileUntouched) {
    const auto path = makeFile(documentWith({named("kept", {})}));
    auto damaged = makeFile(std::nullopt);
    test::BoxBytes().raw(test::readFile(damaged)).box("hxml", "<broken").writeTo(damaged);
    const auto good = writeText("good.xml", toXmlDocument(documentWith({named("new", {})})));
    const struct {
        std::string file;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {path,
         {"--write", writeText("bad.xml", "<horizon_x0020_top")},
         1,
         "is not an interpretation document"},
        {path,
         {"--write", writeText("other.xml", "<other/>")},
         1,
         "is not an interpretation document"},
        {path, {"--write", writeText("bad.gz", std::string("\x1F\x8B garbage", 10))}, 1, "bad.gz"},
        {path, {"--write", dir_ + "/missing.xml"}, 1, "missing.xml"},
        {damaged, {"--write", good}, 1, "--replace-unreadable"},
        {path, {"--write"}, 2, "--write needs DOC.xml"},
        {path, {"--raw", "--write", good}, 2, "without --raw"},
        {path, {"--replace-unreadable"}, 2, "goes with --write"},
    };
    for (const auto& c : cases) {
        // Labels the case by its first two arguments, so a failure shows which case it was.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const std::string before = test::readFile(c.file);
        std::vector<std::string> args = {"xml", c.file, "hxml"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(test::readFile(c.file), before);
    }
    // Only the hxml box accepts --write; asking for sxml is a usage error.
    const auto sxml = run({"xml", path, "sxml", "--write", good});
    EXPECT_EQ(sxml.status, 2);
    // Told to, it replaces the unreadable box.
    const auto forced = run({"xml", damaged, "hxml", "--write", good, "--replace-unreadable"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(stored(damaged).group[0].horizons[0].horizon_name, "new");
}

// The file is made read-only for an unprivileged child process. The document is made readable by
// others so the child can open it. The child runs in its own fully writable directory. The child's
// status and stderr come back as "status:err", so "1:" is the start of a status-1 result.
TEST_F(HorizonCommands, WriteToAReadOnlyFileSaysSoAndChangesNothing) {
    const auto path = makeFile(documentWith({named("kept", {})}));
    const auto good = writeText("good.xml", toXmlDocument(documentWith({named("new", {})})));
    const std::string before = test::readFile(path);
    test::makeReadOnlyForChild(dir_, path);
    fs::permissions(good, fs::perms::owner_read | fs::perms::others_read);
    const std::string outDir = test::makeTempDir("ordovik-horizons-out-");
    fs::permissions(outDir, fs::perms::all);
    auto err = test::inUnprivilegedChild([&] {
        const auto r =
            test::runProgram(test::ordovikBinary(), {"xml", path, "hxml", "--write", good}, outDir);
        return std::to_string(r.status) + ":" + r.err;
    });
    fs::remove_all(outDir);
    // An empty result means the child could not be started, so the test is skipped.
    if (!err) GTEST_SKIP() << "cannot run ordovik without write permission on the file";
    EXPECT_EQ(err->substr(0, 2), "1:");
    EXPECT_NE(err->find("the file is read-only; nothing was written"), std::string::npos) << *err;
    EXPECT_EQ(test::readFile(path), before);
}

}  // namespace
}  // namespace ov
