/*
 * Builds the input of the picture message tests in two layers. The item builders each put out a
 * type, a length and data, and a body joins them behind its version byte, optionally turned into
 * hexadecimal text. The indication builder then places a body in a phone memory block and packs a
 * record that refers to it, so the bytes returned carry a live block that their reader or the test
 * must free.
 */
#include "sms_gms_data.h"

#include <algorithm>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "wdp_messages.h"

namespace sms_gms_data {

// The first byte counts digits here (12), but in the centre's address it counts the bytes that
// follow (7); digit pairs are stored swapped, so 49 is 0x94.
const Bytes kOriginator = {12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87};
const Bytes kCentre = {7, 0x91, 0x94, 0x71, 0x07, 0x16, 0x00, 0x00, 0, 0, 0, 0};
const Bytes kTimeStamp = {0x90, 0x30, 0x21, 0x80, 0x10, 0x10, 0x40};
const std::u16string kOriginatorText = u"+491712345678";
const std::u16string kCentreText = u"+491770610000";

Bytes Item(std::uint8_t type, const Bytes& data) {
    // High byte first: a 72 x 28 bitmap has 252 bytes of bits and 4 of header, so its length 256
    // is written 1, 0.
    Bytes b = {type, static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Text8Item(const std::string& text) { return Item(0, Bytes(text.begin(), text.end())); }

Bytes Ucs2Item(const std::u16string& text) {
    Bytes b;
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return Item(1, b);
}

Bytes BitmapItem(std::uint8_t width, std::uint8_t height, const Bytes& bits) {
    Bytes b = {0x00, width, height, 0x01};
    b.insert(b.end(), bits.begin(), bits.end());
    return Item(2, b);
}

Bytes Bits(std::uint8_t width, std::uint8_t height) {
    Bytes b((width * height + 7) / 8);
    // The pattern is fixed, so a test can call this again for the expected bytes; no value repeats
    // within 256 bytes, which exposes shifted data.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return b;
}

Bytes Body(const std::vector<Bytes>& items, std::uint8_t version) {
    Bytes b = {version};
    for (const Bytes& i : items) b.insert(b.end(), i.begin(), i.end());
    return b;
}

Bytes Hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    Bytes out;
    for (std::uint8_t v : bytes) {
        out.push_back(static_cast<std::uint8_t>(kDigits[v >> 4]));
        out.push_back(static_cast<std::uint8_t>(kDigits[v & 15]));
    }
    return out;
}

Bytes Indication(const Datagram& d) {
    WDP_UnitdataRecord r{};
    r.handle = 1;
    r.port[0] = 0x15;
    r.port[1] = 0x8A;
    r.coding = d.format;
    // The stated length may differ from the block's real size, which lets tests lie about it.
    r.dataLength = static_cast<std::uint16_t>(d.length >= 0 ? d.length : static_cast<int>(d.data.size()));
    // No data still gets a block of 1 byte, and a block smaller than the data cuts the copy.
    const std::size_t block = d.block ? d.block : std::max<std::size_t>(d.data.size(), 1);
    r.data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(block)));
    if (!d.data.empty()) std::memcpy(r.data, d.data.data(), std::min(block, d.data.size()));
    r.hasAddress = d.origin ? 1 : 0;
    const std::uint8_t six[6] = {1, 0x15, 0x8A, 0x15, 0x8A, 0};
    std::memcpy(r.six, six, 6);
    std::memcpy(r.field12, kCentre.data(), 12);
    r.addressLen = static_cast<std::uint8_t>(kOriginator.size());
    std::memcpy(r.address, kOriginator.data(), kOriginator.size());
    Bytes options = d.options;
    // The caller's options count only when this flag is cleared.
    if (d.default_options) {
        options = {0x50, 7};
        options.insert(options.end(), kTimeStamp.begin(), kTimeStamp.end());
    }
    r.extraLen = static_cast<std::uint8_t>(std::min<std::size_t>(options.size(), WDP_EXTRA_MAX));
    if (r.extraLen) std::memcpy(r.extra, options.data(), r.extraLen);
    std::uint8_t* m = wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &r);
    const std::uint32_t n = kmf_payload_available(m);
    Bytes out(m, m + n);
    // Frees the packed message only, after its bytes are copied; the data block stays allocated.
    CM_KMFMes_Free(m);
    return out;
}

}  // namespace sms_gms_data
