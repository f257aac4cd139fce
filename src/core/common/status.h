#pragma once
#include <string>
#include <utility>

namespace ov {

// The outcome of an operation that hands back no value: ok, or a message the caller can show.
// The counterpart of Result<T>; core never prints, it hands failures back.
class [[nodiscard]] Status {
public:
    Status() = default;  // ok
    static Status failure(std::string message) {
        Status s;
        s.failed_ = true;
        s.error_ = std::move(message);
        return s;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    bool failed_ = false;
    std::string error_;
};

}  // namespace ov
