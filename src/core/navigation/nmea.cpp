/*
 * Builds a GGA sentence for a position and a time. The time of day is taken from the ticks and
 * each coordinate is formatted with its hemisphere letter. The remaining fields are fixed text,
 * and the checksum is computed over the body before "$" and "*" are placed around it.
 */
#include "navigation/nmea.h"

#include <cmath>
#include <cstdio>

#include "navigation/timestamp.h"

namespace ov {

std::string Nmea::GenerateGPGGA(double latitude, double longitude, std::int64_t timeTicks) {
    // Seconds are truncated, because the sub-second ticks are never rounded into them.
    const CivilTime t = civilFromTicks(timeTicks);
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", t.hour, t.minute, t.second);
    const std::string body = std::string("GPGGA,") + time + "," +
                             FormatCoordinate(latitude, 'N', 'S') + "," +
                             FormatCoordinate(longitude, 'E', 'W') + ",1,08,0.9,545.4,M,46.9,M,,";
    return "$" + body + "*" + CalculateChecksum(body);
}

std::string Nmea::FormatCoordinate(double value, char positiveLetter, char negativeLetter) {
    const bool latitude = positiveLetter == 'N' || positiveLetter == 'S';
    // Round once, in units of 1/10000 minute, so that 59.99996' becomes the next whole degree
    // rather than the invalid "60.0000".
    constexpr long long unitsPerDegree = 60LL * 10000;
    // Example: 48.1173 degrees gives 28870380 units, which is 48 degrees and 70380 minute units,
    // written "4807.0380".
    const long long units = std::llround(std::fabs(value) * static_cast<double>(unitsPerDegree));
    const long long degrees = units / unitsPerDegree;
    const long long minuteUnits = units % unitsPerDegree;
    char buf[48];
    std::snprintf(buf, sizeof buf, latitude ? "%02lld%02lld.%04lld,%c" : "%03lld%02lld.%04lld,%c",
                  degrees, minuteUnits / 10000, minuteUnits % 10000,
                  value < 0 ? negativeLetter : positiveLetter);
    return buf;
}

std::string Nmea::CalculateChecksum(std::string_view sentence) {
    if (!sentence.empty() && sentence.front() == '$') sentence.remove_prefix(1);
    if (const auto star = sentence.find('*'); star != std::string_view::npos)
        sentence = sentence.substr(0, star);
    unsigned char sum = 0;
    for (const char c : sentence) sum ^= static_cast<unsigned char>(c);
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", sum);
    return buf;
}

double Nmea::NMEAformat(double degrees) {
    const double a = std::fabs(degrees);
    const double whole = std::floor(a);
    // Example: 48.1173 gives 4800 + 7.038 = 4807.038. The sign is dropped, so the hemisphere has
    // to be carried separately.
    return whole * 100.0 + (a - whole) * 60.0;
}

}  // namespace ov
