#pragma once
#include "image/window_samples.h"

namespace ov {

// Automatic gain control for display: every sample is divided by the root mean square of the
// samples of its own trace within a window of windowMs centred on it (at least one row; rows
// beyond the window's top and bottom are left out), so weak deep reflectors show as strongly as
// the sea floor. msPerRow is the two-way time one row of the decoded window covers. A window
// whose samples are all zero stays zero. Does nothing when windowMs or msPerRow is not above 0.
// Works on the decoded window only; the file is never touched.
void applyAutomaticGain(WindowSamples& window, double windowMs, double msPerRow);

// Rows of a gain window of windowMs: an odd count, at least 1.
int gainWindowRows(double windowMs, double msPerRow);

}  // namespace ov
