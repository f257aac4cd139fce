#pragma once
#include <cstdint>

namespace ov {

// A date-time as the XML documents carry it: 100-nanosecond ticks since 0001-01-01T00:00:00
// of the clock it was read with, plus the zone form it was written in, so that a value read
// without zone goes back without zone and one read with an offset keeps that offset.
struct DateTime {
    enum class Zone : std::uint8_t { Unspecified, Utc, Offset };

    std::int64_t ticks = 0;  // 0 = never set: 0001-01-01T00:00:00
    Zone zone = Zone::Unspecified;
    std::int16_t offsetMinutes = 0;  // only with Zone::Offset

    static constexpr std::int64_t ticksPerSecond = 10'000'000;
    static constexpr std::int64_t ticksPerMillisecond = ticksPerSecond / 1000;
    static constexpr std::int64_t ticksPerDay = 86'400 * ticksPerSecond;
    static constexpr std::int64_t unixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01T00:00:00

    bool isUnset() const { return ticks == 0; }
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

}  // namespace ov
