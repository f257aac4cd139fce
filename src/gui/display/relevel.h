#pragma once
#include <QWidget>

class QDoubleSpinBox;
class QPushButton;

namespace ov {

// The relevel window: a shift in milliseconds that moves the section up (positive) or down on
// the time scale. "Apply Shift to Image" moves what is shown; "Save Shift to File" warns that the
// source file will change and, once the user agrees, asks for the shift to be stored in the
// file. No close box; the viewer's "Relevel" button shows and hides it.
class Relevel : public QWidget {
    Q_OBJECT
public:
    explicit Relevel(QWidget* parent = nullptr);

    double shiftMsec() const { return shiftMsec_; }
    // Shows the shift the section opened with, without raising anything.
    void setInitialRelevel(double value);

    // Whether the viewer can store the shift in the file. While it cannot, "Save Shift to File"
    // says so instead of warning about a change that would not happen.
    void setSaveAvailable(bool on) { saveAvailable_ = on; }
    bool saveAvailable() const { return saveAvailable_; }

    // What the user does.
    void typeShift(double msec);
    void pressApply();
    void pressSave();

    // The texts of the messages, shown as they stand.
    static const QString& saveWarning();
    static const QString& saveUnavailable();

signals:
    void ShiftButtonPushed(double shiftMsec);
    void SaveButtonPushed(double shiftMsec);

private:
    void onSave();

    double shiftMsec_ = 0;
    bool settingInitial_ = false;
    bool saveAvailable_ = false;
    QDoubleSpinBox* numericUpDown_shift = nullptr;
    QPushButton* button_apply = nullptr;
    QPushButton* button_save = nullptr;
};

}  // namespace ov
