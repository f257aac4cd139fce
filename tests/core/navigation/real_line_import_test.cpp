// The Chiapas line TZI_L1_EW with its logger's own file: the logger wrote one line per trace
// with the GPS position of the moment and the time in whole seconds, and the SEG-Y trace
// headers hold the same positions. The logger file is converted to each navigation format,
// imported into the converted line, and the positions that land in the headers are compared
// with the logged ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <GeographicLib/LocalCartesian.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include "container/jpeg2000_manage.h"
#include "navigation/navigation_store.h"
#include "navigation/nmea.h"
#include "raw_segy.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace fs = std::filesystem;

namespace ov {

namespace {

// The logger's time of day in whole seconds, with signed degrees (south and west negative).
struct LoggedFix {
    int hh, mm, ss;
    double lat, lon;
};

// "$SDODC,19:56:48,17<deg> 07.5922' N,091<deg> 38.0903' W,A,20.30,M,A" (degree sign in
// Latin-1).
std::vector<LoggedFix> readLogger(const std::string& path) {
    // Groups 1–3 hold the time, 4–6 the latitude's degrees, minutes and hemisphere, and 7–9 the
    // same for the longitude. \D+ skips the degree sign whatever its bytes are. Lines that do not
    // match are passed over.
    std::vector<LoggedFix> fixes;
    std::ifstream in(path, std::ios::binary);
    const std::regex line(
        R"(\$SDODC,(\d\d):(\d\d):(\d\d),(\d+)\D+([\d.]+)' ([NS]),(\d+)\D+([\d.]+)' ([EW]),.*)");
    for (std::string l; std::getline(in, l);) {
        // A trailing CR is removed because "." in the regex does not match it, so the whole-line
        // match would fail.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        const double lat = (std::stod(m[4]) + std::stod(m[5]) / 60) * (m[6] == "S" ? -1 : 1);
        const double lon = (std::stod(m[7]) + std::stod(m[8]) / 60) * (m[9] == "W" ? -1 : 1);
        fixes.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), lat, lon});
    }
    return fixes;
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Zero-pads to two digits: 7 becomes "07".
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// ddmm.mmmmmm,H for an NMEA sentence.
std::string nmeaAngle(double degrees, bool latitude) {
    // The minutes are written to six decimals and padded to two integer digits (7.5922 becomes
    // "07.592200"). The degrees are padded to two digits for latitude and three for longitude.
    const double a = std::fabs(degrees);
    const int d = static_cast<int>(a);
    std::string minutes = fixed((a - d) * 60, 6);
    if (minutes.size() < 9) minutes = "0" + minutes;
    std::string deg = std::to_string(d);
    while (deg.size() < (latitude ? 2u : 3u)) deg = "0" + deg;
    return deg + minutes + "," + (latitude ? (degrees < 0 ? "S" : "N") : (degrees < 0 ? "W" : "E"));
}

std::string sentence(const std::string& body) {
    return "$" + body + "*" + Nmea::CalculateChecksum(body) + "\r\n";
}

// The logger file in one of the import's formats.
std::string convert(const std::vector<LoggedFix>& log, const std::string& format, int year,
                    int day) {
    std::string out;
    // The NMEA form writes a ZDA whenever the minute changes, then a GGA with quality 2 and a VTG
    // for every fix. The ZDA's day and month are fixed as 12 March; the day argument is used only
    // by the other formats.
    if (format == "nmea") {
        // A date once a minute, as receivers send ZDA.
        int lastMinute = -1;
        for (const LoggedFix& f : log) {
            const std::string hms = two(f.hh) + two(f.mm) + two(f.ss);
            if (f.mm != lastMinute) {
                out += sentence("GPZDA," + hms + ".00,12,03," + std::to_string(year) + ",00,00");
                lastMinute = f.mm;
            }
            out += sentence("GPGGA," + hms + ".00," + nmeaAngle(f.lat, true) + "," +
                            nmeaAngle(f.lon, false) + ",2,09,0.9,1520.3,M,-5.1,M,,");
            out += sentence("GPVTG,,T,,M,2.1,N,3.9,K,D");
        }
        return out;
    }
    // A format ending in "-en" writes UTM easting and northing, and one starting with "trace"
    // writes the trace number instead of year, Julian day and time. Each of the four forms has its
    // own header line.
    const bool en = format.size() > 3 && format.substr(format.size() - 3) == "-en";
    const bool byTrace = format.rfind("trace", 0) == 0;
    out = byTrace
              ? (en ? "trace_number easting northing\n" : "trace_number,lat,lon\n")
              : (en ? "year jday hr min sec easting northing\n" : "year,jday,hr,min,sec,lat,lon\n");
    for (std::size_t k = 0; k < log.size(); ++k) {
        const LoggedFix& f = log[k];
        std::string position;
        if (en) {
            int zone;
            bool north;
            double x, y;
            // The last argument forces zone 15, matching the --zone 15 passed to the import.
            GeographicLib::UTMUPS::Forward(f.lat, f.lon, zone, north, x, y, 15);
            position = fixed(x, 3) + " " + fixed(y, 3);
        } else {
            position = fixed(f.lat, 8) + "," + fixed(f.lon, 8);
        }
        // The logger wrote one line per trace: line k is trace k.
        out += byTrace ? std::to_string(k) + "," + position + "\n"
                       : std::to_string(year) + "," + std::to_string(day) + "," + two(f.hh) + ":" +
                             two(f.mm) + ":" + two(f.ss) + "," + position + "\n";
    }
    return out;
}

// The parameter t projects the point onto the segment and is clamped to [0,1], giving the distance
// to the nearest point of the segment. A zero-length segment gives the distance to a.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    const double l = vx * vx + vy * vy;
    const double t = l == 0 ? 0 : std::clamp(((px - ax) * vx + (py - ay) * vy) / l, 0.0, 1.0);
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

struct Figures {
    double within2 = 0, max = 0;
};

// within2 starts as a count of distances of at most 2 m and becomes a fraction. max is the largest
// distance.
Figures figures(std::vector<double> d) {
    Figures f;
    for (double v : d) f.within2 += v <= 2.0, f.max = std::max(f.max, v);
    f.within2 /= static_cast<double>(d.size());
    return f;
}

}  // namespace

// The SEG-Y line is converted once. For each navigation format the logger file is written in that
// form and imported into a fresh copy of the line. The stored positions are then compared in local
// metres with the header positions and with the logged track.
TEST(RealLineImport, TheLoggerFileInEveryFormatLandsOnTheLoggedTrack) {
    const std::string data = test::sharedDataDir();
    const std::string segy = data + "/segy/TZI_L1_EW_20180312135640.seg";
    const std::string logger = data + "/segy/TZI_L1_EW_20180312135640.nav.CSV";
    if (data.empty() || !fs::exists(segy) || !fs::exists(logger))
        GTEST_SKIP() << "shared data folder or the Chiapas line absent";
    const std::string converter = ORDOVIK_BINARY_DIR "/tools/segy2ordovik";
    if (!fs::exists(converter) || !fs::exists(test::ordovikBinary()))
        GTEST_SKIP() << "segy2ordovik or ordovik not built";

    const std::string dir = test::makeTempDir("ordovik-real-import-");
    const std::string line = dir + "/TZI_L1_EW.jp2";
    // The converted line is the source of every copy, so the formats never see each other's
    // imports.
    const auto converted = test::runProgram(converter, {segy, line}, dir);
    ASSERT_EQ(converted.status, 0) << converted.err;
    const std::vector<test::RawTrace> raw = test::readRawTraces(segy);
    const std::vector<LoggedFix> log = readLogger(logger);
    // The check below pairs trace i with log line i, so both counts must be 177.
    ASSERT_EQ(raw.size(), 177u);
    ASSERT_EQ(log.size(), raw.size());  // one logged line per trace

    // The logged positions of the headers, in metres around the first one.
    const double lat0 = raw[0].y / 3.6e6, lon0 = raw[0].x / 3.6e6;
    const GeographicLib::LocalCartesian local(lat0, lon0, 0);
    std::vector<double> ex(raw.size()), ny(raw.size()), secondOf(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        double up;
        local.Forward(raw[i].y / 3.6e6, raw[i].x / 3.6e6, 0, ex[i], ny[i], up);
        // Seconds of the day, used to find the log segments that lie close in time to a trace.
        secondOf[i] = raw[i].hr * 3600.0 + raw[i].min * 60.0 + raw[i].sec;
        ASSERT_NEAR(raw[i].y / 3.6e6, log[i].lat, 1e-6);  // the headers hold the log
    }

    // Only the "-en" formats need a zone, so --zone 15 is added for them alone.
    for (const std::string format : {"time", "nmea", "time-en", "trace", "trace-en"}) {
        SCOPED_TRACE(format);
        const std::string copy = dir + "/" + format + ".jp2", nav = dir + "/" + format + ".nav";
        fs::copy_file(line, copy, fs::copy_options::overwrite_existing);
        std::ofstream(nav, std::ios::binary) << convert(log, format, raw[0].year, raw[0].day);
        std::vector<std::string> args = {"import-nav", copy, nav, "--format", format};
        if (format.find("-en") != std::string::npos) args.insert(args.end(), {"--zone", "15"});
        const auto r = test::runProgram(test::ordovikBinary(), args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        // The import must report no skipped lines and a position written to all 177 traces.
        EXPECT_NE(r.out.find("skipped: 0\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("traces written: 177\n"), std::string::npos) << r.out;

        JPEG2000_Manage walker;
        ASSERT_TRUE(walker.open(copy));
        // The imported positions are read back from the line's "sxml" header record through a
        // fresh NavigationStore.
        auto record = walker.read_xml_box<JPEG2000_SEGY>("sxml", walker.filestream());
        walker.close();
        ASSERT_TRUE(record) << record.error();
        NavigationStore store;
        EXPECT_TRUE(store.RefreshNav(*record, copy).ok());
        ASSERT_TRUE(store.HasNav);

        std::vector<double> toHeader, toTrack;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            double lat = store.nav_y[i], lon = store.nav_x[i], x, y, up;
            // UTM values are turned back into degrees with zone 15 north. lon and lat hold easting
            // and northing on the way in.
            if (store.IsUtm) GeographicLib::UTMUPS::Reverse(15, true, lon, lat, lat, lon);
            local.Forward(lat, lon, 0, x, y, up);
            toHeader.push_back(std::hypot(x - ex[i], y - ny[i]));
            // The track the logger recorded within a second of the trace's time.
            double best = toHeader.back();
            for (std::size_t j = 0; j + 1 < raw.size(); ++j)
                if (std::fabs(secondOf[j] - secondOf[i]) <= 1 &&
                    std::fabs(secondOf[j + 1] - secondOf[i]) <= 1)
                    best =
                        std::min(best, segmentDistance(x, y, ex[j], ny[j], ex[j + 1], ny[j + 1]));
            toTrack.push_back(best);
        }
        const Figures track = figures(toTrack), header = figures(toHeader);
        std::printf(
            "%-8s within 2 m of the track logged within 1 s: %5.1f %% (max %.2f m); of the "
            "trace's own logged position: %5.1f %% (max %.2f m)\n",
            format.c_str(), 100 * track.within2, track.max, 100 * header.within2, header.max);
        // Only the track figures are asserted: at least 95 % within 2 m and none beyond 6 m. The
        // header figures are printed for information.
        EXPECT_GE(track.within2, 0.95);
        EXPECT_LE(track.max, 6.0);
    }
    fs::remove_all(dir);
}

}  // namespace ov
