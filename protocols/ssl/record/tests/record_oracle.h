// TLS 1.0 and SSL 3.0 records made and opened with libcrypto itself (EVP AES-CBC, RC4,
// HMAC-SHA-1), apart from the crypto layer the record layer goes through:
// MAC over sequence number, type, version, length and content (the SSL 3.0
// MAC for records of version 3.0), then
// padding, then encryption; the CBC state chained from record to record.
#pragma once

#include <cstdint>
#include <vector>

namespace oracle {

using Bytes = std::vector<std::uint8_t>;

// Suites: 0 (null), 0x0005 RC4-128-SHA, 0x002F AES-128-CBC-SHA, 0x0035 AES-256-CBC-SHA.
class Direction {
public:
    Direction(std::uint16_t suite, const Bytes& key, const Bytes& iv, const Bytes& mac_secret, bool encrypt);
    ~Direction();
    Direction(const Direction&) = delete;
    Direction& operator=(const Direction&) = delete;

    struct Options {
        int extra_pad_blocks = 0;  // padding longer than needed by whole blocks
        int bad_pad_byte = -1;     // index into the padding of a byte made wrong
        bool bad_mac = false;      // the MAC's first byte flipped
        int pad_length_byte = -1;  // a last byte of this value instead
    };
    // A whole record (header and protected body); the sequence number advances.
    Bytes seal(std::uint8_t type, std::uint16_t version, const Bytes& content, const Options& o);
    Bytes seal(std::uint8_t type, std::uint16_t version, const Bytes& content) { return seal(type, version, content, Options{}); }
    // The content of a record this direction's peer sealed; false when its
    // padding or MAC is wrong.
    bool open(const Bytes& record, Bytes* content, Bytes* padding = nullptr);
    std::uint64_t sequence = 0;

private:
    Bytes Mac(std::uint8_t type, std::uint16_t version, const Bytes& content) const;
    void Crypt(std::uint8_t* data, std::size_t n);
    std::uint16_t suite_;
    Bytes mac_secret_;
    void* ctx_ = nullptr;
};

}  // namespace oracle
