// The received tones' unpacking: the PC link's message, the WDP data
// indication and the data itself (hexadecimal or binary).
#include <cstring>

#include "coding.h"
#include "os_mem.h"
#include "ota_rt_unpack.h"
#include "ringtone.h"
#include "srvtone.h"
#include "wdp_messages.h"

namespace {

bool IsHex(std::uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Where the data reference sits in a data indication: after tid, id,
// handle, the port's two bytes, the coding and the 16-bit length.
constexpr std::uint32_t kReferenceAt = 8;

}  // namespace

std::uint8_t* ota_rt_take_data(std::uint8_t coding, const std::uint8_t* data, std::uint32_t length,
                               std::uint32_t* out_length) {
    *out_length = 0;
    if (!data || length == 0) return nullptr;
    if (coding == OTA_RT_CODING_HEX) {
        if (length % 2 != 0) return nullptr;
        // Every character is checked before anything is allocated, so a refusal here has nothing
        // to free.
        for (std::uint32_t i = 0; i < length; ++i)
            if (!IsHex(data[i])) return nullptr;
        // Two characters make one byte: the four characters 4A3B give n = 2.
        const std::uint32_t n = length / 2;
        auto* out = static_cast<std::uint8_t*>(os_block_alloc(n));
        if (!out) return nullptr;
        code_hex_to_bytes(reinterpret_cast<const char*>(data), out, n);
        *out_length = n;
        return out;
    }
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(length));
    if (!out) return nullptr;
    std::memcpy(out, data, length);
    *out_length = length;
    return out;
}

bool ota_rt_unpack_pc(const std::uint8_t* p, std::uint32_t n, std::uint8_t* coding, const std::uint8_t** data,
                      std::uint16_t* length) {
    *coding = 0;
    *data = nullptr;
    *length = 0;
    if (!p || n < 9) return false;
    const auto claimed = static_cast<std::uint16_t>(p[7] << 8 | p[8]);
    // n is at least 9 here, so the subtraction cannot wrap. With n = 12 a claim of 3 passes and 4
    // is refused; bytes beyond the claim are ignored.
    if (claimed > n - 9) return false;
    *coding = p[6];
    *length = claimed;
    *data = claimed ? p + 9 : nullptr;
    return true;
}

bool ota_rt_unpack_wdp(std::uint8_t* p, std::uint32_t n, std::uint8_t* coding, std::uint8_t** block,
                       std::uint16_t* length) {
    *coding = 0;
    *block = nullptr;
    *length = 0;
    if (!p) return false;
    // The block named goes with the message whatever else it holds.
    void* named = nullptr;
    // The reference is read straight from the payload, ahead of the unpacking, so that its block
    // can still be freed when the unpacking fails.
    if (n >= kReferenceAt + WDP_REF) {
        std::memcpy(&named, p + kReferenceAt, WDP_REF);
    }
    const bool known = named && os_block_known(named);
    WDP_UnitdataRecord r;
    const bool whole = wdp_unitdata_ind_unpack(p, n, &r) != nullptr;
    // Ownership leaves the message on success and failure alike, so the reference is wiped from
    // it. This has to follow the unpacking, which reads the same bytes.
    if (n >= kReferenceAt + WDP_REF) std::memset(p + kReferenceAt, 0, WDP_REF);
    // A block named with a data length of 0 is not refused: it goes to the caller, who must still
    // free it.
    if (!whole || (named && !known) || (r.dataLength > 0 && !named)) {
        if (known) os_block_dealloc(named);
        return false;
    }
    // The data counts only within its block.
    std::uint16_t count = r.dataLength;
    if (named) {
        // A claim of 300 bytes on a block of 200 is cut to 200. The cast loses nothing, since size
        // is then below a 16-bit count.
        const std::uint32_t size = os_block_requested_size(named);
        if (count > size) count = static_cast<std::uint16_t>(size);
    }
    *coding = r.coding;
    *block = static_cast<std::uint8_t*>(named);
    *length = count;
    return true;
}

std::uint32_t ota_rt_sequence_length(const std::uint8_t* record, std::uint32_t limit) {
    if (!record) return 0;
    const ToneSequence s{record + RINGTONE_SEQUENCE_AT, limit};
    std::uint32_t at = 0;
    while (at < limit) {
        if (s.data[at] == SRVTONE_SEQ_END) return at + 1;
        const long next = srvtone_seq_next_in(s, at);
        // Each step must move forward, which guarantees that the loop ends. A step past the limit
        // leaves the loop and also gives the limit.
        if (next < 0 || static_cast<std::uint32_t>(next) <= at) return limit;
        at = static_cast<std::uint32_t>(next);
    }
    return limit;
}
