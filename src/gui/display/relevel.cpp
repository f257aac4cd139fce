/*
 * Provides a small tool window that holds one shift in milliseconds and reports it through two
 * signals. The spin box's value is mirrored into shiftMsec_, and Apply emits that stored value
 * directly. setInitialRelevel loads a value with the mirroring suspended, then stores the value
 * the spin box kept. Save emits only after the user accepts a warning, and only once
 * saveAvailable_ has been turned on; until then it shows an information box instead.
 */
#include "gui/display/relevel.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ov {

Relevel::Relevel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Relevel"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    numericUpDown_shift = new QDoubleSpinBox;
    // Range ±10000 ms at two decimals; the spin box clamps and rounds anything set outside that.
    numericUpDown_shift->setRange(-10000, 10000);
    numericUpDown_shift->setDecimals(2);
    numericUpDown_shift->setValue(0);
    numericUpDown_shift->setToolTip(
        QStringLiteral("Milliseconds to move the section: positive moves it up"));
    form->addRow(QStringLiteral("Shift (msec)"), numericUpDown_shift);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    button_apply = new QPushButton(QStringLiteral("Apply Shift to Image"));
    button_save = new QPushButton(QStringLiteral("Save Shift to File"));
    button_apply->setAutoDefault(false);
    button_save->setAutoDefault(false);
    row->addWidget(button_apply);
    row->addWidget(button_save);
    layout->addLayout(row);

    // Skipped while settingInitial_ is true; setInitialRelevel assigns shiftMsec_ itself once the
    // value is in place.
    connect(numericUpDown_shift, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!settingInitial_) shiftMsec_ = v;
    });
    connect(button_apply, &QPushButton::clicked, this,
            [this] { emit ShiftButtonPushed(shiftMsec_); });
    connect(button_save, &QPushButton::clicked, this, &Relevel::onSave);
}

const QString& Relevel::saveWarning() {
    // A function-local static, built on the first call and returned by reference for the rest of
    // the program's run.
    static const QString text = QStringLiteral("This will change the source file");
    return text;
}

const QString& Relevel::saveUnavailable() {
    static const QString text = QStringLiteral(
        "Saving the shift to the file is not available yet. \"Apply Shift to "
        "Image\" moves the section on screen; the file is left unchanged.");
    return text;
}

void Relevel::setInitialRelevel(double value) {
    settingInitial_ = true;
    numericUpDown_shift->setValue(value);
    settingInitial_ = false;
    // Read back from the spin box rather than taken from value, so the stored shift is the one
    // shown: 12.345 becomes 12.35 and 20000 becomes 10000.
    shiftMsec_ = numericUpDown_shift->value();
}

void Relevel::typeShift(double msec) { numericUpDown_shift->setValue(msec); }

void Relevel::pressApply() { button_apply->click(); }

void Relevel::pressSave() { button_save->click(); }

void Relevel::onSave() {
    // saveAvailable_ starts false, so until setSaveAvailable(true) the button only explains itself
    // and emits nothing.
    if (!saveAvailable_) {
        QMessageBox::information(this, QStringLiteral("Relevel"), saveUnavailable());
        return;
    }
    const auto answer = QMessageBox::warning(this, QStringLiteral("Relevel"), saveWarning(),
                                             QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel, or closing the box, emits nothing.
    if (answer == QMessageBox::Ok) emit SaveButtonPushed(shiftMsec_);
}

}  // namespace ov
