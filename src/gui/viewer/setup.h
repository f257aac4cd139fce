#pragma once
#include <QWidget>

class QSpinBox;
class QPushButton;

namespace ov {

// The viewer's settings for one run: pan and zoom steps of the panel buttons (fractions of the
// visible extent) and the sound speed used for every depth. No close box: "Hide Window" hides
// it, and it lives as long as its viewer.
class setup : public QWidget {
    Q_OBJECT
public:
    explicit setup(QWidget* parent = nullptr);

    double shift() const { return shift_; }  // pan fraction
    double zoom() const { return zoom_; }    // zoom fraction
    double ss() const { return ss_; }        // sound speed, m/s

    // What the user types into the boxes and presses.
    void setPanPercent(int percent);
    void setZoomPercent(int percent);
    // The box holds whole metres per second within its range; the value itself is kept exact
    // (a speed given on the command line).
    void setSoundSpeed(double metresPerSecond);
    void pressHide();

signals:
    void soundSpeedChanged(double metresPerSecond);

private:
    void takeSoundSpeed(double metresPerSecond);

    double shift_ = 0.5;
    double zoom_ = 0.5;
    double ss_ = 1500;

    QSpinBox* numericUpDown_pan = nullptr;
    QSpinBox* numericUpDown_zoom = nullptr;
    QSpinBox* numericUpDown_sound_speed = nullptr;
    QPushButton* button_hide = nullptr;
};

}  // namespace ov
