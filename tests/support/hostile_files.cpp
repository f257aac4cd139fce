/*
 * Builds a catalogue of damaged or misleading JP2 line files for tests and says how each command
 * should behave on each one. A good base line is put together from a JP2 section, a
 * gzip-compressed sxml box holding the header record and a gzip-compressed hxml box holding an
 * interpretation. Each catalogue entry carries a writer closure that builds these parts afresh and
 * then spoils bytes, box lengths, header fields or compressed payloads. The box-walking helpers
 * find top-level boxes by their big-endian length and four-character type, so edits can be made in
 * place. expectFor, failureFor and warningFor turn an entry's flags and messages into what a
 * command is expected to do, and writeHostileFile looks an entry up by name and writes it.
 */
#include "support/hostile_files.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "common/bytes.h"
#include "container/xml_codec.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov::test {

namespace {

// Number of image columns (traces) in the lines built by lineWith and by the entries that call
// sectionBytes directly.
constexpr int kTraces = 40;

// The length field counts the 8-byte header as well as the payload, so a 100-byte payload gives a
// length of 108; the type is cut to its first four characters.
std::string box(std::string_view type, std::string_view payload) {
    std::string b;
    appendBigEndian(b, std::uint32_t(payload.size() + 8));
    b.append(type.substr(0, 4));
    b.append(payload);
    return b;
}

// A top-level box of a file held as bytes.
struct BoxAt {
    // position is the offset of the box's length field, length covers the whole box including its
    // header, and header becomes 16 when the box uses the extended 64-bit length.
    std::size_t position = 0, length = 0, header = 8;
    std::string type;
};

// Walks the top-level boxes from offset 0, moving by each box's length; a length of 1 means a
// 64-bit length follows the type, and 0 means the box runs to the end of the file; the walk stops
// once fewer than 8 bytes remain.
std::vector<BoxAt> boxesOf(const std::string& file) {
    std::vector<BoxAt> boxes;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        BoxAt b;
        b.position = at;
        b.length = readBigEndian<std::uint32_t>(file.data() + at);
        b.type = file.substr(at + 4, 4);
        if (b.length == 1) {
            b.header = 16;
            b.length = std::size_t(readBigEndian<std::uint64_t>(file.data() + at + 8));
        } else if (b.length == 0) {
            b.length = file.size() - at;
        }
        boxes.push_back(b);
        // A length shorter than its own header would leave the walk stuck or moving backwards, so
        // the box is recorded and the walk ends; a length running past the end ends the walk at
        // the next loop test.
        if (b.length < b.header) break;
        at += b.length;
    }
    return boxes;
}

// Returns the first top-level box of that type, so on files with two boxes of one type the later
// box is never found here.
BoxAt findBox(const std::string& file, std::string_view type) {
    for (const auto& b : boxesOf(file))
        if (b.type == type) return b;
    throw std::runtime_error("the base line has no " + std::string(type) + " box");
}

// The section alone, as a plain JP2 file whose codestream box has its true length.
std::string sectionBytes(int traces) {
    // The section is written through writeSectionJp2 into a temporary directory, read back into
    // memory, and the directory is removed before any box is examined.
    const std::string dir = makeTempDir("ordovik-hostile-");
    const std::string path = dir + "/section.jp2";
    SectionParams p;
    p.width = traces;
    p.height = 48;
    p.levels = 3;
    if (auto written = writeSectionJp2(path, p); !written)
        throw std::runtime_error(written.error());
    std::string bytes = readFile(path);
    std::filesystem::remove_all(dir);
    const auto boxes = boxesOf(bytes);
    // If the last box declares length 0 (to end of file), its real length is written in, because
    // boxes appended after it would otherwise be swallowed by it; a 5000-byte codestream box at
    // the end gets 5000.
    if (!boxes.empty() && readBigEndian<std::uint32_t>(bytes.data() + boxes.back().position) == 0)
        writeBigEndian(bytes.data() + boxes.back().position, std::uint32_t(boxes.back().length));
    return bytes;
}

// Uses the same 48 rows and 3 levels as sectionBytes, so the header record describes the image it
// is joined to.
OrdovikFileParams lineParams(int traces) {
    OrdovikFileParams p;
    p.image.width = traces;
    p.image.height = 48;
    p.image.levels = 3;
    p.traces.sampleIntervalUs = 4000;
    return p;
}

// One horizon with five picks; pick x gets -20 - x and x * 8, giving (-20, 0), (-21, 8) up to
// (-24, 32), and the group carries an empty tie line.
horizontoplevel interpretation() {
    horizon h;
    h.horizon_name = "sea floor";
    for (int x = 0; x < 5; ++x) h.picks.push_back({false, -20.0 - x, double(x * 8)});
    horizongroup g;
    g.version = "2.0";
    g.horizons.push_back(h);
    g.tieline.emplace();
    horizontoplevel doc;
    doc.group.push_back(g);
    return doc;
}

// Both helpers serialise to XML, gzip the text and wrap it in a box of the given type.
std::string sxmlBox(const JPEG2000_SEGY& record) {
    return box("sxml", gzipCompress(toXmlDocument(record)));
}
std::string hxmlBox(const horizontoplevel& doc) {
    return box("hxml", gzipCompress(toXmlDocument(doc)));
}

// The base line with its header record changed by `change`.
std::string lineWith(const std::function<void(JPEG2000_SEGY&)>& change) {
    // Built exactly like hostileBaseLine apart from `change`, so the damaged header is the only
    // difference from the good line.
    JPEG2000_SEGY record = makeHeaderRecord(lineParams(kTraces));
    change(record);
    return sectionBytes(kTraces) + sxmlBox(record) + hxmlBox(interpretation());
}

JPEG2000CompressionParameters& compression(JPEG2000_SEGY& r) {
    // Requires FileInfo and its compression parameters to be set, as makeHeaderRecord leaves them;
    // the reference lets callers edit the record in place.
    return *r.FileInfo->jpeg2000_compression_parameters;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // The stream state is checked only after the write, so a failed open and a failed write both
    // raise here.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The image size in the JP2 header (ihdr) and the codestream (SIZ), with one tile of that size.
std::string claimImageSize(std::string file, std::uint32_t width, std::uint32_t height) {
    // ihdr is taken to be the first box inside jp2h; its payload holds height and then width as
    // 32-bit values.
    const BoxAt jp2h = findBox(file, "jp2h");
    const std::size_t ihdr = jp2h.position + jp2h.header;
    if (file.compare(ihdr + 4, 4, "ihdr") != 0) throw std::runtime_error("no ihdr box");
    writeBigEndian(file.data() + ihdr + 8, height);
    writeBigEndian(file.data() + ihdr + 12, width);
    const BoxAt jp2c = findBox(file, "jp2c");
    // The codestream starts with the 2-byte SOC marker, so SIZ is expected straight after it.
    const std::size_t siz = jp2c.position + jp2c.header + 2;  // after SOC
    if (readBigEndian<std::uint16_t>(file.data() + siz) != 0xFF51)
        throw std::runtime_error("no SIZ marker after SOC");
    // Offsets from the SIZ marker: marker 2 bytes, Lsiz 2, Rsiz 2, then Xsiz, Ysiz, XOsiz, YOsiz,
    // XTsiz, YTsiz at 4 bytes each; tile size equal to image size keeps a single tile, while box
    // lengths and coded data stay as they were.
    writeBigEndian(file.data() + siz + 6, width);    // Xsiz
    writeBigEndian(file.data() + siz + 10, height);  // Ysiz
    writeBigEndian(file.data() + siz + 22, width);   // XTsiz
    writeBigEndian(file.data() + siz + 26, height);  // YTsiz
    return file;
}

// A gzip member of `prefix`, `unit` repeated until the body reaches `bytes`, and `suffix`,
// compressed as it goes: hundreds of MiB of document behind a few MB of box.
std::string gzipFlood(const std::string& prefix, const std::string& unit, std::size_t bytes,
                      const std::string& suffix) {
    // windowBits 15 + 16 makes zlib write a gzip wrapper rather than a zlib one, at compression
    // level 6.
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib refuses to start");
    std::string out, chunk;
    while (chunk.size() < (1u << 20)) chunk += unit;
    std::vector<unsigned char> buffer(1 << 20);
    // Runs deflate until a call leaves the output buffer partly empty, since a full buffer means
    // more output may be waiting; with Z_FINISH this drains the stream to its end.
    auto feed = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(prefix, Z_NO_FLUSH);
    // Whole chunks are fed until `bytes` is reached, so the body can overshoot `bytes` by up to
    // one chunk but is never shorter.
    for (std::size_t done = 0; done < bytes; done += chunk.size()) feed(chunk, Z_NO_FLUSH);
    feed(suffix, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// The document with `unit` repeated before the last occurrence of `before`.
std::string floodBox(const char* type, const std::string& document, const std::string& before,
                     const std::string& unit, std::size_t bytes) {
    // Everything before the last `before` is the prefix and the rest the suffix, so the flood sits
    // just ahead of the document's original closing text.
    const std::size_t at = document.rfind(before);
    if (at == std::string::npos) throw std::runtime_error("no " + before + " in the document");
    return box(type, gzipFlood(document.substr(0, at), unit, bytes, document.substr(at)));
}

}  // namespace

std::string hostileBaseLine(int traces) {
    // The undamaged reference that most entries start from and then spoil.
    return sectionBytes(traces) + sxmlBox(makeHeaderRecord(lineParams(traces))) +
           hxmlBox(interpretation());
}

const std::vector<HostileCommand>& hostileCommands() {
    // "ties" passes the same file twice; "frames" has no command word and is the only entry that
    // sets the third field.
    static const std::vector<HostileCommand> commands = {
        {"info", {"info", "FILE"}},
        {"nav", {"nav", "FILE"}},
        {"readout", {"readout", "FILE", "1", "-1"}},
        {"xml-sxml", {"xml", "FILE", "sxml"}},
        {"xml-hxml", {"xml", "FILE", "hxml"}},
        {"boxes", {"boxes", "FILE"}},
        {"decode", {"decode", "FILE", "--out", "OUT.png"}},
        {"render", {"render", "FILE", "OUT.png"}},
        {"ties", {"ties", "FILE", "FILE"}},
        {"frames", {"FILE", "1500", "10"}, true},
    };
    return commands;
}

Expect expectFor(const HostileFile& f, const HostileCommand& c) {
    // Both flood files set statusOpen, so any outcome is accepted for them on every command.
    if (f.statusOpen) return Expect::Any;
    auto when = [](bool ok) { return ok ? Expect::Ok : Expect::Fail; };
    const std::string& n = c.name;
    if (n == "boxes") return when(f.boxes);
    if (n == "xml-hxml") return when(f.hxml);
    // A plain JP2 file decodes (scaled by 255); a damaged Ordovik file does not.
    if (n == "decode") return when(f.image && (f.header || f.plain));
    if (n == "render" || n == "frames") return when(f.image && f.header);
    // info, nav, readout, xml-sxml and ties fall through here and depend only on the header
    // record.
    return when(f.header);
}

std::string failureFor(const HostileFile& f, const HostileCommand& c) {
    if (c.name == "boxes") return {};
    // The plain file has no hxml box and no header record, so these two commands give no set
    // failure text.
    if (f.plain && (c.name == "xml-hxml" || c.name == "frames")) return {};
    return f.failureSays;
}

std::string warningFor(const HostileFile& f, const HostileCommand& c) {
    // The warning text applies only to commands named in warnedBy; any other command expects none.
    const bool warned = std::find(f.warnedBy.begin(), f.warnedBy.end(), c.name) != f.warnedBy.end();
    return warned ? f.warningSays : std::string();
}

std::vector<HostileFile> hostileFiles() {
    std::vector<HostileFile> all;
    // The writer closures run only when an entry is written, so building this list reads and
    // writes no files.
    auto damaged = [&](std::string name, std::string fault,
                       std::function<std::string(std::string)> spoil) {
        HostileFile f;
        f.name = std::move(name);
        f.fault = std::move(fault);
        // Files spoiled this way are expected to fail on every command, including boxes.
        f.header = f.hxml = f.image = f.boxes = false;
        f.failureSays = "cannot be read";
        f.write = [spoil](const std::string& path) { writeBytes(path, spoil(hostileBaseLine())); };
        all.push_back(std::move(f));
    };
    damaged("cut-in-codestream.jp2", "the file ends half way through the codestream",
            [](std::string b) {
                const BoxAt c = findBox(b, "jp2c");
                // The file stops half way through the jp2c box, counted from its length field, so
                // the sxml and hxml boxes after it are gone too.
                b.resize(c.position + c.length / 2);
                return b;
            });
    damaged("codestream-box-past-end.jp2", "the codestream box's length runs 1 MB past the end",
            [](std::string b) {
                const BoxAt c = findBox(b, "jp2c");
                // The walk jumps 1000000 bytes past the end, so the sxml and hxml boxes after the
                // codestream are hidden inside it.
                writeBigEndian(b.data() + c.position, std::uint32_t(c.length + 1000000));
                return b;
            });
    {
        HostileFile f;
        f.name = "sxml-box-past-end.jp2";
        f.fault = "the sxml box's length runs past the end of the file";
        f.header = f.hxml = f.boxes = false;
        f.failureSays = "cannot be read";
        f.write = [](const std::string& path) {
            std::string b = hostileBaseLine();
            const BoxAt s = findBox(b, "sxml");
            // The sxml length becomes the file size plus 100, so the box covers the hxml box and
            // runs past the end, while the image before it is left whole.
            writeBigEndian(b.data() + s.position, std::uint32_t(b.size() + 100));
            writeBytes(path, b);
        };
        all.push_back(std::move(f));
    }
    {
        HostileFile f;
        f.name = "codestream-truncated.jp2";
        f.fault = "the codestream is cut short inside a box of the right length";
        f.image = f.boxes = false;
        f.write = [](const std::string& path) {
            const std::string b = hostileBaseLine();
            const BoxAt c = findBox(b, "jp2c");
            // The first half of the codestream body is wrapped again with a correct length, so the
            // box structure stays sound and only the coded data is short.
            const std::string payload = b.substr(c.position + c.header, (c.length - c.header) / 2);
            writeBytes(path, b.substr(0, c.position) + box("jp2c", payload) +
                                 b.substr(c.position + c.length));
        };
        all.push_back(std::move(f));
    }
    // Only image is cleared: the header record and boxes stay sound, and just the claimed size
    // lies.
    auto lyingSize = [&](std::string name, std::string fault, std::uint32_t w, std::uint32_t h) {
        HostileFile f;
        f.name = std::move(name);
        f.fault = std::move(fault);
        f.image = false;
        f.write = [w, h](const std::string& path) {
            writeBytes(path, claimImageSize(hostileBaseLine(), w, h));
        };
        all.push_back(std::move(f));
    };
    lyingSize("image-100000x100000.jp2", "SIZ and ihdr claim 100000 x 100000 samples", 100000,
              100000);
    // 16777216 rows on 40 columns keeps the width honest while the height alone is huge.
    lyingSize("image-40x16M.jp2", "SIZ and ihdr claim 40 x 16777216 samples", 40, 16777216);
    auto lyingHeader = [&](std::string name, std::string fault, std::string warning,
                           std::function<void(JPEG2000_SEGY&)> change) {
        HostileFile f;
        f.name = std::move(name);
        f.fault = std::move(fault);
        f.warningSays = std::move(warning);
        // The three image commands are listed only when a warning text is given, so the
        // trace-count entries warn nowhere.
        if (!f.warningSays.empty()) f.warnedBy = {"decode", "render", "frames"};
        f.write = [change](const std::string& path) { writeBytes(path, lineWith(change)); };
        all.push_back(std::move(f));
    };
    // 4294967295 is the largest value a 32-bit unsigned count can hold.
    lyingHeader("traces-4294967295.jp2", "number_of_traces 4294967295 on 40 columns", "",
                [](JPEG2000_SEGY& r) { r.FileInfo->bounding_box->number_of_traces = 4294967295u; });
    lyingHeader("traces-100000.jp2", "number_of_traces 100000 on 40 columns", "",
                [](JPEG2000_SEGY& r) { r.FileInfo->bounding_box->number_of_traces = 100000; });
    lyingHeader("gain-4.9e-324.jp2", "transform_gain 4.9e-324: an infinite scale", "transform_gain",
                [](JPEG2000_SEGY& r) { compression(r).transform_gain = 4.9e-324; });
    lyingHeader("gain-1e308.jp2", "transform_gain 1e308: a scale of zero", "transform_gain",
                [](JPEG2000_SEGY& r) { compression(r).transform_gain = 1e308; });
    {
        HostileFile f;
        f.name = "two-sxml.jp2";
        f.fault = "two sxml boxes";
        f.warningSays = "two sxml boxes";
        f.warnedBy = {"info", "nav", "readout", "xml-sxml", "decode", "render", "ties", "frames"};
        f.write = [](const std::string& path) {
            // The second record differs only in file_name and is placed straight after the first
            // sxml box, ahead of the hxml box.
            JPEG2000_SEGY other = makeHeaderRecord(lineParams(kTraces));
            other.FileInfo->file_name = "the second one.seg";
            const std::string b = hostileBaseLine();
            const BoxAt s = findBox(b, "sxml");
            const std::size_t end = s.position + s.length;
            writeBytes(path, b.substr(0, end) + sxmlBox(other) + b.substr(end));
        };
        all.push_back(std::move(f));
    }
    {
        HostileFile f;
        f.name = "two-hxml.jp2";
        f.fault = "two hxml boxes";
        f.warningSays = "two hxml boxes";
        f.warnedBy = {"xml-hxml", "render", "frames"};
        f.write = [](const std::string& path) {
            // The second interpretation differs only in its horizon name and is appended after the
            // base line's own hxml box.
            horizontoplevel other = interpretation();
            other.group.front().horizons.front().horizon_name = "the second one";
            writeBytes(path, hostileBaseLine() + hxmlBox(other));
        };
        all.push_back(std::move(f));
    }
    {
        // The windows say this in a box that waits for an answer: a batch must not show it.
        HostileFile f;
        f.name = "hxml-not-an-interpretation.jp2";
        f.fault = "an hxml box that holds no interpretation";
        f.hxml = false;
        f.warningSays = "could not be read";
        f.warnedBy = {"render"};
        f.write = [](const std::string& path) {
            const std::string b = hostileBaseLine();
            // The new payload is neither gzip data nor a complete XML element, unlike every box
            // hxmlBox makes, while the rest of the file is unchanged.
            const BoxAt h = findBox(b, "hxml");
            writeBytes(path, b.substr(0, h.position) + box("hxml", "<not an interpretation") +
                                 b.substr(h.position + h.length));
        };
        all.push_back(std::move(f));
    }
    {
        HostileFile f;
        f.name = "plain.jp2";
        f.fault = "a plain JP2 file: no header record";
        f.header = f.hxml = false;
        f.plain = true;
        f.failureSays = "without header record";
        // Only the section is written, with no sxml or hxml box.
        f.write = [](const std::string& path) { writeBytes(path, sectionBytes(kTraces)); };
        all.push_back(std::move(f));
    }
    {
        HostileFile f;
        f.name = "sxml-1GiB-of-traces.jp2";
        f.fault = "an sxml box of a few MB that inflates to 1 GiB of empty trace headers";
        // statusOpen makes expectFor accept any result for every command, and large marks the file
        // as big.
        f.large = f.statusOpen = true;
        f.write = [](const std::string& path) {
            const std::string doc = toXmlDocument(makeHeaderRecord(lineParams(kTraces)));
            // Each repeated empty binary_trace element lands just before the root's closing tag,
            // about 1 GiB of them in all.
            writeBytes(path, sectionBytes(kTraces) +
                                 floodBox("sxml", doc, "</segy_contents>", "<binary_trace/>",
                                          std::size_t(1) << 30) +
                                 hxmlBox(interpretation()));
        };
        all.push_back(std::move(f));
    }
    {
        HostileFile f;
        f.name = "hxml-512MiB-of-picks.jp2";
        f.fault = "an hxml box of a few MB that inflates to 512 MiB of picks";
        f.large = f.statusOpen = true;
        f.write = [](const std::string& path) {
            const std::string doc = toXmlDocument(interpretation());
            writeBytes(path,
                       sectionBytes(kTraces) + sxmlBox(makeHeaderRecord(lineParams(kTraces))) +
                           floodBox("hxml", doc, "</picks>", "</picks><picks><x>1</x><y>-20</y>",
                                    std::size_t(512) << 20));
        };
        all.push_back(std::move(f));
    }
    return all;
}

void writeHostileFile(const std::string& name, const std::string& path) {
    // The catalogue is rebuilt on each call and the first entry with that name is written; an
    // unknown name throws.
    for (const auto& f : hostileFiles())
        if (f.name == name) return f.write(path);
    throw std::runtime_error("no hostile file named " + name);
}

}  // namespace ov::test
