#include "export/export_context.h"

#include "export/attribute_text.h"
#include "navigation/timestamp.h"

namespace ov {

std::int64_t ExportContext::traceTicks(std::size_t k, Clock clock) const {
    const std::int64_t ticks = nav.nav_t[k].ticks;
    // The day number of an untimed trace is its tick count after the day-number epoch; the
    // ticks are taken whole, so no second is lost to the rounding of a double.
    return clock == Clock::DayNumber && !nav.HasTime ? oaEpochTicks + ticks : ticks;
}

std::string ExportContext::dayField(std::size_t k, Clock clock) const {
    if (!nav.time_referenced || k >= nav.nav_t.size()) return "-1";
    return dayOfYearText(traceTicks(k, clock));
}

std::string ExportContext::timeField(std::size_t k, Clock clock,
                                     const std::string& otherwise) const {
    if (!nav.time_referenced || k >= nav.nav_t.size()) return otherwise;
    return clockText(traceTicks(k, clock));
}

std::string exportRoot(const std::string& inputSegyName) {
    std::string root = inputSegyName;
    for (char& c : root)
        if (c == '.') c = '_';
    return root;
}

}  // namespace ov
