#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "interpretation/tie_line_set.h"
#include "model/jpeg2000_segy.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace ov {

class Chart;
class ChartCommander;
class ChartSeries;

// The tie-lines window of one viewer ("TieLines Display Window"): other lines chosen by the
// user are crossed with the viewer's line; their tracks and crossings are drawn in plan view,
// and each crossing is marked on the viewer's chart (a line across the section, the crossing's
// trace on the other line, and that line's horizons there). The search itself is TieLineSet's;
// this window draws what it finds and lets the user hide a line's marks.
//
// Results live for the viewer's life only. The window has no close box: the viewer's "Tie"
// button shows and hides it.
class MainDisplayWindow : public QWidget {
    Q_OBJECT
public:
    MainDisplayWindow(const JPEG2000_SEGY& reference_jp2, const QString& referencePath,
                      Chart& parentTchart, QWidget* parent = nullptr);
    ~MainDisplayWindow() override;

    // "Add Line (s)": asks for files, then adds them.
    void pressAddLine();
    // Adds the files in order, with progress that can be cancelled, then raises TieLinesAdded
    // once. Files that cannot be used, are already listed or do not cross the line are named in
    // one message at the end. Answers how many files were handled before a cancel.
    int addLines(const QStringList& paths);

    // "Intersecting Lines": entries "n:name"; unticking hides that line's track, crossings and
    // marks on the viewer's chart.
    QStringList intersectingEntries() const;
    bool isLineTicked(int k) const;
    void setLineTicked(int k, bool on);
    // "Coincident Lines": file names, never ticked.
    QStringList coincidentEntries() const;
    // "Hide Tie Lines In Main WIndow When Minimized".
    bool hideTieLines() const;
    void setHideTieLines(bool on);

    // The relevel shift the viewer draws its section with (ms, positive up): marks are placed
    // on the section as it is drawn. The viewer moves marks already drawn itself.
    void setSectionShift(double msec) { sectionShift_ = msec; }

    const TieLineSet& tieLines() const { return set_; }
    Chart& planView() { return *planChart_; }
    // The series drawn on the viewer's chart for intersecting line k (all titled k).
    std::vector<ChartSeries*> annotations(int k) const;

signals:
    // Once after each use of "Add Line (s)", whatever was added.
    void TieLinesAdded();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Minimising does not hide a window everywhere: the state change is watched as well.
    void changeEvent(QEvent* e) override;

private:
    struct LineSeries {
        QPointer<ChartSeries> track;               // plan view
        QPointer<ChartSeries> crossings;           // plan view
        std::vector<QPointer<ChartSeries>> marks;  // viewer's chart
    };

    void buildControls(const QString& referenceName);
    void drawReferenceTrack();
    // Adds one file; what the user should be told about it goes to `notes`.
    void addOne(const QString& path, QStringList& notes);
    void drawLine(int k);
    void annotate(int k);
    void onItemChanged(QListWidgetItem* item);
    void applyVisibility(int k);
    void applyAllVisibility();
    void removeAnnotations();
    void hideMarksWithWindow();
    void showMarksWithWindow();

    TieLineSet set_;
    QPointer<Chart> parentTchart;
    double sectionShift_ = 0;
    bool hideTieLines_ = false;
    bool marksHidden_ = false;  // hidden with the window
    std::vector<LineSeries> series_;

    Chart* planChart_ = nullptr;
    ChartCommander* commander_ = nullptr;
    QPushButton* button_add_line = nullptr;
    QListWidget* checkedListBox_intersecting = nullptr;
    QListWidget* checkedListBox_coincident = nullptr;
    QCheckBox* checkBox_hide = nullptr;
};

}  // namespace ov
