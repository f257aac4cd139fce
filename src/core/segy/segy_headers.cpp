#include "segy/segy_headers.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ov {

namespace {

template <class T>
T readWord(const std::uint8_t* p, bool bigEndian) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t shift = bigEndian ? 8 * (sizeof(T) - 1 - i) : 8 * i;
        v = static_cast<U>(v | (static_cast<U>(p[i]) << shift));
    }
    return static_cast<T>(v);
}

template <class T>
void writeWord(T value, bool bigEndian, std::uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    const U v = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t shift = bigEndian ? 8 * (sizeof(T) - 1 - i) : 8 * i;
        p[i] = static_cast<std::uint8_t>(v >> shift);
    }
}

void copyInto(const std::vector<std::uint8_t>& from, std::uint8_t* to, std::size_t size) {
    std::memset(to, 0, size);
    std::memcpy(to, from.data(), std::min(size, from.size()));
}

}  // namespace

#define OV_SEGY_BINARY_HEADER_FIELDS(X)                                                           \
    X(0, job_identification_number)                                                               \
    X(4, line_number) X(8, reel_number) X(12, number_of_data_traces_per_ensemble)                 \
        X(14, number_of_auxiliary_traces_per_ensemble) X(16, sample_interval_in_microseconds)     \
            X(18, sample_interval_in_usec_of_original_field_recording)                            \
                X(20, number_of_samples_per_data_trace) X(                                        \
                    22, number_of_samples_per_data_trace_for_original_field_recording)            \
                    X(24, data_sample_format_code) X(26, ensemble_fold) X(28, trace_sorting_code) \
                        X(30, vertical_sum_code) X(32, sweep_frequency_at_start_Hz) X(            \
                            34, sweep_frequency_at_end_Hz) X(36, sweep_length_ms)                 \
                            X(38, sweep_type_code) X(40, trace_number_of_sweep_channel) X(        \
                                42, sweep_trace_taper_length_in_milliseconds_at_start)            \
                                X(44, sweep_trace_taper_length_in_milliseconds_at_end) X(         \
                                    46, taper_type) X(48, correlated_data_traces)                 \
                                    X(50, binary_gain_recovered) X(52, amplitude_recovery_method) \
                                        X(54, measurement_system) X(56, impulse_signal_polarity)  \
                                            X(58, vibratory_polarity_code)                        \
                                                X(300, SEG_Y_Format_Revision_Number)              \
                                                    X(302, fixed_length_trace_flag)               \
                                                        X(304, number_of_extended_Textual_files)

constexpr std::size_t unassignedOffset = 60, unassignedSize = 240;
constexpr std::size_t reserveredOffset = 306, reserveredSize = 94;

BinaryFileHeader decodeBinaryFileHeader(const std::uint8_t* p, bool be) {
    BinaryFileHeader h;
#define OV_READ(off, name) h.name = readWord<decltype(h.name)>(p + (off), be);
    OV_SEGY_BINARY_HEADER_FIELDS(OV_READ)
#undef OV_READ
    h.unassigned_3261_3500.assign(p + unassignedOffset, p + unassignedOffset + unassignedSize);
    h.reservered.assign(p + reserveredOffset, p + reserveredOffset + reserveredSize);
    return h;
}

void encodeBinaryFileHeader(const BinaryFileHeader& h, bool be, std::uint8_t* p) {
    std::memset(p, 0, segyBinaryHeaderSize);
#define OV_WRITE(off, name) writeWord(h.name, be, p + (off));
    OV_SEGY_BINARY_HEADER_FIELDS(OV_WRITE)
#undef OV_WRITE
    copyInto(h.unassigned_3261_3500, p + unassignedOffset, unassignedSize);
    copyInto(h.reservered, p + reserveredOffset, reserveredSize);
}

BinaryTrace decodeTraceHeader(const std::uint8_t* p, bool be) {
    BinaryTrace t;
#define OV_READ(off, name)                              \
    t.name = readWord<decltype(t.name)>(p + (off), be); \
    t.name##Specified = true;
    OV_SEGY_TRACE_HEADER_FIELDS(OV_READ)
#undef OV_READ
    t.reserved.assign(p + segyTimeBasisOffset, p + segyTimeBasisOffset + 2);
    t.trace_data.assign(p + segyTraceExtensionOffset, p + segyTraceHeaderSize);
    return t;
}

void encodeTraceHeader(const BinaryTrace& t, bool be, std::uint8_t* p) {
    std::memset(p, 0, segyTraceHeaderSize);
#define OV_WRITE(off, name) \
    if (t.name##Specified) writeWord(t.name, be, p + (off));
    OV_SEGY_TRACE_HEADER_FIELDS(OV_WRITE)
#undef OV_WRITE
    copyInto(t.reserved, p + segyTimeBasisOffset, 2);
    copyInto(t.trace_data, p + segyTraceExtensionOffset,
             segyTraceHeaderSize - segyTraceExtensionOffset);
}

}  // namespace ov
