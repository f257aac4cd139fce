/*
 * Plain value types mirroring the sxml header document: JPEG2000_SEGY wraps an optional FileInfo
 * with descriptive texts, compression parameters, a bounding box and the input file's contents.
 * SEG-Y contents in turn carry the textual and binary file headers and one BinaryTrace per trace.
 * traceHeaders in trace_headers.h follows FileInfo, input_file_contents and segy_contents down to
 * binary_trace, and HeaderChanges::swapWith writes navigation fields and the geographic extent
 * through the same path. Each type has a defaulted memberwise equality.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/binary_file_header.h"
#include "model/binary_trace.h"
#include "model/date_time.h"

namespace ov {

// The header record of an Ordovik file: the `sxml` document. Absent texts and records are
// empty optionals; an empty text is an engaged optional holding "". Every field survives a
// read and a rewrite, because the navigation save writes the whole record back.

struct JPEG2000CompressionParameters {
    double transform_offset = 0;
    double transform_gain = 0;
    std::int16_t transform_function = 0;
    std::uint8_t number_of_significant_bits_in_input_stream = 0;
    // A float, unlike the doubles around it, so this value keeps single precision.
    float number_of_bits_per_sample_in_encoding = 0;
    double rms_error_specified_in_encoding = 0;
    bool input_trace_bipolar = false;
    bool significant_bits_at_top_of_word = false;
    std::int32_t minimum_trace_delaymsec = 0;
    std::uint32_t padded_trace_length = 0;
    std::uint8_t jp2000_wavelet_transform = 0;

    friend bool operator==(const JPEG2000CompressionParameters&,
                           const JPEG2000CompressionParameters&) = default;
};

struct BoundingBox {
    DateTime starttime;
    DateTime endtime;
    // These four extent members are exchanged as a group by HeaderChanges::swapWith through
    // GeographicExtent, which uses the same spelling.
    double southern_latititude = 0;
    double northern_latititude = 0;
    double western_longitude = 0;
    double eastern_longitude = 0;
    std::uint32_t number_of_channels = 0;
    // Unsigned 32-bit count, independent of the length of SegyContents::binary_trace.
    std::uint32_t number_of_traces = 0;
    std::int32_t minimum_trace_time = 0;
    std::int32_t maximum_trace_time = 0;
    std::uint32_t number_of_samples_per_trace = 0;
    // Catch-all: one unrecognised element, kept as its XML text exactly as read, and written back.
    std::optional<std::string> Any;

    friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

struct TextualFileHeaderText {
    std::optional<std::string> ascii_string;
    std::uint16_t line_number = 0;  // attribute
    // Whether the line_number attribute was present; when false, the 0 above is only the default.
    bool line_numberSpecified = false;

    friend bool operator==(const TextualFileHeaderText&, const TextualFileHeaderText&) = default;
};

struct TextualFileHeader {
    std::vector<TextualFileHeaderText> text;
    bool is_EBCDIC = false;
    std::uint8_t extended_header_number = 0;  // attribute
    // Same role as line_numberSpecified, for the extended_header_number attribute.
    bool extended_header_numberSpecified = false;

    friend bool operator==(const TextualFileHeader&, const TextualFileHeader&) = default;
};

struct SegyContents {
    std::optional<TextualFileHeader> text_file_header;
    std::optional<BinaryFileHeader> binary_file_header;
    std::vector<BinaryTrace> binary_trace;  // entry i = trace (image column) i
    bool original_trace_converted_to_envelope = false;
    // Unlike most fields, these defaults are not zero: a default-constructed SegyContents holds
    // exponent 1, a horizontal separation of 250 ms and a vertical separation of 600 s.
    double envelope_exponent = 1;
    bool time_lines_embedded_in_trace_data = false;
    double horizontal_time_line_separation_msec = 250;
    double vertical_time_line_separation_sec = 600;
    bool original_trace_converted_to_half_wave = false;

    friend bool operator==(const SegyContents&, const SegyContents&) = default;
};

// Has no members: presence is carried only by the optional in FileContents, and any two values
// compare equal.
struct FileContentsXtf_contents {
    friend bool operator==(const FileContentsXtf_contents&,
                           const FileContentsXtf_contents&) = default;
};
// Empty in the same way as FileContentsXtf_contents.
struct FileContentsGsf_contents {
    friend bool operator==(const FileContentsGsf_contents&,
                           const FileContentsGsf_contents&) = default;
};

struct FileContents {
    // A free text, not tied to which of the three contents optionals below is engaged.
    std::optional<std::string> file_type;
    std::optional<SegyContents> segy_contents;
    std::optional<FileContentsXtf_contents> xtf_contents;
    std::optional<FileContentsGsf_contents> gsf_contents;

    friend bool operator==(const FileContents&, const FileContents&) = default;
};

struct NAPMetadataProfile {
    std::optional<std::string> tobedefined;

    friend bool operator==(const NAPMetadataProfile&, const NAPMetadataProfile&) = default;
};

struct JPEG2000_SEGYFileInfo {
    std::optional<std::string> file_name;
    std::optional<std::string> instrument_type;
    std::optional<std::string> instrument_comments;
    std::optional<JPEG2000CompressionParameters> jpeg2000_compression_parameters;
    std::optional<BoundingBox> bounding_box;
    std::optional<std::string> URI_to_digital_file;
    std::optional<std::string> URI_to_scanned_image_file;
    bool input_byte_order = false;  // true: the source SEG-Y file was big-endian
    std::optional<std::string> expedition_id;
    std::optional<NAPMetadataProfile> NAP_metadata_profile;
    std::optional<FileContents> input_file_contents;
    std::optional<std::string> expedition_comments;
    std::optional<std::string> scientist;
    std::optional<std::string> data_type;
    std::optional<std::string> transducer;

    friend bool operator==(const JPEG2000_SEGYFileInfo&, const JPEG2000_SEGYFileInfo&) = default;
};

struct JPEG2000_SEGY {
    // Empty when the document has no FileInfo; traceHeaders then returns null, and swapWith
    // accepts only a change with no traces and no extent.
    std::optional<JPEG2000_SEGYFileInfo> FileInfo;

    friend bool operator==(const JPEG2000_SEGY&, const JPEG2000_SEGY&) = default;
};

}  // namespace ov
