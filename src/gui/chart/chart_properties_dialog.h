#pragma once
#include <QDialog>
#include <array>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;

namespace ov {

class Chart;

// A small editor for what a user may want to change on a chart: header text, and for the bottom
// and left axes their title, limits, automatic limits and direction.
class ChartPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    ChartPropertiesDialog(Chart& chart, QWidget* parent = nullptr);

    void apply();

private:
    struct AxisControls {
        QLineEdit* title;
        QDoubleSpinBox* min;
        QDoubleSpinBox* max;
        QCheckBox* automatic;
        QCheckBox* inverted;
    };
    Chart& chart_;
    QLineEdit* header_;
    std::array<AxisControls, 2> axes_{};
};

}  // namespace ov
