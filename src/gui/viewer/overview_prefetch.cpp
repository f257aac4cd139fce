/*
 * Decodes a whole section at one level on a thread of its own, so the viewer can pick up a ready
 * overview later. start opens a twin of the viewer's decoder, resets its region and drops levels,
 * then runs run() on the thread; run stores an image or a failure in result_, and the thread then
 * fires any callback left by whenDone. doneMutex_ guards done_ and whenDone_, so a callback is not
 * lost whether it is registered before or after the decode ends. take and the destructor both join
 * the thread before the result or the object goes away.
 */
#include "gui/viewer/overview_prefetch.h"

#include <cmath>
#include <system_error>

#include "gui/viewer/grey_image.h"

namespace ov {

QImage windowImage(WindowSamples window, bool isSigned, const DisplaySettings& display,
                   double sectionMs, int imageRows, int fullRows) {
    // The gain window is in ms: the time one decoded row covers.
    double msPerRow = 0;
    // Example: 2000 ms over 1000 image rows, with fullRows 1000 and a window 500 rows high, gives
    // 2000 / 1000 * 1000 / 500 = 4 ms per row; with no rows on either side it stays 0.
    if (window.height > 0 && imageRows > 0)
        msPerRow = sectionMs / imageRows * fullRows / window.height;
    return toQImage(displayIndices(std::move(window), isSigned, display, msPerRow));
}

std::unique_ptr<OverviewPrefetch> OverviewPrefetch::start(const ordovik& decoder,
                                                          const Request& request) {
    auto twin = decoder.twin();
    // The twin keeps this decode off the viewer's own decoder, and without one there is no
    // prefetch.
    if (!twin) return nullptr;
    (*twin)->setROI();
    (*twin)->discard_levels(request.level);
    std::unique_ptr<OverviewPrefetch> p(new OverviewPrefetch(std::move(*twin), request));
    try {
        // The raw pointer stays valid because the object joins this thread before it is destroyed.
        p->thread_ = std::thread([raw = p.get()] {
            raw->run();
            std::function<void()> done;
            {
                const std::lock_guard<std::mutex> lock(raw->doneMutex_);
                // done_ is set in the same locked step that takes the callback, so whenDone either
                // stores its callback before this or sees done_ and runs it itself.
                raw->done_ = true;
                done = std::move(raw->whenDone_);
            }
            if (done) done();
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return p;
}

void OverviewPrefetch::whenDone(std::function<void()> done) {
    {
        const std::lock_guard<std::mutex> lock(doneMutex_);
        if (!done_) {
            whenDone_ = std::move(done);
            return;
        }
    }
    done();
}

OverviewPrefetch::OverviewPrefetch(std::unique_ptr<ordovik> decoder, Request request)
    : decoder_(std::move(decoder)), request_(request) {}

OverviewPrefetch::~OverviewPrefetch() {
    if (thread_.joinable()) thread_.join();
}

void OverviewPrefetch::run() {
    ordovik& d = *decoder_;
    auto window = d.get_current_window_data();
    if (!window) {
        result_ = Result<Overview>::failure(window.error());
        return;
    }
    QImage image = windowImage(std::move(*window), d.sign() != 0, request_.display,
                               request_.sectionMs, d.height(), d.height());
    applyPalette(image, displayPalette(request_.display));
    Overview o;
    o.forms = ChartImageTool::makeForms(
        image, ChartImageTool::reducedSize(image.size(), request_.paintSize, request_.plot));
    o.roi = d.roi;
    o.xmin = d.xmin;
    o.xmax = d.xmax;
    result_ = std::move(o);
}

Result<OverviewPrefetch::Overview> OverviewPrefetch::take() {
    if (thread_.joinable()) thread_.join();
    // A second take finds result_ empty and gets a failure, not a moved-from value.
    if (!result_) return Result<Overview>::failure("the overview was taken already");
    Result<Overview> r = std::move(*result_);
    result_.reset();
    return r;
}

}  // namespace ov
