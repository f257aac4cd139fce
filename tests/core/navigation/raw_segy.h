#pragma once
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/binary_trace.h"
#include "model/date_time.h"
#include "nav_records.h"

namespace ov::test {

// The few trace-header words the navigation reads, straight from the bytes of a big-endian
// SEG-Y file, so that the store is checked against the file rather than against a converter.
struct RawTrace {
    std::int16_t traceId = 0, scalar = 0;
    std::int32_t x = 0, y = 0;
    std::uint16_t units = 0, year = 0, day = 0, hr = 0, min = 0, sec = 0;
};

inline std::uint32_t be(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

inline std::vector<RawTrace> readRawTraces(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::vector<RawTrace> out;
    if (bytes.size() < 3600) return out;
    const std::uint32_t samples = be(b + 3220, 2);
    const std::uint32_t format = be(b + 3224, 2);
    const std::uint32_t bytesPerSample = format == 3 ? 2 : format == 8 ? 1 : 4;
    const std::size_t traceLength = 240 + std::size_t{samples} * bytesPerSample;
    for (std::size_t off = 3600; off + traceLength <= bytes.size(); off += traceLength) {
        const unsigned char* h = b + off;
        RawTrace t;
        t.traceId = static_cast<std::int16_t>(be(h + 28, 2));
        t.scalar = static_cast<std::int16_t>(be(h + 70, 2));
        t.x = static_cast<std::int32_t>(be(h + 72, 4));
        t.y = static_cast<std::int32_t>(be(h + 76, 4));
        t.units = static_cast<std::uint16_t>(be(h + 88, 2));
        t.year = static_cast<std::uint16_t>(be(h + 156, 2));
        t.day = static_cast<std::uint16_t>(be(h + 158, 2));
        t.hr = static_cast<std::uint16_t>(be(h + 160, 2));
        t.min = static_cast<std::uint16_t>(be(h + 162, 2));
        t.sec = static_cast<std::uint16_t>(be(h + 164, 2));
        out.push_back(t);
    }
    return out;
}

// Ticks of a header time by the standard library's calendar: 1 January of the year plus
// (day - 1) days and the time of day.
inline std::int64_t rawTicks(const RawTrace& t) {
    using namespace std::chrono;
    const auto jan1 = sys_days{year{t.year} / January / 1} - sys_days{year{1} / January / 1};
    const std::int64_t seconds =
        (jan1.count() + t.day - 1) * 86400LL + t.hr * 3600LL + t.min * 60LL + t.sec;
    return seconds * DateTime::ticksPerSecond;
}

// A header record holding these traces with every word present, as a converter writes it;
// the bounding box carries the first and last times of a timed line.
inline JPEG2000_SEGY recordFromRaw(const std::vector<RawTrace>& raw) {
    std::vector<BinaryTrace> traces;
    for (const RawTrace& r : raw) {
        BinaryTrace t = positionTrace(r.x, r.y, r.scalar, r.units);
        t.trace_id_code = r.traceId;
        t.trace_id_codeSpecified = true;
        setTime(t, r.year, r.day, r.hr, r.min, r.sec);
        traces.push_back(t);
    }
    const bool timed = !raw.empty() && raw.front().year != 0;
    return recordWithTraces(std::move(traces), timed ? rawTicks(raw.front()) : 0,
                            timed ? rawTicks(raw.back()) : 0);
}

}  // namespace ov::test
