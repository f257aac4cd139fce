#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "support/test_data.h"

namespace ov::test {

// Builds JP2 files byte by byte, so each test shows exactly the layout it is about.
class BoxBytes {
public:
    // The 12-byte signature box.
    BoxBytes& signature() { return box("jP  ", std::string("\x0D\x0A\x87\x0A", 4)); }
    // A box with an ordinary header whose length field is right.
    BoxBytes& box(std::string_view type, std::string_view payload) {
        return rawBox(std::uint32_t(payload.size() + 8), type, payload);
    }
    // A box whose length field says whatever the test wants (0: to the end of the file).
    BoxBytes& rawBox(std::uint32_t lengthField, std::string_view type, std::string_view payload) {
        be32(lengthField);
        bytes_.append(type.substr(0, 4));
        bytes_.append(payload);
        return *this;
    }
    // A box in the extended-length form (length field 1, 64-bit length after the type).
    BoxBytes& xlBox(std::string_view type, std::string_view payload) {
        return rawXlBox(payload.size() + 16, type, payload);
    }
    BoxBytes& rawXlBox(std::uint64_t extended, std::string_view type, std::string_view payload) {
        be32(1);
        bytes_.append(type.substr(0, 4));
        be32(std::uint32_t(extended >> 32));
        be32(std::uint32_t(extended));
        bytes_.append(payload);
        return *this;
    }
    BoxBytes& raw(std::string_view b) {
        bytes_.append(b);
        return *this;
    }
    std::size_t size() const { return bytes_.size(); }
    const std::string& str() const { return bytes_; }

    void writeTo(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes_.data(), std::streamsize(bytes_.size()));
    }

private:
    void be32(std::uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        bytes_.append(b, 4);
    }
    std::string bytes_;
};

}  // namespace ov::test
