/*
 * GUI tests for the launcher window Form1: its captions and initial texts, start-up with a file
 * named on the command line, adding files through the chooser path, an entry's summary, opening
 * viewers and closing with unsaved edits. Files made by the test builder are listed, while plain
 * JP2 images are handed to the external registration tool whose path RegistrationTool keeps in
 * QSettings. Other files and damaged files are refused with an error message. Each test gets a
 * temporary folder with its own INI settings, MessageCatcher records message boxes instead of
 * showing them, and waitFor polls until background work is done.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <filesystem>
#include <fstream>
#include <optional>

#include "gui/app/form1.h"
#include "gui/app/registration_tool.h"
#include "gui/interpretation/digitizer.h"
#include "gui/viewer/ordovik_viewer.h"
#include "message_catcher.h"
#include "support/hostile_files.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

using test::MessageCatcher;
using test::waitFor;

// The temporary folder is removed with the fixture, and the settings file inside it means each
// test starts from default settings.
struct Fixture {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    QString path(const QString& name) const { return dir.filePath(name); }

    // A stand-in registration tool that writes its arguments, one per line, to a file.
    QString standInTool() {
        const QString tool = path("geopin");
        const QString log = path("geopin.args");
        QFile f(tool);
        f.open(QIODevice::WriteOnly);
        // printf '%s\n' over "$@" keeps an argument with blanks on one line. The log path sits in
        // single quotes, so the temporary folder's path is taken as it stands.
        f.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log + "'\n")
                    .toUtf8());
        f.close();
        // The owner's execute bit is added, as the script cannot be started without it.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        RegistrationTool(settings).setPath(tool);
        return log;
    }
    QString plainJp2() {
        // The blank in the name checks that the path reaches the tool as one argument.
        const QString p = path("plain image.jp2");
        test::OrdovikFileParams params;
        // Built without the sxml box, so the launcher treats the file as a plain JP2 image.
        params.withSxml = false;
        test::buildOrdovikFile(p.toStdString(), params);
        return p;
    }
    QString ordovikFile(const char* name = "line.jp2") {
        const QString p = path(name);
        test::buildOrdovikFile(p.toStdString());
        return p;
    }
};

QString readAll(const QString& path) {
    QFile f(path);
    // Gives an empty string while the log is missing, so waitFor keeps polling until the tool has
    // written it.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Launcher, ShowsEveryControlWithItsCaptionAndInitialText) {
    Fixture fx;
    Form1 w(&fx.settings);
    // Captions and initial texts are compared exactly, including a leading blank in one field.
    EXPECT_EQ(w.windowTitle(), "Ordovik Launcher January, 2020");
    using B = LauncherButton;
    EXPECT_EQ(w.buttonCaption(B::AddFiles), "Add Ordovik Files");
    EXPECT_EQ(w.buttonCaption(B::ClearList), "Clear List");
    EXPECT_EQ(w.buttonCaption(B::ViewAll), "View All");
    EXPECT_EQ(w.buttonCaption(B::ExportNavShp), "Export Nav Shp");
    EXPECT_EQ(w.buttonCaption(B::ExportSnapshots), "Export SShots");
    EXPECT_TRUE(w.isButtonEnabled(B::ExportNavShp));
    EXPECT_TRUE(w.isButtonEnabled(B::ExportSnapshots));
    using F = LauncherField;
    // Each field's caption and starting text; the two TWT fields start empty.
    const std::vector<std::tuple<F, const char*, const char*>> fields = {
        {F::MeanSoundSpeed, "Mean Sound Speed", "1500"},
        {F::TwtMin, "Min TWT (msec)", ""},
        {F::TwtMax, "Max TWT (msec)", ""},
        {F::TracesPerFrame, "Number of Traces Per Frame", "10000"},
        {F::NavExportInterval, "Nav Export Interval (min)", " 30"},
        {F::NavExportSkip, "Nav Export Skip ", "10"},
    };
    for (const auto& [field, caption, text] : fields) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(w.fieldCaption(field), caption);
        EXPECT_EQ(w.fieldText(field), text);
    }
    QStringList config;
    for (auto* menu : w.menuBar()->findChildren<QMenu*>())
        if (menu->title() == "Config")
            for (auto* a : menu->actions()) config << a->text();
    EXPECT_EQ(config, (QStringList{"Mean Sound Speed", "twt min", "twt max"}));
    // The summary is read, not edited, and its long lines scroll rather than wrap.
    const auto* summary = w.findChild<QPlainTextEdit*>("textBox_info");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(summary->isReadOnly());
}

TEST(Launcher, StartedWithoutArgumentsKeepsTheUpdateStatusText) {
    Fixture fx;
    Form1 w(&fx.settings);
    w.show();
    QApplication::processEvents();
    // Without a start-up request the update status keeps its caption, and the temporary-folder
    // cleanup is not started.
    EXPECT_EQ(w.updateStatusText(), "Program UpDate Status");
    EXPECT_NE(w.updateStatusColor(), QColor("green"));
    EXPECT_FALSE(w.cleanupFinished());
}

TEST(Launcher, StartedWithANonJp2FileNamesItAndStaysOpenWithAnEmptyList) {
    Fixture fx;
    const QString notes = fx.path("notes.txt");
    std::ofstream(notes.toStdString()) << "not an image";
    Form1 w(&fx.settings);
    MessageCatcher messages;
    LaunchRequest r;
    r.mode = LaunchRequest::Mode::ViewFile;
    r.path = notes.toStdString();
    // An empty optional from startUp means the launcher keeps running; a value is the exit code.
    EXPECT_FALSE(w.startUp(r).has_value());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], notes + " is not a valid ordovik file ");
    EXPECT_EQ(messages.captions[0], "Error");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.listedFiles().isEmpty());
    EXPECT_TRUE(w.summaryText().isEmpty());
    // The start-up with a file cleans the temporary folder and then reports the version.
    ASSERT_TRUE(waitFor([&] { return w.cleanupFinished(); }));
    EXPECT_EQ(w.updateStatusText(), "Program version is current");
    EXPECT_EQ(w.updateStatusColor(), QColor("green"));
}

TEST(Launcher, StartedWithAMissingFileSaysItCannotOpenIt) {
    Fixture fx;
    Form1 w(&fx.settings);
    MessageCatcher messages;
    LaunchRequest r;
    r.mode = LaunchRequest::Mode::ViewFile;
    r.path = fx.path("gone.jp2").toStdString();
    EXPECT_FALSE(w.startUp(r).has_value());
    ASSERT_EQ(messages.texts.size(), 1);
    // The exact message text, blanks included, is compared.
    EXPECT_EQ(messages.texts[0], " Can't open " + fx.path("gone.jp2") +
                                     " : see if another process has located this file ");
}

TEST(Launcher, HandsAPlainJp2FileToTheRegistrationToolAndEnds) {
    Fixture fx;
    const QString log = fx.standInTool();
    const QString image = fx.plainJp2();
    Form1 w(&fx.settings);
    LaunchRequest r;
    r.mode = LaunchRequest::Mode::ViewFile;
    r.path = image.toStdString();
    // A plain JP2 file ends the launcher with exit code 0 without showing the window, after
    // starting the tool.
    EXPECT_EQ(w.startUp(r), 0);
    EXPECT_FALSE(w.isVisible());
    // The log ends with a newline only once printf has written the whole argument.
    ASSERT_TRUE(waitFor([&] { return readAll(log).endsWith('\n'); }));
    // One argument, the path, blanks and all: no shell splits or interprets it.
    EXPECT_EQ(readAll(log), image + "\n");
}

// Cut inside its codestream, an Ordovik file has no sxml box left; it is still no plain JP2
// file: the launcher says it cannot be read and hands nothing to the registration tool.
TEST(Launcher, ADamagedOrdovikFileIsSaidUnreadableAndNotHandedToTheRegistrationTool) {
    Fixture fx;
    const QString log = fx.standInTool();
    const QString cut = fx.path("cut line.jp2");
    test::writeHostileFile("cut-in-codestream.jp2", cut.toStdString());
    // The same file is tried through addFiles, through startUp, and through startUp marked
    // unattended.
    for (const char* how : {"command line", "chooser", "command line, unattended"}) {
        SCOPED_TRACE(how);
        Form1 w(&fx.settings);
        MessageCatcher messages;
        const std::string way = how;
        if (way == "chooser") {
            w.addFiles({cut});
        } else {
            LaunchRequest r;
            r.mode = LaunchRequest::Mode::ViewFile;
            r.path = cut.toStdString();
            const bool unattended = way != "command line";
            // Unattended, the launcher returns exit code 1 and shows no message; attended, it
            // stays running and shows one error.
            EXPECT_EQ(w.startUp(r, unattended), unattended ? std::optional<int>(1) : std::nullopt);
        }
        EXPECT_TRUE(w.listedFiles().isEmpty());
        if (way != "command line, unattended") {
            ASSERT_EQ(messages.texts.size(), 1);
            EXPECT_TRUE(messages.texts[0].startsWith(cut + ": cannot be read: the box \"jp2c\""))
                << messages.texts[0].toStdString();
            EXPECT_EQ(messages.captions[0], "Error");
        }
    }
    // Waits so that a tool started by mistake would have time to write its log before the check.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(log)) << "the registration tool was started";
}

TEST(Launcher, HandsARealPlainJp2FileToTheRegistrationTool) {
    const std::string data = test::sharedDataDir();
    // The test needs an image from a shared data folder and is skipped without it.
    if (data.empty()) GTEST_SKIP() << "../shared/data is absent";
    Fixture fx;
    const QString log = fx.standInTool();
    const QString image = QString::fromStdString(data + "/jp2/openJPEG15.jp2");
    Form1 w(&fx.settings);
    // isJp2 takes no argument; here it is asked right after isORDOVIK(image) and is expected to be
    // true.
    EXPECT_FALSE(w.isORDOVIK(image));
    EXPECT_TRUE(w.isJp2());
    w.addFiles({image});
    // The plain image is handed to the tool and not listed.
    EXPECT_TRUE(w.listedFiles().isEmpty());
    ASSERT_TRUE(waitFor([&] { return readAll(log).endsWith('\n'); }));
    EXPECT_EQ(readAll(log), image + "\n");
}

TEST(Launcher, WithoutTheRegistrationToolSaysWhereToInstallIt) {
    Fixture fx;
    // Points the tool setting at a path that does not exist.
    RegistrationTool(fx.settings).setPath(fx.path("no-such-geopin"));
    const QString image = fx.plainJp2();
    Form1 w(&fx.settings);
    MessageCatcher messages;
    LaunchRequest r;
    r.mode = LaunchRequest::Mode::ViewFile;
    r.path = image.toStdString();
    // With no tool to start, startUp returns exit code 1 and names the configured path in an
    // Install message.
    EXPECT_EQ(w.startUp(r), 1);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Install " + fx.path("no-such-geopin"));
}

TEST(Launcher, TheToolSettingDefaultsToTheInstallLocation) {
    Fixture fx;
    EXPECT_EQ(RegistrationTool(fx.settings).geopin_tool_path(), "/usr/local/bin/geopin");
    // setPath writes to the INI file; a new QSettings on the same file reads the value back.
    RegistrationTool(fx.settings).setPath("/opt/geopin/bin/geopin");
    QSettings again(fx.path("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(RegistrationTool(again).geopin_tool_path(), "/opt/geopin/bin/geopin");
}

TEST(Launcher, AddingFilesListsOrdovikFilesTwiceAndSkipsOthers) {
    Fixture fx;
    const QString log = fx.standInTool();
    const QString line = fx.ordovikFile();
    const QString image = fx.plainJp2();
    const QString notes = fx.path("notes.txt");
    std::ofstream(notes.toStdString()) << "x";
    Form1 w(&fx.settings);
    // A file from the builder is listed each time it is given, duplicates included; the text file
    // is skipped and the plain image goes to the tool.
    w.addFiles({line, notes, image, line});
    EXPECT_EQ(w.listedFiles(), (QStringList{line, line}));
    ASSERT_TRUE(waitFor([&] { return readAll(log).endsWith('\n'); }));
    EXPECT_EQ(readAll(log), image + "\n");
    w.pressButton(LauncherButton::ClearList);
    EXPECT_TRUE(w.listedFiles().isEmpty());
}

TEST(Launcher, AddingOrdovikFilesWorksWithoutTheTool) {
    Fixture fx;
    RegistrationTool(fx.settings).setPath(fx.path("no-such-geopin"));
    const QString line = fx.ordovikFile();
    Form1 w(&fx.settings);
    MessageCatcher messages;
    // Given a file from the builder, then a plain image, then the same file again, with no tool
    // installed.
    w.addFiles({line, fx.plainJp2(), line});
    // The plain file stops the rest with the "Install " message; the program keeps running.
    EXPECT_EQ(w.listedFiles(), QStringList{line});
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Install " + fx.path("no-such-geopin"));
}

TEST(Launcher, ClickingAnEntryShowsItsTwentyFiveLineSummaryAndDoubleClickingOpensItsViewer) {
    Fixture fx;
    const QString line = fx.ordovikFile();
    Form1 w(&fx.settings);
    w.addFiles({line});
    // Clicking an entry reads its record and fills the summary; the tabs and blanks in the
    // expected lines are part of the text.
    w.clickEntry(0);
    const QString text = w.summaryText();
    EXPECT_TRUE(text.startsWith("SGY/JP2 File Name      :  \t\t\t" + line)) << text.toStdString();
    // The summary has 24 newlines, so 25 lines.
    EXPECT_EQ(text.count('\n') + 1, 25);
    EXPECT_NE(text.indexOf("Number of Traces        : \t\t\t64"), -1);
    EXPECT_EQ(w.record().FileInfo->bounding_box->number_of_traces, 64u);
    // The summary needs none of the trace headers: the launcher reads the head of the record
    // only, so that a long line's viewer is not held up behind them.
    EXPECT_LE(w.record().FileInfo->input_file_contents->segy_contents->binary_trace.size(), 1u);

    // A double click opens the entry's viewer.
    w.doubleClickEntry(0);
    QPointer<ORDOVIK_viewer> viewer;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<ORDOVIK_viewer*>(top); v && v->isVisible()) viewer = v;
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->windowTitle(), "line.jp2");
    EXPECT_EQ(viewer->filePath(), line);
    // The viewer is the user's to close, and goes for good when closed.
    viewer->close();
    // QPointer becomes null once the viewer is deleted, which shows that closing destroys it.
    ASSERT_TRUE(waitFor([&] { return viewer.isNull(); }));
}

TEST(Launcher, ClosingItAsksEachViewerWithUnsavedEditsAndCancelKeepsTheProgramRunning) {
    Fixture fx;
    const QString line = fx.ordovikFile("edited.jp2");
    Form1 w(&fx.settings);
    w.show();
    // openViewer returns the viewer it opened, held by a QPointer so that a deletion would show up
    // as null.
    QPointer<ORDOVIK_viewer> viewer = w.openViewer(line);
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(w.isVisible());
    // The digitizer comes with the trace headers (and the automatic bottom pick they give).
    digitizer& d = viewer->digitizerWindow();
    const std::size_t horizons = viewer->document().horizons().size();
    // Adding a horizon is an unsaved edit, so closing the launcher asks about this viewer.
    d.AddHorizon();
    {
        // While this catcher is in scope, each question is answered with Cancel; the single
        // question shows one viewer was asked.
        test::MessageCatcher cancel(QMessageBox::Cancel);
        // A cancelled question makes close return false, and the launcher, the viewer and the new
        // horizon all stay.
        EXPECT_FALSE(w.close());
        EXPECT_EQ(cancel.texts.size(), 1);
    }
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->document().horizons().size(), horizons + 1);
    // Leave without ending the test program (an accepted close quits the application).
    viewer->undoStack().setClean();
    viewer->close();
}

}  // namespace
}  // namespace ov
