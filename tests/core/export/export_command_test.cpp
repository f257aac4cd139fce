/*
 * Runs the built ordovik binary's export subcommand on a small generated file in a temporary
 * folder, then checks its exit status, its standard output and the files it leaves behind. The
 * fixture skips every test when the binary is absent. It builds a 16 by 16 file that holds one
 * horizon group with two picks. It also puts "export" in front of every argument list, so each
 * test passes only what follows the subcommand.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ordovik_file_builder.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(test::ordovikBinary())) GTEST_SKIP() << "ordovik not built";
        dir_ = test::makeTempDir("ordovik-export-");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string makeFile(const std::string& name) {
        test::OrdovikFileParams p;
        p.image.width = 16;
        p.image.height = 16;
        horizongroup g;
        g.tieline.emplace();
        g.version = "2.0";
        horizon h;
        h.horizon_name = "floor";
        // Picks are listed as {line break, y, x}, the same order the fixture's pick helper uses,
        // so these sit at traces 2 and 9 of the 16.
        h.picks = {{false, -5, 2}, {false, -6, 9}};
        g.horizons.push_back(h);
        p.hxml.emplace();
        p.hxml->group.push_back(g);
        const std::string path = dir_ + "/" + name;
        test::buildOrdovikFile(path, p);
        return path;
    }
    test::ProgramRun run(std::vector<std::string> args) {
        // The program runs with dir_ as its working directory.
        args.insert(args.begin(), "export");
        return test::runProgram(test::ordovikBinary(), args, dir_);
    }

    std::string dir_;
};

TEST_F(ExportCommand, PrintsEveryFileWrittenAndExportsTheOtherFilesWhenOneCannotBeRead) {
    const std::string file = makeFile("line.2011.jp2");
    const fs::path out = fs::path(dir_) / "layers";
    fs::create_directories(out);
    const test::ProgramRun r =
        run({file, dir_ + "/missing.jp2", "--dir", out.string(), "--layers", "nav,horizons"});
    // One unreadable input makes the whole run exit with 1, yet the readable file is still
    // exported in full.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.jp2"), std::string::npos);
    for (const char* suffix : {"_nav", "_hor"})
        for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"}) {
            // The dot in the input's stem becomes an underscore: line.2011.jp2 gives line_2011.
            // Each requested layer then adds its suffix, and each suffix is written with all five
            // shapefile extensions.
            const fs::path f = out / (std::string("line_2011") + suffix + ext);
            EXPECT_TRUE(fs::exists(f)) << f;
            // Each written path is printed on a line of its own.
            EXPECT_NE(r.out.find(f.string() + "\n"), std::string::npos) << f;
        }
}

TEST_F(ExportCommand, WritesOneGeoPackageOrKmlFile) {
    const std::string file = makeFile("line.jp2");
    for (const std::string format : {"gpkg", "kml"}) {
        const test::ProgramRun r = run({file, "--dir", dir_, "--format", format});
        EXPECT_EQ(r.status, 0) << r.err;
        // One file holds every layer and takes the input's stem, so the output is exactly that one
        // path followed by a newline.
        EXPECT_EQ(r.out, dir_ + "/line." + format + "\n");
    }
}

TEST_F(ExportCommand, WrongUsageGivesStatusTwoAndHelpGivesZero) {
    const std::string file = makeFile("line.jp2");
    // Each of these lists must be refused as wrong usage with nothing printed: no file, a zero
    // segment, an unknown layer, zone 61, an unknown format and a bare --horizons.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {file, "--segment", "0"},
        {file, "--layers", "nav,roads"},
        {file, "--zone", "61"},
        {file, "--format", "dxf"},
        {file, "--horizons"},
    };
    for (const auto& args : wrong) {
        const test::ProgramRun r = run(args);
        // The last argument labels any failure; the empty list gets an empty label.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.back());
        EXPECT_TRUE(r.out.empty());
    }
    const test::ProgramRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: ordovik export FILE..."), std::string::npos);
}

}  // namespace
}  // namespace ov
