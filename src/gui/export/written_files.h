#pragma once
#include <QString>
#include <QStringList>

namespace ov {

// The files of an export as a message lists them: the folder once, then one line per layer
// with its extensions ("LINE_nav.shp, .shx, .dbf, .cpg, .prj"), so that many layers still fit
// a message box. Files in different folders are listed whole. "Nothing was written." when
// there are none.
QString writtenFilesText(const QStringList& files);

}  // namespace ov
