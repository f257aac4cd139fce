#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "image/ordovik.h"
#include "model/jpeg2000_segy.h"
#include "viewer/fetch_geometry.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace ov {

class Chart;
class ChartCommander;
class ChartImageTool;
class ChartSeries;
class setup;
class NavigationStore;

// Per-trace times and distances the scales label (from the navigation store).
struct ViewerNavigation {
    std::vector<std::int64_t> nav_t;  // DateTime ticks
    std::vector<double> nav_t_oa;
    std::optional<std::vector<double>> nav_distance_along_track;
    bool HasTime = false;
    bool HasNav = false;
};

// The window of one Ordovik file: the section drawn on a chart under time, depth and trace,
// time-of-day or distance scales, decoded only as far as the screen needs (an overview of the
// whole line at a level matched to the chart, and the visible window at a level matched to the
// zoom), with zoom, pan, reverse and refresh, and buttons for the tool windows.
class ORDOVIK_viewer : public QWidget {
    Q_OBJECT
public:
    // Opens the file; throws std::runtime_error with a message the user can read when the file
    // cannot be decoded or has no header record.
    explicit ORDOVIK_viewer(const QString& path, QWidget* parent = nullptr);
    ~ORDOVIK_viewer() override;
    // The same without exceptions: null and the reason in *error.
    static ORDOVIK_viewer* open(const QString& path, QString* error = nullptr);

    // Operations other windows use.
    void ZoomTo(double x0, double x1, double y0, double y1);
    void ZoomIt(double zoom_x, double zoom_y);
    void Shift_Zoom(double horizontal_shift, double vertical_shift);
    void get_optimum_image();
    void get_zoomed_image();
    void redrawAll();
    // The chart as PNG beside the file, with its XML sidecar (viewer_snapshot.cpp). A failure
    // is thrown to the application's handler; files already written stay.
    void createSnapshot();
    void timed_refresh();
    void Reverse();

    // Scales.
    void ChooseReasonableMarkerIntervalsForAxis();
    void Replot_Trace_Axis();
    void Replot_Time_Axis();
    void Replot_Distance_Axis();
    void Replot_Bottom_Axis();
    void Relabel_Right_Depth_Axis(double depth_increment, double sound_speed_ms);
    static void RoundedIntervalInM(std::int64_t& dt);

    // State.
    QString file_path;
    std::unique_ptr<ordovik> sj2;
    JPEG2000_SEGY jp2;
    int last_reduction_number = -1;
    double sound_speed = 1500;
    double last_trace_incr = 100;
    double last_time_incr = 1;
    double last_distance_incr = 1000;
    double static_correction_msec = 0;
    ViewerNavigation navigation;
    // The navigation store of the file (the export tools take it over when they exist).
    std::unique_ptr<NavigationStore> nav_store;
    QImage section_image;
    QImage zoomed_image;

    // Controls.
    Chart* tChart1 = nullptr;
    ChartCommander* commander1 = nullptr;
    ChartSeries* points1 = nullptr;
    ChartSeries* points2 = nullptr;
    ChartImageTool* section = nullptr;
    ChartImageTool* zoomed_section = nullptr;
    QComboBox* comboBox1 = nullptr;
    QDoubleSpinBox* numericUpDown_bottom_incr = nullptr;
    QDoubleSpinBox* numericUpDown_right_increment = nullptr;
    QCheckBox* checkBox_best_quality = nullptr;
    QLineEdit* textBox_status = nullptr;
    QLabel* label_aspect = nullptr;
    QTimer* timer1 = nullptr;
    setup* config = nullptr;

    QPushButton* button_palette = nullptr;
    QPushButton* button_horizons = nullptr;
    QPushButton* button_markers = nullptr;
    QPushButton* button_section = nullptr;
    QPushButton* button_export = nullptr;
    QPushButton* button_nav = nullptr;
    QPushButton* button_tie = nullptr;
    QPushButton* button_help = nullptr;
    QPushButton* button_setup = nullptr;
    QPushButton* button_refresh = nullptr;
    QPushButton* button_snapshot = nullptr;
    QPushButton* button_reverse = nullptr;
    QPushButton* button_relevel = nullptr;
    QPushButton* button_com = nullptr;
    QPushButton* button_Z = nullptr;
    QPushButton* button_z = nullptr;
    QPushButton* button_Zx = nullptr;
    QPushButton* button_zx = nullptr;
    QPushButton* button_Zy = nullptr;
    QPushButton* button_zy = nullptr;
    QPushButton* button_left = nullptr;
    QPushButton* button_right = nullptr;
    QPushButton* button_up = nullptr;
    QPushButton* button_down = nullptr;

    // Work done so far (the deferred refresh must give one fetch per burst of events): overview
    // decodes, window fetches that produced an image, and those of them that decoded.
    int overviewDecodes() const { return overviewDecodes_; }
    int windowFetches() const { return windowFetches_; }
    int windowDecodes() const { return windowDecodes_; }
    // Section extent (points1) as the fetch arithmetic takes it.
    RegistrationPoints sectionPoints() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    void extract_xml_header_class();
    void readStaticCorrection();
    void loadNavigation();
    void onModeChanged(int index);
    void onChartZoomed();
    void onChartUnzoomed();
    void onTimerTick();
    void setBottomIncrementQuietly(double value, int decimals, double step);
    QImage decodeBitmap();
    void zoomToChartRect(double x0, double x1, double y0, double y1);

    int overviewDecodes_ = 0;
    int windowFetches_ = 0;
    int windowDecodes_ = 0;
    bool inBottomHandler_ = false;
};

}  // namespace ov
