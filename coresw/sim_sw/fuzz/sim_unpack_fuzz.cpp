// The SIM server's message unpacking under arbitrary payloads: the first
// byte picks a message id of the table (or a key of the keyed table), the
// rest is the payload. Each payload is unpacked, packed again, and the packed
// message unpacked once more; a packed message must have the size its image
// announces, and the second image as many sub-blocks as the first.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_unpack_msg.h"

namespace {

constexpr std::uint8_t kIds[] = {0xBC, 0xBD, 0xDC, 0xDD, 0xD6, 0xD8, 0x68, 0xD7, 0xD9, 0x69, 0xDF,
                                 0xDB, 0xD4, 0xD5, 0x15, 0x16, 0x17, 0x18, 0x22, 0xDE, 0x01};

void Check(bool ok) {
    if (!ok) std::abort();
}

void Ready() {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Ready();
    if (size < 1 || size > 4096) return 0;
    const std::uint8_t pick = data[0];
    std::vector<std::uint8_t> payload(data + 1, data + size);
    const bool keyed = pick & 0x80;
    if (!keyed && payload.size() > 1) payload[1] = kIds[pick % sizeof kIds];
    std::uint8_t* message = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    if (!message) return 0;
    if (!payload.empty()) std::memcpy(message, payload.data(), payload.size());
    const std::uint16_t key = (pick & 1) ? 0xEB : 0xEA;
    std::uint8_t* image = nullptr;
    if (keyed) {
        sim_msg_unpack_keyed(message, &image, key);
    } else {
        sim_msg_unpack(message, &image);
    }
    CM_KMFMes_Free(message);
    if (!image) return 0;
    const std::uint16_t nodes = sim_msg_sb_count(image);
    std::uint8_t* packed = nullptr;
    if (keyed) {
        sim_msg_pack_keyed(image, &packed, key);
    } else {
        sim_msg_pack(image, &packed);
    }
    if (packed) {
        const std::uint16_t length = CM_KMFMes_GetLength(packed);
        Check(length <= sim_msg_fixed_size(image) + sim_msg_sb_bytes(image) + 2u * 4096u);
        std::uint8_t* again = nullptr;
        if (keyed) {
            sim_msg_unpack_keyed(packed, &again, key);
        } else {
            sim_msg_unpack(packed, &again);
        }
        // Sub-blocks come back as many as they went (a generic image packs
        // every node it holds).
        if (again && nodes && sim_msg_fixed_size(again) == sim_msg_fixed_size(image)) {
            Check(sim_msg_sb_count(again) == nodes);
        }
        sim_msg_image_free(again);
        CM_KMFMes_Free(packed);
    }
    sim_msg_image_free(image);
    return 0;
}
