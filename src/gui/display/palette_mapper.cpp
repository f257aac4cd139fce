/*
 * Builds the palette window from two vertical sliders, a colour bar label, a colour map combo box,
 * a gain spin box and a Close button, and keeps its own copy of the display settings. Each edit
 * goes through a handler that updates the copy and calls announce, which redraws the bar and emits
 * settingsChanged. showSettings fills the controls from outside values while showing_ makes those
 * handlers return early, so nothing is announced back. The public drag, choose and press methods
 * drive the same controls and take the same path as the user.
 */
#include "gui/display/palette_mapper.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace ov {

palette_mapper::palette_mapper(const DisplaySettings& settings, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings) {
    setWindowTitle(QStringLiteral("PaletteTable"));
    auto* layout = new QVBoxLayout(this);

    auto* bars = new QGridLayout;
    trackBar_min = new QSlider(Qt::Vertical);
    // The ranges are offset by one (0 to 254, 1 to 255), so the minimum always has room below the
    // maximum.
    trackBar_min->setRange(0, 254);
    trackBar_min->setToolTip(
        QStringLiteral("Lower threshold: entries below it take the ramp's "
                       "first colour"));
    trackBar_max = new QSlider(Qt::Vertical);
    trackBar_max->setRange(1, 255);
    trackBar_max->setToolTip(
        QStringLiteral("Upper threshold: entries above it take the ramp's "
                       "last colour"));
    pictureBox_colour_bar = new QLabel;
    pictureBox_colour_bar->setFixedWidth(10);
    label_min = new QLabel;
    label_max = new QLabel;
    bars->addWidget(new QLabel(QStringLiteral("Min")), 0, 0, Qt::AlignHCenter);
    bars->addWidget(new QLabel(QStringLiteral("Max")), 0, 1, Qt::AlignHCenter);
    bars->addWidget(trackBar_min, 1, 0, Qt::AlignHCenter);
    bars->addWidget(trackBar_max, 1, 1, Qt::AlignHCenter);
    bars->addWidget(pictureBox_colour_bar, 1, 2, Qt::AlignHCenter);
    bars->addWidget(label_min, 2, 0, Qt::AlignHCenter);
    bars->addWidget(label_max, 2, 1, Qt::AlignHCenter);
    layout->addLayout(bars, 1);

    auto* form = new QFormLayout;
    comboBox_colour_map = new QComboBox;
    // Combo indices follow allColourMaps(); showSettings and chooseColourMap turn a map into an
    // index by its enum value, so the two orders must agree.
    for (ColourMap m : allColourMaps())
        comboBox_colour_map->addItem(
            QString::fromUtf8(colourMapName(m).data(), qsizetype(colourMapName(m).size())));
    form->addRow(QStringLiteral("Colour map"), comboBox_colour_map);
    numericUpDown_agc = new QDoubleSpinBox;
    numericUpDown_agc->setRange(0, maxAgcWindowMs);
    numericUpDown_agc->setDecimals(0);
    numericUpDown_agc->setSingleStep(50);
    // Zero shows as "Off".
    numericUpDown_agc->setSpecialValueText(QStringLiteral("Off"));
    numericUpDown_agc->setSuffix(QStringLiteral(" ms"));
    numericUpDown_agc->setToolTip(
        QStringLiteral("Automatic gain control: each sample is divided by the RMS amplitude of its "
                       "trace within a window of this length, so weak deep reflectors show. Only "
                       "the display changes, never the file."));
    form->addRow(QStringLiteral("Gain window"), numericUpDown_agc);
    layout->addLayout(form);

    button_close = new QPushButton(QStringLiteral("Close"));
    button_close->setAutoDefault(false);
    layout->addWidget(button_close);

    showSettings(settings_);

    connect(trackBar_min, &QSlider::valueChanged, this, [this] { change_image_palette(); });
    connect(trackBar_max, &QSlider::valueChanged, this, [this] { change_image_palette(); });
    connect(comboBox_colour_map, &QComboBox::currentIndexChanged, this,
            &palette_mapper::onColourMap);
    connect(numericUpDown_agc, &QDoubleSpinBox::valueChanged, this, &palette_mapper::onGain);
    connect(button_close, &QPushButton::clicked, this, &QWidget::hide);
}

void palette_mapper::showSettings(const DisplaySettings& settings) {
    // setValue and setCurrentIndex below emit change signals; showing_ makes the handlers ignore
    // them.
    showing_ = true;
    settings_ = settings;
    trackBar_max->setValue(settings.stretch.max);
    trackBar_min->setValue(settings.stretch.min);
    comboBox_colour_map->setCurrentIndex(static_cast<int>(settings.colourMap));
    numericUpDown_agc->setValue(settings.agcWindowMs);
    showing_ = false;
    // The labels come from the sliders, which clamp to their ranges: a stored minimum of 255 is
    // shown as 254.
    label_min->setText(QString::number(trackBar_min->value()));
    label_max->setText(QString::number(trackBar_max->value()));
    redrawColourBar();
}

void palette_mapper::change_image_palette() {
    if (showing_) return;
    const int max = trackBar_max->value();
    int min = trackBar_min->value();
    // Dragging min to 200 while max is 150 pushes min back to 149; the blocker keeps that setValue
    // from re-entering this handler.
    if (min >= max) {
        min = max - 1;
        const QSignalBlocker block(trackBar_min);
        trackBar_min->setValue(min);
    }
    settings_.stretch = normaliseThresholds(min, max);
    // The labels show the thresholds after normaliseThresholds, not the raw slider values.
    label_min->setText(QString::number(settings_.stretch.min));
    label_max->setText(QString::number(settings_.stretch.max));
    announce();
}

void palette_mapper::onColourMap(int index) {
    // An index of -1 (no selection) is ignored.
    if (showing_ || index < 0) return;
    settings_.colourMap = allColourMaps()[static_cast<std::size_t>(index)];
    announce();
}

void palette_mapper::onGain(double ms) {
    if (showing_) return;
    settings_.agcWindowMs = ms;
    announce();
}

void palette_mapper::announce() {
    redrawColourBar();
    emit settingsChanged(settings_);
}

void palette_mapper::redrawColourBar() {
    // The bar is rebuilt from the palette of the current settings, so it shows both the stretch
    // and the colour map.
    colour_bar_bitmap = set_colourbar_image(displayPalette(settings_));
    pictureBox_colour_bar->setPixmap(QPixmap::fromImage(colour_bar_bitmap));
}

QImage palette_mapper::set_colourbar_image(const PaletteTable& palette) {
    QImage bar(10, int(palette.size()), QImage::Format_RGB32);
    for (int i = 0; i < int(palette.size()); ++i) {
        // Entry i goes to row size-1-i: with 256 entries, entry 0 lands on row 255 at the bottom
        // and entry 255 on row 0 at the top.
        QRgb* row = reinterpret_cast<QRgb*>(bar.scanLine(int(palette.size()) - 1 - i));
        for (int x = 0; x < 10; ++x) row[x] = palette[std::size_t(i)];
    }
    return bar;
}

// A slider emits valueChanged only on a real change, so dragging to its current value announces
// nothing.
void palette_mapper::dragMinTo(int value) { trackBar_min->setValue(value); }

void palette_mapper::dragMaxTo(int value) { trackBar_max->setValue(value); }

Thresholds palette_mapper::thresholds() const {
    return {trackBar_min->value(), trackBar_max->value()};
}

void palette_mapper::chooseColourMap(ColourMap map) {
    comboBox_colour_map->setCurrentIndex(static_cast<int>(map));
}

void palette_mapper::setGainWindow(double ms) { numericUpDown_agc->setValue(ms); }

// click emits clicked, which hides the window.
void palette_mapper::pressClose() { button_close->click(); }

}  // namespace ov
