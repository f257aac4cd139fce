#pragma once
#include <QObject>

class QTimer;

namespace ov {

// With nobody at the screen (the command-line batch on the offscreen platform) a message box
// would wait forever. This watches for modal message boxes, writes their text to standard
// error and dismisses them, so that the run goes on or ends with its own status.
class UnattendedMessages : public QObject {
    Q_OBJECT
public:
    explicit UnattendedMessages(QObject* parent = nullptr);

private:
    void sweep();
    QTimer* timer_;
};

}  // namespace ov
