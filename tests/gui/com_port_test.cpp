/*
 * Tests the viewer's serial-port window: a port that cannot be opened, GGA sentences sent on
 * clicks and by the repeat timer, and a port that disappears while output is on. PortPair starts
 * socat to join two pseudo-terminals under a temporary directory; the viewer is given one end, and
 * the test reads the other end without blocking. gpsdPosition passes a sentence to gpsdecode and
 * takes latitude and longitude from its JSON output. The socat tests skip when socat is not
 * installed, and the decoding check runs only when gpsdecode is found.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <cmath>

#include "gui/viewer/com_port_setup.h"
#include "gui/viewer/ordovik_viewer.h"
#include "message_catcher.h"
#include "navigation/nmea.h"
#include "navigation/timestamp.h"
#include "viewer_fixture.h"

using namespace ov;

namespace {

// Two pseudo-terminals joined by socat stand in for a serial port and the GIS at its far end.
class PortPair {
public:
    PortPair() : dir_(test::makeTempDir("ordovik-com-")) {
        near_ = QString::fromStdString(dir_ + "/port");
        far_ = QString::fromStdString(dir_ + "/gis");
        socat_.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + near_,
                                               QStringLiteral("pty,raw,echo=0,link=") + far_});
        // Both link paths must exist before the far end is opened. O_NONBLOCK makes reads in
        // lines() return at once when no bytes are waiting, and O_NOCTTY keeps the terminal from
        // becoming the test's controlling terminal.
        ok_ = socat_.waitForStarted(5000) &&
              test::waitFor([&] { return QFileInfo::exists(near_) && QFileInfo::exists(far_); });
        if (ok_) fd_ = ::open(far_.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    }
    ~PortPair() {
        if (fd_ >= 0) ::close(fd_);
        kill();
    }
    bool ok() const { return ok_ && fd_ >= 0; }
    const QString& port() const { return near_; }
    // Checks the process state first, so a test can call this to pull the port and the destructor
    // can call it again.
    void kill() {
        if (socat_.state() != QProcess::NotRunning) {
            socat_.terminate();
            socat_.waitForFinished(5000);
        }
    }
    // Lines that arrived at the far end so far (each must have ended with CR LF).
    QStringList lines() {
        char buf[4096];
        // Reads until nothing is left; with O_NONBLOCK an empty terminal makes read return -1 and
        // ends the loop. received_ keeps every byte since the start, so each call returns every
        // line so far, not only new ones.
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) received_.append(buf, n);
        QStringList out;
        // Splits at LF and keeps only pieces that end in CR, with the CR removed. The empty piece
        // after a final CR LF, or a line ended by LF alone, is dropped.
        for (const QByteArray& l : received_.split('\n'))
            if (l.endsWith('\r')) out << QString::fromLatin1(l.chopped(1));
        return out;
    }
    // Drains pending bytes first, so the buffer returned is current.
    QByteArray raw() {
        lines();
        return received_;
    }

private:
    std::string dir_;
    QString near_, far_;
    QProcess socat_;
    bool ok_ = false;
    int fd_ = -1;
    QByteArray received_;
};

bool haveTool(const char* name) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// gpsdecode's position of a GGA sentence. gpsd takes the date from a ZDA sentence and reports a
// fix when a GGA of a new second arrives, so a ZDA and a GGA one second earlier lead in.
std::optional<std::pair<double, double>> gpsdPosition(const QString& gga, std::int64_t dateTicks) {
    // The lead-in is dated one second before the fix. For example, dateTicks at 12:00:01 gives a
    // ZDA and a lead GGA at 12:00:00, and the tested GGA at 12:00:01 then counts as a new second.
    const std::int64_t before = dateTicks - DateTime::ticksPerSecond;
    const CivilTime d = civilFromTicks(before);
    char zda[64];
    std::snprintf(zda, sizeof zda, "GPZDA,%02d%02d%02d.00,%02d,%02d,%04d,00,00", d.hour, d.minute,
                  d.second, d.day, d.month, d.year);
    // The checksum covers the text between '$' and '*', which is why the ZDA body is built without
    // the '$'.
    const std::string input = "$" + std::string(zda) + "*" + Nmea::CalculateChecksum(zda) + "\r\n" +
                              Nmea::GenerateGPGGA(0, 0, before) + "\r\n" + gga.toStdString() +
                              "\r\n";
    QProcess p;
    p.start(QStringLiteral("gpsdecode"), {});
    p.write(QByteArray::fromStdString(input));
    p.closeWriteChannel();
    // A gpsdecode that does not finish within 10 s, or whose output has no lat/lon pair, gives no
    // position.
    if (!p.waitForFinished(10000)) return std::nullopt;
    const QString json = QString::fromUtf8(p.readAllStandardOutput());
    // Takes the first "lat" and "lon" pair in the output, which must be adjacent and in that
    // order.
    const auto m =
        QRegularExpression(QStringLiteral(R"("lat":([-0-9.]+),"lon":([-0-9.]+))")).match(json);
    if (!m.hasMatch()) return std::nullopt;
    return std::make_pair(m.captured(1).toDouble(), m.captured(2).toDouble());
}

}  // namespace

TEST(ComPortSetup, APortThatCannotBeOpenedIsReportedAndNoneIsChosen) {
    const auto v = test::openViewer(test::lineFile("line.jp2"));
    comPortSetup& com = v->comPortWindow();
    EXPECT_TRUE(v->isButtonEnabled(ViewerButton::Com));
    EXPECT_EQ(com.chosenPortLabel(), "..........");
    EXPECT_EQ(com.outputButtonCaption(), "Turn on Output");
    EXPECT_EQ(com.repeatIntervalMs(), 1000);
    com.setRepeatSeconds(3);
    EXPECT_EQ(com.repeatIntervalMs(), 3000);

    QSignalSpy problems(&com, &comPortSetup::problem);
    test::MessageCatcher messages;
    // Opening fails, leaves no port, and emits problem exactly once with the message checked
    // below.
    EXPECT_FALSE(com.choosePort(QStringLiteral("/nonexistent/ttyUSB9")));
    EXPECT_FALSE(com.hasPort());
    ASSERT_EQ(problems.count(), 1);
    EXPECT_EQ(problems[0][0].toString(),
              " Chose Serial Port cannot be opened; make sure that this port is not in use");
    EXPECT_EQ(com.chosenPortLabel(), "..........");

    // Shown, the window lists the machine's ports.
    v->pressButton(ViewerButton::Com);
    EXPECT_TRUE(com.isVisible());
    EXPECT_EQ(com.listedPorts(), comPortSetup::FindAllAvailablePorts());
    v->pressButton(ViewerButton::Com);
    EXPECT_FALSE(com.isVisible());
}

TEST(ComPortSetup, ClicksAndTheRepeatTimerSendGgaSentencesThatGpsdDecodes) {
    if (!haveTool("socat")) GTEST_SKIP() << "socat not installed (scripts/install-deps)";
    PortPair pair;
    ASSERT_TRUE(pair.ok());
    test::ShownViewer v(test::lineFile("line.jp2"));
    comPortSetup& com = v->comPortWindow();
    QPushButton probe;
    // A plain button's palette colour is the reference that the Com button must return to after
    // disconnecting.
    const QColor before = probe.palette().color(QPalette::Button);

    ASSERT_TRUE(com.choosePort(pair.port()));
    EXPECT_EQ(com.chosenPortLabel(), pair.port());
    EXPECT_EQ(v->comButtonColour(), QColor(Qt::green));

    const auto first = v->readoutAt(10, -5);
    const auto second = v->readoutAt(400, -12);
    ASSERT_TRUE(first && first->gga && second && second->gga);

    // Output off: a click sends nothing.
    v->positionClicked(*first);
    QTest::qWait(300);
    // After 300 ms the far end still holds no bytes, so a click with output off writes nothing.
    EXPECT_TRUE(pair.raw().isEmpty());

    com.pressOutputButton();
    EXPECT_TRUE(com.isNMEAon());
    EXPECT_EQ(com.outputButtonCaption(), "Turn off Output");
    v->positionClicked(*first);
    ASSERT_TRUE(test::waitFor([&] { return pair.lines().size() >= 1; }));
    EXPECT_EQ(pair.lines().front(), QString::fromStdString(*first->gga));
    EXPECT_EQ(com.output(), QString::fromStdString(*first->gga));
    // The timer sends it again every second until the next click.
    ASSERT_TRUE(test::waitFor([&] { return pair.lines().size() >= 3; }, 4000));
    v->positionClicked(*second);
    // At least two copies of the second sentence shows that the click sent it and the timer then
    // repeated it instead of the first.
    ASSERT_TRUE(test::waitFor(
        [&] { return pair.lines().count(QString::fromStdString(*second->gga)) >= 2; }, 4000));
    const QStringList lines = pair.lines();
    EXPECT_TRUE(pair.raw().endsWith("\r\n"));
    for (const QString& l : lines)
        EXPECT_TRUE(l == QString::fromStdString(*first->gga) ||
                    l == QString::fromStdString(*second->gga))
            << l.toStdString();

    if (haveTool("gpsdecode")) {
        for (const auto* r : {&*first, &*second}) {
            const auto pos = gpsdPosition(QString::fromStdString(*r->gga), r->dateTicks);
            ASSERT_TRUE(pos) << *r->gga;
            // The sentence keeps minutes to four decimals: half a unit of the last place.
            EXPECT_NEAR(pos->first, r->latitude, 0.00005 / 60 + 1e-9);
            EXPECT_NEAR(pos->second, r->longitude, 0.00005 / 60 + 1e-9);
        }
    } else {
        std::cerr << "gpsdecode not installed: sentences not decoded\n";
    }

    // Turning output off stops the repeats; disconnecting lets the port go.
    com.pressOutputButton();
    EXPECT_FALSE(com.repeating());
    const int sent = int(pair.lines().size());
    // With output off, no line may arrive over a wait longer than one repeat interval.
    QTest::qWait(1500);
    EXPECT_EQ(pair.lines().size(), sent);
    com.pressDisconnect();
    EXPECT_FALSE(com.hasPort());
    EXPECT_EQ(com.chosenPortLabel(), "........");
    EXPECT_EQ(v->comButtonColour(), before);
}

TEST(ComPortSetup, APortThatVanishesIsReportedOnceAndOutputStops) {
    if (!haveTool("socat")) GTEST_SKIP() << "socat not installed (scripts/install-deps)";
    PortPair pair;
    ASSERT_TRUE(pair.ok());
    test::ShownViewer v(test::lineFile("line.jp2"));
    comPortSetup& com = v->comPortWindow();
    ASSERT_TRUE(com.choosePort(pair.port()));
    com.pressOutputButton();
    const auto r = v->readoutAt(10, -5);
    ASSERT_TRUE(r && r->gga);
    v->positionClicked(*r);
    ASSERT_TRUE(test::waitFor([&] { return !pair.lines().isEmpty(); }));

    QSignalSpy problems(&com, &comPortSetup::problem);
    test::MessageCatcher messages;
    // Ending socat closes the terminal the viewer is writing to, so its next write fails.
    pair.kill();  // the adapter pulled
    ASSERT_TRUE(test::waitFor([&] { return problems.count() >= 1; }, 5000));
    // Further ticks and clicks neither block nor report again.
    v->positionClicked(*r);
    QTest::qWait(2500);
    EXPECT_EQ(problems.count(), 1);
    EXPECT_FALSE(com.isNMEAon());
    EXPECT_FALSE(com.repeating());
    EXPECT_EQ(com.outputButtonCaption(), "Turn on Output");
    EXPECT_TRUE(problems[0][0].toString().contains(pair.port()));
}
