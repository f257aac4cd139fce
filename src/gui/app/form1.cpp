/*
 * The launcher's main window: a list of files, the header summary of the clicked file, numeric
 * fields and buttons that open viewers and run exports. startUp first starts a thread that removes
 * stale temporary files and then turns the status label green. It then either opens every given
 * path or checks a single path. isORDOVIK leaves is_jp2 and file_problem behind as shared state,
 * and each caller reads them right after the call. Readable Ordovik files are listed and opened in
 * their own viewers, damaged files are reported, and plain JP2 files go to the registration tool.
 * In unattended runs, showMessage writes to stderr instead of opening boxes.
 */
#include "gui/app/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/header_summary.h"
#include "app/ordovik_file_check.h"
#include "app/temp_files.h"
#include "gui/app/registration_tool.h"
#include "gui/app/snapshot_batch.h"
#include "gui/viewer/ordovik_viewer.h"

namespace ov {

namespace {

// The label is made the field's buddy, which is how fieldCaption finds the caption of a field.
QLineEdit* addField(QGridLayout* grid, int row, const char* name, const char* caption,
                    const char* text) {
    auto* label = new QLabel(QString::fromUtf8(caption));
    auto* edit = new QLineEdit(QString::fromUtf8(text));
    edit->setObjectName(name);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// Object names let each control be found by name.
QPushButton* addButton(QLayout* layout, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

}  // namespace

// Without a settings object, the window makes and owns one of its own; settings_ points at
// whichever is in use.
Form1::Form1(QSettings* settings, QWidget* parent) : QMainWindow(parent), settings_(settings) {
    if (!settings_) {
        ownSettings_ = std::make_unique<QSettings>(QStringLiteral("Ordovik"),
                                                   QStringLiteral("ordovik-viewer"));
        settings_ = ownSettings_.get();
    }
    buildControls();
}

// The cleanup thread is waited for before it is deleted, because Qt does not allow a QThread to be
// destroyed while it is still running.
Form1::~Form1() {
    if (cleanup_) {
        cleanup_->wait();
        delete cleanup_;
    }
}

void Form1::buildControls() {
    setWindowTitle(initialTitle);
    buildMenu();
    auto* central = new QWidget;
    auto* columns = new QHBoxLayout(central);
    auto* left = new QVBoxLayout;
    listBox_input_files = new QListWidget;
    listBox_input_files->setObjectName("listBox_input_files");
    listBox_input_files->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(listBox_input_files, 1);
    left->addLayout(buildButtons());
    left->addWidget(buildFields());
    // The list and fields take two parts of the width and the summary three.
    columns->addLayout(left, 2);
    // Must come before the summary box is placed in the columns.
    buildSummary();
    columns->addWidget(textBox_info, 3);
    setCentralWidget(central);
    resize(1000, 560);

    connect(button_add_files, &QPushButton::clicked, this, &Form1::onAddFiles);
    connect(button_clear_list, &QPushButton::clicked, this, &Form1::onClearList);
    connect(button1, &QPushButton::clicked, this, &Form1::onViewAll);
    connect(button2, &QPushButton::clicked, this, &Form1::onExportSnapshots);
    connect(button_export_all, &QPushButton::clicked, this, &Form1::onExportNavShp);
    connect(listBox_input_files, &QListWidget::itemClicked, this, &Form1::onListClicked);
    connect(listBox_input_files, &QListWidget::itemDoubleClicked, this,
            &Form1::onListDoubleClicked);
}

void Form1::buildMenu() {
    // The version-status item (coloured by the clean-up task) and "Config".
    programUpDateStatusToolStripMenuItem = new QLabel(QStringLiteral("Program UpDate Status"));
    programUpDateStatusToolStripMenuItem->setObjectName("programUpDateStatusToolStripMenuItem");
    programUpDateStatusToolStripMenuItem->setContentsMargins(8, 0, 8, 0);
    // Wide enough for the text the clean-up puts there, which the menu bar does not re-measure.
    programUpDateStatusToolStripMenuItem->setMinimumWidth(
        programUpDateStatusToolStripMenuItem->fontMetrics().horizontalAdvance(
            QStringLiteral("Program version is current")) +
        24);
    menuBar()->setCornerWidget(programUpDateStatusToolStripMenuItem, Qt::TopLeftCorner);
    QMenu* config = menuBar()->addMenu(QStringLiteral("Config"));
    config->setObjectName("configToolStripMenuItem");
    config->addAction(QStringLiteral("Mean Sound Speed"));
    config->addAction(QStringLiteral("twt min"));
    config->addAction(QStringLiteral("twt max"));
}

QLayout* Form1::buildButtons() {
    auto* buttons = new QGridLayout;
    auto* row1 = new QHBoxLayout;
    button_add_files = addButton(row1, "button_add_files", "Add Ordovik Files");
    button_clear_list = addButton(row1, "button_clear_list", "Clear List");
    button1 = addButton(row1, "button1", "View All");
    auto* row2 = new QHBoxLayout;
    button_export_all = addButton(row2, "button_export_all", "Export Nav Shp");
    button2 = addButton(row2, "button2", "Export SShots");
    buttons->addLayout(row1, 0, 0);
    buttons->addLayout(row2, 1, 0);
    return buttons;
}

QWidget* Form1::buildFields() {
    auto* fields = new QGroupBox;
    auto* grid = new QGridLayout(fields);
    textBoxSS = addField(grid, 0, "textBoxSS", "Mean Sound Speed", "1500");
    textBoxTwtMin = addField(grid, 1, "textBoxTwtMin", "Min TWT (msec)", "");
    textBoxTwtMax = addField(grid, 2, "textBoxTwtMax", "Max TWT (msec)", "");
    textBoxNTraces = addField(grid, 3, "textBoxNTraces", "Number of Traces Per Frame", "10000");
    textBoxNavExportInterval =
        addField(grid, 4, "textBoxNavExportInterval", "Nav Export Interval (min)", " 30");
    textBoxNavExportSkip = addField(grid, 5, "textBoxNavExportSkip", "Nav Export Skip ", "10");
    return fields;
}

void Form1::buildSummary() {
    textBox_info = new QPlainTextEdit;
    textBox_info->setObjectName("textBox_info");
    textBox_info->setReadOnly(true);
    textBox_info->setLineWrapMode(QPlainTextEdit::NoWrap);
    textBox_info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textBox_info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A fixed-width font with tab stops four spaces apart keeps the summary's columns lined up.
    textBox_info->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textBox_info->setTabStopDistance(4 * textBox_info->fontMetrics().horizontalAdvance(' '));
    QPalette pal = textBox_info->palette();
    // The base colour is set to the window colour, so the read-only box looks like part of the
    // window.
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    textBox_info->setPalette(pal);
}

QPushButton* Form1::button(LauncherButton id) const {
    switch (id) {
    case LauncherButton::AddFiles:
        return button_add_files;
    case LauncherButton::ClearList:
        return button_clear_list;
    case LauncherButton::ViewAll:
        return button1;
    case LauncherButton::ExportNavShp:
        return button_export_all;
    case LauncherButton::ExportSnapshots:
        return button2;
    }
    // Reached only for a value outside LauncherButton.
    return nullptr;
}

QLineEdit* Form1::field(LauncherField id) const {
    switch (id) {
    case LauncherField::MeanSoundSpeed:
        return textBoxSS;
    case LauncherField::TwtMin:
        return textBoxTwtMin;
    case LauncherField::TwtMax:
        return textBoxTwtMax;
    case LauncherField::TracesPerFrame:
        return textBoxNTraces;
    case LauncherField::NavExportInterval:
        return textBoxNavExportInterval;
    case LauncherField::NavExportSkip:
        return textBoxNavExportSkip;
    }
    return nullptr;
}

// click() emits clicked, so the same slot runs as for a user's click.
void Form1::pressButton(LauncherButton id) { button(id)->click(); }

bool Form1::isButtonEnabled(LauncherButton id) const { return button(id)->isEnabled(); }

QString Form1::buttonCaption(LauncherButton id) const { return button(id)->text(); }

// setCurrentRow does not emit itemClicked, so the slot is called directly.
void Form1::clickEntry(int row) {
    listBox_input_files->setCurrentRow(row);
    onListClicked();
}

void Form1::doubleClickEntry(int row) {
    clickEntry(row);
    // Runs the click first, so the summary is shown before the viewer opens.
    onListDoubleClicked();
}

QStringList Form1::listedFiles() const {
    QStringList files;
    for (int i = 0; i < listBox_input_files->count(); ++i)
        files << listBox_input_files->item(i)->text();
    return files;
}

QString Form1::summaryText() const { return textBox_info->toPlainText(); }

void Form1::typeInField(LauncherField id, const QString& text) { field(id)->setText(text); }

QString Form1::fieldText(LauncherField id) const { return field(id)->text(); }

QString Form1::fieldCaption(LauncherField id) const {
    // Finds the label whose buddy is the field and gives an empty string when there is none.
    for (const QLabel* label : findChildren<QLabel*>())
        if (label->buddy() == field(id)) return label->text();
    return {};
}

QString Form1::updateStatusText() const { return programUpDateStatusToolStripMenuItem->text(); }

QColor Form1::updateStatusColor() const {
    // The colour as drawn: the style sheet sets it through the label's palette once polished.
    programUpDateStatusToolStripMenuItem->ensurePolished();
    return programUpDateStatusToolStripMenuItem->palette().color(QPalette::WindowText);
}

void Form1::showMessage(const QString& text, const QString& caption) {
    // Unattended, only the text goes to stderr; the caption is dropped and nothing waits for an
    // answer.
    if (unattended_) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
    box.exec();
}

bool Form1::isORDOVIK(const QString& path) {
    const auto check = checkOrdovikFile(path.toStdString());
    // Both fields are overwritten on every call, so they describe only the last path checked.
    is_jp2 = check.isJp2;
    file_problem = QString::fromStdString(check.problem);
    return check.isOrdovik;
}

Status Form1::extract_xml_header_class(const QString& path) {
    // The head only: a long line's trace headers would hold up the viewer opening after it.
    auto record = readSummaryRecord(path.toStdString());
    if (!record) {
        // On failure the header is reset to default, so no header from an earlier file stays
        // behind.
        jp2 = JPEG2000_SEGY{};
        return Status::failure(record.error());
    }
    jp2 = std::move(*record);
    return {};
}

void Form1::display_sxml_content(const QString& path) {
    const Status read = extract_xml_header_class(path);
    textBox_info->clear();
    if (!read) {
        // The read error takes the summary's place.
        textBox_info->setPlainText(QString::fromStdString(read.error()));
        return;
    }
    const std::string text =
        headerSummaryText(path.toStdString(), jp2, ValueFormat::fromEnvironment());
    textBox_info->setPlainText(QString::fromStdString(text));
}

void Form1::startBackgroundCleanup() {
    const std::filesystem::path dir =
        QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString();
    // The thread gets its own copy of the temp folder path and removes the files that
    // removeStaleTempFiles judges stale at the present time.
    cleanup_ =
        QThread::create([dir] { removeStaleTempFiles(dir, std::chrono::system_clock::now()); });
    // The finished signal arrives in the window's thread, where the label is updated, the flag set
    // and cleanupDone emitted. cleanup_ is kept so the destructor can wait for it.
    connect(cleanup_, &QThread::finished, this, [this] {
        programUpDateStatusToolStripMenuItem->setText(QStringLiteral("Program version is current"));
        programUpDateStatusToolStripMenuItem->setStyleSheet(QStringLiteral("color: green;"));
        cleanupFinished_ = true;
        emit cleanupDone();
    });
    cleanup_->start();
}

bool Form1::handToRegistrationTool(const QString& path) {
    RegistrationTool tool(*settings_);
    // Started means the tool took the file. Missing and FailedToStart each show a message naming
    // the tool's path and return false.
    switch (tool.handOff(path)) {
    case RegistrationTool::HandOff::Started:
        return true;
    case RegistrationTool::HandOff::Missing:
        showMessage(QStringLiteral("Install ") + tool.geopin_tool_path());
        return false;
    case RegistrationTool::HandOff::FailedToStart:
        showMessage(QStringLiteral("Could not start ") + tool.geopin_tool_path() +
                    QStringLiteral(" for ") + path);
        return false;
    }
    return false;
}

// Gives an exit code when the program should end, or nullopt to keep running. unattended_ is set
// first because showMessage and openViewer read it.
std::optional<int> Form1::startUp(const LaunchRequest& request, bool unattended) {
    unattended_ = unattended;
    startBackgroundCleanup();
    if (request.mode == LaunchRequest::Mode::ViewFiles) {
        openFiles(request.paths);
        return std::nullopt;
    }
    const QString path = QString::fromStdString(request.path);

    // An unreadable path ends an unattended run with 1; otherwise the launcher stays up empty.
    if (!canOpenForReading(request.path)) {
        showMessage(QStringLiteral(" Can't open ") + path +
                    QStringLiteral(" : see if another process has located this file "));
        if (unattended) return 1;
        show();
        return std::nullopt;
    }
    if (isORDOVIK(path)) {
        listBox_input_files->addItem(path);
        // The summary and the viewer are both for the first list entry.
        display_sxml_content(listBox_input_files->item(0)->text());
        show();
        ORDOVIK_viewer* viewer = openViewer(listBox_input_files->item(0)->text());
        // Without a screen the frames get the size a viewer has on a full-HD screen.
        if (viewer && unattended) viewer->resize(1824, 638);
        setWindowTitle(QFileInfo(path).fileName());
        // Lets the new viewer and the launcher handle pending events before the batch runs or
        // startUp returns.
        QApplication::processEvents();
        if (request.mode == LaunchRequest::Mode::SnapshotBatch) {
            // A snapshot batch without a viewer ends with 1.
            if (!viewer) return 1;
            return runCommandLineBatch(*viewer, path, request.soundSpeed, request.tracesPerFrame,
                                       this, unattended);
        }
        return std::nullopt;
    }
    // file_problem is checked before is_jp2, so a damaged JP2 file is reported instead of being
    // handed to the tool.
    if (!file_problem.isEmpty()) {
        // A damaged file is not a plain one: it is said so, and not handed on.
        showMessage(file_problem, QStringLiteral("Error"));
        if (unattended) return 1;
        show();
        return std::nullopt;
    }
    if (is_jp2) {
        // A plain JP2 file: the registration tool takes it over and this program ends.
        return handToRegistrationTool(path) ? 0 : 1;
    }
    showMessage(path + QStringLiteral(" is not a valid ordovik file "), QStringLiteral("Error"));
    if (unattended) return 1;
    show();
    return std::nullopt;
}

// The first listed file sets the summary and the title, and each readable Ordovik file opens its
// own viewer. A failed hand-off to the registration tool stops the paths that follow.
void Form1::openFiles(const std::vector<std::string>& paths) {
    show();
    for (const auto& p : paths) {
        const QString path = QString::fromStdString(p);
        if (!canOpenForReading(p)) {
            showMessage(QStringLiteral(" Can't open ") + path +
                        QStringLiteral(" : see if another process has located this file "));
        } else if (isORDOVIK(path)) {
            listBox_input_files->addItem(path);
            if (listBox_input_files->count() == 1) {
                display_sxml_content(path);
                setWindowTitle(QFileInfo(path).fileName());
            }
            openViewer(path);
            QApplication::processEvents();
        } else if (!file_problem.isEmpty()) {
            showMessage(file_problem, QStringLiteral("Error"));
        } else if (is_jp2) {
            if (!handToRegistrationTool(path)) return;
        } else {
            showMessage(path + QStringLiteral(" is not a valid ordovik file "),
                        QStringLiteral("Error"));
        }
    }
}

// Files are only listed here, not opened. A file that is neither Ordovik, damaged nor JP2 is
// skipped without a message.
void Form1::addFiles(const QStringList& files) {
    for (const QString& file : files) {
        if (isORDOVIK(file)) {
            listBox_input_files->addItem(file);
        } else if (!file_problem.isEmpty()) {
            showMessage(file_problem, QStringLiteral("Error"));
        } else if (is_jp2) {
            // Without the tool the remaining files are left alone; the program keeps running so
            // that open viewers lose nothing.
            if (!handToRegistrationTool(file)) return;
        }
    }
}

void Form1::onAddFiles() {
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QStringLiteral("Enter ORDOVIK Files to View"),
                                      QString(), QStringLiteral("JP2 Files (*.jp2)"));
    // A cancelled dialog gives an empty list and nothing happens.
    if (!files.isEmpty()) addFiles(files);
}

// Only the list is cleared; viewers already open stay open.
void Form1::onClearList() { listBox_input_files->clear(); }

ORDOVIK_viewer* Form1::openViewer(const QString& path) {
    // Shown at its own size as soon as it is built: its overview is decoded meanwhile.
    auto opened = ORDOVIK_viewer::open(path, nullptr, ORDOVIK_viewer::OverviewAhead::WhileBuilding);
    // On failure the reason is shown and nullptr is returned, which a snapshot batch turns into
    // exit code 1.
    if (!opened) {
        showMessage(QStringLiteral("Cannot view ") + path + QStringLiteral(": ") +
                        QString::fromStdString(opened.error()),
                    QStringLiteral("Error"));
        return nullptr;
    }
    // The viewer is an independent window that goes when the user closes it.
    ORDOVIK_viewer* viewer = opened->release();
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // Nobody would answer its message boxes: the batch says what the viewer would.
    if (unattended_) viewer->setShowsMessages(false);
    viewer->show();
    return viewer;
}

void Form1::onViewAll() {
    for (int i = 0; i < listBox_input_files->count(); ++i) {
        openViewer(listBox_input_files->item(i)->text());
        // Events are handled between viewers, so each one shows before the next is built.
        QApplication::processEvents();
    }
}

void Form1::onListClicked() {
    const auto* item = listBox_input_files->currentItem();
    if (!item) return;
    const QString path = item->text();
    // Readability is checked on every click, because the file may have been locked after it was
    // listed.
    if (!canOpenForReading(path.toStdString())) {
        showMessage(QStringLiteral(" Can't open ") + path +
                    QStringLiteral(" : see if another process has located this file "));
        return;
    }
    display_sxml_content(path);
}

void Form1::onListDoubleClicked() {
    const auto* item = listBox_input_files->currentItem();
    if (!item) return;
    const QString path = item->text();
    if (!canOpenForReading(path.toStdString())) {
        showMessage(QStringLiteral(" Can't open ") + path +
                    QStringLiteral(" : see if another process has locked this file "));
        return;
    }
    openViewer(path);
}

// Works on every listed file, not only the selected one.
void Form1::onExportSnapshots() { runExportSnapshots(*this, listedFiles()); }

void Form1::onExportNavShp() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Export All to Shape Files"));
    // A cancelled folder dialog gives an empty path and nothing is exported.
    if (folder.isEmpty()) return;
    exportNavShp(folder);
}

NavExportOutcome Form1::exportNavShp(const QString& folder) {
    // The files go into the folder; the program's working directory stays where it was.
    return runExportNavShp(*this, listedFiles(), folder, zoneQuestion_, unattended_);
}

void Form1::closeEvent(QCloseEvent* e) {
    // Closing the launcher ends the program, viewers included; a viewer whose user keeps its
    // unsaved edits (Cancel) keeps the program running.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible()) continue;
        // A viewer with WA_DeleteOnClose is deleted when it closes; the QPointer then becomes
        // null, so the check below never touches a deleted widget.
        QPointer<QWidget> window = w;
        window->close();
        // A window that stays up refused (close() answers true for top-level windows anyway).
        if (window && window->isVisible()) {
            // One refusal keeps the launcher and the program running; windows already closed stay
            // closed.
            e->ignore();
            return;
        }
    }
    e->accept();
    // Quits explicitly, so the program ends even if any windows are still left.
    QApplication::quit();
}

}  // namespace ov
