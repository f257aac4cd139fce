/*
 * Declares the accessor for the version string, which version.cpp takes from ORDOVIK_VERSION.
 */
#pragma once

namespace ov {
const char* version();
}
