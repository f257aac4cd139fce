#pragma once
#include <QImage>
#include <QWidget>

#include "display/display_settings.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;

namespace ov {

// The palette window: two sliders squeeze the colour map's ramp between a lower and an upper
// threshold, a colour bar shows the result (lowest entry at the bottom), and the colour map and
// the automatic gain window are chosen here too. It edits the viewer's display settings: every
// change is announced with settingsChanged, and the viewer draws every overview and window image
// it fetches with them, so a stretch survives zooming and panning. Stays on top, has no close
// box; "Close" hides it.
class palette_mapper : public QWidget {
    Q_OBJECT
public:
    explicit palette_mapper(const DisplaySettings& settings, QWidget* parent = nullptr);

    const DisplaySettings& settings() const { return settings_; }
    // Shows settings made elsewhere (the viewer's own), without announcing them again.
    void showSettings(const DisplaySettings& settings);

    // What the user does: drag a slider, choose a map, type a gain window, press "Close".
    void dragMinTo(int value);
    void dragMaxTo(int value);
    Thresholds thresholds() const;
    void chooseColourMap(ColourMap map);
    void setGainWindow(double ms);
    void pressClose();
    // The colour bar as drawn: 10 pixels wide, one row per palette entry, entry 0 at the bottom.
    const QImage& colourBar() const { return colour_bar_bitmap; }

    // The colour bar of a palette.
    static QImage set_colourbar_image(const PaletteTable& palette);

signals:
    void settingsChanged(const ov::DisplaySettings& settings);

private:
    // The stretch of a slider move: a lower threshold at or above the upper one is pushed back.
    void change_image_palette();
    void onColourMap(int index);
    void onGain(double ms);
    void announce();
    void redrawColourBar();

    DisplaySettings settings_;
    QImage colour_bar_bitmap;
    bool showing_ = false;

    QSlider* trackBar_min = nullptr;
    QSlider* trackBar_max = nullptr;
    QLabel* pictureBox_colour_bar = nullptr;
    QComboBox* comboBox_colour_map = nullptr;
    QDoubleSpinBox* numericUpDown_agc = nullptr;
    QLabel* label_min = nullptr;
    QLabel* label_max = nullptr;
    QPushButton* button_close = nullptr;
};

}  // namespace ov
