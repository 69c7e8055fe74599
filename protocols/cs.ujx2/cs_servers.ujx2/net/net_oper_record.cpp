/*
 * Splits operator data into a run of sub-blocks and joins such a run again, and encodes PLMN keys
 * and field test items. The first sub-block carries the attributes and the total length;
 * continuation blocks carry the rest in order. Joining relies on the search function to check each
 * block's size, so its own copies can trust the header bytes.
 */
#include "net_oper_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cs_radio_stubs.h"
#include "gsm_lib.h"
#include "os_mem.h"

namespace {

std::size_t Round4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

}  // namespace

// Walks at most count blocks and returns the one with this id after skipping nth earlier matches:
// 0 gives the first, 1 the second. Null means not found or a malformed run.
const std::uint8_t* net_sb_find(const std::uint8_t* first, std::size_t room, std::uint8_t count, std::uint8_t id,
                                unsigned nth) {
    const std::uint8_t* p = first;
    for (unsigned i = 0; p && i < count; ++i) {
        if (room < 2) return nullptr;
        const std::size_t length = p[1];
        // A size of 0 would keep the walk in place, and one beyond room would lead outside the
        // buffer. A bad block ends the search even if a match might follow.
        if (length == 0 || length % 4 != 0 || length > room) return nullptr;
        // The counter goes down on a matching id alone, because the test stops at the first false
        // part.
        if (p[0] == id && nth-- == 0) return p;
        p += length;
        room -= length;
    }
    return nullptr;
}

std::size_t net_oper_record_pieces(const NET_OPER_RECORD& record, std::uint8_t* out, std::size_t room,
                                   std::uint8_t* count) {
    *count = 0;
    const std::size_t total = record.length;
    const std::size_t first = std::min(total, NET_OPER_FIRST_PIECE);
    const std::size_t rest = total - first;
    // Rounds up, so a partly filled last piece counts too.
    const std::size_t pieces = (rest + NET_OPER_CONT_PIECE - 1) / NET_OPER_CONT_PIECE;
    if (pieces > NET_OPER_MAX_CONT_PIECES) return 0;
    // The whole size is worked out before anything is written, so a result of 0 leaves out
    // untouched.
    std::size_t need = Round4(8 + first);
    for (std::size_t done = 0; done < rest; done += NET_OPER_CONT_PIECE)
        need += Round4(4 + std::min(rest - done, NET_OPER_CONT_PIECE));
    if (need > room) return 0;
    std::memset(out, 0, need);
    std::uint8_t* p = out;
    p[0] = NET_SB_OPER_DATA;
    p[1] = static_cast<std::uint8_t>(Round4(8 + first));
    p[2] = record.attribute1;
    p[3] = record.attribute2;
    // The length of the whole record, high byte first; byte 7 has the part held in this block.
    p[4] = static_cast<std::uint8_t>(total >> 8);
    p[5] = static_cast<std::uint8_t>(total);
    p[6] = record.attribute3;
    p[7] = static_cast<std::uint8_t>(first);
    if (first) std::memcpy(p + 8, record.data, first);
    p += p[1];
    *count = 1;
    for (std::size_t done = 0; done < rest; done += NET_OPER_CONT_PIECE) {
        const std::size_t m = std::min(rest - done, NET_OPER_CONT_PIECE);
        p[0] = NET_SB_OPER_DATA_CONT;
        p[1] = static_cast<std::uint8_t>(Round4(4 + m));
        p[2] = NET_SB_OPER_DATA;
        p[3] = static_cast<std::uint8_t>(m);
        std::memcpy(p + 4, record.data + first + done, m);
        p += p[1];
        ++*count;
    }
    return need;
}

// The caller frees the returned block, which record->data also points to. With a total of 0 the
// result is null, but the record's attributes are filled in.
std::uint8_t* net_oper_record_gather(const std::uint8_t* first, std::size_t room, std::uint8_t count,
                                     NET_OPER_RECORD* record) {
    const std::uint8_t* head = net_sb_find(first, room, count, NET_SB_OPER_DATA);
    if (!head || head[1] < 8) return nullptr;
    const std::size_t total = static_cast<std::size_t>(head[4] << 8 | head[5]);
    *record = NET_OPER_RECORD{head[2], head[3], head[6], 0, static_cast<std::uint16_t>(total), nullptr};
    if (total == 0) return nullptr;
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(total)));
    if (!data) return nullptr;
    // If pieces are missing, the tail stays zero and the record keeps its announced length.
    std::memset(data, 0, total);
    // The smallest of the stated count, the space in the block and the total guards both the read
    // and the write.
    std::size_t filled = std::min<std::size_t>({head[7], head[1] - 8u, total});
    std::memcpy(data, head + 8, filled);
    for (unsigned i = 0; filled < total; ++i) {
        // Each round searches again from the start for the i-th continuation block, so other
        // blocks may lie between them.
        const std::uint8_t* piece = net_sb_find(first, room, count, NET_SB_OPER_DATA_CONT, i);
        if (!piece) break;
        // Sizes are nonzero multiples of 4, so subtracting the 4-byte header cannot go below 0.
        const std::size_t n = std::min<std::size_t>({piece[3], piece[1] - 4u, total - filled});
        std::memcpy(data + filled, piece + 4, n);
        filled += n;
    }
    record->data = data;
    return data;
}

// Packs the digits with the low nibble first: 262 and 1 in the two-digit form give 62 F2 10, while
// 310 and 260 give 13 00 62.
void net_oper_key_to_plmn(std::uint16_t mcc, std::uint16_t mnc, std::uint8_t* plmn) {
    const unsigned m1 = mcc / 100 % 10, m2 = mcc / 10 % 10, m3 = mcc % 10;
    plmn[0] = static_cast<std::uint8_t>(m1 | m2 << 4);
    // A PCS 1900 MCC takes three MNC digits even for small values, so 7 is written as 007.
    if (mnc >= 100 || gsm_mcc_is_pcs1900(mcc)) {
        plmn[1] = static_cast<std::uint8_t>(m3 | (mnc % 10) << 4);
        plmn[2] = static_cast<std::uint8_t>(mnc / 100 % 10 | (mnc / 10 % 10) << 4);
    } else {
        plmn[1] = static_cast<std::uint8_t>(m3 | 0xF0);
        plmn[2] = static_cast<std::uint8_t>(mnc / 10 % 10 | (mnc % 10) << 4);
    }
}

std::size_t net_field_test_item(std::uint16_t item, std::uint8_t* out) {
    if (item != NET_FIELD_TEST_CHANNEL_ITEM) {
        // An unknown item gets a fixed 8-byte answer that repeats its number, high byte first.
        const std::uint8_t unknown[8] = {0, 0, 8, 0, static_cast<std::uint8_t>(item >> 8),
                                         static_cast<std::uint8_t>(item), 1, 0};
        std::memcpy(out, unknown, sizeof unknown);
        return sizeof unknown;
    }
    char text[16];
    std::uint16_t channel = 0;
    std::uint8_t band = 0;
    if (l1_test_channel_query(&channel, &band))
        std::snprintf(text, sizeof text, "CH: %u", channel % 10000u);
    else
        std::snprintf(text, sizeof text, "OFF");
    const std::size_t length = std::strlen(text);
    // Four header bytes, the text and its terminator, rounded up: "OFF" takes 8 bytes and "CH:
    // 9999" takes 16, the most out must hold.
    const std::size_t size = Round4(length + 5);
    std::memset(out, 0, size);
    out[0] = static_cast<std::uint8_t>(item >> 8);
    out[1] = static_cast<std::uint8_t>(item);
    out[2] = static_cast<std::uint8_t>(size);
    out[3] = static_cast<std::uint8_t>(length + 1);
    std::memcpy(out + 4, text, length + 1);
    return size;
}
