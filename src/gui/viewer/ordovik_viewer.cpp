#include "gui/viewer/ordovik_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

#include "container/box_listing.h"
#include "container/header_record_reader.h"
#include "container/jpeg2000_manage.h"
#include "gui/annotation/marker_form.h"
#include "gui/annotation/section.h"
#include "gui/chart/chart.h"
#include "gui/chart/chart_commander.h"
#include "gui/display/palette_mapper.h"
#include "gui/display/processing_help.h"
#include "gui/display/relevel.h"
#include "gui/export/export_ui.h"
#include "gui/interpretation/digitizer.h"
#include "gui/interpretation/document_command.h"
#include "gui/interpretation/main_display_window.h"
#include "gui/navigation/clean_nav.h"
#include "gui/navigation/import_navigation.h"
#include "gui/viewer/com_port_setup.h"
#include "gui/viewer/grey_image.h"
#include "gui/viewer/setup.h"
#include "interpretation/interpretation_document.h"
#include "interpretation/interpretation_shift.h"
#include "model/horizon_records.h"
#include "navigation/navigation_store.h"
#include "viewer/axis_labels.h"
#include "viewer/section_extent.h"
#include "viewer/status_text.h"

namespace ov {

namespace {

// The window's size on the screen when it opens: most of the screen's width, a third of that
// high. Empty without a screen.
QSize windowSizeOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const int w = static_cast<int>(screen->size().width() * 0.95);
    return {w, static_cast<int>(w * 0.35)};
}

// The trace length the overview's level is worked out from: the padded one the record gives,
// else the image's height.
std::uint32_t paddedTraceLength(const JPEG2000_SEGY& record, const ordovik& decoder) {
    std::uint32_t padded = 0;
    if (record.FileInfo->jpeg2000_compression_parameters)
        padded = record.FileInfo->jpeg2000_compression_parameters->padded_trace_length;
    return padded != 0 ? padded : static_cast<std::uint32_t>(decoder.height());
}

// What the window has around its plot (controls, titles, axis labels): as this layout has it
// with Qt's default fonts at 96 dpi until a window has been shown, then as the last one shown
// had it. The labels' widths vary with the line (its times and depths) by up to kChromeSlack.
QSize typicalChrome{136, 200};
constexpr QSize kChromeSlack{24, 8};

void rememberChrome(const QSize& chrome) {
    if (chrome.width() > 0 && chrome.height() > 0) typicalChrome = chrome;
}

// The overview of a window about to be built, decoded while it is: at the level its size on
// the screen gives, when its labels cannot change that level; none otherwise (it starts when
// the window is shown).
std::unique_ptr<OverviewPrefetch> overviewAhead(const ordovik& decoder) {
    const QSize window = windowSizeOnScreen();
    if (window.isEmpty() || !decoder.ordovik_hdr) return nullptr;
    const JPEG2000_SEGY& record = *decoder.ordovik_hdr;
    const QSize plot = window - typicalChrome;
    const auto level = overviewLevelWithin(
        record.FileInfo->bounding_box->number_of_traces, paddedTraceLength(record, decoder),
        plot.width(), plot.height(), kChromeSlack.width(), kChromeSlack.height());
    if (!level || plot.width() <= 0 || plot.height() <= 0) return nullptr;
    // The image over the whole plot; the section's span only matters to a gain window, off in a
    // new window.
    return OverviewPrefetch::start(decoder, {*level, DisplaySettings{}, 0, plot, plot});
}

// Nice +10 for the calling thread (a thread's own on Linux); nothing where it cannot be lowered.
void lowerThisThreadsPriority() {
#ifdef __linux__
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}

// The panel's buttons in the order they stand, with their captions.
struct PanelButton {
    ViewerButton id;
    const char* caption;
    bool enabled;
    const char* toolTip;
};
constexpr PanelButton kPanelButtons[] = {
    {ViewerButton::Palette, "Palette", true, nullptr},
    {ViewerButton::Horizons, "Horizons", true, nullptr},
    {ViewerButton::Markers, "Markers", true, nullptr},
    {ViewerButton::Section, "Section", true, nullptr},
    {ViewerButton::Export, "Export", true, nullptr},
    {ViewerButton::Nav, "Nav", true, nullptr},
    {ViewerButton::Tie, "Tie", true, nullptr},
    {ViewerButton::Help, "Help", true, nullptr},
    {ViewerButton::Setup, "Setup", true, nullptr},
    {ViewerButton::Refresh, "Refresh", true, nullptr},
    {ViewerButton::Snapshot, "Snapshot", true, nullptr},
    {ViewerButton::Reverse, "Reverse", true, "Reverse the line direction"},
    {ViewerButton::Relevel, "Relevel", true, nullptr},
    {ViewerButton::ZoomIn, "Z", true, nullptr},
    {ViewerButton::ZoomOut, "z", true, nullptr},
    {ViewerButton::ZoomInX, "Zx", true, nullptr},
    {ViewerButton::ZoomOutX, "zx", true, nullptr},
    {ViewerButton::ZoomInY, "Zy", true, nullptr},
    {ViewerButton::ZoomOutY, "zy", true, nullptr},
    {ViewerButton::PanLeft, "<", true, nullptr},
    {ViewerButton::PanRight, ">", true, nullptr},
    {ViewerButton::PanUp, "^", true, nullptr},
    {ViewerButton::PanDown, "v", true, nullptr},
};

QPushButton* makeButton(const PanelButton& entry, QLayout* layout) {
    const QString caption = QString::fromUtf8(entry.caption);
    auto* b = new QPushButton(caption);
    b->setEnabled(entry.enabled);
    if (entry.toolTip) b->setToolTip(QString::fromUtf8(entry.toolTip));
    b->setAutoDefault(false);
    // Compact buttons, so that the whole panel fits beside the mode and increment boxes.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(caption) + 18);
    layout->addWidget(b);
    return b;
}

QDoubleSpinBox* makeIncrementBox(double value) {
    auto* box = new QDoubleSpinBox;
    box->setRange(1, 100000);
    box->setDecimals(0);
    box->setSingleStep(10);
    box->setValue(value);
    return box;
}

}  // namespace

Result<std::unique_ptr<ORDOVIK_viewer>> ORDOVIK_viewer::open(const QString& path, QWidget* parent,
                                                             OverviewAhead ahead) {
    using R = Result<std::unique_ptr<ORDOVIK_viewer>>;
    auto decoder = std::make_unique<ordovik>();
    const std::string p = path.toStdString();
    // The decoder's and the header reader's texts name the file already.
    if (!decoder->open(p)) return R::failure(decoder->last_error());
    if (!decoder->ordovik_hdr) return R::failure(decoder->header_record_error());
    if (!decoder->ordovik_hdr->FileInfo || !decoder->ordovik_hdr->FileInfo->bounding_box)
        return R::failure(p + ": the header record (sxml box) has no bounding box");
    std::unique_ptr<OverviewPrefetch> overview;
    if (ahead == OverviewAhead::WhileBuilding) overview = overviewAhead(*decoder);
    return std::unique_ptr<ORDOVIK_viewer>(
        new ORDOVIK_viewer(path, std::move(decoder), std::move(overview), parent));
}

ORDOVIK_viewer::ORDOVIK_viewer(const QString& path, std::unique_ptr<ordovik> decoder,
                               std::unique_ptr<OverviewPrefetch> overview, QWidget* parent)
    : QWidget(parent, Qt::Window), prefetch_(std::move(overview)) {
    // 1. Controls and the chart's toolbar.
    buildControls();
    // 2. Names, header text, no overview yet.
    file_path = path;
    const QString name = QFileInfo(path).fileName();
    setObjectName(name);
    setWindowTitle(name);
    tChart1->setHeaderText(path);
    last_reduction_number = -1;
    // 3. Decoder and the head of the header record; the trace headers (and with them the first
    // trace's time repair) follow from their own thread.
    takeHeaderRecord(std::move(decoder));
    // 4. Tool windows that exist: the digitizer with the stored interpretation (and the static
    // correction in it), the navigation of the traces (empty until the trace headers are in), the
    // setup window.
    readStaticCorrection();
    statusNote_ = horizons_->takeStatusNote();
    loadNavigation();
    createAnnotationWindows();
    config = new setup(this);
    config->hide();
    connect(config, &setup::soundSpeedChanged, this, &ORDOVIK_viewer::relabelDepthAxis);
    createNavigationWindow();
    // 5. Section extent, titles, first increments.
    placeSection();
    // 6. Size and axis mode; "Time" falls back to "Trace" without times.
    sizeAndChooseAxisMode();
    // 7. Image layers: the overview over points1, the window image over points2 on top of it.
    createImageLayers();
    // 8. The first images are decoded by the deferred refresh once the window is shown.
    timed_refresh();
    // 9. Relevel, position output and help; the palette window comes with its first use.
    createDisplayTools();
    // 10. Depths at the setup window's sound speed.
    relabelDepthAxis();
    // 11. The trace headers, off the window thread.
    startLoadingTraceHeaders();
    // 12. An overview decoded ahead refreshes the window once it is in.
    refreshWhenPrefetched();
}

MainDisplayWindow& ORDOVIK_viewer::tieLinesWindow() {
    // The reference track comes from the trace headers: the window is made once they are in.
    if (!tieLineWindow) {
        (void)waitForTraceHeaders();
        tieLineWindow = new MainDisplayWindow(jp2, file_path, *tChart1, this);
        tieLineWindow->hide();
        tieLineWindow->setSectionShift(shift_msec);
        connect(tieLineWindow, &MainDisplayWindow::TieLinesAdded, this, [this] {
            QCoreApplication::processEvents();
            relabelDepthAxis();
        });
    }
    return *tieLineWindow;
}

ORDOVIK_viewer::~ORDOVIK_viewer() {
    // Their threads post to this window: gone before it is.
    prefetch_.reset();
    abandonedPrefetches_.clear();
    stopLoadingTraceHeaders();
    // The undo stack is a child, destroyed after this object is no longer a viewer; its last
    // cleanChanged must not reach updateTitle.
    if (undo_) undo_->disconnect(this);
}

void ORDOVIK_viewer::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    buildEditMenu(layout);
    buildChart(layout);
    QWidget* panel = buildButtonPanel();
    buildStatusLine(layout, panel);

    timer1 = new QTimer(this);
    timer1->setSingleShot(true);
    timer1->setInterval(500);
    connect(timer1, &QTimer::timeout, this, &ORDOVIK_viewer::onTimerTick);

    connectChart();
    connectPanel();
}

void ORDOVIK_viewer::buildEditMenu(QVBoxLayout* layout) {
    undo_ = new QUndoStack(this);
    connect(undo_, &QUndoStack::cleanChanged, this, &ORDOVIK_viewer::updateTitle);
    auto* bar = new QMenuBar(this);
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    QAction* undo = undo_->createUndoAction(this, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = undo_->createRedoAction(this, QStringLiteral("&Redo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addAction(undo);
    edit->addAction(redo);
    layout->setMenuBar(bar);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* save = file->addAction(QStringLiteral("&Save Interpretation"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { saveInterpretation(); });
    // The shortcuts also work while a tool window (the digitizer) is the active window.
    addAction(undo);
    addAction(redo);
    addAction(save);
}

void ORDOVIK_viewer::buildChart(QVBoxLayout* layout) {
    tChart1 = new Chart(this);
    commander1 = new ChartCommander(*tChart1, this);
    layout->addWidget(commander1);
    layout->addWidget(tChart1, 1);

    tChart1->setBackWallColor(QColor(64, 64, 64));
    tChart1->setBackWallFrame(Qt::black, 2);
    tChart1->leftAxis().setGridVisible(false);
    tChart1->bottomAxis().setGridVisible(false);
    tChart1->rightAxis().setGridVisible(false);
    tChart1->leftAxis().setTitle(QStringLiteral("Time (msec)"));
    tChart1->rightAxis().setTitle(QStringLiteral("Depth (m @ 1500 m/s)"));
    tChart1->rightAxis().setAutomatic(false);
    tChart1->rightAxis().setCustomLabelsOnly(true);
    tChart1->topAxis().setAutomatic(false);
    tChart1->topAxis().setLabelsVisible(false);
    tChart1->bottomAxis().setCustomLabelsOnly(true);
    tChart1->bottomAxis().setTitle(QStringLiteral("Time of Day"));

    points1 = tChart1->addSeries(SeriesKind::Points, QString());
    points1->setColor(Qt::black);
    points1->setPointerSize(4);
    points2 = tChart1->addSeries(SeriesKind::Points, QString());
    points2->setColor(Qt::red);
    points2->setPointerSize(4);
}

QWidget* ORDOVIK_viewer::buildButtonPanel() {
    auto* panelWidget = new QWidget(this);
    panelWidget->setToolTip(QStringLiteral("Screen Snapshot of Entrie Window"));
    auto* panel = new QHBoxLayout(panelWidget);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(2);
    for (const PanelButton& entry : kPanelButtons)
        buttons_[static_cast<std::size_t>(entry.id)] = makeButton(entry, panel);
    buildAxisControls(panel);
    panel->addStretch(1);
    return panelWidget;
}

void ORDOVIK_viewer::buildAxisControls(QHBoxLayout* panel) {
    comboBox1 = new QComboBox;
    comboBox1->addItems({QStringLiteral("Trace"), QStringLiteral("Time"),
                         QStringLiteral("Distance"), QStringLiteral("Offset")});
    panel->addWidget(comboBox1);
    panel->addWidget(new QLabel(QStringLiteral("Bottom  incr")));
    numericUpDown_bottom_incr = makeIncrementBox(100);
    panel->addWidget(numericUpDown_bottom_incr);
    panel->addWidget(new QLabel(QStringLiteral("Right Y incr")));
    numericUpDown_right_increment = makeIncrementBox(10);
    panel->addWidget(numericUpDown_right_increment);
    checkBox_best_quality = new QCheckBox(QStringLiteral("Best Quality"));
    panel->addWidget(checkBox_best_quality);
}

void ORDOVIK_viewer::buildStatusLine(QVBoxLayout* layout, QWidget* panel) {
    // On narrow screens the panel scrolls rather than forcing the window wider than the screen.
    auto* panelScroll = new QScrollArea;
    panelScroll->setWidget(panel);
    panelScroll->setWidgetResizable(true);
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panelScroll->setFixedHeight(panel->sizeHint().height() +
                                panelScroll->horizontalScrollBar()->sizeHint().height());
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(panelScroll, 1);
    auto* com = new QPushButton(QStringLiteral("COM"));
    com->setToolTip(
        QStringLiteral("This button sets up the output of the current position to a COM port for "
                       "use with ArcGIS, Google Earth or Global Mapper"));
    buttons_[static_cast<std::size_t>(ViewerButton::Com)] = com;
    bottomRow->addWidget(com);
    layout->addLayout(bottomRow);

    textBox_status = new QLineEdit;
    textBox_status->setReadOnly(true);
    layout->addWidget(textBox_status);
    label_aspect = new QLabel(this);
    label_aspect->hide();
}

void ORDOVIK_viewer::connectChart() {
    connect(tChart1, &Chart::zoomed, this, &ORDOVIK_viewer::onChartZoomed);
    connect(tChart1, &Chart::unzoomed, this, &ORDOVIK_viewer::onChartUnzoomed);
    connect(tChart1, &Chart::scrolled, this, &ORDOVIK_viewer::timed_refresh);
    connect(tChart1, &Chart::clicked, this, &ORDOVIK_viewer::onChartClicked);
    connect(tChart1, &Chart::mouseMoved, this, &ORDOVIK_viewer::onChartMouseMoved);
}

void ORDOVIK_viewer::connectPanel() {
    for (std::size_t i = 0; i < viewerButtonCount; ++i) {
        const auto id = static_cast<ViewerButton>(i);
        connect(buttons_[i], &QPushButton::clicked, this, [this, id] { onButton(id); });
    }
    connect(comboBox1, &QComboBox::currentIndexChanged, this, &ORDOVIK_viewer::onModeChanged);
    connect(numericUpDown_bottom_incr, &QDoubleSpinBox::valueChanged, this,
            [this] { Replot_Bottom_Axis(); });
    connect(numericUpDown_right_increment, &QDoubleSpinBox::valueChanged, this,
            &ORDOVIK_viewer::relabelDepthAxis);
    connect(checkBox_best_quality, &QCheckBox::toggled, this, [this] { get_zoomed_image(); });
}

void ORDOVIK_viewer::onButton(ViewerButton button) {
    // The setup window's fractions: zoom factors below 1 zoom in.
    const double zoom = config->zoom(), pan = config->shift();
    // The tool windows work on the trace headers: they open once those are in (a moment after
    // the first image on the longest lines).
    if (button == ViewerButton::Export || button == ViewerButton::Horizons ||
        button == ViewerButton::Markers || button == ViewerButton::Section ||
        button == ViewerButton::Tie || button == ViewerButton::Nav)
        (void)waitForTraceHeaders();
    switch (button) {
    case ViewerButton::Setup:
        config->show();
        config->raise();
        break;
    case ViewerButton::Palette:
        togglePalette();
        break;
    case ViewerButton::Export:
        exportWindow()->setVisible(!exportWindow()->isVisible());
        break;
    case ViewerButton::Relevel:
        relevel->setVisible(!relevel->isVisible());
        break;
    case ViewerButton::Horizons:
        toggleDigitizer();
        break;
    case ViewerButton::Markers:
        toggleMarkers();
        break;
    case ViewerButton::Section:
        sections->setVisible(!sections->isVisible());
        if (sections->isVisible()) sections->raise();
        break;
    case ViewerButton::Tie:
        tieLinesWindow().setVisible(!tieLinesWindow().isVisible());
        if (tieLineWindow->isVisible()) tieLineWindow->raise();
        QCoreApplication::processEvents();
        relabelDepthAxis();
        break;
    case ViewerButton::Help:
        phelp->setVisible(!phelp->isVisible());
        break;
    case ViewerButton::Com:
        comportsetup->setVisible(!comportsetup->isVisible());
        break;
    case ViewerButton::Nav:
        navWindow->setVisible(!navWindow->isVisible());
        if (navWindow->isVisible()) navWindow->raise();
        break;
    case ViewerButton::Refresh:
        redrawAll();
        break;
    case ViewerButton::Snapshot:
        createSnapshot();
        break;
    case ViewerButton::Reverse:
        Reverse();
        break;
    case ViewerButton::ZoomIn:
        ZoomIt(zoom, zoom);
        break;
    case ViewerButton::ZoomOut:
        ZoomIt(1 / zoom, 1 / zoom);
        break;
    case ViewerButton::ZoomInX:
        ZoomIt(zoom, 0);
        break;
    case ViewerButton::ZoomOutX:
        ZoomIt(1 / zoom, 0);
        break;
    case ViewerButton::ZoomInY:
        ZoomIt(0, zoom);
        break;
    case ViewerButton::ZoomOutY:
        ZoomIt(0, 1 / zoom);
        break;
    case ViewerButton::PanLeft:
        Shift_Zoom(-pan, 0);
        break;
    case ViewerButton::PanRight:
        Shift_Zoom(pan, 0);
        break;
    case ViewerButton::PanUp:
        Shift_Zoom(0, pan);
        break;
    case ViewerButton::PanDown:
        Shift_Zoom(0, -pan);
        break;
    }
}

void ORDOVIK_viewer::pressButton(ViewerButton button) {
    // A click as the user's: a disabled button does nothing.
    buttons_[static_cast<std::size_t>(button)]->click();
}

bool ORDOVIK_viewer::isButtonEnabled(ViewerButton button) const {
    return buttons_[static_cast<std::size_t>(button)]->isEnabled();
}

QString ORDOVIK_viewer::buttonCaption(ViewerButton button) const {
    return buttons_[static_cast<std::size_t>(button)]->text();
}

QString ORDOVIK_viewer::buttonToolTip(ViewerButton button) const {
    return buttons_[static_cast<std::size_t>(button)]->toolTip();
}

QColor ORDOVIK_viewer::comButtonColour() const {
    return buttons_[static_cast<std::size_t>(ViewerButton::Com)]->palette().color(QPalette::Button);
}

void ORDOVIK_viewer::selectAxisMode(AxisMode mode) {
    comboBox1->setCurrentIndex(static_cast<int>(mode));
}

AxisMode ORDOVIK_viewer::axisMode() const {
    return static_cast<AxisMode>(comboBox1->currentIndex());
}

void ORDOVIK_viewer::setBottomIncrement(double value) {
    numericUpDown_bottom_incr->setValue(value);
}

double ORDOVIK_viewer::bottomIncrement() const { return numericUpDown_bottom_incr->value(); }

void ORDOVIK_viewer::setDepthIncrement(double metres) {
    numericUpDown_right_increment->setValue(metres);
}

double ORDOVIK_viewer::depthIncrement() const { return numericUpDown_right_increment->value(); }

void ORDOVIK_viewer::setBestQuality(bool on) { checkBox_best_quality->setChecked(on); }

bool ORDOVIK_viewer::bestQuality() const { return checkBox_best_quality->isChecked(); }

QString ORDOVIK_viewer::statusText() const { return textBox_status->text(); }

double ORDOVIK_viewer::soundSpeed() const { return config->ss(); }

void ORDOVIK_viewer::setSoundSpeed(double metresPerSecond) {
    config->setSoundSpeed(metresPerSecond);
}

std::optional<TraceReadout> ORDOVIK_viewer::readoutAt(double x, double y) const {
    if (!traceHeadersIn_) return std::nullopt;  // a click reads the trace's header
    return traceReadout(&jp2, *nav_store, x, y, soundSpeed());
}

bool ORDOVIK_viewer::refreshPending() const { return timer1->isActive(); }

void ORDOVIK_viewer::refreshNow() {
    timer1->stop();
    onTimerTick();
}

int ORDOVIK_viewer::zoomLevel() const { return sj2->discard_levels(); }

void ORDOVIK_viewer::takeHeaderRecord(std::unique_ptr<ordovik> decoder) {
    sj2 = std::move(decoder);
    jp2 = *sj2->ordovik_hdr;
    for (const auto& warning : sj2->header_warnings()) addWarning(QString::fromStdString(warning));
    if (const auto traces = takeTraceCountFromImage(jp2, sj2->width()))
        addWarning(file_path + QStringLiteral(": ") + QString::fromStdString(*traces));
    if (!sj2->scale_warning().empty()) addWarning(QString::fromStdString(sj2->scale_warning()));
}

void ORDOVIK_viewer::startLoadingTraceHeaders() {
    loadedRecord_ = std::make_shared<std::optional<Result<JPEG2000_SEGY>>>();
    if (sj2->header_record_whole()) {
        // The head was the whole record: nothing is left to read.
        loadedRecord_->emplace(jp2);
        takeTraceHeaders();
        return;
    }
    cancelTraceLoad_ = std::make_shared<std::atomic<bool>>(false);
    auto result = loadedRecord_;
    auto cancel = cancelTraceLoad_;
    const std::string path = file_path.toStdString();
    // Off the window thread, it touches nothing of the window, only its own result, which is
    // taken over on the window thread.
    traceLoader_ = QThread::create([result, cancel, path] {
        // Below the image's decode: the first images are what the user waits for, and the
        // decode's threads take every core.
        lowerThisThreadsPriority();
        result->emplace(readHeaderRecord(path, cancel.get()));
    });
    QThread* loader = traceLoader_;
    connect(traceLoader_, &QThread::finished, this, [this, loader] {
        if (loader != traceLoader_) return;  // one abandoned by a reload
        takeTraceHeaders();
        if (traceHeaderFailure_) {
            // The image and its trace-number labels stay; times, distances and clicks need the
            // trace headers.
            showMessage(windowTitle(), QString::fromStdString(traceHeaderFailure_->error()));
        }
    });
    traceLoader_->start();
}

void ORDOVIK_viewer::stopLoadingTraceHeaders() {
    if (!traceLoader_) return;
    cancelTraceLoad_->store(true);
    traceLoader_->wait();
    delete traceLoader_;
    traceLoader_ = nullptr;
    loadedRecord_.reset();
}

Status ORDOVIK_viewer::waitForTraceHeaders() {
    if (!traceHeadersIn_ && !traceHeaderFailure_) {
        if (traceLoader_) traceLoader_->wait();
        takeTraceHeaders();
    }
    if (traceHeadersIn_) return {};
    return traceHeaderFailure_
               ? *traceHeaderFailure_
               : Status::failure(file_path.toStdString() + ": the trace headers were not read");
}

void ORDOVIK_viewer::takeTraceHeaders() {
    if (traceHeadersIn_ || !loadedRecord_ || !loadedRecord_->has_value()) return;
    Result<JPEG2000_SEGY> record = std::move(**loadedRecord_);
    loadedRecord_.reset();
    if (traceLoader_) {
        traceLoader_->wait();
        traceLoader_->deleteLater();
        traceLoader_ = nullptr;
    }
    if (!record) {
        traceHeaderFailure_ = Status::failure(record.error());
        emit traceHeadersArrived();
        return;
    }
    // Read by its path: it must be of the file the image comes from.
    if (const Status same = sj2->fileUnchanged(); !same) {
        traceHeaderFailure_ = Status::failure(same.error() + "; its trace headers are not shown");
        noticeFileChanged();
        emit traceHeadersArrived();
        return;
    }
    jp2 = std::move(*record);
    repairFirstTraceTime(jp2);
    // Said once already, from the head.
    (void)takeTraceCountFromImage(jp2, sj2->width());
    loadNavigation();
    navWindow->RedrawNav();
    traceHeadersIn_ = true;
    // The markers' and sections' texts show positions and distances along the track.
    marker->RefreshMarkerForm();
    sections->refreshList();
    // The automatic bottom pick comes from the trace headers.
    horizons_->takeTraceHeaders();
    if (const QString note = horizons_->takeStatusNote(); !note.isEmpty()) {
        statusNote_ = note;
        showStatusNote();
    }
    // The increments that depend on times and distances; those of traces and depths stay as
    // they are (the user may have changed them meanwhile).
    const std::vector<double>* distances =
        navigation.nav_distance_along_track ? &*navigation.nav_distance_along_track : nullptr;
    const InitialIncrements inc =
        chooseReasonableMarkerIntervals(sectionPoints(), distances, navigation.nav_t, soundSpeed());
    last_distance_incr = inc.distance;
    last_time_incr = inc.time;
    if (inc.dropDistances) navigation.nav_distance_along_track.reset();
    // The scale opens on "Time" as the window would have without waiting; it falls back to
    // "Trace" without times.
    if (axisMode() == AxisMode::Trace) selectAxisMode(AxisMode::Time);
    tChart1->refresh();
    emit traceHeadersArrived();
}

Status ORDOVIK_viewer::fileUnchanged() const { return sj2->fileUnchanged(); }

Status ORDOVIK_viewer::holdFile(bool on) {
    holdingFile_ = on;
    return sj2->holdLock(on);
}

void ORDOVIK_viewer::noticeFileChanged() {
    // The windows of the interpretation, the navigation and the tie lines work on the file as it
    // was opened; the viewer goes on showing that file (it holds it) and says once that another
    // program changed it. A batch holding the file checks it itself between frames.
    if (saidFileChanged_ || holdingFile_) return;
    const Status same = sj2->fileUnchanged();
    if (same) return;
    saidFileChanged_ = true;
    const QString text =
        QString::fromStdString(same.error()) +
        QStringLiteral(
            "; it is shown as it was when it was opened (close and open it again to see "
            "it as it is now)");
    showMessage(windowTitle(), text);
    emit fileChanged(text);
}

void ORDOVIK_viewer::readStaticCorrection() {
    {
        // Two hxml boxes: the digitizer reads the first; say so.
        JPEG2000_Manage walker;
        const std::string path = file_path.toStdString();
        if (walker.openForReading(path) && walker.is_valid_jp2())
            if (auto repeated = BoxListing::of(walker).repeatedBoxWarning("hxml"))
                addWarning(QString::fromStdString(path + ": " + *repeated));
    }
    // The digitizer loads the stored interpretation (before any other tool window); a file
    // without one (or with one that does not read) has no static correction.
    horizons_ = new digitizer(*tChart1, file_path, jp2, *undo_, *sj2, this);
    horizons_->hide();
    horizons_->addActions(actions());  // Ctrl+Z and Ctrl+Shift+Z there too
    connect(horizons_, &digitizer::statusMessage, textBox_status, &QLineEdit::setText);
    static_correction_msec = storedStaticCorrection(horizons_->document().horizon_master);
}

InterpretationDocument& ORDOVIK_viewer::document() { return horizons_->document(); }

bool ORDOVIK_viewer::hasUnsavedEdits() const { return !undo_->isClean(); }

bool ORDOVIK_viewer::confirmUnsavedEdits() {
    if (!hasUnsavedEdits()) return true;
    const auto answer = QMessageBox::question(
        this, windowTitle(),
        QStringLiteral("The interpretation of %1 has edits that are not saved. Save them?")
            .arg(QFileInfo(file_path).fileName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return horizons_->SaveHorizons();
    return answer == QMessageBox::Discard;
}

void ORDOVIK_viewer::updateTitle() {
    const QString name = QFileInfo(file_path).fileName();
    setWindowTitle(undo_->isClean() ? name : name + QStringLiteral("*"));
}

void ORDOVIK_viewer::toggleDigitizer() {
    if (horizons_->isVisible()) {
        horizons_->hide();
        tChart1->setZoomAllowed(true);
    } else {
        tChart1->setZoomAllowed(false);
        horizons_->show();
        horizons_->raise();
        // Both would act on the same left clicks.
        marker->hide();
    }
}

std::optional<TraceReadout> ORDOVIK_viewer::GetCurrentTraceInfo(const ChartMouseEvent& e) const {
    return readoutAt(e.x, e.y);
}

void ORDOVIK_viewer::showReadout(const TraceReadout& readout) {
    // The position sentence goes to the status line with the readout: a message box on every
    // click would stop a horizon traced by dragging after its first pick.
    QString text = QString::fromStdString(readout.text);
    if (readout.gga) text += QStringLiteral("  ") + QString::fromStdString(*readout.gga);
    else if (readout.ggaProblem)
        text += QStringLiteral("  (no position sentence: %1)")
                    .arg(QString::fromStdString(*readout.ggaProblem));
    textBox_status->setText(text);
}

void ORDOVIK_viewer::onChartClicked(const ChartMouseEvent& e) {
    const auto readout = GetCurrentTraceInfo(e);
    if (!readout) {
        textBox_status->clear();
        return;
    }
    showReadout(*readout);
    if (e.button == Qt::LeftButton && horizons_->isVisible()) horizons_->tChart1_MouseClick(e);
    emit sectionClicked(e, *readout);
    positionClicked(*readout);
}

void ORDOVIK_viewer::onChartMouseMoved(const ChartMouseEvent& e) {
    // Dragging with the left button traces a horizon: each move is a click for the digitizer.
    if (!(e.buttons & Qt::LeftButton) || !horizons_->isVisible()) return;
    const auto readout = GetCurrentTraceInfo(e);
    if (!readout) return;
    showReadout(*readout);
    horizons_->tChart1_MouseClick(e);
}

void ORDOVIK_viewer::warnOnceOfUnreadableInterpretation() {
    // A batch (nobody at the screen) says it itself: a modal box would wait forever.
    if (warnedUnreadable_ || !showsMessages_ || horizons_->loadProblem().isEmpty()) return;
    // Once per opening, after the window is up: the stored interpretation is not shown.
    warnedUnreadable_ = true;
    QTimer::singleShot(0, this, [this] {
        QMessageBox::warning(this, QFileInfo(file_path).fileName(),
                             QStringLiteral("The horizons, markers and sections stored in this "
                                            "file could not be read:\n%1\n\nThe file is left as "
                                            "it is; a save asks before it replaces them.")
                                 .arg(horizons_->loadProblem()));
    });
}

void ORDOVIK_viewer::createDisplayTools() {
    relevel = new Relevel(this);
    relevel->hide();
    shift_msec = initialShift(jp2, static_correction_msec);
    relevel->setInitialRelevel(shift_msec);
    connect(relevel, &Relevel::ShiftButtonPushed, this, &ORDOVIK_viewer::applyShift);
    connect(relevel, &Relevel::SaveButtonPushed, this, &ORDOVIK_viewer::saveShift);
    relevel->setSaveAvailable(true);
    horizons_->setShiftMsec(shift_msec);

    comportsetup = new comPortSetup(buttons_[static_cast<std::size_t>(ViewerButton::Com)], this);
    comportsetup->hide();

    phelp = new processing_help(QCoreApplication::applicationDirPath(),
                                QStringLiteral("Ordovik Viewer.htm"),
                                QStringLiteral("OrdovikViewer Ver 2.0"), this);
    phelp->hide();
}

void ORDOVIK_viewer::togglePalette() {
    if (!color_bar) {
        color_bar = new palette_mapper(display_, this);
        connect(color_bar, &palette_mapper::settingsChanged, this, &ORDOVIK_viewer::setDisplay);
        color_bar->hide();
    }
    color_bar->setVisible(!color_bar->isVisible());
    if (color_bar->isVisible()) color_bar->raise();
}

void ORDOVIK_viewer::setDisplay(const DisplaySettings& settings) {
    if (settings == display_) return;
    // Gain and the kind of mapping change the indices; a map or a stretch only the palette.
    const bool decode = settings.agcWindowMs != display_.agcWindowMs ||
                        isPolarityMap(settings.colourMap) != isPolarityMap(display_.colourMap);
    display_ = settings;
    if (color_bar && color_bar->settings() != settings) color_bar->showSettings(settings);
    if (decode) {
        last_reduction_number = -1;
        get_optimum_image();
        get_zoomed_image();
        return;
    }
    paint(section_image);
    section->setImage(section_image);
    if (!zoomed_image.isNull()) {
        paint(zoomed_image);
        zoomed_section->setImage(zoomed_image);
    }
    tChart1->refresh();
}

void ORDOVIK_viewer::applyShift(double shiftMsec) {
    if (shiftMsec == shift_msec) {
        fetchImages();
        return;
    }
    const double before = shift_msec;
    // The record as it was: the undo puts it back exactly (adding and taking away a shift
    // could change the last bit of a pick).
    auto record = std::make_shared<horizontoplevel>(document().horizon_master);
    undo_->push(new DocumentCommand(
        QStringLiteral("Shift section by %1 ms").arg(shiftMsec - before),
        [this, shiftMsec] { placeAtShift(shiftMsec, true); },
        [this, before, record] {
            document().horizon_master = *record;
            document().touch();
            placeAtShift(before, false);
        }));
}

void ORDOVIK_viewer::saveShift(double shiftMsec) {
    applyShift(shiftMsec);
    horizons_->SaveHorizons();
}

void ORDOVIK_viewer::placeAtShift(double shiftMsec, bool editDocument) {
    const double delta = shiftMsec - shift_msec;
    if (editDocument) {
        shiftInterpretation(document().horizon_master, delta, shiftMsec);
        document().touch();
    }
    tChart1->suspendRepaint();
    const RegistrationPoints p = relevelledExtent(jp2, shiftMsec);
    points1->setPoint(0, p.x0, p.y0);
    points1->setPoint(1, p.x1, p.y1);
    // Overlays are drawn in chart values: they move with the section so that a horizon stays
    // on its reflector. The horizon lines are drawn again from the document, which moved too.
    if (delta != 0)
        for (ChartSeries* series : tChart1->series()) {
            if (series == points1 || series == points2) continue;
            std::vector<double> ys = series->yValues();
            for (double& y : ys) y += delta;
            series->setData(series->xValues(), std::move(ys));
        }
    for (std::size_t i = 0; i < horizons_->lineCount(); ++i) horizons_->RefreshLine(i);
    shift_msec = shiftMsec;
    horizons_->setShiftMsec(shiftMsec);
    relevel->setInitialRelevel(shiftMsec);
    if (tieLineWindow) tieLineWindow->setSectionShift(shift_msec);
    tChart1->resumeRepaint();
    if (delta != 0) emit sectionShifted(delta);
    fetchImages();
    // The depth scale follows the time scale the section now spans.
    relabelDepthAxis();
}

void ORDOVIK_viewer::positionClicked(const TraceReadout& readout) {
    if (readout.gga) comportsetup->sendLatLonToSerialPort(QString::fromStdString(*readout.gga));
}

void ORDOVIK_viewer::closeEvent(QCloseEvent* e) {
    if (!confirmUnsavedEdits()) {
        e->ignore();
        return;
    }
    // The port is let go with the window; the tool windows hide with it.
    comportsetup->pressDisconnect();
    comportsetup->hide();
    QWidget::closeEvent(e);
}

void ORDOVIK_viewer::placeSection() {
    const RegistrationPoints p = sectionExtent(jp2, isSidescan(jp2) ? 0.0 : static_correction_msec);
    points1->add(p.x0, p.y0);
    points1->add(p.x1, p.y1);
    tChart1->bottomAxis().setTitle(QStringLiteral("Trace Number from start of file"));
    points1->setTitle(QStringLiteral("Overall Registration Points"));
    ChooseReasonableMarkerIntervalsForAxis();
}

void ORDOVIK_viewer::sizeAndChooseAxisMode() {
    if (const QSize size = windowSizeOnScreen(); !size.isEmpty()) resize(size);
    if (comboBox1->currentIndex() == 1) onModeChanged(1);
    else comboBox1->setCurrentIndex(1);
    tChart1->refresh();
    QCoreApplication::processEvents();
}

void ORDOVIK_viewer::createImageLayers() {
    section = tChart1->createImageTool(points1);
    get_optimum_image();
    zoomed_section = tChart1->createImageTool(points2);
    points2->setTitle(QStringLiteral("Zoomed Registration Points"));
    tChart1->addTool(section);
}

RegistrationPoints ORDOVIK_viewer::sectionPoints() const {
    if (points1->count() < 2) return {};
    return {points1->x(0), points1->y(0), points1->x(1), points1->y(1)};
}

RegistrationPoints ORDOVIK_viewer::windowPoints() const {
    if (points2->count() < 2) return {};
    return {points2->x(0), points2->y(0), points2->x(1), points2->y(1)};
}

Result<QImage> ORDOVIK_viewer::decodeBitmap(int fullRows) {
    auto window = sj2->get_current_window_data();
    if (!window) return Result<QImage>::failure(window.error());
    const RegistrationPoints p1 = sectionPoints();
    return ov::windowImage(std::move(*window), sj2->sign() != 0, display_, std::fabs(p1.y0 - p1.y1),
                           sj2->height(), fullRows);
}

void ORDOVIK_viewer::paint(QImage& image) const { applyPalette(image, displayPalette(display_)); }

int ORDOVIK_viewer::overviewLevelNow(int& W, int& H) {
    tChart1->refresh();
    H = tChart1->leftAxis().pixelLength();
    W = tChart1->bottomAxis().pixelLength();
    if (H == 0) H = 1000;
    if (W == 0) W = 1000;
    return overviewLevel(jp2.FileInfo->bounding_box->number_of_traces, paddedTraceLength(jp2, *sj2),
                         W, H);
}

void ORDOVIK_viewer::startOverviewPrefetch() {
    if (last_reduction_number != -1 || !section) return;
    int W = 0, H = 0;
    const int level = overviewLevelNow(W, H);
    rememberChrome(size() - QSize(W, H));
    if (prefetch_) {
        if (prefetch_->request().level == level) return;
        abandonedPrefetches_.push_back(std::move(prefetch_));
    }
    const RegistrationPoints p1 = sectionPoints();
    prefetch_ = OverviewPrefetch::start(*sj2, {level, display_, std::fabs(p1.y0 - p1.y1),
                                               section->paintSize(), tChart1->plotRect().size()});
    refreshWhenPrefetched();
}

void ORDOVIK_viewer::refreshWhenPrefetched() {
    if (!prefetch_) return;
    OverviewPrefetch* p = prefetch_.get();
    // Called on the decoding thread: the refresh is posted to the window thread. The window
    // waits for that thread before it goes, so it is there to post to.
    p->whenDone([this, p] {
        QMetaObject::invokeMethod(
            this,
            [this, p] {
                // The first refresh at once, unless it ran already (or a resize put it off).
                if (prefetch_.get() == p && timer1->isActive() && isVisible()) refreshNow();
            },
            Qt::QueuedConnection);
    });
}

std::optional<ChartImageTool::Forms> ORDOVIK_viewer::takePrefetchedOverview(int level) {
    if (!prefetch_) return std::nullopt;
    std::unique_ptr<OverviewPrefetch> p = std::move(prefetch_);
    const RegistrationPoints p1 = sectionPoints();
    const OverviewPrefetch::Request& asked = p->request();
    // The section's time span only matters to the gain window.
    if (asked.level != level || !(asked.display == display_) ||
        (display_.agcWindowMs > 0 && asked.sectionMs != std::fabs(p1.y0 - p1.y1))) {
        abandonedPrefetches_.push_back(std::move(p));
        return std::nullopt;
    }
    auto overview = p->take();
    if (!overview) return std::nullopt;  // decoded again here, with the failure said
    sj2->setROI();
    sj2->discard_levels(level);
    sj2->roi = overview->roi;
    sj2->xmin = overview->xmin;
    sj2->xmax = overview->xmax;
    return std::move(overview->forms);
}

void ORDOVIK_viewer::get_optimum_image() {
    if (!isVisible()) return;
    noticeFileChanged();
    int W = 0, H = 0;
    const int level = overviewLevelNow(W, H);
    if (level == last_reduction_number) return;
    // A failure is not tried again at the same level: a resize would only repeat it.
    last_reduction_number = level;
    if (auto ahead = takePrefetchedOverview(level)) {
        section_image = ahead->image;
        section->setImage(*ahead);
        ++prefetchedOverviews_;
    } else {
        sj2->setROI();
        sj2->discard_levels(level);
        auto decoded = decodeBitmap(sj2->height());
        if (!decoded) {
            section_image = QImage();
            section->setImage(section_image);
            setDecodeFailure(overviewFailure_, QString::fromStdString(decoded.error()));
            return;
        }
        section_image = std::move(*decoded);
        paint(section_image);
        section->setImage(section_image);
    }
    overviewFailure_.reset();
    ++overviewDecodes_;
    const QString text =
        QString::fromStdString(stretchText(section_image.width(), section_image.height(), W, H, 2));
    label_aspect->setText(text);
    textBox_status->setText(text);
}

void ORDOVIK_viewer::get_zoomed_image() {
    if (!isVisible()) return;
    noticeFileChanged();
    if (zoomed_section->hasImage()) tChart1->removeTool(zoomed_section);
    points2->clear();

    const RegistrationPoints p1 = sectionPoints();
    ChartAxis& bottom = tChart1->bottomAxis();
    ChartAxis& left = tChart1->leftAxis();
    const AxisRange x = clampRange(bottom.minimum(), bottom.maximum(), std::min(p1.x0, p1.x1),
                                   std::max(p1.x0, p1.x1));
    const AxisRange y =
        clampRange(left.minimum(), left.maximum(), std::min(p1.y0, p1.y1), std::max(p1.y0, p1.y1));
    // Only a clamped value is written back: writing the automatic limits would fix the axes.
    if (x.min != bottom.minimum() || x.max != bottom.maximum()) bottom.setMinMax(x.min, x.max);
    if (y.min != left.minimum() || y.max != left.maximum()) left.setMinMax(y.min, y.max);
    tChart1->refresh();

    points2->add(x.min, y.max * 0.99999);
    points2->add(x.max, y.min);
    const RegistrationPoints p2{x.min, y.max * 0.99999, x.max, y.min};
    const ImageRegion r = windowRegion(sj2->width(), sj2->height(), p1, p2);

    int H = left.pixelLength(), W = bottom.pixelLength();
    if (H == 0) H = 1000;
    if (W == 0) W = 1000;
    if (r.width <= 0 || r.height <= 0) {
        tChart1->refresh();
        return;
    }
    const int level = windowLevel(r.width, r.height, W, H, checkBox_best_quality->isChecked());
    QImage img;
    if (r == ImageRegion{0, 0, sj2->width(), sj2->height()} && level == last_reduction_number &&
        !section_image.isNull()) {
        // The whole line at the overview's level is the overview itself (same region, same
        // level, same grey mapping): share it instead of decoding it a second time.
        sj2->discard_levels(level);
        img = section_image;
    } else {
        sj2->roi = {sj2->src_x_origin() + r.x, sj2->src_y_origin() + r.y, r.width, r.height};
        sj2->discard_levels(level);
        auto decoded = decodeBitmap(r.height);
        if (!decoded) {
            zoomed_image = QImage();
            setDecodeFailure(windowFailure_, QString::fromStdString(decoded.error()));
            tChart1->refresh();
            return;
        }
        img = std::move(*decoded);
        ++windowDecodes_;
    }
    windowFailure_.reset();

    const QString aspect = QString::fromStdString(stretchText(img.width(), img.height(), W, H, 3));
    textBox_status->setText(aspect + QStringLiteral("; ") +
                            QStringLiteral("Zoom Level %1").arg(sj2->discard_levels()));

    if (checkBox_best_quality->isChecked() && !img.isNull()) {
        // Resample to exactly the plot's pixels with bilinear interpolation, then back to
        // indices: drawn in grey, so that the blue of each pixel is its index whatever the map.
        QImage grey = img;
        applyPalette(grey, GreyBitmap::palette());
        const QImage drawn = grey.convertToFormat(QImage::Format_RGB32)
                                 .scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Bitmap32View view{drawn.constBits(), drawn.width(), drawn.height(),
                                static_cast<int>(drawn.bytesPerLine())};
        img = toQImage(ordovik::get_bitmap(view));
    }
    paint(img);
    ++windowFetches_;
    zoomed_image = img;
    if (zoomed_image.cacheKey() == section->image().cacheKey()) zoomed_section->setImage(*section);
    else zoomed_section->setImage(zoomed_image);
    tChart1->addTool(zoomed_section);
    tChart1->refresh();
}

void ORDOVIK_viewer::fetchImages() {
    get_optimum_image();
    get_zoomed_image();
}

void ORDOVIK_viewer::redrawAll() {
    // The reload drops unsaved edits: the user says first what happens to them.
    if (!confirmUnsavedEdits()) return;
    fetchImages();
    horizons_->OpenHorizonData();
    // Edits discarded may have held a shift: the section goes back to the stored one.
    const double stored = initialShift(jp2, storedStaticCorrection(document().horizon_master));
    if (stored != shift_msec) placeAtShift(stored, false);
}

void ORDOVIK_viewer::timed_refresh() {
    if (!timer1->isActive()) {
        timer1->setInterval(500);
        timer1->start();
    }
}

void ORDOVIK_viewer::onTimerTick() {
    {
        // One repaint for the images and labels of a refresh, not one for each change.
        const RepaintSuspended once(*tChart1);
        get_optimum_image();
        get_zoomed_image();
        relabelDepthAxis();
    }
    timer1->stop();
    showStatusNote();
}

void ORDOVIK_viewer::showStatusNote() {
    // A note from the start (a bottom pick kept in memory only) outlives the first fetch text:
    // added to it by the first refresh, or when it comes later (with the trace headers).
    if (statusNote_.isEmpty() || !isVisible() || last_reduction_number == -1) return;
    textBox_status->setText(textBox_status->text() + QStringLiteral("; ") + statusNote_);
    statusNote_.clear();
}

void ORDOVIK_viewer::onChartZoomed() {
    const RepaintSuspended once(*tChart1);
    relabelDepthAxis();
    get_zoomed_image();
}

void ORDOVIK_viewer::onChartUnzoomed() {
    relabelDepthAxis();
    // The whole line is shown again; its window image comes with the next deferred refresh.
    timed_refresh();
}

void ORDOVIK_viewer::zoomToChartRect(double x0, double x1, double y0, double y1) {
    ChartAxis& b = tChart1->bottomAxis();
    ChartAxis& l = tChart1->leftAxis();
    const QRectF r(QPointF(b.valueToPixel(x0), l.valueToPixel(y1)),
                   QPointF(b.valueToPixel(x1), l.valueToPixel(y0)));
    tChart1->zoomToPixelRect(r.normalized());
}

void ORDOVIK_viewer::ZoomIt(double zoom_x, double zoom_y) {
    const RegistrationPoints p = sectionPoints();
    ChartAxis& b = tChart1->bottomAxis();
    ChartAxis& l = tChart1->leftAxis();
    const AxisRange x =
        zoomRange(b.minimum(), b.maximum(), zoom_x, std::min(p.x0, p.x1), std::max(p.x0, p.x1));
    const AxisRange y =
        zoomRange(l.minimum(), l.maximum(), zoom_y, std::min(p.y0, p.y1), std::max(p.y0, p.y1));
    zoomToChartRect(x.min, x.max, y.min, y.max);
}

void ORDOVIK_viewer::ZoomTo(double x0, double x1, double y0, double y1) {
    const RegistrationPoints p = sectionPoints();
    x0 = std::max(x0, std::min(p.x0, p.x1));
    x1 = std::min(x1, std::max(p.x0, p.x1));
    y0 = std::max(y0, std::min(p.y0, p.y1));
    y1 = std::min(y1, std::max(p.y0, p.y1));
    // A rectangle wholly outside the section leaves nothing to show: the view stays.
    if (!(x0 < x1) || !(y0 < y1)) return;
    zoomToChartRect(x0, x1, y0, y1);
}

void ORDOVIK_viewer::Shift_Zoom(double horizontal_shift, double vertical_shift) {
    const RegistrationPoints p = sectionPoints();
    ChartAxis& b = tChart1->bottomAxis();
    ChartAxis& l = tChart1->leftAxis();
    const AxisRange x = shiftRange(b.minimum(), b.maximum(), horizontal_shift, std::min(p.x0, p.x1),
                                   std::max(p.x0, p.x1));
    const AxisRange y = shiftRange(l.minimum(), l.maximum(), vertical_shift, std::min(p.y0, p.y1),
                                   std::max(p.y0, p.y1));
    tChart1->setVisibleLimits(x.min, x.max, y.min, y.max);
    get_zoomed_image();
}

void ORDOVIK_viewer::Reverse() {
    // The image tools draw column 0 at the first trace's value, so flipping the axis flips the
    // pictures with it, and later fetches stay flipped too.
    tChart1->bottomAxis().setInverted(!tChart1->bottomAxis().inverted());
    tChart1->refresh();
}

void ORDOVIK_viewer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (timer1) timed_refresh();
}

ExportUI* ORDOVIK_viewer::exportWindow() {
    (void)waitForTraceHeaders();
    if (!exportui) {
        // The export writes the interpretation as the digitizer holds it, edits included.
        exportui = new ExportUI(
            *nav_store, file_path, [this] { return document().group(); }, this);
    }
    return exportui;
}

}  // namespace ov
