/*
 * Every 100 ms, prints each visible top-level message box's title and text to standard error and
 * closes it with Ok. The timer is a child of this object.
 */
#include "gui/app/unattended_messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace ov {

UnattendedMessages::UnattendedMessages(QObject* parent)
    : QObject(parent), timer_(new QTimer(this)) {
    connect(timer_, &QTimer::timeout, this, &UnattendedMessages::sweep);
    timer_->start(100);
}

void UnattendedMessages::sweep() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        const QString title = box->windowTitle();
        std::fprintf(stderr, "%s%s%s\n", title.toLocal8Bit().constData(),
                     title.isEmpty() ? "" : ": ", box->text().toLocal8Bit().constData());
        box->done(QMessageBox::Ok);
    }
}

}  // namespace ov
