/*
 * Builds the zone prompt and lets a caller wait on it without a modal dialog. The spin box keeps
 * zone_ current on every change, Continue hides the window and then emits continued, and askZone
 * runs a local event loop that ends on any Hide event of the prompt. Callers either connect to
 * continued or call askZone and use its return.
 */
#include "gui/navigation/user_set_utm.h"

#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ov {

UserSetUTM::UserSetUTM(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("UTM Zone"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Enter UTM zone")));
    numericUpDown_zone = new QSpinBox;
    numericUpDown_zone->setRange(-60, 60);
    numericUpDown_zone->setValue(0);
    numericUpDown_zone->setToolTip(QStringLiteral("Negative in the southern hemisphere"));
    row->addWidget(numericUpDown_zone);
    layout->addLayout(row);
    button_continue = new QPushButton(QStringLiteral("Continue"));
    button_continue->setDefault(true);
    layout->addWidget(button_continue);

    // zone_ follows the field; setZone goes through setValue, so out-of-range values are clamped
    // before they reach zone_.
    connect(numericUpDown_zone, &QSpinBox::valueChanged, this, [this](int v) { zone_ = v; });
    connect(button_continue, &QPushButton::clicked, this, [this] {
        // Hiding first releases a waiting askZone through its Hide event, and listeners of
        // continued find the prompt already hidden.
        hide();
        emit continued(zone_);
    });
}

void UserSetUTM::setZone(int zone) { numericUpDown_zone->setValue(zone); }

void UserSetUTM::pressContinue() { button_continue->click(); }

int UserSetUTM::askZone() {
    show();
    raise();
    activateWindow();
    numericUpDown_zone->setFocus();
    numericUpDown_zone->selectAll();
    // Hiding is the answer, however it comes (Continue, or the owner hiding the prompt).
    QEventLoop wait;
    struct HideWatcher : QObject {
        QEventLoop& loop;
        explicit HideWatcher(QEventLoop& l) : loop(l) {}
        // Returning false lets the Hide event still reach the prompt itself.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide) loop.quit();
            return false;
        }
    } watcher(wait);
    installEventFilter(&watcher);
    // If show() left the prompt invisible, no Hide would ever arrive, so the loop is skipped and
    // the current zone is answered at once.
    if (isVisible()) wait.exec();
    // The watcher lives on this stack frame and must be removed before it goes out of scope.
    removeEventFilter(&watcher);
    return zone_;
}

}  // namespace ov
