#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

struct InfoRun {
    int status = -1;
    std::string out;
};

InfoRun run(const std::string& args) {
    const std::string command = ORDOVIK_BINARY_DIR "/src/cli/ordovik info " + args + " 2>/dev/null";
    InfoRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(InfoCommand, PrintsTheSummaryOrSaysWhyNot) {
    if (!fs::exists(ORDOVIK_BINARY_DIR "/src/cli/ordovik")) GTEST_SKIP() << "ordovik not built";
    const fs::path dir = test::makeTempDir();
    const std::string line = (dir / "line.jp2").string();
    test::buildOrdovikFile(line);
    test::OrdovikFileParams plain;
    plain.withSxml = false;
    test::buildOrdovikFile((dir / "plain.jp2").string(), plain);
    std::ofstream(dir / "notes.txt") << "x";

    const InfoRun ok = run("'" + line + "'");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out.rfind("SGY/JP2 File Name      :  \t\t\t" + line + "\r\n", 0), 0u) << ok.out;
    EXPECT_NE(ok.out.find("Number of Traces        : \t\t\t64\r\n"), std::string::npos);

    EXPECT_EQ(run("'" + (dir / "plain.jp2").string() + "'").status, 1);
    EXPECT_EQ(run("'" + (dir / "notes.txt").string() + "'").status, 1);
    EXPECT_EQ(run("'" + (dir / "missing.jp2").string() + "'").status, 1);
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("--help").status, 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ov
