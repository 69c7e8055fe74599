// The caller-group records' fields, the logo's conversion, the replies'
// status and the groups' default texts.
#include <cstring>

#include "clig.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pb_field.h"
#include "pb_protocol.h"

namespace {

struct Defaults {
    std::uint16_t name, title;
    std::uint32_t logo;
};
// Indexed by group - 1, so group 2 gives 1752, 420 and 0x8000005A. The ids do not rise with the
// group number, so they can't be computed from it.
const Defaults kDefaults[5] = {{1749, 417, 0x80000057}, {1752, 420, 0x8000005A}, {1750, 418, 0x80000058},
                               {1748, 416, 0x80000056}, {1751, 419, 0x80000059}};

// A field's bytes when its node holds at least `need` of them.
const std::uint8_t* FieldBytes(const kmf_sb_node* seq, std::uint8_t id, unsigned need) {
    kmf_sb_node* n = kmf_sb_seq_find(const_cast<kmf_sb_node*>(seq), id);
    // A missing field and a short one both give null, so callers keep their defaults for either.
    // The callers pass a `need` that covers each fixed offset they read.
    if (!n || kmf_sb_table_size(id) < need) return nullptr;
    return kmf_sb_bytes(n);
}

}  // namespace

std::uint16_t clig_default_name(std::uint8_t group) {
    if (group >= 1 && group <= CLIG_GROUPS) return kDefaults[group - 1].name;
    return CLIG_TXT_NO_GROUP;
}
std::uint16_t clig_default_title(std::uint8_t group) {
    return group >= 1 && group <= CLIG_GROUPS ? kDefaults[group - 1].title : CLIG_TXT_LIST_TITLE;
}
// A group out of range gets the first group's logo here, while the name and title have fallback
// texts of their own.
std::uint32_t clig_default_logo(std::uint8_t group) {
    return group >= 1 && group <= CLIG_GROUPS ? kDefaults[group - 1].logo : kDefaults[0].logo;
}

// Starts from defaults and overwrites them field by field, so an absent field does not affect the
// others. A null `seq` gives the defaults alone: nothing stored, logo shown, no name.
CligGroupRecord clig_group_record(const kmf_sb_node* seq) {
    CligGroupRecord r{};
    r.name_location = r.shown_location = r.tone_location = r.logo.location = CLIG_NOT_STORED;
    r.shown = 1;
    r.tone_id = r.tone_kind = 0xFFFF;
    if (!seq) return r;
    if (const std::uint8_t* b = FieldBytes(seq, PB_FT_NAME, 8)) {
        // The text starts at byte 6 with two bytes a unit, and b[5] counts bytes. The smallest of
        // the stated length, the field's room and 10 wins: in a 26-byte field a stated 30 bytes is
        // 15 units, cut to 10.
        const unsigned room = (kmf_sb_table_size(PB_FT_NAME) - 6u) / 2;
        unsigned units = b[5] / 2u;
        if (units > room) units = room;
        if (units > 10) units = 10;
        unsigned i = 0;
        for (; i < units; ++i) {
            std::memcpy(&r.name[i], b + 6 + 2 * i, 2);
            if (!r.name[i]) break;
        }
        // `i` is at most 10 here, so the terminator needs the eleventh element. A stored but empty
        // text still sets has_name.
        r.name[i] = 0;
        r.has_name = true;
        r.name_location = b[4];
    }
    if (const std::uint8_t* b = FieldBytes(seq, PB_FT_GROUP_LOGO_ON, 6)) {
        r.shown_location = b[4];
        r.shown = b[5];
    }
    if (const std::uint8_t* b = FieldBytes(seq, PB_FT_GROUP_TONE_FILE, 16)) {
        r.tone_location = b[4];
        std::memcpy(&r.tone_id, b + 8, 4);
        std::memcpy(&r.tone_kind, b + 12, 4);
    }
    if (const std::uint8_t* b = FieldBytes(seq, PB_FT_GROUP_LOGO, 10)) {
        const unsigned size = kmf_sb_table_size(PB_FT_GROUP_LOGO);
        r.logo.location = b[4];
        r.logo.width = b[5];
        r.logo.height = b[6];
        r.logo.extra = b[7];
        std::memcpy(&r.logo.length, b + 8, 2);
        // Only the bytes the node holds, at most the logo's room.
        unsigned have = size - 10;
        // FieldBytes has ensured a size of at least 10, so the subtraction above can't wrap. With
        // 40 bytes held and room for them, a stated length of 60 copies 40 and is lowered to 40; a
        // stated 30 copies 30 and stays.
        if (have > sizeof r.logo.data) have = sizeof r.logo.data;
        if (r.logo.length < have) have = r.logo.length;
        std::memcpy(r.logo.data, b + 10, have);
        if (r.logo.length > have) r.logo.length = static_cast<std::uint16_t>(have);
    }
    return r;
}

// Writes `out` only on success; the caller then owns the picture's bits and frees them with
// os_block_dealloc.
bool clig_logo_convert(const CligLogo& logo, GDI_PICTURE* out) {
    if (!out || logo.location == CLIG_NOT_STORED || logo.width == 0 || logo.height == 0) return false;
    // Rounds the bits up to whole bytes: 10 by 5 is 50 bits, which needs 7 bytes.
    const unsigned bytes = (static_cast<unsigned>(logo.width) * logo.height + 7) / 8;
    if (bytes > logo.length || bytes > sizeof logo.data) return false;
    GDI_PICTURE p{};
    if (!bitmap_hor_to_ver_1bit(&p, logo.data, logo.width, logo.height)) return false;
    *out = p;
    return true;
}

// Gives 0xFF for a null or unparsable payload. A message that parses but has no status block
// counts as 0, the same as a stored status of 0.
std::uint8_t clig_reply_status(const std::uint8_t* payload) {
    kmf_msg_node* n = nullptr;
    if (!payload || !kmf_msg_parse(payload, &n) || !n) {
        if (n) kmf_msg_node_free(n);
        return 0xFF;
    }
    std::uint8_t status = 0;
    // The status is copied out before the node tree that holds it is freed.
    if (kmf_sb_node* s = kmf_sb_find(n, PB_SB_STATUS, nullptr)) status = kmf_sb_bytes(s)[PB_SB_VALUE];
    kmf_msg_node_free(n);
    return status;
}
