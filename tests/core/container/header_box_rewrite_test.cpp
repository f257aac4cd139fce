/*
 * Tests rewriteHeaderBox, which replaces a JP2 file's sxml box with one written from a
 * JPEG2000_SEGY record. Each test builds files with BoxBytes in its own temporary folder. The
 * result is compared with sxmlBox, the box JPEG2000_Manage writes for the same record, and checked
 * for file mode, progress reports and no extra file left in the folder. Refusals must leave the
 * file byte for byte as it was, with a message ending "the file was not changed". They cover
 * non-JP2 files, a missing sxml box, locks held by other walkers, cancellation, a read-only file
 * or folder, and a full disk.
 */
#include "container/header_box_rewrite.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "box_bytes.h"
#include "container/jpeg2000_manage.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace ov {

namespace {

using test::BoxBytes;

const std::string kSignature = std::string("\x0D\x0A\x87\x0A", 4);

JPEG2000_SEGY newRecord() {
    test::OrdovikFileParams p;
    p.image.width = 5;
    p.traces.startY = 45.5;
    return test::makeHeaderRecord(p);
}

// The box the rewrite must write for the record.
std::string sxmlBox(const JPEG2000_SEGY& record) {
    std::ostringstream out;
    JPEG2000_Manage walker;
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that
    // returns a value.
    EXPECT_TRUE(walker.write_compressed_xml_box(record, "sxml", out));
    return out.str();
}

// A seeded generator makes the same bytes for the same seed; each draw is cut to one char.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

class HeaderBoxRewrite : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::makeTempDir("ordovik-rewrite-"); }
    void TearDown() override {
        std::error_code ec;
        // Owner permissions come back first because a test may leave the folder at 0555, which
        // would stop remove_all from deleting its entries.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string write(const std::string& bytes, const std::string& name = "line.jp2") {
        const std::string path = dir_ + "/" + name;
        BoxBytes().raw(bytes).writeTo(path);
        return path;
    }
    // Names in the folder other than the given file: a rewrite leaves nothing of its own.
    std::vector<std::string> others(const std::string& keep = "line.jp2") const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != keep) names.push_back(e.path().filename().string());
        return names;
    }
    std::string dir_;
};

}  // namespace

TEST_F(HeaderBoxRewrite, ReplacesTheSxmlBoxAndKeepsEveryOtherByteInOrder) {
    const std::string before = BoxBytes().signature().box("ftyp", "jp2 ").str();
    // 70000 random bytes, so with 4096-byte chunks the copy runs in many pieces.
    const std::string codestream = BoxBytes().box("jp2c", randomBytes(70000, 1)).str();
    const std::string hxml = BoxBytes().box("hxml", "<interpretation/>").str();
    const std::string foreign = BoxBytes().box("uuid", randomBytes(100, 2)).str();
    const std::string oldSxml = BoxBytes().box("sxml", "old header record").str();
    struct Case {
        const char* what;
        std::string head, oldBox, tail;
    };
    // Whatever form the old sxml box had (ordinary, extended or length 0), it is replaced by
    // exactly sxmlBox's bytes. Only the first sxml box is replaced, and everything around it, even
    // a stray trailing byte, is kept in order.
    const std::vector<Case> cases = {
        {"sxml last", before + codestream, oldSxml, ""},
        {"sxml before the codestream, hxml and a foreign box after", before, oldSxml,
         codestream + hxml + foreign},
        {"sxml in the extended-length form", before + codestream,
         BoxBytes().xlBox("sxml", "old header record").str(), hxml},
        {"a last box of length 0 after sxml", before + codestream, oldSxml,
         BoxBytes().rawBox(0, "hxml", "<interpretation/>").str()},
        {"sxml itself of length 0 at the end", before + codestream,
         BoxBytes().rawBox(0, "sxml", "old header record").str(), ""},
        {"a second sxml box stays", before, oldSxml, codestream + oldSxml},
        {"a stray byte after the last box", before + codestream, oldSxml, hxml + "x"},
    };
    const JPEG2000_SEGY record = newRecord();
    const std::string box = sxmlBox(record);
    for (const Case& c : cases)
        for (const bool kernelCopy : {true, false}) {
            SCOPED_TRACE(std::string(c.what) +
                         (kernelCopy ? ", copied by the kernel" : ", through a buffer"));
            const std::string path = write(c.head + c.oldBox + c.tail);
            // An unusual mode, to check that the rewritten file keeps it.
            ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
            std::uint64_t lastDone = 0, total = 0, reports = 0;
            RewriteOptions options;
            options.kernelCopy = kernelCopy;
            options.chunkBytes = 4096;  // several pieces per box
            options.progress = [&](std::uint64_t done, std::uint64_t all) {
                // Reported progress must rise strictly with each call.
                EXPECT_GT(done, lastDone);
                lastDone = done, total = all, ++reports;
                return true;
            };
            const Status s = rewriteHeaderBox(path, record, options);
            ASSERT_TRUE(s) << s.error();
            const std::string after = test::readFile(path);
            EXPECT_EQ(after, c.head + box + c.tail);
            EXPECT_EQ(lastDone, after.size());
            EXPECT_EQ(total, after.size());
            // More reports than full chunks: a file of about 70,000 bytes must give more than 17.
            EXPECT_GT(reports, after.size() / 4096);
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            // 07777 masks off the file-type bits, leaving permission, setuid, setgid and sticky
            // bits.
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_TRUE(others().empty());
            JPEG2000_Manage walker;
            ASSERT_TRUE(walker.open(path));
            // Reading the box back through a walker shows the stored record equals the one
            // written.
            const auto stored = walker.read_xml_box<JPEG2000_SEGY>("sxml", walker.filestream());
            ASSERT_TRUE(stored) << stored.error();
            EXPECT_EQ(*stored, record);
        }
}

TEST_F(HeaderBoxRewrite, RefusesWithAMessageAndLeavesTheFileAsItWas) {
    const std::string ordovik = BoxBytes()
                                    .signature()
                                    .box("jp2c", randomBytes(5000, 3))
                                    .box("sxml", "old")
                                    .box("hxml", "h")
                                    .str();
    struct Case {
        const char* what;
        std::string bytes;
        // When set, opens the file with a walker before the rewrite; the walker is kept until the
        // rewrite has returned.
        std::function<std::unique_ptr<JPEG2000_Manage>(const std::string&)> hold;
        std::function<bool(std::uint64_t, std::uint64_t)> progress;
        std::string message;  // after "PATH: "
    };
    const std::vector<Case> cases = {
        {"a plain JP2 file",
         BoxBytes().signature().box("jp2c", "c").str(),
         {},
         {},
         "a plain JP2 file without header record (no sxml box); the file was not changed"},
        {"not a JP2 file", "GIF89a and so on", {}, {}, "not a JP2 file; the file was not changed"},
        {"an sxml box running past the end",
         ordovik.substr(0, ordovik.size() - 12),
         {},
         {},
         "the sxml box runs past the end of the file; the file was not changed"},
        {"another walker writes the file",
         ordovik,
         [](const std::string& path) {
             auto w = std::make_unique<JPEG2000_Manage>();
             // A writable open means this walker holds the file as a writer.
             EXPECT_TRUE(w->open(path));
             EXPECT_FALSE(w->read_only());
             return w;
         },
         {},
         "cannot be opened: the file is being written by another process; the file was not "
         "changed"},
        {"a reader holds the file",
         ordovik,
         [](const std::string& path) {
             ::chmod(path.c_str(), 0444);  // the reader's walker opens it shared
             // With the file read-only at this moment, the walker opens it shared, as a reader.
             // The mode is then restored, so the rewrite is refused for the held file, not for the
             // read-only bit.
             auto w = std::make_unique<JPEG2000_Manage>();
             EXPECT_TRUE(w->open(path));
             ::chmod(path.c_str(), 0644);
             return w;
         },
         {},
         "the file is being used by another program; the file was not changed"},
        {"cancelled half way",
         ordovik,
         {},
         [](std::uint64_t done, std::uint64_t total) { return done < total / 2; },
         "cancelled; the file was not changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write(c.bytes);
        auto holder = c.hold ? c.hold(path) : nullptr;
        const Status s = rewriteHeaderBox(path, newRecord(), RewriteOptions{c.progress});
        // Released only after the rewrite returns, so the lock lasts for the whole attempt.
        holder.reset();
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), path + ": " + c.message);
        // Every refusal leaves the original bytes in place.
        EXPECT_EQ(test::readFile(path), c.bytes);
        EXPECT_TRUE(others().empty());
    }
    const Status missing = rewriteHeaderBox(dir_ + "/none.jp2", newRecord());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), dir_ + "/none.jp2: no such file");
}

TEST_F(HeaderBoxRewrite, RemovesWhatAKilledRewriteLeftButNotARunningOnesFile) {
    const std::string path =
        write(BoxBytes().signature().box("jp2c", "c").box("sxml", "old").str());
    // A file under the rewrite's temporary prefix stands for what a killed rewrite left; it must
    // go, while line.jp2.notes, which lacks that prefix, stays.
    const std::string prefix = dir_ + "/" + rewriteTempPrefix("line.jp2");
    BoxBytes().raw("half a file").writeTo(prefix + "aaaaaa");
    BoxBytes().raw("another file").writeTo(dir_ + "/line.jp2.notes");
    ASSERT_TRUE(rewriteHeaderBox(path, newRecord()));
    EXPECT_EQ(others(), std::vector<std::string>{"line.jp2.notes"});
}

TEST_F(HeaderBoxRewrite, RewritesTheFileALinkNamesAndKeepsTheLink) {
    const std::string target = write(BoxBytes().signature().box("sxml", "old").str());
    const std::string link = dir_ + "/link.jp2";
    fs::create_symlink(target, link);
    const JPEG2000_SEGY record = newRecord();
    ASSERT_TRUE(rewriteHeaderBox(link, record));
    EXPECT_TRUE(fs::is_symlink(link));
    // The rewrite reaches the target, and the link itself stays a link.
    EXPECT_EQ(test::readFile(target), BoxBytes().signature().str() + sxmlBox(record));
}

TEST_F(HeaderBoxRewrite, AReadOnlyFileOrFolderIsLeftUntouched) {
    const std::string bytes = BoxBytes().signature().box("sxml", "old").str();
    const std::string path = write(bytes);
    // The folder starts fully writable, so only each case's own modes matter.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    struct Case {
        const char* what;
        mode_t file, folder;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"a read-only file", 0444, 0777, "the file is read-only"},
             {"a file in a read-only folder", 0666, 0555, "cannot create a new file beside it"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(path.c_str(), c.file), 0);
        ASSERT_EQ(::chmod(dir_.c_str(), c.folder), 0);
        // Root ignores permission bits, so the rewrite runs in a child without privileges; an
        // empty answer means they could not be dropped.
        const auto answer = test::inUnprivilegedChild([&] {
            const Status s = rewriteHeaderBox(path, newRecord());
            return s ? std::string("written") : s.error();
        });
        // The folder is made writable again before any skip or check, so TearDown and the next
        // case still work.
        ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
        if (!answer) GTEST_SKIP() << "cannot drop privileges to test permissions";
        EXPECT_NE(answer->find(c.message), std::string::npos) << *answer;
        EXPECT_EQ(test::readFile(path), bytes);
        EXPECT_TRUE(others().empty());
    }
}

TEST_F(HeaderBoxRewrite, AFullDiskLeavesTheFileUntouched) {
    // A small file system of its own; only a privileged user can mount one.
    const std::string mnt = dir_ + "/small";
    fs::create_directory(mnt);
    // Only root can mount a 1 MiB tmpfs.
    if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small file system to fill";
    // About 0.7 MB fits once, but not alongside a full copy of itself in 1 MiB, so the rewrite
    // runs out of space.
    const std::string bytes =
        BoxBytes().signature().box("jp2c", randomBytes(700000, 4)).box("sxml", "old").str();
    const std::string path = mnt + "/line.jp2";
    BoxBytes().raw(bytes).writeTo(path);
    const Status s = rewriteHeaderBox(path, newRecord());
    std::vector<std::string> left;
    // The folder is listed before unmounting, because the tmpfs contents vanish with the mount.
    for (const auto& e : fs::directory_iterator(mnt)) left.push_back(e.path().filename().string());
    const std::string after = test::readFile(path);
    ::umount(mnt.c_str());
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("No space left on device; the file was not changed"),
              std::string::npos)
        << s.error();
    EXPECT_EQ(after, bytes);
    // Only the original file remains; no partial copy is left on the full disk.
    EXPECT_EQ(left, std::vector<std::string>{"line.jp2"});
}

}  // namespace ov
