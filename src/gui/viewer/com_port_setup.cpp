/*
 * Drives one serial port for position output. choosePort probes a port and keeps it configured in
 * sp, sendLatLonToSerialPort writes a sentence and restarts a repeat timer whose ticks resend the
 * stored sentence, and every open or write failure goes through portFailed, which reports once,
 * turns output off and closes the port. The repeat timer starts only after a successful send and
 * stops when output is turned off. Problems reach the user as non-modal message boxes and the
 * problem signal.
 */
#include "gui/viewer/com_port_setup.h"

#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace ov {

namespace {
// The chosen-port label shows kNoPortYet before any choice and kNoPort after Disconnect.
const QString kNoPortYet = QStringLiteral("..........");
const QString kNoPort = QStringLiteral("........");
const QString kTurnOn = QStringLiteral("Turn on Output");
const QString kTurnOff = QStringLiteral("Turn off Output");
}  // namespace

comPortSetup::comPortSetup(QPushButton* button, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), uiButton(button) {
    setWindowTitle(QStringLiteral("Position Output"));
    if (uiButton) {
        // The button's own colour and fill setting are kept so colourButton(false) can put them
        // back.
        bc = uiButton->palette().color(QPalette::Button);
        bcAutoFill = uiButton->autoFillBackground();
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Available COM Ports")));
    listBox_ports = new QListWidget;
    listBox_ports->setToolTip(QStringLiteral("Click a port to send positions to it"));
    layout->addWidget(listBox_ports, 1);
    auto* form = new QFormLayout;
    label_chosen_port = new QLabel(kNoPortYet);
    form->addRow(QStringLiteral("Chosen COM Port"), label_chosen_port);
    numericUpDown_repeat = new QSpinBox;
    // Seconds between repeats; the timer interval is seconds × 1000, so 5 gives 5000 ms and 3600
    // gives 3 600 000 ms.
    numericUpDown_repeat->setRange(1, 3600);
    numericUpDown_repeat->setValue(1);
    auto* repeatLabel = new QLabel(QStringLiteral("Repeat Position (sec)"));
    const QString repeatTip = QStringLiteral("Send the position to the port n times");
    repeatLabel->setToolTip(repeatTip);
    numericUpDown_repeat->setToolTip(repeatTip);
    form->addRow(repeatLabel, numericUpDown_repeat);
    layout->addLayout(form);
    button_disconnect = new QPushButton(QStringLiteral("Disconnect COM port"));
    button_output = new QPushButton(kTurnOn);
    for (QPushButton* b : {button_disconnect, button_output}) {
        b->setAutoDefault(false);
        layout->addWidget(b);
    }

    timer1 = new QTimer(this);
    timer1->setInterval(1000);
    connect(timer1, &QTimer::timeout, this, &comPortSetup::onTick);
    connect(listBox_ports, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choosePort(item->text()); });
    // Output stays on or off as it was; with sp gone, sends and ticks do nothing until another
    // port is chosen.
    connect(button_disconnect, &QPushButton::clicked, this, [this] {
        if (!sp) return;
        colourButton(false);
        sp->close();
        sp.reset();
        timer1->stop();
        label_chosen_port->setText(kNoPort);
        chosenCOMPort_.clear();
    });
    connect(button_output, &QPushButton::clicked, this, [this] { setOutput(!isNMEAon_); });
    connect(numericUpDown_repeat, &QSpinBox::valueChanged, this,
            [this](int seconds) { timer1->setInterval(seconds * 1000); });
}

comPortSetup::~comPortSetup() {
    if (sp) sp->close();
}

const QString& comPortSetup::cannotOpenMessage() {
    static const QString text = QStringLiteral(
        " Chose Serial Port cannot be opened; make sure that this port is not in use");
    return text;
}

QStringList comPortSetup::FindAllAvailablePorts() {
    QStringList names;
    // Only port names are listed, not device paths.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.portName();
    return names;
}

void comPortSetup::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Refilled on every showing, so adapters plugged in since the last showing appear.
    fillPortList();
}

void comPortSetup::fillPortList() {
    listBox_ports->clear();
    listBox_ports->addItems(FindAllAvailablePorts());
}

bool comPortSetup::choosePort(const QString& name) {
    // Tried once: opened and closed again, so that a port in use is found now, not at the first
    // click. The chosen port stays closed until the first sentence.
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(name);
    if (!port->open(QIODevice::WriteOnly)) {
        // A failed choice also drops the previously chosen port, so it does not stay chosen behind
        // the message.
        if (sp) pressDisconnect();
        report(cannotOpenMessage());
        return false;
    }
    port->close();
    // Replacing sp destroys the old port object, and its error connection goes with it.
    if (sp) sp->close();
    sp = std::move(port);
    // NMEA 0183 talks at 4800 baud, 8 data bits, no parity, one stop bit.
    sp->setBaudRate(QSerialPort::Baud4800);
    sp->setDataBits(QSerialPort::Data8);
    sp->setParity(QSerialPort::NoParity);
    sp->setStopBits(QSerialPort::OneStop);
    // The handler reads sp when it runs; timeouts are not treated as a failure.
    connect(sp.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError)
            portFailed(sp ? sp->errorString() : QString());
    });
    chosenCOMPort_ = name;
    label_chosen_port->setText(name);
    // A new port starts with a clean record, so its first failure is reported.
    failing_ = false;
    colourButton(true);
    return true;
}

void comPortSetup::pressDisconnect() { button_disconnect->click(); }

void comPortSetup::pressOutputButton() { button_output->click(); }

void comPortSetup::setRepeatSeconds(int seconds) { numericUpDown_repeat->setValue(seconds); }

void comPortSetup::setOutput(bool on) {
    isNMEAon_ = on;
    button_output->setText(on ? kTurnOff : kTurnOn);
    if (on) failing_ = false;  // a new try: its failure is a new problem, reported again
    else timer1->stop();
}

void comPortSetup::sendLatLonToSerialPort(const QString& sentence) {
    // With no port or output off, nothing is stored: output_ keeps the previous sentence for the
    // timer.
    if (!sp || !isNMEAon_) return;
    output_ = sentence;
    // After a failed write the timer is not started; portFailed has already stopped it via
    // setOutput(false).
    if (!write(output_)) return;
    timer1->start();  // the repeat counts from the newest position
}

void comPortSetup::onTick() {
    if (!sp || !isNMEAon_ || output_.isEmpty()) return;
    write(output_);
}

bool comPortSetup::write(const QString& sentence) {
    // The port is opened on first use and reopened after portFailed closed it; an open failure
    // also raises errorOccurred, which reaches portFailed first.
    if (!sp->isOpen() && !sp->open(QIODevice::WriteOnly)) {
        portFailed(sp->errorString());
        return false;
    }
    // CR LF is appended, so a 70-character sentence is 72 bytes; any shorter count from write is
    // taken as a failure.
    const QByteArray line = sentence.toLatin1() + "\r\n";
    if (sp->write(line) != line.size()) {
        portFailed(sp->errorString());
        return false;
    }
    return true;
}

void comPortSetup::portFailed(const QString& why) {
    // Raised by the failed write and again by the port's own error signal: one report.
    if (failing_) return;
    failing_ = true;
    setOutput(false);
    // Closing makes the next write reopen the port once the user turns output on again.
    if (sp && sp->isOpen()) sp->close();
    // For example, with port COM3 and no error text: "The serial port COM3 stopped working;
    // position output is off. …".
    QString text = QStringLiteral("The serial port %1 stopped working").arg(chosenCOMPort_);
    if (!why.isEmpty()) text += QStringLiteral(" (") + why + QStringLiteral(")");
    text += QStringLiteral(
        "; position output is off. Reconnect it, choose it again and turn "
        "output on.");
    report(text);
}

void comPortSetup::report(const QString& text) {
    // Stored before the signal, so listeners that call lastProblem() see this text.
    lastProblem_ = text;
    emit problem(text);
    // Not modal: the viewer stays usable while the message stands.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Position Output"), text,
                                QMessageBox::Ok, this);
    // Each box is parented to the window and deletes itself when closed, so repeated problems do
    // not pile up objects.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void comPortSetup::colourButton(bool chosen) {
    if (!uiButton) return;
    QPalette p = uiButton->palette();
    p.setColor(QPalette::Button, chosen ? QColor(Qt::green) : bc);
    uiButton->setPalette(p);
    // Background fill is forced on while green so the colour shows; otherwise the saved setting
    // returns.
    uiButton->setAutoFillBackground(chosen ? true : bcAutoFill);
}

QString comPortSetup::chosenPortLabel() const { return label_chosen_port->text(); }

QString comPortSetup::outputButtonCaption() const { return button_output->text(); }

QStringList comPortSetup::listedPorts() const {
    QStringList names;
    // The list as last filled, that is, at the last showing of the window.
    for (int i = 0; i < listBox_ports->count(); ++i) names << listBox_ports->item(i)->text();
    return names;
}

int comPortSetup::repeatIntervalMs() const { return timer1->interval(); }

bool comPortSetup::repeating() const { return timer1->isActive(); }

}  // namespace ov
