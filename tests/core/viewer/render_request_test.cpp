/*
 * Tests parseRenderRequest, which turns a command-line argument list into a render request. A
 * request has two positional paths, the input image and the output image, and options for a trace
 * range, a two-way-time range, the output size, a reverse flag, display settings (stretch
 * thresholds, colour map, AGC window) and a shift. The tests check the defaults when only the two
 * paths are given, and that options may come before, between or after the paths. Malformed or
 * out-of-range values give an error result with a non-empty message instead of a request.
 */
#include <gtest/gtest.h>

#include "viewer/render_request.h"

using namespace ov;

TEST(RenderRequest, DefaultsToTheWholeSectionOn1600By600) {
    // The result converts to bool, exposes the request through -> and the reason through error(),
    // so streaming r.error() into ASSERT_TRUE prints why parsing failed.
    auto r = parseRenderRequest({"line.jp2", "out.png"});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->input, "line.jp2");
    EXPECT_EQ(r->output, "out.png");
    // traces and twt are optional pairs that stay empty unless given, and the size falls back to
    // 1600 by 600.
    EXPECT_FALSE(r->traces);
    EXPECT_FALSE(r->twt);
    EXPECT_EQ(r->width, 1600);
    EXPECT_EQ(r->height, 600);
}

TEST(RenderRequest, ReadsTracesTimesAndSize) {
    // Options are mixed with the two paths: --traces and --twt each take two numbers, --size takes
    // WIDTHxHEIGHT and --reverse takes no value.
    auto r = parseRenderRequest({"--traces", "10", "200.5", "line.jp2", "--twt", "5", "80",
                                 "out.png", "--size", "800x300", "--reverse"});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->traces, std::make_pair(10.0, 200.5));
    EXPECT_EQ(r->twt, std::make_pair(5.0, 80.0));
    EXPECT_EQ(r->width, 800);
    EXPECT_EQ(r->height, 300);
    EXPECT_TRUE(r->reverse);
}

TEST(RenderRequest, RefusesWhatCannotBeAView) {
    // Refused cases: one path or three paths; a range given as max then min, or missing its second
    // number; a non-numeric time; a size without its x part, with zero width or with a fractional
    // width; an unknown option; a stretch that is missing its upper bound, has equal bounds, is
    // inverted, has a bound below 0 or at 256, or is fractional; an unknown or missing colour map;
    // an AGC window that is negative, 20000 or nan; a shift of 10000.5 or with no value.
    const std::vector<std::vector<std::string>> bad = {
        {"line.jp2"},
        {"line.jp2", "out.png", "extra"},
        {"line.jp2", "out.png", "--traces", "200", "10"},
        {"line.jp2", "out.png", "--traces", "10"},
        {"line.jp2", "out.png", "--twt", "80", "5"},
        {"line.jp2", "out.png", "--twt", "5", "x"},
        {"line.jp2", "out.png", "--size", "800"},
        {"line.jp2", "out.png", "--size", "0x300"},
        {"line.jp2", "out.png", "--size", "800.5x300"},
        {"line.jp2", "out.png", "--colour"},
        {"line.jp2", "out.png", "--stretch", "100"},
        {"line.jp2", "out.png", "--stretch", "100", "100"},
        {"line.jp2", "out.png", "--stretch", "200", "100"},
        {"line.jp2", "out.png", "--stretch", "-1", "100"},
        {"line.jp2", "out.png", "--stretch", "0", "256"},
        {"line.jp2", "out.png", "--stretch", "0.5", "100"},
        {"line.jp2", "out.png", "--colormap", "jet"},
        {"line.jp2", "out.png", "--colormap"},
        {"line.jp2", "out.png", "--agc", "-5"},
        {"line.jp2", "out.png", "--agc", "20000"},
        {"line.jp2", "out.png", "--agc", "nan"},
        {"line.jp2", "out.png", "--shift", "10000.5"},
        {"line.jp2", "out.png", "--shift"},
    };
    for (const auto& args : bad) {
        // SCOPED_TRACE labels each failure with the case's last argument.
        SCOPED_TRACE(args.back());
        auto r = parseRenderRequest(args);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error().empty());
    }
}

TEST(RenderRequest, ReadsTheDisplayToolsAndTheShift) {
    // A twt range may start below zero (-20 here), and the shift may be negative and fractional.
    auto r = parseRenderRequest({"line.jp2", "out.png", "--stretch", "40", "200", "--colormap",
                                 "red-white-blue", "--agc", "250", "--shift", "-12.5", "--twt",
                                 "-20", "300"});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->display.stretch, (Thresholds{40, 200}));
    EXPECT_EQ(r->display.colourMap, ColourMap::RedWhiteBlue);
    EXPECT_EQ(r->display.agcWindowMs, 250);
    EXPECT_EQ(r->shift, -12.5);
    // Above the zero line: where a section shifted up reaches.
    EXPECT_EQ(r->twt, std::make_pair(-20.0, 300.0));

    // Without display options the settings equal a default-constructed DisplaySettings, and shift
    // is an empty optional.
    auto plain = parseRenderRequest({"line.jp2", "out.png"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->display, DisplaySettings{});
    EXPECT_FALSE(plain->shift);
    for (const char* name : {"grey", "grey-reversed", "viridis"})
        EXPECT_TRUE(parseRenderRequest({"a", "b", "--colormap", name})) << name;
    // The message for an unknown colour map names the accepted maps, which is checked here through
    // one of them.
    auto bad = parseRenderRequest({"a", "b", "--colormap", "jet"});
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("viridis"), std::string::npos) << bad.error();
}
