// The fuzz entry of the vCard codec (vcard_fuzz_entry.h).
#include "vcard_fuzz_entry.h"

#include <cstring>

#include "kmf_msg.h"
#include "pb_entry_data.h"

namespace {

// Compares raw bytes, padding included, which works because pb_entry_data_new and
// pb_entry_data_clear fill the whole record with memset.
bool Empty(const PbEntryData& r) {
    static const PbEntryData kZero{};
    return std::memcmp(&r, &kZero, sizeof r) == 0;
}

}  // namespace

int vcard_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The upper limit keeps the payload size within the 16 bits that CM_KMFMes_SetLength is given
    // below.
    if (size < 1 || size > 0xF000) return 0;
    const std::uint8_t id = data[0] % 11;
    ++data, --size;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size ? size : 1));
    if (!p) return 0;
    if (size) std::memcpy(p, data, size);
    // Unpack takes the id from payload byte 1, so the chosen id replaces what the input had there.
    // A one-byte payload has no such byte, and unpack refuses it.
    if (size >= 2) p[1] = id;
    CM_KMFMes_SetLength(p, static_cast<std::uint16_t>(size));
    PbEntryData* r = pb_entry_data_new();
    if (!r) {
        CM_KMFMes_Free(p);
        return 0;
    }
    if (!pb_entry_data_unpack(p, r)) {
        if (!Empty(*r)) __builtin_trap();
    } else if (std::uint8_t* again = pb_entry_data_pack(r->id, r)) {
        PbEntryData* back = pb_entry_data_new();
        if (back) {
            if (!pb_entry_data_unpack(again, back)) __builtin_trap();
            pb_entry_data_free(&back);
        }
        CM_KMFMes_Free(again);
    }
    pb_entry_data_free(&r);
    if (r) __builtin_trap();
    CM_KMFMes_Free(p);
    return 0;
}
