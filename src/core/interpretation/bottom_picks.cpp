/*
 * Builds the sea-floor horizon a file gets when it opens without one. Per-trace times come from
 * the trace headers: either a side-scan time from water_depth_at_tx and a velocity, or a time from
 * water_depth_at_rx clamped to the bounding box. thinnedBottomPicks then turns those times into
 * Picks. automaticBottomPickFor chooses the kind from the first trace, and addAutomaticBottomPick
 * adds the chosen horizon, through AddHorizon and the index it returns, only to a document with no
 * horizon yet.
 */
#include "interpretation/bottom_picks.h"

#include <algorithm>
#include <cmath>

#include "model/trace_headers.h"

namespace ov {

namespace {

constexpr double kDefaultVelocity = 15000;

}  // namespace

// Each inner time is compared with the last kept time, not with its neighbour, so a slow drift is
// kept once it adds up. Example: times 1.0, 1.005, 1.02, 1.03 with firstX 0 keep x 0 (1.0), x 2
// (1.02, which is 0.02 from 1.0) and x 3 (the last time, which is always kept).
Picks thinnedBottomPicks(const std::vector<float>& times, double firstX, double sign) {
    Picks picks;
    if (times.empty()) return picks;
    const std::size_t n = times.size();
    auto keep = [&](std::size_t i) { picks.push_back({false, sign * times[i], firstX + i}); };
    keep(0);
    double last = times[0];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (std::abs(double(times[i]) - last) > 0.01) {
            keep(i);
            last = times[i];
        }
    }
    keep(n - 1);  // also for a single trace: two identical picks
    return picks;
}

Picks sideScanBottomPicks(const JPEG2000_SEGY& header) {
    const auto* traces = traceHeaders(header);
    if (!traces || traces->empty()) return {};
    const BinaryTrace& first = traces->front();
    std::vector<float> times;
    times.reserve(traces->size());
    for (const auto& t : *traces) {
        const float d =
            float(t.water_depth_at_txSpecified ? t.water_depth_at_tx : first.water_depth_at_tx);
        double v = kDefaultVelocity;
        // A trace with its own velocity of 0 or less keeps the default. Only a trace without a
        // velocity of its own falls back to the first trace's velocity, and only when that is
        // above 0.
        if (t.subweathering_velocitySpecified) {
            if (t.subweathering_velocity > 0) v = t.subweathering_velocity;
        } else if (first.subweathering_velocity > 0) {
            v = first.subweathering_velocity;
        }
        // Example: depth 30 and velocity 15000 give 30 x 2000 / 15000 = 4.
        times.push_back(float(double(d) * 2000 / v));
    }
    return thinnedBottomPicks(times, 0, 1);
}

Picks bottomPicks(const JPEG2000_SEGY& header) {
    const auto* traces = traceHeaders(header);
    if (!traces || traces->empty()) return {};
    const BinaryTrace& first = traces->front();
    const BoundingBox* box =
        header.FileInfo->bounding_box ? &*header.FileInfo->bounding_box : nullptr;
    std::vector<float> times;
    times.reserve(traces->size());
    for (const auto& t : *traces) {
        const double depth =
            t.water_depth_at_rxSpecified ? t.water_depth_at_rx : first.water_depth_at_rx;
        float time = float(depth / 1000);
        if (box) {
            // Inside the displayed window, so the line never leaves the section.
            time = std::max(time, float(box->minimum_trace_time));
            // When the maximum lies below the minimum, the time is only raised to the minimum.
            // Example: a depth of 1500 gives 1.5, which a minimum of 2 raises to 2.
            if (box->maximum_trace_time >= box->minimum_trace_time)
                time = std::min(time, float(box->maximum_trace_time));
        }
        times.push_back(time);
    }
    return thinnedBottomPicks(times, 1, -1);
}

AutomaticBottomPick automaticBottomPickFor(const JPEG2000_SEGY& header) {
    const auto* traces = traceHeaders(header);
    if (!traces || traces->empty()) return AutomaticBottomPick::None;
    // Only the first trace decides, and side-scan takes precedence over any water depth that trace
    // holds.
    if (traces->front().trace_id_code == 25) return AutomaticBottomPick::SideScan;
    if (traces->front().water_depth_at_rx != 0) return AutomaticBottomPick::Bottom;
    return AutomaticBottomPick::None;
}

void LoadSidescanBottomPicks(InterpretationDocument& document, const JPEG2000_SEGY& header,
                             DateTime nowUtc) {
    const auto index = document.AddHorizon(
        {"Sidescan Bottom pick", "Derived from SEGY water_depth_at_tx ", "Ostrel"}, nowUtc);
    document.horizons()[index].picks = sideScanBottomPicks(header);
}

void LoadBottomPicks(InterpretationDocument& document, const JPEG2000_SEGY& header,
                     DateTime nowUtc) {
    const auto index =
        document.AddHorizon({"Bottom pick", "Derived from Input file", "Dejitter"}, nowUtc);
    document.horizons()[index].picks = bottomPicks(header);
}

bool addAutomaticBottomPick(InterpretationDocument& document, const JPEG2000_SEGY& header,
                            DateTime nowUtc) {
    // A document that already has any horizon never gets an automatic pick, so reopening a file
    // does not add a second one.
    if (!document.horizons().empty()) return false;
    switch (automaticBottomPickFor(header)) {
    case AutomaticBottomPick::SideScan:
        LoadSidescanBottomPicks(document, header, nowUtc);
        return true;
    case AutomaticBottomPick::Bottom:
        LoadBottomPicks(document, header, nowUtc);
        return true;
    case AutomaticBottomPick::None:
        break;
    }
    return false;
}

}  // namespace ov
