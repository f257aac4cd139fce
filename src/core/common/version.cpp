#include "common/version.h"

namespace ov {
const char* version() { return ORDOVIK_VERSION; }
}  // namespace ov
