#pragma once
#include <QApplication>
#include <QString>
#include <functional>

namespace ov {

// The program's application object. A failure that escapes an event handler (a file that turns
// unreadable, a decode that fails) is caught here, shown in a message box, and the program goes
// on running: one window's failure must not end the others.
class OrdovikApplication : public QApplication {
    Q_OBJECT
public:
    OrdovikApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Where caught failures go; the default shows a critical message box. Tests record them.
    void setFailureHandler(std::function<void(const QString&)> handler) {
        handler_ = std::move(handler);
    }
    int failureCount() const { return failures_; }

private:
    void report(const QString& text);
    std::function<void(const QString&)> handler_;
    int failures_ = 0;
    bool reporting_ = false;
};

}  // namespace ov
