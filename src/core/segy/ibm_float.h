#pragma once
#include <cstdint>

namespace ov {

// IBM System/360 single precision: sign bit, 7-bit base-16 exponent biased by 64, 24-bit
// fraction. Every value fits a double exactly (the range does not fit a float).
double ibmToDouble(std::uint32_t bits);

// Nearest IBM value (ties to even); values beyond the IBM range saturate, those below it
// become zero. Used to write SEG-Y format 1 samples.
std::uint32_t doubleToIbm(double value);

}  // namespace ov
