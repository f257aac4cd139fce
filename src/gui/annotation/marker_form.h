#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <vector>

#include "gui/chart/chart_types.h"
#include "interpretation/marker_list.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QUndoStack;

namespace ov {

class Chart;
class ChartDragPointTool;
class ChartNearestPointTool;
class ChartSeries;
class InterpretationDocument;
class NavigationStore;

// The markers window of a viewer: creates, moves, selects and deletes the point markers of the
// file on the viewer's chart, and shows the navigation of the last clicked trace or of a chosen
// marker. The markers are the document's (its first group's `pointmarkers`): every change is one
// undoable edit of the document on the viewer's undo stack, and the chart's "Marker Points"
// series shows them, numbered and labelled, from the moment the window is made.
//
// The viewer hands it every left click inside the trace range (setClick, then RefreshLabels,
// then tChart1_MouseClick while the window is shown). No close box; the viewer's "MarkerRecords"
// button shows and hides it.
class MarkerForm : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Add, Move, Delete, Select };
    enum class Value {
        LatEasting,
        LonNorthing,
        TimeDownTrace,
        TraceNumber,
        TimeAlongTrack,
        DistanceAlongTrack
    };

    MarkerForm(Chart& chart, InterpretationDocument& document, const NavigationStore& exportui,
               QUndoStack& undo, QWidget* parent = nullptr);
    ~MarkerForm() override;

    // What the viewer sets on every left click inside the trace range: lat, lon, time_x, time_y
    // and tracenumber.
    void setClick(const MarkerClick& click);
    const MarkerClick& click() const { return click_; }
    // The value labels for the last clicked trace.
    void RefreshLabels();
    // A left click on the chart while the window is shown (after setClick): what it does
    // depends on the mode.
    void tChart1_MouseClick(const ChartMouseEvent& e);
    // Rebuilds the series and the list from the document (after every edit, a reload, a shift).
    void RefreshMarkerForm();

    // What the user does and sees.
    void chooseMode(Mode mode);
    Mode mode() const;
    void typeDescription(const QString& text);
    QString description() const;
    QStringList listEntries() const;
    void selectEntries(const std::vector<int>& rows);
    std::vector<int> selectedEntries() const;
    void pressDeleteSelected();
    void pressSaveAll();
    void setShowMarkerLabels(bool on);
    bool showMarkerLabels() const;
    QString value(Value which) const;
    QString caption(Value which) const;

    // The chart objects the window keeps on the viewer's chart.
    ChartSeries& markerSeries() const { return *marker_display_points; }
    ChartDragPointTool& dragTool() const { return *drag_; }
    ChartNearestPointTool& nearestTool() const { return *nearest_; }

    // A date and time as the value label shows it (the locale's short date and the time).
    static QString dateTimeText(const DateTime& t);

signals:
    // "Save All" (and Ctrl+S): the viewer saves the whole document.
    void saveAllRequested();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void buildControls();
    void activateToolsOfMode();
    void deactivateTools();
    void edit(const MarkerSplice& splice, const QString& text);
    void onDragged(int index, double x, double y);
    void onDragFinished();
    void SelectChosenMarker();
    void showLabels(const MarkerLabelTexts& t);
    const MarkerRecords& markers() const;

    Chart& chart_;
    InterpretationDocument& document_;
    const NavigationStore& exportui_;
    QUndoStack& undo_;
    MarkerClick click_;

    ChartSeries* marker_display_points = nullptr;
    ChartDragPointTool* drag_ = nullptr;
    ChartNearestPointTool* nearest_ = nullptr;

    QListWidget* listBox_markers = nullptr;
    std::array<QLabel*, 6> captions_{};
    std::array<QLabel*, 6> values_{};
    QPlainTextEdit* textBox_description = nullptr;
    QButtonGroup* modes_ = nullptr;
    QPushButton* button_delete_selected = nullptr;
    QPushButton* button_save_all = nullptr;
    QCheckBox* checkBox_show_labels = nullptr;
};

}  // namespace ov
