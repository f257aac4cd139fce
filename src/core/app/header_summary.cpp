/*
 * Builds the header summary text from a header record and reads the record that text needs.
 * headerSummaryText formats each value with the given ValueFormat and leaves a value blank when
 * its part of the record is absent, so a partial record still yields every line. readSummaryRecord
 * tries a partial read of the header first and falls back to a full read when that read lacks a
 * part the summary shows.
 */
#include "app/header_summary.h"

#include <optional>
#include <vector>

#include "container/header_record_reader.h"

namespace ov {

std::string headerSummaryText(const std::string& path, const JPEG2000_SEGY& record,
                              const ValueFormat& f) {
    // Each part of the record may be absent; a null pointer here blanks every line that needs that
    // part instead of failing.
    const JPEG2000_SEGYFileInfo* info = record.FileInfo ? &*record.FileInfo : nullptr;
    const BoundingBox* box = info && info->bounding_box ? &*info->bounding_box : nullptr;
    const JPEG2000CompressionParameters* comp = info && info->jpeg2000_compression_parameters
                                                    ? &*info->jpeg2000_compression_parameters
                                                    : nullptr;
    const BinaryFileHeader* bin = nullptr;
    if (info && info->input_file_contents && info->input_file_contents->segy_contents &&
        info->input_file_contents->segy_contents->binary_file_header)
        bin = &*info->input_file_contents->segy_contents->binary_file_header;

    // A value is formatted only when its part is present; the placeholder 0 passed for an absent
    // part is never shown.
    auto i64 = [&](bool present, std::int64_t v) { return present ? f.integer(v) : std::string(); };
    auto u64 = [&](bool present, std::uint64_t v) {
        return present ? f.integer(v) : std::string();
    };
    auto dbl = [&](bool present, double v) { return present ? f.general(v, 15) : std::string(); };
    auto when = [&](bool present, const DateTime& v) {
        return present ? f.dateTime(v) : std::string();
    };

    // std::nullopt marks the empty separator lines.
    const std::vector<std::optional<std::pair<const char*, std::string>>> lines = {
        {{"SGY/JP2 File Name      :  ", path}},
        std::nullopt,
        {{"Sample  Format:           ", u64(bin, bin ? bin->data_sample_format_code : 0)}},
        std::nullopt,
        {{"Byte Order (Big = true) : ", info ? f.boolean(info->input_byte_order) : std::string()}},
        std::nullopt,
        {{"Number of Samples/Trace : ", u64(bin, bin ? bin->number_of_samples_per_data_trace : 0)}},
        std::nullopt,
        {{"Number of Traces        : ", u64(box, box ? box->number_of_traces : 0)}},
        std::nullopt,
        {{"Maximum Absolute Value  : ", dbl(comp, comp ? comp->transform_gain : 0)}},
        {{"Number of Bits/Sample   : ",
          u64(comp, comp ? comp->number_of_significant_bits_in_input_stream : 0)}},
        std::nullopt,
        {{"Coding  Precision(bits) : ",
          comp ? f.general(comp->number_of_bits_per_sample_in_encoding, 7) : std::string()}},
        std::nullopt,
        {{"Minimum Trace Time (msec): ", i64(box, box ? box->minimum_trace_time : 0)}},
        std::nullopt,
        {{"Maximum Trace Time (msec): ", i64(box, box ? box->maximum_trace_time : 0)}},
        std::nullopt,
        {{"Start Time              : ", when(box, box ? box->starttime : DateTime{})}},
        {{"End Time                : ", when(box, box ? box->endtime : DateTime{})}},
        {{"Min Lat                 : ", dbl(box, box ? box->southern_latititude : 0)}},
        {{"Max Lat                 : ", dbl(box, box ? box->northern_latititude : 0)}},
        {{"Min Lon                 : ", dbl(box, box ? box->western_longitude : 0)}},
        {{"Max Lon                 : ", dbl(box, box ? box->eastern_longitude : 0)}},
    };

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines are joined with CRLF and the text has no final line break. An empty entry adds
        // nothing between two CRLFs, which makes the blank separator lines.
        if (i) text += "\r\n";
        if (lines[i]) {
            text += lines[i]->first;
            // Three tabs follow every caption, even when the value after them is blank.
            text += "\t\t\t";
            text += lines[i]->second;
        }
    }
    return text;
}

Result<JPEG2000_SEGY> readSummaryRecord(const std::string& path,
                                        std::vector<std::string>* warnings) {
    // A failure of the partial read is final; no full read is tried then.
    auto head = readHeaderRecordHead(path, 0, warnings, nullptr, true);
    if (!head) return Result<JPEG2000_SEGY>::failure(head.error());
    // The partial record is used only when all four parts the summary reads were found. Otherwise
    // the whole header record is read, without collecting warnings.
    if (!head->holds({"FileInfo/input_byte_order", "FileInfo/bounding_box",
                      "FileInfo/jpeg2000_compression_parameters",
                      "FileInfo/input_file_contents/segy_contents/binary_file_header"}))
        return readHeaderRecord(path);
    return std::move(head->record);
}

}  // namespace ov
