// meraseApplication: the erase menu's two flows over the browser, the
// options list and the erase delegates.
#include "merase_app.h"

#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_protocol.h"
#include "text.h"
#include "wgt_phonenum.h"

namespace {

using App = meraseApplication;
// The cast holds because the GenApp is the member g of the application block and is taken to sit
// at its start. Dispatch and Message get back from it to the flow's own fields.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Internal events of the dispatcher.
enum : std::uint16_t {
    EV_START = 1,
    EV_AVAILABILITY = 2,  // 0x02 while querying
    EV_NOTE_ENDED = 3,
};
// Return points of the state stack.
enum : std::uint16_t { RET_ERASE_ALL = 4, RET_BROWSE = 3, RET_ERASE_ONE = 5, RET_QUERY = 1, RET_LIST = 2 };

constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint8_t kPhysicalPhone = 2, kPhysicalSim = 1;
// Both sizes count the closing zero: Text writes at most 49 characters and EntryText at most 50.
constexpr unsigned kTextChars = 50, kEntryChars = 51;
// Ids of the two fields EntryText looks for. The one that supplied the text is kept in
// entry_text_kind and handed to the erase delegate as field_type.
constexpr std::uint8_t kNameField = 7, kNumberField = 11;

App g_block;
bool g_made = false;

// A null pointer is skipped, so the two end functions can list every buffer of their flow, even
// when the flow stopped before some were allocated.
template <class T>
void Free(T*& p) {
    if (p) SM_Free(p);
}
// The block goes straight into the caller's slot and is zeroed, so fields that are not set
// afterwards read as zero. Callers check either the returned pointer or the slot.
template <class T>
T* Alloc(T*& slot, std::uint32_t size = sizeof(T)) {
    T* p = SM_Alloc(&slot, size);
    if (p) std::memset(p, 0, size);
    return p;
}

// ---- Notes ----

void Note(App* a, char kind, std::uint16_t text) {
    // The attribute block is kept in the application and reused by later notes. It is freed at the
    // end of a flow, and in BrowseDone once an entry was chosen.
    if (!a->note_attrs) Alloc(a->note_attrs, 3 * sizeof(AttrWord));
    if (!a->note_attrs) return;
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(mea_note_kind(kind)), ooc_ptr(a->note_attrs), 0);
}

// ---- Panels ----

void Cover(App* a, std::uint8_t content) {
    // The same content already up, or on its way up, needs no second request. A panel that is
    // closing does not count as up, so it is requested again.
    if (a->g.panel_owner == content && a->g.panel_state != SM_PANEL_NONE && a->g.panel_state != SM_PANEL_CLOSING) return;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, content, &blank_deleg_panel, 0);
}

// ---- Steps ----

void Idle(App* a) {
    // Reached from EV_START and from the end of both flows. The idle state is what lets Message
    // accept the next activation.
    a->g.state = MERASE_IDLE;
    GenApp_ReleasePanel(&a->g);
    a->menu_state = MERASE_MENU_READY;
}

void MenuDone(App* a) { CFrame_MenuDone(a->menu_sender ? a->menu_sender : a); }

// The erase-one flow's end: its entries off the stack, its buffers freed.
void EndEraseOne(App* a) {
    while (a->g.stack && a->g.stack->depth) GenApp_Pop(&a->g);
    // The loop above empties the stack whatever its depth, so any step of the flow may bail out
    // through here. entry_text and erase_one_params go together because the parameters point into
    // the text.
    Free(a->note_attrs);
    Free(a->browse_params);
    Free(a->entry_text);
    Free(a->erase_one_params);
    // The position came with a browser result and so goes back through os_block_dealloc, not
    // SM_Free. It is null while a browser holds it, which prevents a second free.
    if (a->browse_position) os_block_dealloc(a->browse_position), a->browse_position = nullptr;
    a->browser = nullptr;
    a->erase_one_deleg = nullptr;
    Idle(a);
}
void EndEraseAll(App* a) {
    while (a->g.stack && a->g.stack->depth) GenApp_Pop(&a->g);
    // Also the way out for a failed allocation in StartEraseAll, when some of these buffers may
    // not exist.
    Free(a->note_attrs);
    Free(a->text_erased);
    Free(a->text_question);
    Free(a->text_empty);
    Free(a->text_erasing);
    Free(a->erase_all_params);
    Free(a->options_params);
    a->erase_all_deleg = nullptr;
    a->options_deleg = nullptr;
    Idle(a);
}

// A delegate that could not be made: the busy note, after which the flow
// ends (state BrowseNote for either flow).
void CannotStart(App* a) {
    SimTraceWrite("merase: a delegate exists already, the flow ends\n");
    // The state is set before the note is sent, because Notified passes a note's end on only in
    // one of the two note states.
    a->g.state = MERASE_BROWSE_NOTE;
    Note(a, 'B', MERASE_TXT_BUSY);
}

// ---- Erase one ----

void Browse(App* a) {
    // One push per browse, taken off by BrowseDone when an entry was chosen or by EndEraseOne
    // otherwise. Without that balance each round of browse and erase would deepen the stack.
    GenApp_Push(&a->g, RET_BROWSE);
    MbrListStart* s = Alloc(a->browse_params);
    if (!s) return EndEraseOne(a);
    s->memory = PB_MEM_DEFAULT;
    s->view = 0;
    s->key4_allowed = 0;
    s->order = 1;
    s->flags = 0;
    s->return_entry = 1;
    s->title = reinterpret_cast<std::uintptr_t>(TEXT_ID(MERASE_TXT_TITLE));
    s->label_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(MERASE_TXT_SELECT));
    s->label_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(MERASE_TXT_BACK));
    s->label_flag = 0;
    s->start_location = -1;
    // The first browse of a flow has no position to give. Later ones pass the position BrowseDone
    // saved from the previous result.
    if (a->rebrowse == 0) {
        s->position = nullptr;
        a->rebrowse = 1;
    } else {
        s->position = a->browse_position;
    }
    a->browser = mbrApplication_create(0, a);
    // browse_position is still set at this point, so when the browser cannot be made EndEraseOne
    // frees it after the note.
    if (!a->browser) {
        Free(a->browse_params);
        return CannotStart(a);
    }
    // The browser owns the position from here on: it hands it back with its
    // result or frees it.
    a->browse_position = nullptr;
    // Dispatch takes MBR_RESULT as the flow's own only in this state, so it must be set before the
    // start message goes out.
    a->g.state = MERASE_BROWSING;
    ooc_send(a->browser, MBR_START_LIST, ooc_ptr(a->browse_params), 0, 0);
    // The browser may answer within the send above. The state has then moved on, and covering now
    // would put up the browse content over a later step.
    if (a->g.state == MERASE_BROWSING) Cover(a, MERASE_COVER_BROWSE);
}

void StartEraseOne(App* a) {
    a->menu_sender = a;
    GenApp_Push(&a->g, RET_ERASE_ONE);
    Alloc(a->entry_text, kEntryChars * sizeof(ucs2_char));
    Alloc(a->erase_one_params);
    if (!a->entry_text || !a->erase_one_params) return EndEraseOne(a);
    // Forgets an earlier flow's browsing, so that the first Browse starts without a position.
    a->rebrowse = 0;
    Browse(a);
}

// The entry's name, else its number, else nothing, into entry_text.
void EntryText(App* a, kmf_sb_node* entry) {
    // Set first so that a missing entry, or one with neither field usable, gives an empty text of
    // the name kind.
    a->entry_text[0] = 0;
    a->entry_text_kind = kNameField;
    if (!entry) return;
    const struct {
        std::uint8_t id;
        unsigned at;
    } fields[] = {{kNameField, 6}, {kNumberField, 10}};
    // The order of the table is the preference: the number is tried when the name is absent, too
    // short or empty. The second column is the byte offset of the text within the field.
    for (const auto& f : fields) {
        kmf_sb_node* n = kmf_sb_seq_find(entry, f.id);
        if (!n) continue;
        const std::uint8_t* b = kmf_sb_bytes(n);
        const unsigned size = kmf_sb_table_size(b[0]);
        if (size <= f.at) continue;
        unsigned i = 0;
        // Both bytes of a character must lie inside the field, and one place is kept for the zero.
        // With a field of 26 bytes and text at 6, i = 9 reads bytes 24 and 25, and i = 10 stops
        // the loop.
        for (; i + 1 < kEntryChars && f.at + 2 * i + 1 < size; ++i) {
            ucs2_char c;
            std::memcpy(&c, b + f.at + 2 * i, sizeof c);
            if (!c) break;
            a->entry_text[i] = c;
        }
        a->entry_text[i] = 0;
        if (i == 0) continue;
        a->entry_text_kind = f.id;
        return;
    }
}

// Frees the entry and the position along with the result. A caller that keeps either must null it
// in the result first, as BrowseDone does with the position.
void FreeResult(MbrResult* r) {
    if (!r) return;
    if (r->entry) kmf_sb_seq_free(r->entry);
    if (r->position) os_block_dealloc(r->position);
    os_block_dealloc(r);
}

// Takes over the result and must free it on every path. The paths that end the flow leave the
// browse entry on the stack, since EndEraseOne empties it.
void BrowseDone(App* a, MbrResult* r) {
    a->browser = nullptr;
    Free(a->browse_params);
    a->browse_result = r;
    if (!r) return EndEraseOne(a);
    if (r->failed == 1) {
        // Both values are copied out because the result is freed before they are used.
        const int e = r->error;
        const bool empty = r->empty != 0;
        FreeResult(r);
        a->browse_result = nullptr;
        // For these three errors the empty flag ends the flow without a note; with the flag clear
        // the empty-list note is shown.
        if ((e == 36 || e == 38 || e == 39) && empty) return EndEraseOne(a);
        a->g.state = MERASE_BROWSE_NOTE;
        switch (e) {
            case 33: return Note(a, 'B', MERASE_TXT_BUSY);
            case 36: case 38: case 39: return Note(a, 'B', MERASE_TXT_EMPTY_LIST);
            case 37: return Note(a, 'B', MERASE_TXT_SIM_NOT_READY);
            case 48: return Note(a, 'B', MERASE_TXT_NOT_AVAILABLE);
            default: return Note(a, 'C', MERASE_TXT_FAILED);
        }
    }
    if (r->kind != 0 && r->kind != 2 && r->kind != 3) {
        FreeResult(r);
        a->browse_result = nullptr;
        return EndEraseOne(a);
    }
    a->chosen_location = r->entry_location;
    a->chosen_memory = r->entry_memory;
    // When the entry itself came along, its header replaces the result's memory and location: byte
    // 5 is the memory, bytes 6 and 7 the location in the machine's byte order.
    if (r->entry) {
        const std::uint8_t* h = kmf_sb_bytes(r->entry);
        a->chosen_memory = h[5];
        std::memcpy(&a->chosen_location, h + 6, 2);
    }
    EntryText(a, r->entry);
    if (a->browse_position) os_block_dealloc(a->browse_position);
    a->browse_position = r->position;
    // Ownership has moved to browse_position. Without this line FreeResult would free the block
    // that the next Browse hands to the browser.
    r->position = nullptr;
    FreeResult(r);
    a->browse_result = nullptr;
    GenApp_Pop(&a->g);  // the browse
    Free(a->note_attrs);
    // The block is allocated once in StartEraseOne and reused for each erased entry, so it is
    // reset first. Its text points to entry_text, which must stay allocated while the delegate
    // uses it.
    MeoStart* p = a->erase_one_params;
    *p = MeoStart{};
    p->kind = 0;
    p->memory = a->chosen_memory;
    p->location = static_cast<std::uint16_t>(a->chosen_location);
    p->field_type = a->entry_text_kind;
    p->text = a->entry_text;
    a->erase_one_deleg = meoApplication_create(0, a);
    if (!a->erase_one_deleg) return CannotStart(a);
    a->g.state = MERASE_ERASING_ONE;
    ooc_send(a->erase_one_deleg, MEO_START, ooc_ptr(p), 0, 0);
}

void EraseOneDone(App* a, OocWord result, OocWord emptied) {
    a->erase_one_deleg = nullptr;
    a->erase_one_result = static_cast<std::uint8_t>(result);
    a->erase_one_emptied = emptied;
    // An erase that left entries, or the answer no, goes back to browsing. Erased with the list
    // emptied, or exit, reports to the menu and ends; any other result ends the flow without that
    // report.
    if ((result == MEO_RESULT_ERASED && emptied == MEO_EMPTIED_NO) || result == MEO_RESULT_NO) return Browse(a);
    if ((result == MEO_RESULT_ERASED && emptied == MEO_EMPTIED_YES) || result == MEO_RESULT_EXIT) MenuDone(a);
    EndEraseOne(a);
}

// ---- Erase all ----

void Text(ucs2_char* out, std::uint16_t id) {
    // A text of 60 characters is cut to 49 plus the zero, and a null text gives an empty string.
    const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
    unsigned i = 0;
    for (; t && t[i] && i + 1 < kTextChars; ++i) out[i] = t[i];
    out[i] = 0;
}

// erase_memory must be set before this call; Availability or ListGone does so. The texts are
// fetched on each start in the current language, into buffers that the parameters point to.
void StartErase(App* a) {
    MeaStart* p = a->erase_all_params;
    Text(a->text_question, MERASE_TXT_QUESTION);
    Text(a->text_empty, MERASE_TXT_NOT_AVAILABLE);
    Text(a->text_erasing, MERASE_TXT_ERASING);
    Text(a->text_erased, MERASE_TXT_ERASED);
    *p = MeaStart{a->erase_memory, 1, a->text_question, a->text_empty, a->text_erasing, a->text_erased};
    a->erase_all_deleg = meaApplication_create(0, a);
    if (!a->erase_all_deleg) {
        // Unlike CannotStart, this uses the busy-note state, from which NoteEnded returns to the
        // list unless the note's value is 1.
        a->g.state = MERASE_BUSY_NOTE;
        return Note(a, 'B', MERASE_TXT_BUSY);
    }
    a->g.state = MERASE_ERASING_ALL;
    ooc_send(a->erase_all_deleg, MEA_START, ooc_ptr(p), 0, 0);
}

void ShowList(App* a) {
    GenApp_Push(&a->g, RET_LIST);
    OptListDelegStart* o = Alloc(a->options_params);
    if (!o) return EndEraseAll(a);
    GenApp_ReleasePanel(&a->g);
    o->icons[0] = 1;
    o->icons[1] = 1;
    // The order of the items matters: ListGone reads index 0 as the phone and any other index as
    // the SIM.
    o->items[0] = TEXT_ID(MERASE_TXT_PHONE);
    o->items[1] = TEXT_ID(MERASE_TXT_SIM);
    o->title = TEXT_ID(MERASE_TXT_MEMORY_TITLE);
    o->texts[0] = TEXT_ID(MERASE_TXT_SELECT);
    o->texts[1] = TEXT_ID(MERASE_TXT_BACK);
    // list_index is zeroed when the flow starts and updated on a choice, so a list shown again
    // opens on the last choice.
    o->selected = a->list_index;
    o->count = 2;
    a->options_deleg = opt_delegApplication_create(0, a);
    if (!a->options_deleg) {
        Free(a->options_params);
        return CannotStart(a);
    }
    a->g.state = MERASE_CHOOSING;
    ooc_send(a->options_deleg, OPT_DELEG_START, ooc_ptr(o), 0, 0);
}

void StartEraseAll(App* a) {
    a->menu_sender = a;
    GenApp_Push(&a->g, RET_ERASE_ALL);
    const std::uint32_t text = kTextChars * sizeof(ucs2_char);
    Alloc(a->text_erased, text);
    Alloc(a->text_question, text);
    Alloc(a->text_empty, text);
    Alloc(a->text_erasing, text);
    Alloc(a->erase_all_params);
    // One test after all five allocations is enough, as EndEraseAll copes with any mix of made and
    // missing buffers.
    if (!a->text_erased || !a->text_question || !a->text_empty || !a->text_erasing || !a->erase_all_params)
        return EndEraseAll(a);
    a->list_index = 0;
    GenApp_Push(&a->g, RET_QUERY);
    // The route for the reply is bound to this state, so it is set before the request is sent.
    a->g.state = MERASE_QUERYING;
    if (std::uint8_t* m = merase_availability_request()) CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
    Cover(a, MERASE_COVER_QUERY);
}

void Availability(App* a, const std::uint8_t* payload) {
    const MeraseAvailability r = merase_read_availability(payload);
    GenApp_Pop(&a->g);  // the query
    // With both memories available the user has to choose, so erase_memory is left for ListGone to
    // set.
    if (r.count == 2 && r.available[0] == PB_MEMORY_AVAILABLE && r.available[1] == PB_MEMORY_AVAILABLE) {
        a->both_memories = 1;
        return ShowList(a);
    }
    // No list here: the memory comes from the reply's first entry. Clearing both_memories makes
    // EraseAllDone end the flow where it might otherwise return to the list.
    if (r.count >= 1 && r.available[0] == PB_MEMORY_AVAILABLE) {
        a->erase_memory = r.memory[0];
        a->both_memories = 0;
        return StartErase(a);
    }
    EndEraseAll(a);
}

// Outcomes are 0 for a choice, 1 for back and 2 for the key. The outcome is just recorded here;
// ListGone acts on it once the options delegate has reported itself gone. The new state makes
// Dispatch ignore a second outcome.
void ListResult(App* a, std::uint8_t outcome, OocWord index) {
    if (outcome == 0) a->list_index = static_cast<std::uint8_t>(index);
    a->list_outcome = outcome;
    a->g.state = MERASE_MEMORY_CHOSEN;
    Cover(a, MERASE_COVER_CHOSEN);
}

void ListGone(App* a) {
    a->options_deleg = nullptr;
    GenApp_Pop(&a->g);  // the list
    // The parameters were handed to the delegate, so they are kept until it is gone.
    Free(a->options_params);
    if (a->list_outcome == 0) {
        a->erase_memory = a->list_index == 0 ? PB_MEM_PHONE : PB_MEM_SIM;
        return StartErase(a);
    }
    // The key also reports to the menu, while back simply ends the flow.
    if (a->list_outcome == 2) MenuDone(a);
    EndEraseAll(a);
}

void EraseAllDone(App* a, OocWord result) {
    a->erase_all_deleg = nullptr;
    a->erase_all_result = static_cast<std::uint8_t>(result);
    if (result == MEA_RESULT_ERASED || result == MEA_RESULT_EXIT) {
        MenuDone(a);
        return EndEraseAll(a);
    }
    // Any other result returns to the choice of memory if there was one.
    if (a->both_memories == 1) return ShowList(a);
    EndEraseAll(a);
}

void NoteEnded(App* a, OocWord value) {
    a->note_value = static_cast<std::uint8_t>(value);
    if (a->g.state == MERASE_BROWSE_NOTE) {
        if (a->note_value == 1) MenuDone(a);
        // The note of either flow: whichever buffers it has are freed.
        const bool erase_all = a->erase_all_params != nullptr;
        return erase_all ? EndEraseAll(a) : EndEraseOne(a);
    }
    if (a->g.state == MERASE_BUSY_NOTE) {
        if (a->note_value == 1) {
            a->erase_all_result = static_cast<std::uint8_t>(MEA_RESULT_EXIT);
            MenuDone(a);
            return EndEraseAll(a);
        }
        ShowList(a);
    }
}

// ---- The dispatcher ----

bool Running(const App* a) { return a->g.state != MERASE_IDLE; }

// Delegate results count only in the state that waits for them, so one that arrives late cannot
// disturb another step.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    App* a = Self(g);
    switch (event) {
        case EV_START: return Idle(a);
        case EV_AVAILABILITY: return Availability(a, ooc_as<const std::uint8_t>(x1));
        case EV_NOTE_ENDED: return NoteEnded(a, x1);
        case MBR_RESULT:
            if (g->state == MERASE_BROWSING) return BrowseDone(a, ooc_as<MbrResult>(x1));
            // Not ours to keep: freed as the owner would.
            return FreeResult(ooc_as<MbrResult>(x1));
        case MEO_RESULT:
            if (g->state == MERASE_ERASING_ONE) EraseOneDone(a, x2, x3);
            return;
        case MEA_RESULT:
            if (g->state == MERASE_ERASING_ALL) EraseAllDone(a, x1);
            return;
        case OPT_DELEG_CHOSEN:
            if (g->state == MERASE_CHOOSING) ListResult(a, 0, x1);
            return;
        case OPT_DELEG_BACK:
            if (g->state == MERASE_CHOOSING) ListResult(a, 1, 0);
            return;
        case OPT_DELEG_KEY:
            if (g->state == MERASE_CHOOSING) ListResult(a, 2, 0);
            return;
        case OPT_DELEG_GONE:
            if (g->state == MERASE_MEMORY_CHOSEN) ListGone(a);
            return;
        default: return;
    }
}

// Menu activations: the codes while the menu is ready and no flow runs.
void Message(GenApp* g, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    App* a = Self(g);
    // The length test covers p[4], the highest byte read below.
    if (key != CFRAME_KEY_MENU_ACTIVATION || n < 5 || !p) return;
    if (a->menu_state != MERASE_MENU_READY || p[4] != 1) return;
    // High byte first: 0x12 and 0x34 give 0x1234.
    const auto code = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    if (code != MERASE_CODE_ONE && code != MERASE_CODE_ALL) return;
    // Both flows use the same state, stack and note block, so a second one must not start before
    // the first has ended.
    if (Running(a)) {
        SimTraceWrite("merase: an activation during a flow dropped\n");
        return;
    }
    if (code == MERASE_CODE_ONE) StartEraseOne(a);
    else StartEraseAll(a);
}

// The cover's contents need no panel commands.
void Fill(GenApp*, std::uint8_t) {}

// The memory-list reply becomes EV_AVAILABILITY only while querying. The zero row closes the
// table.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_LIST_MEMORIES_RESP), MERASE_QUERYING, EV_AVAILABILITY},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&meraseApplication_Class, nullptr, offsetof(meraseApplication, stack), 3, false, nullptr, 0,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, nullptr, nullptr, nullptr},
    kRoutes, EV_START, Message};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
// A note's end (65) whatever the panel; the rest as the skeleton has it.
OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    auto* a = static_cast<App*>(o);
    if (static_cast<std::uint16_t>(code) == kNoteEnded) {
        // Outside the two note states the code is swallowed. A 1 in either value counts as 1,
        // otherwise v1 is passed on: 0 and 1 give 1, 3 and 0 give 3.
        if (a->g.state == MERASE_BROWSE_NOTE || a->g.state == MERASE_BUSY_NOTE)
            GenApp_Dispatch(&a->g, EV_NOTE_ENDED, v1 == 1 || v2 == 1 ? 1 : v1);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// The delegates' results share CFrame_Event and are told apart by id in Dispatch, so a new result
// needs both a row here and a case there.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, Ignored},
    {MBR_RESULT, CFrame_Event},
    {MEO_RESULT, CFrame_Event},
    {MEA_RESULT, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing zero row: 16 rows give 15.
const OocClass meraseApplication_Class = {&meraseApplication_Class, &PanelApp_Class, kEvents,
                                          static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                          sizeof(meraseApplication), "meraseApplication"};

void meraseApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
// Null before creation and again after meraseApplication_forget, although the static block itself
// stays in place.
meraseApplication* meraseApplication_instance() { return g_made ? &g_block : nullptr; }
void meraseApplication_forget() {
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}

// Asks about the phone first and the SIM second. Returns the built message, or null if the node or
// the message could not be made.
std::uint8_t* merase_availability_request() {
    kmf_msg_node* n = kmf_msg_node_new(PB_LIST_MEMORIES_REQ);
    if (!n) return nullptr;
    const std::uint8_t pairs[2][2] = {{kPhysicalPhone, PB_MEM_PHONE}, {kPhysicalSim, PB_MEM_SIM}};
    for (const auto& pr : pairs) {
        kmf_sb_node* sb = kmf_sb_new(PB_SB_MEMORY_SELECT);
        // A block that cannot be made is left out, and the request is built with what remains.
        if (!sb) continue;
        kmf_sb_bytes(sb)[PB_MSEL_PHYSICAL] = pr[0];
        kmf_sb_bytes(sb)[PB_MSEL_MEMORY] = pr[1];
        kmf_sb_append(n, sb);
    }
    std::uint8_t* m = nullptr;
    const int built = kmf_msg_build(n, &m);
    kmf_msg_node_free(n);
    return built ? m : nullptr;
}

// Returns at most two entries in the order of the reply. An unreadable or null payload gives a
// count of 0, on which Availability ends the flow.
MeraseAvailability merase_read_availability(const std::uint8_t* payload) {
    MeraseAvailability out{};
    kmf_msg_node* node = nullptr;
    if (!payload || !kmf_msg_parse(payload, &node) || !node) {
        // Guards against a parse that fails but still leaves a node behind.
        if (node) kmf_msg_node_free(node);
        SimTraceWrite("merase: unreadable availability reply dropped\n");
        return out;
    }
    kmf_sb_node* sb = kmf_sb_find(node, PB_SB_MEMORY_INFO, nullptr);
    // The bound keeps the writes inside the two-entry arrays; a third block in the reply is
    // ignored.
    while (sb && out.count < 2) {
        out.memory[out.count] = kmf_sb_bytes(sb)[PB_MSEL_MEMORY];
        out.available[out.count] = kmf_sb_bytes(sb)[PB_MINFO_AVAILABLE];
        ++out.count;
        sb = kmf_sb_find_next(sb, PB_SB_MEMORY_INFO);
    }
    // The blocks belong to the node, so it is freed after the bytes have been copied out.
    kmf_msg_node_free(node);
    return out;
}
