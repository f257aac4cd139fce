// Whole-buffer gzip for callers that hold the data anyway; the boxes stream (gzip_stream.h).
#include <string>

#include "container/gzip_stream.h"
#include "container/xml_codec.h"

namespace ov {

std::string gzipCompress(std::string_view data) {
    std::string out;
    GzipDeflater deflater(out);
    deflater.write(data);
    deflater.finish();
    return out;
}

Result<std::string> gzipDecompress(std::string_view data) {
    if (data.size() < 18 || !isGzip(data))
        return Result<std::string>::failure("the compressed data is not gzip");
    std::string out;
    GzipInflater inflater;
    auto done = inflater.feed(data, true, [&out](std::string_view piece) {
        out.append(piece);
        return true;
    });
    if (!done) return Result<std::string>::failure(done.error());
    return out;
}

}  // namespace ov
