/*
 * Builds the setup tool window and turns its three spin boxes into the values the viewer reads.
 * Pan and zoom boxes write shift_ and zoom_ as percent over 100, so 50 gives 0.5. The sound-speed
 * box goes through takeSoundSpeed, which emits soundSpeedChanged only when the speed differs from
 * ss_.
 */
#include "gui/viewer/setup.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace ov {

setup::setup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto spin = [](int lo, int hi, int value) {
        auto* s = new QSpinBox;
        // The range is set before the value: a QSpinBox starts at 0 to 99, so setting 1500 first
        // would clamp it to 99.
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    numericUpDown_pan = spin(1, 100, 50);
    numericUpDown_zoom = spin(1, 100, 50);
    numericUpDown_sound_speed = spin(1000, 10000, 1500);
    form->addRow(QStringLiteral("Pan (%)"), numericUpDown_pan);
    form->addRow(QStringLiteral("Zoom (%)"), numericUpDown_zoom);
    form->addRow(QStringLiteral("Sound Speed (m/s)"), numericUpDown_sound_speed);
    layout->addLayout(form);
    button_hide = new QPushButton(QStringLiteral("Hide Window"));
    layout->addWidget(button_hide);

    connect(numericUpDown_pan, &QSpinBox::valueChanged, this,
            [this](int v) { shift_ = v / 100.0; });
    connect(numericUpDown_zoom, &QSpinBox::valueChanged, this,
            [this](int v) { zoom_ = v / 100.0; });
    connect(numericUpDown_sound_speed, &QSpinBox::valueChanged, this,
            [this](int v) { takeSoundSpeed(v); });
    connect(button_hide, &QPushButton::clicked, this, &QWidget::hide);
}

void setup::setPanPercent(int percent) { numericUpDown_pan->setValue(percent); }

void setup::setZoomPercent(int percent) { numericUpDown_zoom->setValue(percent); }

void setup::setSoundSpeed(double metresPerSecond) {
    {
        // Blocked so that the rounded box value does not reach takeSoundSpeed: for 1482.7 the box
        // shows 1483 while ss_ takes 1482.7.
        const QSignalBlocker block(numericUpDown_sound_speed);
        numericUpDown_sound_speed->setValue(static_cast<int>(std::lround(metresPerSecond)));
    }
    takeSoundSpeed(metresPerSecond);
}

// Clicking the button sends the hide through the same clicked connection the user triggers.
void setup::pressHide() { button_hide->click(); }

void setup::takeSoundSpeed(double metresPerSecond) {
    // An equal speed emits nothing, so listeners such as the depth labels redo their work only on
    // a real change.
    if (metresPerSecond == ss_) return;
    ss_ = metresPerSecond;
    emit soundSpeedChanged(ss_);
}

}  // namespace ov
