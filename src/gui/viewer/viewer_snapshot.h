#pragma once
#include <QString>

#include "common/result.h"
#include "model/jpeg2000_segy.h"

namespace ov {

class Chart;

struct SnapshotFiles {
    QString png;
    QString xml;
};

// The viewer's snapshot: the chart as shown, at its size on screen, saved as PNG beside the
// section file and named from the visible trace range, plus the XML sidecar locating the plot
// inside the picture and listing the source position of every trace in view. Files already
// written stay when a later step fails.
Result<SnapshotFiles> saveChartSnapshot(Chart& chart, const QString& sectionPath,
                                        const JPEG2000_SEGY& record, double depthIncrement);

}  // namespace ov
