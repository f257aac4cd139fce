#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace ov {

class Form1;
class ORDOVIK_viewer;

// The command-line snapshot batch: the viewer already shows the file typed on the command
// line; frames of `tracesPerFrame` traces are saved as PNG pictures beside it. Returns the
// program's exit code: 0 after the last frame, 1 when a picture cannot be written or the
// user cancels. Each written path is printed on standard output.
int runCommandLineBatch(ORDOVIK_viewer& viewer, const QString& typedPath, double soundSpeed,
                        double tracesPerFrame, QWidget* progressParent, bool unattended);

// "Export SShots": frames of equal width over every listed file, one viewer snapshot (PNG and
// sidecar) each, with the launcher's sound speed, frame length and typed TWT limits.
void runExportSnapshots(Form1& launcher, const QStringList& files);

}  // namespace ov
