/*
 * Runs the built ordovik binary as a child process against one JP2 line file, to check how it
 * behaves when several readers, or a writer holding a lock, share that file. SetUp skips the test
 * when the binary is absent. Otherwise it creates a temporary folder and writes the
 * test::hostileBaseLine bytes there as line.jp2; TearDown removes the folder again. One test runs
 * concurrent `info` loops and keeps each loop's first failure. The other holds an exclusive flock
 * and expects every listed command, including the viewer's, to report the lock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/hostile_files.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// The GUI viewer built beside the CLI; viewer commands are skipped when this file does not exist.
const std::string kViewer = ORDOVIK_BINARY_DIR "/src/gui/ordovik-viewer";

class ParallelReaders : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(test::ordovikBinary())) GTEST_SKIP() << "ordovik not built";
        dir_ = test::makeTempDir("ordovik-readers-");
        line_ = dir_ + "/line.jp2";
        const std::string bytes = test::hostileBaseLine();
        std::ofstream(line_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown, and dir_
        // is still empty when SetUp skipped before creating the folder.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    std::string dir_, line_;
};

// Six loops of `ordovik info` on one writable file at once: readers share it, so none fails.
TEST_F(ParallelReaders, SixLoopsOfInfoOnOneFileNeverFail) {
    constexpr int kLoops = 6, kRuns = 40;
    // One slot per loop, so each thread writes only its own string and no lock is needed; an empty
    // string means that loop saw no failure.
    std::vector<std::string> failures(kLoops);
    std::vector<std::thread> loops;
    for (int l = 0; l < kLoops; ++l)
        loops.emplace_back([&, l] {
            // Each loop runs in its own working folder so whatever a run writes there cannot
            // collide with another loop's run.
            const std::string own = dir_ + "/loop" + std::to_string(l);
            fs::create_directory(own);
            // A loop stops at its first failing run and keeps that message, so at most 6 × 40 =
            // 240 runs happen in all.
            for (int r = 0; r < kRuns && failures[l].empty(); ++r) {
                const auto run = test::runProgram(test::ordovikBinary(), {"info", line_}, own);
                if (run.status != 0)
                    failures[l] = "run " + std::to_string(r) + ": status " +
                                  std::to_string(run.status) + ": " + run.err;
            }
        });
    for (auto& t : loops) t.join();
    for (int l = 0; l < kLoops; ++l) EXPECT_EQ(failures[l], "") << "loop " << l;
}

// While a writer holds the file, every command and the viewer's frame mode say so, and
// never that the file is not valid.
TEST_F(ParallelReaders, AWritersLockIsSaidByEveryCommand) {
    // O_CLOEXEC keeps this descriptor out of the child processes; a flock belongs to the open file
    // description, so an inherited copy would make the child a holder of the lock itself.
    const int writer = ::open(line_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // No other holder exists yet, so the blocking LOCK_EX returns at once.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (const auto& c : test::hostileCommands()) {
        SCOPED_TRACE(c.name);
        if (c.viewer && !fs::exists(kViewer)) continue;
        std::vector<std::string> args;
        for (const auto& a : c.args)
            args.push_back(a == "FILE" ? line_ : a == "OUT.png" ? dir_ + "/out.png" : a);
        const auto run = test::runProgram(c.viewer ? kViewer : test::ordovikBinary(), args, dir_);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(line_ + ": cannot be opened: the file is being written by another "
                                       "process"),
                  std::string::npos)
            << run.err;
        // The lock must never be mistaken for damage in the file.
        EXPECT_EQ(run.err.find("not a valid"), std::string::npos) << run.err;
    }
    ::close(writer);
    // Closing the descriptor releases the lock, so the same command now succeeds; this shows the
    // failures above came from the lock alone.
    EXPECT_EQ(test::runProgram(test::ordovikBinary(), {"info", line_}, dir_).status, 0);
}

}  // namespace
}  // namespace ov
