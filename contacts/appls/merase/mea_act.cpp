// The erase delegates' hand-written actions: the phonebook requests they
// send, the reading of the phonebook's replies, the wait panel and the note
// kinds.
#include <cstring>

#include "host/fatal.h"
#include "kmf_params.h"
#include "mea_deleg.h"
#include "note_panels.h"
#include "pb_protocol.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

// Takes over the node: it is freed whether or not the build succeeds, so callers must not touch n
// afterwards. A failed build gives null, which the request makers below pass on unchanged.
std::uint8_t* Build(kmf_msg_node* n) {
    std::uint8_t* msg = nullptr;
    const int built = kmf_msg_build(n, &msg);
    kmf_msg_node_free(n);
    return built ? msg : nullptr;
}

// A location sub-block {field byte, location, memory}.
kmf_sb_node* Location(std::uint8_t field_byte, std::uint16_t location, std::uint8_t memory) {
    kmf_sb_node* sb = kmf_sb_new(PB_SB_RECORD_REF);
    if (!sb) return nullptr;
    std::uint8_t* b = kmf_sb_bytes(sb);
    b[PB_REF_CHANGE_TAG] = field_byte;
    // memcpy writes the two bytes in the processor's own order and needs no aligned address.
    std::memcpy(b + PB_REF_LOCATION, &location, 2);
    b[PB_REF_MEMORY] = memory;
    return sb;
}

std::uint8_t* Erase(std::uint8_t memory, std::uint16_t location, std::uint8_t field_byte) {
    kmf_msg_node* n = kmf_msg_node_new(PB_ERASE_REQ);
    if (!n) return nullptr;
    kmf_sb_append(n, Location(field_byte, location, memory));
    return Build(n);
}

}  // namespace

// Erases a whole memory by sending PB_LOCATION_ANY in place of an entry's location. Only the
// phone, SIM and FDN memories pass; another value is reported and gives null, so no request is
// built for it.
std::uint8_t* MEA_CreateEraseAllReq(std::uint8_t memory) {
    if (memory != PB_MEM_PHONE && memory != PB_MEM_SIM && memory != PB_MEM_FDN) {
        host::assert_report("Phonebook Memory Erase: MEA_CreateEraseAllReq called with unexpected LogMem value.",
                            __FILE__, __LINE__);
        return nullptr;
    }
    return Erase(memory, PB_LOCATION_ANY, 0);
}

// Memory and location go out as given, without the check that the erase-all request makes.
std::uint8_t* MEA_CreateEraseOneReq(std::uint8_t memory, std::uint16_t location) {
    return Erase(memory, location, 0xFF);
}

std::uint8_t* MEA_CreateFieldEraseReq(std::uint8_t memory, std::uint16_t location, std::uint8_t field_type,
                                      std::uint8_t field_index) {
    kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_ERASE_REQ);
    if (!n) return nullptr;
    // This request carries its parameters in the message header and has no sub-block.
    n->header[PB_HDR_MEMORY] = memory;
    std::memcpy(n->header + PB_HDR_LOCATION, &location, 2);
    n->header[PB_HDR_FIELD_TYPE] = field_type;
    n->header[PB_HDR_FIELD_ID] = field_index;
    return Build(n);
}

std::uint8_t* MEA_CreateMemStatReq(std::uint8_t memory) {
    kmf_msg_node* n = kmf_msg_node_new(PB_MEMORY_STATUS_REQ);
    if (!n) return nullptr;
    n->header[2] = 0xFF;
    n->header[PB_HDR_MEMORY] = memory;
    return Build(n);
}

std::uint8_t* MEA_CreateRecoveryReq(std::uint8_t state) {
    kmf_msg_node* n = kmf_msg_node_new(PB_RECOVERY_STATE_SET_REQ);
    if (!n) return nullptr;
    n->header[PB_HDR_RECOVERY_OP] = state;
    // The reference names the phone memory as a whole, whatever state is being set.
    kmf_sb_append(n, Location(0, PB_LOCATION_ANY, PB_MEM_PHONE));
    return Build(n);
}

std::uint8_t* MEA_CreateSettingReq() {
    kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_GET_REQ);
    if (!n) return nullptr;
    // The property is named by the id of the sub-block under which MEA_ReadReply looks for the
    // setting.
    n->header[PB_HDR_PROPERTY] = PB_SB_DEFAULT_MEMORY;
    return Build(n);
}

// Fields missing from the reply stay zero, so check the has_ flags first: used 0 without has_used
// does not mean an empty memory. The payload is not freed here.
MeaReply MEA_ReadReply(const std::uint8_t* payload) {
    MeaReply r{};
    kmf_msg_node* n = nullptr;
    if (!payload || !kmf_msg_parse(payload, &n)) {
        // A failed parse may still have left a node, which must be freed; parsed then stays false.
        if (n) kmf_msg_node_free(n);
        return r;
    }
    r.parsed = true;
    if (kmf_sb_node* s = kmf_sb_find(n, PB_SB_STATUS, nullptr)) {
        r.has_status = true;
        r.status = kmf_sb_bytes(s)[PB_SB_VALUE];
    }
    if (kmf_sb_node* m = kmf_sb_find(n, PB_SB_MEMORY_STATUS, nullptr)) {
        const std::uint8_t* b = kmf_sb_bytes(m);
        r.has_used = true;
        r.capacity = pb_get16(b + PB_MST_CAPACITY);
        r.used = pb_get16(b + PB_MST_USED);
        r.percent = b[PB_MST_PERCENT];
    } else if (kmf_sb_node* c = kmf_sb_find(n, PB_SB_CALL_LOG_INFO, nullptr)) {
        r.has_used = true;
        r.used = kmf_sb_bytes(c)[PB_CLI_USED];
    }
    if (kmf_sb_node* v = kmf_sb_find(n, PB_SB_DEFAULT_MEMORY, nullptr)) {
        r.has_setting = true;
        r.setting = kmf_sb_bytes(v)[PB_SB_VALUE];
    }
    // The sub-block bytes belong to the node, so every value is copied into r before this.
    kmf_msg_node_free(n);
    return r;
}

// An unknown letter also gets the warning panel, so the result is never null.
const PANEL_DEFINITION* mea_note_kind(char kind) {
    switch (kind) {
    case 'A': return &NOTE_WAIT;
    case 'D': return &NOTE_NOTICE_HEADED;
    default: return &NOTE_WARNING;  // B and C: 3 s
    }
}

// ---- The wait panel ----

namespace {

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kKeyZone = 25, kTextZone = 30;

// This action and the next differ only in the child they address; each sets that child's text
// attribute.
const PanelActionWord kSetText[] = {
    pa_head(MEA_WAIT_CHILD_TEXT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PanelActionWord kSetKey[] = {
    pa_head(MEA_WAIT_CHILD_KEY, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PanelActionWord kExit[] = {pa_head(PA_NOTIFY, MEA_WAIT_NTF_EXIT, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, MEA_WAIT_NTF_BACK, PA_LAST | PA_NONE)};

// Back reacts to the key's press, exit to its release. PANEL_MAP_LAST marks the end of the map, so
// a new entry belongs before the exit one.
const PANEL_MAP_ENTRY kMap[] = {
    {MEA_WAIT_CMD_KEY, UI_KIND_COMMAND, kSetKey},
    {MEA_WAIT_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kExit},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
// The leading 3 counts the words of the list, itself included.
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// The last child carries PANEL_ZONE_LAST in its zone; the flag has to move if a child is added
// after it.
const PANEL_CHILD_ENTRY kChildren[] = {
    {MEA_WAIT_CHILD_KEY, 0, &ButtonWidget_Class.base, kKeyZone, 0, kKeyAttrs, nullptr, 0},
    {MEA_WAIT_CHILD_TEXT, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION mea_wait_panel = {kChildren, kMap, kLayout};
