#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "interpretation/douglas_peucker.h"

namespace ov {

using dp::Point;

namespace {

std::vector<Point> track(const std::vector<std::pair<double, double>>& xy) {
    std::vector<Point> t;
    for (std::size_t i = 0; i < xy.size(); ++i) {
        Point p;
        p.X = xy[i].first, p.Y = xy[i].second;
        p.traceNumber = static_cast<int>(i);
        t.push_back(p);
    }
    return t;
}

double distanceToSegment(const Point& a, const Point& b, const Point& p) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
    double r = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0;
    r = std::clamp(r, 0.0, 1.0);
    return std::hypot(p.X - (a.X + r * dx), p.Y - (a.Y + r * dy));
}

// Checks what the crossing search relies on: a subsequence in input order with both ends and
// every point unchanged, every dropped point within the tolerance of its simplified segment,
// and within it of the place the segment gives its trace number. Returns the kept count.
std::size_t checkSimplification(const std::vector<Point>& in, const std::vector<Point>& out,
                                double tolerance) {
    EXPECT_GE(out.size(), std::min<std::size_t>(in.size(), 2));
    if (in.empty()) return 0;
    EXPECT_EQ(out.front().traceNumber, in.front().traceNumber);
    EXPECT_EQ(out.back().traceNumber, in.back().traceNumber);
    std::size_t j = 0;
    for (std::size_t k = 0; k + 1 < out.size(); ++k) {
        const Point &a = out[k], &b = out[k + 1];
        while (j < in.size() && in[j].traceNumber != a.traceNumber) ++j;
        EXPECT_LT(j, in.size()) << "kept point not in the input, or out of order";
        if (j >= in.size()) return out.size();
        EXPECT_EQ(in[j].X, a.X);
        EXPECT_EQ(in[j].Y, a.Y);
        for (++j; j < in.size() && in[j].traceNumber != b.traceNumber; ++j) {
            EXPECT_LE(distanceToSegment(a, b, in[j]), tolerance) << "trace " << in[j].traceNumber;
            const double r = static_cast<double>(in[j].traceNumber - a.traceNumber) /
                             (b.traceNumber - a.traceNumber);
            EXPECT_LE(
                std::hypot(in[j].X - (a.X + r * (b.X - a.X)), in[j].Y - (a.Y + r * (b.Y - a.Y))),
                tolerance)
                << "trace " << in[j].traceNumber;
        }
    }
    return out.size();
}

}  // namespace

TEST(DouglasPeucker, KeepsWhatTheSearchReliesOnForEveryKindOfTrack) {
    std::mt19937 rng(7);
    std::normal_distribution<double> jitter(0, 1.0);
    struct Case {
        std::string name;
        std::vector<std::pair<double, double>> xy;
        std::size_t maxKept;  // what the simplification must at least achieve
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, 0});
    cases.push_back({"one point", {{5, 5}}, 1});
    cases.push_back({"two points", {{0, 0}, {9, 9}}, 2});
    {
        std::vector<std::pair<double, double>> v;
        for (int i = 0; i <= 1000; ++i) v.push_back({i * 1.0, 0.5 * i});
        cases.push_back({"straight at an even speed", v, 2});
    }
    {
        std::vector<std::pair<double, double>> v;
        for (int i = 0; i <= 1000; ++i)
            v.push_back({i * 1.0 + jitter(rng) * 0.5, jitter(rng) * 0.5});
        cases.push_back({"straight with GPS jitter under the tolerance", v, 20});
    }
    {
        // A fix every fourth trace: positions repeat, then jump 2 m.
        std::vector<std::pair<double, double>> v;
        for (int i = 0; i <= 1000; ++i) v.push_back({(i / 4) * 2.0, 0});
        cases.push_back({"a new fix every fourth trace", v, 2});
    }
    {
        // Stops for 300 traces half way: the vertex where it stops and where it moves on stay.
        std::vector<std::pair<double, double>> v;
        for (int i = 0; i <= 1000; ++i)
            v.push_back({std::min(i, 400) + std::max(0, i - 700) * 1.0, 0});
        cases.push_back({"stops on a straight course", v, 4});
    }
    {
        std::vector<std::pair<double, double>> v;
        for (int i = 0; i <= 2000; ++i) {
            const double a = i * 0.005;
            v.push_back({500 * std::cos(a), 500 * std::sin(a)});
        }
        cases.push_back({"an arc of 500 m radius", v, 200});
    }
    {
        std::vector<std::pair<double, double>> v;
        for (int i = 0; i <= 400; ++i) v.push_back({i * 5.0, (i % 2) * 40.0});
        cases.push_back({"a zig-zag above the tolerance", v, 401});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Point> in = track(c.xy);
        const std::vector<Point> out = dp::DouglasPeuckerReduction(in, 3.0);
        EXPECT_LE(checkSimplification(in, out, 3.0), c.maxKept);
    }
}

TEST(DouglasPeucker, AToleranceOfZeroKeepsEveryPointOffTheLine) {
    const auto in = track({{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}});
    const auto out = dp::DouglasPeuckerReduction(in, 0.0);
    std::vector<int> kept;
    for (const Point& p : out) kept.push_back(p.traceNumber);
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(DouglasPeucker, ALongRandomWalkOf200000PointsKeepsItsPromises) {
    std::mt19937 rng(11);
    std::normal_distribution<double> step(0, 2.0);
    std::vector<std::pair<double, double>> v{{0, 0}};
    for (int i = 1; i < 200000; ++i)
        v.push_back({v.back().first + 1.0 + step(rng), v.back().second + step(rng)});
    const auto in = track(v);
    const auto out = dp::DouglasPeuckerReduction(in, 3.0);
    checkSimplification(in, out, 3.0);
    EXPECT_LT(out.size(), in.size());
}

namespace {

struct DeepRun {
    std::vector<Point> in, out;
};

void* simplifyDeep(void* arg) {
    auto* run = static_cast<DeepRun*>(arg);
    run->out = dp::DouglasPeuckerReduction(run->in, 3.0);
    return nullptr;
}

}  // namespace

// A zig-zag whose swing grows by a metre a trace puts the farthest point of every span next to
// its end, so each span splits off one point: a recursive simplification would go as many
// calls deep as there are points. Run on a 64 KiB stack, 5,000 points would overflow it.
TEST(DouglasPeucker, ATrackThatSplitsOnePointAtATimeDoesNotDeepenTheStack) {
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i < 5000; ++i) v.push_back({i * 1.0, (i % 2 ? -1.0 : 1.0) * i});
    DeepRun run{track(v), {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 64 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, &simplifyDeep, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    // Only the second point lies within the tolerance (of the span from the first to the third).
    EXPECT_EQ(run.out.size(), run.in.size() - 1);
}

}  // namespace ov
