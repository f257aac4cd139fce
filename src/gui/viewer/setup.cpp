#include "gui/viewer/setup.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ov {

setup::setup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // No close box: the window is hidden with its button and lives as long as the viewer.
    setWindowTitle(QStringLiteral("Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto spin = [](int lo, int hi, int value) {
        auto* s = new QSpinBox;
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

    connect(numericUpDown_pan, &QSpinBox::valueChanged, this, [this](int v) { shift = v / 100.0; });
    connect(numericUpDown_zoom, &QSpinBox::valueChanged, this, [this](int v) { zoom = v / 100.0; });
    connect(numericUpDown_sound_speed, &QSpinBox::valueChanged, this, [this](int v) { ss = v; });
    connect(button_hide, &QPushButton::clicked, this, &QWidget::hide);
}

}  // namespace ov
