#pragma once
#include <cstdint>

namespace ov {

// How SEG-Y amplitudes become the signed integer samples of the image and back. The viewer's
// decoder turns an integer sample s of a P-bit image into the amplitude
//     s * (2^b - 2) / (2^P * g)
// with b = number_of_significant_bits_in_input_stream and g = transform_gain. We take b = P
// and choose g so that this is s * step: g = (2^P - 2) / (2^P * step). The step is 1 when the
// amplitudes are whole numbers that fit the sample range [-2^(P-1), 2^(P-1) - 1] (integer
// formats, and float files holding integers), so those convert exactly; otherwise the largest
// absolute amplitude maps to 2^(P-1) - 1 and every amplitude comes back within step / 2.
class AmplitudeScaling {
public:
    // From the smallest and largest amplitude and whether every amplitude is a whole number.
    static AmplitudeScaling choose(double minimum, double maximum, bool allIntegers, int precision);

    int precision() const { return precision_; }
    double step() const { return step_; }
    int significantBits() const { return precision_; }
    double transformGain() const;

    // The image sample for an amplitude: rounded to the nearest step (halves to even) and
    // limited to the sample range. NaN becomes 0.
    std::int32_t toSample(double amplitude) const;
    // The amplitude the decoder's formula gives for a sample.
    double toAmplitude(std::int32_t sample) const;

private:
    int precision_ = 16;
    double step_ = 1;
};

}  // namespace ov
