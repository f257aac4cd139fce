// The navigation view, the navigation import and the zone prompt, driven as a user would: the
// viewer's "Nav" button, "Import Nav", loading a navigation file, inserting it, and what the
// viewer, its readout and the navigation view show afterwards.
#include <gtest/gtest.h>

#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "container/header_record_reader.h"
#include "container/jpeg2000_manage.h"
#include "gui/chart/chart.h"
#include "gui/navigation/clean_nav.h"
#include "gui/navigation/import_navigation.h"
#include "gui/navigation/user_set_utm.h"
#include "interpretation/horizon_loading.h"
#include "interpretation/horizon_saving.h"
#include "message_catcher.h"
#include "navigation/navigation_store.h"
#include "viewer_fixture.h"

namespace fs = std::filesystem;

namespace ov {

namespace {

// The builder's line: 600 traces every 250 ms from 2018 day 71 13:56:40. The navigation file
// has a fix every 2 s from 13:56:38 on a straight track, s seconds after that time at
// latitude 16.3 + 1e-4 s and longitude -91.4 + 5e-5 s, so that every trace's position is known
// exactly; one line in the middle (line 12) is damaged.
double latAt(double s) { return 16.3 + 1e-4 * s; }
// The track is straight and uniform. For example, at s = 10 the position is latitude 16.301 and
// longitude -91.3995, so any trace's position can be found by putting its seconds into these two
// functions.
double lonAt(double s) { return -91.4 + 5e-5 * s; }
// Trace 0 falls 2 s after the first fix, and each later trace 0.25 s after the one before. Trace
// 300 is at s = 77 and trace 599 at s = 151.75, both inside the fixes' range of 0 to 170 s.
double traceSeconds(std::size_t trace) { return 2 + 0.25 * static_cast<double>(trace); }

// Builds the navigation file: a header line, then a fix every 2 s for s = 0 to 170 (86 fixes). The
// geographic form has comma-separated fields with the time as one hh:mm:ss field; the projected
// form has space-separated fields with easting 500000 + 2s and northing 1800000 + 3s.
std::string navigationText(bool projected = false) {
    std::string text =
        projected ? "year jday hr min sec easting northing\n" : "year,jday,hr,min,sec,lat,lon\n";
    char line[160];
    for (int s = 0; s <= 170; s += 2) {
        // t counts seconds from 13:56:00, so minutes are 56 + t / 60 and seconds t % 60. For
        // example, s = 22 gives t = 60 and the time 13:57:00; the last fix, s = 170, gives
        // 13:59:28.
        const int t = 38 + s;
        if (projected)
            std::snprintf(line, sizeof line, "2018 71 13 %02d %02d %.3f %.3f\n", 56 + t / 60,
                          t % 60, 500000.0 + 2.0 * s, 1800000.0 + 3.0 * s);
        else
            std::snprintf(line, sizeof line, "2018,71,13:%02d:%02d,%.6f,%.6f\n", 56 + t / 60,
                          t % 60, latAt(s), lonAt(s));
        text += line;
        if (s == 18) text += "2018,71,13:57:xx,16.3,-91.4\n";
    }
    return text;
}

// Writes the text byte for byte in binary mode. The temporary stream is closed at the end of its
// statement, so the file is complete before its path is returned.
std::string writeNavigation(const std::string& dir, const std::string& name,
                            const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Bytes before and after the header box: the import must leave them as they are.
struct OtherBytes {
    // head holds the bytes before the "sxml" box and tail the bytes after its end.
    std::string head, tail;
    friend bool operator==(const OtherBytes&, const OtherBytes&) = default;
};
// Finds the "sxml" box's position and length with the container walker; if there are several, the
// last one is used. A file that cannot be opened gives two empty strings. A file with no such box
// gives an empty head and the whole file as tail.
OtherBytes otherBytes(const std::string& path) {
    JPEG2000_Manage walker;
    if (!walker.open(path)) return {};
    std::uint32_t start = 0, end = 0;
    for (const jp2_box_data& b : walker.get_box_data())
        if (b.box_label == "sxml") start = b.position, end = b.position + b.box_length;
    walker.close();
    const std::string bytes = test::readFile(path);
    return {bytes.substr(0, start), bytes.substr(end)};
}

// A fresh line with a stored interpretation, and a foreign box after it unless the test says.
std::string freshLine(const std::string& dir, bool foreignBoxAfter = true) {
    // 600 columns give 600 traces, the count the insert must write; hxml is emplaced so the line
    // carries a stored interpretation box.
    test::OrdovikFileParams p;
    p.image.width = 600;
    p.image.height = 100;
    p.image.levels = 4;
    p.hxml.emplace();
    if (foreignBoxAfter) p.trailingBoxes = {{"uuid", "a box of another program"}};
    // The two kinds get different names, so a plain line can be built beside the default one in
    // the same directory.
    const std::string path = dir + (foreignBoxAfter ? "/line.jp2" : "/plain-line.jp2");
    test::buildOrdovikFile(path, p);
    return path;
}

// Each test works in its own temporary directory holding the line, and TearDown removes it with
// everything the test wrote there.
class NavigationWindows : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::makeTempDir("ordovik-nav-windows-");
        file_ = freshLine(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_, file_;
};

}  // namespace

TEST_F(NavigationWindows, NavButtonShowsTheStoreAgainstTraceIndexAndImportNavToggles) {
    test::ShownViewer v(file_);
    ASSERT_TRUE(v->isButtonEnabled(ViewerButton::Nav));
    cleanNav& nav = v->navigationWindow();
    EXPECT_FALSE(nav.isVisible());
    v->pressButton(ViewerButton::Nav);
    ASSERT_TRUE(nav.isVisible());
    EXPECT_EQ(nav.menuCaptions(), QStringList({"Import Nav", "Process Nav", "Refresh"}));
    EXPECT_EQ(nav.processNavItems(), QStringList({"Media"}));
    EXPECT_EQ(nav.eastingChart().headerText(), "Easting/Longitude");
    EXPECT_EQ(nav.northingChart().headerText(), "Northing/Latitude");
    EXPECT_EQ(nav.northingChart().bottomAxis().title(), "Trace Number");
    EXPECT_EQ(nav.eastingLine().color(), QColor(68, 102, 163));

    // Shown: both lines hold the store, X and Y against 0, 1, 2, ...
    const NavigationStore& store = v->navigationStore();
    // One point per trace: the view plots the store's 600 positions with the trace index as x.
    ASSERT_EQ(nav.eastingLine().count(), 600);
    ASSERT_EQ(nav.northingLine().count(), 600);
    for (int i : {0, 299, 599}) {
        EXPECT_EQ(nav.eastingLine().x(i), i);
        EXPECT_EQ(nav.eastingLine().y(i), store.nav_x[i]);
        EXPECT_EQ(nav.northingLine().y(i), store.nav_y[i]);
    }
    // "Media" is the only item under "Process Nav"; choosing it must leave the window as it is.
    nav.chooseMedia();  // no action, and no harm
    // "Import Nav" toggles the import window: the first choice shows it and the second hides it.
    nav.chooseImportNav();
    EXPECT_TRUE(nav.importWindow().isVisible());
    nav.chooseImportNav();
    EXPECT_FALSE(nav.importWindow().isVisible());
    v->pressButton(ViewerButton::Nav);
    EXPECT_FALSE(nav.isVisible());
}

TEST_F(NavigationWindows, ImportWindowOffersEveryFormatAndItsControls) {
    test::ShownViewer v(file_);
    importNavigation& w = v->navigationWindow().importWindow();
    EXPECT_EQ(w.format(), NavigationFormat::Time);
    // Captions follow the order of importNavigation::formats and are compared exactly, including
    // the trailing space of the last one.
    const QStringList captions = {"year,jday,hr,min,sec,lat,lon",
                                  "year jday hr min sec easting northing", "trace_number,lat,lon",
                                  "trace_number easting northing "};
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(w.formatCaption(importNavigation::formats[i]), captions[i]);
        EXPECT_TRUE(w.isFormatEnabled(importNavigation::formats[i]));
    }
    EXPECT_TRUE(w.isFormatEnabled(NavigationFormat::Nmea));
    // The layback is limited to 10000.
    w.setLayback(20000);
    EXPECT_EQ(w.layback(), 10000);
    // The layback is kept to two decimals: 12.345 becomes 12.35.
    w.setLayback(12.345);
    EXPECT_DOUBLE_EQ(w.layback(), 12.35);
    w.show();
    w.pressHide();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(NavigationWindows, InsertWritesTheTrackAndTheViewerReadoutAndNavViewShowIt) {
    const std::string navFile = writeNavigation(dir_, "track.txt", navigationText());
    test::ShownViewer v(file_);
    // After the opening: the digitizer may have stored the line's automatic bottom pick.
    const OtherBytes before = otherBytes(file_);
    cleanNav& nav = v->navigationWindow();
    v->pressButton(ViewerButton::Nav);
    nav.chooseImportNav();
    importNavigation& w = nav.importWindow();

    ASSERT_TRUE(w.loadNavigationFile(QString::fromStdString(navFile)));
    ASSERT_NE(w.navigation(), nullptr);
    // 86 fixes: every s from 0 to 170 in steps of 2; the damaged line is skipped rather than
    // counted.
    EXPECT_EQ(w.navigation()->size(), 86u);
    EXPECT_EQ(w.expeditionId(), "track.txt");
    EXPECT_EQ(w.chart().headerText(), "track.txt");
    EXPECT_TRUE(w.readingText().contains("86 fixes")) << w.readingText().toStdString();
    EXPECT_TRUE(w.readingText().contains("1 line skipped, the first line 12: "))
        << w.readingText().toStdString();
    // Every gap between fixes is 2 s, below the break threshold, so the line has no NaN break and
    // keeps exactly one point per fix.
    EXPECT_EQ(w.fixLine().count(), 86);  // no gap: one piece
    EXPECT_EQ(w.fixLine().color(), QColor(68, 102, 163));
    EXPECT_EQ(w.fixMarkers().count(), 86);
    EXPECT_EQ(w.fixMarkers().color(), QColor(Qt::red));

    test::MessageCatcher answers(QMessageBox::Yes);
    w.pressInsert();
    ASSERT_EQ(answers.texts.size(), 1) << answers.texts.join("\n").toStdString();
    // The single confirmation names the line's path and its 600 traces; the catcher answers it
    // with Yes.
    EXPECT_EQ(answers.texts[0], importNavigation::confirmText(QString::fromStdString(file_), 600));
    EXPECT_TRUE(w.statusText().startsWith("Positions written into 600 traces of line.jp2"))
        << w.statusText().toStdString();
    EXPECT_EQ(w.traceLine().count(), 600);
    EXPECT_EQ(w.traceLine().color(), QColor(243, 156, 53));

    // On disk: the new positions, and every other byte of the file as it was.
    auto record = readHeaderRecord(file_);
    ASSERT_TRUE(record) << record.error();
    NavigationStore onDisk;
    (void)onDisk.RefreshNav(*record, file_);
    ASSERT_TRUE(onDisk.HasNav);
    // Each trace must get the track position at its own time. Trace 300 (s = 77) lies between the
    // fixes at 76 and 78, so only interpolation gives latitude 16.3077 to within 1e-6.
    for (std::size_t i : {0u, 300u, 599u}) {
        EXPECT_NEAR(onDisk.nav_y[i], latAt(traceSeconds(i)), 1e-6) << i;
        EXPECT_NEAR(onDisk.nav_x[i], lonAt(traceSeconds(i)), 1e-6) << i;
    }
    // Only the header box may change: the bytes before and after it, including the foreign box,
    // must be the same as before.
    EXPECT_TRUE(otherBytes(file_) == before);

    // In the viewer: the readout, the distance scale and the navigation view, at once.
    const auto readout = v->readoutAt(300, -1);
    ASSERT_TRUE(readout);
    EXPECT_NEAR(readout->latitude, latAt(traceSeconds(300)), 1e-6);
    EXPECT_NEAR(readout->longitude, lonAt(traceSeconds(300)), 1e-6);
    EXPECT_NEAR(nav.northingLine().y(300), latAt(traceSeconds(300)), 1e-6);
    EXPECT_NEAR(nav.eastingLine().y(599), lonAt(traceSeconds(599)), 1e-6);
    v->selectAxisMode(AxisMode::Distance);
    ASSERT_EQ(v->axisMode(), AxisMode::Distance);
    // A distance axis needs positions along the line; at least two custom labels show that the new
    // track gave it a scale.
    EXPECT_TRUE(v->chart().bottomAxis().customLabels().size() >= 2);
}

TEST_F(NavigationWindows, UnsavedInterpretationEditsSurviveAnImportAndSaveAfterIt) {
    // The interpretation held in memory with an edit not yet saved; the import rewrites the
    // header box only, and the later save puts the edit beside the new navigation. (The hxml
    // box is the last box here: a save beside a foreign box after it appends a second one.)
    file_ = freshLine(dir_, false);
    const std::string navFile = writeNavigation(dir_, "track.txt", navigationText());
    test::ShownViewer v(file_);
    // The document is loaded from the viewer's record before the import and keeps the new horizon
    // only in memory.
    InterpretationDocument document = OpenHorizonData(file_, v->record());
    const std::size_t before = document.horizons().size();
    document.AddHorizon({"sea floor", "", "", 0xFF00FF00}, utcNow());
    ASSERT_TRUE(document.hasUnsavedEdits());

    importNavigation& w = v->navigationWindow().importWindow();
    ASSERT_TRUE(w.loadNavigationFile(QString::fromStdString(navFile)));
    {
        test::MessageCatcher answers(QMessageBox::Yes);
        w.pressInsert();
        ASSERT_EQ(answers.texts.size(), 1) << answers.texts.join("\n").toStdString();
    }
    // The insert must not clear or reload the document held in memory: the unsaved edit is still
    // there and not yet saved.
    EXPECT_TRUE(document.hasUnsavedEdits());
    ASSERT_EQ(document.horizons().size(), before + 1);
    auto saved = SaveHorizons(document);
    ASSERT_TRUE(saved) << saved.error();
    // The save must not warn. If it did, the warning's text is shown as the failure message.
    EXPECT_FALSE(saved->warning) << *saved->warning;

    auto record = readHeaderRecord(file_);
    ASSERT_TRUE(record) << record.error();
    // The reread uses the header record written by the import, so both the horizon and the new
    // navigation come from one file.
    const InterpretationDocument reread = OpenHorizonData(file_, *record);
    ASSERT_EQ(reread.horizons().size(), before + 1);
    EXPECT_EQ(reread.horizons().back().horizon_name, "sea floor");
    NavigationStore onDisk;
    (void)onDisk.RefreshNav(*record, file_);
    EXPECT_NEAR(onDisk.nav_y[300], latAt(traceSeconds(300)), 1e-6);
}

TEST_F(NavigationWindows, DecliningTheInsertOrAFailedRewriteLeavesFileAndViewerAsTheyWere) {
    const std::string navFile = writeNavigation(dir_, "track.txt", navigationText());
    test::ShownViewer v(file_);
    importNavigation& w = v->navigationWindow().importWindow();
    ASSERT_TRUE(w.loadNavigationFile(QString::fromStdString(navFile)));
    // The snapshot is taken after loading, so only the insert's effect is compared against it.
    const std::string bytes = test::readFile(file_);
    const double lat = v->navigationStore().nav_y[300];
    {
        // Answering No to the confirmation declines the insert: the file bytes, the trace line and
        // the viewer's store must stay unchanged.
        test::MessageCatcher answers(QMessageBox::No);
        w.pressInsert();
        ASSERT_EQ(answers.texts.size(), 1);
    }
    EXPECT_EQ(test::readFile(file_), bytes);
    EXPECT_EQ(w.traceLine().count(), 0);
    EXPECT_EQ(v->navigationStore().nav_y[300], lat);

    // The file goes away under the viewer: the rewrite fails, says why, and nothing changes.
    fs::rename(file_, file_ + ".moved");
    {
        test::MessageCatcher answers(QMessageBox::Yes);
        w.pressInsert();
        // Two messages: the confirmation, answered Yes, and then the failure naming the missing
        // file.
        ASSERT_EQ(answers.texts.size(), 2) << answers.texts.join("\n").toStdString();
        EXPECT_TRUE(answers.texts[1].contains("no such file")) << answers.texts[1].toStdString();
    }
    // The failed rewrite must not create a new file at the old path.
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(v->navigationStore().nav_y[300], lat);
    const auto readout = v->readoutAt(300, -1);
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->latitude, lat);
}

TEST_F(NavigationWindows, CancellingTheProgressDialogLeavesTheFileAsItWas) {
    const std::string navFile = writeNavigation(dir_, "track.txt", navigationText());
    test::ShownViewer v(file_);
    importNavigation& w = v->navigationWindow().importWindow();
    ASSERT_TRUE(w.loadNavigationFile(QString::fromStdString(navFile)));
    const std::string bytes = test::readFile(file_);
    const double lat = v->navigationStore().nav_y[300];
    // "Cancel" as soon as the rewrite reports its first bytes (the dialog of a short rewrite
    // is not shown yet; its cancel counts all the same).
    QTimer canceller;
    // With an interval of 0 the check runs each time the event loop gets control during the
    // rewrite. It cancels only a progress dialog whose value is above 0, so the cancel comes after
    // the rewrite has reported some bytes.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(widget); p && p->value() > 0) p->cancel();
    });
    canceller.start(0);
    test::MessageCatcher answers(QMessageBox::Yes);
    w.pressInsert();
    canceller.stop();
    // The confirmation comes first; the second message reports the cancel. The file's bytes must
    // match the snapshot.
    ASSERT_EQ(answers.texts.size(), 2) << answers.texts.join("\n").toStdString();
    EXPECT_TRUE(answers.texts[1].contains("cancelled")) << answers.texts[1].toStdString();
    EXPECT_EQ(test::readFile(file_), bytes);
    EXPECT_EQ(v->navigationStore().nav_y[300], lat);
    EXPECT_EQ(w.traceLine().count(), 0);
}

TEST_F(NavigationWindows, TooFewFixesAreRefusedWithAMessage) {
    // One usable fix and one line that is not a fix: fewer than the two fixes needed to place any
    // trace.
    const std::string navFile =
        writeNavigation(dir_, "one.txt", "2018,71,13:56:50,16.3,-91.4\nnot a fix\n");
    test::ShownViewer v(file_);
    importNavigation& w = v->navigationWindow().importWindow();
    ASSERT_TRUE(w.loadNavigationFile(QString::fromStdString(navFile)));
    EXPECT_TRUE(w.readingText().contains("Fewer than two usable fixes"));
    const std::string bytes = test::readFile(file_);
    test::MessageCatcher answers(QMessageBox::Yes);
    w.pressInsert();
    ASSERT_EQ(answers.texts.size(), 1);
    // Insert is still confirmed, but the refusal follows as the only message, and the file is not
    // touched.
    EXPECT_TRUE(answers.texts[0].endsWith("the file was not changed"))
        << answers.texts[0].toStdString();
    EXPECT_EQ(test::readFile(file_), bytes);
}

TEST_F(NavigationWindows, TheLineOfFixesBreaksAtATimeGap) {
    // Fixes every 2 s, with 60 s missing after the tenth: the threshold is 20 s.
    std::string text;
    char line[96];
    // 30 fixes. t equals s below 20, and s + 60 from then on, so after the fix at t = 18 the next
    // is at t = 80: a 62 s gap, above the 20 s threshold.
    for (int s = 0; s < 60; s += 2) {
        const int t = s < 20 ? s : s + 60;
        std::snprintf(line, sizeof line, "2018 71 13 %02d %02d %.6f %.6f\n", 56 + t / 60, t % 60,
                      latAt(t), lonAt(t));
        text += line;
    }
    const std::string navFile = writeNavigation(dir_, "gap.txt", text);
    test::ShownViewer v(file_);
    importNavigation& w = v->navigationWindow().importWindow();
    ASSERT_TRUE(w.loadNavigationFile(QString::fromStdString(navFile)));
    ASSERT_EQ(w.navigation()->size(), 30u);
    // 31 points: the 30 fixes plus one NaN point that breaks the line between them, at index 10.
    ASSERT_EQ(w.fixLine().count(), 31);
    EXPECT_TRUE(std::isnan(w.fixLine().y(10)));
    // Index 11 holds the fix that follows the gap, at t = 80.
    EXPECT_NEAR(w.fixLine().y(11), latAt(80), 1e-9);
    EXPECT_EQ(w.fixMarkers().count(), 30);
}

// Every line has three comma-separated fields, so loading switches the format from the default
// Time to Trace.
TEST_F(NavigationWindows, ThreeFieldLinesSwitchTheChoiceToTraceNumbers) {
    const std::string navFile =
        writeNavigation(dir_, "traces.txt", "0,16.3,-91.4\n100,16.31,-91.39\n599,16.4,-91.3\n");
    test::ShownViewer v(file_);
    importNavigation& w = v->navigationWindow().importWindow();
    ASSERT_TRUE(w.loadNavigationFile(QString::fromStdString(navFile)));
    EXPECT_EQ(w.format(), NavigationFormat::Trace);
    EXPECT_EQ(w.navigation()->size(), 3u);
}

TEST_F(NavigationWindows, EastingNorthingAsksTheZoneAndRefusesWithoutOne) {
    const std::string navFile = writeNavigation(dir_, "utm.txt", navigationText(true));
    test::ShownViewer v(file_);
    importNavigation& w = v->navigationWindow().importWindow();
    // The format is chosen before loading, so the file is read as easting and northing against
    // time.
    w.chooseFormat(NavigationFormat::TimeEastingNorthing);
    ASSERT_TRUE(w.loadNavigationFile(QString::fromStdString(navFile)));
    ASSERT_TRUE(w.navigation()->projected());
    const std::string bytes = test::readFile(file_);

    // "Continue" without a zone: refused.
    auto answerPrompt = [&w](int zone) {
        QTimer::singleShot(50, &w, [&w, zone] {
            ASSERT_TRUE(w.zonePrompt().isVisible());
            if (zone != 0) w.zonePrompt().setZone(zone);
            w.zonePrompt().pressContinue();
        });
    };
    {
        test::MessageCatcher answers(QMessageBox::Yes);
        answerPrompt(0);
        w.pressInsert();
        ASSERT_EQ(answers.texts.size(), 1);
        // Continuing without a zone refuses the insert with a message naming the UTM zone, and the
        // file stays as it was.
        EXPECT_TRUE(answers.texts[0].contains("UTM zone"));
    }
    EXPECT_EQ(test::readFile(file_), bytes);

    {
        test::MessageCatcher answers(QMessageBox::Yes);
        answerPrompt(15);
        w.pressInsert();
        ASSERT_EQ(answers.texts.size(), 1) << answers.texts.join("\n").toStdString();
    }
    EXPECT_FALSE(w.zonePrompt().isVisible());
    const NavigationStore& store = v->navigationStore();
    ASSERT_TRUE(store.IsUtm);
    EXPECT_EQ(store.zone(), 15);
    // Trace 300 is at s = 77, so the expected position is easting 500154 and northing 1800231. The
    // tolerance of 0.011 covers the file's three decimals.
    EXPECT_NEAR(store.nav_x[300], 500000.0 + 2.0 * traceSeconds(300), 0.011);
    EXPECT_NEAR(store.nav_y[300], 1800000.0 + 3.0 * traceSeconds(300), 0.011);
}

TEST(ZonePrompt, TakesMinusSixtyToSixtyAndContinueHidesItKeepingTheZone) {
    UserSetUTM prompt;
    prompt.show();
    EXPECT_EQ(prompt.zone(), 0);
    prompt.pressContinue();
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.zone(), 0);
    // Typed zones are limited to the range -60 to 60: 61 becomes 60 and -75 becomes -60.
    for (const auto& [typed, kept] : {std::pair{-60, -60}, {60, 60}, {61, 60}, {-75, -60}}) {
        prompt.setZone(typed);
        EXPECT_EQ(prompt.zone(), kept) << typed;
    }
}

}  // namespace ov
