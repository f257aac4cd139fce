#pragma once
#include <cstddef>
#include <cstdint>

#include "common/bytes.h"
#include "model/binary_file_header.h"
#include "model/binary_trace.h"

namespace ov {

constexpr std::size_t segyTextualHeaderSize = 3200;
constexpr std::size_t segyBinaryHeaderSize = 400;
constexpr std::size_t segyTraceHeaderSize = 240;

// The words that have a field of their own, as (0-based byte offset in the header, member).
// The width and sign of each word are those of the member. Trace header bytes 167-168 (time
// basis code) and 181-240 (the revision 1 extension and the unassigned tail) have no field:
// they travel as raw bytes in `reserved` and `trace_data`, in the file's byte order; likewise
// the binary header's unassigned and reserved bytes.
// clang-format off
#define OV_SEGY_TRACE_HEADER_FIELDS(X)                      \
    X(0, trace_in_line)                                     \
    X(4, trace_in_file)                                     \
    X(8, orig_field_record)                                 \
    X(12, trace_in_orig_field_record)                       \
    X(16, energy_source_point)                              \
    X(20, ensemble)                                         \
    X(24, trace_in_ensemble)                                \
    X(28, trace_id_code)                                    \
    X(30, vertically_summed_traces)                         \
    X(32, horizontally_summed_traces)                       \
    X(34, data_use)                                         \
    X(36, distance_from_tx_to_rx)                           \
    X(40, rx_elevation_)                                    \
    X(44, surface_elev_at_tx)                               \
    X(48, tx_depth_below_surface)                           \
    X(52, datum_elev_at_rx)                                 \
    X(56, datum_elev_at_tx)                                 \
    X(60, water_depth_at_tx)                                \
    X(64, water_depth_at_rx)                                \
    X(68, scalar_multiplier_6970)                           \
    X(70, scalar_multiplier_7172)                           \
    X(72, tx_x)                                             \
    X(76, tx_y)                                             \
    X(80, rx_x)                                             \
    X(84, rx_y)                                             \
    X(88, coordinate_units)                                 \
    X(90, weathering_velocity)                              \
    X(92, subweathering_velocity)                           \
    X(94, uphole_time_at_tx)                                \
    X(96, uphole_time_at_rx)                                \
    X(98, tx_static_correction_)                            \
    X(100, rx_static_correction_)                           \
    X(102, total_static_correction_)                        \
    X(104, lag_time_A)                                      \
    X(106, lag_time_B)                                      \
    X(108, delay_record_time)                               \
    X(110, mute_start_time)                                 \
    X(112, mute_end_time)                                   \
    X(114, number_of_samples_in_trace)                      \
    X(116, sample_interval_usec)                            \
    X(118, gain_type_of_field_instruments)                  \
    X(120, instrument_gain_constant)                        \
    X(122, instrument_initial_gain)                         \
    X(124, correlated)                                      \
    X(126, sweep_freq_start)                                \
    X(128, sweep_freq_end)                                  \
    X(130, sweep_length_msec)                               \
    X(132, sweep_type)                                      \
    X(134, sweep_taper_length_start)                        \
    X(136, sweep_taper_length_end)                          \
    X(138, taper_type)                                      \
    X(140, antialias_filter_frequency)                      \
    X(142, antialias_filter_slope)                          \
    X(144, notch_filter_freq)                               \
    X(146, notch_filter_slope)                              \
    X(148, lowcut_freq)                                     \
    X(150, high_cut_freq)                                   \
    X(152, lowcut_slope)                                    \
    X(154, highcut_slope)                                   \
    X(156, year_data_recorded)                              \
    X(158, day)                                             \
    X(160, hr)                                              \
    X(162, min)                                             \
    X(164, sec)                                             \
    X(168, time_weighting_factor)                           \
    X(170, group_number_of_roll_sw_1)                       \
    X(172, group_number_of_tr1)                             \
    X(174, group_number_of_last_trace)                      \
    X(176, gap_size)                                        \
    X(178, over_travel)

#define OV_SEGY_BINARY_HEADER_FIELDS(X)                                  \
    X(0, job_identification_number)                                      \
    X(4, line_number)                                                    \
    X(8, reel_number)                                                    \
    X(12, number_of_data_traces_per_ensemble)                            \
    X(14, number_of_auxiliary_traces_per_ensemble)                       \
    X(16, sample_interval_in_microseconds)                               \
    X(18, sample_interval_in_usec_of_original_field_recording)           \
    X(20, number_of_samples_per_data_trace)                              \
    X(22, number_of_samples_per_data_trace_for_original_field_recording) \
    X(24, data_sample_format_code)                                       \
    X(26, ensemble_fold)                                                 \
    X(28, trace_sorting_code)                                            \
    X(30, vertical_sum_code)                                             \
    X(32, sweep_frequency_at_start_Hz)                                   \
    X(34, sweep_frequency_at_end_Hz)                                     \
    X(36, sweep_length_ms)                                               \
    X(38, sweep_type_code)                                               \
    X(40, trace_number_of_sweep_channel)                                 \
    X(42, sweep_trace_taper_length_in_milliseconds_at_start)             \
    X(44, sweep_trace_taper_length_in_milliseconds_at_end)               \
    X(46, taper_type)                                                    \
    X(48, correlated_data_traces)                                        \
    X(50, binary_gain_recovered)                                         \
    X(52, amplitude_recovery_method)                                     \
    X(54, measurement_system)                                            \
    X(56, impulse_signal_polarity)                                       \
    X(58, vibratory_polarity_code)                                       \
    X(300, SEG_Y_Format_Revision_Number)                                 \
    X(302, fixed_length_trace_flag)                                      \
    X(304, number_of_extended_Textual_files)
// clang-format on

template <class Member>
struct MemberOf;
template <class Record, class Value>
struct MemberOf<Value Record::*> {
    using type = Value;
};

// One word of a SEG-Y header, by its field: where it lies and, from the member, how wide it is
// and whether it is signed.
template <auto Member>
struct SegyWord {
    using Value = typename MemberOf<decltype(Member)>::type;
    std::size_t offset;
    Value read(const std::uint8_t* header, bool bigEndian) const {
        return readWord<Value>(header + offset, bigEndian);
    }
};

// Every word with a field, by the field's name: SegyTraceWords::number_of_samples_in_trace is
// trace header bytes 115-116.
struct SegyTraceWords {
#define OV_SEGY_WORD(offset, name) static constexpr SegyWord<&BinaryTrace::name> name{offset};
    OV_SEGY_TRACE_HEADER_FIELDS(OV_SEGY_WORD)
#undef OV_SEGY_WORD
};
struct SegyBinaryWords {
#define OV_SEGY_WORD(offset, name) static constexpr SegyWord<&BinaryFileHeader::name> name{offset};
    OV_SEGY_BINARY_HEADER_FIELDS(OV_SEGY_WORD)
#undef OV_SEGY_WORD
};

// Binary header bytes 97-100 (file bytes 3297-3300, revision 2): 01020304 hex in the file's
// byte order, where a writer fills it in.
constexpr std::size_t segyByteOrderOffset = 96;

constexpr std::size_t segyTimeBasisOffset = 166;       // bytes 167-168
constexpr std::size_t segyTraceExtensionOffset = 180;  // bytes 181-240

// Reads the 400-byte binary file header; the byte arrays keep the file's bytes.
BinaryFileHeader decodeBinaryFileHeader(const std::uint8_t* bytes, bool bigEndian);
void encodeBinaryFileHeader(const BinaryFileHeader& header, bool bigEndian, std::uint8_t* bytes);

// Reads a 240-byte trace header: every word with a field is set and flagged present; bytes
// 167-168 go to `reserved` and 181-240 to `trace_data`. `msec`, `taper`, `TriggerInterval`,
// `heading`, `roll` and `pitch` have no place in the standard layout and stay absent.
BinaryTrace decodeTraceHeader(const std::uint8_t* bytes, bool bigEndian);
// The inverse: absent fields are written as 0, the byte arrays where they came from.
void encodeTraceHeader(const BinaryTrace& trace, bool bigEndian, std::uint8_t* bytes);

}  // namespace ov
