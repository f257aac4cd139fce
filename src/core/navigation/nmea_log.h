#pragma once
#include <string_view>

namespace ov {

class NavigationFileBuilder;

// True for a line holding a GGA, RMC or ZDA sentence of any talker ($GPGGA, $GNRMC, ...),
// whatever its checksum: what tells an NMEA 0183 log from other navigation files.
bool isNmeaPositionOrDateSentence(std::string_view line);

// Reads the fixes of an NMEA 0183 log: the positions of its GGA sentences, dated by the ZDA or
// RMC sentence nearest before them (or the first after them), across midnight. Checksums are
// verified. GGA, RMC and ZDA sentences that are damaged, have no fix or cannot be dated are
// skipped and counted, as are lines that hold no sentence; other sentences are passed over.
void readNmeaLog(std::string_view text, NavigationFileBuilder& builder);

}  // namespace ov
