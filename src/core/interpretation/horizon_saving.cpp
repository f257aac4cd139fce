#include "interpretation/horizon_saving.h"

#include <unistd.h>

#include <utility>
#include <vector>

#include "common/bytes.h"
#include "container/journaled_write.h"
#include "container/jpeg2000_manage.h"
#include "container/xml_codec.h"

namespace ov {

namespace {

std::string bigEndian32(std::uint32_t v) {
    std::string out;
    appendBigEndian(out, v);
    return out;
}

// Version and modification dates as they were, put back when the save fails.
class Stamp {
public:
    Stamp(InterpretationDocument& document, DateTime now) : document_(document) {
        auto& g = document.group();
        version_ = std::exchange(g.version, std::string("2.0"));
        for (auto& h : g.horizons) dates_.push_back(std::exchange(h.datemodified, now));
    }
    void undo() {
        auto& g = document_.group();
        g.version = version_;
        for (std::size_t i = 0; i < dates_.size(); ++i) g.horizons[i].datemodified = dates_[i];
    }

private:
    InterpretationDocument& document_;
    std::optional<std::string> version_;
    std::vector<DateTime> dates_;
};

struct Placement {
    std::uint64_t position = 0;
    // A last box of open length gets its length written at its start.
    std::optional<std::uint32_t> repairAt;
    std::string repairBytes;
    std::optional<std::string> warning;
    // hxml boxes the appended one replaces; their type becomes "free" (a box every JP2 reader
    // skips), or the next load, which reads the first hxml box, would bring back the old document.
    std::vector<std::uint64_t> retired;
};

// Where the box goes (the placement rule), or why the file cannot take it.
Result<Placement> placeBox(JPEG2000_Manage& walker) {
    const auto boxes = walker.get_box_data();
    const std::uint64_t fileLength = walker.stream_length();
    bool hasHxml = false;
    for (const auto& b : boxes) {
        // A box appended behind a header that cannot be read, or inside a box that runs past
        // the end, could never be found again.
        if (!b.box_label)
            return Result<Placement>::failure("the box at offset " + std::to_string(b.position) +
                                              " cannot be read, so the end of the file cannot "
                                              "be found");
        hasHxml = hasHxml || *b.box_label == "hxml";
    }
    const auto& last = boxes.back();
    if (std::uint64_t(last.position) + last.box_length != fileLength)
        return Result<Placement>::failure("the last box (" + *last.box_label +
                                          ") does not end where the file ends");
    Placement p;
    if (*last.box_label == "hxml") {
        p.position = last.position;
        return p;
    }
    p.position = fileLength;
    if (hasHxml) p.warning = lastBoxIsNotHxmlMessage;
    for (const auto& b : boxes)
        if (*b.box_label == "hxml") p.retired.push_back(b.position);
    if (last.zero_length_box) {
        // Boxes after one of open length would be part of it: give it its length first.
        p.repairAt = last.position;
        p.repairBytes = bigEndian32(last.box_length);
    }
    return p;
}

std::string whyNotWritable(const std::string& path) {
    if (::access(path.c_str(), W_OK) != 0) return "the file is read-only";
    return "the file is in use by another program";
}

}  // namespace

Result<SaveReport> SaveHorizons(InterpretationDocument& document, const SaveOptions& options) {
    const std::string& path = document.path();
    auto fail = [&](const std::string& why) {
        return Result<SaveReport>::failure(path + ": cannot save the interpretation: " + why);
    };
    if (document.loadProblem && !options.replaceUnreadableBox)
        return fail("what the file holds could not be read when it was opened (" +
                    *document.loadProblem + "), and it is replaced only when you agree");

    Stamp stamp(document, options.nowUtc ? *options.nowUtc : utcNow());
    auto failAndUndo = [&](const std::string& why) {
        stamp.undo();
        return fail(why);
    };
    // Built whole in memory first: the box length is known before the file is touched.
    const std::string payload = gzipCompress(toXmlDocument(document.horizon_master));

    JPEG2000_Manage walker;
    if (auto opened = openJp2File(walker, path, OpenFor::Writing); !opened) {
        // The walker's text names the file; the message names it once.
        std::string why = opened.error();
        if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
        return failAndUndo(why + "; nothing was written");
    }
    if (walker.read_only()) return failAndUndo(whyNotWritable(path) + "; nothing was written");
    auto placement = placeBox(walker);
    if (!placement) return failAndUndo(placement.error() + "; nothing was written");
    const std::uint64_t boxLength = payload.size() + 8;
    if (placement->position + boxLength >= maxOrdovikFileBytes)
        return failAndUndo(
            "the file would reach 4 GiB, beyond what its boxes can address; "
            "nothing was written");

    const std::string header = bigEndian32(std::uint32_t(boxLength)) + "hxml";
    std::vector<FilePatch> patches;
    if (placement->repairAt) patches.push_back({*placement->repairAt, placement->repairBytes});
    for (const std::uint64_t at : placement->retired) patches.push_back({at + 4, "free"});
    patches.push_back({placement->position, header});
    patches.push_back({placement->position + header.size(), payload});
    if (auto written = writeJournaled(walker, patches, placement->position + boxLength); !written)
        return failAndUndo(written.error());
    walker.close();

    document.loadProblem.reset();
    document.markSaved();
    SaveReport report;
    report.position = std::uint32_t(placement->position);
    report.length = std::uint32_t(boxLength);
    report.warning = placement->warning;
    return report;
}

}  // namespace ov
