#pragma once
#include <QWidget>

class QSpinBox;
class QPushButton;

namespace ov {

// The viewer's settings for one run: pan and zoom steps of the panel buttons (fractions of the
// visible extent) and the sound speed used for depths.
class setup : public QWidget {
    Q_OBJECT
public:
    explicit setup(QWidget* parent = nullptr);

    double shift = 0.5;  // pan fraction
    double zoom = 0.5;   // zoom fraction
    double ss = 1500;    // sound speed, m/s

    QSpinBox* numericUpDown_pan = nullptr;
    QSpinBox* numericUpDown_zoom = nullptr;
    QSpinBox* numericUpDown_sound_speed = nullptr;
    QPushButton* button_hide = nullptr;
};

}  // namespace ov
