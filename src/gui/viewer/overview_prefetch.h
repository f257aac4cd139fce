#pragma once
#include <QImage>
#include <QSize>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/result.h"
#include "display/display_settings.h"
#include "gui/chart/chart_image_tool.h"
#include "image/ordovik.h"

namespace ov {

// A decoded window as the viewer shows it, without its palette: the display indices as an
// indexed image. The gain window's rows take their time from the section's time span
// (sectionMs over its imageRows full-resolution rows) and the fullRows the window covered.
QImage windowImage(WindowSamples window, bool isSigned, const DisplaySettings& display,
                   double sectionMs, int imageRows, int fullRows);

// The overview of a viewer just shown, made on a thread of its own while the window thread
// shows the window: the decode of the whole section at one level (by a twin of the viewer's
// decoder), its display indices and palette, and the forms the chart paints it with. The
// viewer's first refresh takes it when it wants that level with those display settings.
class OverviewPrefetch {
public:
    struct Request {
        int level = 0;
        DisplaySettings display;
        double sectionMs = 0;  // the section's time span (for the gain window)
        QSize paintSize;       // the chart's pixels for the image, and its plot's: the image
        QSize plot;            // is averaged down for them (ChartImageTool::reducedSize)
    };
    struct Overview {
        ChartImageTool::Forms forms;  // the image with its palette, and its forms
        Roi roi;                      // the decoder's state after the decode
        float xmin = 0, xmax = 0;
    };

    // Starts the decode of the whole section at request.level by a twin of `decoder`. None when
    // no twin can be opened or no thread started (the window's own decode then says what fails).
    static std::unique_ptr<OverviewPrefetch> start(const ordovik& decoder, const Request& request);
    ~OverviewPrefetch();  // waits for the thread
    OverviewPrefetch(const OverviewPrefetch&) = delete;
    OverviewPrefetch& operator=(const OverviewPrefetch&) = delete;

    const Request& request() const { return request_; }
    // Called once the decode is done: on the decoding thread at its end, or here and now when it
    // is done already.
    void whenDone(std::function<void()> done);
    // Waits for the decode and gives it, or why it failed.
    Result<Overview> take();

private:
    OverviewPrefetch(std::unique_ptr<ordovik> decoder, Request request);
    void run();

    std::unique_ptr<ordovik> decoder_;
    Request request_;
    std::optional<Result<Overview>> result_;
    std::mutex doneMutex_;
    bool done_ = false;
    std::function<void()> whenDone_;
    std::thread thread_;
};

}  // namespace ov
