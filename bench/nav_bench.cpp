// Time to build the navigation of a long line and its smoothed track with headings, as the
// viewer does on opening and the side-scan export does before placing targets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model/jpeg2000_segy.h"
#include "navigation/navigation_store.h"

namespace {

// A 100,000-trace line: one trace every 250 ms along a gently curving track, positions in
// arc-seconds with scalar -1000 (geographic) or in decimetres (projected, UTM zone 15).
ov::JPEG2000_SEGY longLine(std::size_t n, bool projected) {
    ov::JPEG2000_SEGY r;
    r.FileInfo.emplace();
    r.FileInfo->bounding_box.emplace();
    r.FileInfo->bounding_box->number_of_traces = static_cast<std::uint32_t>(n);
    r.FileInfo->bounding_box->starttime.ticks = 1;
    r.FileInfo->input_file_contents.emplace();
    auto& traces = r.FileInfo->input_file_contents.value().segy_contents.emplace().binary_trace;
    traces.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        ov::BinaryTrace& t = traces[i];
        const double s = static_cast<double>(i);
        // The track drifts 1e-6 degrees of latitude and 2e-6 of longitude per trace, with a
        // 0.001-degree sine wobble whose period is 2π·5000 traces (about 31,400).
        const double lat = 17.1 + 1e-6 * s + 0.001 * std::sin(s / 5000.0);
        const double lon = -91.6 + 2e-6 * s;
        if (projected) {
            // Metres times ten gives decimetres, which the scalar -10 set on the first trace
            // divides back: 640,000 m becomes 6,400,000.
            t.tx_x = static_cast<std::int32_t>(std::lround((640000.0 + 0.4 * s) * 10));
            t.tx_y = static_cast<std::int32_t>(
                std::lround((1890000.0 + 0.1 * s + 20 * std::sin(s / 5000.0)) * 10));
        } else {
            // Degrees times 3600 gives arc-seconds, and times 1000 more for the scalar -1000. For
            // example, -91.6 becomes -329,760,000, which still fits an int32.
            t.tx_x = static_cast<std::int32_t>(std::lround(lon * 3600 * 1000));
            t.tx_y = static_cast<std::int32_t>(std::lround(lat * 3600 * 1000));
        }
        t.tx_xSpecified = t.tx_ySpecified = true;
        // Only the first trace carries the scalar, the coordinate units and the year; every later
        // trace leaves them unspecified.
        if (i == 0) {
            t.scalar_multiplier_7172 = static_cast<std::int16_t>(projected ? -10 : -1000);
            t.coordinate_units = projected ? 1 : 2;
            t.scalar_multiplier_7172Specified = t.coordinate_unitsSpecified = true;
            t.year_data_recorded = 2018;
            t.year_data_recordedSpecified = true;
        }
        // Traces are 250 ms apart from midnight of day 71. Trace 100,000 gives ms = 25,000,000,
        // which is day 71, 06:56:40.000.
        const std::size_t ms = i * 250;
        t.day = static_cast<std::uint16_t>(71 + ms / 86'400'000);
        t.hr = static_cast<std::uint16_t>(ms / 3'600'000 % 24);
        t.min = static_cast<std::uint16_t>(ms / 60'000 % 60);
        t.sec = static_cast<std::uint16_t>(ms / 1000 % 60);
        t.msec = static_cast<std::uint16_t>(ms % 1000);
        t.daySpecified = t.hrSpecified = t.minSpecified = t.secSpecified = t.msecSpecified = true;
    }
    return r;
}

// The record is built and refreshed once outside the timed loop. Each iteration times Extract_Nav
// plus CalculateHeadings, reusing the same heading, lats and lons vectors. A SkipWithError raised
// before the loop keeps the loop from running.
void extractAndHeadings(benchmark::State& state, bool projected) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    ov::JPEG2000_SEGY record = longLine(n, projected);
    ov::NavigationStore store;
    if (auto refreshed = store.RefreshNav(record, "line.jp2"); !refreshed)
        state.SkipWithError(refreshed.error().c_str());
    // The projected positions need zone 15 set before headings can be computed from them.
    if (projected && !store.setZone(15)) state.SkipWithError("zone 15 refused");
    std::vector<double> heading, lats, lons;
    for (auto _ : state) {
        auto message = store.Extract_Nav();
        benchmark::DoNotOptimize(message);
        auto headings =
            store.CalculateHeadings(ov::NavigationStore::exportGeodesic(), heading, lats, lons);
        if (!headings) state.SkipWithError(headings.error().c_str());
        benchmark::DoNotOptimize(heading.data());
    }
    // Items are traces, so the reported rate is traces per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// Same geographic line and refresh as extractAndHeadings, but without headings, so the gap between
// the two results is the cost of the headings.
void extractOnly(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    ov::JPEG2000_SEGY record = longLine(n, false);
    ov::NavigationStore store;
    if (auto refreshed = store.RefreshNav(record, "line.jp2"); !refreshed)
        state.SkipWithError(refreshed.error().c_str());
    for (auto _ : state) {
        auto message = store.Extract_Nav();
        benchmark::DoNotOptimize(message);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

}  // namespace

// Each benchmark runs on a 100,000-trace line and reports in milliseconds.
BENCHMARK_CAPTURE(extractAndHeadings, geographic, false)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extractAndHeadings, utm, true)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(extractOnly)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
