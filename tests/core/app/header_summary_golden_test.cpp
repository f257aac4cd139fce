#include <gtest/gtest.h>

#include <filesystem>

#include "app/header_summary.h"
#include "container/header_record_reader.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

using test::readFile;

// A real sub-bottom line converted by our converter; the summary must match, byte for byte,
// the golden text whose values were checked against the SEG-Y headers (see tests/data/app).
TEST(HeaderSummaryGolden, ConvertedRealLineGivesTheGoldenSummaryByteForByte) {
    const std::string data = test::sharedDataDir();
    if (data.empty()) GTEST_SKIP() << "../shared/data is absent";
    const fs::path converter = fs::path(ORDOVIK_BINARY_DIR) / "tools" / "segy2ordovik";
    if (!fs::exists(converter)) GTEST_SKIP() << "segy2ordovik is not built";
    const fs::path dir = test::makeTempDir();
    const fs::path line = dir / "TZI_L1_EW_20180312135640.jp2";
    const test::ProgramRun converted = test::runProgram(
        converter.string(), {data + "/segy/TZI_L1_EW_20180312135640.seg", line.string()},
        dir.string());
    ASSERT_EQ(converted.status, 0) << converted.err;

    const auto record = readHeaderRecord(line.string());
    ASSERT_TRUE(record.ok()) << record.error();
    const std::string summary =
        headerSummaryText("TZI_L1_EW_20180312135640.jp2", *record, ValueFormat());
    const std::string golden =
        readFile(fs::path(ORDOVIK_TEST_DATA) / "app" / "TZI_L1_EW_20180312135640.summary.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(summary, golden);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ov
