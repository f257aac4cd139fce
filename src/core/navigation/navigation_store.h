#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <GeographicLib/Geodesic.hpp>

#include "common/status.h"
#include "model/date_time.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// A point placed beside the track: X = longitude, Y = latitude, Z = 0, M = trace index.
struct TrackPoint {
    double x = 0, y = 0, z = 0, m = 0;
};

// The navigation of one file: per-trace time, day number, position and distance along the
// track, derived from the trace headers of its header record, plus the geodesic operations of
// the layer export. The export window owns one; the viewer's axes and readout, the marker and
// section tools and the navigation view read it. Failures come back as messages to show.
class NavigationStore {
public:
    static constexpr const char* boundsMessage =
        "Navigation in SEGY file is absent or is outside expected bounds";
    static constexpr const char* noZoneMessage =
        "The navigation is projected (UTM) but no UTM zone is set; set the zone (N+/S-) first";
    static constexpr const char* utmReminderMessage =
        "Detected UTM Projection in ORDOVIK file;  Remember to set UTM zone";
    // Ellipsoid of the export's geodesics: WGS84's radius with flattening 1/298.257.
    static constexpr double equatorialRadius = 6378137.0;
    static constexpr double inverseFlattening = 298.257;
    static const GeographicLib::Geodesic& exportGeodesic();

    std::vector<double> nav_x;  // longitude or easting; 0 for a rejected position
    std::vector<double> nav_y;  // latitude or northing; 0 for a rejected position
    std::vector<DateTime> nav_t;
    std::vector<double> nav_t_oa;
    std::optional<std::vector<double>> nav_distance_along_track;
    bool IsUtm = false;
    bool HasNav = false;
    bool HasTime = false;
    bool time_referenced = false;
    std::string input_segy_name;
    // Half of the smoothing window of the headings, in traces (shown, not editable).
    int nav_smoothing = 25;

    // Scratch of the per-trace conversion.
    DateTime trace_time;
    double trace_lat = 0;
    double trace_lon = 0;

    // UTM zone of projected navigation: 1..60 north, -1..-60 south, 0 when not set.
    int zone() const { return zone_; }
    // Refuses (returns false) a value outside -60..60.
    [[nodiscard]] bool setZone(int z);

    // Binds the store to the header record of a file (which the caller keeps alive and which
    // the conversion may normalise: two-digit years become four-digit ones) and rebuilds it.
    // The store is rebuilt in any case; a failure carries the message to show about it.
    Status RefreshNav(JPEG2000_SEGY& jp2, const std::string& ordovikPath);
    // Rebuilds every array from the bound record.
    Status Extract_Nav();
    // Converts trace i of the bound record into trace_time, trace_lat, trace_lon.
    void Convert_Trace_Data_to_Normal_Units(std::size_t i);
    // Great-circle distance in metres on a sphere of the local ellipsoid radius at lat1.
    static double Modified_Haversine(double lat1, double lon1, double lat2, double lon2);
    // Fills lats/lons with the smoothed geographic track and heading with degrees clockwise
    // from north, one per trace.
    Status CalculateHeadings(const GeographicLib::Geodesic& geodesic, std::vector<double>& heading,
                             std::vector<double>& lats, std::vector<double>& lons) const;
    // Half-width of the smoothing window at trace i of n (a negative s counts as 0).
    static std::size_t smoothingHalfWidth(std::size_t i, std::size_t n, int s);
    // Headings of a (smoothed) track: the azimuth from trace j-1 to j+1 at every interior
    // trace, 0 next to a position at exactly 0,0, the previous heading where j-1 and j+1
    // coincide; the ends repeat their neighbours.
    static void headingsAlongTrack(const GeographicLib::Geodesic& geodesic,
                                   const std::vector<double>& lats, const std::vector<double>& lons,
                                   std::vector<double>& heading);
    // A side-scan target beside the track at trace k: two-way time v (signed: negative lies at
    // heading + 90 degrees, positive at heading - 90), datum time d at k, sound speed c in m/s;
    // arrays from CalculateHeadings. `sideTime`, when given, decides the side instead of v
    // (interpolated horizon points take the side of their segment's first pick).
    static TrackPoint acrossTrackPosition(const GeographicLib::Geodesic& geodesic, std::size_t k,
                                          double v, double d, double c,
                                          const std::vector<double>& heading,
                                          const std::vector<double>& lats,
                                          const std::vector<double>& lons,
                                          std::optional<double> sideTime = std::nullopt);
    // Horizontal range of such a target in metres.
    static double acrossTrackRange(double v, double d, double c);
    // For projected navigation, turns the first n points (x = longitude, y = latitude) into
    // easting/northing of the zone setting; all or nothing.
    Status ConvertBackToUTMifNeeded(std::vector<double>& x, std::vector<double>& y,
                                    std::size_t n) const;

    // The projection the export preselects: UTM when the first trace's units code is 1.
    bool preferUtmProjection() const;
    // The check made when the export window is shown: true when some |nav_y| exceeds 90
    // (the coordinates must be projected); `reminder` is set when the zone is then still 0.
    struct CoordinateCheck {
        bool projected = false;
        std::optional<std::string> reminder;
    };
    CoordinateCheck checkCoordinateSystem() const;

    const JPEG2000_SEGY* record() const { return jp2_; }
    std::size_t size() const { return nav_x.size(); }

private:
    const std::vector<BinaryTrace>* traces() const;
    std::vector<BinaryTrace>* traces();

    JPEG2000_SEGY* jp2_ = nullptr;
    int zone_ = 0;
};

}  // namespace ov
