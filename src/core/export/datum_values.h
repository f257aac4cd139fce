#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "common/result.h"
#include "model/horizon_records.h"

namespace ov {

// Two-way time of the datum horizon at every trace, which the horizon layer subtracts from its
// picks and the side-scan placement measures ranges from.
inline constexpr double unsetDatum = 1e20;
inline bool datumIsSet(double v) { return v < 9e19; }

// The datum horizon's pick times at their rounded, clamped traces (every horizon of that name,
// in order), the gaps between them filled linearly and the ends with the nearest value
// (`GetDatumValues`). Refused, with a message naming it, when no horizon bears the name or the
// horizon has no picks: a datum without values would leave the times unchanged while the
// layer said they were measured from it.
Result<std::vector<double>> GetDatumValues(const std::vector<horizon>& horizons,
                                           const std::string& datum, std::size_t traceCount);

// A pick's trace: its x rounded (halves to even) and clamped to 0 .. n-1.
std::size_t pickTrace(double x, std::size_t traceCount);

}  // namespace ov
