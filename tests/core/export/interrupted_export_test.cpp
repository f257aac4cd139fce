// Kills an export at random moments while it replaces the files of an earlier one, and checks
// after every kill that each file under its final name is whole (its header accounts for every
// byte) and holds either the old or the new layer, never a part of one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <shapefil.h>

#include "export/staged_files.h"
#include "export_fixtures.h"
#include "support/test_data.h"

using namespace ov;
using namespace ov::test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t bigEndian32(const std::string& b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) |
           (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

std::uint32_t littleEndian(const std::string& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

// A .shp or .shx whose header states its length in 16-bit words, as shapelib writes it on close.
bool shapeFileWhole(const fs::path& p) {
    const std::string b = bytesOf(p);
    return b.size() >= 100 && std::size_t(bigEndian32(b, 24)) * 2 == b.size();
}

// A .dbf whose header, record count and record length account for its size (the end-of-file
// byte is optional).
bool tableWhole(const fs::path& p) {
    const std::string b = bytesOf(p);
    if (b.size() < 32) return false;
    const std::size_t expected =
        littleEndian(b, 8, 2) + std::size_t(littleEndian(b, 4, 4)) * littleEndian(b, 10, 2);
    return b.size() == expected || b.size() == expected + 1;
}

class InterruptedExport : public testing::TestWithParam<ExportFormat> {
protected:
    void SetUp() override {
        dir_ = makeTempDir("ordovik-export-kill-");
        store_ = storeOf(300'000, true);
    }
    void TearDown() override { fs::remove_all(dir_); }

    ExportReport exportWith(double segment) const {
        ExportSettings s = only(true, false, false, false);
        s.directory = dir_;
        s.segment = segment;
        s.format = GetParam();
        return exportLayers(store_, horizongroup{}, "/data/line.2011.jp2", s);
    }

    // The file that every export replaces: the shapes, or the GeoPackage.
    fs::path mainFile() const {
        return fs::path(dir_) /
               (GetParam() == ExportFormat::Shapefile ? "line_2011_nav.shp" : "line_2011.gpkg");
    }
    // Whether the export has started to write: a temporary exists, or the main file was
    // touched (an export that writes in place).
    bool writing(fs::file_time_type before) const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir_, ec))
            if (e.path().filename().string().find(StagedFiles::marker) != std::string::npos)
                return true;
        const auto now = fs::last_write_time(mainFile(), ec);
        return ec || now != before;
    }

    // Runs the export in a child process and kills it `delay` after it starts writing; true
    // when it was killed before it finished.
    bool exportAndKill(double segment, Clock::duration delay) const {
        // What a killed export left is written over by the next; cleared here so that the
        // start of this one's writing shows.
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().find(StagedFiles::marker) != std::string::npos)
                fs::remove(e.path());
        const auto before = fs::last_write_time(mainFile());
        const pid_t pid = ::fork();
        if (pid == 0) {
            const ExportReport r = exportWith(segment);
            ::_exit(r.failed ? 2 : 0);
        }
        int status = 0;
        while (!writing(before))
            if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        const auto until = Clock::now() + delay;
        while (Clock::now() < until) {
            if (::waitpid(pid, &status, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status);
    }

    // Number of navigation features in the files under their final names; -1 after a failure.
    long long featuresOnDisk() const {
        if (GetParam() == ExportFormat::Shapefile) {
            const fs::path base = fs::path(dir_) / "line_2011_nav";
            for (const char* ext : {".shp", ".shx"})
                if (!shapeFileWhole(base.string() + ext)) {
                    ADD_FAILURE() << base.string() + ext << " is not whole";
                    return -1;
                }
            if (!tableWhole(base.string() + ".dbf")) {
                ADD_FAILURE() << "line_2011_nav.dbf is not whole";
                return -1;
            }
            SHPHandle shp = SHPOpen(base.c_str(), "rb");
            DBFHandle dbf = DBFOpen(base.c_str(), "rb");
            int shapes = -1;
            if (shp) SHPGetInfo(shp, &shapes, nullptr, nullptr, nullptr);
            const int records = dbf ? DBFGetRecordCount(dbf) : -2;
            if (shp) SHPClose(shp);
            if (dbf) DBFClose(dbf);
            // The files are replaced one by one; each is checked on its own.
            return std::max(shapes, records);
        }
        const fs::path file = fs::path(dir_) / "line_2011.gpkg";
        auto* ds = static_cast<GDALDataset*>(
            GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
        if (!ds) {
            ADD_FAILURE() << "the GeoPackage cannot be opened";
            return -1;
        }
        OGRLayer* layer = ds->GetLayerByName("line_2011_nav");
        const long long n = layer ? layer->GetFeatureCount() : -1;
        GDALClose(ds);
        return n;
    }

    std::string dir_;
    NavigationStore store_;
};

TEST_P(InterruptedExport, KilledExportsLeaveTheEarlierFilesOrTheNewOnesWhole) {
    GDALAllRegister();
    const int killsPerCase = 12;
    // The old export: one segment per 2 minutes; the new one: per minute.
    ASSERT_FALSE(exportWith(2).failed);
    const long long oldCount = featuresOnDisk();
    // Kills land while the files are written, which takes the time of an export less that of
    // building the layer in memory.
    auto start = Clock::now();
    ExportSettings settings = only(true, false, false, false);
    settings.segment = 1;
    (void)prepareLayers(store_, horizongroup{}, "/data/line.2011.jp2", settings);
    const auto building = Clock::now() - start;
    start = Clock::now();
    ASSERT_FALSE(exportWith(1).failed);
    const auto span = Clock::now() - start;
    const long long newCount = featuresOnDisk();
    ASSERT_NE(oldCount, newCount);
    ASSERT_FALSE(exportWith(2).failed);

    std::random_device seeds;
    const unsigned seed = seeds();
    std::mt19937_64 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::uniform_int_distribution<std::int64_t> delay(0, (span - building).count());
    int landed = 0;
    for (int i = 0; i < killsPerCase; ++i) {
        // Alternate, so that each kill replaces the other export.
        landed += exportAndKill(i % 2 ? 2 : 1, Clock::duration(delay(random)));
        const long long n = featuresOnDisk();
        EXPECT_TRUE(n == oldCount || n == newCount) << n << " features after kill " << i;
    }
    EXPECT_GT(landed, 0) << "no kill landed while the export ran";
    // Only final names remain beside temporaries that a later export writes over.
    std::set<std::string> finals;
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().find(StagedFiles::marker) == std::string::npos)
            finals.insert(e.path().filename().string());
    const std::set<std::string> expected =
        GetParam() == ExportFormat::Shapefile
            ? std::set<std::string>{"line_2011_nav.cpg", "line_2011_nav.dbf", "line_2011_nav.prj",
                                    "line_2011_nav.shp", "line_2011_nav.shx"}
            : std::set<std::string>{"line_2011.gpkg"};
    EXPECT_EQ(finals, expected);
}

std::string formatName(const testing::TestParamInfo<ExportFormat>& param) {
    return param.param == ExportFormat::Shapefile ? "Shapefile" : "GeoPackage";
}

INSTANTIATE_TEST_SUITE_P(Formats, InterruptedExport,
                         testing::Values(ExportFormat::Shapefile, ExportFormat::GeoPackage),
                         formatName);

TEST(StagedFiles, NothingReachesTheFinalNameUntilCommitAndUncommittedFilesGo) {
    const std::string dir = makeTempDir("ordovik-staged-");
    std::ofstream(fs::path(dir) / "a.shp") << "old";
    fs::path temp;
    {
        StagedFiles staged(dir);
        temp = staged.stage("a.shp");
        EXPECT_EQ(temp.filename(), std::string("a") + StagedFiles::marker + ".shp");
        std::ofstream(temp) << "new";
        EXPECT_EQ(bytesOf(fs::path(dir) / "a.shp"), "old");
    }
    EXPECT_FALSE(fs::exists(temp));  // abandoned: removed, the old file untouched
    EXPECT_EQ(bytesOf(fs::path(dir) / "a.shp"), "old");
    {
        StagedFiles staged(dir);
        std::ofstream(staged.stage("a.shp")) << "new";
        (void)staged.stage("a.cpg");  // never written: not renamed, not reported
        const auto written = staged.commit();
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(*written, std::vector<std::string>{(fs::path(dir) / "a.shp").string()});
    }
    EXPECT_EQ(bytesOf(fs::path(dir) / "a.shp"), "new");
    EXPECT_FALSE(fs::exists(fs::path(dir) / "a.cpg"));
    fs::remove_all(dir);
}

}  // namespace
