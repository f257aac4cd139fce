#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "navigation/navigation_file.h"

namespace ov {

// Gathers the fixes of a navigation file as its reader finds them, in file order: a fix at the
// time (or trace number) of the fix before is folded into it (the fix becomes their mean
// position), a fix earlier than the one before is skipped, and every skipped line is counted
// with the first one kept for the report.
class NavigationFileBuilder {
public:
    NavigationFileBuilder(std::string name, NavigationFormat format);

    void setFormat(NavigationFormat format, bool switchedToTraceNumbers);
    NavigationFormat format() const { return file_.format; }
    void addFix(std::int64_t t, double x, double y, std::size_t line);
    void skip(std::size_t line, std::string reason);
    // The file with its merged fixes and, for time-referenced files, its gap threshold and
    // line breaks.
    NavigationFile finish();

private:
    void closeRun();

    NavigationFile file_;
    // The run of lines at the time of the last fix, summed for their mean.
    double sumX_ = 0, sumY_ = 0;
    std::size_t runLength_ = 0;
};

}  // namespace ov
