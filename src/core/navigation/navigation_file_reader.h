#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "navigation/navigation_file.h"

namespace ov {

// Reads the fixes of a navigation file in the given format, or in the one its first lines
// show when none is given. Lines that give no fix are skipped and counted (the first with its
// line number and why), except blank lines and a header line at the top; a date-time file
// whose first line of fixes has three fields is read as trace numbers. Fails only when the
// file cannot be read: too few fixes are for the insert to refuse.
Result<NavigationFile> readNavigationFile(const std::string& path,
                                          std::optional<NavigationFormat> format = std::nullopt);

// The same for text already in memory; `name` becomes the file's name.
NavigationFile parseNavigationText(std::string_view text, std::optional<NavigationFormat> format,
                                   std::string name = {});

}  // namespace ov
