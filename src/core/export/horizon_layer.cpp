/*
 * Turns each horizon of the group into runs of points and writes them as features of the "_hor"
 * layer. buildHorizonLayer chooses geometry and fields from the settings, then feeds every horizon
 * to one HorizonRuns. HorizonRuns converts pick x values to traces, collects points into the
 * current run and, at each line break or the last pick, closes the run into features. It keeps
 * per-horizon state (current horizon, pick traces, run, part number) that add resets, so horizons
 * are added one at a time; the first failed close stops the layer.
 */
#include "export/horizon_layer.h"

#include <string>
#include <vector>

#include "export/attribute_text.h"
#include "export/datum_values.h"

namespace ov {

namespace {

// Parallel coordinate lists of one run; they always grow together in push, so index i is one
// point.
struct Run {
    std::vector<double> x, y, z, m;
    bool empty() const { return x.empty(); }
};

class HorizonRuns {
public:
    HorizonRuns(const ExportContext& context, Layer& layer) : c_(context), layer_(layer) {}

    // Part numbers restart at 0 for each horizon, and picks before the first non-break pick are
    // skipped; a break pick itself adds no point but closes the run before it.
    void add(const horizon& h) {
        const std::size_t n = c_.traceCount();
        const std::vector<horizonpick>& picks = h.picks;
        traces_.resize(picks.size());
        for (std::size_t j = 0; j < picks.size(); ++j) traces_[j] = pickTrace(picks[j].x, n);
        h_ = &h;
        run_ = {};
        part_ = 0;
        std::size_t startPick = 0;
        for (std::size_t j = 0; j < picks.size(); ++j) {
            const bool lastPick = j + 1 == picks.size();
            if (run_.empty()) {
                if (picks[j].line_break) continue;
                // Until the run has a point, its start is the pick now being read.
                startPick = j;
            }
            if (!picks[j].line_break) {
                if (c_.settings.horizonPoints == HorizonPoints::PicksOnly) addPick(j);
                else if (!lastPick && !picks[j + 1].line_break) addBetween(j, j + 1);
            }
            // The end fields of the run come from the pick at index j, which may be the break pick
            // itself.
            if ((picks[j].line_break || lastPick) && !run_.empty()) {
                if (Status s = close(startPick, j); !s) {
                    failure_ = s;
                    return;
                }
            }
        }
    }

    const Status& failure() const { return failure_; }

private:
    bool datumChecked() const { return c_.settings.horizonDatum; }

    void push(double x, double y, double z, double m) {
        if (x == y) return;  // a zeroed, rejected position
        run_.x.push_back(x);
        run_.y.push_back(y);
        run_.z.push_back(z);
        run_.m.push_back(m);
    }

    void pushAt(std::size_t k, double v, double sideTime) {
        if (c_.sideScan) {
            // c_.track is present here: buildHorizonLayer refuses a side-scan file without a track
            // before any run is added.
            const TrackPoint p = NavigationStore::acrossTrackPosition(
                NavigationStore::exportGeodesic(), k, v, c_.datum[k], c_.settings.soundSpeed,
                c_.track->heading, c_.track->lats, c_.track->lons, sideTime);
            push(p.x, p.y, 0, static_cast<double>(k));
            return;
        }
        // With the datum chosen, Z is the pick time less the datum value of trace k.
        const double z = datumChecked() ? v - c_.datum[k] : v;
        push(c_.nav.nav_x[k], c_.nav.nav_y[k], z, static_cast<double>(k));
    }

    void addPick(std::size_t j) {
        const horizonpick& p = h_->picks[j];
        // The raw x is tested, so a pick outside 0..traceCount (or NaN) is dropped rather than
        // clamped as pickTrace would.
        if (!(p.x >= 0 && p.x < static_cast<double>(c_.traceCount()))) return;
        pushAt(traces_[j], p.y, p.y);
    }

    // Every trace from pick j's towards pick j+1's, that one excluded: the next stretch starts
    // there.
    void addBetween(std::size_t j, std::size_t next) {
        const auto a = static_cast<std::int64_t>(traces_[j]);
        const auto b = static_cast<std::int64_t>(traces_[next]);
        if (a == b) return;
        const double ya = h_->picks[j].y, yb = h_->picks[next].y;
        const std::int64_t dir = b > a ? 1 : -1;
        // E.g. traces 3 to 6 with times 10 and 16 push traces 3, 4, 5 at 10, 12, 14, each using 10
        // as its side-scan time.
        for (std::int64_t k = a; k != b; k += dir) {
            const double v =
                ya + (yb - ya) * static_cast<double>(k - a) / static_cast<double>(b - a);
            pushAt(static_cast<std::size_t>(k), v, ya);
        }
    }

    std::string description(bool withDatum) const {
        std::string d = h_->description.value_or("");
        if (withDatum && datumChecked()) d += " datum : " + c_.settings.datumName;
        return d;
    }

    Status close(std::size_t startPick, std::size_t closing) {
        if (c_.sideScan) {
            // Side-scan points are converted back over the whole run before any feature is built
            // from it; a failure aborts the run with nothing written.
            Status back = c_.nav.ConvertBackToUTMifNeeded(run_.x, run_.y, run_.x.size());
            if (!back) return back;
        }
        constexpr auto clock = ExportContext::Clock::DayNumber;
        const horizonpick& end = h_->picks[closing];
        const std::string endDay = c_.dayField(traces_[closing], clock);
        const std::string endTime =
            c_.timeField(traces_[closing], clock, generalNumber(roundHalfEven(end.x)));
        const std::string name = h_->horizon_name.value_or("");
        // Point layers get one feature per point, each carrying the run's end day and time.
        if (layer_.geometry == LayerGeometry::PointM) {
            for (std::size_t i = 0; i < run_.x.size(); ++i) {
                Feature f;
                f.x = {run_.x[i]};
                f.y = {run_.y[i]};
                f.m = {run_.m[i]};
                f.attributes = {endDay,    endTime, run_.x[i],          run_.y[i],   run_.z[i],
                                run_.m[i], name,    description(false), c_.hyperlink};
                layer_.features.push_back(std::move(f));
            }
        } else {
            const horizonpick& start = h_->picks[startPick];
            Feature f;
            f.attributes = {
                c_.dayField(traces_[startPick], clock),
                c_.timeField(traces_[startPick], clock, generalNumber(roundHalfEven(start.x))),
                endDay,
                endTime,
                name,
                description(true),
                std::to_string(part_),
                c_.hyperlink};
            f.x = std::move(run_.x);
            f.y = std::move(run_.y);
            f.z = std::move(run_.z);
            f.m = std::move(run_.m);
            layer_.features.push_back(std::move(f));
        }
        // The moves above leave run_ valid but unspecified, so it is reset before the next run
        // starts.
        run_ = {};
        ++part_;
        return {};
    }

    const ExportContext& c_;
    Layer& layer_;
    const horizon* h_ = nullptr;
    std::vector<std::size_t> traces_;
    Run run_;
    int part_ = 0;
    Status failure_;
};

}  // namespace

Result<std::optional<Layer>> buildHorizonLayer(const ExportContext& context) {
    if (context.group.horizons.empty()) return std::optional<Layer>();
    Layer layer;
    layer.suffix = "_hor";
    layer.baseName = context.root + layer.suffix;
    switch (context.settings.horizonFormat) {
    case HorizonFormat::Point:
        layer.geometry = LayerGeometry::PointM;
        layer.fields = {{"JDay", 'C', 5, 0},       {"Time", 'C', 15, 0},
                        {"X", 'N', 16, 7},         {"Y", 'N', 16, 7},
                        {"Z", 'N', 16, 7},         {"M", 'N', 16, 7},
                        {"Horizon", 'C', 128, 0},  {"Description", 'C', 128, 0},
                        {"Hyperlink", 'C', 128, 0}};
        break;
    case HorizonFormat::MultipointXYZM:
    case HorizonFormat::PolyXYZM:
        layer.geometry = context.settings.horizonFormat == HorizonFormat::PolyXYZM
                             ? LayerGeometry::PolyLineZM
                             : LayerGeometry::MultiPointZM;
        layer.fields = {{"Start_JD", 'C', 5, 0},  {"Start_Time", 'C', 15, 0},
                        {"End_JD", 'C', 5, 0},    {"End_Time", 'C', 15, 0},
                        {"Horizon", 'C', 128, 0}, {"Description", 'C', 255, 0},
                        {"Part_Num", 'C', 5, 0},  {"Hyperlink", 'C', 255, 0}};
        break;
    }
    // Checked before any horizon is read because pushAt dereferences the track for side-scan
    // files.
    if (context.sideScan && !context.track)
        return Result<std::optional<Layer>>::failure(
            "The side-scan track is not available for placing the horizons");
    HorizonRuns runs(context, layer);
    for (const horizon& h : context.group.horizons) {
        runs.add(h);
        if (!runs.failure()) return Result<std::optional<Layer>>::failure(runs.failure().error());
    }
    return std::optional<Layer>(std::move(layer));
}

}  // namespace ov
