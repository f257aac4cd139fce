#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"

namespace ov {

// gzip in bounded pieces, so that neither a whole document nor a whole payload has to be held
// in memory: the XML boxes are inflated straight into the XML reader and deflated straight from
// the XML writer.

// Inflates one or more gzip members (RFC 1952) fed in pieces of any size. Zero bytes after the
// last member are accepted; anything else is refused. Texts of failures:
//   "the gzip decompressor could not start"
//   "the gzip data is damaged (REASON)"
//   "the gzip data is cut short"
//   "the gzip data is followed by foreign bytes"
//   "the compressed document is larger than 2 GiB"
class GzipInflater {
public:
    // Receives each piece of inflated text; answering false stops the inflation (feed then
    // answers ok and further input is ignored).
    using Sink = std::function<bool(std::string_view)>;

    // Inflated text beyond this is refused: a payload of a few MB must not become many GB.
    static constexpr std::uint64_t maxDocumentSize = std::uint64_t(2) << 30;

    GzipInflater();
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    // Feeds the next compressed bytes; `last` marks the end of the data.
    Status feed(std::string_view data, bool last, const Sink& sink);
    // Inflated bytes handed to the sink so far.
    std::uint64_t produced() const { return produced_; }
    // The sink asked to stop.
    bool stopped() const { return stopped_; }

private:
    struct Z;
    std::unique_ptr<Z> z_;
    std::uint64_t produced_ = 0;
    bool stopped_ = false;
    bool failed_ = false;
    enum class State { InMember, BetweenMembers, Trailing } state_ = State::InMember;
    std::string pending_;  // bytes after a member, until it is known whether another follows
    std::string out_;
};

// Deflates into one gzip member, appended to `out` as it is produced.
class GzipDeflater {
public:
    explicit GzipDeflater(std::string& out);
    ~GzipDeflater();
    GzipDeflater(const GzipDeflater&) = delete;
    GzipDeflater& operator=(const GzipDeflater&) = delete;

    void write(std::string_view data);
    // Ends the member (header, data, trailer complete).
    void finish();

private:
    void run(std::string_view data, int flush);
    struct Z;
    std::unique_ptr<Z> z_;
    std::string& out_;
};

// True when a payload is gzip: it starts with the magic number 1F 8B.
inline bool isGzip(std::string_view payloadStart) {
    return payloadStart.size() >= 2 && static_cast<unsigned char>(payloadStart[0]) == 0x1F &&
           static_cast<unsigned char>(payloadStart[1]) == 0x8B;
}

}  // namespace ov
