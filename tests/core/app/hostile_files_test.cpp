#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/hostile_files.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Every command and the viewer's frame mode on every small hostile file, under caps that a
// blow-up or a hang would break: the status the file calls for (never 0 on a broken file, never
// a signal), the failure's text, the warning's. scripts/hostile-files-test runs the same table
// with the large files too and measures each run's peak memory.
TEST(HostileFiles, EveryCommandEndsAsTheFileCallsForUnderTimeAndMemoryCaps) {
    const std::string viewer = ORDOVIK_BINARY_DIR "/src/gui/ordovik-viewer";
    if (!fs::exists(test::ordovikBinary())) GTEST_SKIP() << "ordovik not built";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    constexpr long kAddressSpaceKiB = 4L << 20;  // 4 GiB: the viewer maps much it never uses
    constexpr int kSeconds = 120;
    const std::string dir = test::makeTempDir("ordovik-hostile-");
    for (const auto& f : test::hostileFiles()) {
        if (f.large) continue;
        const std::string path = dir + "/" + f.name;
        f.write(path);
        for (const auto& c : test::hostileCommands()) {
            if (c.viewer && !fs::exists(viewer)) continue;
            SCOPED_TRACE(f.name + " " + c.name);
            std::vector<std::string> args;
            for (const auto& a : c.args)
                args.push_back(a == "FILE" ? path : a == "OUT.png" ? dir + "/out.png" : a);
            const auto run = test::runProgramCapped(c.viewer ? viewer : test::ordovikBinary(), args,
                                                    dir, kAddressSpaceKiB, kSeconds);
            const test::Expect expect = test::expectFor(f, c);
            if (expect == test::Expect::Any) {
                EXPECT_LE(run.status, 1) << run.err;
            } else {
                EXPECT_EQ(run.status, expect == test::Expect::Ok ? 0 : 1) << run.err;
            }
            if (run.status == 1) {
                EXPECT_NE(run.err, "");
                const std::string failure = test::failureFor(f, c);
                if (expect == test::Expect::Fail && !failure.empty()) {
                    EXPECT_NE(run.err.find(failure), std::string::npos) << run.err;
                }
            }
            const std::string warning = test::warningFor(f, c);
            if (run.status == 0 && !warning.empty()) {
                EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
            }
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ov
