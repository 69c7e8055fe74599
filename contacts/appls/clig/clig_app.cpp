// cligApplication: the group list, an entry's assignment and a group's
// settings (name shown, logo flag and picture).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <iterator>

#include "SimTrace.h"
#include "tonebr.h"
#include "srvtone.h"
#include "blank_app.h"
#include "clig.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dial_gsm.h"
#include "fs.h"
#include "kmf_msg.h"
#include "mbr_browser.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_phonenum.h"

namespace {

using App = cligApplication;
// The cast leads from the embedded GenApp back to its application, which holds only while `g` sits
// at offset zero of cligApplication.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Internal events.
enum : std::uint16_t { EV_NOTE_ENDED = 1, EV_LIST = 2, kEvInit = 3, EV_BROWSE_TIMER = 4 };
// The timer's purpose: the zero-length wait before a browse.
constexpr std::uint8_t kTimerBrowse = 1;
// What follows a note.
enum : std::uint8_t {
    AFTER_FINISH_DONE = 1,  // result 0
    AFTER_FINISH_FAILED,    // result 3
    AFTER_ADDED,            // note A 1756, then result 0
    AFTER_SETTINGS,         // the settings list again
    AFTER_EDIT_AGAIN,       // the name editor again with the same text
    AFTER_MEMBERS,          // the members browse again
    AFTER_MEMBERS_ADDED,    // the members browse at the added entry
    AFTER_MEMBERS_FAILED,   // the members browse at its previous position
    AFTER_ADD_ONLY_MENU,    // the member menu with the add item only
    AFTER_ADD_BACK,         // as back from the add browse
    AFTER_REMOVED,          // the member taken out: the members browse again
    AFTER_MEMBER_ADDED,     // the member added after a name check: note A 1756
};
// Panel owner states.
constexpr std::uint8_t kContentList = 1, kContentCover = 2, kContentPicture = 3;

// Handed to the skeleton by address through kKind; no function here reads or writes it.
bool g_single = false;
// Set by cligApplication_create and cleared in Freeing, so clig_instance gives null once the
// latest instance has gone.
App* g_live = nullptr;

void Trace(const char* s) { SimTraceWrite(s); }

// ---- Requests ----

std::uint8_t* Build(kmf_msg_node* n) {
    std::uint8_t* m = nullptr;
    const int ok = kmf_msg_build(n, &m);
    kmf_msg_node_free(n);
    return ok ? m : nullptr;
}
void Send(App* a, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
}
// Asks for one record by memory and location. The answer arrives as CLIG_EV_READ, and the state
// set by the caller decides which handler gets it.
std::uint8_t* ReadReq(std::uint8_t memory, std::uint16_t location) {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    if (!n) return nullptr;
    n->header[PB_READ_HDR_WALK_MODE] = 1;
    n->header[PB_READ_HDR_ORDER_KIND] = 1;
    n->header[PB_READ_HDR_OPTIONS] = 0xFF;
    n->header[PB_READ_HDR_WANTED] = 1;
    n->header[PB_READ_HDR_MEMORY] = memory;
    // The header is a byte array, so the 16-bit location is copied in rather than assigned through
    // a cast pointer that might be misaligned.
    std::memcpy(n->header + PB_READ_HDR_LOCATION, &location, 2);
    return Build(n);
}
// Takes over `field`: it goes into the request, or is freed here when no node can be had. The
// caller must not free or reuse it in either case.
std::uint8_t* FieldWriteReq(std::uint8_t memory, std::uint16_t location, kmf_sb_node* field) {
    kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_WRITE_REQ);
    if (!n) {
        kmf_sb_free(field);
        return nullptr;
    }
    n->header[PB_HDR_MEMORY] = memory;
    std::memcpy(n->header + PB_HDR_LOCATION, &location, 2);
    kmf_sb_append(n, field);
    return Build(n);
}
// Type and id together pick one field of the record; `id` is the field location that an earlier
// read or write reply gave.
std::uint8_t* FieldEraseReq(std::uint8_t memory, std::uint16_t location, std::uint8_t type, std::uint8_t id) {
    kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_ERASE_REQ);
    if (!n) return nullptr;
    n->header[PB_HDR_MEMORY] = memory;
    std::memcpy(n->header + PB_HDR_LOCATION, &location, 2);
    n->header[PB_HDR_FIELD_TYPE] = type;
    n->header[PB_HDR_FIELD_ID] = id;
    return Build(n);
}
// Builds a field with a single byte of value: byte 4 is the field's location in the record, byte 5
// the value. EntryGroup reads the same two bytes back. CLIG_NOT_STORED as location marks a field
// the record does not hold yet.
kmf_sb_node* ByteField(std::uint8_t type, std::uint8_t location, std::uint8_t value) {
    kmf_sb_node* sb = kmf_sb_new(type);
    if (!sb) return nullptr;
    kmf_sb_bytes(sb)[4] = location;
    kmf_sb_bytes(sb)[5] = value;
    return sb;
}

// A reply's record (a copy the caller frees) and status.
struct Reply {
    // Stays 0xFF when the payload cannot be parsed, so a caller that tests for non-zero handles an
    // unreadable reply as a failed one.
    std::uint8_t status = 0xFF;    // 0 none
    kmf_sb_node* record = nullptr; // read replies
    std::uint8_t location = CLIG_NOT_STORED, memory = 0;  // write replies (sub-block 26)
};
// Turns a reply into plain values and frees the parsed tree before returning. Callers own `record`
// and free it even when they want the status alone, as Written and FlagWritten do.
Reply Parse(const std::uint8_t* payload) {
    Reply r;
    kmf_msg_node* n = nullptr;
    if (!payload || !kmf_msg_parse(payload, &n) || !n) {
        if (n) kmf_msg_node_free(n);
        Trace("clig: unreadable phonebook reply\n");
        return r;
    }
    // A readable reply without a status sub-block counts as success, so the 0xFF default has to be
    // replaced before the search.
    r.status = 0;
    if (kmf_sb_node* s = kmf_sb_find(n, PB_SB_STATUS, nullptr)) r.status = kmf_sb_bytes(s)[PB_SB_VALUE];
    // A copy is needed because the tree it was found in is freed a few lines below.
    if (kmf_sb_node* rec = kmf_sb_find(n, PB_SB_RECORD, nullptr)) r.record = kmf_sb_seq_copy(rec);
    if (kmf_sb_node* ref = kmf_sb_find(n, PB_SB_FIELD_REF, nullptr)) {
        r.location = kmf_sb_bytes(ref)[PB_FREF_FIELD_ID];
        r.memory = kmf_sb_bytes(ref)[PB_REF_MEMORY];
    }
    kmf_msg_node_free(n);
    return r;
}

// The entry's record header: memory and location.
std::uint8_t EntryMemory(const App* a) {
    return a->entry ? kmf_sb_bytes(a->entry)[PB_REC_MEMORY] : a->entry_memory;
}
std::uint16_t EntryLocation(const App* a) {
    std::uint16_t l = static_cast<std::uint16_t>(a->entry_location);
    // Overrides the start parameter whenever a record is held; copied bytewise because the header
    // field may not be aligned.
    if (a->entry) std::memcpy(&l, kmf_sb_bytes(a->entry) + PB_REC_LOCATION, 2);
    return l;
}
// The entry's caller-group field: its location and group (0 none).
std::uint8_t EntryGroup(const App* a, std::uint8_t* location) {
    *location = CLIG_NOT_STORED;
    // Without a record or without the field the result is group 0 with CLIG_NOT_STORED. A field
    // that holds 0 also gives group 0 but with a real location, so callers that must tell the two
    // apart look at the location.
    kmf_sb_node* f = a->entry ? kmf_sb_seq_find(a->entry, PB_FT_CALLER_GROUP) : nullptr;
    if (!f) return 0;
    *location = kmf_sb_bytes(f)[4];
    // The byte is returned unchecked; EntryRead and StartEntry map anything outside 1 to
    // CLIG_GROUPS to CLIG_NO_GROUP.
    return kmf_sb_bytes(f)[5];
}
// Whether two entries' names are the same, whole (an entry's name is up to
// 50 characters); an entry without a name matches any.
bool SameName(const kmf_sb_node* x, const kmf_sb_node* y) {
    // 50 characters and the terminator. With smaller buffers both names would be cut, and two that
    // differ only past the cut would compare equal.
    constexpr unsigned kUnits = 51;
    // The const is cast away because the search takes a mutable node; the record is only read
    // here.
    kmf_sb_node* a = x ? kmf_sb_seq_find(const_cast<kmf_sb_node*>(x), PB_FT_NAME) : nullptr;
    kmf_sb_node* b = y ? kmf_sb_seq_find(const_cast<kmf_sb_node*>(y), PB_FT_NAME) : nullptr;
    if (!a || !b) return true;
    ucs2_char s[kUnits], t[kUnits];
    CFrame_FieldText(a, 6, PB_FT_NAME, s, kUnits);
    CFrame_FieldText(b, 6, PB_FT_NAME, t, kUnits);
    return ucs2_strcmp(s, t) == 0;
}

// ---- Group table ----

void FreeGroups(App* a) {
    // Leaves the names null, so ResetGroups has to run before the table is shown again. Clearing
    // `owned` lets Finish and Freeing both call this without freeing a name twice.
    for (CligGroupItem& g : a->groups) {
        if (g.owned) os_block_dealloc(g.owned);
        g.owned = nullptr;
        g.location = CLIG_NOT_STORED;
        g.name = nullptr;
    }
}
void ResetGroups(App* a) {
    FreeGroups(a);
    // Six entries, one more than the group list has without the "none" row: the sixth supplies
    // that row's text. Entry i belongs to group i + 1, so index 2 gets the default name of group
    // 3.
    for (std::uint8_t i = 0; i < 6; ++i) a->groups[i].name = TEXT_ID(clig_default_name(static_cast<std::uint8_t>(i + 1)));
}
// Keeps a private copy of a stored name. `group` counts from 1, and `name` must not point into the
// group's own `owned` block, which is freed before the copy is made. The rule kept here is that a
// location other than CLIG_NOT_STORED implies a non-null `owned`; ShowSettings, NameTaken and
// NameAccepted use `owned` on the strength of the location alone.
void SetGroupName(App* a, std::uint8_t group, const ucs2_char* name, std::uint8_t location) {
    CligGroupItem& g = a->groups[group - 1];
    if (g.owned) os_block_dealloc(g.owned);
    g.owned = nullptr;
    const std::uint32_t n = ucs2_strlen(name);
    // One unit more for the terminator: a name of 6 characters takes 7 units.
    g.owned = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    // Out of memory, the group falls back to its default name and counts as unnamed, which keeps
    // location and `owned` in step.
    if (!g.owned) {
        g.name = TEXT_ID(clig_default_name(group));
        g.location = CLIG_NOT_STORED;
        return;
    }
    std::memcpy(g.owned, name, (n + 1) * sizeof(ucs2_char));
    g.name = g.owned;
    g.location = location;
}

// ---- Screens ----

void Cover(App* a) {
    // A cover that is open or on its way stays as it is; a closing one does not count, so a new
    // one is requested then.
    if (a->g.panel_owner == kContentCover && a->g.panel_state != SM_PANEL_NONE && a->g.panel_state != SM_PANEL_CLOSING)
        return;
    a->cover_shown = 1;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, kContentCover, &blank_deleg_panel, 0);
}

// Only 'A' picks the wait note; 'B' and the 'C' used by BrowseFailed both end up as the warning
// note.
const PANEL_DEFINITION* NoteKind(char kind) { return kind == 'A' ? &NOTE_WAIT : &NOTE_WARNING; }
// Shows a note and remembers what comes after it. The flow resumes when PanelNotified reports the
// note's end: NoteEnded then hands `note_next` to Continue. The attribute list is a member of the
// application, so its address stays valid after this returns.
void Note(App* a, char kind, std::uint16_t text, std::uint8_t next) {
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(text));
    a->note_next = next;
    // Set before the note is sent, because PanelNotified ignores a note's end in any other state.
    a->g.state = CLIG_S_NOTE;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(NoteKind(kind)), ooc_ptr(a->note_attrs), 0);
}

// Ends the application with a result for its owner. It drops the group names, an owned entry and
// the picture; the browse position is left to the callers that release it first, or to Freeing.
// Callers return straight after it, since the group names and the entry are gone.
void Finish(App* a, std::uint32_t code) {
    FreeGroups(a);
    // An entry passed in by the starter has `own_entry` 0 and is only forgotten, not freed.
    if (a->entry && a->own_entry) kmf_sb_seq_free(a->entry);
    a->entry = nullptr;
    if (a->picture.bits) os_block_dealloc(a->picture.bits), a->picture.bits = nullptr;
    a->result_code = code;
    auto* r = static_cast<CligResult*>(os_block_alloc(sizeof(CligResult)));
    // If the block cannot be allocated the owner is still told, with a null result.
    if (r) {
        *r = CligResult{code, 0, 0};
        if (code == CLIG_DONE) {
            r->group = a->group;
            // In pick mode no entry is written, so there is no field location to report and 0 goes
            // out instead.
            r->field_location = a->mode == CLIG_MODE_PICK ? 0 : a->field_location;
        }
    }
    a->g.state = CLIG_S_FINISHED;
    GenApp_Finish(&a->g, CLIG_RESULT, ooc_ptr(r));
}

const ucs2_char* Text(std::uint16_t id) { return text_get(TEXT_ID(id), text_current_language); }
// Copies at most room - 1 characters and always terminates: with room 11, a text of 14 characters
// keeps its first 10. `room` must be at least 1; a null source gives an empty string.
void Copy(ucs2_char* out, unsigned room, const ucs2_char* s) {
    unsigned i = 0;
    for (; s && s[i] && i + 1 < room; ++i) out[i] = s[i];
    out[i] = 0;
}
void Digits(App* a, unsigned n) {
    char b[5];
    std::snprintf(b, sizeof b, "%u", n);
    ucs2_strcpy_ascii(a->number_digits, b);
}

// The rows of the list being shown.
void Rows(App* a) {
    // All six rows are gone through and those past `item_count` stay empty, so going from the
    // group list to the four settings leaves no old text in the lower rows.
    for (unsigned i = 0; i < 6; ++i) {
        ucs2_char* row = a->row_text[i];
        row[0] = 0;
        if (i >= a->item_count) continue;
        ucs2_char text[40];
        text[0] = 0;
        // 2 is the group list, whose names come from the group table; otherwise the rows are the
        // settings, each with its current value behind a colon where it has one.
        if (a->list_kind == 2) {
            Copy(text, 40, text_get(a->groups[i].name, text_current_language));
        } else {
            static const std::uint16_t kItems[4] = {CLIG_TXT_NAME, CLIG_TXT_TONE, CLIG_TXT_LOGO, CLIG_TXT_MEMBERS};
            Copy(text, 40, Text(kItems[i]));
            const ucs2_char* value = nullptr;
            if (i == 0) value = text_get(a->groups[a->group - 1].name, text_current_language);
            // The name may be null, when the lookup found nothing or memory ran out; the row then
            // shows its label alone.
            if (i == 1) value = a->open.tone_location == CLIG_NOT_STORED ? Text(CLIG_TXT_NO_TONE) : a->tone_name;
            if (i == 2) value = Text(a->open.shown ? CLIG_TXT_SHOWN : CLIG_TXT_HIDDEN);
            if (value) {
                unsigned n = ucs2_strlen(text);
                // The separator needs two units and the terminator one. A label of 37 characters
                // still fits it exactly: units 37 and 38 take ": ", unit 39 the terminator, and
                // nothing is left for the value.
                if (n + 2 < 40) text[n++] = ':', text[n++] = ' ', text[n] = 0;
                Copy(text + n, 40 - n, value);
            }
        }
        // The highlighted row is marked.
        row[0] = i == a->highlight ? u'>' : u' ';
        // The first unit of the row is the highlight mark, so the text starts one further on with
        // one unit less room.
        Copy(row + 1, 39, text);
    }
}
// Rebuilds the row texts, then sends heading, number and all six rows to the panel. Rows has to
// run first, since the commands pass pointers to its buffers. A move of the highlight takes this
// same path, because the mark is part of the row text.
void Refresh(App* a) {
    Rows(a);
    Digits(a, a->list_kind == 2 ? a->highlight + 1u : a->highlight + 1u);
    const ucs2_char* title = a->list_kind == 2 ? Text(CLIG_TXT_LIST_TITLE) : a->title_buffer;
    ooc_send(a, PANELAPP_COMMAND, CLIG_CMD_HEADING, 0, ooc_ptr(title));
    ooc_send(a, PANELAPP_INDICATOR_2, ooc_ptr(a->number_text), 0, 0);
    for (unsigned i = 0; i < 6; ++i) ooc_send(a, PANELAPP_COMMAND, CLIG_CMD_ROW_TEXT + i, 0, ooc_ptr(a->row_text[i]));
}

// With the list panel already up its contents are just sent again. Otherwise a new panel is
// requested, and Fill does the refresh once that panel asks for its contents.
void ShowList(App* a) {
    a->g.state = CLIG_S_LIST;
    a->cover_shown = 0;
    if (a->g.panel_owner == kContentList && a->g.panel_state != SM_PANEL_NONE && a->g.panel_state != SM_PANEL_CLOSING) {
        Refresh(a);
        return;
    }
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentList, &clig_list_panel, 0);
}
void ShowGroupList(App* a) {
    a->list_kind = 2;
    // The "none" row exists only when an entry's assignment is being chosen.
    a->item_count = a->with_none ? 6 : 5;
    // Keeps the highlight inside the list: index 5 is valid with six rows but goes to 0 with five.
    if (a->highlight >= a->item_count) a->highlight = 0;
    ShowList(a);
}

// ---- Loading ----

void LoadNext(App* a) {
    // One read is outstanding at a time. Loaded takes its reply and calls this again until the
    // last group has been read. Record locations count from 1, so index 0 reads location 1.
    a->g.state = CLIG_S_LOAD;
    Send(a, ReadReq(PB_MEM_CALLER_GROUPS, static_cast<std::uint16_t>(a->load_index + 1)));
}
// Default names go in first and stored ones replace them as the replies arrive, so a group without
// a record ends up with its default name without further work.
void StartLoad(App* a) {
    ResetGroups(a);
    a->load_index = 0;
    Cover(a);
    LoadNext(a);
}
// A group whose record holds no field (never written, or its last field
// erased) has no record at all: the server answers its read with "location
// free", or "empty" while memory 16 holds no record, which is a group with
// nothing stored, not a failure.
bool Failed(const Reply& r) {
    return r.status != 0 && r.status != PB_STATUS_LOCATION_FREE && r.status != PB_STATUS_EMPTY;
}

// Handles one reply of the loading chain. `load_index` still points at the group that was asked
// for, so it must not change before the name is stored.
void Loaded(App* a, const std::uint8_t* payload) {
    Reply r = Parse(payload);
    if (Failed(r)) {
        if (r.record) kmf_sb_seq_free(r.record);
        return Finish(a, CLIG_FAILED);
    }
    const CligGroupRecord g = clig_group_record(r.record);
    if (r.record) kmf_sb_seq_free(r.record);
    const auto group = static_cast<std::uint8_t>(a->load_index + 1);
    if (g.has_name) SetGroupName(a, group, g.name, g.name_location);
    // The reply for group 1 comes with index 0; the increment makes it 1 and the next read is for
    // location 2. After the last group the list is shown instead.
    if (++a->load_index < CLIG_GROUPS) return LoadNext(a);
    ShowGroupList(a);
}

// Unlike a group record, an entry has to exist: any non-zero status or a missing record ends with
// CLIG_FAILED.
void EntryRead(App* a, const std::uint8_t* payload) {
    Reply r = Parse(payload);
    if (r.status != 0 || !r.record) {
        if (r.record) kmf_sb_seq_free(r.record);
        return Finish(a, CLIG_FAILED);
    }
    a->entry = r.record;
    a->own_entry = 1;
    std::uint8_t loc;
    const std::uint8_t g = EntryGroup(a, &loc);
    // No assignment, or a number outside the known groups, opens the list on the "none" row. Group
    // 3 gives highlight 2.
    a->group = g >= 1 && g <= CLIG_GROUPS ? g : CLIG_NO_GROUP;
    a->highlight = static_cast<std::uint8_t>(a->group - 1);
    StartLoad(a);
}

// ---- Entry mode ----

void Assign(App* a) {
    std::uint8_t loc;
    const std::uint8_t current = EntryGroup(a, &loc);
    if (a->group == CLIG_NO_GROUP) {
        a->field_location = CLIG_NOT_STORED;
        // Both conditions are needed: a field that exists but holds 0 has a location and is still
        // erased.
        if (current == 0 && loc == CLIG_NOT_STORED) return Note(a, 'A', CLIG_TXT_REMOVED, AFTER_FINISH_DONE);
        a->g.state = CLIG_S_ERASE_ENTRY;
        Cover(a);
        return Send(a, FieldEraseReq(EntryMemory(a), EntryLocation(a), PB_FT_CALLER_GROUP, loc));
    }
    if (current == a->group) {
        a->field_location = loc;
        return Note(a, 'A', CLIG_TXT_ADDED, AFTER_FINISH_DONE);
    }
    a->g.state = CLIG_S_WRITE_ENTRY;
    Cover(a);
    // The location of an existing field goes back with the new value, so the request names the
    // field the entry already has; without one it is CLIG_NOT_STORED.
    Send(a, FieldWriteReq(EntryMemory(a), EntryLocation(a), ByteField(PB_FT_CALLER_GROUP, loc, a->group)));
}
void MembersBrowse(App* a);
// Answers the erase of a caller-group field for two flows, told apart by mode: a member removed
// under the settings, or the "none" choice for a single entry.
void Erased(App* a, const std::uint8_t* payload) {
    if (a->mode == CLIG_MODE_SETTINGS) {
        // A member taken out; a failed erase: the members again at once.
        if (clig_reply_status(payload) != 0) return MembersBrowse(a);
        return Note(a, 'A', CLIG_TXT_REMOVED, AFTER_REMOVED);
    }
    if (clig_reply_status(payload) != 0) return Finish(a, CLIG_FAILED);
    a->field_location = CLIG_NOT_STORED;
    Note(a, 'A', CLIG_TXT_REMOVED, AFTER_FINISH_DONE);
}
// Answers the write of a caller-group field, again for both flows. In settings mode a failure
// leads back to the members; in entry mode it ends the application.
void Written(App* a, const std::uint8_t* payload) {
    Reply r = Parse(payload);
    if (r.record) kmf_sb_seq_free(r.record);
    const bool member = a->mode == CLIG_MODE_SETTINGS;
    // The members flow keeps its browse position here, so the list reopens where it was before the
    // add.
    if (r.status == PB_STATUS_NO_SPACE) return Note(a, 'B', CLIG_TXT_FULL, member ? AFTER_MEMBERS_FAILED : AFTER_FINISH_FAILED);
    if (r.status != 0) {
        if (member) return MembersBrowse(a);
        return Finish(a, CLIG_FAILED);
    }
    a->field_location = r.location;
    // For these two memories the note waits until the entry has been read back, so that Reread can
    // compare the name now stored with the one held here.
    if (r.memory == PB_MEM_SIM || r.memory == PB_MEM_FDN) {
        a->g.state = CLIG_S_REREAD;
        return Send(a, ReadReq(EntryMemory(a), EntryLocation(a)));
    }
    Note(a, 'A', CLIG_TXT_ADDED, member ? AFTER_MEMBERS_ADDED : AFTER_FINISH_DONE);
}
// The assignment has already been written, so a failed read-back is no failure of the flow: it
// just counts as "name unchanged". A changed name brings a warning first, and the usual note
// follows through Continue.
void Reread(App* a, const std::uint8_t* payload) {
    Reply r = Parse(payload);
    const bool changed = r.status == 0 && r.record && !SameName(r.record, a->entry);
    if (r.record) kmf_sb_seq_free(r.record);
    const bool member = a->mode == CLIG_MODE_SETTINGS;
    if (changed) return Note(a, 'B', CLIG_TXT_NAME_CHANGED, member ? AFTER_MEMBER_ADDED : AFTER_ADDED);
    Note(a, 'A', CLIG_TXT_ADDED, member ? AFTER_MEMBERS_ADDED : AFTER_FINISH_DONE);
}

// ---- Settings ----

void ShowSettings(App* a) {
    a->list_kind = 3;
    a->item_count = 4;
    // `setting` is the row last chosen, so coming back from a sub-screen finds the highlight where
    // the user left it; OpenSettings starts it at 0.
    a->highlight = a->setting;
    const CligGroupItem& g = a->groups[a->group - 1];
    // Cut to 10 characters. The group's own name is used when one is stored, otherwise its default
    // title. The same buffer later heads the members browse and the member menu.
    Copy(a->title_buffer, 11, g.location != CLIG_NOT_STORED ? g.owned : Text(clig_default_title(a->group)));
    ShowList(a);
}
void OpenSettings(App* a) {
    a->setting = 0;
    a->g.state = CLIG_S_SETTINGS_READ;
    Cover(a);
    Send(a, ReadReq(PB_MEM_CALLER_GROUPS, a->group));
}
// Takes the group's record and finds a name for its tone before the list is shown. A built-in tone
// needs a second request, answered in ToneListed; a file tone is looked up directly; without a
// tone the list appears at once.
void SettingsRead(App* a, const std::uint8_t* payload) {
    Reply r = Parse(payload);
    if (Failed(r)) {
        if (r.record) kmf_sb_seq_free(r.record);
        return Finish(a, CLIG_FAILED);
    }
    a->open = clig_group_record(r.record);
    if (r.record) kmf_sb_seq_free(r.record);
    // The name may belong to a group opened earlier; if the lookup below finds none, it would
    // otherwise be shown for this one.
    if (a->tone_name) os_block_dealloc(a->tone_name), a->tone_name = nullptr;
    // A built-in tone's name comes from the tone server.
    if (a->open.tone_location != CLIG_NOT_STORED && a->open.tone_kind == 7) {
        const ToneListReq request{0, static_cast<std::uint16_t>(a->open.tone_id), SRVTONE_TYPE_OWN, SRVTONE_LIST_ALL};
        // When the request cannot be packed the flow drops through to ShowSettings, and the tone
        // row has no name.
        if (std::uint8_t* m = srvtone_kmf_tone_list_req_pack(&request)) {
            a->g.state = CLIG_S_TONE_NAME_WAIT;
            CM_ComMgr_SendToResource(CLIG_RES_TONE, a, m);
            return;
        }
    }
    // Any other tone is a file: its name the entry record's first 200 bytes.
    if (a->open.tone_location != CLIG_NOT_STORED && a->open.tone_kind != 7) {
        void* block = nullptr;
        std::uint32_t size = 0;
        if (fs_record_read(a->open.tone_id, FS_RECORD_ENTRY, &block, &size) == FS_OK && block) {
            constexpr unsigned kUnits = 100;
            // One unit more than is ever copied, and the whole block is zeroed first, so the name
            // is terminated even when all 200 bytes are in use. A shorter record of 60 bytes fills
            // 30 units and leaves the rest zero.
            a->tone_name = static_cast<ucs2_char*>(os_block_alloc((kUnits + 1) * sizeof(ucs2_char)));
            if (a->tone_name) {
                std::memset(a->tone_name, 0, (kUnits + 1) * sizeof(ucs2_char));
                std::memcpy(a->tone_name, block, std::min<std::uint32_t>(size, kUnits * sizeof(ucs2_char)));
            }
            os_block_dealloc(block);
            return ShowSettings(a);
        }
        if (block) os_block_dealloc(block);
        // The file is gone: the group's tone is cleared.
        Trace("clig: the group's tone file is gone\n");
        // The reply goes to ToneErased, the same path as when the user picks "no tone", so the
        // settings list follows from there.
        a->g.state = CLIG_S_TONE_ERASE;
        Cover(a);
        return Send(a, FieldEraseReq(PB_MEM_CALLER_GROUPS, a->group, PB_FT_GROUP_TONE_FILE, a->open.tone_location));
    }
    ShowSettings(a);
}
// Uses the first entry of the list only. No entry, or one without a name, leaves `tone_name` null
// and the settings are shown regardless.
void ToneListed(App* a, const std::uint8_t* payload) {
    ToneListResp list{};
    const ToneListNode* first = srvtone_kmf_tone_list_unpack(payload, &list) ? list.entries : nullptr;
    if (first && first->name) {
        const std::uint32_t n = ucs2_strlen(reinterpret_cast<const ucs2_char*>(first->name));
        // The name is copied because the list that holds it is freed right after.
        a->tone_name = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
        if (a->tone_name) std::memcpy(a->tone_name, first->name, (n + 1) * sizeof(ucs2_char));
    }
    srvtone_tone_list_free(list.entries);
    ShowSettings(a);
}

// The options list of `kind` (0 the logo menu, 1 the member menu) on its
// filled record; busy: the note, then `busy_next`.
void StartOptions(App* a, std::uint8_t kind, std::uint8_t busy_next) {
    a->options = opt_delegApplication_create(0, a);
    if (!a->options) return Note(a, 'B', CLIG_TXT_BUSY, busy_next);
    a->options_kind = kind;
    // 0xFF stands for "nothing reported yet". If the list goes away without a back, key or choice
    // event, OptionsGone and MemberMenuGone treat that as an exit.
    a->options_outcome = 0xFF;
    a->g.state = CLIG_S_OPTIONS;
    ooc_send(a->options, OPT_DELEG_START, ooc_ptr(a->options_params), 0, 0);
}
void LogoMenu(App* a) {
    OptListDelegStart* o = a->options_params;
    // The block is allocated once, shared with MemberMenu and kept until Freeing. Each menu resets
    // it completely, so no item of the other one stays behind.
    if (!o) o = a->options_params = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (!o) return Finish(a, CLIG_FAILED);
    *o = OptListDelegStart{};
    o->icons[0] = o->icons[1] = o->icons[2] = 1;
    o->items[0] = TEXT_ID(CLIG_TXT_SHOWN);
    o->items[1] = TEXT_ID(CLIG_TXT_HIDDEN);
    o->items[2] = TEXT_ID(CLIG_TXT_VIEW);
    o->title = TEXT_ID(CLIG_TXT_LOGO_TITLE);
    o->texts[0] = TEXT_ID(CLIG_TXT_SOFT_BACK);
    o->texts[1] = TEXT_ID(CLIG_TXT_SOFT_SELECT);
    // Opens on the row of the present setting: 0 is shown, 1 hidden; row 2 views the picture and
    // is no setting.
    o->selected = a->open.shown ? 0 : 1;
    o->count = 3;
    StartOptions(a, 0, AFTER_SETTINGS);
}
// Converts the group's logo for display and replaces any picture from an earlier view.
void ShowPicture(App* a) {
    if (a->picture.bits) os_block_dealloc(a->picture.bits), a->picture.bits = nullptr;
    // A failed conversion leaves `picture` all zero; the null `bits` then tells Fill to show the
    // default logo.
    if (!clig_logo_convert(a->open.logo, &a->picture)) a->picture = GDI_PICTURE{};
    a->g.state = CLIG_S_PICTURE;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentPicture, &clig_picture_panel, 0);
}
void MemberMenuGone(App* a);
// The menu's answer is recorded by earlier events and acted on only here, once the list has gone,
// so the next screen does not start while the old one is still there.
void OptionsGone(App* a) {
    a->options = nullptr;
    if (a->options_kind == 1) return MemberMenuGone(a);
    if (a->options_outcome == 1) return ShowSettings(a);
    if (a->options_outcome != 0) return Finish(a, CLIG_EXIT);
    const std::uint8_t item = a->options_choice;
    if (item == 2) return ShowPicture(a);
    // Menu row 0 ("shown") wants flag 1 and row 1 ("hidden") wants flag 0; row 2 has already
    // returned.
    const std::uint8_t want = item == 0 ? 1 : 0;
    const std::uint16_t note = want ? CLIG_TXT_LOGO_ON : CLIG_TXT_LOGO_OFF;
    // Both sides are reduced to true or false, so any non-zero stored value counts as shown. No
    // request is sent when nothing would change.
    if ((a->open.shown != 0) == (want != 0)) return Note(a, 'A', note, AFTER_SETTINGS);
    a->g.state = CLIG_S_FLAG_WRITE;
    Cover(a);
    Send(a, FieldWriteReq(PB_MEM_CALLER_GROUPS, a->group, ByteField(PB_FT_GROUP_LOGO_ON, a->open.shown_location, want)));
}
void FlagWritten(App* a, const std::uint8_t* payload) {
    Reply r = Parse(payload);
    if (r.record) kmf_sb_seq_free(r.record);
    if (r.status != 0) return ShowSettings(a);
    // Flipping is enough because the request is sent only when the wanted flag differs from the
    // present one.
    a->open.shown = a->open.shown ? 0 : 1;
    // A flag stored for the first time gets its location from the reply; the next write needs it
    // to address the same field.
    a->open.shown_location = r.location;
    Note(a, 'A', a->open.shown ? CLIG_TXT_LOGO_ON : CLIG_TXT_LOGO_OFF, AFTER_SETTINGS);
}

// ---- The name ----

void EditName(App* a) {
    QueryParams& q = a->query_params;
    q = QueryParams{};
    q.prompt = TEXT_ID(CLIG_TXT_NAME_PROMPT);
    q.buffer = a->name_buffer;
    // Ten characters and the terminator match the 11 units that StartNameEdit fills.
    q.max_length = 10;
    q.editor_kind = QUERY_EDITOR_TEXT;
    q.input_mode = QUERY_INPUT_TEXT;
    a->query = query_delegApplication_create(0, a);
    if (!a->query) return Note(a, 'B', CLIG_TXT_BUSY, AFTER_SETTINGS);
    a->g.state = CLIG_S_NAME_EDIT;
    ooc_send(a->query, QUERY_DELEG_START, ooc_ptr(&a->query_params), 0, 0);
}
void StartNameEdit(App* a) {
    const CligGroupItem& g = a->groups[a->group - 1];
    // A group without a stored name starts with an empty editor, not with its default name.
    Copy(a->name_buffer, 11, g.location != CLIG_NOT_STORED ? g.owned : nullptr);
    EditName(a);
}
// Whether another group shows this name: stored names as stored, default
// names in the current language.
bool NameTaken(const App* a, const ucs2_char* name) {
    for (std::uint8_t i = 0; i < CLIG_GROUPS; ++i) {
        // The index counts from 0 and `group` from 1. The group's own name is skipped, as
        // otherwise confirming it unchanged would be refused as taken.
        if (i + 1 == a->group) continue;
        const CligGroupItem& g = a->groups[i];
        const ucs2_char* shown = g.location != CLIG_NOT_STORED ? g.owned : Text(clig_default_name(i + 1));
        if (shown && ucs2_strcmp(shown, name) == 0) return true;
    }
    return false;
}
// Decides what the accepted text means: empty removes the stored name, a name in use elsewhere
// goes back to the editor, an unchanged one needs no request, and the rest is written. The table
// is not touched until NameWritten or NameErased sees the server's success.
void NameAccepted(App* a) {
    a->query = nullptr;
    const CligGroupItem& g = a->groups[a->group - 1];
    const bool stored = g.location != CLIG_NOT_STORED;
    const ucs2_char* text = a->name_buffer;
    if (!text[0]) {
        // An empty text for an unnamed group changes nothing, so the note comes without a request.
        if (!stored) return Note(a, 'A', CLIG_TXT_NAME_SAVED, AFTER_SETTINGS);
        a->g.state = CLIG_S_NAME_ERASE;
        Cover(a);
        return Send(a, FieldEraseReq(PB_MEM_CALLER_GROUPS, a->group, PB_FT_NAME, g.location));
    }
    if (NameTaken(a, text)) return Note(a, 'B', CLIG_TXT_NAME_TAKEN, AFTER_EDIT_AGAIN);
    if (stored && ucs2_strcmp(g.owned, text) == 0) return Note(a, 'A', CLIG_TXT_NAME_SAVED, AFTER_SETTINGS);
    kmf_sb_node* sb = kmf_sb_new(PB_FT_NAME);
    if (sb) {
        std::uint8_t* b = kmf_sb_bytes(sb);
        const std::uint32_t n = ucs2_strlen(text);
        // CLIG_NOT_STORED for a group without a stored name; NameWritten then takes the real
        // location from the reply.
        b[4] = g.location;
        // Length in bytes, counting one unit more than the characters: 6 characters give 6 * 2 + 2
        // = 14.
        b[5] = static_cast<std::uint8_t>(n * 2 + 2);
        std::memcpy(b + 6, text, n * sizeof(ucs2_char));
    }
    a->g.state = CLIG_S_NAME_WRITE;
    Cover(a);
    Send(a, FieldWriteReq(PB_MEM_CALLER_GROUPS, a->group, sb));
}
void NameWritten(App* a, const std::uint8_t* payload) {
    Reply r = Parse(payload);
    if (r.record) kmf_sb_seq_free(r.record);
    // A refused write leaves the stored name as it was.
    if (r.status != 0) return ShowSettings(a);
    // `name_buffer` still holds the text that was sent, since no editor runs while the write is
    // pending.
    SetGroupName(a, a->group, a->name_buffer, r.location);
    Note(a, 'A', CLIG_TXT_NAME_SAVED, AFTER_SETTINGS);
}
void NameErased(App* a, const std::uint8_t* payload) {
    if (clig_reply_status(payload) != 0) return ShowSettings(a);
    // Puts the group back to its unnamed state: no block, no location, the default name. The three
    // change together, as code elsewhere reads the location to decide whether `owned` may be used.
    CligGroupItem& g = a->groups[a->group - 1];
    if (g.owned) os_block_dealloc(g.owned);
    g.owned = nullptr;
    g.location = CLIG_NOT_STORED;
    g.name = TEXT_ID(clig_default_name(a->group));
    Note(a, 'A', CLIG_TXT_NAME_SAVED, AFTER_SETTINGS);
}

// ---- The ringing tone ----

constexpr std::uint16_t kTxtToneTitle = 2038;

// `new_tone_name` is owned here from the browser's answer until the write succeeds, when
// ToneWritten moves it to `tone_name`. Paths that give up the choice come through this.
void DropNewTone(App* a) {
    if (a->new_tone_name) os_block_dealloc(a->new_tone_name);
    a->new_tone_name = nullptr;
}
// Opens the tone browser on the group's present tone. The parameter block is allocated once, reset
// for each use and freed in Freeing.
void ToneBrowse(App* a) {
    if (!a->tone_params) a->tone_params = static_cast<TonebrParams*>(os_block_alloc(sizeof(TonebrParams)));
    if (!a->tone_params) return ShowSettings(a);
    TonebrParams& t = *a->tone_params;
    t = TonebrParams{};
    t.title = TEXT_ID(kTxtToneTitle);
    t.softkey_1 = TEXT_ID(CLIG_TXT_SOFT_BACK);
    t.softkey_2 = TEXT_ID(CLIG_TXT_SOFT_SELECT);
    // Only a built-in tone is handed over as the current one; for a file tone, or none, the id is
    // -1.
    t.current_id = a->open.tone_kind == 7 ? static_cast<std::int32_t>(a->open.tone_id) : -1;
    t.flags = TONEBR_BUILTIN | TONEBR_STORED | TONEBR_NO_TONE | TONEBR_FILE_SELECT;  // 27
    t.volume = 2;
    a->tone_browser = tonebrApplication_Create(0, a);
    if (!a->tone_browser) return Note(a, 'B', CLIG_TXT_BUSY, AFTER_SETTINGS);
    a->g.state = CLIG_S_TONE_BROWSER;
    ooc_send(a->tone_browser, TONEBR_START, ooc_ptr(a->tone_params), 0, 0);
}
// Takes over the browser's result and frees it. The choice then leads to an erase for "no tone",
// to a note alone for the same tone, or to a write.
void ToneChosen(App* a, TonebrResult* r) {
    a->tone_browser = nullptr;
    if (!r) return ShowSettings(a);
    // Read out before the result block is freed below.
    const std::uint8_t result = r->result;
    a->new_tone_id = r->tone_id;
    a->new_tone_kind = r->tone_kind;
    DropNewTone(a);
    a->new_tone_name = r->name;
    // The name has just been moved to the application; clearing the pointer keeps
    // tonebr_result_free from freeing it as well.
    r->name = nullptr;
    tonebr_result_free(r);
    // Result 2 returns to the settings without a change, 3 leaves the application.
    if (result == 2) {
        DropNewTone(a);
        return ShowSettings(a);
    }
    if (result == 3) {
        DropNewTone(a);
        return Finish(a, CLIG_EXIT);
    }
    // "No tone" is id 0xFFFF with kind 7 or 0xFFFF; 0xFFFF with another kind goes on as an
    // ordinary tone. A group that has no tone stored needs no erase.
    if (a->new_tone_id == 0xFFFF && (a->new_tone_kind == 7 || a->new_tone_kind == 0xFFFF)) {
        DropNewTone(a);
        if (a->open.tone_location == CLIG_NOT_STORED) return Note(a, 'A', CLIG_TXT_TONE_SAVED, AFTER_SETTINGS);
        a->g.state = CLIG_S_TONE_ERASE;
        Cover(a);
        return Send(a, FieldEraseReq(PB_MEM_CALLER_GROUPS, a->group, PB_FT_GROUP_TONE_FILE, a->open.tone_location));
    }
    if (a->new_tone_id == a->open.tone_id && a->new_tone_kind == a->open.tone_kind) {
        DropNewTone(a);
        return Note(a, 'A', CLIG_TXT_TONE_SAVED, AFTER_SETTINGS);
    }
    kmf_sb_node* sb = kmf_sb_new(PB_FT_GROUP_TONE_FILE);
    if (sb) {
        std::uint8_t* b = kmf_sb_bytes(sb);
        // Byte 4 is the field's location, CLIG_NOT_STORED for a group without a tone. Id and kind
        // follow as four bytes each, at 8 to 11 and 12 to 15, in the processor's byte order.
        b[4] = a->open.tone_location;
        std::memcpy(b + 8, &a->new_tone_id, 4);
        std::memcpy(b + 12, &a->new_tone_kind, 4);
    }
    a->g.state = CLIG_S_TONE_WRITE;
    Cover(a);
    Send(a, FieldWriteReq(PB_MEM_CALLER_GROUPS, a->group, sb));
}
// On success the pending choice becomes the group's tone; on failure it is dropped and the old
// tone stays shown.
void ToneWritten(App* a, const std::uint8_t* payload) {
    Reply r = Parse(payload);
    if (r.record) kmf_sb_seq_free(r.record);
    if (r.status != 0) {
        DropNewTone(a);
        return ShowSettings(a);
    }
    if (a->tone_name) os_block_dealloc(a->tone_name);
    a->tone_name = a->new_tone_name;
    // Ownership has moved to `tone_name`; a pointer left here would be freed a second time by
    // DropNewTone or Freeing.
    a->new_tone_name = nullptr;
    a->open.tone_location = r.location;
    a->open.tone_id = a->new_tone_id;
    a->open.tone_kind = a->new_tone_kind;
    Note(a, 'A', CLIG_TXT_TONE_SAVED, AFTER_SETTINGS);
}
void ToneErased(App* a, const std::uint8_t* payload) {
    // A failed erase: no note.
    if (clig_reply_status(payload) != 0) return ShowSettings(a);
    if (a->tone_name) os_block_dealloc(a->tone_name);
    a->tone_name = nullptr;
    a->open.tone_location = CLIG_NOT_STORED;
    // The same values the browser uses for "no tone", so a real tone chosen next does not compare
    // equal to the cleared one and is written.
    a->open.tone_id = a->open.tone_kind = 0xFFFF;
    Note(a, 'A', CLIG_TXT_TONE_SAVED, AFTER_SETTINGS);
}

// ---- Members ----

void Continue(App* a, std::uint8_t next);

void ReleasePosition(App* a) {
    if (a->browser_position) os_block_dealloc(a->browser_position);
    a->browser_position = nullptr;
}
void ReleaseEntry(App* a) {
    if (a->entry && a->own_entry) kmf_sb_seq_free(a->entry);
    a->entry = nullptr;
    a->own_entry = 0;
}
// Makes `entry` the held record and its owner this application. The previous one is freed first,
// so the record already held must not be passed in.
void TakeEntry(App* a, kmf_sb_node* entry) {
    ReleaseEntry(a);
    a->entry = entry;
    a->own_entry = entry ? 1 : 0;
}

// Each browse follows a zero-length wait (one tick of the timer service).
void BrowseAfterWait(App* a, std::uint8_t add) {
    // Kept in the application because the browser is opened later, from the timer event. Browsed
    // reads it again to tell an add browse from a members browse.
    a->browse_add = add;
    a->g.state = CLIG_S_TIMER_WAIT;
    GenApp_StartTimer(&a->g, 0, kTimerBrowse);
}
void MembersBrowse(App* a) { BrowseAfterWait(a, 0); }
void AddBrowse(App* a) { BrowseAfterWait(a, 1); }

// Runs when the timer has expired and starts the browser for either purpose: `browse_add` picks
// the filter, the label and whether a start point is given. Browsed receives the result and frees
// the parameter block.
void OpenBrowser(App* a) {
    if (!a->browser_params) a->browser_params = static_cast<MbrFindStart*>(os_block_alloc(sizeof(MbrFindStart)));
    if (!a->browser_params) return Note(a, 'B', CLIG_TXT_BUSY, AFTER_SETTINGS);
    MbrFindStart& b = *a->browser_params;
    b = MbrFindStart{};
    b.memory = 0xFE;  // the memory in use
    b.group = a->group;
    b.filter_flag = a->browse_add;
    b.key4_allowed = a->browse_add ? 0 : 1;
    b.return_entry = 1;
    b.title = reinterpret_cast<std::uintptr_t>(a->title_buffer);
    b.label_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(a->browse_add ? CLIG_TXT_ADD_LABEL : CLIG_TXT_MEMBERS_LABEL));
    b.label_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(CLIG_TXT_SOFT_SELECT));
    b.start_location = -1;
    // Where the members browse starts: at the saved position if there is one, otherwise at the
    // held entry, otherwise at the beginning. An add browse gets no start point. Releasing the
    // position is therefore what makes a newly added member the highlighted one.
    if (!a->browse_add) {
        b.position = a->browser_position;
        if (!a->browser_position && a->entry) {
            b.start_memory = EntryMemory(a);
            b.start_location = static_cast<std::int16_t>(EntryLocation(a));
        }
    }
    a->browser = mbrApplication_create(0, a);
    if (!a->browser) return Note(a, 'B', CLIG_TXT_BUSY, AFTER_SETTINGS);
    // Set before the start message, because Dispatch takes MBR_RESULT in this state only.
    a->g.state = CLIG_S_BROWSING;
    ++a->browses;
    ooc_send(a->browser, MBR_START_FIND, ooc_ptr(&b), 0, 0);
}

// Shows the menu for a chosen member, or the add item alone when `member_items` is 1. Callers set
// that count first.
void MemberMenu(App* a) {
    OptListDelegStart* o = a->options_params;
    if (!o) o = a->options_params = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (!o) return Finish(a, CLIG_FAILED);
    *o = OptListDelegStart{};
    o->icons[0] = o->icons[1] = 1;
    // "Add" moves from row 1 to row 0 when there is no member to remove, so a choice of 0 means
    // "remove" only together with a count of 2; MemberMenuGone tests both.
    if (a->member_items == 2) {
        o->items[0] = TEXT_ID(CLIG_TXT_REMOVE_MEMBER);
        o->items[1] = TEXT_ID(CLIG_TXT_ADD_MEMBER);
    } else {
        o->items[0] = TEXT_ID(CLIG_TXT_ADD_MEMBER);
    }
    o->count = a->member_items;
    o->title = a->title_buffer;
    o->texts[0] = TEXT_ID(CLIG_TXT_SOFT_BACK);
    o->texts[1] = TEXT_ID(CLIG_TXT_SOFT_SELECT);
    o->selected = 0;
    // Back from an add browse started here returns here.
    a->add_from_empty = 0;
    StartOptions(a, 1, AFTER_MEMBERS);
}

void RemoveMember(App* a);
void MemberMenuGone(App* a) {
    if (a->options_outcome == 1) return MembersBrowse(a);
    // Both the key outcome 2 and the unset 0xFF leave the application.
    if (a->options_outcome != 0) {
        ReleasePosition(a);
        ReleaseEntry(a);
        return Finish(a, CLIG_EXIT);
    }
    if (a->member_items == 2 && a->options_choice == 0) return RemoveMember(a);
    AddBrowse(a);
}

// Dials the held member's number. Without a number field or without digits in it a note is shown,
// after which the members return.
void CallMember(App* a) {
    kmf_sb_node* number = a->entry ? kmf_sb_seq_find(a->entry, PB_FT_NUMBER) : nullptr;
    ucs2_char number_text[52], name_text[52];
    // The text of a number field starts at byte 10, that of a name field at byte 6.
    if (!number || !CFrame_FieldText(number, 10, PB_FT_NUMBER, number_text, 52))
        return Note(a, 'B', CLIG_TXT_NO_NUMBER, AFTER_MEMBERS);
    kmf_sb_node* name = kmf_sb_seq_find(a->entry, PB_FT_NAME);
    // `name_text` is handed on only when something was written to it; an entry without a name
    // passes null.
    const bool named = name && CFrame_FieldText(name, 6, PB_FT_NAME, name_text, 52) > 0;
    void* dialler = dial_gsm_common_find();
    if (!dialler) {
        Trace("clig: no dialler, the members again\n");
        return MembersBrowse(a);
    }
    // The request and both texts live on this stack frame, so the pointers are valid only until
    // this function returns.
    const dial_request request{named ? name_text : nullptr, number_text, DIAL_CALL_KIND_VOICE,
                               kmf_sb_bytes(number)[5], a};
    a->g.state = CLIG_S_CALLING;
    // The menus close before the dialler may answer (and end us).
    CFrame_MenuDone(a);
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 0, 0);
}
// A call that was set up or has finished ends the application. With any other answer the members
// are browsed again, still at the saved position.
void Dialled(App* a, OocWord answer) {
    a->dial_answer = static_cast<std::uint8_t>(answer);
    if (answer == DIAL_DONE_SET_UP || answer == DIAL_DONE_FINISHED) {
        ReleasePosition(a);
        ReleaseEntry(a);
        return Finish(a, CLIG_EXIT);
    }
    MembersBrowse(a);
}

// A browse that failed: its note, if any (none for an empty memory), and
// what follows it.
void BrowseFailed(App* a, std::int32_t error, bool empty) {
    const bool add = a->browse_add != 0;
    // After a failed add browse the flow goes as if back had been pressed; after a failed members
    // browse it returns to the settings, unless the cases below choose otherwise.
    std::uint8_t next = add ? AFTER_ADD_BACK : AFTER_SETTINGS;
    char kind = 'B';
    std::uint16_t text = 0;
    switch (error) {
        case 33: text = CLIG_TXT_BUSY; break;
        case 37: case 42: case 43: case 44: case 45: case 46: kind = 'C', text = CLIG_TXT_MEMORY_FAILED; break;
        case 38: case 39: text = CLIG_TXT_NO_ENTRIES; break;
        case 48:
        case 59:
            // For the members browse these two codes lead to a menu that only offers to add. For
            // the add browse the wording depends on whether the members browse had found anybody:
            // 59 with `no_members` clear says that all are members, the other combinations that
            // there is nothing to add.
            if (!add) {
                text = CLIG_TXT_NO_MEMBERS;
                next = AFTER_ADD_ONLY_MENU;
            } else {
                text = error == 48 || a->no_members ? CLIG_TXT_NOTHING_TO_ADD : CLIG_TXT_ALL_MEMBERS;
            }
            break;
        default: break;
    }
    // `empty` suppresses the note but not the step after it. A members browse with error 59 and
    // `empty` set goes straight to the menu with the add item.
    if (text && !empty) return Note(a, kind, text, next);
    Continue(a, next);
}

// Returns to wherever the add browse was started: to the members if it came directly from their
// browse, to the member menu if it came from there.
void AddBack(App* a) {
    if (a->add_from_empty) return MembersBrowse(a);
    MemberMenu(a);
}

void AddMember(App* a) {
    std::uint8_t loc;
    // An entry that is already in the group counts as added: the note appears without a write.
    if (EntryGroup(a, &loc) == a->group) return Note(a, 'A', CLIG_TXT_ADDED, AFTER_MEMBERS_ADDED);
    a->g.state = CLIG_S_WRITE_ENTRY;
    Cover(a);
    Send(a, FieldWriteReq(EntryMemory(a), EntryLocation(a), ByteField(PB_FT_CALLER_GROUP, loc, a->group)));
}
void RemoveMember(App* a) {
    std::uint8_t loc;
    // Called for the location alone; the group number is not needed to erase the field.
    EntryGroup(a, &loc);
    if (!a->entry || loc == CLIG_NOT_STORED) return Note(a, 'A', CLIG_TXT_REMOVED, AFTER_REMOVED);
    a->g.state = CLIG_S_ERASE_ENTRY;
    Cover(a);
    Send(a, FieldEraseReq(EntryMemory(a), EntryLocation(a), PB_FT_CALLER_GROUP, loc));
}

// Takes the browser's result apart and picks the next step. The entry and the position become this
// application's to keep or free, while the result block itself goes at once, so its values are
// copied out first.
void Browsed(App* a, MbrResult* r) {
    a->browser = nullptr;
    if (a->browser_params) os_block_dealloc(a->browser_params), a->browser_params = nullptr;
    if (!r) return ShowSettings(a);
    kmf_sb_node* entry = r->entry;
    const std::uint32_t failed = r->failed;
    const std::int32_t kind = r->kind, error = r->error;
    const bool empty = r->empty != 0;
    MbrPosition* position = r->position;
    os_block_dealloc(r);
    const bool add = a->browse_add != 0;
    // The members browse's position is kept where the flow says so; the
    // add browse's is never needed.
    if (position && position != a->browser_position) {
        if (add) {
            os_block_dealloc(position);
        } else {
            ReleasePosition(a);
            a->browser_position = position;
        }
    }
    if (failed) {
        if (entry) kmf_sb_seq_free(entry);
        // The saved position is dropped after a failed members browse, so the next one does not
        // resume from it. A failed add browse leaves it for the return to the members.
        if (!add) ReleasePosition(a);
        return BrowseFailed(a, error, empty);
    }
    if (add) {
        // Only kind 0 with an entry adds a member; with any other kind the entry is freed and the
        // flow goes back or leaves.
        if (kind == 0 && entry) {
            TakeEntry(a, entry);
            return AddMember(a);
        }
        if (entry) kmf_sb_seq_free(entry);
        if (kind == 1) return AddBack(a);
        if (kind == 4) {
            ReleasePosition(a);
            ReleaseEntry(a);
            return Finish(a, CLIG_EXIT);
        }
        // A key 7 or an end without an entry: back to the members.
        return MembersBrowse(a);
    }
    // 1 goes back to the settings, 2 starts an add browse, 3 calls the member and 4 leaves the
    // application. Any other kind is a selection: with an entry it opens the member menu, without
    // one it means the group has no members.
    switch (kind) {
        case 1:
            if (entry) kmf_sb_seq_free(entry);
            ReleasePosition(a);
            return ShowSettings(a);
        case 2:
            if (entry) TakeEntry(a, entry);
            // Makes a later back from the add browse return to the members instead of the member
            // menu.
            a->add_from_empty = 1;
            return AddBrowse(a);
        case 3:
            if (entry) TakeEntry(a, entry);
            return CallMember(a);
        case 4:
            if (entry) kmf_sb_seq_free(entry);
            ReleasePosition(a);
            ReleaseEntry(a);
            return Finish(a, CLIG_EXIT);
        default:
            if (entry) {
                TakeEntry(a, entry);
                a->member_items = 2;
                return MemberMenu(a);
            }
            a->no_members = 1;
            a->add_from_empty = 1;
            return AddBrowse(a);
    }
}

// Clears what an earlier visit left. A position or entry from another group would otherwise become
// the starting point of this one's first browse.
void StartMembers(App* a) {
    a->no_members = 0;
    a->add_from_empty = 0;
    ReleasePosition(a);
    ReleaseEntry(a);
    MembersBrowse(a);
}

// ---- The list ----

void Selected(App* a, std::uint8_t kind) {
    a->list_select = kind;
    if (a->list_kind == 2) {
        if (kind == 1) return Finish(a, CLIG_BACK);
        if (kind != 3) return Finish(a, CLIG_EXIT);
        // Rows count from 0 and groups from 1: row 2 is group 3. In entry mode the sixth row
        // becomes the number Assign takes for "no group".
        a->group = static_cast<std::uint8_t>(a->highlight + 1);
        if (a->mode == CLIG_MODE_ENTRY) return Assign(a);
        if (a->mode == CLIG_MODE_PICK) return Finish(a, CLIG_DONE);
        return OpenSettings(a);
    }
    // The settings list.
    if (kind == 1) {
        // The settings list used the same highlight for its own rows, so it is set back to the
        // group that was open.
        a->highlight = static_cast<std::uint8_t>(a->group - 1);
        return ShowGroupList(a);
    }
    if (kind != 3) return Finish(a, CLIG_EXIT);
    // Remembered so that ShowSettings can put the highlight back on this row.
    a->setting = a->highlight;
    if (a->setting == 0) return StartNameEdit(a);
    if (a->setting == 1) return ToneBrowse(a);
    if (a->setting == 2) return LogoMenu(a);
    StartMembers(a);
}

// Runs the step stored with a note. BrowseFailed also calls it directly when there is no note to
// show, so a step must not rely on a note having been up.
void Continue(App* a, std::uint8_t next) {
    switch (next) {
        case AFTER_FINISH_DONE: return Finish(a, CLIG_DONE);
        case AFTER_FINISH_FAILED: return Finish(a, CLIG_FAILED);
        // Follows the name warning with the normal note, so the two notes appear one after the
        // other before the application ends.
        case AFTER_ADDED: return Note(a, 'A', CLIG_TXT_ADDED, AFTER_FINISH_DONE);
        case AFTER_SETTINGS: return ShowSettings(a);
        case AFTER_EDIT_AGAIN: return EditName(a);
        case AFTER_MEMBERS: return MembersBrowse(a);
        case AFTER_MEMBERS_ADDED:
            // The members again with the added entry highlighted.
            ReleasePosition(a);
            return MembersBrowse(a);
        // The position is kept, unlike after a successful add, so the list reopens where it was.
        case AFTER_MEMBERS_FAILED: return MembersBrowse(a);
        case AFTER_ADD_ONLY_MENU:
            a->member_items = 1;
            return MemberMenu(a);
        case AFTER_ADD_BACK: return AddBack(a);
        case AFTER_REMOVED:
            // The removed member can no longer serve as a starting point; the saved position still
            // does.
            ReleaseEntry(a);
            return MembersBrowse(a);
        case AFTER_MEMBER_ADDED: return Note(a, 'A', CLIG_TXT_ADDED, AFTER_MEMBERS_ADDED);
        default: return;
    }
}
// An exit during a note overrides whatever was to follow it.
void NoteEnded(App* a, bool exit) {
    if (exit) {
        ReleasePosition(a);
        return Finish(a, CLIG_EXIT);
    }
    Continue(a, a->note_next);
}

// ---- Starts ----

void StartEntry(App* a, const CligStart* s) {
    a->mode = CLIG_MODE_ENTRY;
    a->with_none = 1;
    if (!s) return Finish(a, CLIG_FAILED);
    a->entry_memory = s->memory;
    a->entry_location = s->location;
    if (!s->entry) {
        a->g.state = CLIG_S_READ_ENTRY;
        Cover(a);
        return Send(a, ReadReq(s->memory, static_cast<std::uint16_t>(s->location)));
    }
    a->entry = s->entry;
    // The record stays the starter's: it is not freed here and must remain valid until the
    // application has finished.
    a->own_entry = 0;
    std::uint8_t loc;
    const std::uint8_t g = EntryGroup(a, &loc);
    a->group = g >= 1 && g <= CLIG_GROUPS ? g : CLIG_NO_GROUP;
    a->highlight = static_cast<std::uint8_t>(a->group - 1);
    StartLoad(a);
}

// The state machine of the application. One event can answer several requests, such as a read
// reply for loading, the entry, the read-back or the settings, and only `state` tells them apart.
// Each step therefore sets its state when it sends its request, and an answer that comes in
// another state is not acted on. A new request needs both its own state and a branch here.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    App* a = Self(g);
    const auto* p = ooc_as<const std::uint8_t>(x1);
    switch (event) {
        case CLIG_START_ENTRY:
            if (g->state == CLIG_S_IDLE) StartEntry(a, ooc_as<const CligStart>(x1));
            return;
        case CLIG_START_PICK:
        case CLIG_START_SETTINGS:
            if (g->state != CLIG_S_IDLE) return;
            a->mode = event == CLIG_START_PICK ? CLIG_MODE_PICK : CLIG_MODE_SETTINGS;
            a->with_none = 0;
            a->highlight = 0;
            return StartLoad(a);
        case CLIG_EV_READ:
            if (g->state == CLIG_S_LOAD) return Loaded(a, p);
            if (g->state == CLIG_S_READ_ENTRY) return EntryRead(a, p);
            if (g->state == CLIG_S_REREAD) return Reread(a, p);
            if (g->state == CLIG_S_SETTINGS_READ) return SettingsRead(a, p);
            return;
        case CLIG_EV_WRITE:
            if (g->state == CLIG_S_WRITE_ENTRY) return Written(a, p);
            if (g->state == CLIG_S_FLAG_WRITE) return FlagWritten(a, p);
            if (g->state == CLIG_S_NAME_WRITE) return NameWritten(a, p);
            if (g->state == CLIG_S_TONE_WRITE) return ToneWritten(a, p);
            return;
        case CLIG_EV_ERASE:
            if (g->state == CLIG_S_ERASE_ENTRY) return Erased(a, p);
            if (g->state == CLIG_S_NAME_ERASE) return NameErased(a, p);
            if (g->state == CLIG_S_TONE_ERASE) return ToneErased(a, p);
            return;
        case CLIG_EV_TONE_LIST:
            if (g->state == CLIG_S_TONE_NAME_WAIT) return ToneListed(a, p);
            return;
        case MBR_RESULT:
            if (g->state == CLIG_S_BROWSING) return Browsed(a, ooc_as<MbrResult>(x1));
            return;
        case DialCommonDone:
            if (g->state == CLIG_S_CALLING) Dialled(a, x1);
            return;
        case EV_BROWSE_TIMER:
            if (g->state == CLIG_S_TIMER_WAIT) OpenBrowser(a);
            return;
        case TONEBR_RESULT:
            if (g->state == CLIG_S_TONE_BROWSER) return ToneChosen(a, ooc_as<TonebrResult>(x1));
            // The result is freed even when nobody waits for it any more.
            return tonebr_result_free(ooc_as<TonebrResult>(x1));
        case QUERY_DELEG_WORD:
            if (g->state == CLIG_S_NAME_EDIT) NameAccepted(a);
            return;
        case QUERY_DELEG_NO_WORD:
            if (g->state != CLIG_S_NAME_EDIT) return;
            a->query = nullptr;
            // Back keeps the old name and returns to the settings; any other end without a word
            // leaves the application.
            if (x1 == QUERY_BACK) return ShowSettings(a);
            return Finish(a, CLIG_EXIT);
        case OPT_DELEG_BACK:
            // Only noted down here; OPT_DELEG_GONE, which comes afterwards, acts on it.
            if (g->state == CLIG_S_OPTIONS) a->options_outcome = 1;
            return;
        case OPT_DELEG_KEY:
            if (g->state == CLIG_S_OPTIONS) a->options_outcome = 2;
            return;
        case OPT_DELEG_CHOSEN:
            if (g->state == CLIG_S_OPTIONS) a->options_outcome = 0, a->options_choice = static_cast<std::uint8_t>(x1);
            return;
        case OPT_DELEG_GONE:
            if (g->state == CLIG_S_OPTIONS) OptionsGone(a);
            return;
        case EV_NOTE_ENDED:
            if (g->state == CLIG_S_NOTE) NoteEnded(a, x2 != 0);
            return;
        case EV_LIST: {
            // The list and the picture panel share this event, so the state decides whose codes
            // these are.
            if (g->state == CLIG_S_PICTURE) {
                if (x1 == CLIG_NTF_PICTURE_BACK) return LogoMenu(a);
                if (x1 == CLIG_NTF_PICTURE_EXIT) return Finish(a, CLIG_EXIT);
                return;
            }
            if (g->state != CLIG_S_LIST) return;
            switch (x1) {
                case CLIG_NTF_UP:
                    // Wraps at both ends: with four rows, up from 0 goes to 3 and down from 3 goes
                    // to 0.
                    a->highlight = static_cast<std::uint8_t>(a->highlight == 0 ? a->item_count - 1 : a->highlight - 1);
                    return Refresh(a);
                case CLIG_NTF_DOWN:
                    a->highlight = static_cast<std::uint8_t>(a->highlight + 1 >= a->item_count ? 0 : a->highlight + 1);
                    return Refresh(a);
                case CLIG_NTF_SELECT: return Selected(a, 3);
                case CLIG_NTF_BACK: return Selected(a, 1);
                case CLIG_NTF_EXIT: return Selected(a, 2);
                default: return;
            }
        }
        default: return;
    }
}

// Called by the skeleton when a panel wants its contents; `owner` is the content number given with
// the request. The cover has nothing to fill.
void Fill(GenApp* g, std::uint8_t owner) {
    App* a = Self(g);
    if (owner == kContentList) return Refresh(a);
    if (owner == kContentPicture) {
        if (a->picture.bits) {
            // The pixmap is a member because the panel is given its address. Its `bits` stay with
            // `picture`, which ShowPicture, Finish or Freeing releases.
            a->pixmap = ANIM_STATIC_PIXMAP{a->picture.bits, 0, static_cast<std::uint8_t>(a->picture.width),
                                           static_cast<std::uint8_t>(a->picture.height)};
            ooc_send(a, PANELAPP_COMMAND, CLIG_CMD_PICTURE, ATTR_ANIM_STATIC, ooc_ptr(&a->pixmap));
        } else {
            ooc_send(a, PANELAPP_COMMAND, CLIG_CMD_PICTURE, ATTR_ANIM_ID, clig_default_logo(a->group));
        }
    }
}
// Panel notifications go on as one event with the code as its first argument, which Dispatch
// compares with the CLIG_NTF values.
void Notified(GenApp* g, std::uint16_t code, OocWord, OocWord) { GenApp_Dispatch(g, EV_LIST, code); }
void TimerOut(GenApp* g, std::uint8_t purpose) {
    if (purpose == kTimerBrowse) GenApp_Dispatch(g, EV_BROWSE_TIMER);
}
// Releases whatever is still held, at whatever step the application ends. Finish may have freed
// part of it already; since each release also clears its pointer, running through all of them
// again is harmless.
void Freeing(GenApp* g) {
    App* a = Self(g);
    FreeGroups(a);
    if (a->entry && a->own_entry) kmf_sb_seq_free(a->entry);
    a->entry = nullptr;
    if (a->picture.bits) os_block_dealloc(a->picture.bits), a->picture.bits = nullptr;
    if (a->options_params) os_block_dealloc(a->options_params), a->options_params = nullptr;
    if (a->tone_name) os_block_dealloc(a->tone_name), a->tone_name = nullptr;
    if (a->tone_params) os_block_dealloc(a->tone_params), a->tone_params = nullptr;
    if (a->new_tone_name) os_block_dealloc(a->new_tone_name), a->new_tone_name = nullptr;
    // A menu or browser that is still running is told to terminate; both pointers are null once
    // their end has been handled.
    if (a->options) ooc_send0(a->options, GEN_APP_TERMINATE), a->options = nullptr;
    if (a->browser) ooc_send0(a->browser, GEN_APP_TERMINATE), a->browser = nullptr;
    if (a->browser_params) os_block_dealloc(a->browser_params), a->browser_params = nullptr;
    if (a->browser_position) os_block_dealloc(a->browser_position), a->browser_position = nullptr;
    // A newer instance may have taken over `g_live`; freeing the older one must not clear it.
    if (g_live == a) g_live = nullptr;
}

// The phonebook's and the tone server's replies come to the requester: no
// indications are needed; the dialler's answer is a local event.
const std::uint16_t kLocal[] = {DialCommonDone, 0};
// A list of lists: each inner list ends with 0 and the outer one with null.
const std::uint16_t* const kSubscriptions[] = {kLocal, nullptr};

// Translates the servers' messages into the CLIG_EV events. They are accepted in any state here
// because Dispatch does the state check itself. The row of zeros ends the table.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP), CFRAME_ANY_STATE, CLIG_EV_READ},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_FIELD_WRITE_RESP), CFRAME_ANY_STATE, CLIG_EV_WRITE},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_FIELD_ERASE_RESP), CFRAME_ANY_STATE, CLIG_EV_ERASE},
    {CFrameKey(CLIG_RES_TONE, 0x08), CFRAME_ANY_STATE, CLIG_EV_TONE_LIST},
    {0, 0, 0},
};

void Start(GenApp* g) { g->state = CLIG_S_IDLE; }
// The skeleton's init event only sets the idle state; the three start events are accepted in that
// state alone.
void DispatchOrStart(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    if (event == kEvInit) return Start(g);
    Dispatch(g, event, x1, x2, x3);
}

// Joins the skeleton's callbacks above with the message routes. Construct and
// cligApplication_create both work from it.
const ContactsFrameKind kKind = {
    {&cligApplication_Class, &g_single, offsetof(cligApplication, stack), 6, true, kSubscriptions, kEvInit,
     SM_PANEL_OPEN_REPLACEABLE, DispatchOrStart, Fill, Notified, TimerOut, Freeing},
    kRoutes, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
// A note's end (65) whatever the panel; the rest as the skeleton has it.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    auto* a = static_cast<App*>(o);
    if (static_cast<std::uint16_t>(code) == CLIG_NTF_NOTE_ENDED) {
        // The first argument is always 0; the second is 1 when either value of the notification is
        // 1, and NoteEnded takes that as an exit.
        if (a->g.state == CLIG_S_NOTE) GenApp_Dispatch(&a->g, EV_NOTE_ENDED, 0, v1 == 1 || v2 == 1 ? 1 : 0);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

// The messages this class handles itself. A new event from another object needs a row here as well
// as a case in Dispatch. EV_NOTE_ENDED, EV_LIST and EV_BROWSE_TIMER have none because they are
// dispatched directly from within this code.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {CLIG_START_ENTRY, CFrame_Event},
    {CLIG_START_PICK, CFrame_Event},
    {CLIG_START_SETTINGS, CFrame_Event},
    {CLIG_EV_READ, CFrame_Event},
    {CLIG_EV_WRITE, CFrame_Event},
    {CLIG_EV_ERASE, CFrame_Event},
    {CLIG_EV_TONE_LIST, CFrame_Event},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {QUERY_DELEG_WORD, CFrame_Event},
    {MBR_RESULT, CFrame_Event},
    {DialCommonDone, CFrame_Event},
    {TONEBR_RESULT, CFrame_Event},
    {QUERY_DELEG_NO_WORD, CFrame_Event},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing null row of kEvents.
const OocClass cligApplication_Class = {&cligApplication_Class, &PanelApp_Class, kEvents,
                                        static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(cligApplication),
                                        "cligApplication"};

void* cligApplication_create(OocWord object, void* owner) {
    void* o = CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
    // The latest instance replaces an earlier one as the live one; a failed creation leaves the
    // pointer unchanged.
    if (o) g_live = static_cast<App*>(o);
    return o;
}
// Null before the first creation and after the live instance has been freed, so callers have to
// check.
cligApplication* clig_instance() { return g_live; }
