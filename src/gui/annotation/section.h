#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "interpretation/section_list.h"

class QCheckBox;
class QDoubleSpinBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QUndoStack;

namespace ov {

class Chart;
class ChartSeries;
class InterpretationDocument;
class NavigationStore;

// The sections window of a viewer: captures the current view as a section, generates sections
// of a fixed length along the track, edits and deletes them, and zooms the viewer to a section
// chosen from its list, so that a long line can be reviewed piece by piece. The sections are the
// document's (its first group's `framedescription`); every change is an undoable edit on the
// viewer's undo stack.
//
// A zoom sets the chart's view within the section's extent (the viewer's registration points)
// and raises `zoomed`, on which the viewer decodes the new view through its deferred refresh.
// No close box; the viewer's "Section" button shows and hides it.
class Section : public QWidget {
    Q_OBJECT
public:
    Section(Chart& chart, const ChartSeries& points1, InterpretationDocument& document,
            const NavigationStore& exportui, QUndoStack& undo, QWidget* parent = nullptr);

    // Shows (x0..x1, y0..y1), held within the section's extent; nothing when none of it lies
    // on the section.
    void ZoomTo(double x0, double x1, double y0, double y1);
    // Rebuilds the list from the document (when shown, after every edit, after a reload).
    void refreshList();

    // What the user does and sees.
    QStringList listEntries() const;
    std::optional<int> selectedEntry() const;
    void selectEntry(int row);  // as a click on the entry: zooms to its section
    void pressPrevious();       // "<<"
    void pressNext();           // ">>"
    void setAutoDistance(double metres);
    double autoDistance() const;
    void pressGenerateAutoSections();
    void pressCapture();
    void pressEdit();
    void pressDelete();
    void pressSaveAll();
    void pressDeleteList();
    void typeDescription(const QString& text);
    QString description() const;
    void setHoldY(bool on);
    bool holdY() const;

signals:
    void zoomed();
    // "Save All" (and Ctrl+S): the viewer saves the whole document.
    void saveAllRequested();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    ViewLimits currentView() const;
    void edit(const SectionSplice& splice, const QString& what,
              std::optional<int> selectAfter = std::nullopt,
              std::vector<std::string> autoEntries = {});
    void zoomToSection(int n);
    void onSelectionChanged();
    const Sections& sections() const;

    Chart& chart_;
    const ChartSeries& points1_;
    InterpretationDocument& document_;
    const NavigationStore& exportui_;
    QUndoStack& undo_;

    QListWidget* listBox_sections = nullptr;
    QPushButton* button_previous = nullptr;
    QPushButton* button_next = nullptr;
    QDoubleSpinBox* numericUpDown_distance = nullptr;
    QPushButton* button_auto = nullptr;
    QPushButton* button_capture = nullptr;
    QPushButton* button_edit = nullptr;
    QPushButton* button_delete = nullptr;
    QPlainTextEdit* textBox_description = nullptr;
    QPushButton* button_save_all = nullptr;
    QCheckBox* checkBox_hold_y = nullptr;
    QPushButton* button_delete_list = nullptr;
};

}  // namespace ov
