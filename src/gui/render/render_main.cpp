// ordovik-render: renders one view of a section exactly as the viewer window draws it, on Qt's
// offscreen platform unless another is chosen, and saves the chart as PNG.
#include <QDir>
#include <QElapsedTimer>
#include <QLayout>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "gui/app/ordovik_application.h"
#include "gui/chart/chart.h"
#include "gui/interpretation/digitizer.h"
#include "gui/viewer/ordovik_viewer.h"
#include "viewer/render_request.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(ov::renderUsage, stdout);
            return 0;
        }
    auto request = ov::parseRenderRequest(args);
    if (!request) {
        std::fprintf(stderr, "ordovik render: %s\n\n%s", request.error().c_str(), ov::renderUsage);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ov::OrdovikApplication app(argc, argv);
    QString failure;
    app.setFailureHandler([&](const QString& text) { failure = text; });

    auto opened = ov::ORDOVIK_viewer::open(QString::fromStdString(request->input));
    if (!opened) {
        std::fprintf(stderr, "ordovik render: %s\n", opened.error().c_str());
        return 1;
    }
    const std::unique_ptr<ov::ORDOVIK_viewer> viewer = std::move(*opened);
    // Nobody is at the screen: what the window would say goes to stderr.
    viewer->setShowsMessages(false);
    // Drawn as the viewer shows a line once its trace headers are in (times, distances).
    if (const ov::Status in = viewer->waitForTraceHeaders(); !in) {
        std::fprintf(stderr, "ordovik render: %s\n", in.error().c_str());
        return 1;
    }
    for (const QString& warning : viewer->warnings())
        std::fprintf(stderr, "ordovik render: warning: %s\n", warning.toUtf8().constData());
    if (const QString problem = viewer->digitizerWindow().loadProblem(); !problem.isEmpty())
        std::fprintf(stderr,
                     "ordovik render: warning: the horizons, markers and sections stored in the "
                     "file could not be read and are not drawn: %s\n",
                     problem.toUtf8().constData());
    // The window sized so that the chart gets exactly the requested pixels, and the display
    // settings given, before it is shown: the overview it decodes from its showing on is then
    // the one drawn. The size is checked again once shown.
    viewer->setBestQuality(request->bestQuality);
    viewer->setDisplay(request->display);
    const QSize wanted(request->width, request->height);
    const auto fitChart = [&] {
        const QSize chart = viewer->chart().size();
        viewer->resize(viewer->size() + wanted - chart);
    };
    viewer->layout()->activate();
    fitChart();
    viewer->layout()->activate();
    viewer->show();
    QCoreApplication::processEvents();
    if (viewer->chart().size() != wanted) {
        fitChart();
        QCoreApplication::processEvents();
    }

    // What the deferred refresh would do once the window has settled, then the requested view.
    // The depths are at the viewer's sound speed (the setup window's 1500 m/s).
    if (request->shift) viewer->applyShift(*request->shift);
    viewer->refreshNow();
    if (request->traces || request->twt) {
        const ov::RegistrationPoints p = viewer->sectionPoints();
        const double x0 = request->traces ? request->traces->first : p.x0;
        const double x1 = request->traces ? request->traces->second : p.x1;
        const double yTop = request->twt ? -request->twt->first : p.y0;
        const double yBottom = request->twt ? -request->twt->second : p.y1;
        if (std::max(x0, p.x0) >= std::min(x1, p.x1) ||
            std::max(yBottom, p.y1) >= std::min(yTop, p.y0)) {
            std::fprintf(stderr,
                         "ordovik render: the requested view lies outside the section (traces %g "
                         "to %g, %g to %g ms)\n",
                         p.x0, p.x1, -p.y0, -p.y1);
            return 1;
        }
        viewer->ZoomTo(x0, x1, yBottom, yTop);
    }
    if (request->reverse) viewer->Reverse();
    QCoreApplication::processEvents();
    if (const auto decodeFailure = viewer->decodeFailure()) failure = *decodeFailure;
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "ordovik render: %s\n", failure.toUtf8().constData());
        return 1;
    }
    const QString out = QString::fromStdString(request->output);
    if (!viewer->chart().savePng(out)) {
        std::fprintf(stderr, "ordovik render: cannot write %s\n", request->output.c_str());
        return 1;
    }
    const QString shot = qEnvironmentVariable("ORDOVIK_RENDER_WINDOW_SHOT");
    if (!shot.isEmpty()) viewer->grab().save(shot);
    return 0;
}
