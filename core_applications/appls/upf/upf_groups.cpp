// upfApplication: the caller-group names. The five groups are records 1 to
// 5 of the phonebook's caller-group memory; a group's name is its record's
// name element. Groups the phonebook has no name for keep the default
// texts (1749, 1752, 1750, 1748, 1751 for groups 1 to 5).
#include <cstring>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "text.h"
#include "upf_app.h"

namespace {

const std::uint16_t kDefaultGroupText[UPF_GROUP_COUNT] = {1749, 1752, 1750, 1748, 1751};
// The name element: its bytes from 6 on are the text.
constexpr unsigned kNameText = 6;

// Walk 1 (one record), order 1, options 2, memory 16, the group as the
// location; one record wanted.
constexpr std::uint8_t kWalk = 1, kOrder = 1, kOptions = 2, kWanted = 1;

}  // namespace

std::uint8_t* upf_group_read_request(std::uint8_t group) {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    if (!n) return nullptr;
    n->header[PB_READ_HDR_WALK_MODE] = kWalk;
    n->header[PB_READ_HDR_ORDER_KIND] = kOrder;
    n->header[PB_READ_HDR_OPTIONS] = kOptions;
    n->header[PB_READ_HDR_WANTED] = kWanted;
    n->header[PB_READ_HDR_MEMORY] = PB_MEM_CALLER_GROUPS;
    pb_put16(n->header + PB_READ_HDR_LOCATION, group);
    std::uint8_t* m = nullptr;
    const int ok = kmf_msg_build(n, &m);
    kmf_msg_node_free(n);
    return ok ? m : nullptr;
}

std::size_t upf_group_name_decode(const std::uint8_t* payload, std::uint32_t available, std::uint16_t* out,
                                  std::size_t room) {
    if (!out || room == 0) return 0;
    out[0] = 0;
    // The parser reads as far as the message's length field says: that
    // must lie within what may be read.
    if (!payload || available < 2 || payload[1] != PB_READ_RESP || CM_KMFMes_GetLength(payload) > available)
        return 0;
    kmf_msg_node* n = nullptr;
    if (!kmf_msg_parse(payload, &n) || !n) {
        if (n) kmf_msg_node_free(n);
        return 0;
    }
    std::size_t units = 0;
    kmf_sb_node* record = kmf_sb_find(n, PB_SB_RECORD, nullptr);
    kmf_sb_node* name = record ? kmf_sb_seq_find(record, PB_FT_NAME) : nullptr;
    if (name) {
        const std::uint8_t* b = kmf_sb_bytes(name);
        // The element's own length, never beyond what its node holds.
        const std::uint16_t capacity = kmf_sb_table_size(PB_FT_NAME);
        std::uint16_t length = kmf_sb_length_field(b);
        if (length == 0 || length > capacity) length = capacity;
        for (unsigned at = kNameText; at + 1 < length && units + 1 < room; at += 2) {
            std::uint16_t c;
            std::memcpy(&c, b + at, 2);
            if (c == 0) break;
            out[units++] = c;
        }
        out[units] = 0;
    }
    kmf_msg_node_free(n);
    return units;
}

const std::uint16_t* upf_group_label(const upfApplication* a, unsigned group_index) {
    if (group_index >= UPF_GROUP_COUNT) return TEXT_ID(2254);
    if (a && (a->group_named >> group_index & 1u)) return a->group_names[group_index];
    return TEXT_ID(kDefaultGroupText[group_index]);
}

namespace upf {
namespace {

void ReadGroup(upfApplication* a) {
    a->state = 27;
    std::uint8_t* m = upf_group_read_request(static_cast<std::uint8_t>(a->group_index + 1));
    if (!m) {
        // No memory for the request: the group keeps what it had.
        GroupAnswer(a, nullptr, 0);
        return;
    }
    const int sent = upf_ports()->send(a, UPF_RES_PHONEBOOK, m, CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    // No phonebook to take the request (not registered on this phone, or
    // not yet): no answer will come; the group keeps what it had and the
    // flow goes on instead of waiting for good.
    if (sent != 0) GroupAnswer(a, nullptr, 0);
}

}  // namespace

void ReadGroups(upfApplication* a, std::uint16_t point) {
    Push(a, point);
    a->group_index = 0;
    ReadGroup(a);
}

// Trigger 278: one group's answer (null: none came or can come; a name
// read before stays).
void GroupAnswer(upfApplication* a, const std::uint8_t* p, std::uint32_t length) {
    if (a->group_index >= UPF_GROUP_COUNT) a->group_index = 0;
    std::uint16_t name[UPF_GROUP_NAME_UNITS];
    const std::size_t units = p ? upf_group_name_decode(p, length, name, UPF_GROUP_NAME_UNITS) : 0;
    std::uint16_t* stored = a->group_names[a->group_index];
    const auto bit = static_cast<std::uint8_t>(1u << a->group_index);
    if (units > 0) {
        std::memcpy(stored, name, (units + 1) * sizeof *stored);
        a->group_named |= bit;
    } else if (p) {
        // A group whose name the phonebook no longer has (or whose answer
        // could not be read) shows its default text again, not the name
        // it had before. A label the menu server still holds of the old
        // name reads the default text from the same place.
        std::size_t n = 0;
        const std::uint16_t* t = text_get(TEXT_ID(kDefaultGroupText[a->group_index]), 0xFF);
        while (t && t[n] && n + 1 < UPF_GROUP_NAME_UNITS) {
            stored[n] = t[n];
            ++n;
        }
        stored[n] = 0;
        a->group_named &= static_cast<std::uint8_t>(~bit);
    }
    ++a->group_index;
    if (a->group_index < UPF_GROUP_COUNT) {
        ReadGroup(a);
        return;
    }
    a->group_index = 0;
    GroupsRead(a, Pop(a));
}

}  // namespace upf
