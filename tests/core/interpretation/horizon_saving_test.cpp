/*
 * Tests for SaveHorizons, which writes an InterpretationDocument as an hxml box into its JPEG 2000
 * file. A save reuses the position of an hxml box that ends the file, or appends after the last
 * box. It then cuts the file at the end of the new box, stamps the document, and reports the box's
 * position, length and any warning. The helpers read the result back: boxesOf lists the boxes
 * through JPEG2000_Manage, labels joins their labels, and stored decodes the hxml box. A refused
 * save must leave both the file bytes and the document unchanged.
 */
#include "interpretation/horizon_saving.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "container/jpeg2000_manage.h"
#include "container/rollback_journal.h"
#include "container/xml_codec.h"
#include "core/container/box_bytes.h"
#include "support/test_data.h"
#include "support/unprivileged.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

const DateTime when{638000000000000000, DateTime::Zone::Utc, 0};
// A later time than when, so each stamp shows which save wrote it.
const DateTime later{638000000100000000, DateTime::Zone::Utc, 0};

std::vector<jp2_box_data> boxesOf(const std::string& path) {
    JPEG2000_Manage w;
    // A file that cannot be opened gives an empty list.
    if (!w.open(path)) return {};
    return w.get_box_data();
}

std::string labels(const std::vector<jp2_box_data>& boxes) {
    std::string out;
    // A box without a label shows as a question mark.
    for (const auto& b : boxes) out += (out.empty() ? "" : " ") + b.box_label.value_or("?");
    return out;
}

horizontoplevel stored(const std::string& path) {
    JPEG2000_Manage w;
    EXPECT_TRUE(w.open(path));
    // On failure the test is marked failed and an empty document is returned, so the comparison
    // that follows reports the difference.
    auto r = w.read_xml_box<horizontoplevel>("hxml", w.filestream());
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : horizontoplevel{};
}

class HorizonSaving : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::makeTempDir("ordovik-save-"); }
    void TearDown() override {
        std::error_code ec;
        // The read-only test may leave the folder without write permission, so permission is
        // restored before removal. The error_code overloads keep failures from throwing during
        // teardown.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string write(const test::BoxBytes& b) {
        path_ = dir_ + "/f.jp2";
        b.writeTo(path_);
        return path_;
    }
    static test::BoxBytes file() {
        return std::move(test::BoxBytes().signature().box("jp2c", "codestream").box("sxml", "s"));
    }
    // A document of `horizons` horizons with `picks` picks each.
    InterpretationDocument document(int horizons, int picks) {
        // Each horizon is created at when, with picks at x 0, 1.5, 3 and so on, and time -k.
        InterpretationDocument d(path_);
        for (int i = 0; i < horizons; ++i) {
            d.AddHorizon({"H" + std::to_string(i)}, when);
            for (int k = 0; k < picks; ++k)
                d.horizons().back().picks.push_back({false, -double(k), k * 1.5});
        }
        return d;
    }
    // Reads path_, so it is only meaningful after write() or after path_ has been set.
    std::uint64_t length() const { return fs::file_size(path_); }
    std::string dir_, path_;
};

TEST_F(HorizonSaving, SavingTwiceLeavesOneHxmlBoxEndingTheFile) {
    write(file());
    auto d = document(2, 10);
    auto first = SaveHorizons(d, {when});
    ASSERT_TRUE(first) << first.error();
    EXPECT_FALSE(first->warning);
    // The first box is appended where the file ended.
    EXPECT_EQ(first->position, file().size());
    auto second = SaveHorizons(d, {later});
    ASSERT_TRUE(second) << second.error();
    // The second save reuses the slot of the hxml box that ends the file. One hxml box remains,
    // the file length matches the end of the last box, and no rollback journal is left behind.
    EXPECT_EQ(second->position, first->position);
    const auto boxes = boxesOf(path_);
    EXPECT_EQ(labels(boxes), "jP   jp2c sxml hxml");
    EXPECT_EQ(length(), std::uint64_t(boxes.back().position) + boxes.back().box_length);
    EXPECT_FALSE(fs::exists(RollbackJournal::pathFor(path_)));
}

TEST_F(HorizonSaving, TheSavedDocumentHasVersionTwoAndEveryHorizonStampedAndEqualsTheMemory) {
    write(file());
    auto d = document(3, 4);
    d.group().version.reset();  // as an old document loaded
    // A line break on one pick checks that the flag survives the round trip through the file.
    d.horizons()[1].picks[2].line_break = true;
    ASSERT_TRUE(SaveHorizons(d, {later}));
    EXPECT_EQ(d.group().version, "2.0");
    for (const auto& h : d.horizons()) EXPECT_EQ(h.datemodified, later);
    // The save sets datemodified on every horizon but keeps datecreated.
    EXPECT_EQ(d.horizons()[0].datecreated, when);
    EXPECT_EQ(stored(path_), d.horizon_master);
    EXPECT_FALSE(d.hasUnsavedEdits());
}

TEST_F(HorizonSaving, ASmallerDocumentCutsTheFileAtTheEndOfTheNewBox) {
    write(file());
    auto big = document(5, 400);
    ASSERT_TRUE(SaveHorizons(big, {when}));
    const auto bigLength = length();
    auto small = document(1, 1);
    auto saved = SaveHorizons(small, {when});
    ASSERT_TRUE(saved);
    // The file must end exactly after the new box, not after the tail of the larger one.
    EXPECT_LT(length(), bigLength);
    EXPECT_EQ(length(), std::uint64_t(saved->position) + saved->length);
    EXPECT_EQ(stored(path_), small.horizon_master);
}

TEST_F(HorizonSaving, ALastBoxOfOpenLengthGetsItsLengthBeforeTheBoxIsAppended) {
    // rawBox with length 0 writes a jp2c box whose length field leaves it open to the end of the
    // file. Saving must give it its real length, 8 header bytes plus the 11 bytes of content,
    // before appending hxml.
    const auto before =
        test::BoxBytes().signature().box("sxml", "s").rawBox(0, "jp2c", "codestream!");
    write(before);
    auto d = document(1, 3);
    ASSERT_TRUE(SaveHorizons(d, {when}));
    const auto boxes = boxesOf(path_);
    ASSERT_EQ(labels(boxes), "jP   sxml jp2c hxml");
    EXPECT_FALSE(boxes[2].zero_length_box);
    EXPECT_EQ(boxes[2].box_length, 8u + 11);
    // Only the length field changed in front of the new box.
    auto expected = test::BoxBytes().signature().box("sxml", "s").box("jp2c", "codestream!").str();
    EXPECT_EQ(test::readFile(path_).substr(0, expected.size()), expected);
}

TEST_F(HorizonSaving, AnHxmlBoxThatIsNotLastIsRetiredByTheAppendSoTheNextLoadReadsTheNewOne) {
    // The stored hxml box is followed by another box, so it cannot be rewritten in place.
    InterpretationDocument old(dir_ + "/f.jp2");
    write(file()
              .box("hxml", gzipCompress(toXmlDocument(old.horizon_master)))
              .box("xtra", "a box of another program"));
    auto d = document(1, 2);
    auto first = SaveHorizons(d, {when});
    ASSERT_TRUE(first);
    // The first save turns the old box into a free box, appends the new one after xtra and warns.
    // The second save finds hxml last and writes at the same place without a warning.
    EXPECT_EQ(first->warning, "Last box is not a horizon file - consider cleaning ordovik file ");
    auto second = SaveHorizons(d, {later});
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->warning);
    EXPECT_EQ(second->position, first->position);
    EXPECT_EQ(labels(boxesOf(path_)), "jP   jp2c sxml free xtra hxml");
    EXPECT_EQ(stored(path_), d.horizon_master);
}

TEST_F(HorizonSaving, AFileWhoseEndCannotBeFoundIsRefusedAndNothingChanges) {
    const struct {
        // None of these files has a recognisable end: one has a stray byte, one has a box claiming
        // 100 bytes that are not there, and one has no JP2 signature.
        const char* what;
        test::BoxBytes bytes;
    } cases[] = {
        {"one stray byte after the last box", file().raw("x")},
        {"a last box running past the end", file().rawBox(100, "hxml", "short")},
        {"not a JP2 file", test::BoxBytes().box("sxml", "s")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.bytes);
        auto d = document(1, 2);
        d.group().version.reset();
        const auto before = d.horizon_master;
        auto saved = SaveHorizons(d, {later});
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().find("nothing was written"), std::string::npos) << saved.error();
        EXPECT_EQ(test::readFile(path_), c.bytes.str());
        // A refused save must not stamp version 2.0 or the modified dates into the document.
        EXPECT_EQ(d.horizon_master, before);  // version and dates as they were
        EXPECT_TRUE(d.hasUnsavedEdits());
    }
}

TEST_F(HorizonSaving, AnUnreadableStoredBoxIsReplacedOnlyWhenTheUserAgrees) {
    const auto bytes = file().box("hxml", "<not an interpretation");
    write(bytes);
    auto d = document(1, 2);
    // A problem left by loading blocks the save, and the error quotes it.
    d.loadProblem = "the hxml box cannot be read";
    auto refused = SaveHorizons(d, {when});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("the hxml box cannot be read"), std::string::npos);
    EXPECT_EQ(test::readFile(path_), bytes.str());

    // The second field of SaveOptions gives agreement to replace the unreadable box. A successful
    // save clears loadProblem, so later saves need no agreement.
    SaveOptions agreed{when, true};
    ASSERT_TRUE(SaveHorizons(d, agreed));
    EXPECT_FALSE(d.loadProblem);
    EXPECT_EQ(stored(path_), d.horizon_master);
    EXPECT_TRUE(SaveHorizons(d, {later}));  // from now on without asking
}

TEST_F(HorizonSaving, AFileThatIsGoneIsReportedAndTheDocumentKept) {
    path_ = dir_ + "/gone.jp2";
    auto d = document(1, 1);
    auto saved = SaveHorizons(d, {when});
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("cannot save the interpretation: no such file; nothing was "
                                 "written"),
              std::string::npos)
        << saved.error();
    EXPECT_TRUE(d.hasUnsavedEdits());
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(HorizonSaving, AFileInUseByAnotherProgramIsReportedAndLeftAsItWas) {
    const auto bytes = file();
    write(bytes);
    // A separate descriptor holding a shared flock keeps the file busy while SaveHorizons runs.
    const int other = ::open(path_.c_str(), O_RDONLY);  // as another reader would hold it
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    auto d = document(1, 2);
    auto saved = SaveHorizons(d, {when});
    ::close(other);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("in use by another program; nothing was written"),
              std::string::npos)
        << saved.error();
    EXPECT_EQ(test::readFile(path_), bytes.str());
    EXPECT_TRUE(SaveHorizons(d, {when}));  // and once it is free, the save goes through
}

TEST_F(HorizonSaving, AReadOnlyFileIsReportedAndLeftAsItWas) {
    const auto bytes = file();
    write(bytes);
    // The save runs in a child process without privileges, where the read-only permissions take
    // effect. When such a child cannot be started, the test is skipped.
    test::makeReadOnlyForChild(dir_, path_);
    auto answer = test::inUnprivilegedChild([&] {
        auto d = document(1, 2);
        auto saved = SaveHorizons(d, {when});
        return saved ? std::string("saved") : saved.error();
    });
    if (!answer) GTEST_SKIP() << "cannot run a child without write permission on the file";
    EXPECT_NE(answer->find("the file is read-only; nothing was written"), std::string::npos)
        << *answer;
    EXPECT_EQ(test::readFile(path_), bytes.str());
    // A refused save leaves no rollback journal.
    EXPECT_FALSE(fs::exists(RollbackJournal::pathFor(path_)));
}

}  // namespace
}  // namespace ov
