/*
 * Turns SIM answers into an operator list, a name record or a name string. Counts and sizes found
 * in a payload are checked against its real length before they are used, and short or malformed
 * input gives an empty or partial result, not an error. The parsers share no state.
 */
#include "net_sim_names.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "os_mem.h"

std::size_t net_sim_oper_list_parse(const std::uint8_t* payload, std::size_t length, NET_OPER_LIST_ENTRY* list) {
    if (length < 5 || payload[3] != NET_SIM_STATUS_OK) return 0;
    std::size_t count = std::min<std::size_t>(payload[4], NET_OPER_LIST_MAX);
    // Only whole entries after the 8-byte header count. The length test also keeps the unsigned
    // subtraction from wrapping.
    const std::size_t room = length > 8 ? (length - 8) / sizeof(NET_OPER_LIST_ENTRY) : 0;
    count = std::min(count, room);
    std::memcpy(list, payload + 8, count * sizeof(NET_OPER_LIST_ENTRY));
    return count;
}

NET_SIM_NAME_RECORD net_sim_name_record_parse(const std::uint8_t* payload, std::size_t length, std::uint16_t mcc,
                                              std::uint8_t asked) {
    NET_SIM_NAME_RECORD out{asked, nullptr, nullptr};
    if (length < 5) return out;
    const std::uint8_t status = payload[3];
    if (status != NET_SIM_STATUS_OK && status != NET_SIM_STATUS_EMPTY) return out;
    out.record = payload[4];
    if (status != NET_SIM_STATUS_OK || length < 8) return out;
    const std::uint8_t count = payload[5];
    std::size_t at = 8;
    for (unsigned i = 0; i < count && at + 5 <= length; ++i) {
        const std::uint8_t* sb = payload + at;
        // The SIM server writes the sub-block's id and length low byte
        // first.
        const std::uint16_t id = static_cast<std::uint16_t>(sb[1] << 8 | sb[0]);
        const std::size_t size = static_cast<std::size_t>(sb[3] << 8 | sb[2]);
        // A size below 5 cannot cover the sub-block's own header, and a size of 0 would read the
        // same bytes again on the next turn.
        if (size < 5 || at + size > length) break;
        // The element from the sixth byte on, whole within the sub-block.
        if (sb[4] == 1 && size >= 7 && sb[5] + 6u <= size) {
            std::uint8_t** slot = id == NET_SIM_SB_FULL_NAME ? &out.full_name
                                  : id == NET_SIM_SB_SHORT_NAME ? &out.short_name
                                                                : nullptr;
            // The first name converted for an id stays. Overwriting it with a later one would lose
            // a block that the caller has to free.
            if (slot && !*slot) {
                std::vector<std::uint8_t> element(sb + 5, sb + 6 + sb[5]);
                *slot = cs_net_name_to_sub_block(element.data(), mcc,
                                                 id == NET_SIM_SB_FULL_NAME ? NET_NAME_KIND_FULL : NET_NAME_KIND_SHORT);
            }
        }
        at += size;
    }
    return out;
}

std::size_t net_sim_name_string_parse(const std::uint8_t* payload, std::size_t length, gsm_ucs2* out,
                                      std::size_t room) {
    if (room == 0) return 0;
    std::size_t n = 0;
    // One place is held back for the terminator, so a room of 3 takes two characters. An odd last
    // byte is ignored.
    for (std::size_t at = 4; at + 1 < length && n + 1 < room; at += 2) {
        const gsm_ucs2 c = static_cast<gsm_ucs2>(payload[at] << 8 | payload[at + 1]);
        if (c == 0) break;
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}
