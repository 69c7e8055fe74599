// mcopyoneApplication: copy or move one phonebook entry.
#include "mcopyone.h"

#include <cstring>
#include <iterator>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "sec_msg.h"
#include "sm_runtime.h"
#include "text.h"
#include "ui_types.h"

namespace {

using App = mcopyoneApplication;
// The cast needs the GenApp part to sit at the very start of App; a field placed before it would
// break each handler that takes a GenApp.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

bool g_single = false;
// Set by mcopyoneApplication_create and cleared in Freeing, so at most one instance is handed out
// at a time.
App* g_instance = nullptr;
// Lives outside the instance so that the choice outlasts it: the next run in MCOPYONE_ASK_AGAIN
// preselects the same item.
std::uint8_t g_last_list_choice = 0;

constexpr unsigned kUnits = MCOPYONE_TEXT_UNITS;
// One unit stays for the terminator. The same figure caps the limits taken from the phonebook,
// which is what lets name_max serve as an index into the text buffers.
constexpr unsigned kMaxChars = kUnits - 1;

// Internal events.
enum : std::uint16_t {
    kEvReady = 1,
    kEvNoteEnded = 2,
    kEvPbReply = 0x8464,
    kEvSecReply = 0x8465,
};

// Compared with the low 16 bits of a panel notification's code in PanelNotified.
constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint16_t kRequesterKey = 1;
// More searches than the suffixes can tell apart end the copy.
constexpr unsigned kMaxSearches = 1100;

// Stops at kUnits, so a buffer without a terminator gives kUnits and is not read past its end.
unsigned Len(const ucs2_char* s) {
    unsigned n = 0;
    while (n < kUnits && s[n]) ++n;
    return n;
}
// Texts that agree over all kUnits units count as the same even without a terminator.
bool Same(const ucs2_char* a, const ucs2_char* b) {
    for (unsigned i = 0; i < kUnits; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}
bool IsDigit(ucs2_char c) { return c >= '0' && c <= '9'; }

// A text field's characters from byte `at` into `out` (kUnits units,
// terminated), bounded by the node and its length field.
void FieldText(const kmf_sb_node* f, unsigned at, ucs2_char* out) {
    // Clearing the whole buffer first terminates whatever is copied below and makes a missing
    // field read as an empty text.
    std::memset(out, 0, kUnits * sizeof(ucs2_char));
    if (!f) return;
    const std::uint8_t* b = kmf_sb_bytes(f);
    const std::uint16_t length = kmf_sb_length_field(b);
    const std::uint16_t room = kmf_sb_table_size(kmf_sb_id(f));
    // A length of 0, or one not below the node's table size, falls back to the table size. With
    // length 16 and `at` 6, the units at bytes 6, 8, 10, 12 and 14 are read: five characters.
    const std::uint16_t end = length && length < room ? length : room;
    for (unsigned i = 0, p = at; i < kMaxChars && p + 1 < end; ++i, p += 2) {
        // Units are stored low byte first: bytes 0x41 0x00 give 0x0041.
        const ucs2_char c = static_cast<ucs2_char>(b[p] | b[p + 1] << 8);
        if (!c) break;
        out[i] = c;
    }
}
// The characters of a name field start at byte 6, those of a number field at byte 10; a wrong
// offset would take header bytes for text.
void NameOf(const kmf_sb_node* f, ucs2_char* out) { FieldText(f, 6, out); }
void NumberOf(const kmf_sb_node* f, ucs2_char* out) { FieldText(f, 10, out); }

// Takes a null entry and then gives null, so callers test just the result.
kmf_sb_node* FirstField(const kmf_sb_node* entry, std::uint8_t type) {
    return entry ? kmf_sb_find_first(kmf_sb_seq_first(entry), type) : nullptr;
}
kmf_sb_node* NextNumber(kmf_sb_node* cursor) { return cursor ? kmf_sb_find_next(cursor, PB_FT_NUMBER) : nullptr; }

// Takes over `n` and frees it whether or not the build worked; the caller must not touch it
// afterwards. A null node or a failed build gives null, which Send turns into a failed copy.
std::uint8_t* Build(kmf_msg_node* n) {
    std::uint8_t* m = nullptr;
    const int built = n && kmf_msg_build(n, &m);
    if (n) kmf_msg_node_free(n);
    return built ? m : nullptr;
}

// The read, search, write and erase requests carry this sub-block with the same key; the field
// limits request goes without it.
kmf_sb_node* RequesterSb() {
    kmf_sb_node* sb = kmf_sb_new(PB_SB_RESERVATION_KEY);
    if (sb) pb_put16(kmf_sb_bytes(sb) + PB_RKEY_KEY, kRequesterKey);
    return sb;
}

// ---- Replies ----

struct Reply {
    // Owns the parsed tree and frees it at the end of the scope. Nodes found in it die with it, so
    // what must last is copied out first. Pass it by pointer: a copy of the struct would free the
    // same tree twice.
    bool parsed = false;
    bool has_status = false;
    std::uint8_t status = 0;
    kmf_msg_node* tree = nullptr;
    ~Reply() {
        if (tree) kmf_msg_node_free(tree);
    }
};
// A null or unreadable payload leaves `parsed` false and the rest at its defaults. The status is
// kept apart from its presence, because callers take the presence itself as a reply without the
// wanted data.
void Parse(const std::uint8_t* payload, Reply* r) {
    if (!payload) return;
    if (!kmf_msg_parse(payload, &r->tree)) return;
    r->parsed = true;
    if (kmf_sb_node* s = kmf_sb_find(r->tree, PB_SB_STATUS, nullptr)) {
        r->has_status = true;
        r->status = kmf_sb_bytes(s)[PB_SB_VALUE];
    }
}
// The node belongs to the reply's tree and is valid as long as `r` is.
kmf_sb_node* RecordOf(Reply* r) { return r->tree ? kmf_sb_find(r->tree, PB_SB_RECORD, nullptr) : nullptr; }

// ---- Flow ----

void Main(App* a);
void FieldLimits(App* a);
void ByTarget(App* a);
void SimNext(App* a);
void RemoveSource(App* a);
void Search(App* a);

void Send(App* a, std::uint8_t resource, std::uint8_t* m);

// The entry is freed just when it was read here (own_entry 1); an entry handed over in the start
// request stays the caller's. Clearing both fields lets Finish and then Freeing run this on the
// same instance.
void FreeHeld(App* a) {
    SM_Free(a->options_params);
    if (a->own_entry && a->entry) kmf_sb_seq_free(a->entry);
    a->entry = nullptr;
    a->own_entry = 0;
}

// The single way out of a run, for success and failure alike. The result is passed by its address
// inside this instance, so the receiver has to take it while the instance exists.
void Finish(App* a) {
    if (a->waiting) {
        GenApp_ReleasePanel(&a->g);
        a->waiting = 0;
    }
    FreeHeld(a);
    std::uint8_t mode = a->mode;
    // A move that left something behind is reported as a copy. Example: an entry with an e-mail
    // field moved to the SIM has not_transferred 1, so the owner is told MCOPYONE_COPY and knows
    // the source is still there.
    if ((mode == MCOPYONE_MOVE || mode == MCOPYONE_MOVE_NUMBER) && a->result.not_transferred) mode = MCOPYONE_COPY;
    a->g.state = MCOPYONE_FINISHED;
    GenApp_Finish(&a->g, MCOPYONE_RESULT, ooc_ptr(&a->result), mode);
}

// Counts one entry as not written and ends the run. Entries written before it stay counted, so a
// SIM copy failing at its second number reports one written and one not. Callers must return at
// once.
void Fail(App* a, std::uint8_t status) {
    a->result.status = status;
    ++a->result.not_written;
    Finish(a);
}

void Send(App* a, std::uint8_t resource, std::uint8_t* m) {
    // Callers set the state for the awaited reply before calling this. Set afterwards, it would
    // overwrite MCOPYONE_FINISHED when a null message has ended the run here.
    if (!m) return Fail(a, MCOPYONE_NOT_COPIED);
    CM_ComMgr_SendToResource(resource, a, m);
}

void Wait(App* a) {
    // The flag pairs each request for the blank panel with one release; a second request while one
    // is open would leave a panel behind.
    if (a->waiting) return;
    a->waiting = 1;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, a->g.state, &blank_deleg_panel, 0);
}
void StopWaiting(App* a) {
    if (!a->waiting) return;
    a->waiting = 0;
    GenApp_ReleasePanel(&a->g);
}

// Shows a warning note and leaves the next step to the state given: NoteEnded looks at it once the
// note has gone. The attributes live in the instance because their address is sent. A text that is
// not a text id must likewise outlast this call, hence note_text.
void Note(App* a, std::uint8_t state, const ucs2_char* text) {
    a->g.state = state;
    a->note_value = 0;
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(text);
    // Notes B and C are the 3-second warning.
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(a->note_attrs), 0);
}

// ---- Start and the security code ----

void Start(App* a, const McopyoneStart* s) {
    // A null request is ignored and the instance stays in MCOPYONE_READY, where a later start is
    // still taken.
    if (!s) return;
    a->request = *s;
    a->result = McopyoneResult{};
    a->own_entry = 0;
    a->entry_erased = 0;
    // 0 makes the first mcopyone_suffix_advance of this run measure the name afresh.
    a->base_len = 0;
    a->mode = s->mode;
    a->quiet = s->quiet;
    // Borrowed from the caller: own_entry stays 0 until an entry is read here, so the caller must
    // keep it until the result arrives.
    a->entry = s->entry;
    a->first_number_only = s->first_number_only;
    a->repeat_copy = s->mode == MCOPYONE_ASK_AGAIN ? 1 : 0;
    // These cases go straight on. All others first ask the security server for the code's state,
    // also when source_memory is 0 because the entry itself was handed over.
    if (s->mode == MCOPYONE_ASK_AGAIN || s->source_memory == PB_MEM_PHONE || s->no_code_check == 1) {
        a->pass = 0;
        return Main(a);
    }
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(sec_code_state_req));
    if (!m) return Fail(a, MCOPYONE_LEFT);
    std::memset(m, 0, sizeof(sec_code_state_req));
    m[1] = SEC_CODE_STATE_REQ;
    m[2] = SEC_CODE_SECURITY;
    m[3] = 4;
    // The state is set before sending, since SecReply tells the two security replies apart by
    // state as well as by message id.
    a->g.state = MCOPYONE_CODE_STATE;
    CM_ComMgr_SendToResource(CFRAME_RES_SECURITY, a, m);
}

void SecReply(App* a, const std::uint8_t* p, std::uint32_t n) {
    // The message id is in byte 1, so a reply under two bytes is dropped. The value in byte 2 may
    // be missing and then counts as 0.
    if (!p || n < 2) return;
    std::memset(a->code_state_reply, 0, sizeof a->code_state_reply);
    std::memcpy(a->code_state_reply, p, n < 3 ? n : 3);
    const std::uint8_t id = p[1], value = n >= 3 ? p[2] : 0;
    if (a->g.state == MCOPYONE_CODE_STATE) {
        if (id == SEC_CODE_STATE_DONE_RESP) {
            // States 0 and 2 need no code entry and the copy goes on. Any other value, 1 for
            // instance, shows the code note, after which CodeNoteEnded asks for the code.
            if (value == 0 || value == 2) {
                a->pass = 0;
                return Main(a);
            }
            return Note(a, MCOPYONE_NOTE_CODE, TEXT_ID(MCOPYONE_TXT_CODE));
        }
        // The code's state could not be told: nothing is copied.
        if (id == SEC_CODE_STATE_ERROR_RESP) {
            a->result.status = MCOPYONE_LEFT;
            return Finish(a);
        }
        return;
    }
    if (a->g.state == MCOPYONE_CODE_ENTRY) {
        if (id == SEC_CODE_GET_DONE_RESP) {
            a->pass = 0;
            return Main(a);
        }
        if (id == SEC_CODE_GET_ERROR_RESP) {
            // Value 15 ends the run as left with the exit key, other values as simply left. Finish
            // rather than Fail: nothing was tried, so nothing counts as not written.
            a->result.status = value == 15 ? MCOPYONE_EXIT : MCOPYONE_LEFT;
            return Finish(a);
        }
    }
}

void CodeNoteEnded(App* a) {
    // The exit value ends the whole run; any other end of the note goes on to the code entry,
    // whose reply comes back to SecReply in MCOPYONE_CODE_ENTRY.
    if (a->note_value == 1) {
        a->result.status = MCOPYONE_EXIT;
        return Finish(a);
    }
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(sec_code_get_req));
    if (!m) return Fail(a, MCOPYONE_LEFT);
    std::memset(m, 0, sizeof(sec_code_get_req));
    m[1] = SEC_CODE_GET_REQ;
    m[2] = SEC_CODE_SECURITY;
    a->g.state = MCOPYONE_CODE_ENTRY;
    CM_ComMgr_SendToResource(CFRAME_RES_SECURITY, a, m);
}

// ---- The entry read ----

void ReadEntry(App* a) {
    // Reads the one source entry at the requested location. The caller must set g.answer first,
    // because ReadReply uses it to choose between the keep-or-move list (0) and the preparation by
    // target (1).
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    if (n) {
        n->header[PB_READ_HDR_WALK_MODE] = 1;
        n->header[PB_READ_HDR_ORDER_KIND] = 1;
        n->header[PB_READ_HDR_OPTIONS] = 0;
        n->header[PB_READ_HDR_WANTED] = 1;
        n->header[PB_READ_HDR_MEMORY] = a->request.source_memory;
        pb_put16(n->header + PB_READ_HDR_LOCATION, a->request.location);
        kmf_sb_append(n, RequesterSb());
    }
    a->g.state = MCOPYONE_READING_ENTRY;
    // The state must be set by now: Wait passes it along with the panel request.
    Wait(a);
    Send(a, CFRAME_RES_PHONEBOOK, Build(n));
}

// True when the reply gave the entry; otherwise the copy has finished.
bool EntryRead(App* a, const std::uint8_t* p) {
    Reply r;
    Parse(p, &r);
    // Any status, whatever its value, means that no entry came and is passed on as the run's
    // result.
    if (r.has_status) {
        Fail(a, r.status);
        return false;
    }
    kmf_sb_node* record = RecordOf(&r);
    // The record lies in the reply's tree, which is freed on return, so the entry has to be
    // copied.
    kmf_sb_node* copy = record ? kmf_sb_seq_copy(record) : nullptr;
    if (!copy) {
        Fail(a, 0);
        return false;
    }
    a->entry = copy;
    a->own_entry = 1;
    // A non-zero source_memory means the entry is still to be read. Clearing it makes the read
    // happen once per start, so an owned entry is not replaced unfreed and later steps use the one
    // in hand.
    a->request.source_memory = 0;
    return true;
}

// ---- Keep or move ----

void List(App* a) {
    // After a read the blank panel is still open and has to go before the list opens; without a
    // read this does nothing.
    StopWaiting(a);
    a->request.source_memory = 0;
    if (!SM_Alloc(&a->options_params)) return Fail(a, MCOPYONE_NOT_COPIED);
    OptListDelegStart* p = a->options_params;
    std::memset(p, 0, sizeof *p);
    // The order counts: ListAnswered takes item 0 as keep and any other as move.
    p->items[0] = TEXT_ID(MCOPYONE_TXT_KEEP);
    p->items[1] = TEXT_ID(MCOPYONE_TXT_MOVE);
    p->icons[0] = p->icons[1] = 1;
    p->count = 2;
    p->texts[0] = TEXT_ID(MCOPYONE_TXT_SELECT);
    p->texts[1] = TEXT_ID(MCOPYONE_TXT_BACK);
    p->selected = a->repeat_copy == 1 ? g_last_list_choice : 0;
    // mcopyone_last_list_choice_set takes any byte, so a value beyond the two items falls back to
    // keep.
    if (p->selected > 1) p->selected = 0;
    std::memset(a->list_title, 0, sizeof a->list_title);
    // Number type and index both 0 mean that the whole entry is copied, so its name is the title,
    // or the no-name text when the name is missing or empty. Otherwise the title is the chosen
    // number.
    if (a->request.number_type == 0 && a->request.number_index == 0) {
        if (kmf_sb_node* name = FirstField(a->entry, PB_FT_NAME)) {
            NameOf(name, a->list_title);
            p->title = a->list_title;
        }
        if (!a->list_title[0]) p->title = TEXT_ID(MCOPYONE_TXT_NO_NAME);
    } else {
        for (kmf_sb_node* f = FirstField(a->entry, PB_FT_NUMBER); f; f = NextNumber(f)) {
            // Byte 4 of a number field is its id within the entry, which the request's
            // number_index refers to. With no match the title stays null from the memset above.
            if (kmf_sb_bytes(f)[4] != a->request.number_index) continue;
            NumberOf(f, a->list_title);
            p->title = a->list_title;
            break;
        }
    }
    a->options_deleg = opt_delegApplication_create(0, a);
    if (!a->options_deleg) {
        SM_Free(a->options_params);
        return Fail(a, MCOPYONE_NOT_COPIED);
    }
    // Set before the start is sent, as Dispatch accepts the list's answers in this state alone.
    a->g.state = MCOPYONE_IN_LIST;
    ooc_send(a->options_deleg, OPT_DELEG_START, ooc_ptr(p), 0, 0);
}

// Reads the entry first when it is not in hand, since the list takes its title from it; ReadReply
// then opens the list.
void KeepOrMove(App* a) {
    if (a->request.source_memory != 0) {
        a->g.answer = 0;  // the read goes on with the list
        return ReadEntry(a);
    }
    List(a);
}

// Records the answer but does not go on yet: the delegate still holds the address of
// options_params until it reports OPT_DELEG_GONE, and ListGone frees them then.
void ListAnswered(App* a, std::uint16_t event, OocWord item) {
    a->options_deleg = nullptr;
    if (event == OPT_DELEG_CHOSEN) {
        a->list_index = static_cast<std::uint8_t>(item);
        const bool keep = a->list_index == 0;
        // Serves as the go-ahead for ListGone, which continues on MCOPYONE_COPIED and finishes on
        // any other status.
        a->result.status = MCOPYONE_COPIED;
        // A question about one number turns into the number variant of copy or move, so that just
        // this number is copied and, for a move, erased.
        if (a->mode == MCOPYONE_ASK_NUMBER) a->mode = keep ? MCOPYONE_COPY_NUMBER : MCOPYONE_MOVE_NUMBER;
        else a->mode = keep ? MCOPYONE_COPY : MCOPYONE_MOVE;
        g_last_list_choice = a->list_index;
    } else {
        a->result.status = event == OPT_DELEG_KEY ? MCOPYONE_EXIT : MCOPYONE_LEFT;
    }
    a->g.state = MCOPYONE_LIST_GONE;
    Wait(a);
}

void ListGone(App* a) {
    SM_Free(a->options_params);
    if (a->result.status == MCOPYONE_COPIED) {
        // With pass 1 Main skips the mode switch and asks for the field limits.
        a->pass = 1;
        return Main(a);
    }
    Finish(a);
}

// ---- Main step and field limits ----

void Main(App* a) {
    // Reached once before the keep-or-move list and once after it; runs whose mode is already
    // settled come here once. A mode outside the known ones ends as MCOPYONE_INVALID without
    // touching either memory.
    if (a->pass == 1) return FieldLimits(a);
    switch (a->mode) {
    case MCOPYONE_COPY: case MCOPYONE_MOVE: case MCOPYONE_COPY_NUMBER: case MCOPYONE_MOVE_NUMBER:
        return FieldLimits(a);
    case MCOPYONE_ASK: case MCOPYONE_ASK_NUMBER: case MCOPYONE_ASK_AGAIN: return KeepOrMove(a);
    default: a->result.status = MCOPYONE_INVALID; return Finish(a);
    }
}

// The target's limits must be known before the name is cut or numbered. When no list was shown,
// the source entry is read after this reply, not before.
void FieldLimits(App* a) {
    kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_INFO_REQ);
    if (n) n->header[PB_HDR_INFO_MEMORY] = a->request.target_memory;
    a->g.state = MCOPYONE_FIELD_LIMITS;
    Send(a, CFRAME_RES_PHONEBOOK, Build(n));
}

// Picks the text by status: 33 gives the busy text, 36, 38 and 39 not present, 37 not ready, and
// anything else, 0 included, failed. The result's status was set by the caller and is replaced
// only if the note ends with the exit value.
void LimitsNote(App* a, std::uint8_t status) {
    std::uint16_t text = MCOPYONE_TXT_FAILED;
    switch (status) {
    case 33: text = MCOPYONE_TXT_BUSY; break;
    case 36: case 38: case 39: text = MCOPYONE_TXT_NOT_PRESENT; break;
    case 37: text = MCOPYONE_TXT_NOT_READY; break;
    default: break;
    }
    Note(a, MCOPYONE_NOTE_LIMITS, TEXT_ID(text));
}

void LimitsReply(App* a, const std::uint8_t* p) {
    Reply r;
    Parse(p, &r);
    // Parses the payload a second time by itself. One of the two limits is enough for true; a
    // limit missing from the reply leaves its field as it was.
    const bool limits = mcopyone_reply_limits(p, &a->name_max, &a->number_max);
    // A reply with neither limits nor a status fails as a reply without
    // anything to go on.
    if (r.has_status || !limits) {
        a->result.status = r.has_status ? r.status : MCOPYONE_NOT_COPIED;
        // A quiet run shows no note here and leaves it to the owner to report the status.
        if (a->quiet == 1) return Finish(a);
        return LimitsNote(a, r.has_status ? r.status : 0);
    }
    if (a->request.source_memory != 0) {
        a->g.answer = 1;  // the read goes on by target
        return ReadEntry(a);
    }
    ByTarget(a);
}

void ReadReply(App* a, const std::uint8_t* p) {
    // On false EntryRead has already ended the run, so nothing more may be done with the instance.
    if (!EntryRead(a, p)) return;
    if (a->g.answer == 0) return List(a);
    StopWaiting(a);
    ByTarget(a);
}

// ---- Preparation by target ----

void PhoneTarget(App* a) {
    // Starts from "copied unchanged" with all counts 0; the steps below lower the status to
    // changed when they cut the name.
    a->result = McopyoneResult{MCOPYONE_COPIED, 0, 0, 0};
    kmf_sb_node* f30 = FirstField(a->entry, PB_FT_CALLER_GROUP);
    a->field30_value = f30 ? kmf_sb_bytes(f30)[5] : 0;
    std::memset(a->name_text, 0, sizeof a->name_text);
    std::memset(a->number_text, 0, sizeof a->number_text);
    if (kmf_sb_node* name = FirstField(a->entry, PB_FT_NAME)) {
        NameOf(name, a->name_text);
        // With a 20-character name and name_max 16 the text ends at index 16 and the copy counts
        // as changed.
        if (Len(a->name_text) > a->name_max) {
            a->name_text[a->name_max] = 0;
            a->result.status = MCOPYONE_COPIED_CHANGED;
        }
        bool changed = false;
        // Has to follow the cut, as it places the suffix by the final length. With a caller group
        // it also lowers name_max by one.
        a->suffix_pos = mcopyone_suffix_position(a->name_text, &a->name_max, a->field30_value != 0, &changed);
        if (changed) a->result.status = MCOPYONE_COPIED_CHANGED;
    }
    a->number_cursor = FirstField(a->entry, PB_FT_NUMBER);
    a->number_type = 0;
    if (a->number_cursor) {
        NumberOf(a->number_cursor, a->number_text);
        a->number_type = kmf_sb_bytes(a->number_cursor)[5];
    }
    // Neither a name nor a number leaves nothing to search for or write.
    if (!a->name_text[0] && !a->number_text[0]) return Fail(a, MCOPYONE_NOT_COPIED);
    a->space = 0;
    Search(a);
}

void NumberFromCursor(App* a) {
    // Cleared before reading, so that a null cursor gives an empty number of type 0 and not the
    // previous one.
    std::memset(a->number_text, 0, sizeof a->number_text);
    a->number_type = 0;
    if (!a->number_cursor) return;
    NumberOf(a->number_cursor, a->number_text);
    a->number_type = kmf_sb_bytes(a->number_cursor)[5];
}

void SimTarget(App* a) {
    a->pass = 0;
    kmf_sb_node* f30 = FirstField(a->entry, PB_FT_CALLER_GROUP);
    a->field30_value = f30 ? kmf_sb_bytes(f30)[5] : 0;
    a->result = McopyoneResult{MCOPYONE_COPIED, 0, 0, 0};
    // Counts the fields that a SIM entry does not take over. A count above 0 later keeps
    // RemoveSource from erasing the source, which would lose them.
    for (kmf_sb_node* f = a->entry ? kmf_sb_seq_first(a->entry) : nullptr; f; f = f->next) {
        const std::uint8_t id = kmf_sb_id(f);
        if (id == PB_FT_EMAIL || id == PB_FT_URL || id == PB_FT_POSTAL_ADDRESS || id == PB_FT_NOTE)
            ++a->result.not_transferred;
    }
    std::memset(a->name_text, 0, sizeof a->name_text);
    if (kmf_sb_node* name = FirstField(a->entry, PB_FT_NAME)) {
        NameOf(name, a->name_text);
        // A caller group costs one character: name_max 14 leaves a space of 13. A name_max of 0
        // stays 0 and does not wrap to 255.
        a->name_space = static_cast<std::uint8_t>(a->field30_value ? (a->name_max ? a->name_max - 1 : 0) : a->name_max);
        if (mcopyone_fit_sim_name(a->name_text, a->name_space, a->name_max, &a->ucs2_name, &a->space))
            a->result.status = MCOPYONE_COPIED_CHANGED;
        // Fitting can shorten the name to nothing; then no suffix position is needed and the
        // search goes by number.
        if (a->name_text[0]) {
            bool changed = false;
            a->suffix_pos = mcopyone_suffix_position(a->name_text, &a->name_max, a->field30_value != 0, &changed);
            if (changed) a->result.status = MCOPYONE_COPIED_CHANGED;
        }
    }
    a->number_cursor = FirstField(a->entry, PB_FT_NUMBER);
    if (a->mode == MCOPYONE_COPY_NUMBER || a->mode == MCOPYONE_MOVE_NUMBER) {
        // Copying one number moves the cursor to the field with the requested id; if none has it,
        // the cursor ends null and the number text empty.
        while (a->number_cursor && kmf_sb_bytes(a->number_cursor)[4] != a->request.number_index)
            a->number_cursor = NextNumber(a->number_cursor);
    }
    NumberFromCursor(a);
    if (!a->number_text[0] && !a->name_text[0]) return Fail(a, MCOPYONE_NOT_COPIED);
    Search(a);
}

void ByTarget(App* a) {
    a->g.answer = 0;
    switch (a->request.target_memory) {
    case PB_MEM_PHONE: return PhoneTarget(a);
    case PB_MEM_SIM: return SimTarget(a);
    default: a->result.status = MCOPYONE_INVALID; return Finish(a);
    }
}

// Step 3 of the SIM target: the entry's next number.
void SimNext(App* a) {
    a->pass = 2;
    // Also the place where a run ends after RemoveSource, which comes back here through Erased:
    // the null cursor or entry_erased then stops it.
    if (a->first_number_only == 1 || a->mode == MCOPYONE_COPY_NUMBER || a->mode == MCOPYONE_MOVE_NUMBER ||
        a->entry_erased == 1 || !a->number_cursor)
        return Finish(a);
    a->number_cursor = NextNumber(a->number_cursor);
    if (!a->number_cursor) {
        // The source goes after its last number and just when no number failed; erased earlier or
        // after a failure, numbers would be lost.
        if (a->mode == MCOPYONE_MOVE && a->result.not_written == 0) return RemoveSource(a);
        return Finish(a);
    }
    NumberFromCursor(a);
    if (a->name_text[0]) {
        // The name without this step was just used for the previous number, so the next number
        // gets the next suffix before it is searched for.
        mcopyone_suffix_advance(a->name_text, &a->suffix_pos, &a->base_len, a->name_max);
        a->result.status = MCOPYONE_COPIED_CHANGED;
    }
    Search(a);
}

// ---- Search and write ----

unsigned g_searches = 0;

void Search(App* a) {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    if (n) {
        n->header[PB_READ_HDR_WALK_MODE] = 1;
        n->header[PB_READ_HDR_OPTIONS] = 0;
        n->header[PB_READ_HDR_MEMORY] = a->request.target_memory;
        pb_put16(n->header + PB_READ_HDR_LOCATION, PB_LOCATION_ANY);
        // Looks in the target for the entry about to be written: by name when there is one, else
        // by number and type. mcopyone_search_outcome then compares what was found with both
        // texts.
        if (a->name_text[0]) {
            n->header[PB_READ_HDR_ORDER_KIND] = 2;
            n->header[PB_READ_HDR_WANTED] = 1;
            pb_sb_name_to_msg(a->name_text, 0, n);
        } else {
            n->header[PB_READ_HDR_ORDER_KIND] = 3;
            n->header[PB_READ_HDR_WANTED] = 5;
            pb_sb_number_to_msg(a->number_text, 0, a->number_type, n);
        }
        kmf_sb_append(n, RequesterSb());
    }
    a->g.state = MCOPYONE_SEARCHING;
    Send(a, CFRAME_RES_PHONEBOOK, Build(n));
}

void Write(App* a) {
    kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
    kmf_sb_node* seq = n ? kmf_sb_seq_new() : nullptr;
    // Until Build takes over, the message node belongs to this function and is freed here on
    // failure.
    if (!seq) {
        if (n) kmf_msg_node_free(n);
        return Fail(a, MCOPYONE_NOT_COPIED);
    }
    std::uint8_t* h = kmf_sb_bytes(seq);
    h[PB_REC_MEMORY] = a->request.target_memory;
    pb_put16(h + PB_REC_LOCATION, PB_LOCATION_ANY);
    // A value of 0 means no caller group, and the field is left out. Empty names and numbers are
    // left out in the same way below.
    if (a->field30_value) {
        if (kmf_sb_node* f = kmf_sb_new(PB_FT_CALLER_GROUP)) {
            kmf_sb_bytes(f)[4] = 1;
            kmf_sb_bytes(f)[5] = a->field30_value;
            // The sequence owns the field once it is appended; a refused field still belongs to
            // this function.
            if (!kmf_sb_seq_append(seq, f)) kmf_sb_free(f);
        }
    }
    if (a->name_text[0]) pb_sb_name_to_seq(a->name_text, seq, 0x80);
    if (a->number_text[0]) pb_sb_number_to_seq(a->number_text, a->number_type, seq, 0x80);
    // The two targets get the sub-blocks in opposite order: entry then key for the SIM, key then
    // entry for the phone. The state also differs, so the reply finds its own handler.
    const bool sim = a->request.target_memory == PB_MEM_SIM;
    if (sim) {
        kmf_sb_append(n, seq);
        kmf_sb_append(n, RequesterSb());
    } else {
        kmf_sb_append(n, RequesterSb());
        kmf_sb_append(n, seq);
    }
    a->g.state = sim ? MCOPYONE_WRITING_SIM : MCOPYONE_WRITING_PHONE;
    Send(a, CFRAME_RES_PHONEBOOK, Build(n));
}

void AlreadyThere(App* a);

void Renumber(App* a) {
    // Counts renames since the start, over all numbers of the entry. Suffixes begin again after
    // 999, so without this bound a target holding all of them would be searched for ever.
    if (++g_searches > kMaxSearches) return Fail(a, MCOPYONE_NOT_COPIED);
    // The name is taken by an entry with another number: try the next suffix and search again,
    // until a name is free or the same entry is found.
    mcopyone_suffix_advance(a->name_text, &a->suffix_pos, &a->base_len, a->name_max);
    a->result.status = MCOPYONE_COPIED_CHANGED;
    Search(a);
}

void SearchReply(App* a, const std::uint8_t* p) {
    switch (mcopyone_search_outcome(p, a->name_text, a->number_text)) {
    case MCOPYONE_FOUND_WRITE: return Write(a);
    case MCOPYONE_FOUND_THERE: return AlreadyThere(a);
    case MCOPYONE_FOUND_RENAME: return Renumber(a);
    case MCOPYONE_FOUND_FAILED: return Fail(a, MCOPYONE_NOT_COPIED);
    default: return Finish(a);
    }
}

void AfterWrite(App* a);

// An identical entry in the target counts as written, so a move still removes its source. The
// status returns to plain copied.
void AlreadyThere(App* a) {
    a->result.status = MCOPYONE_COPIED;
    ++a->result.written;
    AfterWrite(a);
}

// What follows a written (or found) entry.
void AfterWrite(App* a) {
    // The phone target is done after one write. For the SIM the source is removed now if no
    // further number is to follow; a move of several numbers waits until SimNext has written the
    // last.
    if (a->request.target_memory != PB_MEM_SIM) return RemoveSource(a);
    if (a->mode == MCOPYONE_MOVE_NUMBER || a->first_number_only == 1 ||
        (a->mode == MCOPYONE_MOVE && !a->number_cursor))
        return RemoveSource(a);
    SimNext(a);
}

void SimWriteReply(App* a, const std::uint8_t* p) {
    Reply r;
    Parse(p, &r);
    if (!r.parsed) return Fail(a, MCOPYONE_NOT_COPIED);
    if (r.has_status) {
        // No room stops the entry at this number; the numbers after it are not tried, since
        // NoteEnded finishes the run.
        if (r.status == PB_STATUS_NO_SPACE) {
            a->result.status = MCOPYONE_FULL;
            ++a->result.not_written;
            text_get_copy(a->note_text, text_current_language, MCOPYONE_TXT_FULL);
            return Note(a, MCOPYONE_SIM_WRITE_NOTE, a->note_text);
        }
        if (r.status == 57) {
            ++a->result.not_written;
            a->result.status = MCOPYONE_NOT_COPIED;
            // Without notes the run skips this number and goes on with the next. Both counts rise:
            // not_written keeps SimNext from erasing the source and not_transferred makes Finish
            // report a copy.
            if (a->quiet == 1) {
                ++a->result.not_transferred;
                return SimNext(a);
            }
            const ucs2_char* t = text_format(TEXT_ID(MCOPYONE_TXT_NUMBER_LONG), a->number_max);
            std::memset(a->note_text, 0, sizeof a->note_text);
            // Copied into the instance's buffer so that the text lasts while the note is shown;
            // the bound leaves the last unit as terminator.
            for (unsigned i = 0; t && i + 1 < std::size(a->note_text) && t[i]; ++i) a->note_text[i] = t[i];
            return Note(a, MCOPYONE_SIM_WRITE_NOTE, a->note_text);
        }
        return Fail(a, MCOPYONE_NOT_COPIED);
    }
    ++a->result.written;
    AfterWrite(a);
}

void PhoneWriteReply(App* a, const std::uint8_t* p) {
    Reply r;
    Parse(p, &r);
    if (!r.parsed) return Fail(a, MCOPYONE_NOT_COPIED);
    if (r.has_status) {
        if (r.status == PB_STATUS_NO_SPACE) {
            a->result.status = MCOPYONE_FULL;
            ++a->result.not_written;
            return Note(a, MCOPYONE_PHONE_WRITE_NOTE, TEXT_ID(MCOPYONE_TXT_FULL));
        }
        return Fail(a, MCOPYONE_NOT_COPIED);
    }
    // RemoveSource also serves plain copies: for them it goes through Erased to Finish without
    // erasing.
    ++a->result.written;
    RemoveSource(a);
}

// ---- Removing the source ----

std::uint8_t EntryMemory(const App* a) { return a->entry ? kmf_sb_bytes(a->entry)[PB_REC_MEMORY] : 0; }
// The erase requests take memory and location from the held entry's own header, because
// request.source_memory is 0 by then.
std::uint16_t EntryLocation(const App* a) { return a->entry ? pb_get16(kmf_sb_bytes(a->entry) + PB_REC_LOCATION) : 0; }

void EraseField(App* a) {
    kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_ERASE_REQ);
    if (n) {
        n->header[PB_HDR_MEMORY] = EntryMemory(a);
        pb_put16(n->header + PB_HDR_LOCATION, EntryLocation(a));
        // The number just copied names the field to erase; without a cursor the request's own type
        // and index do.
        if (a->number_cursor) {
            n->header[PB_HDR_FIELD_TYPE] = kmf_sb_id(a->number_cursor);
            n->header[PB_HDR_FIELD_ID] = kmf_sb_bytes(a->number_cursor)[4];
        } else {
            n->header[PB_HDR_FIELD_TYPE] = a->request.number_type;
            n->header[PB_HDR_FIELD_ID] = a->request.number_index;
        }
        kmf_sb_append(n, RequesterSb());
    }
    a->g.state = MCOPYONE_ERASING_FIELD;
    Send(a, CFRAME_RES_PHONEBOOK, Build(n));
}

void EraseEntry(App* a) {
    kmf_msg_node* n = kmf_msg_node_new(PB_ERASE_REQ);
    if (n) {
        if (kmf_sb_node* sb = kmf_sb_new(PB_SB_RECORD_REF)) {
            std::uint8_t* b = kmf_sb_bytes(sb);
            b[PB_REF_CHANGE_TAG] = 0xFF;
            pb_put16(b + PB_REF_LOCATION, EntryLocation(a));
            b[PB_REF_MEMORY] = EntryMemory(a);
            kmf_sb_append(n, sb);
        }
        kmf_sb_append(n, RequesterSb());
    }
    a->g.state = MCOPYONE_ERASING_ENTRY;
    Send(a, CFRAME_RES_PHONEBOOK, Build(n));
}

// A SIM target goes back to SimNext, which decides whether a number is left; a phone target has
// nothing further to write.
void Erased(App* a) {
    if (a->request.target_memory == PB_MEM_SIM) return SimNext(a);
    Finish(a);
}

void RemoveSource(App* a) {
    switch (a->mode) {
    case MCOPYONE_MOVE:
        // Erasing now would lose the fields the target did not take. The source stays and the mode
        // turns to copy, which is also what the owner is told.
        if (a->result.not_transferred) {
            a->mode = MCOPYONE_COPY;
            return Erased(a);
        }
        // Just the first number was copied and others follow it, so this one number is erased and
        // the entry kept. A first number that is the last one falls through to erasing the whole
        // entry.
        if (a->first_number_only == 1 && NextNumber(a->number_cursor)) {
            ++a->result.not_transferred;
            return EraseField(a);
        }
        return EraseEntry(a);
    case MCOPYONE_MOVE_NUMBER: return EraseField(a);
    default: return Erased(a);
    }
}

void EraseReply(App* a, bool whole) {
    // Stops SimNext from going on with numbers of an entry that has been removed.
    if (whole) a->entry_erased = 1;
    Erased(a);
}

void NoteEnded(App* a) {
    switch (a->g.state) {
    case MCOPYONE_NOTE_CODE: return CodeNoteEnded(a);
    case MCOPYONE_NOTE_LIMITS:
    case MCOPYONE_SIM_WRITE_NOTE:
    case MCOPYONE_PHONE_WRITE_NOTE:
        // The exit value replaces the status; otherwise the one set before the note, such as
        // MCOPYONE_FULL, reaches the owner.
        if (a->note_value == 1) a->result.status = MCOPYONE_EXIT;
        return Finish(a);
    default: return;
    }
}

// ---- Dispatch ----

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    // The state decides which event counts; one that does not fit it is dropped, so a late reply
    // or a second start cannot disturb a running step.
    App* a = Self(g);
    const auto* p = ooc_as<const std::uint8_t>(x1);
    switch (event) {
    case kEvReady: g->state = MCOPYONE_READY; return;
    case MCOPYONE_START:
        if (g->state == MCOPYONE_READY) {
            // Reset per start, so that renames of an earlier run do not count against this one.
            g_searches = 0;
            Start(a, ooc_as<const McopyoneStart>(x1));
        }
        return;
    case OPT_DELEG_BACK:
    case OPT_DELEG_KEY:
    case OPT_DELEG_CHOSEN:
        // ListAnswered leaves MCOPYONE_IN_LIST, so a second answer from the same list is ignored.
        if (g->state == MCOPYONE_IN_LIST) ListAnswered(a, event, x1);
        return;
    case OPT_DELEG_GONE:
        if (g->state == MCOPYONE_LIST_GONE) ListGone(a);
        else if (g->state == MCOPYONE_IN_LIST) {
            // Gone without an answer: as ended by a key.
            ListAnswered(a, OPT_DELEG_KEY, 0);
            // Called directly because the list has already gone and no second OPT_DELEG_GONE is
            // awaited; it frees the parameters and finishes.
            ListGone(a);
        }
        return;
    case kEvNoteEnded: a->note_value = static_cast<std::uint8_t>(x1); return NoteEnded(a);
    case kEvSecReply:
        if (g->state == MCOPYONE_CODE_STATE || g->state == MCOPYONE_CODE_ENTRY)
            SecReply(a, p, static_cast<std::uint32_t>(x2));
        return;
    case kEvPbReply: {
        if (!p || x2 < 2) return;
        const std::uint8_t id = p[PB_HDR_MESSAGE_ID];
        switch (g->state) {
        // State and message id must both match: a write reply arriving during a search is ignored.
        case MCOPYONE_READING_ENTRY: if (id == PB_READ_RESP) ReadReply(a, p); return;
        case MCOPYONE_SEARCHING: if (id == PB_READ_RESP) SearchReply(a, p); return;
        case MCOPYONE_FIELD_LIMITS: if (id == PB_FIELD_INFO_RESP) LimitsReply(a, p); return;
        case MCOPYONE_WRITING_SIM: if (id == PB_WRITE_RESP) SimWriteReply(a, p); return;
        case MCOPYONE_WRITING_PHONE: if (id == PB_WRITE_RESP) PhoneWriteReply(a, p); return;
        case MCOPYONE_ERASING_FIELD: if (id == PB_FIELD_ERASE_RESP) EraseReply(a, false); return;
        case MCOPYONE_ERASING_ENTRY: if (id == PB_ERASE_RESP) EraseReply(a, true); return;
        default: return;
        }
    }
    default: return;
    }
}

OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    // Takes just the end of this application's own notes, told by state, and passes the ending
    // value on as note_value. All other notifications go to the general handler, which must still
    // see them.
    if (static_cast<std::uint16_t>(code) == kNoteEnded) {
        GenApp* g = GenApp_Of(o);
        switch (g->state) {
        case MCOPYONE_NOTE_CODE: case MCOPYONE_NOTE_LIMITS: case MCOPYONE_SIM_WRITE_NOTE:
        case MCOPYONE_PHONE_WRITE_NOTE:
            GenApp_Dispatch(g, kEvNoteEnded, v1, v2);
            return 0;
        default: break;
        }
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

void Fill(GenApp*, std::uint8_t) {}

void Freeing(GenApp* g) {
    App* a = Self(g);
    // Covers an instance that goes without passing Finish; after Finish the entry is already null
    // and is not freed again.
    FreeHeld(a);
    // Without this mcopyoneApplication_create would go on handing out the freed instance.
    if (g_instance == a) g_instance = nullptr;
}

// Phonebook replies are taken in any state and examined by state, the
// security server's too.
void Message(GenApp* g, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    // The high byte of the key is the resource: 0x1234 would be resource 0x12. Messages from
    // resources other than these two are dropped.
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    if (resource == CFRAME_RES_PHONEBOOK) GenApp_Dispatch(g, kEvPbReply, ooc_ptr(p), n, key);
    else if (resource == CFRAME_RES_SECURITY) GenApp_Dispatch(g, kEvSecReply, ooc_ptr(p), n, key);
}

// Ties the frame to this application. kEvReady is the event that brings the state to
// MCOPYONE_READY; until it arrives Dispatch ignores MCOPYONE_START.
const ContactsFrameKind kKind = {
    {&mcopyoneApplication_Class, &g_single, offsetof(App, stack), 4, /*timer=*/false, nullptr, kEvReady,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, nullptr, nullptr, Freeing},
    nullptr, 0, Message};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}

// A new event needs a row here as well as a case in Dispatch. The row of zeros ends the table and
// is left out of the count given in the class.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {MCOPYONE_START, CFrame_Event},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {0, nullptr},
};

}  // namespace

const OocClass mcopyoneApplication_Class = {&mcopyoneApplication_Class, &PanelApp_Class, kEvents,
                                            static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                            sizeof(mcopyoneApplication), "mcopyoneApplication"};

void* mcopyoneApplication_create(OocWord object, void* owner) {
    // An existing instance is returned whatever its state and owner, and the arguments are
    // ignored. The caller therefore has to check that it is ready and its own before starting it.
    if (g_instance) return g_instance;
    void* o = CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
    g_instance = static_cast<App*>(o);
    return o;
}

mcopyoneApplication* mcopyone_instance() { return g_instance; }
std::uint8_t mcopyone_last_list_choice() { return g_last_list_choice; }
void mcopyone_last_list_choice_set(std::uint8_t item) { g_last_list_choice = item; }
const ContactsFrameKind* mcopyone_kind() { return &kKind; }

// ---- The name's fitting and numbering ----

std::int16_t mcopyone_suffix_position(ucs2_char* name, std::uint8_t* name_max, bool field30, bool* changed) {
    const unsigned len = Len(name);
    const unsigned max = *name_max;
    std::int16_t pos;
    if (max == 0) return 0;
    if (len >= max) {
        if (!field30) {
            // The name fills the limit, so the suffix will overwrite its last character: with 14
            // of 14 characters the position is 13.
            pos = static_cast<std::int16_t>(max - 1);
        } else {
            if (changed) *changed = true;
            // With field30 and 14 of 14 characters the name is cut to 13, the suffix goes to index
            // 12 and the limit becomes 13.
            name[max - 1] = 0;
            pos = static_cast<std::int16_t>(max >= 2 ? max - 2 : 0);
            *name_max = static_cast<std::uint8_t>(max - 1);
        }
    } else {
        pos = static_cast<std::int16_t>(len);
        // The name already fills the lowered limit: 13 characters with a limit of 14 give position
        // 12. It is not cut, so `changed` stays as it was.
        if (field30 && len + 1 == max && len > 0) pos = static_cast<std::int16_t>(len - 1);
        if (field30) *name_max = static_cast<std::uint8_t>(max - 1);
    }
    return pos < 0 ? 0 : pos;
}

void mcopyone_suffix_advance(ucs2_char* name, std::int16_t* suffix_pos, std::uint16_t* base_len,
                             std::uint8_t name_max) {
    // Measured before the first suffix is written, so it is the length of the bare name; later
    // calls use it to tell the suffix from the name.
    if (*base_len == 0) *base_len = static_cast<std::uint16_t>(Len(name));
    std::int16_t sp = *suffix_pos;
    if (sp < 0) sp = 0;
    // Leaves room for the digit and the terminator behind it.
    if (sp >= static_cast<std::int16_t>(kMaxChars)) sp = static_cast<std::int16_t>(kMaxChars - 1);
    const auto put = [&](std::int16_t at, ucs2_char c, bool terminate) {
        if (at < 0 || at >= static_cast<std::int16_t>(kMaxChars)) return;
        name[at] = c;
        if (terminate) name[at + 1] = 0;
    };
    // First suffix behind a name with room: "Anna" at position 4 becomes "Anna1".
    if (name[sp] == 0) {
        put(sp, '1', true);
        *suffix_pos = sp;
        return;
    }
    std::int16_t pos, low, span;
    // The last digit is 9 and there is room, so the suffix may grow. `low` is the index just
    // before the suffix, at which the carry below stops; `span` is where the leading 1 goes,
    // counted from `low`.
    if (name[sp] == '9' && sp + 1 < name_max) {
        low = static_cast<std::int16_t>(*base_len - 1);
        ++sp;
        // Three digits are the most: "Anna109" becomes "Anna110", and "Anna999" carries through
        // all three and starts again at "Anna001".
        if (sp - low > 3) {
            --sp;
            pos = sp;
            low = static_cast<std::int16_t>(pos - 3);
            span = 3;
        } else if (sp - low == 3) {
            // Two digits grow just when both are 9: "Anna99" is made "Anna999" here and the carry
            // turns it into "Anna100". "Anna19" keeps its length and becomes "Anna20".
            if (sp - 2 >= 0 && name[sp - 2] == '9') {
                put(sp, '9', true);
                pos = sp;
                span = 1;
            } else {
                --sp;
                pos = sp;
                low = static_cast<std::int16_t>(pos - 2);
                span = 2;
            }
        } else {
            // One digit: "Anna9" is made "Anna99", both nines turn to 0 and the 1 goes to low + 1,
            // which gives "Anna10".
            put(sp, '9', true);
            pos = sp;
            span = 1;
        }
    } else {
        // No 9 to carry, or no room to grow: the digits eat into the name from the right. A full
        // name ending in "LM9" becomes "L10".
        pos = sp;
        low = static_cast<std::int16_t>(pos - 3);
        span = 3;
    }
    const auto at = [&](std::int16_t i) -> ucs2_char {
        const ucs2_char c = i >= 0 ? name[i] : 0;
        // A letter reads as 0, so a carry that reaches it replaces it with 1.
        return IsDigit(c) ? c : '0';
    };
    ucs2_char c = at(pos);
    while (c == '9' && pos > low) {
        put(pos, '0', false);
        --pos;
        c = at(pos);
    }
    if (pos <= low) {
        c = '0';
        pos = static_cast<std::int16_t>(low + span);
    }
    put(pos, static_cast<ucs2_char>(c + 1), false);
    *suffix_pos = sp;
}

// Cuts a name until it fits the SIM's alpha field and tells whether it was cut. `name_space`
// bounds names in other codings; with the default coding `name_max` alone decides.
bool mcopyone_fit_sim_name(ucs2_char* name, std::uint8_t name_space, std::uint8_t name_max, std::uint8_t* coding,
                           std::uint16_t* space) {
    bool cut = false;
    std::uint16_t diff = 0;
    std::uint8_t code = 0;
    int fits = gsm_alpha_id_space(name_space, name, &diff, &code);
    if (code != GSM_ALPHA_DEFAULT) {
        while (!fits) {
            unsigned len = Len(name);
            if (len == 0) break;
            // Removes half the excess, rounded down, but at least one character, so the loop ends:
            // an excess of 5 removes 2 and the rest is measured again. The coding is found anew
            // each time, as the cut may have removed the characters that called for it.
            const unsigned remove = diff < 2 ? 1 : diff / 2;
            len = remove >= len ? 0 : len - remove;
            name[len] = 0;
            cut = true;
            fits = gsm_alpha_id_space(name_space, name, &diff, &code);
        }
    } else if (Len(name) > name_max) {
        name[name_max] = 0;
        cut = true;
    }
    if (coding) *coding = code;
    if (space) *space = diff;
    return cut;
}

// ---- Reading the phonebook's replies ----

int mcopyone_reply_status(const std::uint8_t* payload) {
    Reply r;
    Parse(payload, &r);
    // -1 stands for an unreadable reply, so it cannot be mixed up with a status; 0 covers a reply
    // without a status.
    if (!r.parsed) return -1;
    return r.has_status ? r.status : 0;
}

bool mcopyone_reply_limits(const std::uint8_t* payload, std::uint8_t* name_max, std::uint8_t* number_max) {
    Reply r;
    Parse(payload, &r);
    bool limits = false;
    if (!r.tree) return false;
    for (kmf_sb_node* sb = kmf_sb_find_first(r.tree->first, PB_SB_FIELD_CAPABILITY); sb;
         sb = kmf_sb_find_next(sb, PB_SB_FIELD_CAPABILITY)) {
        const std::uint8_t* b = kmf_sb_bytes(sb);
        // The phonebook gives the size in bytes, two per character: 32 bytes are 16 characters.
        // The cap keeps the limit inside the text buffers.
        const std::uint16_t chars = pb_get16(b + PB_FCAP_MAX_SIZE) / 2;
        const std::uint8_t fitted = static_cast<std::uint8_t>(chars < kMaxChars ? chars : kMaxChars);
        if (b[PB_FCAP_TYPE] == PB_FT_NAME) *name_max = fitted, limits = true;
        if (b[PB_FCAP_TYPE] == PB_FT_NUMBER) *number_max = fitted, limits = true;
    }
    return limits;
}

kmf_sb_node* mcopyone_reply_entry(const std::uint8_t* payload) {
    Reply r;
    Parse(payload, &r);
    if (r.has_status) return nullptr;
    kmf_sb_node* record = RecordOf(&r);
    // The caller owns the copy and frees it; a status or a missing record gives null.
    return record ? kmf_sb_seq_copy(record) : nullptr;
}

// Decides from the search reply whether to write, to count the entry as there, or to try another
// name. The number is compared before the name.
McopyoneFound mcopyone_search_outcome(const std::uint8_t* payload, const ucs2_char* name, const ucs2_char* number) {
    Reply r;
    Parse(payload, &r);
    if (r.has_status) {
        // Nothing matched, so the name or number is free and can be written as it is. Other
        // statuses mean the search itself failed.
        if (r.status == PB_STATUS_NO_MORE || r.status == PB_STATUS_EMPTY) return MCOPYONE_FOUND_WRITE;
        return MCOPYONE_FOUND_FAILED;
    }
    kmf_sb_node* found = RecordOf(&r);
    if (!found) return MCOPYONE_FOUND_NONE;
    kmf_sb_node* fname = kmf_sb_find_first(kmf_sb_seq_first(found), PB_FT_NAME);
    kmf_sb_node* fnumber = kmf_sb_find_first(kmf_sb_seq_first(found), PB_FT_NUMBER);
    ucs2_char m[kUnits], num[kUnits];
    NameOf(fname, m);
    NumberOf(fnumber, num);
    const bool has_name = fname && m[0];
    const bool has_number = fnumber && num[0];
    if (has_number) {
        if (Same(num, number)) {
            if (has_name && Same(m, name)) return MCOPYONE_FOUND_THERE;
            if (!has_name && !name[0]) return MCOPYONE_FOUND_THERE;
            // Another name, or a nameless entry while this one has a name.
            return MCOPYONE_FOUND_WRITE;
        }
        // The entry found has another number. Under a different name, such as "Anna" when "Ann"
        // was wanted, it is no clash; under the same name the new entry needs a suffix.
        if (!has_name || !Same(m, name)) return MCOPYONE_FOUND_WRITE;
        return MCOPYONE_FOUND_RENAME;
    }
    // The entry found has no number. If the new one has none either it counts as already there,
    // otherwise it is written under a suffixed name.
    if (!number[0]) return MCOPYONE_FOUND_THERE;
    return MCOPYONE_FOUND_RENAME;
}
