/*
 * Runs the built ordovik command-line tool through the shell and checks its decode subcommand from
 * outside. Its float samples are compared with those opj_decompress gives for the same level and
 * region, and its PNG with its PGM read back through ImageMagick. For bad arguments and files it
 * must give the expected exit status, print a message and leave no output. Each test builds its
 * input with buildOrdovikFile in a fresh temporary directory, and tests that need an external tool
 * skip when haveTool cannot find it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

const std::string kOrdovik = std::string(ORDOVIK_BINARY_DIR) + "/src/cli/ordovik";

bool haveTool(const char* name) {
    // The shell builtin command -v exits 0 only when the name resolves; its output and errors are
    // discarded, so only the exit status counts.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

using test::readFile;

// Sends stdout and stderr to a file in a new temporary directory of its own, so the text can be
// read even when the command fails. Returns -1 when std::system could not run the shell, and
// otherwise the exit code taken by WEXITSTATUS.
int run(const std::string& command, std::string* output = nullptr) {
    const std::string log = test::makeTempDir("ordovik-run-") + "/out.txt";
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
    if (output) *output = readFile(log);
    return status == -1 ? -1 : WEXITSTATUS(status);
}

TEST(DecodeCommand, WritesTheSamplesOpjDecompressDecodesForTheSameRegionAndLevel) {
    if (!haveTool("opj_decompress")) GTEST_SKIP() << "opj_decompress is not installed";
    const std::string dir = test::makeTempDir("ordovik-decode-");
    struct Case {
        const char* name;
        bool lossless;
        int tile;
        int level;
        int x, y, w, h;
    };
    const std::vector<Case> cases = {
        {"53-single", true, 0, 1, 13, 7, 101, 55},
        {"53-tiled", true, 32, 2, 31, 33, 97, 61},
        {"97-single", false, 0, 0, 5, 3, 77, 41},
        {"97-tiled", false, 32, 3, 0, 0, 150, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::OrdovikFileParams p;
        p.image.width = 150;
        p.image.height = 90;
        p.image.levels = 4;
        p.image.lossless = c.lossless;
        p.image.tileWidth = p.image.tileHeight = c.tile;
        p.significantBits = 16;
        p.transformGain = 32767.0 / 32768.0;  // amplitudes equal the integer samples
        const std::string file = dir + "/" + c.name + ".jp2";
        test::buildOrdovikFile(file, p);

        const std::string ours = dir + "/" + c.name + ".f32";
        std::string printed;
        // The region is given as x, y, width and height, and the .f32 output holds 4-byte floats.
        // What the tool printed is shown if it fails.
        ASSERT_EQ(run(kOrdovik + " decode " + file + " --level " + std::to_string(c.level) +
                          " --region " + std::to_string(c.x) + " " + std::to_string(c.y) + " " +
                          std::to_string(c.w) + " " + std::to_string(c.h) + " --out " + ours,
                      &printed),
                  0)
            << printed;
        const std::string theirs = dir + "/" + c.name + ".rawl";
        std::string log;
        // opj_decompress takes -r as the number of levels to discard and -d as the corners
        // x0,y0,x1,y1, so the width and height are turned into end coordinates.
        ASSERT_EQ(
            run("opj_decompress -i " + file + " -o " + theirs + " -r " + std::to_string(c.level) +
                    " -d " + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                    std::to_string(c.x + c.w) + "," + std::to_string(c.y + c.h),
                &log),
            0)
            << log;
        const int d = c.level;
        // ceilShift(a) is ceil(a / 2^d), and the region's far edges are clipped to the 150 x 90
        // image before reducing. For 53-tiled at d = 2, x 31..128 gives 8..32, a width of 24, and
        // y 33..94 clips to 33..90, giving 9..23 and a height of 14.
        auto ceilShift = [d](int a) { return (a + (1 << d) - 1) >> d; };
        const int w = ceilShift(std::min(c.x + c.w, 150)) - ceilShift(c.x);
        const int h =
            ceilShift(std::min(c.y + c.h, 90)) - ceilShift(c.y);  // 53-tiled runs past the bottom
        // The tool must print the reduced size in the form "W x H".
        EXPECT_NE(printed.find(std::to_string(w) + " x " + std::to_string(h)), std::string::npos)
            << printed;

        const std::string a = readFile(ours), b = readFile(theirs);
        // Our file holds 4 bytes per sample and the reference 2, so each size check also proves
        // the window's dimensions.
        ASSERT_EQ(a.size(), static_cast<std::size_t>(w) * h * 4);
        ASSERT_EQ(b.size(), static_cast<std::size_t>(w) * h * 2);
        int mismatches = 0;
        for (int i = 0; i < w * h; ++i) {
            float f;
            std::memcpy(&f, a.data() + 4 * i, 4);
            // Reference samples are read as little-endian signed 16-bit words, and our floats in
            // the machine's byte order. With the unit transform gain each float must equal its
            // integer exactly.
            const auto s =
                static_cast<std::int16_t>(static_cast<std::uint8_t>(b[2 * i]) |
                                          (static_cast<std::uint8_t>(b[2 * i + 1]) << 8));
            mismatches += f != static_cast<float>(s);
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(DecodeCommand, WritesAPngThatReadsBackAsItsPgm) {
    if (!haveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string dir = test::makeTempDir("ordovik-png-");
    test::OrdovikFileParams p;
    p.image.width = 123;
    p.image.height = 77;
    const std::string file = dir + "/line.jp2";
    test::buildOrdovikFile(file, p);
    // The same window is written twice, once as PNG and once as PGM, with the format chosen by the
    // output extension.
    for (const char* ext : {".png", ".pgm"})
        ASSERT_EQ(run(kOrdovik + " decode " + file + " --level 0 --region 3 4 101 55 --out " + dir +
                      "/w" + ext),
                  0);
    // ImageMagick reads the PNG and writes it again as an 8-bit PGM, so the two PGMs can be
    // compared byte for byte.
    ASSERT_EQ(run("convert " + dir + "/w.png -depth 8 " + dir + "/back.pgm"), 0);
    const std::string ours = readFile(dir + "/w.pgm"), back = readFile(dir + "/back.pgm");
    // The window 3..104 by 4..59 lies inside the 123 x 77 image, so each file ends in 101 x 55
    // one-byte pixels after a header that makes it longer.
    ASSERT_GT(ours.size(), 101u * 55u);
    // Compare the pixels; headers may differ in whitespace.
    EXPECT_EQ(ours.substr(ours.size() - 101 * 55), back.substr(back.size() - 101 * 55));
}

TEST(DecodeCommand, RefusesBadUsageAndBadFilesWithoutLeavingOutput) {
    const std::string dir = test::makeTempDir("ordovik-bad-");
    test::OrdovikFileParams p;
    const std::string file = dir + "/line.jp2";
    test::buildOrdovikFile(file, p);
    std::ofstream(dir + "/text.jp2") << "hello";
    struct Case {
        std::string args;
        int status;
    };
    // Status 2 is expected for usage errors: an unsupported extension, malformed or zero option
    // values, a missing option value or a missing --out. Status 1 is expected for the text file,
    // the absent file and the region at x 5000.
    const std::vector<Case> cases = {
        {file + " --out " + dir + "/a.bmp", 2},
        {file + " --level x --out " + dir + "/a.png", 2},
        {file + " --region 1 2 3 --out " + dir + "/a.png", 2},
        {file + " --max-memory 0 --out " + dir + "/a.png", 2},
        {file + " --threads 0 --out " + dir + "/a.png", 2},
        {file + " --threads --out " + dir + "/a.png", 2},
        {file, 2},
        {dir + "/text.jp2 --out " + dir + "/a.png", 1},
        {dir + "/absent.jp2 --out " + dir + "/a.png", 1},
        {file + " --region 5000 0 10 10 --out " + dir + "/a.png", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(run(kOrdovik + " decode " + c.args, &out), c.status) << out;
        // Every failure must print a message, and since every case targets a.png, none may leave
        // that file behind.
        EXPECT_FALSE(out.empty());
        EXPECT_FALSE(std::filesystem::exists(dir + "/a.png"));
    }
    EXPECT_EQ(run(kOrdovik + " decode --help"), 0);
}

}  // namespace
}  // namespace ov
