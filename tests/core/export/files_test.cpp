/*
 * Exports one line to real files in a temporary folder for each test, then reads them back with
 * shapelib and GDAL. The checks cover shape types, record counts, UTF-8 text, projection files,
 * and the Z and M values. The fixture fills 60 timed traces and a group holding one horizon with a
 * line break and an over-long description, one point marker and one section frame, so that all
 * four layers are produced. run() exports this into the folder, and the GeoPackage and KML files
 * are compared with what prepareLayers builds from the same inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <shapefil.h>

#include "export_fixtures.h"

using namespace ov;
using namespace ov::test;
namespace fs = std::filesystem;

namespace {

class ExportFiles : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and separate tests out of each
        // other's folders. Anything left by an earlier run is removed first.
        dir_ = fs::temp_directory_path() /
               ("ordovik-export-test-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_ = storeOf(60, true);
        horizongroup& g = group_;
        // The third pick carries a line break, so it closes the first run and the horizon yields
        // two features. The description is longer than a DBF text field can hold, which is why it
        // ends in two multibyte characters.
        g.horizons.push_back(horizonOf(
            "H\xC3\xA9lo\xC3\xAFse",
            {pick(10, -10), pick(20, -20), pick(20, -20, true), pick(30, -5), pick(40, -6)},
            std::string(200, 'a') + "\xC3\xA9\xC3\xA9"));
        horizongroupPointmarkers m;
        m.tracenumber = 5;
        m.xtime = 5;
        m.ytime = -7;
        m.comment = "vent";
        g.pointmarkers.push_back(m);
        horizongroupFramedescription f;
        f.xtimemin = 2;
        f.xtimemax = 12;
        f.description = "frame";
        g.framedescription.push_back(f);
    }
    void TearDown() override { fs::remove_all(dir_); }

    ExportReport run(ExportFormat format) {
        ExportSettings s;
        s.directory = dir_.string();
        s.format = format;
        // 0.5 means half a minute for this timed store, since a segment of 1 covers 60 one-second
        // traces.
        s.segment = 0.5;
        return exportLayers(store_, group_, "/data/line.2011.jp2", s);
    }

    fs::path dir_;
    NavigationStore store_;
    horizongroup group_;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST_F(ExportFiles, ShapefilesHoldAsManyRecordsAsShapesWithUtf8TextCutOnACharacter) {
    const fs::path cwd = fs::current_path();
    const ExportReport r = run(ExportFormat::Shapefile);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(fs::current_path(), cwd);  // written into the folder without moving into it
    // Four layers times five files each gives the 20 expected paths.
    ASSERT_EQ(r.written.size(), 20u);    // four layers of .shp .shx .dbf .cpg .prj
    const std::vector<std::pair<std::string, int>> layers = {{"line_2011_sections", SHPT_ARC},
                                                             {"line_2011_mark", SHPT_POINT},
                                                             {"line_2011_nav", SHPT_ARC},
                                                             {"line_2011_hor", SHPT_ARCZ}};
    for (const auto& [base, type] : layers) {
        SCOPED_TRACE(base);
        const std::string b = (dir_ / base).string();
        SHPHandle shp = SHPOpen(b.c_str(), "rb");
        DBFHandle dbf = DBFOpen(b.c_str(), "rb");
        ASSERT_TRUE(shp && dbf);
        int count = 0, shapeType = 0;
        SHPGetInfo(shp, &count, &shapeType, nullptr, nullptr);
        EXPECT_EQ(shapeType, type);
        EXPECT_GT(count, 0);
        // Every shape needs exactly one attribute record, and the reverse.
        EXPECT_EQ(DBFGetRecordCount(dbf), count);
        SHPClose(shp);
        DBFClose(dbf);
        EXPECT_EQ(slurp(b + ".cpg"), "UTF-8");
        // The default geographic output gets a WGS 84 .prj, and its text begins with this exact
        // GEOGCS name.
        EXPECT_EQ(slurp(b + ".prj").rfind("GEOGCS[\"GCS_WGS_1984\"", 0), 0u);
    }

    DBFHandle hor = DBFOpen((dir_ / "line_2011_hor").string().c_str(), "rb");
    ASSERT_TRUE(hor);
    char name[12];
    // DBF field names hold at most ten characters, so the description field's name is cut to ten.
    EXPECT_EQ(DBFGetFieldInfo(hor, 5, name, nullptr, nullptr), FTString);
    EXPECT_STREQ(name, "Descriptio");
    ASSERT_EQ(DBFGetRecordCount(hor), 2);
    // Field 4 keeps the horizon name with its multibyte characters intact.
    EXPECT_STREQ(DBFReadStringAttribute(hor, 0, 4), "H\xC3\xA9lo\xC3\xAFse");
    // 200 letters, then two two-byte letters: 255 bytes hold 200 + 2 * 2 whole, the cut keeps
    // no half character (DBF text of a full-width field is not trimmed by shapelib).
    const std::string description = DBFReadStringAttribute(hor, 0, 5);
    EXPECT_EQ(description.substr(0, 204), std::string(200, 'a') + "\xC3\xA9\xC3\xA9");
    // Field 6 of the second record is its run number: the line break started run 1.
    EXPECT_STREQ(DBFReadStringAttribute(hor, 1, 6), "1");
    DBFClose(hor);

    SHPHandle horShp = SHPOpen((dir_ / "line_2011_hor").string().c_str(), "rb");
    SHPObject* first = SHPReadObject(horShp, 0);
    ASSERT_TRUE(first);
    // With the default trace-interpolated points, picks at 10 and 20 give traces 10 through 19. M
    // runs from 10 to 19, and Z falls by one per trace from -10 to -19.
    ASSERT_EQ(first->nVertices, 10);
    EXPECT_DOUBLE_EQ(first->padfM[0], 10);
    EXPECT_DOUBLE_EQ(first->padfZ[9], -19);
    EXPECT_DOUBLE_EQ(first->padfX[0], store_.nav_x[10]);
    SHPDestroyObject(first);
    SHPClose(horShp);
}

TEST_F(ExportFiles, AGeoPackageAndAKmlFileHoldTheSameLayersFeaturesAndZ) {
    for (ExportFormat format : {ExportFormat::GeoPackage, ExportFormat::Kml}) {
        const ExportReport r = run(format);
        ASSERT_FALSE(r.failed) << (r.messages.empty() ? "" : r.messages[0]);
        ASSERT_EQ(r.written.size(), 1u);
        const bool kml = format == ExportFormat::Kml;
        EXPECT_EQ(fs::path(r.written[0]).filename(), kml ? "line_2011.kml" : "line_2011.gpkg");
        // The expected layers are rebuilt in memory with the same segment length, so feature and
        // field counts are compared without hard-coding them.
        const PreparedLayers expected = prepareLayers(store_, group_, "/data/line.2011.jp2", [] {
            ExportSettings s;
            s.segment = 0.5;
            return s;
        }());
        GDALDataset* ds = static_cast<GDALDataset*>(
            GDALOpenEx(r.written[0].c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
        ASSERT_TRUE(ds);
        // Unlike shapefiles, a single file holds all four layers.
        ASSERT_EQ(ds->GetLayerCount(), 4);
        for (const Layer& layer : expected.layers) {
            SCOPED_TRACE(layer.baseName);
            OGRLayer* l = ds->GetLayerByName(layer.baseName.c_str());
            ASSERT_TRUE(l);
            EXPECT_EQ(l->GetFeatureCount(), static_cast<GIntBig>(layer.features.size()));
            if (!kml) {
                // The spatial reference and field count are checked for the GeoPackage only.
                EXPECT_EQ(l->GetSpatialRef()->GetAuthorityCode(nullptr), std::string("4326"));
                EXPECT_EQ(l->GetLayerDefn()->GetFieldCount(),
                          static_cast<int>(layer.fields.size()));
            }
        }
        OGRLayer* hor = ds->GetLayerByName("line_2011_hor");
        ASSERT_TRUE(hor);
        hor->ResetReading();
        OGRFeature* f = hor->GetNextFeature();
        ASSERT_TRUE(f);
        const OGRLineString* line = f->GetGeometryRef()->toLineString();
        ASSERT_EQ(line->getNumPoints(), 10);
        // The last interpolated vertex is trace 19, whose Z is -19.
        EXPECT_DOUBLE_EQ(line->getZ(9), -19);
        if (!kml) {
            EXPECT_DOUBLE_EQ(line->getM(9), 19);  // KML has no measures
        }
        OGRFeature::DestroyFeature(f);
        GDALClose(ds);
    }
}

TEST_F(ExportFiles, KmlOfProjectedNavigationWithoutAZoneIsRefused) {
    // The navigation is marked as projected and the output is asked for in UTM with no zone given.
    // The KML export must then fail without creating the file.
    store_.IsUtm = true;
    ExportSettings s;
    s.directory = dir_.string();
    s.format = ExportFormat::Kml;
    s.projection = ExportProjection::Utm;
    const ExportReport r = exportLayers(store_, horizongroup{}, "/l.jp2", s);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.written.empty());
    EXPECT_FALSE(fs::exists(dir_ / "line_2011.kml"));
}
