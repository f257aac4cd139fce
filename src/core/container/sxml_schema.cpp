// Field tables of the header record (the sxml document) and its codec entry points.
#include "container/xml_document.h"
#include "model/jpeg2000_segy.h"

namespace ov {
namespace xml {

// Binds each record type of the header document to a table pairing its members with the names the
// document uses, and names the root element. Each tableOf specialization builds its table once in
// a function-local static and hands out a reference to it. Record entries chain the tables
// together, from JPEG2000_SEGY through file info, file contents and SEG-Y contents down to the
// textual header, binary header and trace tables. Entries differ by the helper that builds them:
// text, value, record, records, bytes, optional or defaulted values, and one catch-all. Some
// entries are marked as attributes. The codec that OV_XML_DOCUMENT expands to at the end pairs
// these tables with the DocumentRoot specialization.
template <>
struct DocumentRoot<JPEG2000_SEGY> {
    // The root name is a string of its own, so renaming the C++ type leaves the name that
    // documents carry unchanged.
    static constexpr const char* name = "JPEG2000_SEGY";
    static constexpr std::string_view ns = "";  // the sxml document has no namespace
};

// Every specialization is declared before any is defined, so one table can name a nested record's
// table whatever order the definitions take. C++ requires an explicit specialization to be
// declared before any use that would otherwise instantiate the primary template.
template <>
const RecordTable& tableOf<JPEG2000_SEGY>();
template <>
const RecordTable& tableOf<JPEG2000_SEGYFileInfo>();
template <>
const RecordTable& tableOf<JPEG2000CompressionParameters>();
template <>
const RecordTable& tableOf<BoundingBox>();
template <>
const RecordTable& tableOf<FileContents>();
template <>
const RecordTable& tableOf<SegyContents>();
template <>
const RecordTable& tableOf<FileContentsXtf_contents>();
template <>
const RecordTable& tableOf<FileContentsGsf_contents>();
template <>
const RecordTable& tableOf<TextualFileHeader>();
template <>
const RecordTable& tableOf<TextualFileHeaderText>();
template <>
const RecordTable& tableOf<NAPMetadataProfile>();
template <>
const RecordTable& tableOf<BinaryFileHeader>();
template <>
const RecordTable& tableOf<BinaryTrace>();

template <>
const RecordTable& tableOf<JPEG2000_SEGY>() {
    using R = JPEG2000_SEGY;
    // The static is built only on the first call. C++ runs that initialization once even when
    // several threads make the first call together. The returned reference stays valid until the
    // program ends, and every table below follows the same pattern. This record has a single
    // entry, so all content sits under FileInfo.
    static const auto t = makeTable({record<&R::FileInfo>("FileInfo")});
    return t;
}

template <>
const RecordTable& tableOf<JPEG2000_SEGYFileInfo>() {
    using R = JPEG2000_SEGYFileInfo;
    // Each entry binds a member pointer to a name, and the string, not the member's C++ name, is
    // what appears in documents. URI_to_digital_file is bound to "URI_x0020__to_digital_file"
    // while the next URI field is spelled plainly, so copy each string exactly as it stands rather
    // than deriving it from the member.
    static const auto t = makeTable({
        text<&R::file_name>("file_name"),
        text<&R::instrument_type>("instrument_type"),
        text<&R::instrument_comments>("instrument_comments"),
        record<&R::jpeg2000_compression_parameters>("jpeg2000_compression_parameters"),
        record<&R::bounding_box>("bounding_box"),
        text<&R::URI_to_digital_file>("URI_x0020__to_digital_file"),
        text<&R::URI_to_scanned_image_file>("URI_to_scanned_image_file"),
        value<&R::input_byte_order>("input_byte_order"),
        text<&R::expedition_id>("expedition_id"),
        record<&R::NAP_metadata_profile>("NAP_metadata_profile"),
        record<&R::input_file_contents>("input_file_contents"),
        text<&R::expedition_comments>("expedition_comments"),
        text<&R::scientist>("scientist"),
        text<&R::data_type>("data_type"),
        text<&R::transducer>("transducer"),
    });
    return t;
}

template <>
const RecordTable& tableOf<JPEG2000CompressionParameters>() {
    using R = JPEG2000CompressionParameters;
    // Every entry here uses value. Only minimum_trace_delaymsec differs from its document name,
    // which holds _x...._ sequences that must be kept verbatim for existing documents to match.
    static const auto t = makeTable({
        value<&R::transform_offset>("transform_offset"),
        value<&R::transform_gain>("transform_gain"),
        value<&R::transform_function>("transform_function"),
        value<&R::number_of_significant_bits_in_input_stream>(
            "number_of_significant_bits_in_input_stream"),
        value<&R::number_of_bits_per_sample_in_encoding>("number_of_bits_per_sample_in_encoding"),
        value<&R::rms_error_specified_in_encoding>("rms_error_specified_in_encoding"),
        value<&R::input_trace_bipolar>("input_trace_bipolar"),
        value<&R::significant_bits_at_top_of_word>("significant_bits_at_top_of_word"),
        value<&R::minimum_trace_delaymsec>("minimum_trace_delay_x0020__x0028_msec_x0029_"),
        value<&R::padded_trace_length>("padded_trace_length"),
        value<&R::jp2000_wavelet_transform>("jp2000_wavelet_transform"),
    });
    return t;
}

template <>
const RecordTable& tableOf<BoundingBox>() {
    using R = BoundingBox;
    // This is the only table in the file with a catch-all entry. anyElement binds the member Any
    // with no name of its own. Per the any-element header, that field keeps one unrecognised
    // element as XML text. The second argument to makeTable, 11, equals the number of named
    // entries listed ahead of the catch-all.
    static const auto t = makeTable(
        {
            value<&R::starttime>("start_x0020_time"),
            value<&R::endtime>("end_x0020_time"),
            value<&R::southern_latititude>("southern_latititude"),
            value<&R::northern_latititude>("northern_latititude"),
            value<&R::western_longitude>("western_longitude"),
            value<&R::eastern_longitude>("eastern_longitude"),
            value<&R::number_of_channels>("number_of_channels"),
            value<&R::number_of_traces>("number_of_traces"),
            value<&R::minimum_trace_time>("minimum_trace_time"),
            value<&R::maximum_trace_time>("maximum_trace_time_x0020_"),
            value<&R::number_of_samples_per_trace>("number_of_samples_per_trace"),
            anyElement<&R::Any>(),
        },
        11);
    return t;
}

template <>
const RecordTable& tableOf<FileContents>() {
    using R = FileContents;
    // file_type sits beside three nested records, one per format, and each of those has its own
    // table below.
    static const auto t = makeTable({
        text<&R::file_type>("file_type"),
        record<&R::segy_contents>("segy_contents"),
        record<&R::xtf_contents>("xtf_contents"),
        record<&R::gsf_contents>("gsf_contents"),
    });
    return t;
}

template <>
const RecordTable& tableOf<FileContentsXtf_contents>() {
    // No entries are listed, so this record's table is empty. The gsf table below is the same.
    static const auto t = makeTable({});
    return t;
}

template <>
const RecordTable& tableOf<FileContentsGsf_contents>() {
    static const auto t = makeTable({});
    return t;
}

template <>
const RecordTable& tableOf<SegyContents>() {
    using R = SegyContents;
    // binary_trace is a repeated entry (records) with oneItemPerColumn applied. The last six
    // fields use valueWithDefault, taking in order the constants 0, 1, 0, 250, 600 and 0 given
    // after their names.
    static const auto t = makeTable({
        record<&R::text_file_header>("text_file_header"),
        record<&R::binary_file_header>("binary_file_header"),
        records<&R::binary_trace>("binary_trace").oneItemPerColumn(),
        valueWithDefault<&R::original_trace_converted_to_envelope>(
            "original_trace_converted_to_envelope", 0),
        valueWithDefault<&R::envelope_exponent>("envelope_exponent", 1),
        valueWithDefault<&R::time_lines_embedded_in_trace_data>("time_lines_embedded_in_trace_data",
                                                                0),
        valueWithDefault<&R::horizontal_time_line_separation_msec>(
            "horizontal_time_line_separation_msec", 250),
        valueWithDefault<&R::vertical_time_line_separation_sec>("vertical_time_line_separation_sec",
                                                                600),
        valueWithDefault<&R::original_trace_converted_to_half_wave>(
            "original_trace_converted_to_half_wave", 0),
    });
    return t;
}

template <>
const RecordTable& tableOf<TextualFileHeader>() {
    using R = TextualFileHeader;
    // text is repeated, each item being a TextualFileHeaderText. extended_header_number is
    // optional, paired with the flag named by OV_SPECIFIED, and marked with asAttribute, unlike
    // the two entries before it.
    static const auto t = makeTable({
        records<&R::text>("text"),
        value<&R::is_EBCDIC>("is_EBCDIC"),
        optionalValue<&R::extended_header_number>("extended_header_number",
                                                  OV_SPECIFIED(R, extended_header_number))
            .asAttribute(),
    });
    return t;
}

template <>
const RecordTable& tableOf<TextualFileHeaderText>() {
    using R = TextualFileHeaderText;
    // The name line_number also appears in the binary header table, and taper_type appears in both
    // the binary header and trace tables. Each table is its own list of names.
    static const auto t = makeTable({
        text<&R::ascii_string>("ascii_string"),
        optionalValue<&R::line_number>("line_number", OV_SPECIFIED(R, line_number)).asAttribute(),
    });
    return t;
}

template <>
const RecordTable& tableOf<NAPMetadataProfile>() {
    using R = NAPMetadataProfile;
    static const auto t = makeTable({text<&R::tobedefined>("to_x0020_be_x0020_defined")});
    return t;
}

template <>
const RecordTable& tableOf<BinaryFileHeader>() {
    using R = BinaryFileHeader;
    // The two byte-array members, unassigned_3261_3500 and reservered, use bytes instead of value.
    // The three fields before reservered are the only ones in this table given defaults, each 0.
    static const auto t = makeTable({
        value<&R::job_identification_number>("job_identification_number"),
        value<&R::line_number>("line_number"),
        value<&R::reel_number>("reel_number"),
        value<&R::number_of_data_traces_per_ensemble>("number_of_data_traces_per_ensemble"),
        value<&R::number_of_auxiliary_traces_per_ensemble>(
            "number_of_auxiliary_traces_per_ensemble"),
        value<&R::sample_interval_in_microseconds>("sample_interval_in_microseconds"),
        value<&R::sample_interval_in_usec_of_original_field_recording>(
            "sample_interval_in_usec_of_original_field_recording"),
        value<&R::number_of_samples_per_data_trace>("number_of_samples_per_data_trace"),
        value<&R::number_of_samples_per_data_trace_for_original_field_recording>(
            "number_of_samples_per_data_trace_for_original_field_recording"),
        value<&R::data_sample_format_code>("data_sample_format_code"),
        value<&R::ensemble_fold>("ensemble_fold"),
        value<&R::trace_sorting_code>("trace_sorting_code"),
        value<&R::vertical_sum_code>("vertical_sum_code"),
        value<&R::sweep_frequency_at_start_Hz>("sweep_frequency_at_start__x0028_Hz_x0029_"),
        value<&R::sweep_frequency_at_end_Hz>("sweep_frequency_at_end__x0028_Hz_x0029_"),
        value<&R::sweep_length_ms>("sweep_length__x0028_ms_x0029_"),
        value<&R::sweep_type_code>("sweep_type_code"),
        value<&R::trace_number_of_sweep_channel>("trace_number_of_sweep_channel"),
        value<&R::sweep_trace_taper_length_in_milliseconds_at_start>(
            "sweep_trace_taper_length_in_milliseconds_at_start"),
        value<&R::sweep_trace_taper_length_in_milliseconds_at_end>(
            "sweep_trace_taper_length_in_milliseconds_at_end"),
        value<&R::taper_type>("taper_type"),
        value<&R::correlated_data_traces>("correlated_data_traces"),
        value<&R::binary_gain_recovered>("binary_gain_recovered"),
        value<&R::amplitude_recovery_method>("amplitude_recovery_method"),
        value<&R::measurement_system>("measurement_system"),
        value<&R::impulse_signal_polarity>("impulse_signal_polarity"),
        value<&R::vibratory_polarity_code>("vibratory_polarity_code"),
        bytes<&R::unassigned_3261_3500>("unassigned_3261_3500"),
        valueWithDefault<&R::SEG_Y_Format_Revision_Number>("SEG_Y_Format_Revision_Number", 0),
        valueWithDefault<&R::fixed_length_trace_flag>("fixed_length_trace_flag", 0),
        valueWithDefault<&R::number_of_extended_Textual_files>("number_of_extended_Textual_files",
                                                               0),
        bytes<&R::reservered>("reservered"),
    });
    return t;
}

// Every trace header field but the byte arrays and the two attributes has a presence flag.
#define OV_TRACE(field, name) \
    optionalValue<&BinaryTrace::field>(name, OV_SPECIFIED(BinaryTrace, field))

// OV_TRACE names the field once and derives both the member pointer and the flag from it. For
// example, OV_TRACE(tx_x, "tx_x") becomes optionalValue<&BinaryTrace::tx_x>("tx_x",
// OV_SPECIFIED(BinaryTrace, tx_x)). Because the macro yields an expression, .asAttribute() can be
// chained onto it, as for trc_num.
template <>
const RecordTable& tableOf<BinaryTrace>() {
    using R = BinaryTrace;
    // Member names cannot hold hyphens, so each entry states its document name rather than reusing
    // the member's. Hyphens and underscores vary among these names, as in "low-cut_freq",
    // "high_cut_freq", "high-cut_slope" and "scalar_multiplier_69-70", so copy them exactly.
    static const auto t = makeTable({
        OV_TRACE(trace_in_line, "trace_in_line"),
        OV_TRACE(trace_in_file, "trace_in_file"),
        OV_TRACE(orig_field_record, "orig_field_record"),
        OV_TRACE(trace_in_orig_field_record, "trace_in_orig_field_record"),
        OV_TRACE(energy_source_point, "energy_source_point"),
        OV_TRACE(ensemble, "ensemble"),
        OV_TRACE(trace_in_ensemble, "trace_in_ensemble"),
        OV_TRACE(trace_id_code, "trace_id_code"),
        OV_TRACE(vertically_summed_traces, "vertically_summed_traces"),
        OV_TRACE(horizontally_summed_traces, "horizontally_summed_traces"),
        OV_TRACE(data_use, "data_use"),
        OV_TRACE(distance_from_tx_to_rx, "distance_from_tx_to_rx"),
        OV_TRACE(rx_elevation_, "rx_elevation_"),
        OV_TRACE(surface_elev_at_tx, "surface_elev_at_tx"),
        OV_TRACE(tx_depth_below_surface, "tx_depth_below_surface"),
        OV_TRACE(datum_elev_at_rx, "datum_elev_at_rx"),
        OV_TRACE(datum_elev_at_tx, "datum_elev_at_tx"),
        OV_TRACE(water_depth_at_tx, "water_depth_at_tx"),
        OV_TRACE(water_depth_at_rx, "water_depth_at_rx"),
        OV_TRACE(scalar_multiplier_6970, "scalar_multiplier_69-70"),
        OV_TRACE(scalar_multiplier_7172, "scalar_multiplier_71-72"),
        OV_TRACE(tx_x, "tx_x"),
        OV_TRACE(tx_y, "tx_y"),
        OV_TRACE(rx_x, "rx_x"),
        OV_TRACE(rx_y, "rx_y"),
        OV_TRACE(coordinate_units, "coordinate_units"),
        OV_TRACE(weathering_velocity, "weathering_velocity"),
        OV_TRACE(subweathering_velocity, "subweathering_velocity"),
        OV_TRACE(uphole_time_at_tx, "uphole_time_at_tx"),
        OV_TRACE(uphole_time_at_rx, "uphole_time_at_rx"),
        OV_TRACE(tx_static_correction_, "tx_static_correction_"),
        OV_TRACE(rx_static_correction_, "rx_static_correction_"),
        OV_TRACE(total_static_correction_, "total_static_correction_"),
        OV_TRACE(lag_time_A, "lag_time_A"),
        OV_TRACE(lag_time_B, "lag_time_B"),
        OV_TRACE(delay_record_time, "delay_record_time"),
        OV_TRACE(mute_start_time, "mute_start_time"),
        OV_TRACE(mute_end_time, "mute_end_time"),
        OV_TRACE(number_of_samples_in_trace, "number_of_samples_in_trace"),
        OV_TRACE(sample_interval_usec, "sample_interval__x0028_usec_x0029_"),
        OV_TRACE(gain_type_of_field_instruments, "gain_type_of_field_instruments"),
        OV_TRACE(instrument_gain_constant, "instrument_gain_constant"),
        OV_TRACE(instrument_initial_gain, "instrument_initial_gain"),
        OV_TRACE(correlated, "correlated"),
        OV_TRACE(sweep_freq_start, "sweep_freq_start"),
        OV_TRACE(sweep_freq_end, "sweep_freq_end"),
        OV_TRACE(sweep_length_msec, "sweep_length__x0028_msec_x0029_"),
        OV_TRACE(sweep_type, "sweep_type"),
        OV_TRACE(sweep_taper_length_start, "sweep_taper_length_start"),
        OV_TRACE(sweep_taper_length_end, "sweep_taper_length_end"),
        OV_TRACE(taper_type, "taper_type"),
        OV_TRACE(antialias_filter_frequency, "antialias_filter_frequency"),
        OV_TRACE(antialias_filter_slope, "antialias_filter_slope"),
        OV_TRACE(notch_filter_freq, "notch_filter_freq"),
        OV_TRACE(notch_filter_slope, "notch_filter_slope"),
        OV_TRACE(lowcut_freq, "low-cut_freq"),
        OV_TRACE(high_cut_freq, "high_cut_freq"),
        OV_TRACE(lowcut_slope, "low-cut_slope"),
        OV_TRACE(highcut_slope, "high-cut_slope"),
        OV_TRACE(year_data_recorded, "year_data_recorded"),
        OV_TRACE(day, "day"),
        OV_TRACE(hr, "hr"),
        OV_TRACE(min, "min"),
        OV_TRACE(sec, "sec"),
        OV_TRACE(msec, "msec"),
        OV_TRACE(time_weighting_factor, "time_weighting_factor"),
        OV_TRACE(group_number_of_roll_sw_1, "group_number_of_roll_sw_1"),
        OV_TRACE(group_number_of_tr1, "group_number_of_tr1"),
        OV_TRACE(group_number_of_last_trace, "group_number_of_last_trace"),
        OV_TRACE(gap_size, "gap_size"),
        OV_TRACE(over_travel, "over_travel"),
        bytes<&R::trace_data>("trace_data"),
        OV_TRACE(taper, "taper"),
        OV_TRACE(TriggerInterval, "TriggerInterval"),
        bytes<&R::reserved>("reserved"),
        OV_TRACE(heading, "heading"),
        OV_TRACE(roll, "roll"),
        OV_TRACE(pitch, "pitch"),
        valueWithDefault<&R::is_reference_header>("is_reference_header", 0).asAttribute(),
        OV_TRACE(trc_num, "trc_num").asAttribute(),
    });
    return t;
}

}  // namespace xml

// Sits in namespace ov after the DocumentRoot specialization and every tableOf specialization
// above, which it can therefore see.
OV_XML_DOCUMENT(JPEG2000_SEGY)

}  // namespace ov
