/*
 * Tests the launcher's export of navigation shapefiles. A fixture builds synthetic lines in a
 * temporary folder and lists them in a Form1 that keeps its settings in an ini file there. It
 * replaces the UTM zone prompt with a stub that counts the questions, and reads the written layers
 * back with shapelib to compare shape and record counts and the .prj text. Each test calls
 * exportNavShp on the shapes folder while a MessageCatcher collects the single summary message,
 * then checks the outcome's written, failed, notExported and notes lists against the files on
 * disk. The last test drives askZoneWithPrompt directly under a progress dialog, acting on the
 * prompt from timers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>

#include <shapefil.h>

#include "gui/app/form1.h"
#include "gui/navigation/user_set_utm.h"
#include "message_catcher.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Lines of 600 traces a quarter of a second apart (150 s), in a folder of their own, listed in
// a launcher whose exports go to a folder of their own.
class NavExport : public testing::Test {
protected:
    // Every test gets a fresh folder, and the launcher is built on an ini file inside it, so
    // TearDown can remove everything the test made.
    void SetUp() override {
        dir_ = QString::fromStdString(test::makeTempDir("ordovik-nav-export-"));
        out_ = dir_ + "/shapes";
        QDir().mkpath(out_);
        settings_ = std::make_unique<QSettings>(dir_ + "/settings.ini", QSettings::IniFormat);
        launcher_ = std::make_unique<Form1>(settings_.get());
    }
    void TearDown() override {
        // The launcher holds a raw pointer to settings_, so it is ended first, before the folder
        // under that settings file is removed.
        launcher_.reset();
        QDir(dir_).removeRecursively();
    }

    // Lines are geographic by default and raise no zone question. With `projected`, coordinate
    // units are 1 and the first trace sits at easting 500000, northing 1800000, stepping 2 and 3
    // per trace; the zone test reads these back as the layer's lower bounds.
    QString line(const QString& name, bool projected = false) {
        const QString path = dir_ + "/" + name;
        test::OrdovikFileParams p;
        p.image.width = 600;
        p.image.height = 40;
        if (projected) {
            p.traces.coordinateUnits = 1;
            p.traces.startX = 500000;
            p.traces.startY = 1800000;
            p.traces.stepX = 2;
            p.traces.stepY = 3;
        }
        test::buildOrdovikFile(path.toStdString(), p);
        return path;
    }
    void list(const QStringList& files) {
        launcher_->addFiles(files);
        // The listed order must equal the given order, because the expected outputs and
        // notExported lists below depend on it.
        ASSERT_EQ(launcher_->listedFiles(), files);
    }
    // Answers the zone question with `zone` (empty: cancels it) and counts the questions.
    void answerZone(std::optional<int> zone) {
        // The stub returns the same answer every time it is asked, so a test can tell one question
        // per batch from one per projected line.
        launcher_->setZoneQuestion([this, zone](QWidget*) {
            ++questions_;
            return zone;
        });
    }
    // Base path without extension, since shapelib adds .shp, .shx and .dbf itself.
    QString shapes(const QString& root) const { return out_ + "/" + root + "_nav"; }
    // Shapes and attribute records of a written layer, which GIS programs need equal.
    std::pair<int, int> counts(const QString& root) const {
        const QByteArray base = QFile::encodeName(shapes(root));
        SHPHandle shp = SHPOpen(base.constData(), "rb");
        DBFHandle dbf = DBFOpen(base.constData(), "rb");
        // A count of -1 marks a part of the layer that did not open.
        int n = -1;
        if (shp) SHPGetInfo(shp, &n, nullptr, nullptr, nullptr);
        const int records = dbf ? DBFGetRecordCount(dbf) : -1;
        if (shp) SHPClose(shp);
        if (dbf) DBFClose(dbf);
        return {n, records};
    }
    QByteArray projection(const QString& root) const {
        QFile f(shapes(root) + ".prj");
        // "(none)" tells a missing .prj apart from an empty one, which the zero-zone test expects.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    // Only files, sorted by name, so comparisons use alphabetical order rather than the order they
    // were written in.
    QStringList filesOut() const { return QDir(out_).entryList(QDir::Files, QDir::Name); }

    QString dir_, out_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<Form1> launcher_;
    int questions_ = 0;
};

const QStringList navFiles(const QString& root) {
    QStringList f;
    // Extensions are in alphabetical order to match filesOut; each written layer is these five
    // files.
    for (const char* ext : {".cpg", ".dbf", ".prj", ".shp", ".shx"}) f << root + "_nav" + ext;
    return f;
}

TEST_F(NavExport, GoodLinesAreWrittenAndAnUnreadableOneIsListedWithItsReason) {
    const QString a = line("a.jp2"), b = line("b.jp2"), c = line("c.jp2");
    list({a, b, c});
    // The file is damaged after it was listed.
    QFile broken(b);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a line any more");
    broken.close();
    // The interval is typed with a leading space and is still accepted. 0.5 gives 30 s segments,
    // so a 150 s line becomes 5 shapes.
    launcher_->typeInField(LauncherField::NavExportInterval, " 0.5");
    launcher_->typeInField(LauncherField::NavExportSkip, "10");
    const fs::path cwd = fs::current_path();

    test::MessageCatcher messages;
    const NavExportOutcome outcome = launcher_->exportNavShp(out_);

    // The export must leave the process's working directory as it found it.
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_EQ(filesOut(), navFiles("a") + navFiles("c"));
    // 10 is the five files of a plus the five files of c.
    EXPECT_EQ(outcome.written.size(), 10);
    // Half-minute segments of a line of 150 s, as the launcher's interval asks.
    for (const QString root : {"a", "c"}) {
        SCOPED_TRACE(root.toStdString());
        EXPECT_EQ(counts(root), std::make_pair(5, 5));
        EXPECT_TRUE(projection(root).startsWith("GEOGCS[\"GCS_WGS_1984\""));
    }
    ASSERT_EQ(outcome.failed.size(), 1);
    // Each failure entry starts with the full path and ": ", followed by the reason.
    EXPECT_TRUE(outcome.failed[0].startsWith(b + ": ")) << outcome.failed[0].toStdString();
    EXPECT_EQ(questions_, 0);  // no projected line, no zone question

    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.captions[0], "Export Nav Shp");
    const QString said = messages.texts[0];
    // The summary lists each layer's extensions in the order shp, shx, dbf, cpg, prj, not in the
    // alphabetical order on disk.
    EXPECT_TRUE(said.startsWith("Written into " + out_ +
                                ":\n"
                                "  a_nav.shp, .shx, .dbf, .cpg, .prj\n"
                                "  c_nav.shp, .shx, .dbf, .cpg, .prj\n"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("Not exported:\n  " + outcome.failed[0]));
}

TEST_F(NavExport, FieldsThatAreNotNumbersStopTheBatchBeforeAnythingIsWritten) {
    list({line("a.jp2")});
    struct Case {
        const char *interval, *skip, *named;
    };
    // " 0" fails as an interval, -1 and 1001 fail as skips, and non-numbers fail in either field.
    // The message quotes the text exactly as typed, leading space included.
    for (const Case& c :
         {Case{"thirty", "10", "'thirty'"}, Case{" 0", "10", "' 0'"}, Case{" 30", "-1", "'-1'"},
          Case{" 30", "ten", "'ten'"}, Case{" 30", "1001", "'1001'"}}) {
        SCOPED_TRACE(std::string(c.interval) + " / " + c.skip);
        // The same launcher is reused across cases, so both fields are typed again each time.
        launcher_->typeInField(LauncherField::NavExportInterval, c.interval);
        launcher_->typeInField(LauncherField::NavExportSkip, c.skip);
        test::MessageCatcher messages;
        const NavExportOutcome outcome = launcher_->exportNavShp(out_);
        EXPECT_TRUE(outcome.written.isEmpty());
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts[0].contains(c.named)) << messages.texts[0].toStdString();
    }
    // After all five refusals, not a single file has been written.
    EXPECT_TRUE(filesOut().isEmpty());
}

TEST_F(NavExport, CancellingStopsAfterTheLineInHandAndSaysWhatWasNotTried) {
    const QString a = line("a.jp2"), b = line("b.jp2"), c = line("c.jp2");
    list({a, b, c});
    // Press "Cancel" as soon as the first line is done.
    QTimer canceller;
    // The timer fires each time the event loop runs during the export. It cancels only once the
    // progress value reaches 1, that is, after line a is done.
    QObject::connect(&canceller, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible() && p->value() >= 1)
                p->cancel();
    });
    canceller.start(0);
    test::MessageCatcher messages;
    const NavExportOutcome outcome = launcher_->exportNavShp(out_);
    canceller.stop();

    EXPECT_EQ(filesOut(), navFiles("a"));  // whole, and nothing of the others
    // Equal shape and record counts show that a's layer was finished, not cut off by the cancel.
    EXPECT_EQ(counts("a").first, counts("a").second);
    EXPECT_EQ(outcome.notExported, (QStringList{b, c}));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(
        messages.texts[0].contains("The export was cancelled. Not tried:\n  " + b + "\n  " + c))
        << messages.texts[0].toStdString();
}

TEST_F(NavExport, ProjectedLinesAskTheZoneOnceAndAreWrittenInIt) {
    const QString geo = line("geo.jp2"), p1 = line("p1.jp2", true), p2 = line("p2.jp2", true);
    list({geo, p1, p2});
    // One answer of 15 serves both projected lines, while geo keeps its geographic system.
    answerZone(15);
    test::MessageCatcher messages;
    const NavExportOutcome outcome = launcher_->exportNavShp(out_);

    EXPECT_EQ(questions_, 1);
    EXPECT_TRUE(outcome.failed.isEmpty()) << outcome.failed.join('\n').toStdString();
    EXPECT_EQ(filesOut(), navFiles("geo") + navFiles("p1") + navFiles("p2"));
    EXPECT_TRUE(projection("geo").startsWith("GEOGCS[\"GCS_WGS_1984\""));
    for (const QString root : {"p1", "p2"}) {
        SCOPED_TRACE(root.toStdString());
        EXPECT_TRUE(projection(root).startsWith("PROJCS[\"WGS_1984_UTM_Zone_15N\""))
            << projection(root).toStdString();
        // The binding named `shapes` hides the member function, hence `this->shapes` below.
        const auto [shapes, records] = counts(root);
        EXPECT_EQ(shapes, records);
        // Eastings and northings as stored, not degrees.
        SHPHandle shp = SHPOpen(QFile::encodeName(this->shapes(root)).constData(), "rb");
        ASSERT_TRUE(shp);
        double lo[4], hi[4];
        // SHPGetInfo fills the minimum and maximum bounds as x, y, z, m, so index 0 is the easting
        // and index 1 the northing.
        SHPGetInfo(shp, nullptr, nullptr, lo, hi);
        SHPClose(shp);
        EXPECT_NEAR(lo[0], 500000, 1);
        EXPECT_NEAR(lo[1], 1800000, 1);
    }
}

TEST_F(NavExport, ACancelledZoneQuestionStopsAtThatLineAndKeepsWhatWasWritten) {
    const QString geo = line("geo.jp2"), p1 = line("p1.jp2", true), last = line("last.jp2");
    list({geo, p1, last});
    // Cancelling at p1 also leaves `last` unexported even though it is geographic; the batch stops
    // there, and geo, written earlier, is kept.
    answerZone(std::nullopt);
    test::MessageCatcher messages;
    const NavExportOutcome outcome = launcher_->exportNavShp(out_);

    EXPECT_EQ(questions_, 1);
    EXPECT_EQ(filesOut(), navFiles("geo"));
    EXPECT_EQ(outcome.notExported, (QStringList{p1, last}));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains("no UTM zone was given for p1.jp2"))
        << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.texts[0].contains("\n  geo_nav.shp, .shx, .dbf, .cpg, .prj"));
}

// "Continue" with the zone left at 0: the line is written without a coordinate system, that is
// said, and the next projected line asks again.
TEST_F(NavExport, AZoneLeftAtZeroIsAskedAgainAndTheLinesAreSaidToLackACoordinateSystem) {
    const QString p1 = line("p1.jp2", true), p2 = line("p2.jp2", true);
    list({p1, p2});
    // A zone of 0 is a "Continue" with no zone, so each projected line asks again, making two
    // questions.
    answerZone(0);
    test::MessageCatcher messages;
    const NavExportOutcome outcome = launcher_->exportNavShp(out_);

    EXPECT_EQ(questions_, 2);
    EXPECT_EQ(filesOut(), navFiles("p1") + navFiles("p2"));
    // The .prj file is still written, as navFiles shows, but it is empty, so projection gives ""
    // rather than "(none)".
    EXPECT_EQ(projection("p1"), "");
    ASSERT_EQ(outcome.notes.size(), 2);
    EXPECT_TRUE(outcome.notes[0].startsWith("p1.jp2: No UTM zone is set"))
        << outcome.notes[0].toStdString();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains("Notes:\n  " + outcome.notes[0]));
}

// The prompt the batch asks with: "Continue" or Return answers the zone; Escape, or cancelling the batch
// while it is up, answers none.
TEST(NavExportZonePrompt, ContinueAnswersTheZoneAndEscapeOrCancellingTheBatchAnswersNone) {
    // The prompt is looked up as a child of this dialog, and askZoneWithPrompt blocks until it is
    // answered. The 20 ms single shots therefore fire while each call is waiting.
    QProgressDialog progress("Export Nav Shp", "Cancel", 0, 3);
    progress.show();
    auto whenShown = [&progress](std::function<void(UserSetUTM&)> act) {
        QTimer::singleShot(20, &progress, [&progress, act] {
            UserSetUTM* prompt = progress.findChild<UserSetUTM*>();
            ASSERT_TRUE(prompt && prompt->isVisible());
            act(*prompt);
        });
    };
    whenShown([](UserSetUTM& p) {
        // A negative zone comes back unchanged.
        p.setZone(-20);
        p.pressContinue();
    });
    EXPECT_EQ(askZoneWithPrompt(&progress), std::optional<int>(-20));
    whenShown([](UserSetUTM& p) {
        QSpinBox* field = p.findChild<QSpinBox*>();
        ASSERT_TRUE(field);
        // Typing into the spin box and pressing Return answers with the typed value, -3, just as
        // "Continue" does.
        QTest::keyClicks(field, "-3");
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(askZoneWithPrompt(&progress), std::optional<int>(-3));
    whenShown([](UserSetUTM& p) {
        p.setZone(31);
        // The zone set before Escape is discarded, and the answer is none.
        QTest::keyClick(&p, Qt::Key_Escape);
    });
    EXPECT_EQ(askZoneWithPrompt(&progress), std::nullopt);
    whenShown([&progress](UserSetUTM&) {
        // Clicking the progress dialog's own Cancel while the prompt is up also answers none.
        for (QPushButton* b : progress.findChildren<QPushButton*>())
            if (b->text() == "Cancel") b->click();
    });
    EXPECT_EQ(askZoneWithPrompt(&progress), std::nullopt);
}

}  // namespace
}  // namespace ov
