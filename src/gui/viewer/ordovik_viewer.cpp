#include "gui/viewer/ordovik_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "container/jpeg2000_manage.h"
#include "gui/chart/chart.h"
#include "gui/chart/chart_commander.h"
#include "gui/viewer/grey_image.h"
#include "gui/viewer/setup.h"
#include "model/horizon_records.h"
#include "navigation/navigation_store.h"
#include "viewer/section_extent.h"
#include "viewer/status_text.h"

namespace ov {

namespace {

QPushButton* makeButton(const QString& caption, QLayout* layout, bool enabled = true,
                        const QString& tip = {}) {
    auto* b = new QPushButton(caption);
    b->setEnabled(enabled);
    if (!tip.isEmpty()) b->setToolTip(tip);
    b->setAutoDefault(false);
    // Compact buttons, so that the whole panel fits beside the mode and increment boxes.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(caption) + 18);
    layout->addWidget(b);
    return b;
}

}  // namespace

ORDOVIK_viewer::ORDOVIK_viewer(const QString& path, QWidget* parent) : QWidget(parent, Qt::Window) {
    // 1. Controls and the chart's toolbar.
    buildControls();
    // 2. Names, header text, no overview yet.
    sound_speed = 1500;
    file_path = path;
    const QString name = QFileInfo(path).fileName();
    setObjectName(name);
    setWindowTitle(name);
    tChart1->setHeaderText(path);
    last_reduction_number = -1;
    // 3. Decoder and header record, with the first trace's time repaired.
    extract_xml_header_class();
    // 4. Tool windows that exist: the stored interpretation (for the static correction), the
    // navigation of the traces, the setup window.
    readStaticCorrection();
    loadNavigation();
    config = new setup(this);
    config->hide();
    // 5. Section extent, titles, first increments.
    const RegistrationPoints p = sectionExtent(jp2, isSidescan(jp2) ? 0.0 : static_correction_msec);
    points1->add(p.x0, p.y0);
    points1->add(p.x1, p.y1);
    tChart1->bottomAxis().setTitle(QStringLiteral("Trace Number from start of file"));
    points1->setTitle(QStringLiteral("Overall Registration Points"));
    ChooseReasonableMarkerIntervalsForAxis();
    // 6. Size and axis mode; "Time" falls back to "Trace" without times.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const int w = static_cast<int>(screen->size().width() * 0.95);
        resize(w, static_cast<int>(w * 0.35));
    }
    if (comboBox1->currentIndex() == 1) onModeChanged(1);
    else comboBox1->setCurrentIndex(1);
    tChart1->refresh();
    QCoreApplication::processEvents();
    // 7. Image layers: the overview over points1, the window image over points2 on top of it.
    section = tChart1->createImageTool(points1);
    get_optimum_image();
    zoomed_section = tChart1->createImageTool(points2);
    points2->setTitle(QStringLiteral("Zoomed Registration Points"));
    tChart1->addTool(section);
    // 8. The first images are decoded by the deferred refresh once the window is shown.
    timed_refresh();
    // 10. Depths at the setup window's sound speed.
    sound_speed = config->ss;
    Relabel_Right_Depth_Axis(numericUpDown_right_increment->value(), sound_speed);
}

ORDOVIK_viewer::~ORDOVIK_viewer() = default;

ORDOVIK_viewer* ORDOVIK_viewer::open(const QString& path, QString* error) {
    try {
        return new ORDOVIK_viewer(path);
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}

void ORDOVIK_viewer::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);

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

    // Button panel along the bottom.
    auto* panelWidget = new QWidget(this);
    panelWidget->setToolTip(QStringLiteral("Screen Snapshot of Entrie Window"));
    auto* panel = new QHBoxLayout(panelWidget);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(2);
    button_palette = makeButton(QStringLiteral("Palette"), panel, false);
    button_horizons = makeButton(QStringLiteral("Horizons"), panel, false);
    button_markers = makeButton(QStringLiteral("Markers"), panel, false);
    button_section = makeButton(QStringLiteral("Section"), panel, false);
    button_export = makeButton(QStringLiteral("Export"), panel, false);
    button_nav = makeButton(QStringLiteral("Nav"), panel, false);
    button_tie = makeButton(QStringLiteral("Tie"), panel, false);
    button_help = makeButton(QStringLiteral("Help"), panel, false);
    button_setup = makeButton(QStringLiteral("Setup"), panel);
    button_refresh = makeButton(QStringLiteral("Refresh"), panel);
    button_snapshot = makeButton(QStringLiteral("Snapshot"), panel);
    button_reverse = makeButton(QStringLiteral("Reverse"), panel, true,
                                QStringLiteral("Reverse the line direction"));
    button_relevel = makeButton(QStringLiteral("Relevel"), panel, false);
    button_Z = makeButton(QStringLiteral("Z"), panel);
    button_z = makeButton(QStringLiteral("z"), panel);
    button_Zx = makeButton(QStringLiteral("Zx"), panel);
    button_zx = makeButton(QStringLiteral("zx"), panel);
    button_Zy = makeButton(QStringLiteral("Zy"), panel);
    button_zy = makeButton(QStringLiteral("zy"), panel);
    button_left = makeButton(QStringLiteral("<"), panel);
    button_right = makeButton(QStringLiteral(">"), panel);
    button_up = makeButton(QStringLiteral("^"), panel);
    button_down = makeButton(QStringLiteral("v"), panel);

    comboBox1 = new QComboBox;
    comboBox1->addItems({QStringLiteral("Trace"), QStringLiteral("Time"),
                         QStringLiteral("Distance"), QStringLiteral("Offset")});
    panel->addWidget(comboBox1);
    panel->addWidget(new QLabel(QStringLiteral("Bottom  incr")));
    numericUpDown_bottom_incr = new QDoubleSpinBox;
    numericUpDown_bottom_incr->setRange(1, 100000);
    numericUpDown_bottom_incr->setDecimals(0);
    numericUpDown_bottom_incr->setSingleStep(10);
    numericUpDown_bottom_incr->setValue(100);
    panel->addWidget(numericUpDown_bottom_incr);
    panel->addWidget(new QLabel(QStringLiteral("Right Y incr")));
    numericUpDown_right_increment = new QDoubleSpinBox;
    numericUpDown_right_increment->setRange(1, 100000);
    numericUpDown_right_increment->setDecimals(0);
    numericUpDown_right_increment->setSingleStep(10);
    numericUpDown_right_increment->setValue(10);
    panel->addWidget(numericUpDown_right_increment);
    checkBox_best_quality = new QCheckBox(QStringLiteral("Best Quality"));
    panel->addWidget(checkBox_best_quality);
    panel->addStretch(1);

    // On narrow screens the panel scrolls rather than forcing the window wider than the screen.
    auto* panelScroll = new QScrollArea;
    panelScroll->setWidget(panelWidget);
    panelScroll->setWidgetResizable(true);
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panelScroll->setFixedHeight(panelWidget->sizeHint().height() +
                                panelScroll->horizontalScrollBar()->sizeHint().height());
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(panelScroll, 1);
    button_com = new QPushButton(QStringLiteral("COM"));
    button_com->setToolTip(
        QStringLiteral("This button sets up the output of the current position to a COM port for "
                       "use with ArcGIS, Google Earth or Global Mapper"));
    button_com->setEnabled(false);
    bottomRow->addWidget(button_com);
    layout->addLayout(bottomRow);

    textBox_status = new QLineEdit;
    textBox_status->setReadOnly(true);
    layout->addWidget(textBox_status);
    label_aspect = new QLabel(this);
    label_aspect->hide();

    timer1 = new QTimer(this);
    timer1->setSingleShot(true);
    timer1->setInterval(500);
    connect(timer1, &QTimer::timeout, this, &ORDOVIK_viewer::onTimerTick);

    connect(tChart1, &Chart::zoomed, this, &ORDOVIK_viewer::onChartZoomed);
    connect(tChart1, &Chart::unzoomed, this, &ORDOVIK_viewer::onChartUnzoomed);
    connect(tChart1, &Chart::scrolled, this, &ORDOVIK_viewer::timed_refresh);

    connect(button_setup, &QPushButton::clicked, this, [this] {
        config->show();
        config->raise();
    });
    connect(button_refresh, &QPushButton::clicked, this, &ORDOVIK_viewer::redrawAll);
    connect(button_snapshot, &QPushButton::clicked, this, &ORDOVIK_viewer::createSnapshot);
    connect(button_reverse, &QPushButton::clicked, this, &ORDOVIK_viewer::Reverse);
    connect(button_Z, &QPushButton::clicked, this, [this] { ZoomIt(config->zoom, config->zoom); });
    connect(button_z, &QPushButton::clicked, this,
            [this] { ZoomIt(1 / config->zoom, 1 / config->zoom); });
    connect(button_Zx, &QPushButton::clicked, this, [this] { ZoomIt(config->zoom, 0); });
    connect(button_zx, &QPushButton::clicked, this, [this] { ZoomIt(1 / config->zoom, 0); });
    connect(button_Zy, &QPushButton::clicked, this, [this] { ZoomIt(0, config->zoom); });
    connect(button_zy, &QPushButton::clicked, this, [this] { ZoomIt(0, 1 / config->zoom); });
    connect(button_left, &QPushButton::clicked, this, [this] { Shift_Zoom(-config->shift, 0); });
    connect(button_right, &QPushButton::clicked, this, [this] { Shift_Zoom(config->shift, 0); });
    connect(button_up, &QPushButton::clicked, this, [this] { Shift_Zoom(0, config->shift); });
    connect(button_down, &QPushButton::clicked, this, [this] { Shift_Zoom(0, -config->shift); });

    connect(comboBox1, &QComboBox::currentIndexChanged, this, &ORDOVIK_viewer::onModeChanged);
    connect(numericUpDown_bottom_incr, &QDoubleSpinBox::valueChanged, this,
            [this] { Replot_Bottom_Axis(); });
    connect(numericUpDown_right_increment, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { Relabel_Right_Depth_Axis(v, 1500); });
    connect(checkBox_best_quality, &QCheckBox::toggled, this, [this] { get_zoomed_image(); });
}

void ORDOVIK_viewer::extract_xml_header_class() {
    sj2 = std::make_unique<ordovik>();
    const std::string path = file_path.toStdString();
    if (!sj2->open(path)) {
        const std::string why =
            sj2->last_error().empty() ? "it is not a JPEG 2000 file" : sj2->last_error();
        throw std::runtime_error("Cannot open " + path + ": " + why);
    }
    if (!sj2->ordovik_hdr || !sj2->ordovik_hdr->FileInfo ||
        !sj2->ordovik_hdr->FileInfo->bounding_box)
        throw std::runtime_error(path + " has no readable Ordovik header (sxml box)");
    jp2 = *sj2->ordovik_hdr;
    repairFirstTraceTime(jp2);
}

void ORDOVIK_viewer::readStaticCorrection() {
    // The stored interpretation is read as the digitizer would; a file without one (or with one
    // that does not read) has no static correction.
    static_correction_msec = 0;
    JPEG2000_Manage walker;
    if (!walker.open(file_path.toStdString())) return;
    if (walker.is_valid_jp2() && walker.find_box("hxml") && walker.filestream) {
        auto doc = walker.read_xml_box<horizontoplevel>("hxml", *walker.filestream);
        if (doc) static_correction_msec = storedStaticCorrection(*doc);
    }
    walker.close();
}

RegistrationPoints ORDOVIK_viewer::sectionPoints() const {
    if (points1->count() < 2) return {};
    return {points1->x(0), points1->y(0), points1->x(1), points1->y(1)};
}

QImage ORDOVIK_viewer::decodeBitmap() {
    auto bm = sj2->bitmap();
    if (!bm)
        throw std::runtime_error("Cannot decode " + file_path.toStdString() + ": " + bm.error());
    return toQImage(std::move(*bm));
}

void ORDOVIK_viewer::get_optimum_image() {
    if (!isVisible()) return;
    tChart1->refresh();
    int H = tChart1->leftAxis().pixelLength(), W = tChart1->bottomAxis().pixelLength();
    if (H == 0) H = 1000;
    if (W == 0) W = 1000;
    const BoundingBox& box = *jp2.FileInfo->bounding_box;
    std::uint32_t padded = 0;
    if (jp2.FileInfo->jpeg2000_compression_parameters)
        padded = jp2.FileInfo->jpeg2000_compression_parameters->padded_trace_length;
    if (padded == 0) padded = static_cast<std::uint32_t>(sj2->height());
    const int level = overviewLevel(box.number_of_traces, padded, W, H);
    if (level == last_reduction_number) return;
    sj2->setROI();
    sj2->discard_levels(level);
    section_image = decodeBitmap();
    ++overviewDecodes_;
    section->setImage(section_image);
    last_reduction_number = level;
    const QString text =
        QString::fromStdString(stretchText(section_image.width(), section_image.height(), W, H, 2));
    label_aspect->setText(text);
    textBox_status->setText(text);
}

void ORDOVIK_viewer::get_zoomed_image() {
    if (!isVisible()) return;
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
        img = decodeBitmap();
        ++windowDecodes_;
    }

    const QString aspect = QString::fromStdString(stretchText(img.width(), img.height(), W, H, 3));
    textBox_status->setText(aspect + QStringLiteral("; ") +
                            QStringLiteral("Zoom Level %1").arg(sj2->discard_levels()));

    if (checkBox_best_quality->isChecked() && !img.isNull()) {
        // Resample to exactly the plot's pixels with bilinear interpolation, then back to grey.
        const QImage drawn = img.convertToFormat(QImage::Format_RGB32)
                                 .scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Bitmap32View view{drawn.constBits(), drawn.width(), drawn.height(),
                                static_cast<int>(drawn.bytesPerLine())};
        img = toQImage(ordovik::get_bitmap(view));
    }
    ++windowFetches_;
    zoomed_image = img;
    zoomed_section->setImage(zoomed_image);
    tChart1->addTool(zoomed_section);
    tChart1->refresh();
}

void ORDOVIK_viewer::redrawAll() {
    get_optimum_image();
    get_zoomed_image();
    // The digitizer reloads the horizons here once it exists.
}

void ORDOVIK_viewer::timed_refresh() {
    if (!timer1->isActive()) {
        timer1->setInterval(500);
        timer1->start();
    }
}

void ORDOVIK_viewer::onTimerTick() {
    get_optimum_image();
    get_zoomed_image();
    Relabel_Right_Depth_Axis(numericUpDown_right_increment->value(), 1500);
    timer1->stop();
}

void ORDOVIK_viewer::onChartZoomed() {
    Relabel_Right_Depth_Axis(numericUpDown_right_increment->value(), config->ss);
    get_zoomed_image();
}

void ORDOVIK_viewer::onChartUnzoomed() {
    Relabel_Right_Depth_Axis(numericUpDown_right_increment->value(), config->ss);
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

void ORDOVIK_viewer::showEvent(QShowEvent* e) { QWidget::showEvent(e); }

}  // namespace ov
