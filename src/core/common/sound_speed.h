#pragma once

namespace ov {

// Depth below the source from a two-way time: the sound travels down and back, and times are in
// milliseconds, so depth = TWT × sound speed / 2000. Negated chart times give negative depths.
inline constexpr double defaultSoundSpeed = 1500;  // m/s, sea water

constexpr double depthAt(double twtMs, double soundSpeed) { return twtMs * soundSpeed / 2000; }

}  // namespace ov
