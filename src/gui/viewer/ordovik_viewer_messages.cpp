// What the viewer tells the user about the file: decodes that failed and warnings.
#include <QLineEdit>
#include <QMessageBox>

#include "gui/viewer/ordovik_viewer.h"

namespace ov {

std::optional<QString> ORDOVIK_viewer::decodeFailure() const {
    return windowFailure_ ? windowFailure_ : overviewFailure_;
}

void ORDOVIK_viewer::setDecodeFailure(std::optional<QString>& slot, const QString& text) {
    // The same failure again (the next resize, the window after the overview) is not news.
    const bool known = overviewFailure_ == text || windowFailure_ == text;
    slot = text;
    textBox_status->setText(text);
    if (!known) showMessage(QStringLiteral("Cannot draw the section"), text);
}

void ORDOVIK_viewer::addWarning(const QString& text) {
    warnings_ << text;
    if (isVisible()) showPendingWarnings();
}

void ORDOVIK_viewer::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    startOverviewPrefetch();
    showPendingWarnings();
    warnOnceOfUnreadableInterpretation();
}

void ORDOVIK_viewer::showPendingWarnings() {
    if (warningsShown_ == warnings_.size()) return;
    const QStringList fresh = warnings_.mid(warningsShown_);
    warningsShown_ = static_cast<int>(warnings_.size());
    showMessage(QStringLiteral("Warning"), fresh.join(QLatin1Char('\n')));
}

void ORDOVIK_viewer::showMessage(const QString& caption, const QString& text) {
    if (!showsMessages_) return;
    // Not modal to the whole program and not waiting: this may come from a resize or a zoom,
    // in the middle of the chart's own event handling.
    auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace ov
