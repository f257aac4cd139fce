#include "gui/app/ordovik_application.h"

#include <QMessageBox>
#include <exception>

namespace ov {

OrdovikApplication::OrdovikApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OrdovikApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("An unexpected failure occurred."));
    }
    return false;
}

void OrdovikApplication::report(const QString& text) {
    ++failures_;
    if (handler_) {
        handler_(text);
        return;
    }
    // A failure while the box is up (its own events) must not open a second box.
    if (reporting_) return;
    reporting_ = true;
    QMessageBox::critical(activeWindow(), QStringLiteral("Error"), text);
    reporting_ = false;
}

}  // namespace ov
