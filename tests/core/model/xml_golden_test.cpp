/*
 * Compares the XML codec's output with stored golden documents from ORDOVIK_TEST_DATA/golden.
 * expectCanonical reads an input holding every field in reverse order and writes it back, and the
 * bytes must equal the expected file. It then reads and writes that output once more to show it is
 * a fixed point. A further test checks that the golden header record carries its boundary and
 * special values into the record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "container/xml_codec.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"

namespace ov {
namespace {

std::string golden(const std::string& name) {
    // Read in binary mode so every byte, line endings included, is compared; a missing file fails
    // the test and yields an empty string.
    std::ifstream in(std::string(ORDOVIK_TEST_DATA) + "/golden/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing golden file " << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where two documents first differ, with some context, so a failure says what changed.
std::string firstDifference(const std::string& got, const std::string& want) {
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return "identical";
    // Context starts up to 80 bytes before the difference and substr clips at the end; for i = 200
    // both lines show bytes 120..279.
    std::size_t from = i > 80 ? i - 80 : 0;
    return "byte " + std::to_string(i) + "\n got: ..." + got.substr(from, 160) + "\nwant: ..." +
           want.substr(from, 160);
}

template <class Record>
void expectCanonical(const std::string& input, const std::string& expected) {
    auto record = fromXmlDocument<Record>(golden(input));
    ASSERT_TRUE(record.ok()) << record.error();
    const std::string written = toXmlDocument(*record);
    // EXPECT_TRUE on == keeps the failure message to the short difference instead of printing both
    // documents.
    EXPECT_TRUE(written == golden(expected)) << firstDifference(written, golden(expected));
    // The canonical document is a fixed point: it reads to the same record and writes itself.
    auto again = fromXmlDocument<Record>(written);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(toXmlDocument(*again), written);
}

TEST(GoldenDocuments, AHeaderRecordWithEveryFieldInReverseOrderRewritesToTheCanonicalBytes) {
    expectCanonical<JPEG2000_SEGY>("sxml_input.xml", "sxml_expected.xml");
}

TEST(GoldenDocuments,
     AnInterpretationRecordWithEveryFieldInReverseOrderRewritesToTheCanonicalBytes) {
    expectCanonical<horizontoplevel>("hxml_input.xml", "hxml_expected.xml");
}

TEST(GoldenDocuments, TheGoldenHeaderRecordHoldsTheExtremeAndSpecialValues) {
    auto r = fromXmlDocument<JPEG2000_SEGY>(golden("sxml_input.xml"));
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& fi = *r->FileInfo;
    // The record must keep NaN, infinity, the largest unsigned 32-bit count, the smallest signed
    // 32-bit trace number, an empty but present instrument_type, both time zones, a
    // reserved-character text and a blank text line.
    EXPECT_TRUE(std::isnan(fi.jpeg2000_compression_parameters->transform_offset));
    EXPECT_EQ(fi.bounding_box->eastern_longitude, std::numeric_limits<double>::infinity());
    EXPECT_EQ(fi.bounding_box->number_of_traces, 4294967295u);
    EXPECT_EQ(fi.bounding_box->starttime.zone, DateTime::Zone::Unspecified);
    EXPECT_EQ(fi.bounding_box->endtime.zone, DateTime::Zone::Utc);
    EXPECT_EQ(fi.instrument_type, std::optional<std::string>(""));
    const auto& segy = *fi.input_file_contents->segy_contents;
    ASSERT_EQ(segy.binary_trace.size(), 2u);
    EXPECT_TRUE(segy.binary_trace[0].is_reference_header);
    EXPECT_EQ(segy.binary_trace[0].trc_num, -2147483648);
    EXPECT_EQ(segy.binary_trace[0].trace_in_line, 4294967295u);
    EXPECT_TRUE(segy.binary_trace[0].pitchSpecified);
    EXPECT_TRUE(segy.binary_trace[0].reserved.empty());
    EXPECT_FALSE(segy.binary_trace[1].tx_xSpecified);
    EXPECT_TRUE(segy.binary_trace[1].tx_ySpecified);
    EXPECT_EQ(segy.text_file_header->text[1].ascii_string, "C 2 a<b & c");
    EXPECT_EQ(segy.text_file_header->text[2].ascii_string, "   ");
}

}  // namespace
}  // namespace ov
