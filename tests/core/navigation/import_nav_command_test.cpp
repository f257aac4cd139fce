/*
 * Runs the built ordovik binary's import-nav command against files built fresh in a temporary
 * directory for each test. The tests check the printed facts and the positions written back into
 * the header record, the exit status and message of each refusal with the file left unchanged, and
 * that killing a rewrite at a random moment leaves either the old bytes or the new ones. They also
 * check that a read-only file is refused. boxesBut compares top-level boxes apart from sxml, which
 * shows that only the header record changed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "container/header_box_rewrite.h"
#include "container/jpeg2000_manage.h"
#include "core/container/box_bytes.h"
#include "navigation/navigation_store.h"
#include "support/ordovik_file_builder.h"
#include "support/run_program.h"
#include "support/test_data.h"
#include "support/unprivileged.h"

// Passed to posix_spawn so each killed child runs with the test's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace ov {

namespace {

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement; binary mode writes
    // the newlines as given.
    std::ofstream(path, std::ios::binary) << text;
}

// The top-level boxes of a file in order, whole, except those of one type (ordinary
// 32-bit lengths; 0 runs to the end).
std::vector<std::string> boxesBut(const std::string& type, const std::string& bytes) {
    std::vector<std::string> boxes;
    // Each box needs its 8-byte header, a big-endian 32-bit length followed by four type bytes: 00
    // 00 00 14 followed by jp2c is a 20-byte box.
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        std::size_t length =
            std::size_t(b[0]) << 24 | std::size_t(b[1]) << 16 | std::size_t(b[2]) << 8 | b[3];
        if (length == 0) length = bytes.size() - at;
        // A length shorter than its own header, or one running past the end, stops the walk and
        // returns the boxes read so far.
        if (length < 8 || at + length > bytes.size()) break;
        // The type is the four bytes after the length.
        if (bytes.compare(at + 4, 4, type) != 0) boxes.push_back(bytes.substr(at, length));
        at += length;
    }
    return boxes;
}

// Each test gets a fresh temporary directory holding a 40-by-16 image file; TearDown removes the
// directory.
class ImportNavCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(test::ordovikBinary())) GTEST_SKIP() << "ordovik not built";
        dir_ = test::makeTempDir("ordovik-import-nav-");
        params_.image.width = 40;
        params_.image.height = 16;
        // Forty traces 250 ms apart span 10 s, which the navigation texts below are written to
        // cover.
        params_.traces.traceIntervalMs = 250;
        params_.hxml.emplace();
        // A foreign box after the interpretation checks that boxes following the rewritten record
        // survive.
        params_.trailingBoxes = {{"uuid", "foreign box after the interpretation"}};
        file_ = dir_ + "/line.jp2";
        test::buildOrdovikFile(file_, params_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    test::ProgramRun run(const std::vector<std::string>& args) {
        // The program runs with dir_ as its working directory.
        return test::runProgram(test::ordovikBinary(), args, dir_);
    }
    std::string dir_, file_;
    test::OrdovikFileParams params_;
};

}  // namespace

TEST_F(ImportNavCommand, WritesThePositionsAndPrintsOneFactPerLine) {
    // Forty traces at 250 ms from 13:56:40 (the builder's clock), one fix every second with
    // a repeated and a damaged line.
    std::string nav = "year jday hr min sec lat lon\n";
    for (int s = 39; s <= 51; ++s) {
        const double lat = 16.1 + 0.0001 * (s - 39);
        nav += "2018 71 13:56:" + std::to_string(s) + " " + std::to_string(lat) + " -91.6\n";
        if (s == 45) nav += "2018 71 13:56:45 " + std::to_string(lat) + " -91.6\n";
    }
    // An eighth field is passed over; an hour of 25 is not.
    nav += "2018 71 13:56:52 16.2 -91.6 20.3\n2018 71 25:00:00 16.2 -91.6\n";
    writeText(dir_ + "/nav.txt", nav);
    const std::string before = test::readFile(file_);

    const auto r = run({"import-nav", file_, dir_ + "/nav.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::istringstream out(r.out);
    std::string fixes, skipped, written, length;
    // The built-in comma operator reads the four lines in order.
    std::getline(out, fixes), std::getline(out, skipped), std::getline(out, written),
        std::getline(out, length);
    EXPECT_EQ(fixes, "fixes: 14");
    EXPECT_EQ(skipped, "skipped: 1 (first: line 17: hour \"25\" does not exist)");
    EXPECT_EQ(written, "traces written: 40");
    EXPECT_EQ(length.substr(0, 14), "track length: ");

    JPEG2000_Manage walker;
    ASSERT_TRUE(walker.open(file_));
    auto record = walker.read_xml_box<JPEG2000_SEGY>("sxml", walker.filestream());
    walker.close();
    ASSERT_TRUE(record) << record.error();
    NavigationStore store;
    EXPECT_TRUE(store.RefreshNav(*record, file_).ok());
    ASSERT_TRUE(store.HasNav);
    // Trace i is at 13:56:40 + i/4 s, so 1 + i/4 s after the first fix; the header holds
    // thousandths of a second of arc cut towards zero.
    for (std::size_t i = 0; i < store.size(); ++i)
        EXPECT_NEAR(store.nav_y[i], 16.1 + 0.0001 * (1 + i / 4.0), 1.01 / 3.6e6) << i;
    // The printed length must equal the last along-track distance of the reloaded store to one
    // decimal, so stdout and the file agree.
    EXPECT_EQ(
        length, "track length: " + [&] {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.1f m", store.nav_distance_along_track->back());
            return std::string(buf);
        }());
    // Every box but the header record is as it was, in order.
    const std::string after = test::readFile(file_);
    // The boxes must be the same bytes in the same order.
    EXPECT_EQ(boxesBut("sxml", after), boxesBut("sxml", before));
}

// Refusals after reading exit 1 with an 'ordovik import-nav: ' prefix, and usage errors exit 2.
// After each case the file must be byte for byte as before.
TEST_F(ImportNavCommand, RefusesWithStatusOneAndLeavesTheFileUnchanged) {
    const std::string before = test::readFile(file_);
    // The second line lacks its seconds and has six fields, which leaves one usable fix.
    writeText(dir_ + "/one.txt", "2018 71 13:56:40 16.1 -91.6\n2018 71 13:56 16.1 -91.6\n");
    // Fixes on day 72 do not overlap the traces, which the first test places on day 71.
    writeText(dir_ + "/other-day.txt",
              "2018 72 13:56:40 16.1 -91.6\n2018 72 13:56:41 16.1 -91.6\n");
    // Three numbers per line with no zone: projected positions the command cannot place without
    // --zone.
    writeText(dir_ + "/en.txt", "0 651234 1894321\n39 651334 1894421\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Zone 61 is outside UTM's 1 to 60.
    const std::vector<Case> cases = {
        {{"import-nav", file_, dir_ + "/one.txt"},
         1,
         "gives 1 usable fix; at least two are needed"},
        {{"import-nav", file_, dir_ + "/other-day.txt"}, 1, "do not overlap"},
        {{"import-nav", file_, dir_ + "/en.txt"}, 1, "needs its UTM zone"},
        {{"import-nav", file_, dir_ + "/absent.txt"}, 1, "absent.txt: no such file"},
        {{"import-nav", dir_ + "/absent.jp2", dir_ + "/one.txt"}, 1, "absent.jp2"},
        {{"import-nav", file_, dir_ + "/one.txt", "--format", "gps"}, 2, "unknown format 'gps'"},
        {{"import-nav", file_, dir_ + "/en.txt", "--zone", "61"}, 2, "--zone needs a zone"},
        {{"import-nav", file_, dir_ + "/en.txt", "--zone"}, 2, "--zone needs a value"},
        {{"import-nav", file_}, 2, "give the Ordovik file and the navigation file"},
        {{"import-nav", "--bogus", file_, dir_ + "/one.txt"}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const auto r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.status == 1) {
            EXPECT_NE(r.err.find("ordovik import-nav: "), std::string::npos);
        }
        EXPECT_EQ(test::readFile(file_), before);
    }
    // A refusal after reading says what was read.
    EXPECT_EQ(run({"import-nav", file_, dir_ + "/one.txt"}).out,
              "fixes: 1\nskipped: 1 (first: line 2: 6 fields; the date-time format has seven "
              "(year, day of year, hour, minute, second, latitude, longitude))\n");
    // Projected navigation with its zone goes in.
    const auto en = run({"import-nav", file_, dir_ + "/en.txt", "--zone", "15"});
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_NE(en.out.find("traces written: 40\n"), std::string::npos);

    // rfind at position 0 checks that stdout starts with the usage line.
    const auto help = run({"import-nav", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: ordovik import-nav FILE NAVFILE", 0), 0u);
}

// Kills `ordovik import-nav` at random moments of its rewrite of a large file: the file must
// always be the old one or the new one, byte for byte. ORDOVIK_KILL_ROUNDS sets the number of
// kills (default 20).
TEST_F(ImportNavCommand, AKillAtAnyMomentLeavesTheOldFileOrTheNewOne) {
    // 20,000 traces and a 32 MB stand-in codestream, then hxml and a foreign box.
    test::OrdovikFileParams p;
    // A 20,000-trace image gives a large header record to rewrite alongside the codestream box.
    p.image.width = 20000;
    const std::string big = dir_ + "/big.jp2", old = dir_ + "/big.old", fresh = dir_ + "/big.new";
    {
        // A fixed seed gives the same bytes on every run; one random byte every 4096 keeps the
        // codestream from being all zeros.
        std::mt19937 rng(7);
        // 32 << 20 is 33,554,432 bytes.
        std::string codestream(32 << 20, '\0');
        for (std::size_t i = 0; i < codestream.size(); i += 4096) codestream[i] = char(rng());
        std::ostringstream sxml, hxml;
        JPEG2000_Manage w;
        // The records are written compressed into strings and appended raw, so the box order is
        // signature, ftyp, jp2c, sxml, hxml, uuid.
        ASSERT_TRUE(w.write_compressed_xml_box(test::makeHeaderRecord(p), "sxml", sxml));
        ASSERT_TRUE(w.write_compressed_xml_box(horizontoplevel{}, "hxml", hxml));
        test::BoxBytes b;
        b.signature().box("ftyp", "jp2 ").box("jp2c", codestream).raw(sxml.str()).raw(hxml.str());
        b.box("uuid", "a foreign box at the end");
        b.writeTo(old);
    }
    std::string nav;
    // String concatenation builds the latitude, so second 30 gives "16.1" + "30", that is 16.130.
    // With the three minutes after, 210 fixes run from 13:56:30 to 13:59:59.
    for (int s = 30; s <= 59; ++s)
        nav += "2018 71 13:56:" + std::to_string(s) + " 16.1" + std::to_string(s) + " -91.6\n";
    for (int m = 57; m <= 59; ++m)
        for (int s = 0; s <= 59; ++s)
            nav += "2018 71 13:" + std::to_string(m) + ":" + std::to_string(s) + " 16.2" +
                   std::to_string(s) + " -91.6\n";
    writeText(dir_ + "/nav.txt", nav);

    // The new file, from a run left alone; and how long a run takes.
    fs::copy_file(old, big);
    const auto start = std::chrono::steady_clock::now();
    const auto whole = run({"import-nav", big, dir_ + "/nav.txt"});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The reference output is moved aside so big can be reset from the old bytes.
    fs::rename(big, fresh);
    const std::string oldBytes = test::readFile(old), newBytes = test::readFile(fresh);
    ASSERT_NE(oldBytes, newBytes);
    EXPECT_EQ(boxesBut("sxml", newBytes), boxesBut("sxml", oldBytes));

    const char* env = std::getenv("ORDOVIK_KILL_ROUNDS");
    // With ORDOVIK_KILL_ROUNDS unset there are 20 rounds; atoi turns a value that is not a number
    // into 0 rounds.
    const int rounds = env ? std::atoi(env) : 20;
    std::mt19937 rng(11);
    // Kill times run up to 1.2 times a full run, so some kills come after the command has finished
    // and must find the new file.
    std::uniform_real_distribution<double> when(0.0, 1.2 * seconds);
    int sawOld = 0, sawNew = 0;
    fs::copy_file(old, big);
    for (int round = 0; round < rounds; ++round) {
        const std::string binary = test::ordovikBinary(), navPath = dir_ + "/nav.txt";
        std::vector<char*> argv = {const_cast<char*>(binary.c_str()),
                                   const_cast<char*>("import-nav"), const_cast<char*>(big.c_str()),
                                   const_cast<char*>(navPath.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout and stderr go to /dev/null.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        // posix_spawn rather than runProgram, so the pid is at hand for SIGKILL.
        ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The child runs for a random time before it is killed.
        std::this_thread::sleep_for(std::chrono::duration<double>(when(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The file is read after waitpid, when the killed process can no longer write.
        const std::string now = test::readFile(big);
        const bool isOld = now == oldBytes, isNew = now == newBytes;
        // The file must equal one of the two byte strings exactly.
        ASSERT_TRUE(isOld || isNew)
            << "round " << round << ": a broken file of " << now.size() << " bytes";
        if (isOld) ++sawOld;
        if (isNew) {
            ++sawNew;
            // Every round starts again from the old file, so each kill is judged against the same
            // two outcomes.
            fs::copy_file(old, big, fs::copy_options::overwrite_existing);
        }
    }
    std::printf("%d kills: %d left the old file, %d the new one (a run takes %.2f s)\n", rounds,
                sawOld, sawNew, seconds);
    // A run after the kills puts the new file in place and removes what they left behind.
    ASSERT_EQ(run({"import-nav", big, dir_ + "/nav.txt"}).status, 0);
    EXPECT_EQ(test::readFile(big), newBytes);
    // rfind at position 0 is npos unless the name starts with the rewrite temp prefix for big.jp2,
    // so no such file may remain.
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().rfind(rewriteTempPrefix("big.jp2"), 0),
                  std::string::npos)
            << e.path();
}

// The file has mode 0444 in an owner-writable directory. import-nav must refuse with status 1 and
// its message, and leave the bytes as they were.
TEST_F(ImportNavCommand, AReadOnlyFileIsRefusedUntouched) {
    writeText(dir_ + "/nav.txt", "0 16.1 -91.6\n39 16.2 -91.6\n");
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir_ + "/nav.txt").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
    const std::string before = test::readFile(file_);
    // As root the command runs as nobody, whom the permissions bind.
    std::vector<std::string> args = {"import-nav", file_, dir_ + "/nav.txt"};
    // A world-writable working directory lets the unprivileged child run the program there.
    const std::string out = dir_ + "/ro-out";
    fs::create_directory(out);
    ASSERT_EQ(::chmod(out.c_str(), 0777), 0);
    // inUnprivilegedChild gives status and stderr as one string, or nothing when privileges cannot
    // be dropped, which skips the test.
    const auto answer = test::inUnprivilegedChild([&] {
        const auto r = test::runProgram(test::ordovikBinary(), args, out);
        return std::to_string(r.status) + "\n" + r.err;
    });
    if (!answer) GTEST_SKIP() << "cannot drop privileges to test a read-only file";
    // The string starts with the status, which must be 1.
    EXPECT_EQ(answer->substr(0, 2), "1\n");
    EXPECT_NE(answer->find("the file is read-only; the file was not changed"), std::string::npos)
        << *answer;
    EXPECT_EQ(test::readFile(file_), before);
}

}  // namespace ov
