/*
 * Tests for horizon name lists. parseHList turns raw bytes in any supported encoding and line
 * ending into UTF-8 names. writeHList and readHList store and load a list at a path, and
 * mergeHListNames combines a stored list with the names of the current horizons.
 */
#include "interpretation/hlist.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_data.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;

// Each line ending ends one name, a final line without an ending still counts, and a blank line is
// an empty name. A leading byte order mark picks the encoding and is not part of the first name.
// Invalid bytes become U+FFFD, as the cases list.
TEST(HList, ReadsEveryLineEndingAndByteOrderMarkToTheSameNames) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string bytes;
        Names names;
    } cases[] = {
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"LF", "A\nB\n", {"A", "B"}},
        {"CR", "A\rB\r", {"A", "B"}},
        {"mixed, last line without ending", "A\rB\nC\r\nD", {"A", "B", "C", "D"}},
        {"a blank line is an empty name", "A\r\n\r\nB\r\n", {"A", "", "B"}},
        {"a lone empty line", "\r\n", {""}},
        {"empty file", "", {}},
        {"UTF-8 mark",
         "\xEF\xBB\xBFR\xC3\xA9"
         "flecteur\r\n",
         {"R\xC3\xA9"
          "flecteur"}},
        {"UTF-8 without mark",
         "R\xC3\xA9"
         "f\n",
         {"R\xC3\xA9"
          "f"}},
        {"UTF-16 LE mark",
         "\xFF\xFER\x00\xE9\x00\r\x00\n\x00"
         "B\x00"s,
         {"R\xC3\xA9", "B"}},
        {"UTF-16 BE mark with a pair", "\xFE\xFF\xD8\x3D\xDE\x00\x00\n"s, {"\xF0\x9F\x98\x80"}},
        {"UTF-32 LE mark",
         "\xFF\xFE\x00\x00"
         "A\x00\x00\x00\n\x00\x00\x00"s,
         {"A"}},
        {"bytes that are not UTF-8 read as U+FFFD",
         "A\xFF"
         "B\xC3\n",
         {"A\xEF\xBF\xBD"
          "B\xEF\xBF\xBD"}},
        {"an overlong form is not UTF-8", "\xC0\xAF\n", {"\xEF\xBF\xBD\xEF\xBF\xBD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseHList(c.bytes), c.names);
    }
}

TEST(HList, WritesUtf8WithoutMarkAndCrLfAfterEveryLineAndReadsItBack) {
    const std::string dir = test::makeTempDir("ordovik-hlist-");
    const std::string path = dir + "/names.hor";
    const Names names = {"Top, \"main\"", "",
                         "R\xC3\xA9"
                         "flecteur"};
    // Writing a longer list first shows that the second write replaces the file rather than
    // leaving the older tail behind.
    ASSERT_TRUE(writeHList(path, {"a longer list", "that is overwritten", "x", "y"}));
    ASSERT_TRUE(writeHList(path, names));
    EXPECT_EQ(test::readFile(path),
              "Top, \"main\"\r\n\r\nR\xC3\xA9"
              "flecteur\r\n");
    auto back = readHList(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, names);
    // A missing file reads as an empty result, and a missing folder makes the write fail.
    EXPECT_FALSE(readHList(dir + "/missing.hor"));
    EXPECT_FALSE(writeHList(dir + "/no/such/folder.hor", names));
    std::filesystem::remove_all(dir);
}

TEST(HList, SaveHListAppendsTheHorizonNamesNotYetInTheList) {
    // The stored order comes first. Horizon names not yet listed are appended in their order, and
    // a name repeated among the horizons is added once.
    EXPECT_EQ(mergeHListNames({"B", "C"}, {"A", "B"}), (Names{"B", "C", "A"}));
    EXPECT_EQ(mergeHListNames({}, {"A", "A"}), (Names{"A"}));
    EXPECT_EQ(mergeHListNames({"A"}, {}), (Names{"A"}));
}

}  // namespace
}  // namespace ov
