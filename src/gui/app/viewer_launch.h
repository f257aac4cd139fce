#pragma once
#include <QString>
#include <optional>

#include "app/batch_frames.h"
#include "model/jpeg2000_segy.h"

class QWidget;

namespace ov {

// Creates a section viewer window for the file (not yet shown). On failure returns null and
// puts the reason into *error.
QWidget* createViewerWindow(const QString& path, QString* error);

// What the launcher's batches do to a viewer made by createViewerWindow, in the viewer's own
// terms (sound speed of its setup window, bottom-axis mode and increment, ZoomTo, header text,
// "Best Quality", redrawAll, chart picture, snapshot).
class ViewerControl {
public:
    explicit ViewerControl(QWidget* viewer);
    bool valid() const { return viewer_ != nullptr; }

    const JPEG2000_SEGY& record() const;
    std::uint64_t traceCount() const;
    // The file has recording times: the bounding box's start and end differ.
    bool hasTimes() const;
    // Minutes between the recording times of two traces, from the viewer's time table.
    std::optional<double> minutesBetween(std::size_t first, std::size_t last) const;

    void setSoundSpeed(double metresPerSecond);
    void setBottomAxis(const BottomAxisSetting& setting);
    void zoomTo(double x0, double x1, double y0, double y1);
    void setHeaderText(const QString& text);
    void redrawBestQuality();
    bool saveChartPng(const QString& path);
    // The viewer's "Snapshot": PNG and sidecar beside the file; the message on failure.
    std::optional<QString> createSnapshot();
    bool refreshPending() const;

private:
    QWidget* viewer_;
};

}  // namespace ov
