/*
 * Runs the built ordovik command as a child process to render views of lines into PNG files, then
 * checks the pictures pixel by pixel. Each test skips when the renderer program is not built; one
 * test also skips without the shared data. The lines are either built with the test file builder
 * or converted from a shared SEG-Y file. The plot area is found as the rectangle of pixels that
 * change when only the colour map is switched to viridis. Option effects are then measured as grey
 * or colour statistics inside that rectangle.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <functional>

#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace {

// Runs the built `ordovik` command; its render step starts the Qt-linked renderer beside it.
int ordovik(const QStringList& args, QString* err = nullptr) {
    QProcess p;
    p.start(QStringLiteral(ORDOVIK_BINARY_DIR "/src/cli/ordovik"), args);
    // Allows up to 120 s. A timeout or a crash returns -1; otherwise the command's exit code is
    // returned. Standard error is read only after the process has finished.
    if (!p.waitForFinished(120000)) return -1;
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

TEST(RenderCommand, RendersAViewAtTheRequestedSizeAndRefusesBadRequests) {
    // The render step needs the Qt-linked renderer next to the command; without it the test skips.
    if (!QFileInfo::exists(QStringLiteral(ORDOVIK_BINARY_DIR "/src/cli/ordovik-render")))
        GTEST_SKIP() << "ordovik-render is not built";
    const std::string dir = ov::test::makeTempDir("ordovik-render-");
    const QString line = QString::fromStdString(dir + "/line.jp2");
    ov::test::OrdovikFileParams p;
    p.image.width = 300;
    p.image.height = 200;
    ov::test::buildOrdovikFile(line.toStdString(), p);

    const QString out = QString::fromStdString(dir + "/view.png");
    QString err;
    // Renders traces 20 to 120 and times 1 to 8 ms at 800 × 300; the command must exit with 0.
    ASSERT_EQ(ordovik({"render", line, out, "--traces", "20", "120", "--twt", "1", "8", "--size",
                       "800x300"},
                      &err),
              0)
        << err.toStdString();
    const QImage shot(out);
    EXPECT_EQ(shot.size(), QSize(800, 300));
    // Not blank: the section's greys are there.
    int dark = 0;
    // Samples every 7th pixel of row 150 from x = 100 to 699, about 86 pixels, and counts those
    // darker than middle grey.
    for (int x = 100; x < 700; x += 7) dark += qGray(shot.pixel(x, 150)) < 128;
    EXPECT_GT(dark, 3);

    // Without an output file the command prints its usage and exits with 2. A time window beyond
    // the section, or a missing input file, gives 1.
    EXPECT_EQ(ordovik({"render", line}, &err), 2);
    EXPECT_TRUE(err.contains("Usage")) << err.toStdString();
    EXPECT_EQ(ordovik({"render", line, out, "--twt", "5000", "6000"}, &err), 1);
    EXPECT_TRUE(err.contains("outside the section")) << err.toStdString();
    EXPECT_EQ(ordovik({"render", QString::fromStdString(dir + "/missing.jp2"), out}, &err), 1);
    EXPECT_EQ(ordovik({"render", "--help"}), 0);
}

namespace {

// One view of the file at 800 × 300 with the given options; a null image when it failed.
QImage renderView(const QString& line, const QString& name, const QStringList& options) {
    // The PNG is named after `name` and written beside the line file, so each view of a test has
    // its own file.
    const QString out = QFileInfo(line).absolutePath() + "/" + name + ".png";
    QString err;
    QStringList args{"render", line, out, "--size", "800x300"};
    args << options;
    if (ordovik(args, &err) != 0) {
        ADD_FAILURE() << "ordovik " << args.join(' ').toStdString() << ": " << err.toStdString();
        return {};
    }
    // Converted to RGB32, so pixels from different renders are compared in one format.
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel that differs between the two pictures.
QRect differences(const QImage& a, const QImage& b) {
    // Starts from a null rectangle. Uniting it with each differing pixel grows it to their
    // bounding box, and it stays invalid when the pictures are equal. b must be at least as large
    // as a.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// Counts the pixels inside r, edges included, for which f holds.
template <class F>
int countIn(const QImage& img, const QRect& r, F&& f) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += f(QColor(img.pixel(x, y))) ? 1 : 0;
    return n;
}

double meanGrey(const QImage& img, const QRect& r) {
    double sum = 0;
    // countIn is used here only to visit each pixel: the lambda adds the pixel's grey to the sum
    // and always returns true.
    countIn(img, r, [&](const QColor& c) { return sum += qGray(c.rgb()), true; });
    // Divides by the rectangle's area, so r must not be empty.
    return sum / (double(r.width()) * r.height());
}

}  // namespace

TEST(RenderCommand, DisplayOptionsChangeARealLineAsStatedAndKeepItsSizeAndScales) {
    if (!QFileInfo::exists(QStringLiteral(ORDOVIK_BINARY_DIR "/src/cli/ordovik-render")))
        GTEST_SKIP() << "ordovik-render is not built";
    const std::string shared = ov::test::sharedDataDir();
    if (shared.empty()) GTEST_SKIP() << "shared test data (../shared/data) is absent";
    const std::string dir = ov::test::makeTempDir("ordovik-render-real-");
    const QString line = QString::fromStdString(dir + "/met.jp2");
    QProcess convert;
    convert.start(QStringLiteral(ORDOVIK_BINARY_DIR "/tools/segy2ordovik"),
                  {QString::fromStdString(shared + "/segy/MET_L1_WE_20180313165838.seg"), line});
    ASSERT_TRUE(convert.waitForFinished(120000) && convert.exitCode() == 0)
        << convert.readAllStandardError().toStdString();

    const QImage base = renderView(line, "base", {});
    ASSERT_FALSE(base.isNull());
    // Every pixel of the section changes colour under viridis: that is the plot.
    const QImage viridis = renderView(line, "viridis", {"--colormap", "viridis"});
    ASSERT_EQ(viridis.size(), base.size());
    // Only the section's pixels change under another colour map, so the differing pixels bound the
    // plot.
    const QRect plot = differences(base, viridis);
    ASSERT_TRUE(plot.isValid());
    // The scales around it are untouched: the plot is well inside the picture.
    EXPECT_GT(plot.left(), 30);
    EXPECT_LT(plot.right(), base.width() - 30);
    EXPECT_GT(plot.top(), 10);
    EXPECT_LT(plot.bottom(), base.height() - 30);
    const int area = plot.width() * plot.height();
    // At least 90% of the plot must be clearly coloured, with more than 20 between its largest and
    // smallest channel. A grey map cannot pass this.
    EXPECT_GT(countIn(viridis, plot,
                      [](const QColor& c) {
                          return std::max({c.red(), c.green(), c.blue()}) -
                                     std::min({c.red(), c.green(), c.blue()}) >
                                 20;
                      }),
              area * 9 / 10);

    struct Option {
        QStringList args;
        std::function<void(const QImage&)> asStated;
    };
    // The two tests used by the stretch check: near black below grey 8, and middle greys from 41
    // to 214.
    const auto black = [](const QColor& c) { return qGray(c.rgb()) < 8; };
    const auto midGrey = [](const QColor& c) {
        return qGray(c.rgb()) > 40 && qGray(c.rgb()) < 215;
    };
    // Each option comes with its own check. The loop below also requires that every option changes
    // the picture, and only inside the plot.
    const std::vector<Option> options = {
        {{"--stretch", "100", "160"},
         [&](const QImage& img) {
             // More contrast: values below 100 go black, above 160 white.
             EXPECT_GT(countIn(img, plot, black), countIn(base, plot, black) * 5 / 4 + 100);
             // The stretch must add over a quarter more near-black pixels (plus 100) and remove
             // over a quarter of the middle greys.
             EXPECT_LT(countIn(img, plot, midGrey), countIn(base, plot, midGrey) * 3 / 4);
         }},
        {{"--colormap", "grey-reversed"},
         [&](const QImage& img) {
             // A reversed grey map maps each grey g to about 255 - g, so the mean must mirror the
             // base's to within 3.
             EXPECT_NEAR(meanGrey(img, plot), 255 - meanGrey(base, plot), 3);
         }},
        {{"--colormap", "red-white-blue"},
         [&](const QImage& img) {
             // Every colour of the map is full red or full blue in one channel.
             EXPECT_GT(countIn(img, plot,
                               [](const QColor& c) { return std::max(c.red(), c.blue()) >= 240; }),
                       area * 95 / 100);
             // Over a tenth of the plot must lean blue, so both ends of the map are used.
             EXPECT_GT(countIn(img, plot, [](const QColor& c) { return c.blue() > c.red() + 60; }),
                       area / 10);
         }},
        {{"--agc", "20"}, [&](const QImage& img) {
             // The deep half, weak without gain, is drawn as strongly as the shallow half.
             const QRect top(plot.left(), plot.top(), plot.width(), plot.height() / 2);
             const QRect deep(plot.left(), plot.center().y(), plot.width(), plot.height() / 2);
             // The gap in mean grey between the deep half and the shallow half must shrink under
             // gain.
             const double before = std::fabs(meanGrey(base, deep) - meanGrey(base, top));
             const double after = std::fabs(meanGrey(img, deep) - meanGrey(img, top));
             EXPECT_LT(after, before);
         }}};
    int n = 0;
    for (const Option& o : options) {
        SCOPED_TRACE(o.args.join(' ').toStdString());
        // Each option is written to its own file: opt0, opt1 and so on.
        const QImage img = renderView(line, QStringLiteral("opt%1").arg(n++), o.args);
        ASSERT_EQ(img.size(), base.size());
        const QRect changed = differences(base, img);
        ASSERT_TRUE(changed.isValid()) << "the picture did not change";
        EXPECT_TRUE(plot.contains(changed)) << "changed outside the plot: the scales moved";
        o.asStated(img);
    }

    // A shift places the section as "Apply Shift to Image" does: shifted up by 4 ms, the times
    // 1 to 16 ms of the chart show what 5 to 20 ms showed unshifted; only the scales differ.
    const QImage a = renderView(line, "window", {"--twt", "5", "20"});
    const QImage b = renderView(line, "shifted", {"--shift", "4", "--twt", "1", "16"});
    ASSERT_EQ(a.size(), b.size());
    // The plot of the unshifted window is found the same way, from the pixels that change under
    // viridis.
    const QRect aPlot = differences(
        a, renderView(line, "window-viridis", {"--twt", "5", "20", "--colormap", "viridis"}));
    ASSERT_TRUE(aPlot.isValid());
    int same = 0;
    for (int y = aPlot.top(); y <= aPlot.bottom(); ++y)
        for (int x = aPlot.left(); x <= aPlot.right(); ++x) same += a.pixel(x, y) == b.pixel(x, y);
    // At least 98% of the plot's pixels must match between the two views.
    EXPECT_GT(same, aPlot.width() * aPlot.height() * 98 / 100);
    const QRect scaleChanges = differences(a, b);
    // The views still differ to the left of the plot, where the time scale stands.
    EXPECT_LT(scaleChanges.left(), aPlot.left()) << "the time scale shows the shift";
}

TEST(RenderCommand, GainBringsUpAWeakDeepReflector) {
    if (!QFileInfo::exists(QStringLiteral(ORDOVIK_BINARY_DIR "/src/cli/ordovik-render")))
        GTEST_SKIP() << "ordovik-render is not built";
    const std::string dir = ov::test::makeTempDir("ordovik-render-gain-");
    const QString line = QString::fromStdString(dir + "/gain.jp2");
    ov::test::OrdovikFileParams p;
    p.image.width = 200;
    p.image.height = 200;
    // 1000 µs per sample over 200 rows covers 200 ms, so each row is one millisecond.
    p.traces.sampleIntervalUs = 1000;  // 200 ms
    // A strong sea floor at 40 ms and a reflector a hundred times weaker at 150 ms.
    p.image.sampleAt = [](int, int row) -> std::int32_t {
        // Rows 40 and 41 hold 30000 and rows 150 and 151 hold 300, a hundred times weaker. All
        // other rows alternate between 3 and -3.
        if (row >= 40 && row < 42) return 30000;
        if (row >= 150 && row < 152) return 300;
        return (row % 2) ? 3 : -3;
    };
    ov::test::buildOrdovikFile(line.toStdString(), p);
    const QImage plain = renderView(line, "plain", {});
    const QImage gained = renderView(line, "gained", {"--agc", "21"});
    const QRect plot = differences(plain, renderView(line, "viridis", {"--colormap", "viridis"}));
    ASSERT_TRUE(plot.isValid());
    ASSERT_EQ(plain.size(), gained.size());
    // Maps a time in ms to a plot row, spreading 200 ms over the plot's height with a 1 ms offset.
    // On a 200-pixel plot, 150 ms falls 151 rows below the top.
    auto rowAt = [&](double ms) { return plot.top() + int((ms + 1) / 200.0 * plot.height()); };
    const QRect deep(plot.left(), rowAt(150), plot.width(), 1);
    const QRect floor(plot.left(), rowAt(40), plot.width(), 1);
    // Without gain the deep reflector is lost in white; with it, as dark as the sea floor.
    EXPECT_GT(meanGrey(plain, deep), 200);
    EXPECT_LT(meanGrey(gained, deep), 100);
    EXPECT_LT(meanGrey(gained, floor), 100);
}
