#pragma once
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QSerialPort;
class QSpinBox;
class QTimer;

namespace ov {

// The serial-output window: the user chooses a serial port, and while output is on, the GGA
// sentence of every valid click on the section goes to that port (CR LF ended) and is sent again
// every n seconds until the next click, for a GIS or a chart plotter that follows a GPS. The
// viewer's "COM" button turns green while a port is chosen. Nothing here waits for the port: a
// port that cannot be opened or that vanishes (a USB adapter pulled) is reported once and output
// stops. No close box; "COM" shows and hides it.
class comPortSetup : public QWidget {
    Q_OBJECT
public:
    explicit comPortSetup(QPushButton* button, QWidget* parent = nullptr);
    ~comPortSetup() override;

    // The serial ports of the machine, as the list shows them.
    static QStringList FindAllAvailablePorts();

    // What the user does. A port is chosen by its name in the list or by its device path.
    bool choosePort(const QString& name);
    void pressDisconnect();
    void pressOutputButton();  // "Turn on Output" / "Turn off Output"
    void setRepeatSeconds(int seconds);

    // A sentence for the chosen port: sent now while output is on, and repeated by the timer.
    void sendLatLonToSerialPort(const QString& sentence);

    // What the user sees.
    QString chosenCOMPort() const { return chosenCOMPort_; }
    QString chosenPortLabel() const;
    bool hasPort() const { return sp != nullptr; }
    bool isNMEAon() const { return isNMEAon_; }
    QString outputButtonCaption() const;
    const QString& output() const { return output_; }
    QStringList listedPorts() const;
    int repeatIntervalMs() const;
    bool repeating() const;
    QString lastProblem() const { return lastProblem_; }

    // Texts shown as they stand.
    static const QString& cannotOpenMessage();

signals:
    // A port problem the user is told about (once per problem: output stops with it).
    void problem(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fillPortList();
    void onTick();
    bool write(const QString& sentence);
    void portFailed(const QString& why);
    void report(const QString& text);
    void setOutput(bool on);
    void colourButton(bool chosen);

    QPointer<QPushButton> uiButton;
    QColor bc;
    bool bcAutoFill = false;
    std::unique_ptr<QSerialPort> sp;
    QString chosenCOMPort_;
    bool isNMEAon_ = false;
    QString output_;
    QString lastProblem_;
    bool failing_ = false;

    QListWidget* listBox_ports = nullptr;
    QLabel* label_chosen_port = nullptr;
    QPushButton* button_disconnect = nullptr;
    QSpinBox* numericUpDown_repeat = nullptr;
    QPushButton* button_output = nullptr;
    QTimer* timer1 = nullptr;
};

}  // namespace ov
