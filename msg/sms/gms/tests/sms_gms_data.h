// Picture message bodies and the WDP server's data indications that carry
// them, for the picture message receiver's tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sms_gms_data {

using Bytes = std::vector<std::uint8_t>;

// The sender, the service centre and the time stamp of every indication.
extern const Bytes kOriginator;  // +491712345678
extern const Bytes kCentre;      // +491770610000, padded to 12 bytes
extern const Bytes kTimeStamp;   // 2009-03-12 08:01:01
extern const std::u16string kOriginatorText;
extern const std::u16string kCentreText;

// Items {type, 16-bit length, data} of a body.
Bytes Item(std::uint8_t type, const Bytes& data);
Bytes Text8Item(const std::string& text);
Bytes Ucs2Item(const std::u16string& text);
// A bitmap item: info 0, width, height, depth 1, the bits.
Bytes BitmapItem(std::uint8_t width, std::uint8_t height, const Bytes& bits);
// A pattern of (width x height + 7) / 8 bytes.
Bytes Bits(std::uint8_t width, std::uint8_t height);
// The version byte, then the items.
Bytes Body(const std::vector<Bytes>& items, std::uint8_t version = '0');
// The bytes as hexadecimal text.
Bytes Hex(const Bytes& bytes);

// The data indication 0x0E of `datagram` (copied into a new phone memory
// block the indication names, of `block` bytes when not 0) with the format
// byte, its stated data length (`length` when not -1), the origin part and
// the options (by default the time stamp option).
struct Datagram {
    Datagram(Bytes d, std::uint8_t f = 0, int l = -1, std::size_t b = 0)
        : data(std::move(d)), format(f), length(l), block(b) {}
    Bytes data;
    std::uint8_t format = 0;
    int length = -1;
    std::size_t block = 0;
    bool origin = true;
    Bytes options;
    bool default_options = true;
};
Bytes Indication(const Datagram& d);

}  // namespace sms_gms_data
