// The viewer program: the launcher window, or with a file and two numbers the snapshot batch.
#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/value_format.h"
#include "gui/app/form1.h"
#include "gui/app/ordovik_application.h"
#include "gui/app/unattended_messages.h"

namespace {

// Qt's own options (taken by QApplication) and whether each is followed by a value.
bool isQtOption(const char* a, bool& takesValue) {
    static const char* withValue[] = {"-platform",      "-platformpluginpath",
                                      "-platformtheme", "-plugin",
                                      "-style",         "-stylesheet",
                                      "-session",       "-display",
                                      "-geometry",      "-qwindowgeometry",
                                      "-qwindowtitle",  "-qwindowicon",
                                      "-title",         "-font",
                                      "-qmljsdebugger"};
    static const char* alone[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    for (const char* o : withValue)
        if (!std::strcmp(a, o) || (a[0] == '-' && !std::strcmp(a + 1, o))) return takesValue = true;
    for (const char* o : alone)
        if (!std::strcmp(a, o)) return !(takesValue = false);
    return false;
}

QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says for every window that it cannot propagate size hints; that is
// no news to someone waiting for frames.
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints")) ||
        text.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    if (defaultHandler) defaultHandler(type, context, text);
}

bool noDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (!x || !*x) && (!w || !*w);
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is checked before any window exists, so that --help and mistakes are
    // answered also where there is no display.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        bool takesValue = false;
        if (isQtOption(argv[i], takesValue)) {
            if (takesValue) ++i;
            continue;
        }
        args.emplace_back(argv[i]);
    }
    const auto request =
        ov::parseCommandLine(args, ov::ValueFormat::fromEnvironment().decimalPoint());
    if (!request) {
        std::fprintf(stderr, "ordovik-viewer: %s\n\n%s", request.error().c_str(),
                     ov::commandLineUsage("ordovik-viewer").c_str());
        return 2;
    }
    using Mode = ov::LaunchRequest::Mode;
    if (request->mode == Mode::Help) {
        std::printf("%s", ov::commandLineUsage("ordovik-viewer").c_str());
        return 0;
    }
    if (request->mode == Mode::Version) {
        std::printf("ordovik-viewer %s\n", ORDOVIK_VERSION);
        return 0;
    }
    if (noDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (request->mode != Mode::SnapshotBatch) {
            std::fprintf(stderr,
                         "ordovik-viewer: no display ($DISPLAY and $WAYLAND_DISPLAY are empty).\n"
                         "Without a display the line can be saved as PNG frames:\n\n%s",
                         ov::commandLineUsage("ordovik-viewer").c_str());
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        defaultHandler = qInstallMessageHandler(quietOffscreen);
    ov::OrdovikApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ordovik"));
    QApplication::setApplicationName(QStringLiteral("ordovik-viewer"));
    QApplication::setApplicationVersion(QStringLiteral(ORDOVIK_VERSION));
    // The launcher's close ends the program; viewers closing on their own do not.
    app.setQuitOnLastWindowClosed(false);

    ov::Form1 launcher;
    if (request->mode == Mode::EmptyLauncher) {
        launcher.show();
        return app.exec();
    }
    const QString platform = QApplication::platformName();
    const bool unattended =
        request->mode == Mode::SnapshotBatch &&
        (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"));
    std::unique_ptr<ov::UnattendedMessages> sink;
    if (unattended) {
        sink = std::make_unique<ov::UnattendedMessages>();
        app.setFailureHandler([](const QString& text) {
            std::fprintf(stderr, "ordovik-viewer: %s\n", text.toLocal8Bit().constData());
        });
    }
    if (const auto exitCode = launcher.startUp(*request, unattended)) return *exitCode;
    return app.exec();
}
