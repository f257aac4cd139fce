// gzip members in bounded pieces (zlib).
#include "container/gzip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace ov {
namespace {

// Level 6 is zlib's default balance; the header record of a long line compresses about 30:1.
constexpr int compressionLevel = 6;
constexpr int gzipWindowBits = 15 + 16;  // deflate window 32 KiB, gzip wrapper
// Pieces of inflated text handed on at a time: large enough that the reader's per-piece cost
// vanishes, small enough to stay in the caches.
constexpr std::size_t inflatePiece = 256 * 1024;
// zlib counts in 32 bits: input is handed to it in pieces below this.
constexpr std::size_t zlibPiece = std::size_t(1) << 30;

}  // namespace

struct GzipInflater::Z {
    z_stream s{};
    bool started = false;
};

GzipInflater::GzipInflater() : z_(std::make_unique<Z>()) {
    z_->started = inflateInit2(&z_->s, gzipWindowBits) == Z_OK;
}

GzipInflater::~GzipInflater() {
    if (z_->started) inflateEnd(&z_->s);
}

Status GzipInflater::feed(std::string_view data, bool last, const Sink& sink) {
    auto fail = [&](std::string why) {
        failed_ = true;
        return Status::failure(std::move(why));
    };
    if (failed_) return Status::failure("the gzip data cannot be read");
    if (stopped_) return {};
    if (!z_->started) return fail("the gzip decompressor could not start");
    z_stream& z = z_->s;
    std::string joined;       // the magic number of a following member, then the rest of the input
    bool outputFull = false;  // zlib may hold more output than the last piece took
    for (;;) {
        if (state_ == State::Trailing) {
            if (std::any_of(data.begin(), data.end(), [](char c) { return c != 0; }))
                return fail("the gzip data is followed by foreign bytes");
            return {};
        }
        if (state_ == State::BetweenMembers) {
            // Another member follows only when the next two bytes are the magic number.
            const std::size_t take = std::min<std::size_t>(2 - pending_.size(), data.size());
            pending_.append(data.substr(0, take));
            data.remove_prefix(take);
            if (pending_.size() < 2 && !last) return {};
            if (isGzip(pending_)) {
                inflateReset(&z);
                state_ = State::InMember;
                joined = pending_;
                joined.append(data);
                data = joined;
            } else {
                state_ = State::Trailing;
                if (std::any_of(pending_.begin(), pending_.end(), [](char c) { return c != 0; }))
                    return fail("the gzip data is followed by foreign bytes");
            }
            pending_.clear();
            continue;
        }
        // In a member.
        if (data.empty() && !outputFull) {
            if (last) return fail("the gzip data is cut short");
            return {};
        }
        if (out_.size() != inflatePiece) out_.resize(inflatePiece);
        const std::size_t inChunk = std::min(zlibPiece, data.size());
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(inChunk);
        z.next_out = reinterpret_cast<Bytef*>(out_.data());
        z.avail_out = static_cast<uInt>(out_.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        data.remove_prefix(inChunk - z.avail_in);
        outputFull = z.avail_out == 0;
        const std::size_t got = out_.size() - z.avail_out;
        if (got) {
            if (produced_ + got > maxDocumentSize)
                return fail("the compressed document is larger than 2 GiB");
            produced_ += got;
            if (!sink(std::string_view(out_.data(), got))) {
                stopped_ = true;
                return {};
            }
        }
        if (rc == Z_STREAM_END) {
            state_ = State::BetweenMembers;
            continue;
        }
        if (rc == Z_OK || rc == Z_BUF_ERROR) {
            if (outputFull || data.empty() || rc == Z_OK) continue;
        }
        return fail(std::string("the gzip data is damaged (") + (z.msg ? z.msg : "damaged data") +
                    ")");
    }
}

struct GzipDeflater::Z {
    z_stream s{};
};

GzipDeflater::GzipDeflater(std::string& out) : z_(std::make_unique<Z>()), out_(out) {
    if (deflateInit2(&z_->s, compressionLevel, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::bad_alloc();
}

GzipDeflater::~GzipDeflater() { deflateEnd(&z_->s); }

void GzipDeflater::write(std::string_view data) {
    while (!data.empty()) {
        const std::size_t n = std::min(zlibPiece, data.size());
        run(data.substr(0, n), Z_NO_FLUSH);
        data.remove_prefix(n);
    }
}

void GzipDeflater::finish() { run({}, Z_FINISH); }

void GzipDeflater::run(std::string_view data, int flush) {
    z_stream& z = z_->s;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        const std::size_t before = out_.size();
        const std::size_t room = std::max<std::size_t>(64 * 1024, data.size() / 4);
        out_.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(out_.data() + before);
        z.avail_out = static_cast<uInt>(room);
        const int rc = deflate(&z, flush);
        out_.resize(before + room - z.avail_out);
        if (rc == Z_STREAM_ERROR) throw std::bad_alloc();
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
    }
}

}  // namespace ov
