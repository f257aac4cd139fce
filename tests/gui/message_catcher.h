#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace ov::test {

// Answers every message box the code under test shows (with `answer`), keeping its caption and
// text; boxes that are not modal are answered too.
class MessageCatcher : public QObject {
public:
    explicit MessageCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        connect(&timer_, &QTimer::timeout, this, [this, answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                captions << box->windowTitle();
                texts << box->text();
                // Clicked as the user would, so that the box reports that button.
                if (QAbstractButton* b = box->button(answer)) b->click();
                else box->done(answer);
            }
        });
        timer_.start(10);
    }
    QStringList captions;
    QStringList texts;

private:
    QTimer timer_;
};

// Runs the event loop until done() holds or ms have passed; answers done().
inline bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace ov::test
