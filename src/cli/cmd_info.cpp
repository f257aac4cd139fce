/*
 * Implements the `info` subcommand. It reads the summary record of one file and prints any reader
 * warnings on stderr. It then writes the header summary text to stdout, formatted with the
 * environment's regional settings and followed by CR LF. Help and wrong usage are answered before
 * the file is opened.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/header_summary.h"
#include "args.h"
#include "command.h"

namespace {

int runInfo(const std::vector<std::string>& args) {
    if (ov::cli::wantsHelp(args)) {
        std::printf(
            "Usage: ordovik info FILE\n\n"
            "Prints the launcher's header summary of an Ordovik file: file name, sample\n"
            "format, byte order, samples per trace, traces, amplitude scaling, trace times,\n"
            "start and end time and the geographic extent. Lines end in CR LF; numbers and\n"
            "dates follow the regional settings of the environment (LANG, LC_ALL).\n");
        return 0;
    }
    if (args.size() != 1) return ov::cli::usageError("info", "expected one FILE");
    const std::string& path = args[0];
    std::vector<std::string> warnings;
    // Warnings are printed before the record is checked, so they appear even when the read fails
    // and always come before the error message.
    auto record = ov::readSummaryRecord(path, &warnings);
    ov::cli::printWarnings("info", warnings);
    if (!record) {
        std::fprintf(stderr, "ordovik info: %s\n", record.error().c_str());
        return 1;
    }
    const std::string text =
        ov::headerSummaryText(path, *record, ov::ValueFormat::fromEnvironment());
    // The summary text is written by its size with fwrite, and the closing CR LF is added
    // separately, so the last line also ends in CR LF as the help promises.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\r\n", stdout);
    return 0;
}

ov::cli::Registration reg({"info", "print the header summary of an Ordovik file", &runInfo});

}  // namespace
