/*
 * Builds the "Export to Shape" window and converts between its controls and an ExportSettings
 * value. The constructor lays out the controls, then seeds them from the shared NavigationStore:
 * segment units and default, projection and zone. settings() reads every control into one struct,
 * and the choose and set methods change the same controls in code. pressExport fetches the
 * interpretation through the callback, passes it with the settings to exportLayers, and reports
 * the written files and messages in a box; exportNavigation does the same for navigation alone and
 * shows nothing. Each showing rechecks the coordinate system and refills the datum list.
 */
#include "gui/export/export_ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/export/written_files.h"
#include "navigation/navigation_store.h"

namespace ov {

// The store is held by reference and must outlive this window; changes to the zone are written
// back into it.
ExportUI::ExportUI(NavigationStore& store, QString ordovikPath, InterpretationSource interpretation,
                   QWidget* parent)
    // No close box: the viewer shows and hides the window.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      store_(store),
      path_(std::move(ordovikPath)),
      interpretation_(std::move(interpretation)) {
    setWindowTitle("Export to Shape");
    buildControls();
    // Without times the segment spacing is counted in traces, not minutes.
    if (!store_.HasTime) {
        label_segment->setText("Nav Segment Frequency (traces):");
        const std::size_t n = store_.size();
        // Example: 50 traces give 10, 500 give 100 and 5000 give 500.
        numericUpDown_segment->setValue(n < 100 ? 10 : n < 1000 ? 100 : 500);
    }
    // Runs after buildControls has checked lat/lon WGS84 as the default, and overrides that
    // choice.
    if (store_.preferUtmProjection()) radioButton_utm_wgs84->setChecked(true);
    // If this differs from the spin box's starting 0, valueChanged fires and its handler writes
    // the zone, clamped to ±60, back to the store.
    numericUpDown_zone->setValue(store_.zone());
    // Run here as well, so the datum list and its checkbox are right before the first showing.
    PopulateDropDown();
}

void ExportUI::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* layers = new QGroupBox("Layers to Export :");
    auto* layersRow = new QHBoxLayout(layers);
    checkBox_nav = new QCheckBox("Navigation");
    checkBox_markers = new QCheckBox("Markers");
    checkBox_horizons = new QCheckBox("Horizons");
    checkBox_sections = new QCheckBox("Sections");
    // All four layers start checked.
    for (QCheckBox* c : {checkBox_nav, checkBox_markers, checkBox_horizons, checkBox_sections}) {
        c->setChecked(true);
        layersRow->addWidget(c);
    }
    layout->addWidget(layers);

    auto* options = new QGroupBox("Horizon Export Options:");
    auto* optionsRow = new QHBoxLayout(options);
    radioButton_picks_only = new QRadioButton("Picks Only");
    radioButton_trace_interpolated = new QRadioButton("Trace Interpolated");
    // Trace Interpolated and Poly XYZM are the defaults; each set of radio buttons is exclusive
    // within its own group box.
    radioButton_trace_interpolated->setChecked(true);
    optionsRow->addWidget(radioButton_picks_only);
    optionsRow->addWidget(radioButton_trace_interpolated);
    layout->addWidget(options);

    auto* format = new QGroupBox("Horizon Format");
    auto* formatRow = new QHBoxLayout(format);
    radioButton_point = new QRadioButton("Point");
    radioButton_multipoint = new QRadioButton("Multipoint XYZM");
    radioButton_poly = new QRadioButton("Poly XYZM");
    radioButton_poly->setChecked(true);
    for (QRadioButton* r : {radioButton_point, radioButton_multipoint, radioButton_poly})
        formatRow->addWidget(r);
    layout->addWidget(format);

    auto* datumRow = new QHBoxLayout;
    checkBox_horizon_datum = new QCheckBox("Horizon Datum");
    comboBox_datum = new QComboBox;
    // Editable, so a datum name that no horizon carries can still be typed.
    comboBox_datum->setEditable(true);
    datumRow->addWidget(checkBox_horizon_datum);
    datumRow->addWidget(comboBox_datum, 1);
    layout->addLayout(datumRow);

    auto* grid = new QGridLayout;
    numericUpDown_sound_speed = new QDoubleSpinBox;
    // Sound speed runs from 0 to 2000 m/s in whole units and starts at 1500.
    numericUpDown_sound_speed->setRange(0, 2000);
    numericUpDown_sound_speed->setDecimals(0);
    numericUpDown_sound_speed->setValue(1500);
    numericUpDown_smoothing = new QSpinBox;
    // Shows the store's smoothing as read once here; the window offers no way to change it.
    numericUpDown_smoothing->setValue(store_.nav_smoothing);
    numericUpDown_smoothing->setReadOnly(true);
    numericUpDown_smoothing->setButtonSymbols(QAbstractSpinBox::NoButtons);
    numericUpDown_skip = new QSpinBox;
    numericUpDown_skip->setRange(0, 1000);
    numericUpDown_skip->setToolTip("Skip n points to reduce size of SHP file");
    label_segment = new QLabel("Nav Segment Frequency (min):");
    numericUpDown_segment = new QDoubleSpinBox;
    numericUpDown_segment->setRange(0, 1'000'000);
    numericUpDown_segment->setDecimals(1);
    // Starts at 5 minutes; the constructor replaces it when the store has no times.
    numericUpDown_segment->setValue(5);
    grid->addWidget(new QLabel("Sound Speed (m/s)"), 0, 0);
    grid->addWidget(numericUpDown_sound_speed, 0, 1);
    grid->addWidget(new QLabel("Nav Smoothing (traces)"), 1, 0);
    grid->addWidget(numericUpDown_smoothing, 1, 1);
    auto* skipLabel = new QLabel("Skip Nav Points");
    skipLabel->setToolTip(numericUpDown_skip->toolTip());
    grid->addWidget(skipLabel, 2, 0);
    grid->addWidget(numericUpDown_skip, 2, 1);
    grid->addWidget(label_segment, 3, 0);
    grid->addWidget(numericUpDown_segment, 3, 1);
    layout->addLayout(grid);

    auto* projection =
        new QGroupBox("Projection/Datum (Use the coordinate system recored with the data)");
    auto* projectionRow = new QHBoxLayout(projection);
    auto* latLon = new QGroupBox("Lat/Lon");
    auto* latLonColumn = new QVBoxLayout(latLon);
    radioButton_wgs84 = new QRadioButton("WGS84/NAD83");
    radioButton_nad27 = new QRadioButton("NAD27");
    radioButton_wgs84->setChecked(true);
    latLonColumn->addWidget(radioButton_wgs84);
    latLonColumn->addWidget(radioButton_nad27);
    auto* utm = new QGroupBox("UTM");
    auto* utmColumn = new QVBoxLayout(utm);
    radioButton_utm_wgs84 = new QRadioButton("WGS84");
    utmColumn->addWidget(radioButton_utm_wgs84);
    auto* zoneRow = new QHBoxLayout;
    numericUpDown_zone = new QSpinBox;
    // Positive zones are north and negative zones south, as the label says.
    numericUpDown_zone->setRange(-60, 60);
    zoneRow->addWidget(new QLabel("Zone (N+/S-)"));
    zoneRow->addWidget(numericUpDown_zone);
    utmColumn->addLayout(zoneRow);
    // The three choices are one group across the two boxes.
    auto* choices = new QButtonGroup(this);
    // Auto-exclusivity works per parent widget, so without this group a lat/lon choice and the UTM
    // choice could both be checked.
    for (QRadioButton* r : {radioButton_wgs84, radioButton_nad27, radioButton_utm_wgs84})
        choices->addButton(r);
    projectionRow->addWidget(latLon);
    projectionRow->addWidget(utm);
    layout->addWidget(projection);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel("Shape File Directory"));
    // The button's caption is the export folder itself; settings() reads it back as the directory,
    // "./" until one is chosen.
    button_directory = new QPushButton("./");
    folderRow->addWidget(button_directory, 1);
    layout->addLayout(folderRow);
    button_export = new QPushButton("Export");
    // Ctrl+E presses Export while this window has focus.
    button_export->setShortcut(QKeySequence("Ctrl+E"));
    layout->addWidget(button_export);

    // The store's answer is discarded; the spin box keeps the value it was given.
    connect(numericUpDown_zone, &QSpinBox::valueChanged, this,
            [this](int z) { (void)store_.setZone(z); });
    connect(button_directory, &QPushButton::clicked, this, &ExportUI::chooseDirectory);
    // A lambda, because pressExport returns a report that a click has no use for.
    connect(button_export, &QPushButton::clicked, this, [this] { pressExport(); });
}

ExportSettings ExportUI::settings() const {
    ExportSettings s;
    s.navigation = checkBox_nav->isChecked();
    s.markers = checkBox_markers->isChecked();
    s.horizons = checkBox_horizons->isChecked();
    s.sections = checkBox_sections->isChecked();
    s.horizonPoints = radioButton_picks_only->isChecked() ? HorizonPoints::PicksOnly
                                                          : HorizonPoints::TraceInterpolated;
    s.horizonFormat = radioButton_point->isChecked()        ? HorizonFormat::Point
                      : radioButton_multipoint->isChecked() ? HorizonFormat::MultipointXYZM
                                                            : HorizonFormat::PolyXYZM;
    // A disabled datum checkbox counts as off even when it shows a tick, so with no horizons no
    // datum is reported.
    s.horizonDatum = checkBox_horizon_datum->isEnabled() && checkBox_horizon_datum->isChecked();
    // The name is read whether or not the datum box is checked.
    s.datumName = comboBox_datum->currentText().toStdString();
    s.soundSpeed = numericUpDown_sound_speed->value();
    s.skip = numericUpDown_skip->value();
    s.segment = numericUpDown_segment->value();
    // With none of the three checked, the last branch gives UTM; the button group normally keeps
    // one checked.
    s.projection = radioButton_wgs84->isChecked()   ? ExportProjection::Wgs84
                   : radioButton_nad27->isChecked() ? ExportProjection::Nad27
                                                    : ExportProjection::Utm;
    s.zone = numericUpDown_zone->value();
    s.directory = button_directory->text().toStdString();
    return s;
}

void ExportUI::chooseLayers(bool navigation, bool markers, bool horizons, bool sections) {
    checkBox_nav->setChecked(navigation);
    checkBox_markers->setChecked(markers);
    checkBox_horizons->setChecked(horizons);
    checkBox_sections->setChecked(sections);
}

// Every value other than PicksOnly selects Trace Interpolated.
void ExportUI::chooseHorizonPoints(HorizonPoints points) {
    (points == HorizonPoints::PicksOnly ? radioButton_picks_only : radioButton_trace_interpolated)
        ->setChecked(true);
}

void ExportUI::chooseHorizonFormat(HorizonFormat format) {
    (format == HorizonFormat::Point            ? radioButton_point
     : format == HorizonFormat::MultipointXYZM ? radioButton_multipoint
                                               : radioButton_poly)
        ->setChecked(true);
}

void ExportUI::chooseDatum(bool checked, const QString& name) {
    checkBox_horizon_datum->setChecked(checked);
    // An empty name leaves the datum text as it was.
    if (!name.isEmpty()) comboBox_datum->setCurrentText(name);
}

void ExportUI::chooseProjection(ExportProjection projection) {
    (projection == ExportProjection::Wgs84   ? radioButton_wgs84
     : projection == ExportProjection::Nad27 ? radioButton_nad27
                                             : radioButton_utm_wgs84)
        ->setChecked(true);
}

void ExportUI::setSegment(double value) { numericUpDown_segment->setValue(value); }
void ExportUI::setSkip(int value) { numericUpDown_skip->setValue(value); }
void ExportUI::setSoundSpeed(double value) { numericUpDown_sound_speed->setValue(value); }
void ExportUI::setDirectory(const QString& directory) { button_directory->setText(directory); }
// Reads the control rather than the store; the two agree because each change to the control is
// written to the store.
int ExportUI::zone() const { return numericUpDown_zone->value(); }
void ExportUI::setZone(int zone) { numericUpDown_zone->setValue(zone); }
QString ExportUI::segmentCaption() const { return label_segment->text(); }
bool ExportUI::isDatumEnabled() const { return checkBox_horizon_datum->isEnabled(); }

QStringList ExportUI::datumChoices() const {
    QStringList names;
    for (int i = 0; i < comboBox_datum->count(); ++i) names << comboBox_datum->itemText(i);
    return names;
}

void ExportUI::chooseDirectory() {
    const QString dir =
        QFileDialog::getExistingDirectory(this, "Shape File Directory", button_directory->text());
    // A cancelled dialog returns an empty string, which leaves the folder unchanged.
    if (!dir.isEmpty()) button_directory->setText(dir);
}

void ExportUI::PopulateDropDown() {
    // Disabled first, so with no callback or no horizons the datum option stays off and settings()
    // reports no datum.
    checkBox_horizon_datum->setEnabled(false);
    const horizongroup group = interpretation_ ? interpretation_() : horizongroup{};
    // With no horizons the old entries stay in the list; only the checkbox is disabled.
    if (group.horizons.empty()) return;
    // The text shown is kept across the refill: "Seabed" stays shown even when no horizon has that
    // name any more.
    const QString current = comboBox_datum->currentText();
    comboBox_datum->clear();
    checkBox_horizon_datum->setEnabled(true);
    // A horizon without a name adds an empty entry.
    for (const horizon& h : group.horizons)
        comboBox_datum->addItem(QString::fromStdString(h.horizon_name.value_or("")));
    if (!current.isEmpty()) comboBox_datum->setCurrentText(current);
}

void ExportUI::checkCoordinateSystem() {
    // A UTM choice is left alone; the store is consulted only when a lat/lon choice is checked.
    if (radioButton_utm_wgs84->isChecked()) return;
    const NavigationStore::CoordinateCheck check = store_.checkCoordinateSystem();
    // Data that is not projected forces lat/lon WGS84, replacing NAD27 if that was chosen.
    if (!check.projected) {
        radioButton_wgs84->setChecked(true);
        return;
    }
    radioButton_utm_wgs84->setChecked(true);
    // The reminder box appears only when the check switches to UTM and the store gives a reminder.
    if (check.reminder)
        QMessageBox::information(this, windowTitle(), QString::fromStdString(*check.reminder));
}

void ExportUI::showEvent(QShowEvent* event) {
    // The base handler runs first; then the check and the refill make each showing reflect the
    // store and the current interpretation.
    QWidget::showEvent(event);
    checkCoordinateSystem();
    PopulateDropDown();
}

ExportReport ExportUI::pressExport() {
    // Fetched at each press, so unsaved edits are exported as they stand; without a callback an
    // empty group is exported.
    const horizongroup group = interpretation_ ? interpretation_() : horizongroup{};
    // path_ is the file path given to the constructor, passed on as the source of the export.
    const ExportReport report = exportLayers(store_, group, path_.toStdString(), settings());
    // When the exporter reports a side-scan datum, the datum option is switched on with that name,
    // so settings() and the next export use it.
    if (!report.sideScanDatum.empty())
        chooseDatum(true, QString::fromStdString(report.sideScanDatum));
    QStringList files;
    for (const std::string& f : report.written) files << QString::fromStdString(f);
    // Example: two files and one message give the file summary, a blank line, then the message.
    QStringList lines = {writtenFilesText(files)};
    if (!report.messages.empty()) lines << "";
    for (const std::string& m : report.messages) lines << QString::fromStdString(m);
    // failed only picks a warning box over an information box; the text is the same either way.
    if (report.failed) QMessageBox::warning(this, windowTitle(), lines.join('\n'));
    else QMessageBox::information(this, windowTitle(), lines.join('\n'));
    return report;
}

ExportReport ExportUI::exportNavigation() {
    ExportSettings s = settings();
    // The folder, projection, skip, segment and the other settings come from the controls, but
    // only navigation is written and the horizon group is empty.
    s.markers = s.horizons = s.sections = false;
    s.navigation = true;
    return exportLayers(store_, horizongroup{}, path_.toStdString(), s);
}

}  // namespace ov
