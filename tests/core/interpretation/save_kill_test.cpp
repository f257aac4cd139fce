// Kills `ordovik xml FILE hxml --write DOC` at random moments and checks after every kill that
// the file lists all its boxes, its bytes in front of the interpretation never change, and the
// interpretation is exactly the old or exactly the new one. ORDOVIK_SAVE_KILLS sets the number
// of kills per case (scripts/save-kill-test runs hundreds).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "container/rollback_journal.h"
#include "container/xml_codec.h"
#include "core/container/box_bytes.h"
#include "support/ordovik_file_builder.h"
#include "support/run_program.h"
#include "support/test_data.h"
#include "support/unprivileged.h"

// Each case runs the ordovik binary to write an interpretation document into a line file, kills it
// with SIGKILL at random moments, and reopens the file with `ordovik boxes` and `ordovik xml` to
// see what survived. SetUp writes two documents to XML files: document 0 (old, small) and document
// 1 (new, large). makeLine stores document 0 and records every byte in front of the hxml box, and
// check() demands that these bytes never change. timeWrite measures uninterrupted writes so that
// writeAndKill can aim its random delays at the whole run or at the stretch after the rollback
// journal appears. The random seed goes into each trace.
extern char** environ;

namespace ov {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An unset variable gives 20 kills per case. A zero, negative or non-numeric value is raised to 1,
// because atoi returns 0 for text it cannot read.
int killsPerCase() {
    const char* n = std::getenv("ORDOVIK_SAVE_KILLS");
    return n ? std::max(1, std::atoi(n)) : 20;
}

// Builds one group of `horizons` horizons with `picks` picks each. Every 97th pick (k % 97 == 96)
// has its flag set. `shift` moves both values so the two documents differ in content as well as
// size. For example, horizon 1, pick 0, shift 0 gives -(100 + 7 + 0) = -107 and 0.
horizontoplevel documentOf(int horizons, int picks, double shift) {
    horizongroup g;
    g.tieline.emplace();
    g.version = "2.0";
    g.groupname = "Default Group";
    for (int i = 0; i < horizons; ++i) {
        horizon h;
        h.horizon_name = "horizon " + std::to_string(i);
        h.color = "-65536";
        for (int k = 0; k < picks; ++k)
            h.picks.push_back(
                {k % 97 == 96, -(100 + i * 7 + std::sin(k * 0.01) * 20 + shift), k * 0.25 + shift});
        g.horizons.push_back(std::move(h));
    }
    horizontoplevel t;
    t.group.push_back(std::move(g));
    return t;
}

// Dates of the last save differ run by run; everything else must match exactly.
horizontoplevel withoutSaveDates(horizontoplevel t) {
    // Clearing datemodified on every horizon of every group lets == compare only the stored picks
    // and names.
    for (auto& g : t.group)
        for (auto& h : g.horizons) h.datemodified = {};
    return t;
}

// Unlike runProgram, this returns as soon as the child starts, so the caller can kill it mid-write
// and must reap it with waitpid. It returns -1 when the spawn fails.
pid_t spawnQuiet(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sending all three standard streams to /dev/null means no pipe exists that a killed or
    // blocked child could leave half read. Descriptor 0 is opened for reading and descriptors 1
    // and 2 for writing.
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    std::vector<std::string> all = {test::ordovikBinary()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so ordovikBinary() must give a path that can be used as it
    // stands.
    if (posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One Ordovik file and two interpretation documents, old (small) and new (large).
class SaveKill : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(test::ordovikBinary())) GTEST_SKIP() << "ordovik not built";
        dir_ = test::makeTempDir("ordovik-kill-");
        fs::permissions(dir_, fs::perms::all);  // the unprivileged child works here too
        docs_[0] = documentOf(4, 2000, 0);
        docs_[1] = documentOf(5, 8000, 0.5);
        for (int i = 0; i < 2; ++i) {
            docPaths_[i] = dir_ + "/doc" + std::to_string(i) + ".xml";
            test::BoxBytes().raw(toXmlDocument(docs_[i])).writeTo(docPaths_[i]);
            // others_read lets the unprivileged child in the read-only case read the document
            // files.
            fs::permissions(docPaths_[i], fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::others_read);
        }
        // The seed is kept so each case can print it in its trace.
        std::random_device seeds;
        seed_ = seeds();
        random_.seed(seed_);
    }
    void TearDown() override {
        std::error_code ec;
        if (mounted_) ::umount2(mountDir_.c_str(), MNT_DETACH);
        if (!mountDir_.empty()) fs::remove_all(mountDir_, ec);
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // The line, with document 0 stored by an uninterrupted write.
    void makeLine(const std::string& path) {
        // After the write, the last box is the hxml box. Everything before it becomes prefix_,
        // which check() compares on every call.
        path_ = path;
        test::OrdovikFileParams p;
        p.image.width = 200;
        p.image.height = 64;
        test::buildOrdovikFile(path_, p);
        ASSERT_EQ(write(0).status, 0);
        fs::permissions(path_,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        const std::string bytes = test::readFile(path_);
        hxmlAt_ = bytes.size() - hxmlLength(bytes);
        prefix_ = bytes.substr(0, hxmlAt_);
    }
    static std::size_t hxmlLength(const std::string& bytes) {
        // The last box is the hxml box; walk to it.
        std::size_t at = 0, length = 0;
        // Each box starts with a 4-byte big-endian length. The walk stops at a length of 0 (a box
        // running to the end) or at a box that reaches the end, leaving `at` on the last box. For
        // example, boxes of 12, 20 and 30 bytes in a 62-byte file stop at 32 and return 30.
        while (at + 8 <= bytes.size()) {
            length = (std::size_t(std::uint8_t(bytes[at])) << 24) |
                     (std::size_t(std::uint8_t(bytes[at + 1])) << 16) |
                     (std::size_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3]);
            if (length == 0 || at + length >= bytes.size()) break;
            at += length;
        }
        return bytes.size() - at;
    }
    test::ProgramRun write(int doc) {
        return test::runProgram(test::ordovikBinary(),
                                {"xml", path_, "hxml", "--write", docPaths_[doc]}, dir_);
    }

    // Which document the file holds after `ordovik boxes` and `ordovik xml` have opened it:
    // 0, 1, or -1 with a failure recorded.
    int check(const std::string& when) {
        SCOPED_TRACE(when);
        const auto boxes = test::runProgram(test::ordovikBinary(), {"boxes", path_}, dir_);
        EXPECT_EQ(boxes.status, 0) << boxes.err;
        std::string types;
        // Each box type is expected as four characters in quotes. The next search starts at q + 6,
        // past the closing quote, so each type is read once.
        for (std::size_t q = boxes.out.find('"'); q != std::string::npos;
             q = boxes.out.find('"', q + 6))
            types += boxes.out.substr(q + 1, 4) + ",";
        EXPECT_EQ(types, "jP  ,ftyp,jp2h,jp2c,sxml,hxml,") << boxes.out;
        // A reader that opens the file is expected to leave no journal behind, whatever the killed
        // writer left.
        EXPECT_FALSE(fs::exists(RollbackJournal::pathFor(path_)));
        const std::string bytes = test::readFile(path_);
        EXPECT_TRUE(bytes.compare(0, prefix_.size(), prefix_) == 0)
            << "the bytes before the interpretation changed";
        const auto xml = test::runProgram(test::ordovikBinary(), {"xml", path_, "hxml"}, dir_);
        EXPECT_EQ(xml.status, 0) << xml.err;
        auto stored = fromXmlDocument<horizontoplevel>(xml.out);
        if (!stored) {
            ADD_FAILURE() << "the interpretation cannot be read: " << stored.error();
            return -1;
        }
        // The result is the index of the document that matches, so callers can tell an old
        // document from a new one.
        for (int i = 0; i < 2; ++i)
            if (withoutSaveDates(*stored) == withoutSaveDates(docs_[i])) return i;
        ADD_FAILURE() << "the interpretation is neither the old nor the new one";
        return -1;
    }

    // Starts a write of `doc` and kills it: after a random time up to `span`, or, with
    // `afterJournal`, a random time up to `span` after its journal appears. True when the kill
    // landed (the writer had not finished).
    bool writeAndKill(int doc, Clock::duration span, bool afterJournal) {
        const pid_t pid = spawnQuiet({"xml", path_, "hxml", "--write", docPaths_[doc]});
        if (pid < 0) {
            ADD_FAILURE() << "cannot start ordovik";
            return false;
        }
        const std::string journal = RollbackJournal::pathFor(path_);
        int status = 0;
        // If the writer exits before its journal ever appears, there is nothing to kill, and the
        // result is false.
        if (afterJournal) {
            while (!fs::exists(journal)) {
                if (::waitpid(pid, &status, WNOHANG) == pid) return false;
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
        // The delay is drawn uniformly from 0 to span ticks inclusive, so a kill can land at the
        // very start.
        std::uniform_int_distribution<std::int64_t> delay(0, span.count());
        const auto until = Clock::now() + Clock::duration(delay(random_));
        while (Clock::now() < until) {
            if (::waitpid(pid, &status, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // Only a process ended by the signal counts. A writer that exited on its own between the
        // last poll and the kill reports false.
        return WIFSIGNALED(status);
    }

    // Time of an uninterrupted write, and of its part from the journal on. How long the
    // journal lay beside the file goes to journalLife_: the end of a run (under the sanitizers,
    // the leak check) can take far longer than the journal lives.
    std::pair<Clock::duration, Clock::duration> timeWrite(int doc) {
        const auto start = Clock::now();
        const pid_t pid = spawnQuiet({"xml", path_, "hxml", "--write", docPaths_[doc]});
        const std::string journal = RollbackJournal::pathFor(path_);
        auto journalSeen = Clock::time_point{}, journalGone = Clock::time_point{};
        int status = 0;
        // The journal is polled every 20 µs, so a shorter-lived journal can go unseen. In that
        // case journalSeen falls back to the end time, and the tail becomes zero.
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            const bool exists = fs::exists(journal);
            if (journalSeen == Clock::time_point{} && exists) journalSeen = Clock::now();
            if (journalSeen != Clock::time_point{} && journalGone == Clock::time_point{} &&
                !exists)
                journalGone = Clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        const auto end = Clock::now();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (journalSeen == Clock::time_point{}) journalSeen = end;
        // If the journal never disappeared before exit, its life runs to the end of the process.
        journalLife_ = (journalGone == Clock::time_point{} ? end : journalGone) - journalSeen;
        return {end - start, end - journalSeen};
    }

    std::string dir_, path_, prefix_, mountDir_;
    std::size_t hxmlAt_ = 0;
    Clock::duration journalLife_{};
    bool mounted_ = false;
    horizontoplevel docs_[2];
    std::string docPaths_[2];
    unsigned seed_ = 0;
    std::mt19937_64 random_;
};

TEST_F(SaveKill, AWriteKilledAtAnyMomentLeavesTheOldOrTheNewInterpretationAndEveryBox) {
    makeLine(dir_ + "/line.jp2");
    SCOPED_TRACE("seed " + std::to_string(seed_));
    ASSERT_EQ(check("after the first write"), 0);
    const auto [whole1, tail1] = timeWrite(1);
    ASSERT_EQ(check("after an uninterrupted write"), 1);
    const auto [whole0, tail0] = timeWrite(0);
    ASSERT_EQ(check("after an uninterrupted write back"), 0);
    const Clock::duration whole[2] = {whole0, whole1}, tail[2] = {tail0, tail1};

    int holds = 0, landed = 0, withJournal = 0, changed = 0;
    const int kills = killsPerCase();
    for (int round = 0; round < kills; ++round) {
        // The target is always the document the file does not hold now, so any kill that lands
        // could produce a change.
        const int target = 1 - holds;
        // Half the kills anywhere in the run, half in the stretch where the file is changed.
        const bool afterJournal = round % 2 == 1;
        const bool killed = writeAndKill(
            target, afterJournal ? tail[target] + tail[target] / 2 : whole[target], afterJournal);
        landed += killed;
        // This counts kills that left a journal beside the file before check() opens it.
        withJournal += killed && fs::exists(RollbackJournal::pathFor(path_));
        const int now =
            check("round " + std::to_string(round) + (afterJournal ? " (journal)" : ""));
        // After a failed check, later rounds would start from an unknown state, so the loop stops.
        if (now < 0) break;
        changed += now != holds;
        holds = now;
    }
    std::printf(
        "%d kills: %d landed before the writer finished, %d with a journal beside the "
        "file; %d rounds ended with the new interpretation\n",
        kills, landed, withJournal, changed);
}

TEST_F(SaveKill, AKilledFirstSaveBehindABoxOfOpenLengthLeavesTheOldFileOrTheNewOneWhole) {
    path_ = dir_ + "/open.jp2";
    test::OrdovikFileParams p;
    p.image.width = 200;
    p.image.height = 64;
    // With this setting, hxmlLength below returns the length of the sxml box, since that box is
    // last.
    p.zeroLengthLastBox = true;  // the sxml box, last, runs to the end of the file
    test::buildOrdovikFile(path_, p);
    const std::string old = test::readFile(path_);
    const std::size_t sxmlAt = old.size() - hxmlLength(old);
    std::string repaired = old;
    // The sxml box's real length is written big-endian into its length field, which is what a
    // finished save should hold. For example, an sxml box at 1000 in a 1500-byte file gives 500,
    // stored as bytes 0, 0, 1, 0xF4.
    for (int i = 0; i < 4; ++i) repaired[sxmlAt + i] = char((old.size() - sxmlAt) >> (24 - 8 * i));
    const auto [whole, tail] = timeWrite(1);
    SCOPED_TRACE("seed " + std::to_string(seed_));
    int olds = 0, news = 0;
    // Rounds are half the kill count, rounded up: 20 kills give 10 rounds.
    for (int round = 0; round < (killsPerCase() + 1) / 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Restoring the old file each round makes every kill interrupt a first save.
        test::BoxBytes().raw(old).writeTo(path_);
        const bool afterJournal = round % 2 == 1;
        writeAndKill(1, afterJournal ? tail + tail / 2 : whole, afterJournal);
        const auto boxes = test::runProgram(test::ordovikBinary(), {"boxes", path_}, dir_);
        EXPECT_EQ(boxes.status, 0) << boxes.err;
        const std::string now = test::readFile(path_);
        if (now == old) {
            ++olds;
            continue;
        }
        // A save that went through must only extend the file, and its prefix must equal the old
        // bytes with the repaired length.
        ASSERT_GT(now.size(), old.size());
        EXPECT_TRUE(now.compare(0, old.size(), repaired) == 0);
        const auto xml = test::runProgram(test::ordovikBinary(), {"xml", path_, "hxml"}, dir_);
        auto stored = fromXmlDocument<horizontoplevel>(xml.out);
        ASSERT_TRUE(stored) << stored.error();
        EXPECT_EQ(withoutSaveDates(*stored), withoutSaveDates(docs_[1]));
        ++news;
    }
    std::printf("first saves killed: %d left the old file, %d the new one\n", olds, news);
}

TEST_F(SaveKill, AWriteThatCannotFitOnTheDiskIsRefusedAndLeavesTheOldInterpretationWhenKilled) {
    mountDir_ = test::makeTempDir("ordovik-kill-disk-");
    // Room for the line and the old document, not for the new one beside them.
    makeLine(dir_ + "/probe.jp2");
    // The room is twice the file plus 256 KiB, rounded up to 4096. For example, a 300,000-byte
    // file gives 862,144 bytes, which rounds to 864,256.
    const std::uint64_t room = (fs::file_size(path_) * 2 + 256 * 1024 + 4095) / 4096 * 4096;
    if (::mount("tmpfs", mountDir_.c_str(), "tmpfs", 0, ("size=" + std::to_string(room)).c_str()) !=
        0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): full-disk test skipped";
    mounted_ = true;
    fs::copy_file(path_, mountDir_ + "/line.jp2");
    fs::remove(path_);
    path_ = mountDir_ + "/line.jp2";
    SCOPED_TRACE("seed " + std::to_string(seed_));
    ASSERT_EQ(check("on the small disk"), 0);
    const std::string old = test::readFile(path_);

    // The refused write's duration becomes the kill window for the rounds below.
    const auto start = Clock::now();
    const auto refused = write(1);
    const auto span = Clock::now() - start;
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the disk is full"), std::string::npos) << refused.err;
    // The refusal must leave every byte in place.
    EXPECT_EQ(test::readFile(path_), old);
    for (int round = 0; round < (killsPerCase() + 1) / 2; ++round) {
        writeAndKill(1, span, false);
        ASSERT_EQ(check("round " + std::to_string(round)), 0);
        EXPECT_EQ(test::readFile(path_), old);
    }
}

TEST_F(SaveKill, AReadOnlyFileRefusesTheWriteAndReadsAsTheOldOneEvenWithAJournalLeftBehind) {
    makeLine(dir_ + "/line.jp2");
    // A write killed while its journal is beside the file.
    timeWrite(1);
    timeWrite(0);
    const Clock::duration journalLife = journalLife_;
    // A kill while the journal itself is written leaves a torn one, which the next reader
    // drops as it should: only a whole journal counts.
    auto wholeJournalBeside = [&] {
        const std::string j = RollbackJournal::pathFor(path_);
        return fs::exists(j) && RollbackJournal::decode(test::readFile(j)).has_value();
    };
    bool leftJournal = false;
    // Up to 200 kills are tried, timed within the journal's first half-life, until one leaves a
    // whole journal beside the file.
    for (int attempt = 0; attempt < 200 && !leftJournal; ++attempt) {
        leftJournal = writeAndKill(1, journalLife / 2, true) && wholeJournalBeside();
        // A kill that let document 1 through, or a failed check, is undone by writing document 0
        // back, so `torn` still pairs with the old document.
        if (!leftJournal && check("after a kill that left no journal") != 0) {
            ASSERT_EQ(write(0).status, 0);
        }
    }
    // These bytes, with any journal left beside them, are the state that every read-only run must
    // leave untouched.
    const std::string torn = test::readFile(path_);
    const std::string journal = RollbackJournal::pathFor(path_);
    const int rounds = (killsPerCase() + 1) / 2;
    const std::string outDir = dir_ + "/unprivileged";
    fs::create_directory(outDir);
    fs::permissions(outDir, fs::perms::all);
    test::makeReadOnlyForChild(dir_, path_);
    const auto oldDoc = withoutSaveDates(docs_[0]);
    // An empty report means the child could not be run without write permission, and the case is
    // skipped.
    auto report = test::inUnprivilegedChild([&]() -> std::string {
        auto run = [&](std::vector<std::string> args) {
            return test::runProgram(test::ordovikBinary(), args, outDir);
        };
        const auto refused = run({"xml", path_, "hxml", "--write", docPaths_[1]});
        if (refused.status != 1 || refused.err.find("the file is read-only") == std::string::npos)
            return "write not refused: " + refused.err;
        std::mt19937_64 random(seed_);
        for (int round = 0; round < rounds; ++round) {
            const pid_t pid = spawnQuiet({"xml", path_, "hxml", "--write", docPaths_[1]});
            // Delays up to 20 ms are drawn from the same seed as the parent, so the reported seed
            // covers these kills too.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            if (test::readFile(path_) != torn)
                return "the file changed in round " + std::to_string(round);
        }
        const auto boxes = run({"boxes", path_});
        const auto xml = run({"xml", path_, "hxml"});
        auto stored = fromXmlDocument<horizontoplevel>(xml.out);
        if (boxes.status != 0 || xml.status != 0 || !stored)
            return "cannot read the file: " + boxes.err + xml.err;
        // Without write permission, readers must still present the old interpretation, going by
        // the journal rather than the file's own bytes.
        return withoutSaveDates(*stored) == oldDoc ? "old" : "not the old interpretation";
    });
    if (!report) GTEST_SKIP() << "cannot run ordovik without write permission on the file";
    EXPECT_EQ(*report, "old");
    EXPECT_EQ(test::readFile(path_), torn);
    // The read-only runs must neither remove a journal that was left behind nor create one.
    EXPECT_EQ(fs::exists(journal), leftJournal);
    // Whoever may write it puts the old bytes back.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // Once it has write permission, the reader must put the old bytes back and remove the journal,
    // which check() verifies.
    EXPECT_EQ(check("opened by a writer"), 0);
    if (!leftJournal) std::printf("no kill left a journal behind; the read-only file was whole\n");
}

}  // namespace
}  // namespace ov
