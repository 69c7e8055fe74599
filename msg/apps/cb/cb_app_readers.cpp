// Readers of the SIM server's replies and the network server's records.
#include "cb_app_readers.h"

#include <cstring>

#include "cb_lib.h"

namespace {
// High byte first: the bytes 0x12 0x34 give 0x1234. There is no length check here, so callers make
// sure that two bytes are there.
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
const std::uint8_t kSubblocks[] = {3, 4};
}  // namespace

// The test for 4 bytes stands apart from `need`, because byte 3 is read even when a caller asks
// for fewer.
bool cb_reply_sim_ok(const std::uint8_t* reply, std::size_t size, std::size_t need) {
    return reply && size >= 4 && size >= need && reply[3] == 1;
}

bool cb_reply_sim_topics(const std::uint8_t* reply, std::size_t size, std::uint8_t capacity, std::uint16_t* ids,
                         std::uint8_t* count) {
    *count = 0;
    if (!reply || size < 4 || reply[1] != 0x40 || reply[2] != 0x48 || reply[3] != 1) return false;
    if (capacity > CBMM_SIM_TOPICS_MAX) capacity = CBMM_SIM_TOPICS_MAX;
    // An entry is read only if both its bytes fit: with size 9 two entries are read and the odd
    // last byte is ignored. `capacity` limits the slots looked at, not the ids kept: with capacity
    // 3, the slots 50, 0xFFFF, 60, 70 give 50 and 60.
    for (std::uint8_t i = 0; i < capacity && 4u + 2u * i + 2u <= size; ++i) {
        const std::uint16_t id = Be16(reply + 4 + 2 * i);
        if (id != 0xFFFF) ids[(*count)++] = id;
    }
    return true;
}

void cb_net_record_read(const std::uint8_t* msg, std::size_t size, std::uint8_t current_flag, CbNetRecord* out) {
    *out = CbNetRecord{};
    if (!msg) return;
    const std::uint8_t* s0 = cb_subblock_find_in(msg, size, kSubblocks, 0);
    const std::uint8_t* s9 = cb_subblock_find_in(msg, size, kSubblocks, 9);
    const std::uint8_t* s2c = cb_subblock_find_in(msg, size, kSubblocks, 0x2C);
    // This tests the real end of the message, while the length byte a sub-block states about
    // itself is tested separately below. The pointers have to pass here first, since reading that
    // length byte already needs the sub-block to be inside the message.
    auto fits = [&](const std::uint8_t* b, std::size_t need) { return b && static_cast<std::size_t>(b - msg) + need <= size; };
    if (!fits(s0, 4)) s0 = nullptr;
    if (!fits(s2c, 3)) s2c = nullptr;
    if (!fits(s9, 11)) s9 = nullptr;
    if (s0 && s0[1] >= 4) {
        out->has_status = 1;
        out->status_byte2 = s0[2];
        out->status_byte3 = s0[3];
    }
    if (s2c && s2c[1] >= 3) {
        out->has_2c = 1;
        out->byte2_2c = s2c[2];
    }
    // Without a usable cell sub-block the status and 0x2C results found so far stay valid, and
    // has_cell stays 0.
    if (!s9 || s9[1] < 11) return;
    out->has_cell = 1;
    const std::uint32_t id = static_cast<std::uint32_t>(s9[4]) << 24 | static_cast<std::uint32_t>(s9[5]) << 16 |
                             static_cast<std::uint32_t>(s9[6]) << 8 | s9[7];
    const std::uint16_t area = Be16(s9 + 2);
    // The number was put together from big-endian bytes and is stored in the processor's own byte
    // order; memcpy does this without asking for alignment of the byte array.
    std::memcpy(out->cell, &id, 4);
    std::memcpy(out->cell + 4, &area, 2);
    out->cell[6] = s9[8];
    out->cell[7] = s9[9];
    out->cell[8] = s9[10];
    out->cell[9] = (out->has_status && out->status_byte2 == 0) ? 1 : current_flag;
}
