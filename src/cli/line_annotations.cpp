/*
 * Loads a file's header record, interpretation and navigation the way the viewer does, with each
 * later step working on the header as it was repaired.
 */
#include "line_annotations.h"

#include "container/header_record_reader.h"
#include "interpretation/horizon_loading.h"
#include "viewer/section_extent.h"

namespace ov::cli {

Result<std::unique_ptr<LineAnnotations>> loadLineAnnotations(const std::string& path) {
    using R = Result<std::unique_ptr<LineAnnotations>>;
    auto header = readHeaderRecord(path);
    if (!header) return R::failure(header.error());
    auto line = std::make_unique<LineAnnotations>();
    line->header = std::move(*header);
    // The repair comes before both later loads, so the interpretation and the navigation see the
    // repaired first trace time.
    repairFirstTraceTime(line->header);
    line->document = OpenHorizonData(path, line->header);
    if (line->document.loadProblem) return R::failure(*line->document.loadProblem);
    const Status nav = line->store.RefreshNav(line->header, path);
    // A navigation failure is kept as a note rather than an error; the annotations are still
    // returned.
    if (!nav) line->navigationProblem = nav.error();
    return line;
}

}  // namespace ov::cli
