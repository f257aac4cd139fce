#pragma once
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "model/jpeg2000_segy.h"
#include "navigation/navigation_file.h"
#include "navigation/navigation_format.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ov {

class Chart;
class ChartSeries;
class NavigationStore;
class UserSetUTM;

// The "Import Navigation" window of one file: reads the fixes of a navigation file (dates and
// times, trace numbers or an NMEA log; latitude/longitude or easting/northing), plots them,
// and writes a position interpolated from them into every trace header of the file. The
// header box is rewritten beside the file and renamed over it, so the image and the
// interpretation box stay as they are on disk; edits of the interpretation held in memory are
// not touched. Afterwards the navigation store is rebuilt and navigationInserted() tells the
// viewer and the navigation view to show the new positions.
//
// It keeps the viewer's header record and navigation store (both outlive it). No close box:
// "Hide" hides it, and the navigation view shows and hides it.
class importNavigation : public QWidget {
    Q_OBJECT
public:
    importNavigation(JPEG2000_SEGY& record, const QString& path, NavigationStore& store,
                     QWidget* parent = nullptr);
    ~importNavigation() override;

    static constexpr std::array<NavigationFormat, 5> formats = {
        NavigationFormat::Time, NavigationFormat::TimeEastingNorthing, NavigationFormat::Trace,
        NavigationFormat::TraceEastingNorthing, NavigationFormat::Nmea};

    // What the user does.
    void chooseFormat(NavigationFormat format);
    NavigationFormat format() const;
    bool isFormatEnabled(NavigationFormat format) const;
    QString formatCaption(NavigationFormat format) const;
    // "Load Navigation from Disk": asks for the file, then reads it as loadNavigationFile does.
    void ReadExternalNavigation();
    // Reads a navigation file chosen by the user in the format chosen (a file of another kind
    // is read as its first lines show when the chosen format gives no usable fixes), plots its
    // fixes and says what was skipped. False when the file cannot be read (a message says why;
    // the fixes loaded before stay).
    bool loadNavigationFile(const QString& path);
    // "Insert Nav into Header ": asks the UTM zone for easting/northing, plans the positions,
    // asks before writing, rewrites the file under a progress dialog (which can cancel it) and
    // rebuilds the navigation store. A refusal or failure is shown and changes nothing.
    void pressInsert();
    void pressLoad();
    void pressHide();
    void setExpeditionId(const QString& text);
    QString expeditionId() const;
    void setLayback(double metres);
    double layback() const;

    // What the user sees.
    const NavigationFile* navigation() const { return nav_ ? &*nav_ : nullptr; }
    // What the last load read and skipped, and the outcome of the last insert.
    QString readingText() const;
    QString statusText() const;
    Chart& chart() { return *tChart1; }
    // The fixes as a line broken at gaps, their red markers, the positions of the traces.
    const ChartSeries& fixLine() const { return *fixes_; }
    const ChartSeries& fixMarkers() const { return *fixMarkers_; }
    const ChartSeries& traceLine() const { return *track_; }
    UserSetUTM& zonePrompt() { return *zonePrompt_; }
    QString filePath() const { return path_; }

    // Texts of the window's messages.
    static QString confirmText(const QString& path, std::size_t traces);

signals:
    // The trace headers in memory and on disk hold the new positions; the store is rebuilt.
    void navigationInserted();

private:
    void buildControls();
    void showFixes();
    void showTrack(const std::vector<NavPoint>& positions);
    void clearTrack();
    void warn(const QString& text);
    bool confirmInsert(std::size_t traces);
    // Reads the file again when the user picks another format for it.
    void onFormatChosen();
    bool readFile(const QString& path, bool detectOtherKinds);

    JPEG2000_SEGY& record_;
    QString path_;
    NavigationStore& store_;
    std::optional<NavigationFile> nav_;
    QString navPath_;
    bool showingFormat_ = false;

    std::array<QRadioButton*, formats.size()> radioButtons_{};
    QPushButton* button_load = nullptr;
    QPushButton* button_insert = nullptr;
    QPushButton* button_hide = nullptr;
    QLineEdit* textBox_expedition = nullptr;
    QDoubleSpinBox* numericUpDown_layback = nullptr;
    QLabel* label_reading = nullptr;
    QLabel* label_status = nullptr;
    Chart* tChart1 = nullptr;
    ChartSeries* fixes_ = nullptr;
    ChartSeries* fixMarkers_ = nullptr;
    ChartSeries* track_ = nullptr;
    UserSetUTM* zonePrompt_ = nullptr;
};

}  // namespace ov
