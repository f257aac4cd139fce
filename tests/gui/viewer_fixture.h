#pragma once
#include <QFileInfo>
#include <QSize>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gui/chart/chart.h"
#include "gui/viewer/ordovik_viewer.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov::test {

// One small line per name and suite run: 600 traces × 300 samples, times and positions in the
// headers; tweak changes the parameters of that name's file.
inline std::string lineFile(const std::string& name,
                            const std::function<void(OrdovikFileParams&)>& tweak = {}) {
    static const std::string dir = makeTempDir("ordovik-viewer-test-");
    const std::string path = dir + "/" + name;
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        OrdovikFileParams p;
        p.image.width = 600;
        p.image.height = 300;
        p.image.levels = 5;
        if (tweak) tweak(p);
        buildOrdovikFile(path, p);
    }
    return path;
}

// A viewer of the file, not yet shown; the test fails at once when it cannot be made.
inline std::unique_ptr<ORDOVIK_viewer> openViewer(const std::string& path) {
    auto v = ORDOVIK_viewer::open(QString::fromStdString(path));
    if (!v) throw std::runtime_error(v.error());
    return std::move(*v);
}

// A viewer shown at a size, after its first deferred refresh, with its trace headers in (or
// their failure said).
struct ShownViewer {
    std::unique_ptr<ORDOVIK_viewer> v;
    explicit ShownViewer(const std::string& path, QSize size = {1200, 500}) {
        v = openViewer(path);
        v->resize(size);
        v->show();
        settle();
        (void)v->waitForTraceHeaders();
    }
    // Waits until the deferred refresh has run.
    void settle() const {
        QTest::qWait(20);
        QTRY_VERIFY_WITH_TIMEOUT(!v->refreshPending(), 3000);
    }
    ORDOVIK_viewer* operator->() const { return v.get(); }
};

// The user's hand on the chart: presses, moves and releases at chart values.
struct Mouse {
    ORDOVIK_viewer& v;
    QWidget* surface() const { return v.chart().mouseSurface(); }
    QPoint at(double x, double y) const {
        return QPoint(int(std::lround(v.chart().bottomAxis().valueToPixel(x))),
                      int(std::lround(v.chart().leftAxis().valueToPixel(y))));
    }
    void click(double x, double y) const {
        QTest::mouseClick(surface(), Qt::LeftButton, Qt::NoModifier, at(x, y));
    }
    // Presses at the first point, moves through the others with the button held, releases at
    // the last one.
    void drag(const std::vector<std::pair<double, double>>& path) const {
        QTest::mousePress(surface(), Qt::LeftButton, Qt::NoModifier,
                          at(path.front().first, path.front().second));
        for (std::size_t i = 1; i < path.size(); ++i)
            QTest::mouseMove(surface(), at(path[i].first, path[i].second));
        QTest::mouseRelease(surface(), Qt::LeftButton, Qt::NoModifier,
                            at(path.back().first, path.back().second));
    }
};

}  // namespace ov::test
