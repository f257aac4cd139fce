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
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "gui/app/form1.h"
#include "gui/app/registration_tool.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

// Answers the next message box the code under test shows, keeping its caption and text.
class MessageCatcher : public QObject {
public:
    MessageCatcher() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                captions << box->windowTitle();
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start(10);
    }
    QStringList captions;
    QStringList texts;

private:
    QTimer timer_;
};

bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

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
        f.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log + "'\n")
                    .toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        RegistrationTool(settings).setPath(tool);
        return log;
    }
    QString plainJp2() {
        const QString p = path("plain image.jp2");
        test::OrdovikFileParams params;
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
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Launcher, ShowsEveryControlWithItsCaptionAndInitialText) {
    Fixture fx;
    Form1 w(&fx.settings);
    EXPECT_EQ(w.windowTitle(), "Ordovik Launcher January, 2020");
    EXPECT_EQ(w.button_add_files->text(), "Add Ordovik Files");
    EXPECT_EQ(w.button_clear_list->text(), "Clear List");
    EXPECT_EQ(w.button1->text(), "View All");
    EXPECT_EQ(w.button_export_all->text(), "Export Nav Shp");
    EXPECT_EQ(w.button2->text(), "Export SShots");
    EXPECT_EQ(w.textBoxSS->text(), "1500");
    EXPECT_EQ(w.textBoxTwtMin->text(), "");
    EXPECT_EQ(w.textBoxTwtMax->text(), "");
    EXPECT_EQ(w.textBoxNTraces->text(), "10000");
    EXPECT_EQ(w.textBoxNavExportInterval->text(), " 30");
    EXPECT_EQ(w.textBoxNavExportSkip->text(), "10");
    QStringList captions;
    for (auto* label : w.findChildren<QLabel*>())
        if (label->buddy()) captions << label->text();
    EXPECT_EQ(captions, (QStringList{"Mean Sound Speed", "Min TWT (msec)", "Max TWT (msec)",
                                     "Number of Traces Per Frame", "Nav Export Interval (min)",
                                     "Nav Export Skip "}));
    QStringList config;
    for (auto* menu : w.menuBar()->findChildren<QMenu*>())
        if (menu->title() == "Config")
            for (auto* a : menu->actions()) config << a->text();
    EXPECT_EQ(config, (QStringList{"Mean Sound Speed", "twt min", "twt max"}));
    EXPECT_EQ(w.textBox_info->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(w.textBox_info->isReadOnly());
}

TEST(Launcher, StartedWithoutArgumentsKeepsTheUpdateStatusText) {
    Fixture fx;
    Form1 w(&fx.settings);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.programUpDateStatusToolStripMenuItem->text(), "Program UpDate Status");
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
    EXPECT_FALSE(w.startUp(r).has_value());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], notes + " is not a valid ordovik file ");
    EXPECT_EQ(messages.captions[0], "Error");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.listBox_input_files->count(), 0);
    EXPECT_TRUE(w.textBox_info->toPlainText().isEmpty());
    // The start-up with a file cleans the temporary folder and then reports the version.
    ASSERT_TRUE(waitFor([&] { return w.cleanupFinished(); }));
    EXPECT_EQ(w.programUpDateStatusToolStripMenuItem->text(), "Program version is current");
    EXPECT_NE(w.programUpDateStatusToolStripMenuItem->styleSheet().indexOf("green"), -1);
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
    EXPECT_EQ(w.startUp(r), 0);
    EXPECT_FALSE(w.isVisible());
    ASSERT_TRUE(waitFor([&] { return readAll(log).endsWith('\n'); }));
    // One argument, the path, blanks and all: no shell splits or interprets it.
    EXPECT_EQ(readAll(log), image + "\n");
}

TEST(Launcher, HandsARealPlainJp2FileToTheRegistrationTool) {
    const std::string data = test::sharedDataDir();
    if (data.empty()) GTEST_SKIP() << "../shared/data is absent";
    Fixture fx;
    const QString log = fx.standInTool();
    const QString image = QString::fromStdString(data + "/jp2/openJPEG15.jp2");
    Form1 w(&fx.settings);
    EXPECT_FALSE(w.isORDOVIK(image));
    EXPECT_TRUE(w.is_jp2);
    w.addFiles({image});
    EXPECT_EQ(w.listBox_input_files->count(), 0);
    ASSERT_TRUE(waitFor([&] { return readAll(log).endsWith('\n'); }));
    EXPECT_EQ(readAll(log), image + "\n");
}

TEST(Launcher, WithoutTheRegistrationToolSaysWhereToInstallIt) {
    Fixture fx;
    RegistrationTool(fx.settings).setPath(fx.path("no-such-geopin"));
    const QString image = fx.plainJp2();
    Form1 w(&fx.settings);
    MessageCatcher messages;
    LaunchRequest r;
    r.mode = LaunchRequest::Mode::ViewFile;
    r.path = image.toStdString();
    EXPECT_EQ(w.startUp(r), 1);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Install " + fx.path("no-such-geopin"));
}

TEST(Launcher, TheToolSettingDefaultsToTheInstallLocation) {
    Fixture fx;
    EXPECT_EQ(RegistrationTool(fx.settings).geopin_tool_path(), "/usr/local/bin/geopin");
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
    w.addFiles({line, notes, image, line});
    ASSERT_EQ(w.listBox_input_files->count(), 2);
    EXPECT_EQ(w.listBox_input_files->item(0)->text(), line);
    EXPECT_EQ(w.listBox_input_files->item(1)->text(), line);
    ASSERT_TRUE(waitFor([&] { return readAll(log).endsWith('\n'); }));
    EXPECT_EQ(readAll(log), image + "\n");
    w.button_clear_list->click();
    EXPECT_EQ(w.listBox_input_files->count(), 0);
}

TEST(Launcher, AddingOrdovikFilesWorksWithoutTheTool) {
    Fixture fx;
    RegistrationTool(fx.settings).setPath(fx.path("no-such-geopin"));
    const QString line = fx.ordovikFile();
    Form1 w(&fx.settings);
    MessageCatcher messages;
    w.addFiles({line, fx.plainJp2(), line});
    // The plain file stops the rest with the "Install " message; the program keeps running.
    EXPECT_EQ(w.listBox_input_files->count(), 1);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Install " + fx.path("no-such-geopin"));
}

TEST(Launcher, ClickingAnEntryShowsItsTwentyFiveLineSummary) {
    Fixture fx;
    const QString line = fx.ordovikFile();
    Form1 w(&fx.settings);
    w.addFiles({line});
    w.listBox_input_files->setCurrentRow(0);
    emit w.listBox_input_files->itemClicked(w.listBox_input_files->item(0));
    const QString text = w.textBox_info->toPlainText();
    EXPECT_TRUE(text.startsWith("SGY/JP2 File Name      :  \t\t\t" + line)) << text.toStdString();
    EXPECT_EQ(text.count('\n') + 1, 25);
    EXPECT_NE(text.indexOf("Number of Traces        : \t\t\t64"), -1);
    EXPECT_EQ(w.jp2.FileInfo->bounding_box->number_of_traces, 64u);
}

}  // namespace
}  // namespace ov
