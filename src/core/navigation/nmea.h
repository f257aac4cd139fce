#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// The NMEA 0183 GGA sentence the readout offers for a clicked position.
class Nmea {
public:
    // "$GPGGA,hhmmss,ddmm.mmmm,N,dddmm.mmmm,E,1,08,0.9,545.4,M,46.9,M,,*CS" for a position in
    // degrees and a time in ticks (only the time of day is written).
    static std::string GenerateGPGGA(double latitude, double longitude, std::int64_t timeTicks);
    // "ddmm.mmmm,N" (two degree digits when the letters are N/S, three otherwise), rounded to
    // the fourth decimal of the minutes with the carry into the degrees.
    static std::string FormatCoordinate(double value, char positiveLetter, char negativeLetter);
    // Two upper-case hex digits: the exclusive-or of the characters between "$" and "*"
    // (a sentence given without them is taken whole).
    static std::string CalculateChecksum(std::string_view sentence);
    // ddmm.mmmm as a number: whole degrees times 100 plus the minutes, of the magnitude.
    static double NMEAformat(double degrees);
};

}  // namespace ov
