/*
 * Checks gzipCompress and gzipDecompress. The compressed form is a standard gzip member,
 * decompression accepts concatenated members and trailing zero bytes, and damaged or foreign input
 * is refused with a message naming the kind of fault.
 */
#include <gtest/gtest.h>

#include <string>

#include "container/xml_codec.h"

namespace ov {
namespace {

TEST(Gzip, ACompressedMemberIsOneStandardGzipMemberThatInflatesBack) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "<binary_trace><tx_x>" + std::to_string(i * 7) + "</tx_x></binary_trace>";
    const std::string gz = gzipCompress(text);
    // 18 bytes is the smallest possible member: a 10-byte header and an 8-byte trailer.
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8B);
    EXPECT_EQ(gz[2], 8);  // deflate
    // The 20000 repetitive records must shrink to less than a fifth of their size.
    EXPECT_LT(gz.size(), text.size() / 5);
    auto back = gzipDecompress(gz);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, text);
    EXPECT_EQ(*gzipDecompress(gzipCompress("")), "");
}

TEST(Gzip, ConcatenatedMembersAndTrailingZerosAreAccepted) {
    // The members' outputs are joined in order, and the three zero bytes after the last member are
    // taken as padding.
    auto twice = gzipDecompress(gzipCompress("ab") + gzipCompress("cd") + std::string(3, '\0'));
    ASSERT_TRUE(twice.ok()) << twice.error();
    EXPECT_EQ(*twice, "abcd");
}

TEST(Gzip, BrokenDataIsRefusedWithAMessage) {
    const std::string good = gzipCompress(std::string(5000, 'x') + "tail");
    std::string flipped = good;
    flipped[good.size() - 6] ^= 0x55;  // the checksum
    std::string body = good;
    // A changed body byte must be caught as damage, and trailing junk must be refused, unlike the
    // zero padding accepted above.
    body[12] ^= 0x7F;
    const struct {
        std::string data;
        const char* inMessage;
    } cases[] = {
        {"", "not gzip"},
        {"plain text, long enough to have a trailer", "not gzip"},
        {good.substr(0, good.size() - 5), "cut short"},
        {good.substr(0, 12), "not gzip"},
        {flipped, "damaged"},
        {body, "damaged"},
        {good + "junk", "foreign bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inMessage);
        auto r = gzipDecompress(c.data);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.inMessage), std::string::npos) << r.error();
    }
}

}  // namespace
}  // namespace ov
