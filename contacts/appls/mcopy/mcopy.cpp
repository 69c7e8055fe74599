// mcopyApplication: the copy menu's flows over the security server, the
// phonebook server, the options list, the confirmation query, the browser
// and the copy-one delegate.
#include "mcopy.h"

#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mea_deleg.h"
#include "mtc.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_protocol.h"
#include "sec_msg.h"
#include "sm_runtime.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_phonenum.h"
#include "wgt_label.h"

namespace {

using App = mcopyApplication;
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Internal events.
enum : std::uint16_t {
    kEvStart = 1,
    kEvNoteEnded = 2,
    kEvProperty = 3,
    kEvStatus = 4,
    kEvRead = 5,
    kEvSec = 6,
    kEvResultPanel = 7,
    kEvReserved = 0x846C,
    kEvReleased = 0x846B,
};

constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint16_t kRequesterKey = 1;
constexpr std::uint8_t kLightResource = 0x3A;
constexpr std::uint8_t kContentWait = 11, kContentList = 13, kContentProgress = 15, kContentResult = 3;

App g_block;
// True from mcopyApplication_create until mcopyApplication_forget; mcopyApplication_instance hands
// out g_block only in between.
bool g_made = false;

// A slot that already holds a block keeps it and only has it zeroed, so calling this again is how
// a flow resets its start parameters. Reuse is right only with the size the block was first made
// with. Callers must test the result, because the slot can stay null.
template <class T>
T* Alloc(T*& slot, std::uint32_t size = sizeof(T)) {
    if (!slot) SM_Alloc(&slot, size);
    if (slot) std::memset(slot, 0, size);
    return slot;
}
template <class T>
void Free(T*& p) {
    if (p) SM_Free(p);
    p = nullptr;
}

// Source and Target are opposites for the same code. Any code other than MCOPY_CODE_TO_PHONE is
// taken as a copy from the phone to the SIM.
std::uint8_t Source(std::uint16_t code) { return code == MCOPY_CODE_TO_PHONE ? PB_MEM_SIM : PB_MEM_PHONE; }
std::uint8_t Target(std::uint16_t code) { return code == MCOPY_CODE_TO_PHONE ? PB_MEM_PHONE : PB_MEM_SIM; }

// Takes over the node: it is freed whether or not the message could be built. A null node gives a
// null message, which ToPhonebook drops, so request makers need no checks of their own beyond
// filling the header.
std::uint8_t* Build(kmf_msg_node* n) {
    std::uint8_t* m = nullptr;
    const int built = n && kmf_msg_build(n, &m);
    if (n) kmf_msg_node_free(n);
    return built ? m : nullptr;
}
// Reservation, reads and release all carry this block with the same key, 1. The moving flag comes
// from copy_kind, which therefore must not change between Reserve and Release.
kmf_sb_node* RequesterSb(bool moving) {
    kmf_sb_node* sb = kmf_sb_new(PB_SB_RESERVATION_KEY);
    if (sb) {
        pb_put16(kmf_sb_bytes(sb) + PB_RKEY_KEY, kRequesterKey);
        kmf_sb_bytes(sb)[PB_RKEY_QUIET] = moving ? 1 : 0;
    }
    return sb;
}
void ToPhonebook(App* a, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
}
// The listed bytes lead the message and the rest stays zero. The list must not be longer than
// size, since the copy loop does not compare the two.
void ToMenu(App* a, std::initializer_list<std::uint8_t> bytes, std::uint32_t size) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    std::memset(m, 0, size);
    std::uint32_t i = 0;
    for (std::uint8_t b : bytes) m[i++] = b;
    CM_ComMgr_SendToResource(CFRAME_RES_MENU, a, m);
}
void MenuDone(App* a) { CFrame_MenuDone(a); }
void MenuOpen(App* a) {
    ToMenu(a, {0, 0x11, static_cast<std::uint8_t>(a->menu_code >> 8), static_cast<std::uint8_t>(a->menu_code), 0, 0x40},
           12);
}
void MenuNotify(App* a) {
    ToMenu(a, {0, 0x04, static_cast<std::uint8_t>(a->menu_code >> 8), static_cast<std::uint8_t>(a->menu_code)}, 4);
}

// ---- Replies ----

struct Reply : McopyReply {
    kmf_msg_node* tree = nullptr;
    ~Reply() {
        if (tree) kmf_msg_node_free(tree);
    }
};
void Parse(const std::uint8_t* p, Reply* r) { mcopy_reply_examine(p, r, &r->tree); }

// ---- Notes and panels ----

void NoteText(App* a, std::uint8_t state, char kind, std::uint16_t text) {
    if (!a->note_attrs) SM_Alloc(&a->note_attrs, 3 * sizeof(AttrWord));
    a->g.state = state;
    a->note_value = 0;
    if (!a->note_attrs) return;
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(mea_note_kind(kind)), ooc_ptr(a->note_attrs), 0);
}

// The waiting panels (while the memories' status is taken, after a list)
// and the progress panel give way to the next panel requested; the waiting
// panel after a one-by-one copy and the result panel are given up before
// another one opens.
bool Replaceable(std::uint8_t content) {
    return content == kContentWait || content == kContentList || content == kContentProgress;
}
// A replaceable panel is given up through a request, any other through a release. The difference
// comes from Opened, which marks the waiting and progress panels as replaceable.
void Close(App* a) {
    if (a->g.panel_state == SM_PANEL_OPEN_REPLACEABLE) GenApp_RequestPanel(&a->g, SM_REQUEST_GIVE_UP, 0, nullptr, 0);
    else GenApp_ReleasePanel(&a->g);
}
// Does nothing when the same content is already up or on its way. ReadNext relies on this: it asks
// for the progress panel for each entry, and a run of 200 entries must not open it 200 times. A
// panel that is closing does not count, so it is requested anew.
void Panel(App* a, std::uint8_t content, const PANEL_DEFINITION* d) {
    if (a->g.panel_owner == content && a->g.panel_state != SM_PANEL_NONE && a->g.panel_state != SM_PANEL_CLOSING)
        return;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, content, d, 0);
}
extern const PANEL_DEFINITION kResultPanel;

// ---- Steps ----

void IdleStep(App* a) {
    Free(a->note_attrs);
    a->g.state = MCOPY_IDLE;
    Close(a);
    a->menu_state = MCOPY_MENU_IDLE;
}
// MayOpen passes false because MenuOpen has just written to the menu itself. menu_state must be
// MCOPY_MENU_SUB here, or Message would ignore the direction the user picks next.
void SubMenuStep(App* a, bool notify = true) {
    if (notify) MenuNotify(a);
    a->g.state = MCOPY_SUB_MENU;
    a->menu_state = MCOPY_MENU_SUB;
}
// Everything a flow may hold, freed.
void Unwind(App* a) {
    while (a->g.stack && a->g.stack->depth) GenApp_Pop(&a->g);
    // The application stack is emptied first, because the delegates were started with pointers to
    // these blocks. Free and the tests below accept slots that are already empty, so unwinding
    // twice, or from a half-built flow, does no harm.
    Free(a->confirm_params);
    Free(a->options_params);
    Free(a->copy_result);
    Free(a->copy_request);
    Free(a->text_copied);
    Free(a->text_not_copied);
    Free(a->browse_params);
    if (a->entry_reply) kmf_sb_seq_free(a->entry_reply), a->entry_reply = nullptr;
    if (a->browse_position) os_block_dealloc(a->browse_position), a->browse_position = nullptr;
    a->confirm_deleg = a->copy_one_deleg = a->options_deleg = a->browser = nullptr;
}
void ToIdle(App* a) {
    Unwind(a);
    IdleStep(a);
}
// Unlike ToIdle this keeps the note attributes for the next note and leaves the application in the
// sub-menu, ready for another direction.
void ToSubMenu(App* a) {
    Unwind(a);
    Close(a);
    SubMenuStep(a);
}
// A dialog that cannot be made: note B 2231, then the sub-menu (or idle).
void Busy(App* a, bool to_idle) {
    SimTraceWrite("mcopy: a dialog could not be made, note 2231\n");
    // NoteEnded reads this when note 2231 ends: 1 goes to idle, 0 to the sub-menu. The value 2 is
    // used only on the release path, by EndWithoutResults and Released.
    a->busy_to_idle = to_idle ? 1 : 0;
    Close(a);
    NoteText(a, MCOPY_NOTE_BUSY, 'B', MCOPY_TXT_BUSY);
}

// ---- Entry check ----

void EntryCheck(App* a) {
    a->menu_code = MCOPY_CODE_TO_SIM;
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(sec_code_state_req));
    if (!m) return IdleStep(a);
    std::memset(m, 0, sizeof(sec_code_state_req));
    m[1] = SEC_CODE_STATE_REQ;
    m[2] = SEC_CODE_SECURITY;
    m[3] = 4;
    a->g.state = MCOPY_CODE_STATE;
    a->menu_state = MCOPY_MENU_FLOW;
    CM_ComMgr_SendToResource(CFRAME_RES_SECURITY, a, m);
}
void MayOpen(App* a) {
    MenuOpen(a);
    SubMenuStep(a, false);
}
// Serves two waits, told apart by the state: the answer on the code's state and the answer to the
// code entry. For the first, values 0 and 2 open the sub-menu at once and other values lead to the
// question which memory is in use. Replies with other ids are ignored and the wait goes on.
void SecReply(App* a, const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 2) return;
    std::memset(a->code_state_reply, 0, sizeof a->code_state_reply);
    std::memcpy(a->code_state_reply, p, n < 3 ? n : 3);
    const std::uint8_t id = p[1], value = n >= 3 ? p[2] : 0;
    if (a->g.state == MCOPY_CODE_STATE) {
        if (id == SEC_CODE_STATE_ERROR_RESP) return ToIdle(a);
        if (id != SEC_CODE_STATE_DONE_RESP) return;
        if (value == 0 || value == 2) return MayOpen(a);
        kmf_msg_node* q = kmf_msg_node_new(PB_PROPERTY_GET_REQ);
        if (q) q->header[PB_HDR_PROPERTY] = PB_SB_DEFAULT_MEMORY;
        a->g.state = MCOPY_CHECKING_MEMORY;
        return ToPhonebook(a, Build(q));
    }
    if (a->g.state == MCOPY_CODE_ENTRY) {
        if (id == SEC_CODE_GET_DONE_RESP) return MayOpen(a);
        if (id == SEC_CODE_GET_ERROR_RESP) {
            if (value == 15) MenuDone(a);
            return ToIdle(a);
        }
    }
}
// The code is asked for only when the phonebook names the SIM as its default memory; otherwise the
// sub-menu opens directly.
void PropertyReply(App* a, const std::uint8_t* p) {
    Reply r;
    Parse(p, &r);
    const std::uint8_t in_use = r.has_default_memory ? r.default_memory : 0;
    if (in_use != PB_MEM_SIM) return MayOpen(a);
    NoteText(a, MCOPY_NOTE_CODE, 'B', MCOPY_TXT_CODE);
}
// Either leaves the menu altogether (note value 1) or sends the code request and waits in
// MCOPY_CODE_ENTRY, where SecReply picks up the answer.
void CodeNoteEnded(App* a) {
    if (a->note_value == 1) {
        MenuDone(a);
        return ToIdle(a);
    }
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(sec_code_get_req));
    if (!m) return ToIdle(a);
    std::memset(m, 0, sizeof(sec_code_get_req));
    m[1] = SEC_CODE_GET_REQ;
    m[2] = SEC_CODE_SECURITY;
    a->g.state = MCOPY_CODE_ENTRY;
    CM_ComMgr_SendToResource(CFRAME_RES_SECURITY, a, m);
}

// ---- Direction and memory status ----

void StatusRequest(App* a, std::uint8_t memory, std::uint8_t byte2) {
    kmf_msg_node* n = kmf_msg_node_new(PB_MEMORY_STATUS_REQ);
    if (n) {
        n->header[2] = byte2;
        n->header[PB_HDR_MEMORY] = memory;
    }
    ToPhonebook(a, Build(n));
}
void ShowList(App* a);
void MethodStep(App* a);

std::uint16_t StatusText(std::uint8_t s) {
    switch (s) {
    case PB_STATUS_RESERVED: return MCOPY_TXT_BUSY;
    case 36: case 38: case 39: return MCOPY_TXT_NOT_PRESENT;
    case 37: return MCOPY_TXT_NOT_READY;
    default: return MCOPY_TXT_FAILED;
    }
}

// Starts a flow from a choice in the sub-menu. The SIM's status is always asked first and the
// phone's second, whatever the direction; request_count tells StatusBoth which of the two a reply
// belongs to. With byte4 equal to 2 no flow starts and the application goes idle.
void Direction(App* a, std::uint16_t code, std::uint8_t byte4) {
    a->menu_code = code;
    a->menu_byte = byte4;
    if (byte4 == 2) return IdleStep(a);
    a->request_count = 1;
    a->g.state = MCOPY_STATUS_BOTH;
    a->menu_state = MCOPY_MENU_FLOW;
    StatusRequest(a, PB_MEM_SIM, 0);
    Panel(a, kContentWait, &blank_deleg_panel);
}
void StatusFailure(App* a, std::uint16_t text) {
    Close(a);
    NoteText(a, MCOPY_NOTE_STATUS, 'B', text);
}
// Called once for each memory. The source must hold something and the target must have room, or a
// note ends the flow. Copying to the SIM with 250 of 250 used there, the first reply already gives
// the full note and the phone is never asked. Copying to the phone with 12 entries on the SIM, the
// first reply sets total_count to 12 and the second is checked for room.
void StatusBoth(App* a, const std::uint8_t* p) {
    Reply r;
    Parse(p, &r);
    a->copied_count = a->not_copied_count = 0;
    a->pass_position = 0;
    a->last_outcome = 7;
    if (r.has_status || !r.has_memory) return StatusFailure(a, StatusText(r.has_status ? r.status : 0));
    const std::uint8_t memory = a->request_count == 1 ? PB_MEM_SIM : PB_MEM_PHONE;
    if (memory == Source(a->menu_code)) {
        a->total_count = r.used;
        if (r.used == 0) return StatusFailure(a, MCOPY_TXT_EMPTY);
    } else if (r.used >= r.capacity) {
        return StatusFailure(a, MCOPY_TXT_FULL);
    }
    if (a->request_count == 1) {
        a->request_count = 2;
        return StatusRequest(a, PB_MEM_PHONE, 0);
    }
    a->request_count = 0;
    a->first_copy = 1;
    a->list_index = 0;
    // The source has just been counted, so ListGone may go straight to MethodStep. FirstListAgain
    // and ResultNotified set this to 1, since entries may have been moved away by then.
    a->recheck_source = 0;
    a->list_level = 0;
    if (!Alloc(a->confirm_params) || !Alloc(a->options_params)) return ToIdle(a);
    ShowList(a);
}

// ---- Options lists ----

void ShowList(App* a) {
    OptListDelegStart* o = Alloc(a->options_params);
    if (!o) return ToIdle(a);
    o->icons[0] = 1;
    o->icons[1] = 1;
    o->icons[2] = 1;
    o->texts[0] = TEXT_ID(MCOPY_TXT_SELECT);
    o->texts[1] = TEXT_ID(MCOPY_TXT_BACK);
    o->selected = a->list_index;
    if (a->list_level == 0) {
        o->title = TEXT_ID(MCOPY_TXT_METHOD);
        o->items[0] = TEXT_ID(MCOPY_TXT_ONE_BY_ONE);
        o->items[1] = TEXT_ID(MCOPY_TXT_ALL);
        o->count = 2;
        if (a->menu_code == MCOPY_CODE_TO_SIM) {
            o->items[2] = TEXT_ID(MCOPY_TXT_ALL_FIRST);
            o->count = 3;
        }
    } else {
        o->title = TEXT_ID(a->first_list_choice == 1 ? MCOPY_TXT_KEEP_TITLE_ONE : MCOPY_TXT_KEEP_TITLE_ALL);
        o->items[0] = TEXT_ID(MCOPY_TXT_KEEP);
        o->items[1] = TEXT_ID(MCOPY_TXT_MOVE);
        o->count = 2;
    }
    a->options_deleg = opt_delegApplication_create(0, a);
    if (!a->options_deleg) return Busy(a, false);
    // The state has to be MCOPY_IN_LIST before the start message goes out, as Dispatch drops list
    // events in any other state.
    a->g.state = MCOPY_IN_LIST;
    Close(a);
    ooc_send(a->options_deleg, OPT_DELEG_START, ooc_ptr(o), 0, 0);
}
// Only records the answer: 4 an item chosen, 5 back, 6 the key that leaves the menu. Nothing is
// acted on until OPT_DELEG_GONE arrives and ListGone runs; meanwhile the waiting panel fills the
// gap. Only a choice changes list_index, so back keeps the old selection.
void ListResult(App* a, std::uint8_t outcome, OocWord index) {
    if (outcome == 4) a->list_index = static_cast<std::uint8_t>(index);
    a->list_outcome = outcome;
    a->g.state = MCOPY_LIST_GONE;
    Panel(a, kContentList, &blank_deleg_panel);
}
void Confirm(App* a);
void ListGone(App* a) {
    a->options_deleg = nullptr;
    if (a->list_outcome == 6) {
        MenuDone(a);
        return ToIdle(a);
    }
    // On the first list, back leaves for the sub-menu. After a choice the source is counted again
    // when recheck_source asks for it, and StatusSource then continues with MethodStep; list_index
    // must survive that round trip, as it holds the method chosen.
    if (a->list_level == 0) {
        if (a->list_outcome == 5) return ToSubMenu(a);
        if (a->recheck_source) {
            a->g.state = MCOPY_STATUS_SOURCE;
            return StatusRequest(a, Source(a->saved_menu_code), 0);
        }
        return MethodStep(a);
    }
    if (a->list_outcome == 5) {
        a->list_index = static_cast<std::uint8_t>(a->first_list_choice - 1);
        a->list_level = 0;
        a->menu_code = a->saved_menu_code;
        return ShowList(a);
    }
    a->copy_kind = a->list_index == 0 ? MCOPY_KEEP : MCOPY_MOVE;
    Confirm(a);
}

// ---- Copy-one delegate ----

// The delegate, when it is free for this application: made (or given) in
// Ready and owned by it.
void* CopyOne(App* a) {
    void* d = mcopyoneApplication_create(0, a);
    mcopyoneApplication* one = mcopyone_instance();
    if (!d || one != d || one->g.state != MCOPYONE_READY || one->g.owner != a) {
        SimTraceWrite("mcopy: the copy-one delegate works for another owner\n");
        return nullptr;
    }
    return d;
}

// ---- One by one ----

void Browse(App* a) {
    MbrListStart* s = Alloc(a->browse_params);
    if (!s) return ToIdle(a);
    s->memory = Source(a->menu_code);
    s->order = 1;
    s->title = reinterpret_cast<std::uintptr_t>(TEXT_ID(MCOPY_TXT_BROWSE_TITLE));
    s->label_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(MCOPY_TXT_BROWSE_SELECT));
    s->label_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(MCOPY_TXT_BACK));
    s->start_location = -1;
    // From the second pass on, the browser reopens where the user was. position_variant is 1 only
    // when the last entry was copied or moved (last_outcome 8); after a failure (7) it stays 0.
    if (a->pass_position == 1) {
        s->position = a->browse_position;
        s->position_variant = a->last_outcome == 8 ? 1 : 0;
    }
    a->browser = mbrApplication_create(0, a);
    if (!a->browser) {
        Free(a->browse_params);
        return Busy(a, false);
    }
    a->browse_position = nullptr;  // the browser's until it reports
    a->g.state = MCOPY_BROWSING;
    ooc_send(a->browser, MBR_START_LIST, ooc_ptr(s), 0, 0);
}
// Frees the result with everything still hanging on it. A caller that wants to keep the position
// must take the pointer and null it in the result first, as BrowseDone does.
void FreeBrowseResult(MbrResult* r) {
    if (!r) return;
    if (r->entry) kmf_sb_seq_free(r->entry);
    if (r->position) os_block_dealloc(r->position);
    os_block_dealloc(r);
}
// Reached when the user backs out of the browser. The copy blocks are freed because MethodStep
// makes them again for one by one and RunBegin for a full run, while the list parameters, freed on
// the way to the browser, are made anew.
void FirstListAgain(App* a) {
    Free(a->copy_result);
    Free(a->copy_request);
    Close(a);
    a->list_index = 0;
    a->list_level = 0;
    a->recheck_source = 1;
    a->menu_code = a->saved_menu_code;
    if (!Alloc(a->confirm_params) || !Alloc(a->options_params)) return ToIdle(a);
    ShowList(a);
}
// Takes over the browser's result and turns it into a start message for the copy delegate.
// Everything needed from the result is read before it is freed. Kinds 0 and 2 mean an entry was
// chosen, 1 that the user went back to the lists; anything else, or a failure, leaves the menu.
void BrowseDone(App* a, MbrResult* r) {
    a->browser = nullptr;
    Free(a->browse_params);
    if (!r) return ToIdle(a);
    McopyoneStart* c = a->copy_request;
    *c = McopyoneStart{};
    // first_copy is cleared only after a successful copy (StatusAfterCopy), so the delegate gets
    // MCOPYONE_ASK until one entry has gone through and MCOPYONE_ASK_AGAIN after that.
    c->mode = a->first_copy ? MCOPYONE_ASK : MCOPYONE_ASK_AGAIN;
    c->source_memory = Source(a->menu_code);
    c->location = static_cast<std::uint16_t>(r->entry_location);
    c->target_memory = Target(a->menu_code);
    c->no_code_check = 1;
    const bool chosen = r->failed == 0 && (r->kind == 0 || r->kind == 2);
    const bool left = r->failed == 0 && r->kind == 1;
    if (chosen) {
        if (a->browse_position) os_block_dealloc(a->browse_position);
        a->browse_position = r->position;
        r->position = nullptr;
    }
    FreeBrowseResult(r);
    if (left) return FirstListAgain(a);
    if (!chosen) {
        MenuDone(a);
        return ToIdle(a);
    }
    a->copy_one_deleg = CopyOne(a);
    if (!a->copy_one_deleg) return Busy(a, false);
    a->g.state = MCOPY_COPYING_ONE;
    ooc_send(a->copy_one_deleg, MCOPYONE_START, ooc_ptr(c), 0, 0);
}
// The outcome is not shown yet: the source is counted first, because moving its last entry calls
// for a different ending than returning to the browser.
void CopyOneDone(App* a) {
    a->g.state = MCOPY_STATUS_AFTER_COPY;
    StatusRequest(a, Source(a->menu_code), a->menu_code == MCOPY_CODE_TO_SIM ? 2 : 1);
    Panel(a, MCOPY_STATUS_AFTER_COPY, &blank_deleg_panel);
}
void StatusAfterCopy(App* a, const std::uint8_t* p) {
    Reply r;
    Parse(p, &r);
    Close(a);
    // With nothing left in the source the remembered browser position is useless and is freed. Two
    // notes follow: this one about the move, then, through empty_notes in NoteEnded, the one
    // saying the memory is empty, and after that the sub-menu.
    if (r.has_status || !r.has_memory || r.used == 0) {
        if (a->browse_position) os_block_dealloc(a->browse_position), a->browse_position = nullptr;
        a->empty_notes = 1;
        return NoteText(a, MCOPY_NOTE_EMPTY, 'A',
                        a->copy_result->status == MCOPYONE_COPIED_CHANGED ? MCOPY_TXT_MOVED_CHANGED : MCOPY_TXT_MOVED);
    }
    a->total_count = r.used;
    // From here on Browse resumes at the remembered position. Outcomes with a note get back to
    // Browse when the note ends; the default case goes there at once.
    a->pass_position = 1;
    const bool kept = a->copy_mode == MCOPYONE_COPY;
    switch (a->copy_result->status) {
    case MCOPYONE_COPIED:
        a->last_outcome = 8;
        a->first_copy = 0;
        return NoteText(a, MCOPY_NOTE_AFTER_COPY, 'A', kept ? MCOPY_TXT_DONE_COPY : MCOPY_TXT_MOVED);
    case MCOPYONE_COPIED_CHANGED:
        a->last_outcome = 8;
        a->first_copy = 0;
        return NoteText(a, MCOPY_NOTE_AFTER_COPY, 'A', kept ? MCOPY_TXT_DONE_CHANGED : MCOPY_TXT_MOVED_CHANGED);
    case MCOPYONE_NOT_COPIED:
        a->last_outcome = 7;
        return NoteText(a, MCOPY_NOTE_AFTER_COPY, 'B', kept ? MCOPY_TXT_NOT_COPIED_1 : MCOPY_TXT_NOT_MOVED_1);
    case MCOPYONE_FULL:
        a->last_outcome = 7;
        return ToSubMenu(a);
    case MCOPYONE_EXIT:
        MenuDone(a);
        return ToIdle(a);
    default:
        a->last_outcome = 7;
        return Browse(a);
    }
}

// ---- Confirmation, reserving, releasing ----

void Confirm(App* a) {
    ConfqDelegStart* q = Alloc(a->confirm_params);
    if (!q) return ToIdle(a);
    q->message = TEXT_ID(a->copy_kind == MCOPY_KEEP ? MCOPY_TXT_ASK_KEEP : MCOPY_TXT_ASK_MOVE);
    q->first = TEXT_ID(MCOPY_TXT_YES);
    q->second = TEXT_ID(MCOPY_TXT_BACK);
    a->confirm_deleg = confq_delegApplication_create(0, a);
    if (!a->confirm_deleg) return Busy(a, false);
    a->g.state = MCOPY_CONFIRMING;
    ooc_send(a->confirm_deleg, CONFQ_DELEG_START, ooc_ptr(q), 0, 0);
}
void LockRequest(App* a, std::uint8_t id, std::uint8_t memory) {
    kmf_msg_node* n = kmf_msg_node_new(id);
    if (n) {
        n->header[PB_HDR_MEMORY] = memory;
        kmf_sb_append(n, RequesterSb(a->copy_kind == MCOPY_MOVE));
    }
    ToPhonebook(a, Build(n));
}
// Both memories are reserved before the first read, one after the other: this sends the SIM's
// request and LockStep the phone's once the first reply is in.
void Reserve(App* a) {
    a->request_count = 1;
    a->g.state = MCOPY_RESERVING;
    LockRequest(a, PB_MEMORY_RESERVE_REQ, PB_MEM_SIM);
}
// Tells Released what to do once both memories are given back: true shows the counts, false leaves
// or shows the busy note. Every caller of Release sets it just before the call, since the value
// from the previous run is still there.
bool g_after_release_results = false;
void Release(App* a) {
    a->request_count = 1;
    a->g.state = MCOPY_RELEASING;
    LockRequest(a, PB_MEMORY_RELEASE_REQ, PB_MEM_SIM);
}
void Answer(App* a, OocWord answer) {
    a->confirm_deleg = nullptr;
    if (answer == CONFQ_ANSWER_YES) {
        Free(a->confirm_params);
        Free(a->options_params);
        return Reserve(a);
    }
    if (answer == CONFQ_END_KEY) {
        MenuDone(a);
        return ToIdle(a);
    }
    ShowList(a);
}

// ---- Copy all ----

void ReadNext(App* a);
// Starts the loop over the source: ReadNext asks for an entry, ReadReply hands it to the delegate,
// NextDone counts it and calls ReadNext again. Both locations start at -1, meaning none yet.
// run_mode must be MCOPY_RUN_ON, as Notified accepts stop and cancel only then.
void RunBegin(App* a) {
    if (!Alloc(a->copy_request) || !Alloc(a->copy_result)) return ToIdle(a);
    a->last_location = -1;
    a->kept_location = -1;
    a->run_mode = MCOPY_RUN_ON;
    a->keepalive_count = a->processed_count = a->copied_count = a->not_copied_count = 0;
    a->request_count = 0;
    a->stopped_full = 0;
    // Text and image are chosen before ReadNext requests the progress panel, because Fill reads
    // them when that panel opens.
    a->progress_text = a->copy_kind == MCOPY_KEEP ? MCOPY_TXT_COPYING : MCOPY_TXT_MOVING;
    a->progress_image = a->menu_code == MCOPY_CODE_TO_PHONE ? MCOPY_IMAGE_FROM_SIM : MCOPY_IMAGE_FROM_PHONE;
    ReadNext(a);
}
void ReadNext(App* a) {
    a->g.state = MCOPY_READING;
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    if (n) {
        std::uint8_t mode = 2;
        std::int32_t at = -1;
        if (a->last_location >= 0) {
            const bool moving = a->copy_kind == MCOPY_MOVE;
            // When moving, an entry that could not be transferred stays in the source, and reading
            // continues from it. If location 5 stays behind, kept_location becomes 5 and further
            // reads use mode 4 at 5, even after 9 has been moved, because 9 may no longer exist as
            // a starting point. When copying, kept_location stays -1 and each read starts from the
            // last location.
            if (moving && a->copy_result->not_transferred) a->kept_location = a->last_location;
            if (a->kept_location >= 0) mode = 4, at = a->kept_location;
            else if (moving) mode = 2, at = a->last_location;
            else mode = 4, at = a->last_location;
        }
        n->header[PB_READ_HDR_WALK_MODE] = mode;
        n->header[PB_READ_HDR_ORDER_KIND] = 1;
        n->header[PB_READ_HDR_WANTED] = 1;
        n->header[PB_READ_HDR_MEMORY] = Source(a->menu_code);
        pb_put16(n->header + PB_READ_HDR_LOCATION, at < 0 ? PB_LOCATION_ANY : static_cast<std::uint16_t>(at));
        kmf_sb_append(n, RequesterSb(a->copy_kind == MCOPY_MOVE));
    }
    ToPhonebook(a, Build(n));
    Panel(a, kContentProgress, &mea_wait_panel);
}
void EndWithResults(App* a);
void EndWithoutResults(App* a);
// Whatever was not copied counts as not copied, including entries never reached: 10 in total with
// 4 copied gives 6. The comparison keeps the unsigned subtraction from wrapping when more were
// copied than had been counted.
void StopCounts(App* a) {
    a->not_copied_count = a->copied_count > a->total_count ? 0 : static_cast<std::uint16_t>(a->total_count - a->copied_count);
}
void ReadReply(App* a, const std::uint8_t* p) {
    Reply r;
    Parse(p, &r);
    // A status instead of a record means there is nothing more to read. With copies made, it ends
    // the run with the counts; with none, there is nothing to report and the run ends without the
    // result panel.
    if (r.has_status) {
        if (a->copied_count == 0) return EndWithoutResults(a);
        StopCounts(a);
        return EndWithResults(a);
    }
    kmf_sb_node* record = r.tree ? kmf_sb_find(r.tree, PB_SB_RECORD, nullptr) : nullptr;
    if (!record) return EndWithoutResults(a);
    const std::uint16_t location = r.location;
    if (a->last_location < 0) {
        a->first_location = location;
    } else if (location == a->first_location || (a->kept_location >= 0 && location <= a->kept_location)) {
        StopCounts(a);
        return EndWithResults(a);
    }
    a->last_location = location;
    // The record belongs to the parsed tree, which is freed on return, while the delegate works on
    // after that. The copy is freed in NextDone, or in Unwind when the flow is cut short.
    a->entry_reply = kmf_sb_seq_copy(record);
    McopyoneStart* c = a->copy_request;
    *c = McopyoneStart{};
    c->mode = a->copy_kind == MCOPY_KEEP ? MCOPYONE_COPY : MCOPYONE_MOVE;
    c->entry = a->entry_reply;
    c->target_memory = Target(a->menu_code);
    c->quiet = 1;
    // Set only for the third item of the method list, which MethodStep stores as choice 2.
    c->first_number_only = a->first_list_choice == 2 ? 1 : 0;
    c->no_code_check = 1;
    a->copy_one_deleg = CopyOne(a);
    if (!a->copy_one_deleg) {
        // The run cannot go on: the memories are given back first.
        kmf_sb_seq_free(a->entry_reply);
        a->entry_reply = nullptr;
        a->run_mode = MCOPY_RUN_DONE;
        // With busy_to_idle at 0 and no results to show, Released ends in the busy note and then
        // the sub-menu, once both memories are free.
        g_after_release_results = false;
        a->busy_to_idle = 0;
        return Release(a);
    }
    a->g.state = MCOPY_COPYING_NEXT;
    ooc_send(a->copy_one_deleg, MCOPYONE_START, ooc_ptr(c), 0, 0);
}
void NextDone(App* a) {
    a->copy_one_deleg = nullptr;
    if (a->entry_reply) kmf_sb_seq_free(a->entry_reply), a->entry_reply = nullptr;
    // A cancel takes effect here, between two entries, so the delegate is never interrupted. The
    // entry just finished is not counted, as no result is shown.
    if (a->run_mode == MCOPY_RUN_CANCEL) return EndWithoutResults(a);
    const McopyoneResult& r = *a->copy_result;
    ++a->processed_count;
    // One entry can raise both counts when part of it was written and part was not. StopCounts
    // replaces the second count at the end of a run.
    if (r.written) ++a->copied_count;
    if (r.not_written || r.status == MCOPYONE_NOT_COPIED) ++a->not_copied_count;
    // 0x24 to 0x27 are 36 to 39, the phonebook statuses StatusText also singles out. They end the
    // run, since further entries would meet the same condition.
    const bool phonebook_failure = r.status >= 0x24 && r.status <= 0x27;
    // The idle task's keep-alive every 30 entries handled, the last of a
    // run among them.
    if (++a->keepalive_count >= MCOPY_KEEPALIVE_EVERY) {
        a->keepalive_count = 0;
        ++a->keepalives;
        mtc_idle_task_alive_set();
    }
    // The count limit applies only to copying, where the source keeps its size: with 12 entries
    // the run ends after the twelfth without another read. When moving, the source shrinks and the
    // end is found in ReadReply.
    if (a->run_mode == MCOPY_RUN_STOP || r.status == MCOPYONE_FULL || phonebook_failure ||
        (a->copy_kind == MCOPY_KEEP && a->processed_count >= a->total_count)) {
        StopCounts(a);
        // r refers to the result block, which EndWithResults frees, so the status has to be looked
        // at before that call.
        if (r.status == MCOPYONE_FULL) a->stopped_full = 1;
        return EndWithResults(a);
    }
    ReadNext(a);
}
void Light(App* a) {
    std::uint8_t* m = CM_KMFMes_Alloc(12);
    if (!m) return;
    const std::uint8_t bytes[12] = {0, 5, 3, 1, 0, 0, 0, 1, 5, 4, 1, 15};
    std::memcpy(m, bytes, sizeof bytes);
    CM_ComMgr_SendToResource(kLightResource, a, m);
}
// Requests the panel directly rather than through Panel, which would do nothing while the result
// content is still up; ResultNotified needs it opened anew.
void ShowResult(App* a) {
    a->g.state = MCOPY_RESULT;
    ++a->result_panels;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentResult, &kResultPanel, 0);
}
// The text buffers are made before the release is sent because Summary writes into them as soon as
// the second memory is free.
void EndWithResults(App* a) {
    Free(a->copy_request);
    Free(a->copy_result);
    if (!Alloc(a->text_copied, MCOPY_TEXT_UNITS * sizeof(ucs2_char)) ||
        !Alloc(a->text_not_copied, MCOPY_TEXT_UNITS * sizeof(ucs2_char)))
        return ToIdle(a);
    g_after_release_results = true;
    Release(a);
}
void EndWithoutResults(App* a) {
    Free(a->copy_request);
    Free(a->copy_result);
    Close(a);
    g_after_release_results = false;
    // With no results to show, 2 makes Released leave the menu and go idle without a note.
    a->busy_to_idle = 2;
    Release(a);
}
void Summary(App* a) {
    a->keepalive_count = 0;
    mcopy_result_lines(a->copied_count, a->not_copied_count, a->copy_kind == MCOPY_MOVE, a->text_copied,
                       a->text_not_copied, &a->result_line1, &a->result_line2);
    // The counts are cleared for the next run, so what the panel shows is kept apart in the shown
    // fields. The lines point into the two text buffers, which must live as long as the panel.
    a->shown_copied = a->copied_count;
    a->shown_not_copied = a->not_copied_count;
    a->copied_count = a->not_copied_count = 0;
    a->run_mode = MCOPY_RUN_DONE;
    Light(a);
    ShowResult(a);
}
void Released(App* a) {
    if (g_after_release_results) return Summary(a);
    if (a->busy_to_idle == 2) {
        MenuDone(a);
        return ToIdle(a);
    }
    Busy(a, false);
}
// Reserving and releasing share this step. request_count 1 means the SIM has answered, so the
// phone is asked next; at 2 both are done and either the run starts or its ending is chosen. The
// count is set back to 0 for the next use.
void LockStep(App* a, bool reserving) {
    if (a->request_count == 1) {
        a->request_count = 2;
        return LockRequest(a, reserving ? PB_MEMORY_RESERVE_REQ : PB_MEMORY_RELEASE_REQ, PB_MEM_PHONE);
    }
    a->request_count = 0;
    if (reserving) return RunBegin(a);
    Released(a);
}

// ---- Result panel ----

void ResultNotified(App* a, std::uint16_t code) {
    if (code == MCOPY_RESULT_NTF_AGAIN) {
        GenApp_ReleasePanel(&a->g);
        return ShowResult(a);
    }
    // The panel goes before the texts it displays are freed, and the line pointers are cleared
    // because they point into those buffers.
    GenApp_ReleasePanel(&a->g);
    Free(a->text_copied);
    Free(a->text_not_copied);
    a->result_line1 = a->result_line2 = nullptr;
    if (code == MCOPY_RESULT_NTF_LEAVE) {
        MenuDone(a);
        return ToIdle(a);
    }
    // A run stopped by a full target returns to the sub-menu, as another copy in the same
    // direction could not succeed. Otherwise the method list comes back with the source due to be
    // counted again.
    if (a->stopped_full) return ToSubMenu(a);
    Close(a);
    a->list_level = 0;
    a->recheck_source = 1;
    a->menu_code = a->saved_menu_code;
    if (!Alloc(a->confirm_params) || !Alloc(a->options_params)) return ToIdle(a);
    a->list_index = static_cast<std::uint8_t>(a->first_list_choice ? a->first_list_choice : 0);
    ShowList(a);
}

// ---- Method ----

void MethodStep(App* a) {
    a->saved_menu_code = a->menu_code;
    const std::uint8_t item = a->list_index;
    a->list_index = 0;
    if (item == 0) {
        Free(a->confirm_params);
        Free(a->options_params);
        if (!Alloc(a->copy_result) || !Alloc(a->copy_request)) return ToIdle(a);
        Close(a);
        return Browse(a);
    }
    a->first_list_choice = item == 2 ? 2 : 1;
    if (item == 2) a->menu_code = MCOPY_CODE_TO_SIM;
    a->list_level = 1;
    // The delegate's remembered choice is used as the preselected item only if it is 0 or 1, since
    // the second list has just two entries.
    a->list_index = mcopyone_last_list_choice() <= 1 ? mcopyone_last_list_choice() : 0;
    ShowList(a);
}
// Counts the source again after an earlier copy, so that an emptied memory ends in a note rather
// than a run over nothing. If entries remain, total_count is refreshed, and the copying run's stop
// condition depends on it.
void StatusSource(App* a, const std::uint8_t* p) {
    Reply r;
    Parse(p, &r);
    if (r.has_status || !r.has_memory || r.used == 0) {
        if (!r.has_status) a->total_count = 0;
        Close(a);
        return NoteText(a, MCOPY_NOTE_CHECK, 'B', r.has_status || !r.has_memory ? MCOPY_TXT_FAILED : MCOPY_TXT_EMPTY);
    }
    a->total_count = r.used;
    MethodStep(a);
}

// ---- Notes ----

void NoteEnded(App* a) {
    const bool leave = a->note_value == 1;
    switch (a->g.state) {
    case MCOPY_NOTE_CODE: return CodeNoteEnded(a);
    case MCOPY_NOTE_STATUS:
    case MCOPY_NOTE_CHECK:
        if (leave) {
            MenuDone(a);
            return ToIdle(a);
        }
        return ToSubMenu(a);
    case MCOPY_NOTE_BUSY:
        if (leave || a->busy_to_idle == 1) {
            if (leave) MenuDone(a);
            return ToIdle(a);
        }
        return ToSubMenu(a);
    case MCOPY_NOTE_AFTER_COPY:
        if (leave) {
            MenuDone(a);
            return ToIdle(a);
        }
        return Browse(a);
    case MCOPY_NOTE_EMPTY:
        if (leave) {
            MenuDone(a);
            return ToIdle(a);
        }
        // Alternates the two notes of an emptied memory: at 1 the second note is shown and the
        // value becomes 2, so the next end goes on to the sub-menu. Without the change the same
        // note would come up forever.
        if (a->empty_notes == 1) {
            a->empty_notes = 2;
            return NoteText(a, MCOPY_NOTE_EMPTY, 'B', MCOPY_TXT_EMPTY);
        }
        return ToSubMenu(a);
    default: return;
    }
}

// ---- The dispatcher ----

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    App* a = Self(g);
    const auto* p = ooc_as<const std::uint8_t>(x1);
    switch (event) {
    case kEvStart: return IdleStep(a);
    case kEvNoteEnded: a->note_value = static_cast<std::uint8_t>(x1); return NoteEnded(a);
    case kEvSec:
        if (g->state == MCOPY_CODE_STATE || g->state == MCOPY_CODE_ENTRY) SecReply(a, p, static_cast<std::uint32_t>(x2));
        return;
    case kEvProperty: return PropertyReply(a, p);
    case kEvStatus:
        if (g->state == MCOPY_STATUS_BOTH) return StatusBoth(a, p);
        if (g->state == MCOPY_STATUS_SOURCE) return StatusSource(a, p);
        if (g->state == MCOPY_STATUS_AFTER_COPY) return StatusAfterCopy(a, p);
        return;
    case kEvRead: return ReadReply(a, p);
    case kEvReserved:
        if (g->state == MCOPY_RESERVING) LockStep(a, true);
        return;
    case kEvReleased:
        if (g->state == MCOPY_RELEASING) LockStep(a, false);
        return;
    case kEvResultPanel:
        if (g->state == MCOPY_RESULT) ResultNotified(a, static_cast<std::uint16_t>(x1));
        return;
    case CONFQ_DELEG_ANSWER:
        if (g->state == MCOPY_CONFIRMING) Answer(a, x1);
        return;
    case MCOPYONE_RESULT:
        if (g->state != MCOPY_COPYING_NEXT && g->state != MCOPY_COPYING_ONE) return;
        // The result is copied into the application's own block before the next step, because
        // NextDone and StatusAfterCopy read it from there, the latter only after a further
        // phonebook reply.
        if (a->copy_result && x1) *a->copy_result = *ooc_as<const McopyoneResult>(x1);
        a->copy_mode = static_cast<std::uint8_t>(x2);
        if (g->state == MCOPY_COPYING_NEXT) return NextDone(a);
        a->copy_one_deleg = nullptr;
        return CopyOneDone(a);
    case MBR_RESULT:
        if (g->state == MCOPY_BROWSING) return BrowseDone(a, ooc_as<MbrResult>(x1));
        // A browser result that arrives when nobody waits for it still has to be freed here, as
        // its entry and position come along with it.
        return FreeBrowseResult(ooc_as<MbrResult>(x1));
    case OPT_DELEG_CHOSEN:
        if (g->state == MCOPY_IN_LIST) ListResult(a, 4, x1);
        return;
    case OPT_DELEG_BACK:
        if (g->state == MCOPY_IN_LIST) ListResult(a, 5, 0);
        return;
    case OPT_DELEG_KEY:
        if (g->state == MCOPY_IN_LIST) ListResult(a, 6, 0);
        return;
    case OPT_DELEG_GONE:
        if (g->state == MCOPY_LIST_GONE) ListGone(a);
        return;
    case CFRAME_MENU_OBSERVED: {
        const auto* m = ooc_as<const std::uint8_t>(x2);
        if (a->menu_state == MCOPY_MENU_SUB && m && m[5] == 8) {
            a->menu_code = static_cast<std::uint16_t>(x1);
            IdleStep(a);
        }
        return;
    }
    default: return;
    }
}

// Menu activations and the servers' replies.
void Message(GenApp* g, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    App* a = Self(g);
    if (!p || n < 2) return;
    // The key holds the sender in its high byte and the message id in its low byte: 0x1234 is id
    // 0x34 from resource 0x12.
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8), id = static_cast<std::uint8_t>(key);
    if (key == CFRAME_KEY_MENU_ACTIVATION) {
        if (n < 5) return;
        const auto code = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        if (code == MCOPY_CODE_COPY) {
            // The copy item counts only while idle, and a direction only in the sub-menu. During a
            // flow menu_state is MCOPY_MENU_FLOW, so a second activation cannot start another flow
            // on the same block.
            if (a->menu_state == MCOPY_MENU_IDLE && p[4] == 1) EntryCheck(a);
            return;
        }
        if (a->menu_state == MCOPY_MENU_SUB) Direction(a, code, p[4]);
        return;
    }
    if (resource == CFRAME_RES_SECURITY) return GenApp_Dispatch(g, kEvSec, ooc_ptr(p), n);
    if (resource != CFRAME_RES_PHONEBOOK) return;
    switch (id) {
    case PB_MEMORY_RESERVE_RESP: ooc_send(a, kEvReserved, 0, 0, 0); return;
    case PB_MEMORY_RELEASE_RESP: ooc_send(a, kEvReleased, 0, 0, 0); return;
    case PB_PROPERTY_GET_RESP:
        if (g->state == MCOPY_CHECKING_MEMORY) GenApp_Dispatch(g, kEvProperty, ooc_ptr(p), n);
        return;
    case PB_MEMORY_STATUS_RESP: GenApp_Dispatch(g, kEvStatus, ooc_ptr(p), n); return;
    case PB_READ_RESP:
        if (g->state == MCOPY_READING) GenApp_Dispatch(g, kEvRead, ooc_ptr(p), n);
        return;
    default: return;
    }
}

// Sends the contents once a panel is up; the blank waiting panels need none. The second result
// line may be null, as mcopy_result_lines sets it only when both counts are above zero, and an
// empty string is sent in its place.
void Fill(GenApp* g, std::uint8_t content) {
    App* a = Self(g);
    if (content == kContentProgress) {
        ooc_send(a, PANELAPP_COMMAND, MEA_WAIT_CMD_KEY, ooc_ptr(TEXT_ID(MCOPY_TXT_STOP)), 0);
        PanelApp_SendPanelCommand(a, MEA_WAIT_CMD_ANIMATION, a->progress_image, 0, 0);
        PanelApp_SendPanelCommand(a, MEA_WAIT_CMD_TEXT, ooc_ptr(TEXT_ID(a->progress_text)), 0, 0);
    } else if (content == kContentResult) {
        PanelApp_SendPanelCommand(a, MCOPY_RESULT_CMD_LINE1, ooc_ptr(a->result_line1), 0, 0);
        static const ucs2_char none[] = {0};
        PanelApp_SendPanelCommand(a, MCOPY_RESULT_CMD_LINE2, ooc_ptr(a->result_line2 ? a->result_line2 : none), 0, 0);
    }
}

// Binds the class to its handlers: Dispatch for events, Fill for opened panels, Message for
// incoming messages, and kEvStart as the start event that brings the application to idle. Panels
// open as releasable unless Opened changes that.
const ContactsFrameKind kKind = {
    {&mcopyApplication_Class, nullptr, offsetof(mcopyApplication, stack), 4, false, nullptr, 0,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, nullptr, nullptr, nullptr},
    nullptr, kEvStart, Message};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    auto* a = static_cast<App*>(o);
    const auto c = static_cast<std::uint16_t>(code);
    switch (c) {
    case kNoteEnded:
        switch (a->g.state) {
        case MCOPY_NOTE_AFTER_COPY: case MCOPY_NOTE_EMPTY: case MCOPY_NOTE_STATUS: case MCOPY_NOTE_CHECK:
        case MCOPY_NOTE_CODE: case MCOPY_NOTE_BUSY:
            // A 1 in either value is passed on as 1, which NoteEnded takes as leaving the menu;
            // anything else becomes 0 and the flow goes on.
            GenApp_Dispatch(&a->g, kEvNoteEnded, v1 == 1 || v2 == 1 ? 1 : 0);
            return 0;
        default: break;
        }
        break;
    case MCOPY_RESULT_NTF_CONTINUE: case MCOPY_RESULT_NTF_AGAIN: case MCOPY_RESULT_NTF_LEAVE:
        if (a->g.state == MCOPY_RESULT) {
            GenApp_Dispatch(&a->g, kEvResultPanel, c);
            return 0;
        }
        break;
    case MCOPY_PROGRESS_NTF_CANCEL:
        // Only a flag is set; NextDone acts on it when the current entry is finished. The first
        // request wins: after a stop, a cancel no longer changes the mode. Cancel drops the
        // counts, stop shows them.
        if (a->run_mode == MCOPY_RUN_ON) a->run_mode = MCOPY_RUN_CANCEL;
        return 0;
    case MCOPY_PROGRESS_NTF_STOP:
        if (a->run_mode == MCOPY_RUN_ON) a->run_mode = MCOPY_RUN_STOP;
        return 0;
    default: break;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// A filled panel takes the state its content asks for: a replaceable one is
// closed by the next request for another panel (a releasable one would keep
// that request waiting until it is given up).
OocWord Opened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GenApp* g = GenApp_Of(o);
    GenApp_PanelOpened(o, id, a1, a2, a3);
    if (g->panel_state == SM_PANEL_OPEN_RELEASABLE && Replaceable(g->panel_owner))
        g->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

// Events that arrive through ooc_send need a row here, which is why kEvReserved and kEvReleased
// are listed while the small internal numbers, handed straight to GenApp_Dispatch, are not. The
// closing empty row is left out of the count given to the class.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, CFrame_Event},
    {kEvReserved, CFrame_Event},
    {kEvReleased, CFrame_Event},
    {CONFQ_DELEG_ANSWER, CFrame_Event},
    {MCOPYONE_RESULT, CFrame_Event},
    {MBR_RESULT, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {0, nullptr},
};

// ---- The result panel: two lines and the back key ----

constexpr std::uint16_t kChildLine1 = 1, kChildLine2 = 2, kChildKey = 3;
const PanelActionWord kSetLine1[] = {
    pa_head(kChildLine1, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PanelActionWord kSetLine2[] = {
    pa_head(kChildLine2, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PanelActionWord kContinue[] = {pa_head(PA_NOTIFY, MCOPY_RESULT_NTF_CONTINUE, PA_LAST | PA_NONE)};
const PanelActionWord kLeave[] = {pa_head(PA_NOTIFY, MCOPY_RESULT_NTF_LEAVE, PA_LAST | PA_NONE)};
// Two commands set the label texts sent by Fill; the key events become notifications that Notified
// passes to ResultNotified. PANEL_MAP_LAST belongs on the last real row and has to move with it if
// a row is added.
const PANEL_MAP_ENTRY kResultMap[] = {
    {MCOPY_RESULT_CMD_LINE1, UI_KIND_COMMAND, kSetLine1},
    {MCOPY_RESULT_CMD_LINE2, UI_KIND_COMMAND, kSetLine2},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kContinue},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kContinue},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
const AttrWord kLineAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(MCOPY_TXT_BACK))};
const PANEL_CHILD_ENTRY kResultChildren[] = {
    {kChildKey, 0, &ButtonWidget_Class.base, 25, 0, kKeyAttrs, nullptr, 0},
    {kChildLine1, 0, &LabelWidget_Class.base, 30, 0, kLineAttrs, nullptr, 0},
    {kChildLine2, 0, &LabelWidget_Class.base, 31 | PANEL_ZONE_LAST, 0, kLineAttrs, nullptr, 0},
};

}  // namespace

namespace {
// Defined after its children and map; the earlier extern declaration lets ShowResult name it.
const PANEL_DEFINITION kResultPanel = {kResultChildren, kResultMap, 0x143};
}

const OocClass mcopyApplication_Class = {&mcopyApplication_Class, &PanelApp_Class, kEvents,
                                         static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                         sizeof(mcopyApplication), "mcopyApplication"};

void mcopyApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
mcopyApplication* mcopyApplication_instance() { return g_made ? &g_block : nullptr; }
void mcopyApplication_forget() {
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}

namespace {
// Only a count of exactly 1 takes the singular text; 0 takes the plural form like 2 or more. The
// result is cut to MCOPY_TEXT_UNITS - 1 units so the end mark fits, and a missing text gives an
// empty string.
void Format(ucs2_char* out, std::uint16_t one, std::uint16_t many, std::uint16_t count) {
    const ucs2_char* t =
        count == 1 ? text_get(TEXT_ID(one), text_current_language) : text_format(TEXT_ID(many), count);
    unsigned i = 0;
    for (; t && t[i] && i + 1 < MCOPY_TEXT_UNITS; ++i) out[i] = t[i];
    out[i] = 0;
}
}  // namespace

void mcopy_result_lines(std::uint16_t copied, std::uint16_t not_copied, bool moving, ucs2_char* copied_text,
                        ucs2_char* not_copied_text, const ucs2_char** line1, const ucs2_char** line2) {
    *line1 = *line2 = nullptr;
    Format(copied_text, moving ? MCOPY_TXT_MOVED_1 : MCOPY_TXT_COPIED_1, moving ? MCOPY_TXT_MOVED_N : MCOPY_TXT_COPIED_N,
           copied);
    Format(not_copied_text, moving ? MCOPY_TXT_NOT_MOVED_1 : MCOPY_TXT_NOT_COPIED_1,
           moving ? MCOPY_TXT_NOT_MOVED_N : MCOPY_TXT_NOT_COPIED_N, not_copied);
    if (copied && not_copied) {
        *line1 = not_copied_text;
        *line2 = copied_text;
        return;
    }
    if (copied == 0) *line1 = not_copied_text;
    if (not_copied == 0) {
        // The copied text in the first line's buffer.
        std::memcpy(not_copied_text, copied_text, MCOPY_TEXT_UNITS * sizeof(ucs2_char));
        *line1 = not_copied_text;
    }
}

// Reads out whatever known blocks a reply carries; a value means something only when its has_ flag
// is set. A caller that passes tree becomes the owner of the parsed tree and must free it; without
// tree it is freed here. An unreadable or null reply leaves all flags false and the tree null.
void mcopy_reply_examine(const std::uint8_t* p, McopyReply* out, kmf_msg_node** tree) {
    *out = McopyReply{};
    if (tree) *tree = nullptr;
    kmf_msg_node* t = nullptr;
    if (!p || !kmf_msg_parse(p, &t)) {
        SimTraceWrite("mcopy: unreadable phonebook reply\n");
        // A failed parse may have left a partly built tree, which is not handed to the caller.
        if (t) kmf_msg_node_free(t);
        return;
    }
    out->parsed = true;
    if (kmf_sb_node* s = kmf_sb_find(t, PB_SB_STATUS, nullptr)) {
        out->has_status = true;
        out->status = kmf_sb_bytes(s)[PB_SB_VALUE];
    }
    if (kmf_sb_node* m = kmf_sb_find(t, PB_SB_MEMORY_STATUS, nullptr)) {
        out->has_memory = true;
        out->capacity = pb_get16(kmf_sb_bytes(m) + PB_MST_CAPACITY);
        out->used = pb_get16(kmf_sb_bytes(m) + PB_MST_USED);
    }
    if (kmf_sb_node* record = kmf_sb_find(t, PB_SB_RECORD, nullptr)) {
        out->has_record = true;
        out->location = pb_get16(kmf_sb_bytes(record) + PB_REC_LOCATION);
    }
    if (kmf_sb_node* v = kmf_sb_find(t, PB_SB_DEFAULT_MEMORY, nullptr)) {
        out->has_default_memory = true;
        out->default_memory = kmf_sb_bytes(v)[PB_SB_VALUE];
    }
    if (tree) *tree = t;
    else kmf_msg_node_free(t);
}
