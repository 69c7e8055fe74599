// Reads 8-, 16- and 32-bit values, little- or big-endian, at offsets of a
// span of bytes. A read that would run past the end reads nothing: it returns
// 0 and marks the reader failed, so a caller may read all its fields and look
// at ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace host {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}
    ByteReader(const void* data, std::size_t size) noexcept
        : bytes_(static_cast<const std::uint8_t*>(data), data ? size : 0) {}

    std::uint8_t u8(std::size_t at) noexcept { return static_cast<std::uint8_t>(Read(at, 1, false)); }
    std::uint16_t le16(std::size_t at) noexcept { return static_cast<std::uint16_t>(Read(at, 2, false)); }
    std::uint16_t be16(std::size_t at) noexcept { return static_cast<std::uint16_t>(Read(at, 2, true)); }
    std::uint32_t le32(std::size_t at) noexcept { return Read(at, 4, false); }
    std::uint32_t be32(std::size_t at) noexcept { return Read(at, 4, true); }

    // Whether bytes [at, at + n) lie inside the span.
    bool has(std::size_t at, std::size_t n) const noexcept { return at <= bytes_.size() && n <= bytes_.size() - at; }
    // False once a read ran past the end.
    bool ok() const noexcept { return ok_; }
    std::size_t size() const noexcept { return bytes_.size(); }
    std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }

private:
    std::uint32_t Read(std::size_t at, std::size_t n, bool big) noexcept {
        if (!has(at, n)) {
            ok_ = false;
            return 0;
        }
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t b = bytes_[at + i];
            v |= big ? b << (8 * (n - 1 - i)) : b << (8 * i);
        }
        return v;
    }

    std::span<const std::uint8_t> bytes_;
    bool ok_ = true;
};

}  // namespace host
