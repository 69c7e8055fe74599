// spdmemApplication: the eight speed-dial positions, their list and
// operations, and the flows that put a number on a position.
#include <cstring>
#include <iterator>

#include "NumberChooser.h"
#include "SimTrace.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "confq_deleg.h"
#include "dial_gsm.h"
#include "kmf_msg.h"
#include "msave_wrapper.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "spdmem.h"
#include "text.h"
#include "ui_types.h"

namespace {

using App = spdmemApplication;
// The cast keeps the address as it is, so it is correct only while `g` is the first member of
// spdmemApplication.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Events raised inside the application: kEvInit is handed to the skeleton in kKind, EV_PANEL comes
// from Notified and EV_NOTE_ENDED from PanelNotified. Dispatch receives them alongside the
// SPDMEM_EV_* replies.
enum : std::uint16_t { kEvInit = 1, EV_PANEL = 2, EV_NOTE_ENDED = 3 };
// Panel owner states.
constexpr std::uint8_t kContentEntry = 1, kContentView = 5, kContentList = 24;
// What a read leads to.
enum : std::uint8_t {
    // Covers both reads made per position while loading: first the position's reference (purpose
    // 0), then the entry it refers to (purpose 3).
    READ_LOAD = 1,      // loading the table
    READ_CALL,          // call the selected position
    READ_VIEW,          // the number view of the selected position
    READ_DELETE,        // the delete question
    READ_REPLACE,       // mode 1: the replace question
    READ_WRITE,         // the given or saved entry, then the write
};
// What follows a note.
enum : std::uint8_t {
    // NoteEnded tests this value before it looks at how the note was left, so the result stays
    // "failed" even if the user exits the note.
    NOTE_END_FAILED = 1,  // result 2, end
    NOTE_SETTING,         // the speed-dialling setting check
    NOTE_FINISH,          // the flow's success return
    NOTE_LIST,            // the list again
    NOTE_ENTRY,           // the number entry again
    NOTE_SEARCH,          // the search again
};
// The number entry's starting points.
enum : std::uint8_t { FROM_KEY = 1, FROM_LIST, FROM_CHANGE };

constexpr std::uint8_t kSettingSpeedDialling = 4;

// The running instance, set by spdmemApplication_create and cleared in Freeing; it is what keeps a
// second one from being made.
App* g_live = nullptr;

void Trace(const char* s) { SimTraceWrite(s); }

// Converts a position index into the key number used in texts and as the location in speed-dial
// memory: index 0 is SPDMEM_FIRST_KEY, index 3 is SPDMEM_FIRST_KEY + 3.
std::uint16_t Key(const App* a) { return static_cast<std::uint16_t>(a->selected + SPDMEM_FIRST_KEY); }

// Copies a string into a block the caller owns. A null source gives an empty string, not null;
// null comes back only when the allocation fails. Three characters take four units, with the
// terminator in d[3].
ucs2_char* Dup(const ucs2_char* s) {
    const std::uint32_t n = s ? ucs2_strlen(s) : 0;
    auto* d = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!d) return nullptr;
    if (n) std::memcpy(d, s, n * sizeof(ucs2_char));
    d[n] = 0;
    return d;
}
// Takes the pointer by reference and clears it, so dropping the same field twice does nothing the
// second time. End and Freeing both release the same fields and rely on this.
void Drop(ucs2_char*& s) {
    if (s) os_block_dealloc(s);
    s = nullptr;
}
// A text id formatted with the key number (and an empty string), copied.
ucs2_char* FormatKey(std::uint16_t id, std::uint16_t key) {
    static const char kNone[] = "";
    return Dup(text_format(TEXT_ID(id), static_cast<std::uint32_t>(key), kNone));
}
// `room` counts the terminator and must be at least 1, because the closing zero is written in any
// case. With room 49 at most 48 characters are copied and longer text is cut. A null source leaves
// an empty string.
void CopyText(ucs2_char* out, unsigned room, const ucs2_char* s) {
    unsigned i = 0;
    for (; s && s[i] && i + 1 < room; ++i) out[i] = s[i];
    out[i] = 0;
}

// ---- Requests ----

std::uint8_t* Build(kmf_msg_node* n) {
    std::uint8_t* m = nullptr;
    const int ok = kmf_msg_build(n, &m);
    kmf_msg_node_free(n);
    return ok ? m : nullptr;
}
// A null message is skipped. Replies come back through kRoutes as SPDMEM_EV_* events.
void SendPb(App* a, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
}
// The reply does not tell ReadDone why the read was made, so the purpose and the next step are
// kept in the object. Purpose 0 fetches a position's reference, 3 the entry behind it during
// loading, 2 the entry of the selected position, and 4 the entry about to be written to a
// position.
void Read(App* a, std::uint8_t memory, std::uint16_t location, std::uint8_t purpose, std::uint8_t after) {
    a->read_purpose = purpose;
    a->after_read = after;
    // Dispatch drops a read reply in other states, so the state is set before the request goes
    // out.
    a->g.state = SPDMEM_S_READ;
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    if (!n) return;
    n->header[PB_READ_HDR_WALK_MODE] = 1;
    n->header[PB_READ_HDR_ORDER_KIND] = 1;
    n->header[PB_READ_HDR_OPTIONS] = 0;
    n->header[PB_READ_HDR_MEMORY] = memory;
    // Copied as bytes because the header is a byte array and the offset need not be aligned for a
    // 16-bit store.
    std::memcpy(n->header + PB_READ_HDR_LOCATION, &location, 2);
    SendPb(a, Build(n));
}
// Builds the record reference that SendEmpty and Erase append to their requests. It is null if no
// block could be made.
kmf_sb_node* LocationSb(std::uint8_t flags, std::uint16_t location, std::uint8_t memory) {
    kmf_sb_node* sb = kmf_sb_new(PB_SB_RECORD_REF);
    if (!sb) return nullptr;
    std::uint8_t* b = kmf_sb_bytes(sb);
    b[5] = flags;
    std::memcpy(b + PB_REF_LOCATION, &location, 2);
    b[PB_REF_MEMORY] = memory;
    return sb;
}
// The bytes are copied into a message of their own, so callers can pass a local array.
void SendSetting(App* a, const std::uint8_t* bytes, unsigned n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    std::memcpy(m, bytes, n);
    CM_ComMgr_SendToResource(CFRAME_RES_SETTINGS, a, m);
}

// ---- Screens ----

void ShowBlank(App* a) {
    // Repeated calls are harmless: the flag is set only once a blank exists, and flows call this
    // freely before any step that leaves the screen without a panel.
    if (a->blank_shown) return;
    a->blank = blank_delegApplication_create(0, a);
    if (!a->blank) return;
    a->blank_shown = 1;
    ooc_send(a->blank, BLANK_DELEG_START, 0, 0, 0);
}
void EndBlank(App* a) {
    if (!a->blank_shown) return;
    // Flag and pointer are cleared before the terminate event goes out, so a call that arrives
    // while the blank is ending finds nothing left to end.
    a->blank_shown = 0;
    void* b = a->blank;
    a->blank = nullptr;
    if (b) ooc_send0(b, GEN_APP_TERMINATE);
}

// Shows a note and records how the flow goes on; NoteEnded picks that up from note_next.
// `owned_text` passes to the application and wins over `text_id`, which is used when it is null.
// `state` has to be one of the note states listed under EV_NOTE_ENDED in Dispatch, otherwise the
// end of the note is ignored and the flow stops there.
void Note(App* a, const PANEL_DEFINITION* kind, ucs2_char* owned_text, std::uint16_t text_id, std::uint8_t state,
          std::uint8_t next) {
    // The previous note's text is released here or in Freeing, not when its note ends, because
    // note_attr still points to it until then.
    Drop(a->note_text);
    a->note_text = owned_text;
    a->note_attr[0] = 3;
    a->note_attr[1] = attr_long(ATTR_TEXT);
    // The attribute holds the address of the text, not a copy, so both the text and note_attr live
    // in the object for as long as the note may be shown.
    a->note_attr[2] = ooc_ptr(owned_text ? owned_text : TEXT_ID(text_id));
    a->note_next = next;
    a->g.state = state;
    EndBlank(a);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(a->note_attr), 0);
}
void InfoNote(App* a, std::uint16_t id, std::uint8_t state, std::uint8_t next) {
    Note(a, &NOTE_WARNING, nullptr, id, state, next);
}

// Releases the table and the two texts each position owns. In mode KEY there is no table, so null
// is a normal case.
void FreePositions(App* a) {
    if (!a->positions) return;
    for (unsigned i = 0; i < SPDMEM_POSITIONS; ++i) {
        Drop(a->positions[i].line_text);
        Drop(a->positions[i].label);
    }
    os_block_dealloc(a->positions);
    a->positions = nullptr;
}
// Releases what a flow may have left behind, including the records lent to a question, the option
// list and the browser. The name, the number and the note text are not included; their owners drop
// them separately.
void FreeFlow(App* a) {
    Drop(a->name_backup);
    Drop(a->number_backup);
    Drop(a->title_text);
    Drop(a->query_text);
    Drop(a->options_title);
    if (a->query_record) os_block_dealloc(a->query_record), a->query_record = nullptr;
    if (a->options_record) os_block_dealloc(a->options_record), a->options_record = nullptr;
    if (a->browser_params) os_block_dealloc(a->browser_params), a->browser_params = nullptr;
    if (a->browser_context) os_block_dealloc(a->browser_context), a->browser_context = nullptr;
}

// Ending: 0x9A61 with the result, then the application ends itself.
void End(App* a, std::uint32_t result) {
    a->result = result;
    FreePositions(a);
    EndBlank(a);
    FreeFlow(a);
    Drop(a->name);
    Drop(a->number);
    // Set before the application is finished, so replies still under way no longer match a state
    // in Dispatch and cannot restart a flow on the freed fields.
    a->g.state = SPDMEM_S_ENDED;
    GenApp_Finish(&a->g, SPDMEM_RESULT, result, 0, 0);
}

// ---- The list ----

void Rows(App* a) {
    for (unsigned i = 0; i < SPDMEM_POSITIONS; ++i) {
        ucs2_char* row = a->row_text[i];
        row[0] = i == a->highlight ? u'>' : u' ';
        // Ends the row right after the marker, so it is a valid string even when there is no
        // table.
        row[1] = 0;
        if (!a->positions) continue;
        const SpdPosition& p = a->positions[i];
        CopyText(row + 1, 47, p.label);
        unsigned n = ucs2_strlen(row);
        // Needs room for the space and the terminator; a label that fills the row leaves the line
        // text out.
        if (p.line_text && n + 1 < 48) {
            row[n++] = u' ';
            CopyText(row + n, 48 - n, p.line_text);
        }
    }
}
// A reference location of 0 is the mark of a free position, which FreePosition sets. Without a
// table nothing counts as occupied.
bool Occupied(const App* a, unsigned i) { return a->positions && a->positions[i].ref_location != 0; }
void SoftKey(App* a) {
    // Drawing the list also makes the highlighted row the selected one. The call key in
    // ListNotified depends on this, since it uses `selected` without setting it.
    a->selected = a->highlight;
    // In mode ASSIGN the key offers assigning even on an occupied position, since Operate then
    // asks whether to replace it.
    if (a->mode == SPDMEM_MODE_ASSIGN) a->softkey_text = SPDMEM_TXT_SOFT_ASSIGN;
    else a->softkey_text = Occupied(a, a->highlight) ? SPDMEM_TXT_SOFT_OPTIONS : SPDMEM_TXT_SOFT_ASSIGN;
}
// Sends the whole list again: heading, rows and soft key. The rows must be rebuilt first because
// the commands pass pointers into row_text.
void Refresh(App* a) {
    SoftKey(a);
    Rows(a);
    ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_HEADING, 0, ooc_ptr(TEXT_ID(SPDMEM_TXT_LIST_TITLE)));
    for (unsigned i = 0; i < SPDMEM_POSITIONS; ++i)
        ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_ROW + i, 0, ooc_ptr(a->row_text[i]));
    ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_SOFTKEY, 0, ooc_ptr(TEXT_ID(a->softkey_text)));
}
// A panel that is closing still has its owner set but counts as not shown, so ShowList opens a new
// one instead of drawing into it.
bool PanelShows(const App* a, std::uint8_t content) {
    return a->g.panel_owner == content && a->g.panel_state != SM_PANEL_NONE && a->g.panel_state != SM_PANEL_CLOSING;
}
void ShowList(App* a) {
    // Unless a caller asked to keep the selection, it is worked out afresh. Mode LIST starts at
    // position 0; mode ASSIGN takes the first position whose number index is 0, so with positions
    // 0 and 1 taken it lands on 2. If none is free it stays at 0.
    if (!a->keep_selection) {
        a->selected = 0;
        if (a->mode != SPDMEM_MODE_LIST && a->positions)
            for (unsigned i = 0; i < SPDMEM_POSITIONS; ++i)
                if (a->positions[i].ref_number_index == 0) {
                    a->selected = static_cast<std::uint16_t>(i);
                    break;
                }
    }
    a->highlight = static_cast<std::uint8_t>(a->selected);
    // The request to keep the selection holds for one showing; a flow that wants it again has to
    // set it again.
    a->keep_selection = 0;
    a->option = 0;
    // Forgets a select press from before the list was shown, so its release does not act on the
    // new list.
    a->key_down = 0;
    a->g.state = SPDMEM_S_LIST;
    // An open list is redrawn in place. Otherwise a panel is requested and Fill draws it and
    // removes the blank.
    if (PanelShows(a, kContentList)) {
        EndBlank(a);
        return Refresh(a);
    }
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentList, &spdmem_list_panel, 0);
}
// The list makes way for a dialog or a panel.
void LeaveList(App* a) {
    // Only the list is cancelled here; Call cancels the other panels itself.
    if (PanelShows(a, kContentList)) GenApp_CancelPanel(&a->g);
    ShowBlank(a);
}

// ---- Loading ----

void FreePosition(App* a, unsigned i) {
    // Marks the position free in the table alone; the phonebook is not touched. The label with the
    // key number stays, while the line text becomes the "free" text.
    SpdPosition& p = a->positions[i];
    p.ref_memory = 0;
    p.ref_location = 0;
    p.ref_number_index = 0;
    Drop(p.line_text);
    p.line_text = Dup(text_get(TEXT_ID(SPDMEM_TXT_FREE), text_current_language));
    p.shows_name = 1;
}
void ReadPositionAt(App* a) {
    Read(a, PB_MEM_SPEED_DIAL, static_cast<std::uint16_t>(a->load_index + SPDMEM_FIRST_KEY), 0, READ_LOAD);
}
void AfterLoad(App* a);
// Loading is a chain with one request at a time: a read leads to ReadDone, that to PositionLoaded,
// and that back here. The chain ends when the index has passed the last position.
void LoadNext(App* a) {
    if (a->load_index >= SPDMEM_POSITIONS) return AfterLoad(a);
    ReadPositionAt(a);
}
// Finishes one position, filled or free, and must run exactly once for it: a second call would
// skip the next position, and no call would halt the loading. The label is formatted before the
// index moves on.
void PositionLoaded(App* a) {
    SpdPosition& p = a->positions[a->load_index];
    Drop(p.label);
    p.label = FormatKey(SPDMEM_TXT_LINE, static_cast<std::uint16_t>(a->load_index + SPDMEM_FIRST_KEY));
    ++a->load_index;
    LoadNext(a);
}

// Asks the phonebook for an empty speed-dial location; EmptyDone takes the answer.
void SendEmpty(App* a) {
    a->g.state = SPDMEM_S_EMPTY;
    kmf_msg_node* n = kmf_msg_node_new(PB_EMPTY_LOCATION_REQ);
    if (!n) return;
    n->header[PB_HDR_SEARCH_MODE] = 4;
    kmf_sb_append(n, LocationSb(0xFF, 1, PB_MEM_SPEED_DIAL));
    SendPb(a, Build(n));
}
// In mode ASSIGN the list waits for EmptyDone, which also looks for an existing assignment of the
// same number.
void AfterLoad(App* a) {
    if (a->mode == SPDMEM_MODE_ASSIGN) return SendEmpty(a);
    ShowList(a);
}

// ---- Writing a position ----

void Write(App* a) {
    a->g.state = SPDMEM_S_WRITE;
    kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
    if (!n) return;
    kmf_sb_node* seq = kmf_sb_seq_new();
    std::uint8_t* h = kmf_sb_bytes(seq);
    h[4] = 2;
    h[PB_REC_MEMORY] = PB_MEM_SPEED_DIAL;
    const std::uint16_t at = Key(a);
    std::memcpy(h + PB_REC_LOCATION, &at, 2);
    kmf_sb_node* ref = kmf_sb_new(PB_FT_FIELD_REF);
    if (ref) {
        std::uint8_t* b = kmf_sb_bytes(ref);
        b[5] = 0xFF;
        const auto location = static_cast<std::uint16_t>(a->location);
        std::memcpy(b + PB_REF_LOCATION, &location, 2);
        b[PB_REF_MEMORY] = a->memory;
        b[PB_FREF_FIELD_TYPE] = PB_FT_NUMBER;
        // Kept apart from number_index, which loading and ReadSelected overwrite with the index of
        // whatever entry they read.
        b[PB_FREF_FIELD_ID] = a->write_number_index;
        kmf_sb_seq_append(seq, ref);
    }
    kmf_sb_append(n, seq);
    SendPb(a, Build(n));
}
void Written(App* a, const std::uint8_t* payload) {
    if (spdmem_reply_status(payload) != 0) return End(a, SPDMEM_FAILED);
    // Copies the new reference into the table so the list can be shown without loading again. Mode
    // KEY has no table to update.
    if (a->mode != SPDMEM_MODE_KEY && a->positions) {
        SpdPosition& p = a->positions[a->selected];
        p.ref_memory = a->memory;
        p.ref_location = static_cast<std::uint16_t>(a->location);
        p.ref_number_index = a->write_number_index;
        Drop(p.line_text);
        // The name is preferred for the line and the number stands in when there is none.
        // shows_name records which it was, and that later decides what the select key does.
        if (a->name && a->name[0]) p.line_text = Dup(a->name), p.shows_name = 1;
        else if (a->number && a->number[0]) p.line_text = Dup(a->number), p.shows_name = 0;
    }
    a->result = SPDMEM_DONE;
    // The flow goes on when this note ends: first the setting check, then Finish.
    Note(a, &NOTE_WAIT, FormatKey(SPDMEM_TXT_ASSIGNED, Key(a)), 0, SPDMEM_S_ASSIGNED_NOTE, NOTE_SETTING);
}

// The flow's success return, by its starting point.
void Finish(App* a) {
    // Mode LIST returns to the list on the same position; the other modes end the application, as
    // their single assignment is done.
    if (a->mode == SPDMEM_MODE_LIST) {
        a->keep_selection = 1;
        return ShowList(a);
    }
    End(a, SPDMEM_DONE);
}

// ---- The speed-dialling setting ----

void SettingCheck(App* a) {
    // Once the question has been answered with yes or no, later assignments in the same run skip
    // both the read and the question.
    if (a->setting_asked) return Finish(a);
    a->g.state = SPDMEM_S_SETTING_READ;
    // Command 0x02 reads the setting; its reply is 0x03 in kRoutes and arrives as
    // SPDMEM_EV_SETTING_READ.
    const std::uint8_t m[4] = {0, 0x02, kSettingSpeedDialling, 0};
    SendSetting(a, m, sizeof m);
}
// Takes over `record`, whose type must suit `event`. Answered frees it once the question is
// answered.
void StartQuery(App* a, std::uint16_t event, void* record, std::uint8_t kind) {
    a->query_kind = kind;
    // Stored before the question is created, so that End releases the record through FreeFlow if
    // the creation fails.
    a->query_record = record;
    a->query = confq_delegApplication_create(0, a);
    if (!a->query) {
        Trace("spdmem: no query\n");
        return End(a, SPDMEM_ABANDONED);
    }
    a->g.state = SPDMEM_S_QUERY;
    EndBlank(a);
    ooc_send(a->query, event, ooc_ptr(record), 0, 0);
}
// The setting is on when status p[3] is 0 and data byte p[4] is 1; then there is nothing to ask. A
// shorter reply, a null one or another value leads to the question.
void SettingRead(App* a, const std::uint8_t* p) {
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // No data byte counts as off.
    if (n >= 5 && p[3] == 0 && p[4] == 1) return Finish(a);
    auto* q = static_cast<ConfqDelegQuestion*>(os_block_alloc(sizeof(ConfqDelegQuestion)));
    if (!q) return End(a, SPDMEM_ABANDONED);
    *q = ConfqDelegQuestion{};
    q->question = TEXT_ID(SPDMEM_TXT_ACTIVATE_Q);
    // The plain question's yes (answer 1) is key B, whose label is `first`:
    // "Yes" there, "No" on key A (answer 2, asked again in a later run).
    q->first = TEXT_ID(SPDMEM_TXT_KEY_YES);
    q->second = TEXT_ID(SPDMEM_TXT_KEY_NO);
    StartQuery(a, CONFQ_DELEG_QUESTION, q, SPDMEM_QUERY_ACTIVATE);
}
// Both outcomes go on to Finish, because the position has already been written and does not depend
// on the setting.
void SettingWritten(App* a, const std::uint8_t* p) {
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // A refused write is told as such, not as switched on.
    if (n < 4 || p[3] != 0)
        return Note(a, &NOTE_WARNING, nullptr, SPDMEM_TXT_FAILED, SPDMEM_S_ON_NOTE, NOTE_FINISH);
    Note(a, &NOTE_WAIT, nullptr, SPDMEM_TXT_ON, SPDMEM_S_ON_NOTE, NOTE_FINISH);
}

// ---- The number entry and the save ----

void OpenEntry(App* a, std::uint8_t from) {
    // Remembered because the entry may be opened again after a note, the browser or the save, and
    // EntryBack needs to know where it began.
    a->entry_from = from;
    Drop(a->title_text);
    a->title_text = FormatKey(SPDMEM_TXT_ENTRY_TITLE, Key(a));
    a->title_attr[0] = 3;
    a->title_attr[1] = attr_long(ATTR_TEXT);
    a->title_attr[2] = ooc_ptr(a->title_text);
    // The entry opens empty, so the search has to be enabled along with it; the two are kept in
    // step by codes 184 and 187.
    a->input[0] = 0;
    a->search_enabled = 1;
    a->entry_softkey = a->mode == SPDMEM_MODE_KEY ? SPDMEM_TXT_SOFT_OK : SPDMEM_TXT_SOFT_SELECT;
    a->g.state = SPDMEM_S_ENTRY;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentEntry, &spdmem_entry_panel, 0);
}
// ---- Searching the phonebook and choosing a number ----

void Search(App* a) {
    // First asks for the default memory, since the browser needs to know which memory to list. The
    // answer goes to SettingsDone, which then calls Browse.
    ShowBlank(a);
    a->g.state = SPDMEM_S_SETTINGS;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    const std::uint8_t b[4] = {0, PB_PROPERTY_GET_REQ, PB_SB_DEFAULT_MEMORY, 0};
    std::memcpy(m, b, sizeof b);
    SendPb(a, m);
}
void Browse(App* a) {
    // The parameter record stays in the object while the browser runs; Browsed frees it.
    if (!a->browser_params) a->browser_params = static_cast<MbrListStart*>(os_block_alloc(sizeof(MbrListStart)));
    if (!a->browser_params) return End(a, SPDMEM_FAILED);
    MbrListStart& b = *a->browser_params;
    std::memset(&b, 0, sizeof b);
    b.memory = a->memory;
    b.order = 1;
    b.return_entry = 1;
    b.title = reinterpret_cast<std::uintptr_t>(TEXT_ID(SPDMEM_TXT_BROWSER_TITLE));
    b.label_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(SPDMEM_TXT_SOFT_BACK));
    b.label_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(SPDMEM_TXT_SOFT_SELECT));
    b.backward = a->browse_kind;
    // -1 stands for no particular starting entry; the cases below replace it.
    b.start_location = -1;
    const SpdPosition* p = a->positions ? &a->positions[a->selected] : nullptr;
    // Except in mode KEY, the browser opens on the entry the position already refers to, provided
    // that entry lies in the memory being listed or both memories are listed. A position held by a
    // SIM entry therefore gives no starting point when only the phone memory is browsed.
    if (a->mode != SPDMEM_MODE_KEY && p && p->ref_location != 0 &&
        (p->ref_memory == a->memory || a->memory == PB_MEM_PHONE_AND_SIM)) {
        b.start_location = static_cast<std::int16_t>(p->ref_location);
        b.start_memory = p->ref_memory;
    } else if (a->browser_restart) {
        a->browser_restart = 0;
        b.position = a->browser_context;
        b.start_location = a->location;
    }
    a->browser = mbrApplication_create(0, a);
    if (!a->browser) {
        Trace("spdmem: no browser\n");
        return End(a, SPDMEM_FAILED);
    }
    a->g.state = SPDMEM_S_BROWSER;
    EndBlank(a);
    ooc_send(a->browser, MBR_START_LIST, ooc_ptr(a->browser_params), 0, 0);
}
// A reply that cannot be parsed, or that lacks the property, leaves `memory` as it was and
// browsing goes ahead with that value.
void SettingsDone(App* a, const std::uint8_t* payload) {
    kmf_msg_node* n = nullptr;
    if (payload && kmf_msg_parse(payload, &n) && n)
        if (kmf_sb_node* sb = kmf_sb_find(n, PB_SB_DEFAULT_MEMORY, nullptr)) a->memory = kmf_sb_bytes(sb)[PB_SB_VALUE];
    if (n) kmf_msg_node_free(n);
    Browse(a);
}
void ChooseNumber(App* a);
// Owns the result: the saved place moves into browser_context, the entry sequence is freed after
// its header is read, and the rest is copied out before the record itself is freed.
void Browsed(App* a, MbrResult* r) {
    a->browser = nullptr;
    if (a->browser_params) os_block_dealloc(a->browser_params), a->browser_params = nullptr;
    if (!r) return End(a, SPDMEM_ABANDONED);
    // The browser may return the same block it was given; freeing it then would leave
    // browser_context pointing to released memory.
    if (r->position != a->browser_context) {
        if (a->browser_context) os_block_dealloc(a->browser_context);
        a->browser_context = r->position;
    }
    std::uint8_t memory = r->entry_memory;
    std::int16_t location = r->entry_location;
    // When the entry itself came along, its header supplies memory and location in place of the
    // separate fields.
    if (r->entry) {
        const std::uint8_t* h = kmf_sb_bytes(r->entry);
        memory = h[PB_REC_MEMORY];
        std::memcpy(&location, h + PB_REC_LOCATION, 2);
        kmf_sb_seq_free(r->entry);
    }
    const std::uint32_t failed = r->failed;
    const std::int32_t kind = r->kind, error = r->error;
    const std::uint8_t empty = r->empty;
    os_block_dealloc(r);
    if (failed) {
        if (error == 38 || error == 39) {
            // The `empty` flag ends the application at once; without it the user gets a note and
            // returns to the number entry.
            if (empty) return End(a, SPDMEM_ABANDONED);
            return InfoNote(a, SPDMEM_TXT_NO_ENTRIES, SPDMEM_S_BROWSER_NOTE, NOTE_ENTRY);
        }
        return InfoNote(a, SPDMEM_TXT_NOT_FOUND, SPDMEM_S_BROWSER_NOTE, NOTE_ENTRY);
    }
    // These kinds carry a picked entry and go on to choosing one of its numbers. Kind 1 goes back
    // to the number entry, and other values end the application.
    if (kind == 0 || kind == 2 || kind == 3) {
        a->memory = memory;
        a->location = location;
        return ChooseNumber(a);
    }
    if (kind == 1) return OpenEntry(a, a->entry_from);
    End(a, SPDMEM_ABANDONED);
}
// Works on the entry in `memory` and `location`, which Browsed has just set. Chosen receives the
// answer.
void ChooseNumber(App* a) {
    auto* s = static_cast<AdmStart*>(os_block_alloc(sizeof(AdmStart)));
    if (!s) return End(a, SPDMEM_FAILED);
    std::memset(s, 0, sizeof *s);
    s->text_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(SPDMEM_TXT_SOFT_BACK));
    s->text_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(SPDMEM_TXT_SOFT_SELECT));
    s->mode = 99;
    s->location = static_cast<std::uint16_t>(a->location);
    s->memory = a->memory;
    a->adm = admApplication_create(0, a);
    if (!a->adm) {
        // The number choice does not exist here, so the record has not been handed over and must
        // be freed on this path.
        os_block_dealloc(s);
        Trace("spdmem: no number choice\n");
        return End(a, SPDMEM_FAILED);
    }
    a->g.state = SPDMEM_S_CHOICE;
    // The record is the number choice's from here on.
    ooc_send(a->adm, SPDMEM_ADM_START, ooc_ptr(s), 0, 0);
}
void Chosen(App* a, AdmResult* r) {
    a->adm = nullptr;
    if (!r) return End(a, SPDMEM_FAILED);
    // Copied by value so the result can be freed before the switch, which has many ways out.
    const AdmResult c = *r;
    adm_result_free(r);
    switch (c.outcome) {
        case 1:
            // Outcome 1 goes back to the browser, which is to reopen at the place it was left.
            a->browser_restart = 1;
            return Search(a);
        case 2:
            // A choice counts only if it names a field and that field is a number; otherwise a
            // note is shown and the search starts again.
            if (c.field != 0 && c.field_type == PB_FT_NUMBER) {
                // number_index tells ReadDone which number to fetch, and write_number_index tells
                // Write which one to store.
                a->number_index = a->write_number_index = c.field;
                ShowBlank(a);
                // The entry is read before it is written to the position, so its name and number
                // are at hand for the list line and a vanished entry is noticed.
                return Read(a, a->memory, static_cast<std::uint16_t>(a->location), 4, READ_WRITE);
            }
            a->browser_restart = 1;
            return InfoNote(a, SPDMEM_TXT_NO_NUMBER, SPDMEM_S_CHOICE_NOTE, NOTE_SEARCH);
        case 3: return End(a, SPDMEM_ABANDONED);
        default: return End(a, SPDMEM_FAILED);
    }
}

void OptionsList(App* a);
// Back out of the number entry, by its starting point.
void EntryBack(App* a) {
    if (a->entry_from == FROM_KEY) return End(a, SPDMEM_BACK);
    if (a->entry_from == FROM_CHANGE) return OptionsList(a);
    // What remains is FROM_LIST: back to the list with the same position selected.
    a->keep_selection = 1;
    ShowList(a);
}
// Saves the typed number as a phonebook entry first, since a speed-dial position can only refer to
// an entry. Saved gets the answer and continues with the read and the write.
void Save(App* a) {
    auto* r = static_cast<MemSaveParams*>(os_block_alloc(sizeof(MemSaveParams)));
    if (!r) return End(a, SPDMEM_FAILED);
    std::memset(r, 0, sizeof *r);
    r->requester = a;
    // A copy, because the receiver takes over the string while `input` is part of this object.
    r->number = Dup(a->input);
    r->location = 0xFFFF;
    r->entry_header = 255;
    r->memory = PB_MEM_DEFAULT;
    r->sub_type = 10;
    r->field_index = 128;
    r->kind = MEMSAVE_KIND_SILENT;
    a->g.state = SPDMEM_S_SAVE;
    ShowBlank(a);
    // The record and the number are the save application's from here on.
    ooc_send(MemSaveApplication_object(), MEMSAVE_APP_SAVE, ooc_ptr(r), 0, 0);
}
// Copies the answer and frees it at once. If there was none, `got` keeps its zero values and the
// kind alone decides.
void Saved(App* a, OocWord kind, MemSaveAnswer* answer) {
    MemSaveAnswer got{};
    if (answer) {
        got = *answer;
        os_block_dealloc(answer);
    }
    // The new entry's place and number index become the target, and the flow joins the one for a
    // chosen entry: read it, then write the position.
    if (kind == MEMSAVE_SAVED) {
        a->location = static_cast<std::int16_t>(got.location);
        a->memory = got.memory;
        a->number_index = a->write_number_index = got.field_index;
        return Read(a, a->memory, got.location, 4, READ_WRITE);
    }
    // The user left the save. Status 1 reopens the number entry; otherwise mode KEY ends, and the
    // other modes go back to where the entry was started from.
    if (kind == MEMSAVE_LEFT) {
        if (got.left_how == 128) return End(a, SPDMEM_FAILED);
        a->result = SPDMEM_BACK;
        if (got.status == 1) return OpenEntry(a, a->entry_from);
        if (a->mode == SPDMEM_MODE_KEY) return End(a, SPDMEM_BACK);
        return EntryBack(a);
    }
    // A failed save ends mode KEY; the other modes get the number entry again, which opens empty.
    a->result = SPDMEM_FAILED;
    if (a->mode == SPDMEM_MODE_KEY) return End(a, SPDMEM_FAILED);
    OpenEntry(a, a->entry_from);
}

// ---- Operations on the selected position ----

void Call(App* a) {
    LeaveList(a);
    CFrame_MenuDone(a);
    // LeaveList closes only the list; coming from the number view, that panel is still open and is
    // cancelled here.
    if (a->g.panel_state != SM_PANEL_NONE) GenApp_CancelPanel(&a->g);
    a->g.state = SPDMEM_S_DIAL;
    void* dialler = dial_gsm_common_find();
    if (!dialler) {
        Trace("spdmem: no dialler\n");
        a->keep_selection = 1;
        return ShowList(a);
    }
    // An empty name is passed as null. The request is a local object, so its address is valid only
    // until this function returns.
    const dial_request request{a->name && a->name[0] ? a->name : nullptr, a->number, DIAL_CALL_KIND_VOICE,
                               a->number_type, a};
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 0, 0);
}
// Answers 1 and 3 end the application; after the others the list comes back on the same position.
void Dialled(App* a, OocWord answer) {
    a->dial_answer = static_cast<std::uint8_t>(answer);
    ShowBlank(a);
    if (answer == 1 || answer == 3) return End(a, SPDMEM_DONE);
    a->keep_selection = 1;
    ShowList(a);
}

// Needs a table and an occupied position. number_index is set first because ReadDone uses it to
// pick the number out of the entry.
void ReadSelected(App* a, std::uint8_t after) {
    const SpdPosition& p = a->positions[a->selected];
    a->number_index = p.ref_number_index;
    LeaveList(a);
    Read(a, p.ref_memory, p.ref_location, 2, after);
}

// Acts on the selected position. In mode ASSIGN `op` is not looked at: a free position is written
// at once and an occupied one is asked about. Otherwise a free position opens the number entry,
// and on an occupied one 6 and 7 call while another value, such as 11, opens the options.
void Operate(App* a, std::uint8_t op) {
    if (!a->positions) return;
    const bool occupied = Occupied(a, a->selected);
    if (a->mode == SPDMEM_MODE_ASSIGN) {
        if (!occupied) {
            LeaveList(a);
            return Write(a);
        }
        a->keep_selection = 1;
        // Reading the occupant overwrites name and number with its own, for use in the question.
        // The backups hold the previous texts until Answered restores or drops them.
        Drop(a->name_backup);
        Drop(a->number_backup);
        a->name_backup = Dup(a->name);
        a->number_backup = Dup(a->number);
        return ReadSelected(a, READ_REPLACE);
    }
    if (!occupied) {
        a->keep_selection = 1;
        LeaveList(a);
        return OpenEntry(a, FROM_LIST);
    }
    if (op == 6) {
        a->option = 0;
        return ReadSelected(a, READ_CALL);
    }
    if (op == 7) {
        a->option = 3;
        a->keep_selection = 1;
        return ReadSelected(a, READ_CALL);
    }
    OptionsList(a);
}

// Shown after the options key, after a select on a number line, and on returning from the view,
// from the delete question or from a change.
void OptionsList(App* a) {
    LeaveList(a);
    Drop(a->options_title);
    a->options_title = FormatKey(SPDMEM_TXT_OPTIONS_TITLE, Key(a));
    a->keep_selection = 1;
    if (!a->options_record) a->options_record = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (!a->options_record) return End(a, SPDMEM_FAILED);
    OptListDelegStart& r = *a->options_record;
    std::memset(&r, 0, sizeof r);
    // The order of the items fixes the meaning of `option`: 0 is view, 1 change and 2 delete, as
    // OptionsGone reads it.
    r.items[0] = TEXT_ID(SPDMEM_TXT_VIEW);
    r.items[1] = TEXT_ID(SPDMEM_TXT_CHANGE);
    r.items[2] = TEXT_ID(SPDMEM_TXT_DELETE);
    r.title = a->options_title;
    r.texts[0] = TEXT_ID(SPDMEM_TXT_SOFT_SELECT);
    r.texts[1] = TEXT_ID(SPDMEM_TXT_SOFT_BACK);
    r.count = 3;
    // Returning to the options highlights the item used last. The call key stores 3, which is no
    // item and falls back to the first.
    r.selected = a->option < 3 ? a->option : 0;
    a->options = opt_delegApplication_create(0, a);
    if (!a->options) return End(a, SPDMEM_FAILED);
    a->g.state = SPDMEM_S_OPTIONS;
    EndBlank(a);
    ooc_send(a->options, OPT_DELEG_START, ooc_ptr(a->options_record), 0, 0);
}
// Runs when the option list is really gone; Dispatch only noted the outcome earlier. The record
// lent to the list is therefore freed after its last use.
void OptionsGone(App* a) {
    a->options = nullptr;
    if (a->options_record) os_block_dealloc(a->options_record), a->options_record = nullptr;
    ShowBlank(a);
    // Outcome 2 ends with the result already stored by an earlier step.
    if (a->options_outcome == 2) return End(a, a->result);
    if (a->options_outcome == 1) {
        a->keep_selection = 1;
        return ShowList(a);
    }
    // A change needs nothing from the old entry, while the view and the delete question show its
    // name or number and so read it first.
    if (a->option == 1) return OpenEntry(a, FROM_CHANGE);
    ReadSelected(a, a->option == 2 ? READ_DELETE : READ_VIEW);
}

// Asks with the key number in the question and the entry's name below, or its number if it has no
// name.
void AskDelete(App* a) {
    Drop(a->query_text);
    a->query_text = FormatKey(SPDMEM_TXT_DELETE_Q, Key(a));
    auto* q = static_cast<ConfqDelegArgQuestion*>(os_block_alloc(sizeof(ConfqDelegArgQuestion)));
    if (!q) return End(a, SPDMEM_FAILED);
    *q = ConfqDelegArgQuestion{};
    q->question = a->query_text;
    const bool named = a->name && a->name[0];
    // The question gets pointers to the application's own strings, so name and number must not
    // change until it is answered.
    q->argument = named ? a->name : (a->number && a->number[0] ? a->number : nullptr);
    q->style = named ? 1 : 0;
    q->second = TEXT_ID(SPDMEM_TXT_SOFT_SELECT);
    q->first = TEXT_ID(SPDMEM_TXT_SOFT_NO);
    StartQuery(a, CONFQ_DELEG_ARG_QUESTION, q, SPDMEM_QUERY_DELETE);
}
// Name and number are the occupant's at this point; the one to be assigned waits in the backups.
void AskReplace(App* a) {
    auto* q = static_cast<ConfqDelegArgQuestion*>(os_block_alloc(sizeof(ConfqDelegArgQuestion)));
    if (!q) return End(a, SPDMEM_FAILED);
    *q = ConfqDelegArgQuestion{};
    q->question = TEXT_ID(SPDMEM_TXT_REPLACE_Q);
    const bool named = a->name && a->name[0];
    q->argument = named ? a->name : (a->number && a->number[0] ? a->number : nullptr);
    q->style = named ? 1 : 0;
    q->second = TEXT_ID(SPDMEM_TXT_SOFT_SELECT);
    q->first = TEXT_ID(SPDMEM_TXT_SOFT_NO);
    StartQuery(a, CONFQ_DELEG_ARG_QUESTION, q, SPDMEM_QUERY_REPLACE);
}
// Addresses the key's location in speed-dial memory, so the position is emptied and the phonebook
// entry it referred to is not named in the request.
void Erase(App* a) {
    ShowBlank(a);
    a->g.state = SPDMEM_S_ERASE;
    kmf_msg_node* n = kmf_msg_node_new(PB_ERASE_REQ);
    if (!n) return;
    kmf_sb_append(n, LocationSb(0, Key(a), PB_MEM_SPEED_DIAL));
    SendPb(a, Build(n));
}
void Erased(App* a, const std::uint8_t* payload) {
    const std::uint8_t status = spdmem_reply_status(payload);
    // The phonebook's status is passed on as the application's result.
    if (status != 0) return End(a, status);
    FreePosition(a, a->selected);
    // Set after FreePosition, which would otherwise put it back to 1.
    a->positions[a->selected].shows_name = 0;
    Note(a, &NOTE_WAIT, FormatKey(SPDMEM_TXT_DELETED, Key(a)), 0, SPDMEM_S_DELETED_NOTE, NOTE_LIST);
}

void Answered(App* a, OocWord answer) {
    a->query = nullptr;
    a->query_answer = static_cast<std::uint8_t>(answer);
    if (a->query_record) os_block_dealloc(a->query_record), a->query_record = nullptr;
    Drop(a->query_text);
    // The kind is taken out and reset first, because the steps below may start another question
    // that sets it anew.
    const std::uint8_t kind = a->query_kind;
    a->query_kind = SPDMEM_QUERY_NONE;
    if (kind == SPDMEM_QUERY_ACTIVATE) {
        if (answer == 1) {
            a->setting_asked = 1;
            a->g.state = SPDMEM_S_SETTING_WRITE;
            // Command 0x04 writes the setting; the 1 is the same value SettingRead takes as "on".
            // The reply is 0x05 and leads to SettingWritten.
            const std::uint8_t m[5] = {0, 0x04, kSettingSpeedDialling, 1, 0};
            return SendSetting(a, m, sizeof m);
        }
        if (answer == 2) {
            a->setting_asked = 1;
            return Finish(a);
        }
        return End(a, SPDMEM_ABANDONED);
    }
    if (kind == SPDMEM_QUERY_REPLACE) {
        if (answer == 1) {
            // Brings back the texts saved in Operate over those of the occupant. The limits 51 and
            // 49 match the blocks allocated in Start.
            if (a->name && a->name_backup) CopyText(a->name, 51, a->name_backup);
            if (a->number && a->number_backup) CopyText(a->number, 49, a->number_backup);
            Drop(a->name_backup);
            Drop(a->number_backup);
            // Reading the occupant changed number_index, so both indexes return to the one given
            // at the start.
            a->number_index = a->write_number_index = a->start_number_index;
            return Write(a);
        }
        Drop(a->name_backup);
        Drop(a->number_backup);
        if (answer == 2) {
            a->keep_selection = 1;
            return ShowList(a);
        }
        return End(a, SPDMEM_ABANDONED);
    }
    if (kind == SPDMEM_QUERY_DELETE) {
        if (answer == 1) return Erase(a);
        if (answer == 2) return OptionsList(a);
        return End(a, SPDMEM_ABANDONED);
    }
}

// ---- The number view ----

void OpenView(App* a) {
    Drop(a->title_text);
    a->title_text = FormatKey(SPDMEM_TXT_ENTRY_TITLE, Key(a));
    a->g.state = SPDMEM_S_VIEW;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentView, &spdmem_view_panel, 0);
}

// ---- Read replies ----

void ReadDone(App* a, const std::uint8_t* payload) {
    SpdReadReply r;
    spdmem_read_reply(payload, a->number_index, &r);
    const std::uint8_t purpose = a->read_purpose;
    if (!r.record) {
        const std::uint8_t status = r.status;
        a->result = SPDMEM_FAILED;
        // These two statuses end the application through a note, even in the middle of loading,
        // instead of marking the position free.
        if (status == 39 || status == 33) {
            // Loading, or a flow: the note, then the end with result 2.
            return InfoNote(a, status == 39 ? SPDMEM_TXT_NO_ENTRIES : SPDMEM_TXT_BUSY, SPDMEM_S_READ_NOTE,
                            NOTE_END_FAILED);
        }
        // Nothing found.
        if (a->after_read == READ_LOAD) {
            FreePosition(a, a->load_index);
            return PositionLoaded(a);
        }
        if (a->after_read == READ_REPLACE) return End(a, SPDMEM_FAILED);
        if (a->after_read == READ_WRITE) {
            if (a->mode == SPDMEM_MODE_KEY) return End(a, SPDMEM_FAILED);
            return EntryBack(a);
        }
        return End(a, SPDMEM_FAILED);
    }
    // This reply describes the position itself. Memory 0 means no reference; otherwise the
    // reference is stored and a second read fetches the entry's name and number.
    if (purpose == 0) {
        if (r.ref.memory != 0) {
            SpdPosition& p = a->positions[a->load_index];
            p.ref_memory = r.ref.memory;
            p.ref_location = r.ref.location;
            p.ref_number_index = r.ref.number_index;
            // The following read must pick the number the position refers to, not the one from an
            // earlier read.
            a->number_index = r.ref.number_index;
            return Read(a, r.ref.memory, r.ref.location, 3, READ_LOAD);
        }
        FreePosition(a, a->load_index);
        return PositionLoaded(a);
    }
    // Purposes 2 to 4: the entry's name and the number of the index.
    const bool named = r.name[0] != 0;
    if (a->name) CopyText(a->name, 51, r.name);
    a->result = SPDMEM_FAILED;
    // Without a number the field is emptied, so the number of an earlier entry cannot be shown or
    // dialled.
    if (a->number) CopyText(a->number, 49, r.has_number ? r.number : nullptr);
    if (r.has_number) {
        a->number_type = r.number_type;
        a->number_icon = spdmem_number_icon(r.number_type);
    }
    const bool found = named || (r.has_number && r.number[0] != 0);
    if (purpose == 3) {
        SpdPosition& p = a->positions[a->load_index];
        // A reference to an entry with neither name nor number appears as free. This changes the
        // table only; nothing is written back.
        if (!found) {
            FreePosition(a, a->load_index);
            return PositionLoaded(a);
        }
        Drop(p.line_text);
        p.line_text = Dup(named ? a->name : a->number);
        p.shows_name = named ? 1 : 0;
        return PositionLoaded(a);
    }
    if (!found) {
        // In the lists' modes the user goes back to where the number entry began; in mode KEY
        // there is no such place and the application ends.
        if (a->after_read == READ_WRITE && a->mode != SPDMEM_MODE_KEY) return EntryBack(a);
        return End(a, SPDMEM_FAILED);
    }
    switch (a->after_read) {
        case READ_CALL: return Call(a);
        case READ_VIEW: return OpenView(a);
        case READ_DELETE: return AskDelete(a);
        case READ_REPLACE: return AskReplace(a);
        case READ_WRITE: return Write(a);
        default: return;
    }
}

void EmptyDone(App* a, const std::uint8_t* payload) {
    const std::uint16_t l = spdmem_empty_location(payload);
    // Turns a location into an index: SPDMEM_FIRST_KEY + 3 becomes 3, and a location outside the
    // key range becomes 0.
    a->selected = l >= SPDMEM_FIRST_KEY && l <= SPDMEM_LAST_KEY ? static_cast<std::uint16_t>(l - SPDMEM_FIRST_KEY) : 0;
    for (unsigned i = 0; i < SPDMEM_POSITIONS; ++i) {
        const SpdPosition& p = a->positions[i];
        // Memory, location and number index must all match, so another number of the same entry
        // may still get its own key. On a match the warning names the key that has it, and then
        // the list is shown.
        if (p.ref_location != 0 && p.ref_memory == a->memory && p.ref_location == static_cast<std::uint16_t>(a->location) &&
            p.ref_number_index == a->start_number_index)
            return Note(a, &NOTE_WARNING, FormatKey(SPDMEM_TXT_ALREADY, static_cast<std::uint16_t>(i + SPDMEM_FIRST_KEY)),
                        0, SPDMEM_S_ALREADY_NOTE, NOTE_LIST);
    }
    ShowList(a);
}

// `exit` means the note was left by ending rather than by running out; except after a failure, the
// flow is then abandoned.
void NoteEnded(App* a, bool exit) {
    if (a->note_next == NOTE_END_FAILED) return End(a, SPDMEM_FAILED);
    if (exit) return End(a, SPDMEM_ABANDONED);
    switch (a->note_next) {
        case NOTE_SETTING: return SettingCheck(a);
        case NOTE_FINISH: return Finish(a);
        case NOTE_LIST:
            a->keep_selection = 1;
            return ShowList(a);
        case NOTE_ENTRY: return OpenEntry(a, a->entry_from);
        case NOTE_SEARCH: return Search(a);
        default: return;
    }
}

// ---- Panel notifications ----

void ListNotified(App* a, std::uint16_t code, OocWord v) {
    switch (code) {
        case SPDMEM_NTF_UP:
            // The highlight wraps: up from position 0 goes to the last one, and down from the last
            // one goes to 0.
            a->highlight = static_cast<std::uint8_t>(a->highlight == 0 ? SPDMEM_POSITIONS - 1 : a->highlight - 1);
            return Refresh(a);
        case SPDMEM_NTF_DOWN:
            a->highlight = static_cast<std::uint8_t>(a->highlight + 1 >= SPDMEM_POSITIONS ? 0 : a->highlight + 1);
            return Refresh(a);
        case SPDMEM_NTF_HIGHLIGHT:
            // A row out of range leaves the highlight alone.
            if (v < SPDMEM_POSITIONS) a->highlight = static_cast<std::uint8_t>(v);
            return Refresh(a);
        case SPDMEM_NTF_SELECT:
            a->key_down = 1;
            a->selected = a->highlight;
            // In mode ASSIGN or on a free position the press acts at once. An occupied position
            // waits for the release, handled below.
            if (a->mode == SPDMEM_MODE_ASSIGN || !Occupied(a, a->selected)) return Operate(a, 6);
            return;
        case SPDMEM_NTF_SELECT_UP:
            // A release counts only if its press was seen by this showing of the list, as ShowList
            // clears the flag.
            if (!a->key_down) return;
            a->key_down = 0;
            // A line showing a name is called directly; one showing a number opens the options.
            return Operate(a, a->positions[a->selected].shows_name ? 6 : 11);
        case SPDMEM_NTF_OPTIONS:
            a->selected = a->highlight;
            return Operate(a, 11);
        case SPDMEM_NTF_CALL:
            if (Occupied(a, a->selected) && a->mode != SPDMEM_MODE_ASSIGN) return Operate(a, 7);
            return;
        case SPDMEM_NTF_CHARACTER: {
            if (a->mode != SPDMEM_MODE_ASSIGN) return End(a, SPDMEM_ABANDONED);
            const auto c = static_cast<ucs2_char>(v);
            if (c == u'*' || c == u'#' || c == u'0' || c == u'1') return;
            // Digits pick a position: '2' gives 0, '5' gives 3 and '8' gives 6. '9', like other
            // characters not refused above, gives 7.
            a->selected = c >= u'2' && c <= u'8' ? static_cast<std::uint16_t>(c - u'2') : 7;
            a->highlight = static_cast<std::uint8_t>(a->selected);
            return Operate(a, 11);
        }
        case SPDMEM_NTF_BACK: return End(a, SPDMEM_BACK);
        case SPDMEM_NTF_END: return End(a, SPDMEM_ABANDONED);
        default: return;
    }
}
// The number entry's text line shows the number typed so far.
void ShowInput(App* a) { ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_TEXT, 0, ooc_ptr(a->input)); }
// The scan stops at the end of the array, so a missing terminator cannot carry it further.
unsigned InputLength(const App* a) {
    unsigned n = 0;
    while (n < std::size(a->input) && a->input[n]) ++n;
    return n;
}
// The longest number the entry takes: as many characters as the save
// application keeps of a number.
constexpr unsigned kInputMax = MEMSAVE_APP_NUMBER_MAX;
// The last character accepted goes to index kInputMax - 1 and its terminator to kInputMax, which
// must still lie inside `input`.
static_assert(kInputMax < std::size(spdmemApplication{}.input));

void EntryNotified(App* a, std::uint16_t code, OocWord v);
// A key of the number entry: a character typed (the search is no longer
// offered once there is one), the last one taken back (offered again on an
// empty entry), the number confirmed or, on an empty entry, the search.
void EntryKey(App* a, std::uint16_t code, OocWord v) {
    const unsigned n = InputLength(a);
    switch (code) {
        case SPDMEM_NTF_CHARACTER:
            // Further characters are dropped once the entry is full; what was typed stays.
            if (n >= kInputMax) return;
            a->input[n] = static_cast<ucs2_char>(v);
            a->input[n + 1] = 0;
            if (n == 0) EntryNotified(a, 184, 0);
            return ShowInput(a);
        case SPDMEM_NTF_ENTRY_DELETE:
            // Deleting on an empty entry works as the back key.
            if (n == 0) return EntryNotified(a, SPDMEM_NTF_ENTRY_BACK, 0);
            a->input[n - 1] = 0;
            if (n == 1) EntryNotified(a, 187, 0);
            return ShowInput(a);
        case SPDMEM_NTF_ENTRY_OK:
            if (n == 0) return EntryNotified(a, SPDMEM_NTF_SEARCH, 0);
            return EntryNotified(a, SPDMEM_NTF_NUMBER, ooc_ptr(a->input));
        default: return;
    }
}
void EntryNotified(App* a, std::uint16_t code, OocWord v) {
    switch (code) {
        case SPDMEM_NTF_CHARACTER:
        case SPDMEM_NTF_ENTRY_DELETE:
        // EntryKey calls back into this function, but with codes other than these three, so the
        // two do not loop.
        case SPDMEM_NTF_ENTRY_OK: return EntryKey(a, code, v);
        case 184: a->search_enabled = 0; return;
        case 187: a->search_enabled = 1; return;
        case SPDMEM_NTF_SEARCH:
        case 180:
        case 186:
            a->input[0] = 0;
            if (!a->search_enabled) return;
            GenApp_CancelPanel(&a->g);
            // The kind is handed to the browser as `backward`: 0 for the search key, 1 for codes
            // 180 and 186.
            a->browse_kind = code == SPDMEM_NTF_SEARCH ? 0 : 1;
            return Search(a);
        case SPDMEM_NTF_NUMBER: {
            // The number may be `input` itself when it comes from EntryKey. Copying forward onto
            // the same indexes leaves it unchanged.
            CopyText(a->input, 50, ooc_as<const ucs2_char>(v));
            if (!a->input[0]) return;
            GenApp_CancelPanel(&a->g);
            return Save(a);
        }
        case SPDMEM_NTF_ENTRY_BACK:
            // The entry panel is closed before the options or the list take its place.
            GenApp_CancelPanel(&a->g);
            a->result = SPDMEM_BACK;
            return EntryBack(a);
        case SPDMEM_NTF_END: return End(a, SPDMEM_ABANDONED);
        default: return;
    }
}
// Going back returns to the options with "view" still highlighted. A call uses the number already
// read for the view, so no new read is needed.
void ViewNotified(App* a, std::uint16_t code) {
    switch (code) {
        case SPDMEM_NTF_VIEW_BACK:
            GenApp_CancelPanel(&a->g);
            return OptionsList(a);
        case SPDMEM_NTF_VIEW_CALL: return Call(a);
        case SPDMEM_NTF_END: return End(a, SPDMEM_DONE);
        default: return;
    }
}

// ---- Start ----

void Start(App* a, const SpdStart* s) {
    if (!s) return End(a, SPDMEM_ABANDONED);
    // The caller's record is copied, so nothing later depends on how long it lives.
    a->start_copy = *s;
    a->setting_asked = 0;
    a->keep_selection = 0;
    a->mode = s->mode;
    const bool key_ok = s->location >= SPDMEM_FIRST_KEY && s->location <= SPDMEM_LAST_KEY;
    // A mode no starter sends, or a key without a position: nothing is read
    // or written.
    if ((a->mode != SPDMEM_MODE_ASSIGN && a->mode != SPDMEM_MODE_LIST && a->mode != SPDMEM_MODE_KEY) ||
        (a->mode == SPDMEM_MODE_KEY && !key_ok)) {
        Trace("spdmem: start refused\n");
        return End(a, SPDMEM_ABANDONED);
    }
    // Room for 50 characters of name and 48 of number plus terminators. The limits 51 and 49 given
    // to CopyText for these fields must change together with these sizes.
    a->name = static_cast<ucs2_char*>(os_block_alloc(51 * sizeof(ucs2_char)));
    a->number = static_cast<ucs2_char*>(os_block_alloc(49 * sizeof(ucs2_char)));
    if (!a->name || !a->number) return End(a, SPDMEM_FAILED);
    a->name[0] = a->number[0] = 0;
    // Mode KEY works on one given key and does not load the table; `positions` stays null, which
    // is why other functions test for it.
    if (a->mode == SPDMEM_MODE_KEY) {
        a->selected = static_cast<std::uint16_t>(s->location - SPDMEM_FIRST_KEY);
        ShowBlank(a);
        return OpenEntry(a, FROM_KEY);
    }
    a->selected = 0;
    // start_number_index keeps the given index for the comparison in EmptyDone and for restoring
    // it after a replace question; the other two change during the flows.
    a->write_number_index = a->number_index = a->start_number_index = s->number_index;
    a->location = static_cast<std::int16_t>(s->location);
    a->memory = s->memory;
    a->positions = static_cast<SpdPosition*>(os_block_alloc(SPDMEM_POSITIONS * sizeof(SpdPosition)));
    if (!a->positions) return End(a, SPDMEM_FAILED);
    // The block comes without initial values. The texts must be null before loading, because Drop
    // would otherwise free stray pointers.
    for (unsigned i = 0; i < SPDMEM_POSITIONS; ++i) a->positions[i] = SpdPosition{};
    ShowBlank(a);
    a->load_index = 0;
    LoadNext(a);
}

// Central gate: an answer is handled only in the state that waits for it, so a late or repeated
// one cannot disturb a newer step. Each function that sends a request must therefore set the
// matching state.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    App* a = Self(g);
    const auto* p = ooc_as<const std::uint8_t>(x1);
    const std::uint8_t s = g->state;
    switch (event) {
        case kEvInit: g->state = SPDMEM_S_WAIT_START; return;
        case SPDMEM_START:
            if (s == SPDMEM_S_WAIT_START) Start(a, ooc_as<const SpdStart>(x1));
            return;
        case SPDMEM_EV_READ:
            if (s == SPDMEM_S_READ) ReadDone(a, p);
            return;
        case SPDMEM_EV_WRITE:
            if (s == SPDMEM_S_WRITE) Written(a, p);
            return;
        case SPDMEM_EV_EMPTY:
            if (s == SPDMEM_S_EMPTY) EmptyDone(a, p);
            return;
        case SPDMEM_EV_ERASE:
            if (s == SPDMEM_S_ERASE) Erased(a, p);
            return;
        case SPDMEM_EV_SETTINGS:
            if (s == SPDMEM_S_SETTINGS) SettingsDone(a, p);
            return;
        case MBR_RESULT:
            if (s == SPDMEM_S_BROWSER) return Browsed(a, ooc_as<MbrResult>(x1));
            return;
        case SPDMEM_ADM_ANSWER:
            if (s == SPDMEM_S_CHOICE) return Chosen(a, ooc_as<AdmResult>(x2));
            // An answer that comes too late still brings a block to be released, so it is freed
            // here even though it is otherwise ignored.
            if (x2) adm_result_free(ooc_as<AdmResult>(x2));
            return;
        case SPDMEM_EV_SETTING_READ:
            if (s == SPDMEM_S_SETTING_READ) SettingRead(a, p);
            return;
        case SPDMEM_EV_SETTING_WRITE:
            if (s == SPDMEM_S_SETTING_WRITE) SettingWritten(a, p);
            return;
        case MEMSAVE_APP_ANSWER:
            if (s == SPDMEM_S_SAVE) return Saved(a, x1, ooc_as<MemSaveAnswer>(x2));
            // As with the number choice, a late save answer is freed although nobody waits for it.
            if (x2) os_block_dealloc(ooc_as<void>(x2));
            return;
        case SPDMEM_DIAL_DONE:
            if (s == SPDMEM_S_DIAL) Dialled(a, x1);
            return;
        case SPDMEM_BLANK_ENDED:
        case BLANK_DELEG_LEFT:
        case BLANK_DELEG_RIGHT:
        case BLANK_DELEG_BACK:
            // The blank reported its end or a key, so it is only forgotten here and gets no
            // terminate event.
            a->blank_shown = 0;
            a->blank = nullptr;
            return;
        case CONFQ_DELEG_ANSWER:
            if (s == SPDMEM_S_QUERY) Answered(a, x1);
            return;
        case OPT_DELEG_CHOSEN:
            // Only notes the choice and changes state; OptionsGone acts on it when OPT_DELEG_GONE
            // arrives. Of the three outcomes 0 is a choice, 1 is back and 2 is another key.
            if (s == SPDMEM_S_OPTIONS) a->options_outcome = 0, a->option = static_cast<std::uint8_t>(x1), g->state = SPDMEM_S_OPTIONS_GONE;
            return;
        case OPT_DELEG_KEY:
            if (s == SPDMEM_S_OPTIONS) a->options_outcome = 2, g->state = SPDMEM_S_OPTIONS_GONE;
            return;
        case OPT_DELEG_BACK:
            if (s == SPDMEM_S_OPTIONS) a->options_outcome = 1, g->state = SPDMEM_S_OPTIONS_GONE;
            return;
        case OPT_DELEG_GONE:
            if (s == SPDMEM_S_OPTIONS_GONE) OptionsGone(a);
            return;
        case EV_NOTE_ENDED:
            if (s == SPDMEM_S_READ_NOTE || s == SPDMEM_S_ASSIGNED_NOTE || s == SPDMEM_S_ON_NOTE ||
                s == SPDMEM_S_ALREADY_NOTE || s == SPDMEM_S_DELETED_NOTE || s == SPDMEM_S_CHOICE_NOTE ||
                s == SPDMEM_S_BROWSER_NOTE)
                NoteEnded(a, x2 != 0);
            return;
        case EV_PANEL: {
            const auto code = static_cast<std::uint16_t>(x1);
            // State and panel owner must agree, so a notification from a panel that is being
            // replaced does not reach the wrong handler.
            if (s == SPDMEM_S_LIST && g->panel_owner == kContentList) return ListNotified(a, code, x3);
            if (s == SPDMEM_S_ENTRY && g->panel_owner == kContentEntry) return EntryNotified(a, code, x3);
            if (s == SPDMEM_S_VIEW && g->panel_owner == kContentView) return ViewNotified(a, code);
            return;
        }
        default: return;
    }
}

// Draws the content of a newly opened panel. The blank is removed here and not at the request, so
// it covers the screen until the panel is there.
void Fill(GenApp* g, std::uint8_t owner) {
    App* a = Self(g);
    if (owner == kContentList) {
        EndBlank(a);
        return Refresh(a);
    }
    if (owner == kContentEntry) {
        EndBlank(a);
        ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_HEADING, 0, ooc_ptr(a->title_text));
        ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_TEXT, 0, ooc_ptr(a->input));
        ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_SOFTKEY, 0, ooc_ptr(TEXT_ID(a->entry_softkey)));
        return;
    }
    if (owner == kContentView) {
        EndBlank(a);
        ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_HEADING, 0, ooc_ptr(a->title_text));
        ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_TEXT, 0, ooc_ptr(a->number));
        ooc_send(a, PANELAPP_COMMAND, SPDMEM_CMD_SOFTKEY, 0, ooc_ptr(TEXT_ID(SPDMEM_TXT_SOFT_SELECT)));
    }
}
// Becomes x1 to x3 in Dispatch: the code is x1, and the value the handlers use is v2, which
// arrives as x3.
void Notified(GenApp* g, std::uint16_t code, OocWord v1, OocWord v2) { GenApp_Dispatch(g, EV_PANEL, code, v1, v2); }
// Final release, also for an application terminated from outside without passing through End.
// After End most fields are already null and the calls do nothing. Delegates still running are
// told to stop.
void Freeing(GenApp* g) {
    App* a = Self(g);
    FreePositions(a);
    FreeFlow(a);
    Drop(a->name);
    Drop(a->number);
    Drop(a->note_text);
    if (a->blank_shown && a->blank) ooc_send0(a->blank, GEN_APP_TERMINATE);
    a->blank = nullptr;
    a->blank_shown = 0;
    if (a->options) ooc_send0(a->options, GEN_APP_TERMINATE), a->options = nullptr;
    if (a->browser) ooc_send0(a->browser, GEN_APP_TERMINATE), a->browser = nullptr;
    // The number choice is stopped by its own cancel request, unlike the others.
    if (a->adm) ooc_send0(a->adm, ADM_CANCEL_REQ), a->adm = nullptr;
    if (a->browser_params) os_block_dealloc(a->browser_params), a->browser_params = nullptr;
    if (a->browser_context) os_block_dealloc(a->browser_context), a->browser_context = nullptr;
    if (g_live == a) g_live = nullptr;
}

// Local events the application subscribes to; a zero ends the list.
const std::uint16_t kLocal[] = {SPDMEM_DIAL_DONE, MEMSAVE_APP_ANSWER, 0};
const std::uint16_t* const kSubscriptions[] = {kLocal, nullptr};

// Maps a resource and message number to an event. The routes accept any state because Dispatch
// does the filtering. A zero row ends the table.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_EMPTY_LOCATION_RESP), CFRAME_ANY_STATE, SPDMEM_EV_EMPTY},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP), CFRAME_ANY_STATE, SPDMEM_EV_READ},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_WRITE_RESP), CFRAME_ANY_STATE, SPDMEM_EV_WRITE},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_ERASE_RESP), CFRAME_ANY_STATE, SPDMEM_EV_ERASE},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_PROPERTY_GET_RESP), CFRAME_ANY_STATE, SPDMEM_EV_SETTINGS},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x03), CFRAME_ANY_STATE, SPDMEM_EV_SETTING_READ},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x05), CFRAME_ANY_STATE, SPDMEM_EV_SETTING_WRITE},
    {0, 0, 0},
};

// Ties the callbacks, subscriptions and routes to the skeleton. The stack offset is taken from
// spdmemApplication, so it follows changes to the class layout.
const ContactsFrameKind kKind = {
    {&spdmemApplication_Class, nullptr, offsetof(spdmemApplication, stack), 6, false, kSubscriptions, kEvInit,
     SM_PANEL_OPEN_REPLACEABLE, Dispatch, Fill, Notified, nullptr, Freeing},
    kRoutes, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
// A note's end (65) whatever the panel; the rest as the skeleton has it.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    auto* a = static_cast<App*>(o);
    if (static_cast<std::uint16_t>(code) == SPDMEM_NTF_NOTE_ENDED) {
        // A 1 in either value means the user left the note by ending; it travels as x2 and becomes
        // `exit` in NoteEnded.
        GenApp_Dispatch(&a->g, EV_NOTE_ENDED, 0, v1 == 1 || v2 == 1 ? 1 : 0);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

// Events the class answers. One handled in Dispatch but sent from outside must have a row here
// too, as CFrame_Event is what passes it on.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {SPDMEM_START, CFrame_Event},
    {SPDMEM_EV_READ, CFrame_Event},
    {SPDMEM_EV_WRITE, CFrame_Event},
    {SPDMEM_EV_SETTING_READ, CFrame_Event},
    {SPDMEM_EV_EMPTY, CFrame_Event},
    {SPDMEM_EV_ERASE, CFrame_Event},
    {SPDMEM_EV_SETTINGS, CFrame_Event},
    {SPDMEM_EV_SETTING_WRITE, CFrame_Event},
    {MEMSAVE_APP_ANSWER, CFrame_Event},
    {MBR_RESULT, CFrame_Event},
    {SPDMEM_ADM_ANSWER, CFrame_Event},
    {SPDMEM_DIAL_DONE, CFrame_Event},
    {SPDMEM_BLANK_ENDED, CFrame_Event},
    {BLANK_DELEG_LEFT, CFrame_Event},
    {BLANK_DELEG_RIGHT, CFrame_Event},
    {BLANK_DELEG_BACK, CFrame_Event},
    {CONFQ_DELEG_ANSWER, CFrame_Event},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {0, nullptr},
};

}  // namespace

// The count leaves out the zero row that closes kEvents.
const OocClass spdmemApplication_Class = {&spdmemApplication_Class, &PanelApp_Class, kEvents,
                                          static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                          sizeof(spdmemApplication), "spdmemApplication"};

void* spdmemApplication_create(OocWord object, void* owner) {
    // One instance: a second creation gives the running one, its owner kept.
    if (g_live) return g_live;
    void* o = CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
    // Recorded only on success, so a failed creation returns null and the next call tries again.
    if (o) g_live = static_cast<App*>(o);
    return o;
}
// Null while no instance is running.
spdmemApplication* spdmem_instance() { return g_live; }
