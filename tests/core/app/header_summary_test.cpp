/*
 * Checks the text of headerSummaryText line by line after splitting at CR LF. It covers the fixed
 * 25-line layout with its exact labels and three tabs, the label widths, numbers written with the
 * locale's decimal separator while the path stays as given, and empty values when the record lacks
 * sub-records. sampleRecord supplies values whose formatting is easy to get wrong.
 */
#include <gtest/gtest.h>

#include <locale>

#include "app/header_summary.h"

namespace ov {
namespace {

// The piece after the last CR LF is always kept, so a text ending in CR LF would end with an empty
// line.
std::vector<std::string> splitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find("\r\n", start);
        lines.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return lines;
        start = at + 2;
    }
}

// The values exercise formatting: 32767.5 and 12.5 need a decimal, and 16.91234567890123 shows as
// 16.9123456789012, with 15 significant digits.
JPEG2000_SEGY sampleRecord() {
    JPEG2000_SEGY r;
    auto& info = r.FileInfo.emplace();
    info.input_byte_order = true;
    auto& comp = info.jpeg2000_compression_parameters.emplace();
    comp.transform_gain = 32767.5;
    comp.number_of_significant_bits_in_input_stream = 16;
    comp.number_of_bits_per_sample_in_encoding = 12.5f;
    auto& box = info.bounding_box.emplace();
    box.number_of_traces = 2454;
    box.minimum_trace_time = -3;
    box.maximum_trace_time = 26;
    box.starttime = fromCivil({2018, 3, 13, 16, 58, 38});
    box.endtime = fromCivil({2018, 3, 13, 17, 20, 1});
    box.southern_latititude = 16.9;
    box.northern_latititude = 16.91234567890123;
    box.western_longitude = -91.25;
    box.eastern_longitude = -91.2;
    auto& bin =
        info.input_file_contents.emplace().segy_contents.emplace().binary_file_header.emplace();
    bin.data_sample_format_code = 3;
    bin.number_of_samples_per_data_trace = 400;
    return r;
}

TEST(HeaderSummary, LaysOutTwentyFiveLinesWithExactLabelsAndThreeTabs) {
    const std::string text = headerSummaryText("/data/MET.jp2", sampleRecord(), ValueFormat());
    const std::vector<std::string> expected = {
        "SGY/JP2 File Name      :  \t\t\t/data/MET.jp2",
        "",
        "Sample  Format:           \t\t\t3",
        "",
        "Byte Order (Big = true) : \t\t\tTrue",
        "",
        "Number of Samples/Trace : \t\t\t400",
        "",
        "Number of Traces        : \t\t\t2454",
        "",
        "Maximum Absolute Value  : \t\t\t32767.5",
        "Number of Bits/Sample   : \t\t\t16",
        "",
        "Coding  Precision(bits) : \t\t\t12.5",
        "",
        "Minimum Trace Time (msec): \t\t\t-3",
        "",
        "Maximum Trace Time (msec): \t\t\t26",
        "",
        "Start Time              : \t\t\t03/13/2018 16:58:38",
        "End Time                : \t\t\t03/13/2018 17:20:01",
        "Min Lat                 : \t\t\t16.9",
        "Max Lat                 : \t\t\t16.9123456789012",
        "Min Lon                 : \t\t\t-91.25",
        "Max Lon                 : \t\t\t-91.2",
    };
    EXPECT_EQ(splitCrLf(text), expected);
    // The last line has no CR LF after it.
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    // No bare line feeds: every break is CR LF.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            EXPECT_EQ(text[i - 1], '\r') << "at " << i;
        }
}

TEST(HeaderSummary, LabelsAreTwentySixCharactersExceptTheTraceTimes) {
    const auto lines = splitCrLf(headerSummaryText("x", sampleRecord(), ValueFormat()));
    ASSERT_EQ(lines.size(), 25u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        SCOPED_TRACE(lines[i]);
        const auto tabs = lines[i].find("\t\t\t");
        ASSERT_NE(tabs, std::string::npos);
        EXPECT_EQ(tabs, (i == 15 || i == 17) ? 27u : 26u);
    }
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(HeaderSummary, WritesNumbersWithTheUsersDecimalSeparator) {
    // The locale takes ownership of the new facet, so it is not deleted here.
    const ValueFormat comma(std::locale(std::locale::classic(), new CommaDecimal));
    const auto lines = splitCrLf(headerSummaryText("a.b.jp2", sampleRecord(), comma));
    EXPECT_EQ(lines[0], "SGY/JP2 File Name      :  \t\t\ta.b.jp2");  // the path is untouched
    EXPECT_EQ(lines[10], "Maximum Absolute Value  : \t\t\t32767,5");
    EXPECT_EQ(lines[13], "Coding  Precision(bits) : \t\t\t12,5");
    EXPECT_EQ(lines[23], "Min Lon                 : \t\t\t-91,25");
}

// Without sub-records, every label still appears with an empty value after the tabs.
TEST(HeaderSummary, KeepsTheLayoutWhenTheRecordLacksSubRecords) {
    const auto lines = splitCrLf(headerSummaryText("p", JPEG2000_SEGY{}, ValueFormat()));
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[8], "Number of Traces        : \t\t\t");
    EXPECT_EQ(lines[24], "Max Lon                 : \t\t\t");
}

}  // namespace
}  // namespace ov
