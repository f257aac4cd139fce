#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace ov {

class Form1;

// Asks the UTM zone for a projected line, over `parent`; empty when the user cancels.
using ZoneQuestion = std::function<std::optional<int>(QWidget* parent)>;

// The zone prompt ("Enter UTM zone", "Continue"); Escape, or cancelling the batch's progress
// dialog while it is up, cancels it.
std::optional<int> askZoneWithPrompt(QWidget* parent);

// What "Export Nav Shp" did, file by file; the end message says it.
struct NavExportOutcome {
    QStringList written;      // every file written
    QStringList failed;       // a line that could not be exported, with why
    QStringList notes;        // what the user should know about a line that was written
    QStringList notExported;  // lines left when the batch stopped
    QString stoppedBecause;   // empty when every line was tried
    // The end message.
    QString message() const;
    bool hasProblems() const { return !failed.isEmpty() || !stoppedBecause.isEmpty(); }
};

// "Export Nav Shp" once the folder is chosen: the navigation layer of every file into `folder`,
// with the launcher's interval and skip, asking the zone once for projected lines. A progress
// dialog shows each file and stops the batch after the file in hand when cancelled. A line that
// cannot be read or written is listed with its reason and the others go on. The end message is
// shown unless `quiet`. Fields that do not hold numbers stop it before anything is written.
NavExportOutcome runExportNavShp(Form1& launcher, const QStringList& files, const QString& folder,
                                 const ZoneQuestion& askZone, bool quiet = false);

}  // namespace ov
