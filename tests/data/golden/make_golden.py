#!/usr/bin/env python3
"""Writes the golden XML documents of the sxml and hxml records.

Each record below is typed out by hand, field by field in the documents' listed order, with
two spellings per value: the one in the input document (unusual but valid forms: +5, 1/0
flags, 0.00001, CDATA, character references, surplus fraction zeros) and the canonical one
the codec must write (None: the element must not appear). The inputs list every record's
children in reverse order, indented; the expected files are the exact canonical bytes.
Nothing here uses the program's own codec, so the goldens check it independently.

Run from this folder:  python3 make_golden.py
"""

BOM = "\ufeff"
DECL = '<?xml version="1.0" encoding="utf-8"?>'
XSI = ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema"'
HORIZONS_NS = "http://tempuri.org/horizons.xsd"


class E:
    def __init__(self, name, children=(), attrs=()):
        self.name, self.children, self.attrs = name, list(children), list(attrs)


def L(name, text_in, text_out="same"):
    return (name, text_in, text_in if text_out == "same" else text_out)


def A(name, text_in, text_out="same"):
    return L(name, text_in, text_out)


def out(node, root_attrs=""):
    attrs = "".join(f' {n}="{o}"' for n, _, o in node.attrs if o is not None)
    body = ""
    for c in node.children:
        if isinstance(c, E):
            body += out(c)
        elif isinstance(c, str):  # raw XML kept verbatim (the catch-all element)
            body += c
        else:
            n, _, o = c
            if o is None:
                continue
            body += f"<{n} />" if o == "" else f"<{n}>{o}</{n}>"
    if not body:
        return f"<{node.name}{root_attrs}{attrs} />"
    return f"<{node.name}{root_attrs}{attrs}>{body}</{node.name}>"


def inp(node, depth=0, root_attrs=""):
    pad = "\n" + "  " * (depth + 1)
    attrs = "".join(f' {n}="{i}"' for n, i, _ in reversed(node.attrs))
    body = ""
    # Fields in reverse order; the items of one array keep their order.
    key = lambda c: c.name if isinstance(c, E) else ("*" if isinstance(c, str) else c[0])
    first = {}
    for k, c in enumerate(node.children):
        first.setdefault(key(c), k)
    for c in sorted(node.children, key=lambda c: -first[key(c)]):
        if isinstance(c, E):
            body += pad + inp(c, depth + 1)
        elif isinstance(c, str):
            body += pad + c
        else:
            n, i, _ = c
            body += pad + f"<{n}>{i}</{n}>"
    if not body:
        return f"<{node.name}{root_attrs}{attrs}></{node.name}>"
    return f"<{node.name}{root_attrs}{attrs}>{body}\n{'  ' * depth}</{node.name}>"


# ---- sxml -------------------------------------------------------------------------------------

u16 = lambda i: str((i * 977) % 65536)
i16 = lambda i: str(((i * 977) % 65536) - 32768)

binary_file_header = E("binary_file_header", [
    L("job_identification_number", "-2147483648"),
    L("line_number", "+2147483647", "2147483647"),
    L("reel_number", "0"),
    L("number_of_data_traces_per_ensemble", "-32768"),
    L("number_of_auxiliary_traces_per_ensemble", "32767"),
    L("sample_interval_in_microseconds", "65535"),
    L("sample_interval_in_usec_of_original_field_recording", " 66 ", "66"),
    L("number_of_samples_per_data_trace", "3000"),
    L("number_of_samples_per_data_trace_for_original_field_recording", "1"),
    L("data_sample_format_code", "5"),
    L("ensemble_fold", "2"),
    L("trace_sorting_code", "-1"),
    L("vertical_sum_code", "3"),
    L("sweep_frequency_at_start__x0028_Hz_x0029_", "4"),
    L("sweep_frequency_at_end__x0028_Hz_x0029_", "5"),
    L("sweep_length__x0028_ms_x0029_", "6"),
    L("sweep_type_code", "7"),
    L("trace_number_of_sweep_channel", "8"),
    L("sweep_trace_taper_length_in_milliseconds_at_start", "9"),
    L("sweep_trace_taper_length_in_milliseconds_at_end", "10"),
    L("taper_type", "11"),
    L("correlated_data_traces", "12"),
    L("binary_gain_recovered", "13"),
    L("amplitude_recovery_method", "14"),
    L("measurement_system", "15"),
    L("impulse_signal_polarity", "16"),
    L("vibratory_polarity_code", "17"),
    L("unassigned_3261_3500", "AAEC\n/f7/", "AAEC/f7/"),
    L("SEG_Y_Format_Revision_Number", "256"),
    L("fixed_length_trace_flag", "1"),
    L("number_of_extended_Textual_files", "-1"),
    L("reservered", "YQ=="),
])

trace_fields = """trace_in_line trace_in_file orig_field_record trace_in_orig_field_record energy_source_point
ensemble trace_in_ensemble trace_id_code vertically_summed_traces horizontally_summed_traces data_use
distance_from_tx_to_rx rx_elevation_ surface_elev_at_tx tx_depth_below_surface datum_elev_at_rx
datum_elev_at_tx water_depth_at_tx water_depth_at_rx scalar_multiplier_69-70 scalar_multiplier_71-72
tx_x tx_y rx_x rx_y coordinate_units weathering_velocity subweathering_velocity uphole_time_at_tx
uphole_time_at_rx tx_static_correction_ rx_static_correction_ total_static_correction_ lag_time_A
lag_time_B delay_record_time mute_start_time mute_end_time number_of_samples_in_trace
sample_interval__x0028_usec_x0029_ gain_type_of_field_instruments instrument_gain_constant
instrument_initial_gain correlated sweep_freq_start sweep_freq_end sweep_length__x0028_msec_x0029_
sweep_type sweep_taper_length_start sweep_taper_length_end taper_type antialias_filter_frequency
antialias_filter_slope notch_filter_freq notch_filter_slope low-cut_freq high_cut_freq low-cut_slope
high-cut_slope year_data_recorded day hr min sec msec time_weighting_factor group_number_of_roll_sw_1
group_number_of_tr1 group_number_of_last_trace gap_size over_travel trace_data taper TriggerInterval
reserved heading roll pitch""".split()
unsigned32 = {"trace_in_line", "trace_in_file", "orig_field_record", "trace_in_orig_field_record", "energy_source_point"}
signed32 = {"ensemble", "trace_in_ensemble", "distance_from_tx_to_rx", "rx_elevation_", "surface_elev_at_tx",
            "tx_depth_below_surface", "datum_elev_at_rx", "datum_elev_at_tx", "water_depth_at_tx",
            "water_depth_at_rx", "tx_x", "tx_y", "rx_x", "rx_y"}
signed16 = {"trace_id_code", "vertically_summed_traces", "horizontally_summed_traces", "data_use",
            "scalar_multiplier_69-70", "scalar_multiplier_71-72", "delay_record_time", "taper",
            "TriggerInterval", "heading", "roll", "pitch"}
assert len(trace_fields) == 78


def trace_value(i, name):
    if name == "trace_in_line":
        return L(name, "4294967295")
    if name == "ensemble":
        return L(name, "-2147483648")
    if name == "tx_x":
        return L(name, "-91600123")
    if name == "heading":
        return L(name, "-32768")
    if name == "trace_id_code":
        return L(name, "25")
    if name == "msec":
        return L(name, "65535")
    if name == "trace_data":
        return L(name, "3q2+7w==")
    if name == "reserved":
        return L(name, "")  # an empty array: read as empty, not written
    if name in unsigned32:
        return L(name, str(100000 + i))
    if name in signed32:
        return L(name, str(-100000 - i))
    if name in signed16:
        return L(name, i16(i))
    return L(name, u16(i))


full_trace = E("binary_trace", [trace_value(i, n) for i, n in enumerate(trace_fields)],
               attrs=[A("is_reference_header", "1", "true"), A("trc_num", "-2147483648")])
full_trace.children[trace_fields.index("reserved")] = L("reserved", "", None)
small_trace = E("binary_trace", [L("water_depth_at_tx", "1234"), L("tx_y", "0")],
                attrs=[A("is_reference_header", "false", None), A("trc_num", "2")])

segy_contents = E("segy_contents", [
    E("text_file_header", [
        E("text", [L("ascii_string", "C 1 CLIENT &amp; &lt;SHIP&gt; caf\u00e9")], attrs=[A("line_number", "1")]),
        E("text", [L("ascii_string", "<![CDATA[C 2 a<b & c]]>", "C 2 a&lt;b &amp; c")], attrs=[A("line_number", "65535")]),
        E("text", [L("ascii_string", "   ")]),
        E("text", [L("ascii_string", "", "")]),
        L("is_EBCDIC", "1", "true"),
    ], attrs=[A("extended_header_number", "255")]),
    binary_file_header,
    full_trace,
    small_trace,
    L("original_trace_converted_to_envelope", "true"),
    L("envelope_exponent", "0.50", "0.5"),
    L("time_lines_embedded_in_trace_data", "1", "true"),
    L("horizontal_time_line_separation_msec", "1e3", "1000"),
    L("vertical_time_line_separation_sec", "-INF"),
    L("original_trace_converted_to_half_wave", "true"),
])

any_element = '<vendor_note lang="en">a &amp; b<i>x</i></vendor_note>'

file_info = E("FileInfo", [
    L("file_name", "D:\\lines\\L&#38;7 &lt;raw&gt;.jp2", "D:\\lines\\L&amp;7 &lt;raw&gt;.jp2"),
    L("instrument_type", ""),
    L("instrument_comments", "Chirp 2\u201316 kHz \u2013 \u00c5sa \u00f8 \u65e5\u672c"),
    E("jpeg2000_compression_parameters", [
        L("transform_offset", "NaN"),
        L("transform_gain", "0.00001", "1E-05"),
        L("transform_function", "-32768"),
        L("number_of_significant_bits_in_input_stream", "255"),
        L("number_of_bits_per_sample_in_encoding", "0.1"),
        L("rms_error_specified_in_encoding", "1.7976931348623157E+308"),
        L("input_trace_bipolar", "0", "false"),
        L("significant_bits_at_top_of_word", "true"),
        L("minimum_trace_delay_x0020__x0028_msec_x0029_", "-2147483648"),
        L("padded_trace_length", "4294967295"),
        L("jp2000_wavelet_transform", "0"),
    ]),
    E("bounding_box", [
        L("start_x0020_time", "2018-03-12T13:56:40.2500000", "2018-03-12T13:56:40.25"),
        L("end_x0020_time", "2018-03-12T14:30:00Z"),
        L("southern_latititude", "-90"),
        L("northern_latititude", "16.100002"),
        L("western_longitude", "-180.0", "-180"),
        L("eastern_longitude", "INF"),
        L("number_of_channels", "1"),
        L("number_of_traces", "4294967295"),
        L("minimum_trace_time", "-2147483648"),
        L("maximum_trace_time_x0020_", "2147483647"),
        L("number_of_samples_per_trace", "0"),
        any_element,
    ]),
    L("URI_x0020__to_digital_file", "http://example.org/a?b=1&amp;c=2"),
    L("URI_to_scanned_image_file", ""),
    L("input_byte_order", "1", "true"),
    L("expedition_id", "EX-2018/03"),
    E("NAP_metadata_profile", [L("to_x0020_be_x0020_defined", "tbd")]),
    E("input_file_contents", [
        L("file_type", "SEG-Y"),
        segy_contents,
        E("xtf_contents"),
        E("gsf_contents"),
    ]),
    L("expedition_comments", "line one\nline two\ttab"),
    L("scientist", "O&apos;Brien \"Dr\"", "O'Brien \"Dr\""),
    L("data_type", "seismic"),
    L("transducer", "\u03a9-4"),
    L("stray_element_not_in_the_record", "dropped", None),
])

sxml = E("JPEG2000_SEGY", [file_info])

# ---- hxml -------------------------------------------------------------------------------------

group = E("group", [
    E("tieline", [
        L("filename", "tie &amp; lines.txt"),
        E("intersecting_x0020_lines", [
            E("line_x0020_intercepts", [
                L("y", "16.1"),
                L("x", "-91.6"),
                L("trace_x0020_number_x0020_line", "-2147483648"),
                E("horizonIntercepts", [
                    L("show_x0020_symbol", "1", "true"),
                    L("symbol_x0020_color", "-16776961"),
                    L("symbol_x0020_size", ""),
                    L("symbol", "\u25b2"),
                    L("twt_x0020_", "-350.250", "-350.25"),
                    L("label", "Base &lt;Q&gt;"),
                ]),
                L("trace_x0020_number_x0020_reference", "2147483647"),
            ]),
            L("filename", "/data/crossing.jp2"),
        ]),
        E("coincident_x0020_lines", [
            E("horizons", [
                E("vertices", [L("y", "-1E-05"), L("x", "1E+15")]),
                E("vertices", [L("y", "-0"), L("x", "100000000000000")]),
                L("label", "H\u00e9"),
            ]),
            L("filename", ""),
        ]),
        L("static_correctionmsec", "-2.5"),
    ]),
    L("version", "2.0"),
    E("frame_x0020_description", [
        L("description", "Section &lt;1&gt; &amp; more"),
        L("last_x0020_author", "nobody"),
        L("last_x0020_date_x0020_modified", "0001-01-01T00:00:00"),
        L("orginal_x0020_author", ""),
        L("date_x0020_created", "2024-02-29T23:59:59.9999999+02:00"),
        L("y_x0020_time_x0020_max", "-10"),
        L("y_x0020_time_x0020_min", "-250.5"),
        L("x_x0020_time_x0020_max", "4999"),
        L("x_x0020_time_x0020_min", "0.0001"),
    ]),
    E("point_x0020_markers", [
        L("lon", "-91.600123456789"),
        L("lat", "NaN"),
        E("marker", [L("type", "circle"), L("color", "0"), L("size", "0")]),
        L("comment", "Gas? &lt;check&gt;"),
        L("trace_x0020_number", "+12", "12"),
        L("y_x0020_time", "-123.456"),
        L("x_x0020_time", "12.4"),
    ]),
    L("group_x0020_name", "Default Group"),
    E("horizons", [
        L("mapper", "J. Doe &amp; Co"),
        L("date_x0020_modified", "2024-05-01T08:00:00.1230000Z", "2024-05-01T08:00:00.123Z"),
        L("date_x0020_created", "2024-04-30T10:15:00-05:30"),
        E("picks", [L("line_break", "false", None), L("y", "-100"), L("x", "0")]),
        E("picks", [L("line_break", "1", "true"), L("y", "-100"), L("x", "0")]),
        E("picks", [L("y", "-101.25"), L("x", "3.5")]),
        L("color", "-65536"),
        L("description", ""),
        L("horizon_name", "Sea floor \u2013 R\u00f8d"),
    ]),
    L("source_x0020_ordovik_x0020_file", "/data/line 7 &amp; 8.jp2"),
])
second_group = E("group", [L("group_x0020_name", "carried through"),
                           E("horizons", [L("date_x0020_modified", "2020-01-01T00:00:00")])])
hxml = E("horizon_x0020_top_x0020_level", [group, second_group])


def write(name, text, bom):
    with open(name, "w", encoding="utf-8", newline="") as f:
        f.write((BOM if bom else "") + text)


write("sxml_input.xml", DECL + "\n" + inp(sxml) + "\n", False)
write("sxml_expected.xml", DECL + out(sxml, XSI), True)
write("hxml_input.xml", DECL + "\n" + inp(hxml, 0, f' xmlns="{HORIZONS_NS}"') + "\n", True)
write("hxml_expected.xml", DECL + out(hxml, XSI + f' xmlns="{HORIZONS_NS}"'), True)
