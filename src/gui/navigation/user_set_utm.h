#pragma once
#include <QWidget>

class QPushButton;
class QSpinBox;

namespace ov {

// The zone prompt: "Enter UTM zone", a zone from -60 to 60 (negative south of the equator,
// 0 until the user chooses) and "Continue", which hides it. It has no close box; the caller
// shows it, waits until it is hidden and reads zone(). The navigation import asks it for
// easting/northing files, the launcher's navigation export for projected lines.
class UserSetUTM : public QWidget {
    Q_OBJECT
public:
    explicit UserSetUTM(QWidget* parent = nullptr);

    int zone() const { return zone_; }
    // Shows the value in the field as if typed; values beyond -60..60 are held at the ends.
    void setZone(int zone);
    void pressContinue();

    // Shows the prompt and waits (the window keeps working) until "Continue" hides it or the
    // prompt is hidden otherwise; answers the zone then.
    int askZone();

signals:
    void continued(int zone);

private:
    int zone_ = 0;
    QSpinBox* numericUpDown_zone = nullptr;
    QPushButton* button_continue = nullptr;
};

}  // namespace ov
