#pragma once
#include <functional>

#include <QString>
#include <QWidget>

#include "export/export_settings.h"
#include "export/layer_export.h"
#include "model/horizon_records.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace ov {

class NavigationStore;

// The "Export to Shape" window of a viewer: the layers, horizon options, navigation settings,
// projection and folder of the GIS export, and the Export button. It holds the file's
// navigation store (shared with the viewer) and asks `interpretation` for the first group of
// the file's interpretation when it exports, so unsaved edits are exported as they stand.
// Files go into the chosen folder; the program's working directory is never changed.
class ExportUI : public QWidget {
    Q_OBJECT
public:
    using InterpretationSource = std::function<horizongroup()>;
    ExportUI(NavigationStore& store, QString ordovikPath, InterpretationSource interpretation,
             QWidget* parent = nullptr);

    // The settings as the controls hold them.
    ExportSettings settings() const;

    // What a user does in the window.
    void chooseLayers(bool navigation, bool markers, bool horizons, bool sections);
    void chooseHorizonPoints(HorizonPoints points);
    void chooseHorizonFormat(HorizonFormat format);
    void chooseDatum(bool checked, const QString& name = {});
    void chooseProjection(ExportProjection projection);
    void setSegment(double value);
    void setSkip(int value);
    void setSoundSpeed(double value);
    void setDirectory(const QString& directory);
    // `zone` property, kept equal to the "Zone (N+/S-)" setting and the store's zone.
    int zone() const;
    void setZone(int zone);
    // The Export button: writes the checked layers, then shows what was written.
    ExportReport pressExport();
    // Only the navigation layer, as the launcher's batch asks for it; no message box.
    ExportReport exportNavigation();

    QString segmentCaption() const;
    QStringList datumChoices() const;
    bool isDatumEnabled() const;

    // Refills the datum list from the interpretation and runs the coordinate-system check; the
    // window does both whenever it is shown.
    void PopulateDropDown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void chooseDirectory();
    void checkCoordinateSystem();

    NavigationStore& store_;
    QString path_;
    InterpretationSource interpretation_;

    QCheckBox* checkBox_nav = nullptr;
    QCheckBox* checkBox_markers = nullptr;
    QCheckBox* checkBox_horizons = nullptr;
    QCheckBox* checkBox_sections = nullptr;
    QRadioButton* radioButton_picks_only = nullptr;
    QRadioButton* radioButton_trace_interpolated = nullptr;
    QRadioButton* radioButton_point = nullptr;
    QRadioButton* radioButton_multipoint = nullptr;
    QRadioButton* radioButton_poly = nullptr;
    QCheckBox* checkBox_horizon_datum = nullptr;
    QComboBox* comboBox_datum = nullptr;
    QDoubleSpinBox* numericUpDown_sound_speed = nullptr;
    QSpinBox* numericUpDown_smoothing = nullptr;
    QSpinBox* numericUpDown_skip = nullptr;
    QLabel* label_segment = nullptr;
    QDoubleSpinBox* numericUpDown_segment = nullptr;
    QRadioButton* radioButton_wgs84 = nullptr;
    QRadioButton* radioButton_nad27 = nullptr;
    QRadioButton* radioButton_utm_wgs84 = nullptr;
    QSpinBox* numericUpDown_zone = nullptr;
    QPushButton* button_directory = nullptr;
    QPushButton* button_export = nullptr;
};

}  // namespace ov
