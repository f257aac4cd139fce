// The XML boxes (sxml, hxml) of the box walker: find a box and read its document in bounded
// pieces, encode and write one.
#include "container/xml_box.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <istream>
#include <ostream>

#include "common/bytes.h"
#include "container/gzip_stream.h"
#include "container/xml_codec.h"
#include "container/xml_reader.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"

namespace ov {

namespace {

// Pieces read from the file at a time.
constexpr std::size_t readPiece = 256 * 1024;

// The payload of the next box of the given type: where it starts and how long it is.
struct Payload {
    std::streamoff start = 0;
    std::uint64_t size = 0;
};

Result<Payload> findPayload(JPEG2000_Manage& walker, std::string_view box_label, std::iostream& s) {
    const std::string label(box_label);
    auto absent = [&] { return Result<Payload>::failure("the file has no " + label + " box"); };
    auto unreadable = [&](const std::string& why) {
        return Result<Payload>::failure("the " + label + " box cannot be read: " + why);
    };
    for (;;) {
        auto type = walker.get_next_box_header(s);
        if (!type) return absent();
        if (*type == box_label) break;
        if (!walker.skip_box_contents(s)) return absent();
    }
    const std::uint32_t headerSize = walker.xl_box() ? 16 : 8;
    if (walker.box_length() < headerSize)
        return unreadable("its length is shorter than its header");
    s.clear();
    const std::streamoff payloadStart = s.tellg();
    s.seekg(0, std::ios::end);
    const std::streamoff fileEnd = s.tellg();
    const std::uint64_t payloadSize = walker.box_length() - headerSize;
    if (payloadStart < 0 || fileEnd < payloadStart ||
        payloadSize > static_cast<std::uint64_t>(fileEnd - payloadStart)) {
        s.clear();
        s.seekg(fileEnd);
        return unreadable("it runs past the end of the file");
    }
    s.seekg(payloadStart);
    return Payload{payloadStart, payloadSize};
}

// What the reader of a payload's document wants after a piece.
enum class Want {
    More,   // the next piece
    Check,  // no more text, but the rest of gzip data is still inflated (not handed on), so
            // that damage is reported wherever it lies and the document's size is known
    Stop,   // nothing more at all
};

// Reads the payload in pieces and hands on its document (inflated when it is gzip). Answers
// the document's size (as far as it was read), or the failure of the file or of gzip.
Result<std::uint64_t> streamPayload(std::iostream& s, const Payload& p,
                                    const std::function<Want(std::string_view)>& wanted) {
    using R = Result<std::uint64_t>;
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(p.size, readPiece)), '\0');
    std::uint64_t left = p.size;
    auto next = [&]() -> std::optional<std::string_view> {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        if (!s.read(buffer.data(), static_cast<std::streamsize>(n))) {
            s.clear();
            return std::nullopt;
        }
        left -= n;
        return std::string_view(buffer.data(), n);
    };
    const auto refused = R::failure("the file refused the read");

    auto first = left ? next() : std::optional<std::string_view>(std::string_view());
    if (!first) return refused;
    if (!isGzip(*first)) {
        // Plain: the payload is the document.
        std::uint64_t total = first->size();
        Want want = wanted(*first);
        while (left && want == Want::More) {
            auto piece = next();
            if (!piece) return refused;
            total += piece->size();
            want = wanted(*piece);
        }
        return total + left;
    }
    if (p.size < 18) return R::failure("the compressed data is not gzip");
    GzipInflater inflater;
    Want want = Want::More;
    std::uint64_t total = 0;
    const GzipInflater::Sink sink = [&](std::string_view piece) {
        total += piece.size();
        if (want == Want::More) want = wanted(piece);
        return want != Want::Stop;
    };
    std::optional<std::string_view> piece = first;
    for (;;) {
        if (auto fed = inflater.feed(*piece, left == 0, sink); !fed) return R::failure(fed.error());
        if (inflater.stopped() || left == 0) break;
        piece = next();
        if (!piece) return refused;
    }
    return total;
}

// Bounds for the documents of the file that `s` reads.
xml::ReadLimits limitsOf(std::iostream& s) {
    s.clear();
    const auto here = s.tellg();
    s.seekg(0, std::ios::end);
    const auto end = s.tellg();
    s.clear();
    s.seekg(here);
    std::optional<std::uint64_t> columns;
    if (auto w = jp2ImageWidth(s)) columns = *w;
    return xml::ReadLimits::forFile(columns, end > 0 ? static_cast<std::uint64_t>(end) : 0);
}

}  // namespace

std::optional<std::uint32_t> jp2ImageWidth(std::iostream& s) {
    s.clear();
    const auto here = s.tellg();
    std::optional<std::uint32_t> width;
    // Boxes as (start, end) of their contents; the JP2 header box holds the image header.
    auto readAt = [&](std::uint64_t at, unsigned char* out, std::size_t n) {
        s.clear();
        s.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(
            s.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
    };
    s.seekg(0, std::ios::end);
    const auto fileEnd = static_cast<std::uint64_t>(std::max<std::streamoff>(0, s.tellg()));
    // Finds the first box of `type` between `from` and `to`: the bounds of its contents.
    auto find = [&](std::uint64_t from, std::uint64_t to,
                    const char* type) -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
        for (int guard = 0; guard < 1000 && from + 8 <= to; ++guard) {
            unsigned char h[16];
            if (!readAt(from, h, 8)) return std::nullopt;
            std::uint64_t length = readBigEndian<std::uint32_t>(h);
            std::uint64_t header = 8;
            if (length == 1) {
                if (from + 16 > to || !readAt(from + 8, h + 8, 8)) return std::nullopt;
                length = readBigEndian<std::uint64_t>(h + 8);
                header = 16;
            } else if (length == 0) {
                length = to - from;
            }
            if (length < header || length > to - from) return std::nullopt;
            if (std::memcmp(h + 4, type, 4) == 0)
                return std::make_pair(from + header, from + length);
            from += length;
        }
        return std::nullopt;
    };
    if (auto jp2h = find(0, fileEnd, "jp2h"))
        if (auto ihdr = find(jp2h->first, jp2h->second, "ihdr");
            ihdr && ihdr->second - ihdr->first >= 8) {
            unsigned char b[8];
            if (readAt(ihdr->first, b, 8)) width = readBigEndian<std::uint32_t>(b + 4);
        }
    s.clear();
    s.seekg(here);
    return width;
}

Result<std::string> readXmlBoxDocument(JPEG2000_Manage& walker, std::string_view box_label,
                                       std::iostream& s) {
    const std::string label(box_label);
    auto payload = findPayload(walker, box_label, s);
    if (!payload) return Result<std::string>::failure(payload.error());
    std::string document;
    auto streamed = streamPayload(s, *payload, [&](std::string_view piece) {
        document.append(piece);
        return Want::More;
    });
    s.clear();
    s.seekg(payload->start + static_cast<std::streamoff>(payload->size));
    if (!streamed)
        return Result<std::string>::failure("the " + label +
                                            " box cannot be read: " + streamed.error());
    return document;
}

template <class Record>
Result<Record> readXmlBox(JPEG2000_Manage& walker, std::string_view box_label, std::iostream& s,
                          const XmlBoxReading& how, XmlBoxRead* found) {
    const std::string label(box_label);
    xml::ReadOptions options;
    options.limits = limitsOf(s);
    options.stopAtTrace = how.stopAtTrace;
    options.cancel = how.cancel;
    auto payload = findPayload(walker, box_label, s);
    if (!payload) return Result<Record>::failure(payload.error());
    auto unreadable = [&](const std::string& why) {
        return Result<Record>::failure("the " + label + " box cannot be read: " + why);
    };

    Record record;
    const auto reader = xml::documentReader(record, options);
    // A whole read also checks the rest of a gzip payload, so that its damage is reported
    // wherever it lies; a head read that has what it wants stops unless asked to check the rest
    // as well; a read refused outright stops.
    bool stoppedOutright = false;
    auto streamed = streamPayload(s, *payload, [&](std::string_view piece) {
        if (reader->feed(piece)) return Want::More;
        stoppedOutright =
            reader->refused() || (!how.checkRest && (reader->stoppedEarly() || how.stopAtTrace));
        return stoppedOutright ? Want::Stop : Want::Check;
    });
    s.clear();
    s.seekg(payload->start + static_cast<std::streamoff>(payload->size));
    if (!streamed && !stoppedOutright) return unreadable(streamed.error());
    // The document's size is known when it was read to its end.
    std::optional<std::uint64_t> size;
    if (streamed && !stoppedOutright && !reader->stoppedEarly()) size = *streamed;
    auto done = reader->finish(size);
    if (!done) return unreadable(done.error());
    if (found) {
        found->stoppedEarly = reader->stoppedEarly();
        found->seenFields = reader->seenFields();
    }
    return record;
}

template <class Record>
Result<Record> JPEG2000_Manage::read_xml_box(std::string_view box_label, std::iostream& s) {
    return readXmlBox<Record>(*this, box_label, s);
}

template <class Record>
bool JPEG2000_Manage::write_compressed_xml_box(const Record& input_object,
                                               std::string_view box_label, std::ostream& s) {
    // The document deflated as it is written; the compressed payload is complete in memory
    // before the box is written, so that its length is known before any byte of it.
    std::string payload;
    {
        GzipDeflater deflater(payload);
        writeXmlDocument(input_object, [&](std::string_view piece) { deflater.write(piece); });
        deflater.finish();
    }
    if (payload.size() > 0xFFFFFFFFull - 8) return false;  // beyond a 32-bit box length
    Write_Box_Header_to_MemoryStream(box_label, s, payload);
    s.write(payload.data(), static_cast<std::streamsize>(payload.size()));
    return static_cast<bool>(s);
}

template <class Record>
bool JPEG2000_Manage::write_object_to_xml_stream(const Record& input_object, std::ostream& ms) {
    writeXmlDocument(input_object, [&](std::string_view piece) {
        ms.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    return static_cast<bool>(ms);
}

template Result<JPEG2000_SEGY> readXmlBox<JPEG2000_SEGY>(JPEG2000_Manage&, std::string_view,
                                                         std::iostream&, const XmlBoxReading&,
                                                         XmlBoxRead*);
template Result<horizontoplevel> readXmlBox<horizontoplevel>(JPEG2000_Manage&, std::string_view,
                                                             std::iostream&, const XmlBoxReading&,
                                                             XmlBoxRead*);
template Result<JPEG2000_SEGY> JPEG2000_Manage::read_xml_box<JPEG2000_SEGY>(std::string_view,
                                                                            std::iostream&);
template Result<horizontoplevel> JPEG2000_Manage::read_xml_box<horizontoplevel>(std::string_view,
                                                                                std::iostream&);
template bool JPEG2000_Manage::write_compressed_xml_box<JPEG2000_SEGY>(const JPEG2000_SEGY&,
                                                                       std::string_view,
                                                                       std::ostream&);
template bool JPEG2000_Manage::write_compressed_xml_box<horizontoplevel>(const horizontoplevel&,
                                                                         std::string_view,
                                                                         std::ostream&);
template bool JPEG2000_Manage::write_object_to_xml_stream<JPEG2000_SEGY>(const JPEG2000_SEGY&,
                                                                         std::ostream&);
template bool JPEG2000_Manage::write_object_to_xml_stream<horizontoplevel>(const horizontoplevel&,
                                                                           std::ostream&);

}  // namespace ov
