#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

#include "gui/chart/chart_types.h"
#include "interpretation/auto_tracker.h"
#include "interpretation/interpretation_document.h"
#include "model/jpeg2000_segy.h"

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QUndoStack;

namespace ov {

class Chart;
class ChartDragPointTool;
class ChartNearestPointTool;
class ChartSeries;
class ordovik;

// The horizon digitizer of one viewer, and the owner of its file's interpretation document.
//
// The window ("Horizons") lists the horizons, adds, deletes and relabels them, saves them into
// the file and reads and writes horizon name lists; on the viewer's chart it draws one line per
// horizon (breaks as gaps) and edits the selected one with the mouse in the modes "apick"
// (track a reflector from a click), "add", "move", "del" and "insert".
//
// Every tool window of the viewer reaches the document through document(), and every edit of
// it goes through the viewer's undo stack as one command, so that Ctrl+Z takes back any edit
// and the stack's clean state says whether anything is unsaved. The document is the only holder
// of the picks; the chart lines only show them.
class digitizer : public QWidget {
    Q_OBJECT
public:
    enum class Mode { apick, add, move, del, insert };

    // Loads the file's document (OpenHorizonData). `decoder` (the viewer's, kept open on the file) reads
    // the amplitudes the tracker follows; `undo` is the viewer's stack.
    digitizer(Chart& chart, const QString& path, const JPEG2000_SEGY& header, QUndoStack& undo,
              ordovik& decoder, QWidget* parent = nullptr);
    ~digitizer() override;

    // The header's trace headers are in (the viewer reads them after its first image): when the
    // document has no horizon, the automatic bottom pick is made from them and saved. Once.
    void takeTraceHeaders();

    // What the tool windows share.
    InterpretationDocument& document() { return document_; }
    const InterpretationDocument& document() const { return document_; }
    const QString& filePath() const { return path_; }
    const JPEG2000_SEGY& record() const { return jp2_; }
    Chart& chart() { return tChart1_; }
    QUndoStack& undoStack() { return undo_; }

    // A left click on the chart inside the traces, or a mouse move with the left button held,
    // while this window is shown (the viewer calls it).
    void tChart1_MouseClick(const ChartMouseEvent& e);

    // Reloads the document from the file: unsaved edits are dropped and the undo history with
    // them (the viewer asks the user first). Raises documentReloaded.
    void OpenHorizonData();
    // Saves the document into the file. A failure is shown (why) and keeps the document; an hxml
    // box that could not be read when the file opened is replaced only when the user agrees.
    // True when saved; the undo stack is then clean.
    bool SaveHorizons();
    // What a save or the start left to tell in the viewer's status line (a read-only file keeps
    // its automatic bottom pick in memory only), taken once.
    QString takeStatusNote();
    // Why the stored interpretation could not be read when the file opened, or empty.
    QString loadProblem() const;

    // Lines (Part of the chart: one per horizon, same index).
    void ClearDisplayLines();
    void PopulateSeries();
    void RefreshLine(std::size_t index);
    ChartSeries* line(std::size_t index) const;
    std::size_t lineCount() const { return horizon_display_lines.size(); }

    // What the user does in the window.
    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    void selectHorizon(int index);
    int selectedHorizon() const { return selected_horizon; }
    void typeName(const QString& name);
    void typeDescription(const QString& text);
    void typeMapper(const QString& text);
    void chooseColour(const QColor& colour);
    QColor currentColour() const { return current_colour; }
    void AddHorizon();
    void pressDelete();
    void pressEdit();
    void pressBreak();
    // "Open HList" / "Save HList" with the file already chosen (the buttons ask for it); the
    // horizons' names join the name box's entries before they are written.
    bool openHList(const QString& path);
    bool saveHList(const QString& path);

    // What the user sees in the window.
    QStringList horizonEntries() const;
    QStringList nameEntries() const;
    QString dateCreatedText() const;
    QString dateModifiedText() const;
    AutoTrackParams autoTrackParams() const;
    void setAutoTrackParams(const AutoTrackParams& params);

    // The shift the section is drawn with (the tracker's time scale follows it).
    void setShiftMsec(double shiftMsec) { shiftMsec_ = shiftMsec; }

signals:
    // The document was replaced by the one in the file: overlays drawn from it are redrawn.
    void documentReloaded();
    // The document was written into the file.
    void documentSaved();
    // A line for the viewer's status line (what a tracking found, and why it ended).
    void statusMessage(const QString& text);

protected:
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    QWidget* buildTrackerBox();
    void startDocument();
    void addLine(std::size_t index);
    void applyModeToChart();
    void showDates(const horizon& h);
    void bindTools(ChartSeries* line);
    void showSelection(int index);
    void pushPickEdit(const QString& text, std::optional<PickSplice> splice, int drag = 0);
    void insertHorizonShown(std::size_t index, const horizon& h);
    void removeHorizonShown(std::size_t index);
    void relabelShown(std::size_t index);
    void onDrag(int index, double x, double y);
    void track(const ChartMouseEvent& e);
    void pressOpenHList();
    void pressSaveHList();
    void mergeHorizonNamesIntoList();
    bool confirmReplacingUnreadableBox();

    Chart& tChart1_;
    QString path_;
    const JPEG2000_SEGY& jp2_;
    QUndoStack& undo_;
    ordovik& decoder_;
    bool tookTraceHeaders_ = false;
    InterpretationDocument document_;
    QString statusNote_;
    double shiftMsec_ = 0;

    std::vector<ChartSeries*> horizon_display_lines;
    int selected_horizon = -1;
    QColor current_colour = Qt::red;
    Mode mode_ = Mode::add;
    ChartDragPointTool* drag_ = nullptr;
    ChartNearestPointTool* nearest_ = nullptr;
    int dragSerial_ = 0;
    int currentDrag_ = 0;

    QListWidget* listBox_horizons = nullptr;
    QComboBox* comboBox_name = nullptr;
    QPlainTextEdit* textBox_description = nullptr;
    QPushButton* button_colour = nullptr;
    QLineEdit* textBox_mapper = nullptr;
    QLabel* label_date_created = nullptr;
    QLabel* label_date_modified = nullptr;
    QButtonGroup* modes_ = nullptr;
    QComboBox* comboBox_event = nullptr;
    QDoubleSpinBox* numericUpDown_search = nullptr;
    QDoubleSpinBox* numericUpDown_length = nullptr;
    QDoubleSpinBox* numericUpDown_threshold = nullptr;
    QSpinBox* numericUpDown_max_traces = nullptr;
};

}  // namespace ov
