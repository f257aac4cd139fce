/*
 * Checks the rollback journal that protects a save made in place. Its encoding must read back
 * whole, and any cut or damaged copy must be refused. Opening a file left half saved must put back
 * the bytes the journal holds. InterruptedSave builds a small JP2 file and writes the journal a
 * save of its last box would write. It then swaps the file for torn, longer, shorter or unchanged
 * states before opening it through JPEG2000_Manage. FullDisk mounts a 64 KiB tmpfs to check that
 * writeJournaled leaves the old file and no journal when space runs out.
 */
#include "container/rollback_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

#include "box_bytes.h"
#include "container/journaled_write.h"
#include "container/jpeg2000_manage.h"
#include "container/xml_box.h"
#include "support/test_data.h"
#include "support/unprivileged.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using test::BoxBytes;

// Every field gets a distinct, non-zero value, so a wrong decode shows. There are two regions of
// different sizes: 4 bytes at 20, and 150 bytes from 150 that end exactly at fileLength 300. A
// 50-byte guard from 100 lies between them.
RollbackJournal sampleJournal() {
    RollbackJournal j;
    j.fileLength = 300;
    j.guardOffset = 100;
    j.guardLength = 50;
    j.guardCrc = 0x12345678;
    j.regions = {{20, "abcd"}, {150, std::string(150, 'x')}};
    return j;
}

// Compares every field sampleJournal sets, including both regions with their bytes.
bool same(const RollbackJournal& a, const RollbackJournal& b) {
    return a.fileLength == b.fileLength && a.guardOffset == b.guardOffset &&
           a.guardLength == b.guardLength && a.guardCrc == b.guardCrc && a.regions == b.regions;
}

TEST(RollbackJournalFormat, AWholeJournalReadsBackAndAnyCutOrDamagedOneIsRefused) {
    const auto j = sampleJournal();
    const std::string bytes = j.encode();
    auto back = RollbackJournal::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(same(*back, j));
    // Every proper prefix, from empty up to one byte short, must be refused, so a journal cut by a
    // crash is never taken for a whole one.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(RollbackJournal::decode(bytes.substr(0, n))) << "cut at " << n;
    // Flipping one bit (0x10) in each byte in turn must also be refused, so damage anywhere in the
    // encoding is caught, not only in the region bytes.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string damaged = bytes;
        damaged[i] ^= 0x10;
        EXPECT_FALSE(RollbackJournal::decode(damaged)) << "byte " << i;
    }
    // What a crash can leave of a journal whose length was set before its bytes landed.
    EXPECT_FALSE(RollbackJournal::decode(std::string(bytes.size(), '\0')));
}

// A file as a save leaves it when it stops half way: the journal of the old file on disk, and
// the file partly overwritten and longer or shorter.
class InterruptedSave : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::makeTempDir("ordovik-journal-");
        path_ = dir_ + "/line.jp2";
        old_ = BoxBytes()
                   .signature()
                   .box("jp2c", std::string(5000, 'c'))
                   .box("sxml", "header record")
                   .box("hxml", "old interpretation")
                   .str();
        // The hxml box comes last: an 8-byte header plus the 18 bytes of "old interpretation".
        // With a 12-byte signature, a 5008-byte jp2c box and a 21-byte sxml box, it starts at
        // 5041, and old_ is 5067 bytes long.
        hxmlAt_ = old_.size() - (8 + 18);
        writeFile(old_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    void writeFile(const std::string& bytes) { BoxBytes().raw(bytes).writeTo(path_); }
    // The journal a save of the hxml box writes before it touches the file.
    void writeJournalOfOldFile() {
        // Records the old length and every byte from the hxml box to the end, then takes the guard
        // from the file as it is now. The file must therefore still hold old_ when this is called.
        RollbackJournal j;
        j.fileLength = old_.size();
        j.regions = {{hxmlAt_, old_.substr(hxmlAt_)}};
        const int fd = ::open(path_.c_str(), O_RDONLY);
        // A non-zero result stops the test before any journal is written.
        ASSERT_EQ(j.setGuardFrom(fd), 0);
        ::close(fd);
        ASSERT_EQ(writeJournalFile(journal(), j), 0);
    }
    std::string journal() const { return RollbackJournal::pathFor(path_); }
    // The file after the new box was half written over the old one.
    std::string torn() const {
        // Keeps everything before the hxml box, then the first 500 of the 908 bytes of a new hxml
        // box. The torn file is 5541 bytes, longer than old_, and ends inside the new payload.
        return old_.substr(0, hxmlAt_) +
               BoxBytes().box("hxml", std::string(900, 'n')).str().substr(0, 500);
    }
    std::string dir_, path_, old_;
    std::uint64_t hxmlAt_ = 0;
};

TEST_F(InterruptedSave, OpeningTheFilePutsTheOldBytesBackAndRemovesTheJournal) {
    writeJournalOfOldFile();
    // The four states are a torn file longer than the old one, extra bytes after the old end, a
    // file cut three bytes into the hxml box, and a save that stopped before changing anything.
    // Each must end as old_.
    for (const std::string& state :
         {torn(), old_ + "appended", old_.substr(0, hxmlAt_ + 3), old_}) {
        writeFile(state);
        // Writing the same journal again while one exists must fail with EEXIST, so a second save
        // cannot replace a journal that has not yet been applied.
        ASSERT_EQ(writeJournalFile(journal(), *RollbackJournal::decode(test::readFile(journal()))),
                  EEXIST);
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(path_));
        EXPECT_FALSE(w.read_only());
        w.close();
        EXPECT_EQ(test::readFile(path_), old_);
        EXPECT_FALSE(fs::exists(journal()));
        // Each pass applies and removes the journal, so the old file and its journal are put back
        // for the next state. The guard is always taken from old_, not from the state under test.
        writeFile(old_);
        writeJournalOfOldFile();
    }
}

TEST_F(InterruptedSave, AJournalCutShortIsIgnoredAndRemovedWithoutTouchingTheFile) {
    writeJournalOfOldFile();
    const std::string whole = test::readFile(journal());
    fs::remove(journal());
    // The journal is rewritten one byte short, which decode refuses, as the format test shows for
    // every prefix.
    BoxBytes().raw(whole.substr(0, whole.size() - 1)).writeTo(journal());
    const std::string current = old_ + "whatever";  // the save had not begun on the file
    writeFile(current);
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path_));
    w.close();
    // A journal that cannot be decoded is not applied. The extra bytes stay even though the file
    // is longer than the length the journal would have restored.
    EXPECT_EQ(test::readFile(path_), current);
    EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(InterruptedSave, AJournalOfAnotherFileIsNeverApplied) {
    writeJournalOfOldFile();
    std::string other = old_;
    // Position 5021 lies inside the sxml box. The file no longer matches the journal's guard, so
    // opening leaves both the file and the journal as they were.
    other[hxmlAt_ - 20] = 'Z';  // inside the guarded bytes before the box
    writeFile(other);
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path_));
    w.close();
    EXPECT_EQ(test::readFile(path_), other);
    EXPECT_TRUE(fs::exists(journal()));
}

TEST_F(InterruptedSave, AFileThatCannotBeWrittenReadsAsIfTheOldBytesWereBack) {
    writeJournalOfOldFile();
    const std::string state = torn();
    writeFile(state);
    // Sets up the file and directory so that the unprivileged child below cannot write them. The
    // child can neither mend the file nor remove the journal.
    test::makeReadOnlyForChild(dir_, path_);
    // The child reports one string: read-only or writable, each box's label, position and length,
    // the hxml document, and whether the whole stream equals old_. The read buffer is 10 bytes
    // longer than old_, so any extra bytes would show.
    auto seen = test::inUnprivilegedChild([&] {
        JPEG2000_Manage w;
        if (!w.open(path_)) return "cannot open: " + w.last_error();
        std::string out = w.read_only() ? "read-only;" : "writable;";
        for (const auto& b : w.get_box_data())
            out += b.box_label.value_or("?") + "@" + std::to_string(b.position) + "+" +
                   std::to_string(b.box_length) + ";";
        w.go_to_top_of_file();
        auto doc = readXmlBoxDocument(w, "hxml", w.filestream());
        out += doc ? *doc : doc.error();
        w.go_to_top_of_file();
        std::string all(old_.size() + 10, '\0');
        w.filestream().read(all.data(), std::streamsize(all.size()));
        all.resize(std::size_t(w.filestream().gcount()));
        return out + (all == old_ ? ";same bytes" : ";other bytes");
    });
    if (!seen) GTEST_SKIP() << "cannot run a child without write permission on the file";
    // The layout is that of old_, not of the 5541-byte torn file on disk. From 5041 the view
    // serves the journal's bytes, and it ends at 5067.
    EXPECT_EQ(*seen,
              "read-only;jP  @0+12;jp2c@12+5008;sxml@5020+21;hxml@5041+26;"
              "old interpretation;same bytes");
    // Nothing on disk changed: the file still holds the torn state, and the journal is kept for a
    // later open that can write.
    EXPECT_EQ(test::readFile(path_), state);
    EXPECT_TRUE(fs::exists(journal()));
}

TEST_F(InterruptedSave, AReaderMendsTheFileWhenAloneAndOtherwiseReadsItAsIfMended) {
    writeJournalOfOldFile();
    const std::string state = torn();
    writeFile(state);
    auto readAll = [&](JPEG2000_Manage& w) {
        // Asks for 10 bytes more than old_ and cuts the string to what was read, so a view longer
        // than old_ would not compare equal.
        std::string all(old_.size() + 10, '\0');
        w.filestream().read(all.data(), std::streamsize(all.size()));
        all.resize(std::size_t(w.filestream().gcount()));
        return all;
    };
    {
        // Another reader holds the file: no exclusive lock, so nothing is written.
        const int other = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        // A shared lock held on another descriptor keeps the reader from taking the exclusive lock
        // it needs to mend. It only reads through the journal.
        ASSERT_EQ(::flock(other, LOCK_SH), 0);
        JPEG2000_Manage w;
        ASSERT_TRUE(w.openForReading(path_)) << w.last_error();
        EXPECT_EQ(readAll(w), old_);
        w.close();
        ::close(other);
        EXPECT_EQ(test::readFile(path_), state);
        EXPECT_TRUE(fs::exists(journal()));
    }
    JPEG2000_Manage w;
    ASSERT_TRUE(w.openForReading(path_)) << w.last_error();
    // openForReading is read-only for the caller. Even so, holding the file alone, it writes the
    // old bytes back and removes the journal.
    EXPECT_TRUE(w.read_only());
    EXPECT_EQ(readAll(w), old_);
    EXPECT_EQ(test::readFile(path_), old_) << "alone, the reader puts the old bytes back";
    EXPECT_FALSE(fs::exists(journal()));
}

// A small file system that fills up, when the test may mount one.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::makeTempDir("ordovik-fulldisk-");
        // A 64 KiB tmpfs over the temporary directory makes writes fail for lack of space at known
        // sizes. Without the right to mount, the directory is removed and dir_ cleared, so
        // TearDown does nothing.
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0) {
            fs::remove(dir_);
            dir_.clear();
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): full-disk test skipped";
        }
    }
    void TearDown() override {
        if (dir_.empty()) return;
        ::umount2(dir_.c_str(), MNT_DETACH);
        // The tmpfs is detached first, so what gets removed is the directory under it. MNT_DETACH
        // lets the unmount proceed even while something still uses the mount.
        fs::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(FullDisk, AWriteThatDoesNotFitLeavesTheFileAsItWasAndNoJournal) {
    const std::string path = dir_ + "/line.jp2";
    // old is 12 + 20008 + 4008 = 24028 bytes, and at = 20020 is where its hxml box starts. Each
    // write replaces that box and sets the length to at plus the new box.
    const std::string old = BoxBytes()
                                .signature()
                                .box("jp2c", std::string(20000, 'c'))
                                .box("hxml", std::string(4000, 'o'))
                                .str();
    BoxBytes().raw(old).writeTo(path);
    ASSERT_EQ(test::readFile(path), old);
    const std::uint64_t at = old.size() - 4008;
    // New boxes of 50008 and 100008 bytes take the file past 70000 bytes, beyond the 64 KiB file
    // system. The journal of the 4008 old bytes still fits. The save must fail and leave the file
    // as old.
    for (std::size_t size : {std::size_t(50000), std::size_t(100000)}) {
        SCOPED_TRACE(size);
        const std::string box = BoxBytes().box("hxml", std::string(size, 'n')).str();
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(path));
        auto written = writeJournaled(w, {{at, box}}, at + box.size());
        w.close();
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().find("the disk is full"), std::string::npos) << written.error();
        EXPECT_EQ(test::readFile(path), old);
        EXPECT_FALSE(fs::exists(RollbackJournal::pathFor(path)));
    }
    // No room even for the journal: the file is not touched at all.
    {
        const std::string filler = dir_ + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'f');
        // Writes 4 KiB blocks until write stops succeeding, filling the file system so that not
        // even the journal can be created.
        while (::write(fd, block.data(), block.size()) > 0) {}
        ::close(fd);
        const std::string box = BoxBytes().box("hxml", "new").str();
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(path));
        auto written = writeJournaled(w, {{at, box}}, at + box.size());
        w.close();
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().find("cannot write the journal"), std::string::npos);
        EXPECT_NE(written.error().find("the disk is full; nothing was written"), std::string::npos)
            << written.error();
        EXPECT_EQ(test::readFile(path), old);
        EXPECT_FALSE(fs::exists(RollbackJournal::pathFor(path)));
        fs::remove(filler);
    }
    // What fits is written.
    const std::string box = BoxBytes().box("hxml", "new").str();
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path));
    ASSERT_TRUE(writeJournaled(w, {{at, box}}, at + box.size()));
    w.close();
    EXPECT_EQ(test::readFile(path), old.substr(0, at) + box);
}

}  // namespace
}  // namespace ov
