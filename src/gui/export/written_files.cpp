/*
 * Summarises an export's files as text for a message box. Neighbouring files that share a complete
 * base name collapse into one line, so "/d/L_nav.shp" and "/d/L_nav.shx" give "L_nav.shp, .shx"
 * under "Written into /d:". Files spread over more than one folder are listed whole instead.
 */
#include "gui/export/written_files.h"

#include <QFileInfo>

namespace ov {

QString writtenFilesText(const QStringList& files) {
    if (files.isEmpty()) return QStringLiteral("Nothing was written.");
    const QString folder = QFileInfo(files.front()).absolutePath();
    QStringList lines;
    QString base;
    bool oneFolder = true;
    for (const QString& file : files) {
        const QFileInfo info(file);
        oneFolder = oneFolder && info.absolutePath() == folder;
        // Only adjacent files are grouped; a base name that comes back after a different one
        // starts a new line. lines.isEmpty() keeps the first file on its own line even when its
        // base name is empty.
        if (info.completeBaseName() != base || lines.isEmpty()) {
            base = info.completeBaseName();
            lines << info.fileName();
        } else {
            lines.back() += QStringLiteral(", .") + info.suffix();
        }
    }
    if (!oneFolder) return QStringLiteral("Written:\n  ") + files.join(QStringLiteral("\n  "));
    return QStringLiteral("Written into ") + folder + QStringLiteral(":\n  ") +
           lines.join(QStringLiteral("\n  "));
}

}  // namespace ov
