#include "xml_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "container/header_record_reader.h"
#include "container/xml_codec.h"
#include "interpretation/horizon_loading.h"
#include "interpretation/horizon_saving.h"

namespace ov::cli {

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "ordovik xml: %s\n", message.c_str());
    return 1;
}

Result<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result<std::string>::failure(path + ": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Result<std::string>::failure(path + ": the file cannot be read");
    return bytes;
}

}  // namespace

int writeInterpretation(const std::string& path, const std::string& documentPath,
                        bool replaceUnreadable) {
    const std::string unchanged = "; " + path + " was not changed";
    // Everything is checked before the file is opened for writing.
    auto bytes = readWholeFile(documentPath);
    if (!bytes) return fail(bytes.error() + unchanged);
    std::string text = std::move(*bytes);
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0x1F &&
        static_cast<unsigned char>(text[1]) == 0x8B) {
        auto inflated = gzipDecompress(text);
        if (!inflated) return fail(documentPath + ": " + inflated.error() + unchanged);
        text = std::move(*inflated);
    }
    auto record = fromXmlDocument<horizontoplevel>(text);
    if (!record)
        return fail(documentPath + " is not an interpretation document: " + record.error() +
                    unchanged);
    auto header = ov::readHeaderRecord(path);
    if (!header) return fail(header.error() + unchanged);

    // An old document is upgraded as a load upgrades it, so that day numbers are never stored
    // as trace positions.
    upgradeLoadedDocument(*record, *header);
    InterpretationDocument document(path, std::move(*record));
    // What the file holds now: a box that cannot be read is replaced only when asked.
    document.loadProblem = OpenHorizonData(path, *header).loadProblem;
    if (document.loadProblem && !replaceUnreadable)
        return fail(*document.loadProblem + "; give --replace-unreadable to replace it" +
                    unchanged);

    SaveOptions options;
    options.replaceUnreadableBox = replaceUnreadable;
    auto saved = SaveHorizons(document, options);
    if (!saved) return fail(saved.error());
    if (saved->warning)
        std::fprintf(stderr, "ordovik xml: %s: %s\n", path.c_str(), saved->warning->c_str());
    return 0;
}

}  // namespace ov::cli
