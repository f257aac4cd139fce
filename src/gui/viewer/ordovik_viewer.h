#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/result.h"
#include "display/display_settings.h"
#include "gui/chart/chart_image_tool.h"
#include "gui/chart/chart_types.h"
#include "gui/viewer/overview_prefetch.h"
#include "gui/viewer/viewer_snapshot.h"
#include "image/ordovik.h"
#include "model/jpeg2000_segy.h"
#include "navigation/trace_readout.h"
#include "viewer/fetch_geometry.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;
class QTimer;
class QUndoStack;
class QVBoxLayout;

namespace ov {

class Chart;
class ChartCommander;
class ChartImageTool;
class ChartSeries;
class setup;
class NavigationStore;
class palette_mapper;
class ExportUI;
class Relevel;
class processing_help;
class comPortSetup;
class digitizer;
class InterpretationDocument;
class MainDisplayWindow;
class MarkerForm;
class Section;
class cleanNav;

// The modes of the bottom axis, in the order of the mode box's items.
enum class AxisMode { Trace = 0, Time = 1, Distance = 2, Offset = 3 };

// The buttons of the viewer's panel, and "COM" beside it.
enum class ViewerButton {
    Palette,
    Horizons,
    Markers,
    Section,
    Export,
    Nav,
    Tie,
    Help,
    Setup,
    Refresh,
    Snapshot,
    Reverse,
    Relevel,
    ZoomIn,    // "Z"
    ZoomOut,   // "z"
    ZoomInX,   // "Zx"
    ZoomOutX,  // "zx"
    ZoomInY,   // "Zy"
    ZoomOutY,  // "zy"
    PanLeft,   // "<"
    PanRight,  // ">"
    PanUp,     // "^"
    PanDown,   // "v"
    Com,
};
inline constexpr std::size_t viewerButtonCount = static_cast<std::size_t>(ViewerButton::Com) + 1;

// The window of one Ordovik file: the section drawn on a chart under time, depth and trace,
// time-of-day or distance scales, decoded only as far as the screen needs (an overview of the
// whole line at a level matched to the chart, and the visible window at a level matched to the
// zoom), with zoom, pan, reverse and refresh, and buttons for the tool windows.
//
// Its controls are its own. Code and tests drive it as a user would (press a button, choose an
// axis mode, type an increment) and read what the user sees; the tool windows get the chart to
// draw on and the header record.
//
// Opening takes only the head of the header record (file info, compression, bounding box, the
// first trace header), so the first images come as fast as the image allows, labelled with
// trace numbers. The trace headers are parsed on a thread of their own and handed over on the
// window thread; then times, distances and navigation are filled in. The file stays held by
// the decoder: a file replaced or changed by another program is reloaded with a message.
class ORDOVIK_viewer : public QWidget {
    Q_OBJECT
public:
    // When the overview is decoded: from the moment the window is shown (its size is then
    // known), or from the moment the file is open, at the level the window's own size on the
    // screen gives, while the window is built (for a window shown as soon as it is built, as
    // the launcher's are; a window shown at another size decodes it again).
    enum class OverviewAhead { OnShow, WhileBuilding };

    // Opens the file's decoder and the head of its header record and builds the window, not yet
    // shown; the trace headers follow. A file that cannot be decoded or has no header record
    // gives the message to show instead.
    static Result<std::unique_ptr<ORDOVIK_viewer>> open(
        const QString& path, QWidget* parent = nullptr,
        OverviewAhead ahead = OverviewAhead::OnShow);
    ~ORDOVIK_viewer() override;

    // Whether the trace headers are in (then record() is the whole header record and the
    // navigation store is filled).
    bool traceHeadersIn() const { return traceHeadersIn_; }
    // Waits for the trace headers (the batches and the renderer need every trace) and takes
    // them; the failure to read them, if any.
    Status waitForTraceHeaders();
    // Whether the file is still the one opened, unchanged (HeldFile's texts).
    Status fileUnchanged() const;
    // Holds the file's shared lock until holdFile(false): no other program writes it while a
    // batch runs.
    Status holdFile(bool on);

    // Operations other windows use.
    void ZoomTo(double x0, double x1, double y0, double y1);
    void ZoomIt(double zoom_x, double zoom_y);
    void Shift_Zoom(double horizontal_shift, double vertical_shift);
    void get_optimum_image();
    void get_zoomed_image();
    void redrawAll();
    // The "Snapshot" button: the chart as PNG beside the file, with its XML sidecar. A failure
    // is thrown to the application's handler; files already written stay.
    void createSnapshot();
    // The same with the failure as a value, for the batches that report it themselves.
    Result<SnapshotFiles> saveSnapshot();
    void timed_refresh();
    void Reverse();

    // What the user does and sees on the panel.
    void pressButton(ViewerButton button);
    bool isButtonEnabled(ViewerButton button) const;
    QString buttonCaption(ViewerButton button) const;
    QString buttonToolTip(ViewerButton button) const;
    // The background colour of the "COM" button (green while a serial port is chosen).
    QColor comButtonColour() const;
    // "Time" falls back to "Trace" without recording times, "Distance" without navigation.
    void selectAxisMode(AxisMode mode);
    AxisMode axisMode() const;
    // "Bottom  incr": traces, minutes or metres by mode; each mode remembers its own.
    void setBottomIncrement(double value);
    double bottomIncrement() const;
    // "Right Y incr": metres between depth labels.
    void setDepthIncrement(double metres);
    double depthIncrement() const;
    void setBestQuality(bool on);
    bool bestQuality() const;
    QString statusText() const;

    // The viewer's one sound speed, the setup window's: every depth label and the readout's
    // depth use it, and a change relabels the depth axis at once.
    double soundSpeed() const;
    void setSoundSpeed(double metresPerSecond);
    setup& setupWindow() { return *config; }
    // Depth labels for the visible times at the depth increment and the sound speed.
    void relabelDepthAxis();
    // What a click at chart value (x, y) reports; empty outside the traces.
    std::optional<TraceReadout> readoutAt(double x, double y) const;

    // How amplitudes become pixels: colour map, thresholds and display gain. A change redraws
    // both images (decoding again only when the gain or the kind of mapping changes); every later
    // overview and window image is drawn with the same settings.
    const DisplaySettings& display() const { return display_; }
    void setDisplay(const DisplaySettings& settings);

    // The relevel shift in ms (positive moves the section up) the section is drawn with: the
    // opposite of the file's static correction when it opened, or the last shift applied.
    double shiftMsec() const { return shift_msec; }
    // "Apply Shift to Image": places the section at the shift and moves every overlay on the
    // chart with it, then redraws. The stored picks, markers and sections move too and the
    // shift becomes the document's static correction, as one undoable edit, so a save keeps
    // them on the reflectors they were drawn on.
    void applyShift(double shiftMsec);
    // "Save Shift to File" (after the user agreed): applies the shift and saves the document.
    void saveShift(double shiftMsec);

    // The interpretation of the file. The digitizer owns the document (the other tool windows
    // take it from there); every edit of it is one command on the viewer's undo stack, which
    // the Edit menu, Ctrl+Z and Ctrl+Shift+Z work on. The stack's clean state is the saved
    // state: the title shows "*" while it is not clean, and closing or "Refresh" ask first.
    // Like every tool window that shows what the trace headers give, asking for it waits for
    // them (waitForTraceHeaders).
    digitizer& digitizerWindow() {
        (void)waitForTraceHeaders();
        return *horizons_;
    }
    InterpretationDocument& document();
    QUndoStack& undoStack() { return *undo_; }
    bool hasUnsavedEdits() const;
    // Asks Save / Discard / Cancel when there are unsaved edits: true when the caller may go on
    // (saved, discarded, or nothing to ask about).
    bool confirmUnsavedEdits();

    // The click readout (date, trace, time, depth, position) of a chart mouse event; empty
    // outside the traces.
    std::optional<TraceReadout> GetCurrentTraceInfo(const ChartMouseEvent& e) const;

    // A click's readout reached the position output: while output is on, its GGA sentence goes
    // to the chosen serial port (the chart's click handler calls this for each valid click).
    void positionClicked(const TraceReadout& readout);

    // The viewer's tool windows: the palette window exists after the first "Palette" press.
    palette_mapper* paletteWindow() const { return color_bar; }
    // The "Export to Shape" window, made on first use (once the trace headers are in); the
    // "Export" button shows and hides it.
    ExportUI* exportWindow();
    Relevel& relevelWindow() { return *relevel; }
    comPortSetup& comPortWindow() { return *comportsetup; }
    processing_help& helpWindow() { return *phelp; }
    // Made at its first use, once the trace headers are in (it waits for them).
    MainDisplayWindow& tieLinesWindow();
    // The navigation view ("Nav"), which holds the navigation import.
    cleanNav& navigationWindow() {
        (void)waitForTraceHeaders();
        return *navWindow;
    }
    // The markers window ("Markers") and the sections window ("Section"). The file's markers
    // are on the chart from the start, whether their window is shown or not.
    MarkerForm& markerWindow() {
        (void)waitForTraceHeaders();
        return *marker;
    }
    Section& sectionsWindow() {
        (void)waitForTraceHeaders();
        return *sections;
    }
    // "Save All" of those windows and Ctrl+S: the whole document through the digitizer's save.
    bool saveInterpretation();

    // The deferred refresh (resizes and mouse pans arm it; it decodes once 500 ms later).
    bool refreshPending() const;
    // Runs the deferred refresh now instead of waiting for it.
    void refreshNow();

    // What the tool windows and batches share: the chart to draw on (series, tools, header text,
    // pictures), the file and its header record, the navigation of its traces.
    Chart& chart() { return *tChart1; }
    const Chart& chart() const { return *tChart1; }
    const QString& filePath() const { return file_path; }
    const JPEG2000_SEGY& record() const { return jp2; }
    const NavigationStore& navigationStore() const { return *nav_store; }
    // Section extent (points1) and the window of the last fetch (points2), as the fetch
    // arithmetic takes them.
    RegistrationPoints sectionPoints() const;
    RegistrationPoints windowPoints() const;
    const QImage& overviewImage() const { return section_image; }
    const QImage& windowImage() const { return zoomed_image; }
    // Resolution levels: of the overview shown (-1 before the first), of the last decode.
    int lastReductionNumber() const { return last_reduction_number; }
    int zoomLevel() const;

    // What went wrong with the file, for the user. A decode that fails (a damaged codestream,
    // a window beyond the memory allowed) leaves that picture empty and says why; warnings
    // about the file (two header boxes, an unusable amplitude scale) are said once, when the
    // window is first shown. Each is shown in a message box that does not wait for an answer,
    // unless a batch says them itself (setShowsMessages(false)); both are kept for it.
    std::optional<QString> decodeFailure() const;
    const QStringList& warnings() const { return warnings_; }
    void setShowsMessages(bool on) { showsMessages_ = on; }

    // Work done so far (the deferred refresh must give one fetch per burst of events): overview
    // decodes, window fetches that produced an image, and those of them that decoded.
    int overviewDecodes() const { return overviewDecodes_; }
    // Of those, the overviews decoded ahead on their own thread and taken as they were.
    int prefetchedOverviews() const { return prefetchedOverviews_; }
    int windowFetches() const { return windowFetches_; }
    int windowDecodes() const { return windowDecodes_; }

signals:
    // The section moved on the time scale by deltaMsec (a relevel shift); tool windows that keep
    // chart times of their own follow it.
    void sectionShifted(double deltaMsec);
    // A click on the chart inside the traces (any button), after its readout went to the status
    // line and a left click went to the digitizer while it is shown. The markers window takes
    // left clicks from here while it is shown, and its labels from the readout.
    void sectionClicked(const ov::ChartMouseEvent& e, const ov::TraceReadout& readout);
    // The trace headers are in (or could not be read: traceHeadersIn() stays false).
    void traceHeadersArrived();
    // Another program replaced or changed the file after it was opened; `why` says so.
    void fileChanged(const QString& why);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Once per opening, after the window is up: the stored interpretation could not be read.
    void warnOnceOfUnreadableInterpretation();
    // Per-trace times and distances the scales label (from the navigation store).
    struct Navigation {
        std::vector<std::int64_t> nav_t;  // DateTime ticks
        std::optional<std::vector<double>> nav_distance_along_track;
        bool HasTime = false;
        bool HasNav = false;
    };

    // The decoder must be open on a file with a header record (see open()).
    ORDOVIK_viewer(const QString& path, std::unique_ptr<ordovik> decoder,
                   std::unique_ptr<OverviewPrefetch> overview, QWidget* parent);

    // Construction steps.
    void buildControls();
    void buildChart(QVBoxLayout* layout);
    QWidget* buildButtonPanel();
    void buildAxisControls(QHBoxLayout* panel);
    void buildStatusLine(QVBoxLayout* layout, QWidget* panel);
    void connectChart();
    void connectPanel();
    void takeHeaderRecord(std::unique_ptr<ordovik> decoder);
    void readStaticCorrection();
    void loadNavigation();
    // Takes the times and distances of the navigation store (after it was rebuilt).
    void takeNavigation();
    // New positions were written into the trace headers: the scales show them.
    void navigationInserted();
    void createNavigationWindow();
    void startLoadingTraceHeaders();
    void stopLoadingTraceHeaders();
    void takeTraceHeaders();
    // Before a fetch: a file replaced or changed by another program since it was opened is said,
    // once.
    void noticeFileChanged();
    void placeSection();
    void sizeAndChooseAxisMode();
    void createImageLayers();
    void createDisplayTools();
    // The sections and markers windows (ordovik_viewer_annotation.cpp).
    void createAnnotationWindows();
    void toggleMarkers();
    void onSectionClickedForMarkers(const ChartMouseEvent& e, const TraceReadout& readout);
    void togglePalette();
    void toggleDigitizer();
    void buildEditMenu(QVBoxLayout* layout);
    void onChartClicked(const ChartMouseEvent& e);
    void onChartMouseMoved(const ChartMouseEvent& e);
    void showReadout(const TraceReadout& readout);
    void updateTitle();
    // Moves the section (and, with editDocument, the stored overlays) to the shift.
    void placeAtShift(double shiftMsec, bool editDocument);
    void fetchImages();

    void onButton(ViewerButton button);
    void onModeChanged(int index);
    void onChartZoomed();
    void onChartUnzoomed();
    void onTimerTick();
    void showStatusNote();
    // Decodes the decoder's region (fullRows rows at full resolution) into display indices,
    // drawn with the grey palette; paint() gives an image the display palette.
    Result<QImage> decodeBitmap(int fullRows);
    // The overview's level for the chart as it is now (W and H: the plot's pixels).
    int overviewLevelNow(int& W, int& H);
    // On the first show: the overview decoded ahead on a thread of its own (OverviewPrefetch),
    // unless one of the level the window now wants is under way already; the first refresh
    // runs as soon as it is in instead of after the deferred wait.
    void startOverviewPrefetch();
    void refreshWhenPrefetched();
    // The prefetched overview when it is of `level` and the display settings as they are (the
    // decoder's state then as after that decode); none otherwise.
    std::optional<ChartImageTool::Forms> takePrefetchedOverview(int level);
    // Messages (ordovik_viewer_messages.cpp): a decode of the overview or of the window failed
    // (or succeeded again, with an empty text); a warning about the file.
    void setDecodeFailure(std::optional<QString>& slot, const QString& text);
    void addWarning(const QString& text);
    void showPendingWarnings();
    void showMessage(const QString& caption, const QString& text);
    void paint(QImage& image) const;
    void zoomToChartRect(double x0, double x1, double y0, double y1);

    // Scales (ordovik_viewer_axes.cpp).
    void ChooseReasonableMarkerIntervalsForAxis();
    void Replot_Trace_Axis();
    void Replot_Time_Axis();
    void Replot_Distance_Axis();
    void Replot_Bottom_Axis();
    void Relabel_Right_Depth_Axis(double depth_increment, double sound_speed);
    void setBottomIncrementQuietly(double value, int decimals, double step);

    // State.
    QString file_path;
    std::unique_ptr<ordovik> sj2;
    JPEG2000_SEGY jp2;
    int last_reduction_number = -1;
    double last_trace_incr = 100;
    double last_time_incr = 1;
    double last_distance_incr = 1000;
    double static_correction_msec = 0;
    double shift_msec = 0;
    DisplaySettings display_;
    Navigation navigation;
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
    palette_mapper* color_bar = nullptr;
    ExportUI* exportui = nullptr;
    Relevel* relevel = nullptr;
    comPortSetup* comportsetup = nullptr;
    processing_help* phelp = nullptr;
    QUndoStack* undo_ = nullptr;
    digitizer* horizons_ = nullptr;
    QString statusNote_;
    bool warnedUnreadable_ = false;
    MainDisplayWindow* tieLineWindow = nullptr;
    Section* sections = nullptr;
    MarkerForm* marker = nullptr;
    cleanNav* navWindow = nullptr;
    std::array<QPushButton*, viewerButtonCount> buttons_{};

    std::optional<QString> overviewFailure_;
    std::optional<QString> windowFailure_;
    QStringList warnings_;
    int warningsShown_ = 0;
    bool showsMessages_ = true;

    int overviewDecodes_ = 0;
    int prefetchedOverviews_ = 0;
    int windowFetches_ = 0;
    int windowDecodes_ = 0;
    bool inBottomHandler_ = false;

    // The trace headers, parsed on their own thread: the thread, its result (written there,
    // read here once it has finished) and the flag that abandons it when the window goes.
    QThread* traceLoader_ = nullptr;
    std::shared_ptr<std::optional<Result<JPEG2000_SEGY>>> loadedRecord_;
    std::shared_ptr<std::atomic<bool>> cancelTraceLoad_;
    bool traceHeadersIn_ = false;
    std::optional<Status> traceHeaderFailure_;
    bool saidFileChanged_ = false;
    bool holdingFile_ = false;

    // The overview decoded ahead on the first show, and prefetches no longer wanted (the level
    // changed meanwhile) that are let finish: their threads are waited for on closing.
    std::unique_ptr<OverviewPrefetch> prefetch_;
    std::vector<std::unique_ptr<OverviewPrefetch>> abandonedPrefetches_;
};

}  // namespace ov
