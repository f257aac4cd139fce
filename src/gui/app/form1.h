#pragma once
#include <QColor>
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "common/status.h"
#include "gui/app/nav_export_batch.h"
#include "model/jpeg2000_segy.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QThread;

namespace ov {

class ORDOVIK_viewer;

// The launcher's buttons.
enum class LauncherButton { AddFiles, ClearList, ViewAll, ExportNavShp, ExportSnapshots };
// The launcher's setting fields, read by the batch operations.
enum class LauncherField {
    MeanSoundSpeed,
    TwtMin,
    TwtMax,
    TracesPerFrame,
    NavExportInterval,
    NavExportSkip
};

// The launcher: the program's first window. It collects Ordovik files in a list, shows the
// header summary of the one clicked, opens a viewer per file, hands plain JP2 files to the
// registration tool and starts the batch snapshots. Its controls are its own: code and tests
// drive it as a user would and read what the user sees.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* initialTitle = "Ordovik Launcher January, 2020";

    // `settings` holds geopin_tool_path; the user's settings when null.
    explicit Form1(QSettings* settings = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up with a command line (the launcher built with arguments). Returns the exit code
    // when the program is to end at once (registration tool started, batch finished); the
    // launcher then is not left open. `unattended` writes messages to stderr instead of
    // showing message boxes (the command-line batch without anyone at the screen).
    std::optional<int> startUp(const LaunchRequest& request, bool unattended = false);

    bool isORDOVIK(const QString& path);
    // Reads what the summary shows of the file's header record into jp2 (readSummaryRecord: its
    // head, without the trace headers); on failure jp2 is emptied and the reader's message comes
    // back.
    Status extract_xml_header_class(const QString& path);
    // The summary of the file's header record in the summary text.
    void display_sxml_content(const QString& path);

    // Lists every Ordovik file and opens a viewer on each (the --open command line).
    void openFiles(const std::vector<std::string>& paths);
    // Adds files as the chooser of "Add Ordovik Files" would.
    void addFiles(const QStringList& files);
    // Opens and shows a viewer for the file (it closes itself for good); shows a message and
    // returns null when it cannot be made.
    ORDOVIK_viewer* openViewer(const QString& path);

    // What the user does and sees. "Add Ordovik Files" opens the file chooser.
    void pressButton(LauncherButton button);
    bool isButtonEnabled(LauncherButton button) const;
    QString buttonCaption(LauncherButton button) const;
    // A single click on a list entry shows its summary; a double click (preceded by a single
    // one) opens a viewer too.
    void clickEntry(int row);
    void doubleClickEntry(int row);
    QStringList listedFiles() const;
    QString summaryText() const;
    void typeInField(LauncherField field, const QString& text);
    QString fieldText(LauncherField field) const;
    QString fieldCaption(LauncherField field) const;
    // The menu bar's version status, set when the start-up clean-up has finished.
    QString updateStatusText() const;
    QColor updateStatusColor() const;

    // "Export Nav Shp" once its folder chooser has answered: the navigation layer of every
    // listed file into `folder`, then the message of what was written and what failed.
    NavExportOutcome exportNavShp(const QString& folder);
    // Who answers the batch's zone question; the zone prompt unless replaced.
    void setZoneQuestion(ZoneQuestion question) { zoneQuestion_ = std::move(question); }

    // The header record (its head) of the file last summarised, and whether the last file tested
    // was a JP2 file (Ordovik or not).
    const JPEG2000_SEGY& record() const { return jp2; }
    bool isJp2() const { return is_jp2; }
    // Why the file last tested can be neither listed nor handed to the registration tool (it
    // cannot be opened, another process is writing it, it is damaged); empty otherwise.
    const QString& fileProblem() const { return file_problem; }

    QSettings& settings() { return *settings_; }
    // True once the start-up clean-up of temporary files has finished.
    bool cleanupFinished() const { return cleanupFinished_; }

signals:
    void cleanupDone();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void buildMenu();
    QLayout* buildButtons();
    QWidget* buildFields();
    void buildSummary();
    QPushButton* button(LauncherButton id) const;
    QLineEdit* field(LauncherField id) const;
    void startBackgroundCleanup();
    void onAddFiles();
    void onClearList();
    void onViewAll();
    void onExportSnapshots();
    void onExportNavShp();
    void onListClicked();
    void onListDoubleClicked();
    // Plain JP2 file to the registration tool; false when the tool is missing (after the
    // "Install " message).
    bool handToRegistrationTool(const QString& path);
    void showMessage(const QString& text, const QString& caption = QString());
    bool unattended_ = false;

    QListWidget* listBox_input_files = nullptr;
    QPlainTextEdit* textBox_info = nullptr;
    QLineEdit* textBoxSS = nullptr;
    QLineEdit* textBoxTwtMin = nullptr;
    QLineEdit* textBoxTwtMax = nullptr;
    QLineEdit* textBoxNTraces = nullptr;
    QLineEdit* textBoxNavExportInterval = nullptr;
    QLineEdit* textBoxNavExportSkip = nullptr;
    QPushButton* button_add_files = nullptr;
    QPushButton* button_clear_list = nullptr;
    QPushButton* button1 = nullptr;
    QPushButton* button_export_all = nullptr;
    QPushButton* button2 = nullptr;
    QLabel* programUpDateStatusToolStripMenuItem = nullptr;

    JPEG2000_SEGY jp2;
    bool is_jp2 = false;
    QString file_problem;

    ZoneQuestion zoneQuestion_ = askZoneWithPrompt;
    QSettings* settings_ = nullptr;
    std::unique_ptr<QSettings> ownSettings_;
    QThread* cleanup_ = nullptr;
    bool cleanupFinished_ = false;
};

}  // namespace ov
