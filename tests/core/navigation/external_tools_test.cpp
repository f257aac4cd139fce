#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <GeographicLib/UTMUPS.hpp>

#include "nav_records.h"
#include "navigation/navigation_store.h"
#include "navigation/nmea.h"
#include "navigation/timestamp.h"
#include "navigation/trace_readout.h"
#include "support/test_data.h"

namespace ov {

using test::positionTrace;
using test::recordWithTraces;
using test::setTime;

namespace {

bool haveTool(const char* name) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (std::filesystem::exists(std::string(dir) + name)) return true;
    return false;
}

// Runs `tool args < input` (fixed tool and options; the input goes through a file of ours)
// and answers its standard output.
std::string runTool(const std::string& toolAndArgs, const std::string& input) {
    const std::string dir = test::makeTempDir("ordovik-nav-tool-");
    const std::string in = dir + "/input.txt";
    std::ofstream(in) << input;
    std::string out;
    if (FILE* p = popen((toolAndArgs + " < '" + in + "' 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
        pclose(p);
    }
    std::filesystem::remove_all(dir);
    return out;
}

std::vector<std::vector<double>> numbersPerLine(const std::string& text, bool skipFirstWord) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string w;
        if (skipFirstWord) words >> w;
        std::vector<double> row;
        while (words >> w) row.push_back(std::stod(w));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(ExternalTools, UtmConversionsAgreeWithGeoConvertToTheMillimetre) {
    if (!haveTool("GeoConvert")) GTEST_SKIP() << "GeoConvert (geographiclib-tools) not installed";
    struct Case {
        double lat, lon;
        int zone;
    };
    const std::vector<Case> cases = {
        {17.12653667, -91.63483833, 15},  // Chiapas
        {54.9, 4.9, 31},                  // North Sea
        {-33.9, 18.4, -34},               // Cape Town, southern setting
        {0.001, -90.2, -15},              // just north of the equator in a southern setting
        {-0.001, 3.1, 31},                // just south of it in a northern setting
        {60.5, 5.5, 32},                  // a point of zone 31 forced into the setting's zone 32
        {71.0, -8.0, 29},
    };
    // Forward: the store's conversion back to UTM, in the zone of the setting.
    std::string input;
    for (const Case& c : cases) input += std::to_string(c.lat) + " " + std::to_string(c.lon) + "\n";
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
        const std::string zoneText = std::to_string(std::abs(c.zone)) + (c.zone > 0 ? "n" : "s");
        const auto rows =
            numbersPerLine(runTool("GeoConvert -u -p 3 -z " + zoneText,
                                   std::to_string(c.lat) + " " + std::to_string(c.lon) + "\n"),
                           true);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].size(), 2u);
        auto rec = recordWithTraces({positionTrace(1, 1, 0, 1)});
        NavigationStore s;
        EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
        ASSERT_TRUE(s.setZone(c.zone));
        std::vector<double> x{std::stod(std::to_string(c.lon))},
            y{std::stod(std::to_string(c.lat))};
        ASSERT_TRUE(s.ConvertBackToUTMifNeeded(x, y, 1).ok());
        EXPECT_NEAR(x[0], rows[0][0], 0.0005 + 1e-6);
        EXPECT_NEAR(y[0], rows[0][1], 0.0005 + 1e-6);

        // Reverse: the store's geographic track of a projected file (an end trace is not
        // smoothed) against GeoConvert reading the same easting and northing.
        const std::string utmInput =
            zoneText + " " + std::to_string(rows[0][0]) + " " + std::to_string(rows[0][1]) + "\n";
        const auto geo = numbersPerLine(runTool("GeoConvert -p 4", utmInput), false);
        ASSERT_EQ(geo.size(), 1u);
        ASSERT_EQ(geo[0].size(), 2u);
        auto projected = recordWithTraces({positionTrace(1, 1, 0, 1)});
        EXPECT_TRUE(s.RefreshNav(projected, "x.jp2").ok());
        // Millimetres of a northing beyond 2147 km do not fit a header word: set the store's value.
        s.nav_x[0] = rows[0][0];
        s.nav_y[0] = rows[0][1];
        std::vector<double> heading, lats, lons;
        ASSERT_TRUE(
            s.CalculateHeadings(NavigationStore::exportGeodesic(), heading, lats, lons).ok());
        const double metresPerDegree = 111'320.0;
        EXPECT_NEAR(lats[0], geo[0][0], 0.001 / metresPerDegree);
        EXPECT_NEAR(lons[0], geo[0][1], 0.001 / metresPerDegree);
    }
}

TEST(ExternalTools, GgaSentencesDecodeWithGpsdToTheSamePositionAndTime) {
    if (!haveTool("gpsdecode")) GTEST_SKIP() << "gpsdecode (gpsd-clients) not installed";
    struct Case {
        double lat, lon;
        int year, day, hr, min, sec;
    };
    const std::vector<Case> cases = {
        {17.12653667, -91.63483833, 2018, 71, 19, 56, 48},
        {-12.5, 7.25, 2019, 365, 23, 59, 59},
        {54.80084439, 4.86986657, 2021, 1, 0, 0,
         0},  // gpsd moves years before its release by 1024 weeks
        {-0.00001, 179.99999, 2024, 60, 12, 30, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
        auto toHeader = [](double deg) {
            return static_cast<std::int32_t>(std::lround(deg * 3600 * 1000));
        };
        std::vector<BinaryTrace> t{positionTrace(toHeader(c.lon), toHeader(c.lat), -1000, 2),
                                   positionTrace(toHeader(c.lon), toHeader(c.lat), -1000, 2)};
        for (auto& h : t) setTime(h, c.year, c.day, c.hr, c.min, c.sec);
        auto rec = recordWithTraces(t, 1, 2);
        NavigationStore s;
        EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
        const auto r = traceReadout(&rec, s, 0, -10, 1500);
        ASSERT_TRUE(r && r->gga);
        // gpsd takes the date from a ZDA sentence (GGA carries only the time of day) and reports
        // a fix when a GGA of a new second arrives: lead in with one a second earlier at 0,0.
        const std::int64_t before = r->dateTicks - DateTime::ticksPerSecond;
        const CivilTime d = civilFromTicks(before);
        char zda[64];
        std::snprintf(zda, sizeof zda, "GPZDA,%02d%02d%02d.00,%02d,%02d,%04d,00,00", d.hour,
                      d.minute, d.second, d.day, d.month, d.year);
        const std::string input = "$" + std::string(zda) + "*" + Nmea::CalculateChecksum(zda) +
                                  "\r\n" + Nmea::GenerateGPGGA(0, 0, before) + "\r\n" + *r->gga +
                                  "\r\n";
        const std::string json = runTool("gpsdecode", input);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            json, m, std::regex(R"re("time":"([^"]+)".*"lat":([-0-9.]+),"lon":([-0-9.]+))re")))
            << json << "\nsentence: " << *r->gga;
        EXPECT_EQ(m[1].str(), isoText(r->dateTicks) + ".000Z");
        // The sentence keeps minutes to four decimals: half a unit of the last place.
        EXPECT_NEAR(std::stod(m[2].str()), r->latitude, 0.00005 / 60 + 1e-9);
        EXPECT_NEAR(std::stod(m[3].str()), r->longitude, 0.00005 / 60 + 1e-9);
    }
}

}  // namespace ov
