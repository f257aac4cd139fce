/*
 * Plain value type for the SEG-Y binary file header: each fixed-position field is an integer
 * member in its declared width and signedness. The unassigned and reserved byte ranges are kept as
 * raw byte vectors, and a defaulted equality compares every member.
 */
#pragma once
#include <cstdint>
#include <vector>

namespace ov {

// The SEG-Y binary file header (bytes 3201-3600), values as integers in the file's own units.
struct BinaryFileHeader {
    std::int32_t job_identification_number = 0;
    std::int32_t line_number = 0;
    std::int32_t reel_number = 0;
    std::int16_t number_of_data_traces_per_ensemble = 0;
    std::int16_t number_of_auxiliary_traces_per_ensemble = 0;
    // Unsigned 16-bit, so the largest interval this field can hold is 65535 microseconds.
    std::uint16_t sample_interval_in_microseconds = 0;
    std::uint16_t sample_interval_in_usec_of_original_field_recording = 0;
    // Also unsigned 16-bit: a trace described here has at most 65535 samples.
    std::uint16_t number_of_samples_per_data_trace = 0;
    std::uint16_t number_of_samples_per_data_trace_for_original_field_recording = 0;
    std::uint16_t data_sample_format_code = 0;
    std::uint16_t ensemble_fold = 0;
    std::int16_t trace_sorting_code = 0;
    std::int16_t vertical_sum_code = 0;
    std::uint16_t sweep_frequency_at_start_Hz = 0;
    std::uint16_t sweep_frequency_at_end_Hz = 0;
    std::uint16_t sweep_length_ms = 0;
    std::uint16_t sweep_type_code = 0;
    std::uint16_t trace_number_of_sweep_channel = 0;
    std::uint16_t sweep_trace_taper_length_in_milliseconds_at_start = 0;
    std::uint16_t sweep_trace_taper_length_in_milliseconds_at_end = 0;
    std::uint16_t taper_type = 0;
    std::uint16_t correlated_data_traces = 0;
    std::uint16_t binary_gain_recovered = 0;
    std::uint16_t amplitude_recovery_method = 0;
    std::uint16_t measurement_system = 0;
    std::uint16_t impulse_signal_polarity = 0;
    std::uint16_t vibratory_polarity_code = 0;
    // The bytes of this range are held as a vector whose length the type does not fix; it is empty
    // when default-constructed.
    std::vector<std::uint8_t> unassigned_3261_3500;
    std::uint16_t SEG_Y_Format_Revision_Number = 0;     // default 0: left out of the file
    std::uint16_t fixed_length_trace_flag = 0;          // default 0
    std::int16_t number_of_extended_Textual_files = 0;  // default 0
    // Raw trailing bytes, held like the unassigned range and empty by default.
    std::vector<std::uint8_t> reservered;

    // Memberwise equality that includes both byte vectors element by element, so two headers that
    // differ only in unassigned bytes compare unequal.
    friend bool operator==(const BinaryFileHeader&, const BinaryFileHeader&) = default;
};

}  // namespace ov
