// uddApplication: its event table, the wait points, the lists of found
// details and their operations, the notes and the actions with the
// applications they start. Every event is taken only at the wait point that
// awaits it; the rest are dropped.
#include "udd.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "nbrtype.h"
#include "bookmarks_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dial_gsm.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "msave_wrapper.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "sms_editor.h"
#include "start_url_app.h"
#include "text.h"
#include "udd_coll.h"
#include "zn.h"
#include "sm_single.h"

namespace {

constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint8_t kPhonebookResource = 0x03;
constexpr std::uint8_t kMenuResource = 0x18;
constexpr std::uint8_t kStatusQuery = 0x21;
constexpr std::uint8_t kStatusAnswer = 0x22;
constexpr std::uint8_t kMemoryInUse = 0x15;
constexpr std::uint8_t kMenuLeave = 0x06;
// The key code that acts straight from a list: NumberChosen calls the number and, for web
// addresses, AddressChosen opens the page, both without showing the operations first.
constexpr std::uint8_t kCallKey = OPT_DELEG_SEND_KEY;  // 16
constexpr std::uint8_t kComposeKind = 2;
constexpr std::uint8_t kStackCapacity = 8;
constexpr std::uint8_t kWaitPanel = 1;
// The instance's own delete event. Finish sends it to the instance and Delete handles it, so
// ending from inside and being deleted from outside take the same path.
constexpr std::uint16_t kDelete = 0x8460;

// Return reasons.
enum : std::uint16_t { kReasonFirst = 0, kReasonBackFromPass = 1, kReasonSelected = 2, kReasonCallKey = 4 };
// How the running list ended. kListNone means no result yet, kListBack goes one step back, and
// kListEnd, set for OPT_DELEG_KEY, finishes the application.
enum : std::uint8_t { kListNone = 0, kListChosen, kListBack, kListEnd };

struct NumberOp {
    std::uint16_t mask;
    std::uint16_t text;
};
// The order here is the order on screen. ShowNumberOps and NumberOpChosen both walk this table
// with the same mask, and that alone ties a chosen index to its operation. The entry with mask 0
// ends both walks.
const NumberOp kNumberOps[] = {
    {UDD_OP_SAVE, UDD_TXT_OP_SAVE},
    {UDD_OP_ADD_TO_CONTACT, UDD_TXT_OP_ADD_TO_CONTACT},
    {UDD_OP_WRITE, UDD_TXT_OP_WRITE},
    {UDD_OP_CALL, UDD_TXT_OP_CALL},
    {0, 0},
};

// The number list and the data of the number operations.
struct NumberList {
    const ucs2_char* title;
    const ucs2_char* softkey_1;
    const ucs2_char* softkey_2;
    const ucs2_char* ops_title;  // always empty: the chosen number is the title
    const ucs2_char* ops_softkey_1;
    const ucs2_char* ops_softkey_2;
    std::uint8_t list_flag, ops_flag;
    std::uint8_t cut;
    std::uint8_t count;
    std::uint16_t mask;
    // Pointers into the collector's texts, not copies. They are good only while the collector
    // lives, which is why FreeCollector sets the count to 0.
    const ucs2_char* numbers[UDD_LIST_ITEMS_MAX];  // the collector's
};

// The wait panel: shown between a list choice and the list's end.
const PANEL_MAP_ENTRY kWaitMap[] = {{0, 0, nullptr}};
const PANEL_DEFINITION kWaitPanelDefinition = {nullptr, kWaitMap, 0x1C1};

// The instance. Its wait field is the state: each action sets it before sending its request, and
// the handler of the answer tests it before doing anything, so late or unexpected answers have no
// effect.
struct H {
    // Must stay the first member, because the object system and the PanelApp class code work on
    // the same address as H.
    PanelApp app;
    std::uint8_t depth, capacity;
    std::uint16_t stack[kStackCapacity];
    std::uint16_t reason;
    void* pending_descriptor;
    OocWord pending_argument;
    void* owner;
    void* number_type;
    void* list;
    void* editor;
    UddListParams* list_params;
    // Owns the found texts. The list records, ChosenNumber and ChosenAddress all point into it, so
    // it has to outlive a list that shows them.
    udd_attr_coll* coll;
    std::uint32_t kind;
    NumberList numbers;
    void* reply;
    NbrtypeStart* number_type_request;
    ucs2_char* address_copy;  // handed to the editor or the bookmarks
    sms_compose_req* compose;
    OptListDelegStart* options;
    BookmarksAppAddUrl bookmark;
    AttrWord note[5];
    std::uint8_t note_shown;
    // Set when Start was given a record. The kind is then fixed, so the kind list is skipped and
    // going back from the found items ends the application.
    std::uint8_t has_start;
    // The first three and type_index remember the last choice of each list, so that a list shown
    // again opens on it. reported_index holds the raw index of the closing list until its handler
    // has checked it.
    std::uint16_t operation_index, addr_index, number_index, reported_index, type_index;
    std::uint8_t key_code;
    // One of the kList values. It is set by the list's first answer, read by the choice handlers
    // once the list has gone, and reset by ShowList.
    std::uint8_t list_end;
    // dialling is set while the dial request is being sent. An answer arriving then is kept in
    // dial_result and marked by dial_answered instead of being acted on at once.
    std::uint8_t dialling, dial_answered;
    OocWord dial_result;
    // 1 when saving and adding to a contact are offered. It is 0 only if the phonebook answered
    // with UDD_MEMORY_NO_FULL_ENTRY.
    std::uint8_t full_entry;
    std::uint8_t wait;
    std::uint8_t panel_state;
    std::uint8_t panel_wanted;
    std::uint8_t deleting;    // deleted: freed once the panel has closed and the list is gone
    std::uint8_t panel_done;
};

H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "UDD : %s\n", what); }

const ucs2_char* Id(std::uint16_t id) { return TEXT_ID(id); }

// A null text gives an empty string, so a null result means only that there was no memory. The
// caller owns the copy.
ucs2_char* Copy(const ucs2_char* s) {
    const std::uint32_t n = s ? ucs2_strlen(s) : 0;
    auto* c = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!c) return nullptr;
    if (n) std::memcpy(c, s, n * sizeof(ucs2_char));
    c[n] = 0;
    return c;
}

void FreeText(ucs2_char*& t) {
    if (t) os_block_dealloc(t);
    t = nullptr;
}

// The waits during which ListAnswer accepts an answer. A new list needs its wait here and its own
// case in ListAnswer, whose default goes to NumberOpChosen.
bool IsList(std::uint8_t w) {
    return w == UDD_W_CHOOSING_KIND || w == UDD_W_ADDRESS_LIST || w == UDD_W_ADDRESS_OPERATIONS ||
           w == UDD_W_NUMBER_LIST || w == UDD_W_NUMBER_OPERATIONS;
}

// ---- The panel ----

void PanelWait(H* h) {
    // Asks for nothing when the wait panel is already wanted and open or on its way, so repeated
    // calls do not open it anew.
    if (h->panel_wanted == kWaitPanel &&
        (h->panel_state == SM_PANEL_OPENING || h->panel_state == SM_PANEL_OPEN_REPLACEABLE ||
         h->panel_state == SM_PANEL_OPENING_REOPEN))
        return;
    SM_PanelRequest(h, SM_REQUEST_OPEN_ANEW, kWaitPanel, &h->panel_state,
                    const_cast<PANEL_DEFINITION*>(&kWaitPanelDefinition), 0, &h->pending_descriptor,
                    &h->pending_argument, &h->panel_wanted);
}

void PanelRelease(H* h) {
    SM_PanelRequest(h, SM_REQUEST_GIVE_UP, 0, &h->panel_state, nullptr, 0, &h->pending_descriptor,
                    &h->pending_argument, &h->panel_wanted);
}

// ---- The end ----

void FreeCollector(H* h) {
    udd_coll_free(h->coll);
    h->coll = nullptr;
    // The numbers point into the collector just freed. With the count at 0, ChosenNumber returns
    // null instead of a dead pointer.
    h->numbers.count = 0;
}

void FreeList(H* h) {
    SM_Free(h->list_params);
    SM_Free(h->options);
}

// Ends the application and reports the given event to the owner. The delete event can free the
// instance before this returns, so callers must return at once and not touch h again.
void Finish(H* h, std::uint16_t event) {
    FreeCollector(h);
    // Set before the owner is told, so anything the owner sends back in reply meets a finished
    // instance and is dropped.
    h->wait = UDD_W_FINISHED;
    void* owner = h->owner;
    // Cleared before the send, so the owner hears of the end once even if Finish is entered again.
    h->owner = nullptr;
    if (owner) ooc_send0(owner, event);
    ooc_send0(h, kDelete);
}

// The last step, reached through FreeWhenDone. The order matters: the object's memory goes with
// OOC_DELETE, so nothing may follow it.
void Free(H* h) {
    if (g_instance == h) g_instance = nullptr;
    FreeCollector(h);
    FreeList(h);
    SM_Free(h->number_type_request);
    SM_Free(h->compose);
    FreeText(h->address_copy);
    if (h->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(h);
    ooc_send0(h, OOC_DELETE);
}

// ---- Lists ----

// The options list's record of a list description.
OptListDelegStart* OptionsOf(const UddListParams& p) {
    auto* o = SM_AllocZeroed<OptListDelegStart>();
    if (!o) return nullptr;
    // Items beyond the limit are left out, since the record's arrays are filled by this index.
    const std::uint8_t n = p.count < UDD_LIST_ITEMS_MAX ? p.count : UDD_LIST_ITEMS_MAX;
    for (std::uint8_t i = 0; i < n; ++i) {
        o->icons[i] = 1;
        o->items[i] = p.items[i];
        o->item_flags[i] = p.flag_e ? 1 : 0;
    }
    o->title = p.title;
    o->selected = p.selected;
    o->count = n;
    o->texts[1] = p.softkey_2;
    std::uint32_t flags = 0;
    if (p.flag_d) flags |= OPT_FLAG_TITLE_MARKED;
    if (p.flag_e) flags |= OPT_FLAG_ALL_MARKED;
    if (p.flag_c) flags |= OPT_FLAG_SEND_CHOOSES;
    if (p.flag_b) flags |= OPT_FLAG_HELP;
    if (p.flag_a) flags |= OPT_FLAG_SOFTKEY_3;
    o->flags = flags;
    // The first softkey moves with flag_a: without it softkey_1 is text 0 and text 2 is empty;
    // with it the second text takes place 0 and softkey_1 place 2.
    if (p.flag_a) {
        o->texts[0] = p.second;
        o->texts[2] = p.softkey_1;
    } else {
        o->texts[0] = p.softkey_1;
        o->texts[2] = nullptr;
    }
    return o;
}

// Every list goes through here. The records of the list before are freed first, so this may be
// called only once that list has gone. If a record or the delegate can't be made, the application
// finishes, as there is nothing left to show.
void ShowList(H* h, std::uint8_t wait, const UddListParams& p) {
    FreeList(h);
    h->list_params = SM_AllocZeroed<UddListParams>();
    if (h->list_params) *h->list_params = p;
    h->options = h->list_params ? OptionsOf(p) : nullptr;
    h->list = h->options ? opt_delegApplication_create(0, h) : nullptr;
    if (!h->list) {
        Log("no options list; finished");
        FreeList(h);
        return Finish(h, UDD_ENDED);
    }
    // The wait and list_end are set before the start event, because ListAnswer tests both and
    // drops answers that do not fit.
    h->wait = wait;
    h->list_end = kListNone;
    h->note_shown = 0;
    PanelRelease(h);
    // The list gets the address of h->options, so the record stays with the instance and is freed
    // only when the list reports that it is gone.
    ooc_send1(h->list, OPT_DELEG_START, ooc_ptr(h->options));
}

UddListParams Params(const ucs2_char* title, std::uint16_t selected, std::uint16_t key1) {
    UddListParams p{};
    p.title = title;
    p.softkey_1 = Id(key1);
    p.softkey_2 = Id(UDD_TXT_BACK);
    // The list takes a selection of one byte. An index of 256 or more falls back to the first item
    // rather than being cut to an unrelated one: 258 gives 0, not 2.
    p.selected = static_cast<std::uint8_t>(selected < 256 ? selected : 0);
    return p;
}

// The order of the items is fixed by KindChosen, which maps index 0 to numbers, 1 to e-mail
// addresses and 2 to web addresses.
void ShowKindList(H* h) {
    UddListParams p = Params(Id(UDD_TXT_KIND_TITLE), h->type_index, UDD_TXT_SELECT);
    p.items[0] = Id(UDD_TXT_KIND_NUMBERS);
    p.items[1] = Id(UDD_TXT_KIND_EMAILS);
    p.items[2] = Id(UDD_TXT_KIND_WEB);
    p.count = 3;
    ShowList(h, UDD_W_CHOOSING_KIND, p);
}

// Counts up to the first index without an item, and stops at the size of the list arrays, so
// callers can fill them without a check of their own.
std::uint8_t ItemCount(const H* h) {
    std::uint8_t n = 0;
    while (n < UDD_LIST_ITEMS_MAX && udd_coll_item(h->coll, n)) ++n;
    return n;
}

void ShowAddressList(H* h) {
    const bool web = h->kind == UDD_KIND_WEB;
    UddListParams p = Params(Id(web ? UDD_TXT_WEB_TITLE : UDD_TXT_EMAIL_TITLE), h->addr_index, UDD_TXT_ADDRESS_KEY);
    p.count = ItemCount(h);
    for (std::uint8_t i = 0; i < p.count; ++i) p.items[i] = udd_coll_item(h->coll, i);
    p.flag_b = 1;
    // For web addresses the send key chooses an item too, and AddressChosen then opens the page at
    // once.
    p.flag_c = web ? 1 : 0;
    ShowList(h, UDD_W_ADDRESS_LIST, p);
}

const ucs2_char* ChosenAddress(const H* h) { return udd_coll_item(h->coll, h->addr_index); }
const ucs2_char* ChosenNumber(const H* h) {
    return h->number_index < h->numbers.count ? h->numbers.numbers[h->number_index] : nullptr;
}

// AddressOpChosen decides by position, so the order and number of items in these three cases must
// match it. With an e-mail address and full_entry set, 0 saves, 1 adds to a contact and 2 writes;
// without it, the one item writes.
void ShowAddressOps(H* h) {
    UddListParams p = Params(ChosenAddress(h), h->operation_index, UDD_TXT_SELECT);
    if (h->kind == UDD_KIND_WEB) {
        p.items[0] = Id(UDD_TXT_OP_OPEN);
        p.items[1] = Id(UDD_TXT_OP_BOOKMARK);
        p.count = 2;
    } else if (h->full_entry) {
        p.items[0] = Id(UDD_TXT_OP_SAVE);
        p.items[1] = Id(UDD_TXT_OP_ADD_TO_CONTACT);
        p.items[2] = Id(UDD_TXT_OP_WRITE_EMAIL);
        p.count = 3;
    } else {
        p.items[0] = Id(UDD_TXT_OP_WRITE_EMAIL);
        p.count = 1;
    }
    ShowList(h, UDD_W_ADDRESS_OPERATIONS, p);
}

// Fills the number list from the collector once for each pass. It must run before ShowNumberList
// and ShowNumberOps, which only read what is stored here.
void PrepareNumbers(H* h) {
    NumberList& n = h->numbers;
    n.title = Id(UDD_TXT_NUMBER_TITLE);
    n.softkey_1 = Id(UDD_TXT_NUMBER_KEY);
    n.softkey_2 = Id(UDD_TXT_BACK);
    n.ops_title = nullptr;
    n.ops_softkey_1 = Id(UDD_TXT_SELECT);
    n.ops_softkey_2 = Id(UDD_TXT_BACK);
    n.count = ItemCount(h);
    for (std::uint8_t i = 0; i < n.count; ++i) n.numbers[i] = udd_coll_item(h->coll, i);
    n.cut = udd_coll_has_cut(h->coll) ? 1 : 0;
    // The mask decides which operations are shown. Without full phonebook entries the smaller mask
    // is used.
    n.mask = h->full_entry ? UDD_MASK_ALL : UDD_MASK_NO_CONTACT;
    n.list_flag = n.ops_flag = 1;
}

void ShowNumberList(H* h) {
    const NumberList& n = h->numbers;
    UddListParams p = Params(n.title, h->number_index, UDD_TXT_NUMBER_KEY);
    p.softkey_1 = n.softkey_1;
    p.softkey_2 = n.softkey_2;
    p.count = n.count;
    for (std::uint8_t i = 0; i < n.count; ++i) p.items[i] = n.numbers[i];
    p.flag_b = 1;
    p.flag_e = 1;
    // The send key may choose here only if calling is among the offered operations, because
    // NumberChosen turns that key into a call.
    p.flag_c = (n.mask & UDD_OP_CALL) ? 1 : 0;
    ShowList(h, UDD_W_NUMBER_LIST, p);
}

void ShowNumberOps(H* h) {
    const NumberList& n = h->numbers;
    UddListParams p = Params(ChosenNumber(h), h->operation_index, UDD_TXT_SELECT);
    p.softkey_1 = n.ops_softkey_1;
    p.softkey_2 = n.ops_softkey_2;
    for (const NumberOp* op = kNumberOps; op->mask; ++op)
        if (n.mask & op->mask) p.items[p.count++] = Id(op->text);
    p.flag_d = 1;
    ShowList(h, UDD_W_NUMBER_OPERATIONS, p);
}

// The list of the found items (step 6 of a pass).
void ShowFound(H* h) {
    if (h->kind == UDD_KIND_NUMBERS) {
        PrepareNumbers(h);
        h->number_index = 0;
        return ShowNumberList(h);
    }
    h->addr_index = 0;
    ShowAddressList(h);
}

// ---- Collecting ----

void StartCollecting(H* h) {
    FreeCollector(h);
    h->coll = udd_coll_new(h->kind);
    if (!h->coll) {
        Log("no detail collection; finished");
        return Finish(h, UDD_ENDED);
    }
    // Set before the owner is asked, because the text handlers ignore everything that arrives at
    // another wait, including parts sent while the request is still running.
    h->wait = UDD_W_COLLECTING;
    PanelRelease(h);
    if (h->owner) ooc_send0(h->owner, UDD_WANT_TEXT);
}

// Leaves the found items. With a start record the owner chose the kind and gets UDD_ENDED_BACK;
// otherwise the kind list returns with the last kind selected.
void EndOfPass(H* h) {
    FreeCollector(h);
    h->reason = kReasonBackFromPass;
    if (h->has_start) return Finish(h, UDD_ENDED_BACK);
    ShowKindList(h);
}

// ---- Notes ----

void Note(H* h, std::uint8_t wait, std::uint16_t text, bool picture) {
    // This equals the number of words in use, itself included: 3 for text alone, 5 with the
    // picture. The last two words are cleared when there is no picture.
    h->note[0] = picture ? 5 : 3;
    h->note[1] = 0x30040002;
    h->note[2] = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(Id(text)));
    h->note[3] = picture ? 0x30180002 : 0;
    h->note[4] = picture ? 0x800000B9 : 0;
    h->wait = wait;
    h->note_shown = 1;
    PanelRelease(h);
    // The words live in the instance rather than on the stack, so they outlast this call and
    // udd_note can hand them out while the note is shown.
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE), ooc_ptr(h->note), 0);
}

void TextEnded(H* h) {
    // Flushed here as well as in PartEnd, so the result does not depend on a part end coming
    // before the text end.
    udd_coll_flush(h->coll);
    const bool numbers = h->kind == UDD_KIND_NUMBERS;
    if (udd_coll_is_empty(h->coll)) {
        if (numbers) return Note(h, UDD_W_NOTE_NONE_FOUND, UDD_TXT_NO_NUMBERS, true);
        return Note(h, UDD_W_NOTE_NONE_FOUND, UDD_TXT_NONE_FOUND, false);
    }
    // Tells the user first that something was cut. The found items follow when Notified sees this
    // note end.
    if (udd_coll_has_cut(h->coll))
        return Note(h, UDD_W_NOTE_SOME_CUT, numbers ? UDD_TXT_NUMBERS_CUT : UDD_TXT_ADDRESSES_CUT, false);
    ShowFound(h);
}

// ---- Actions ----

void WriteToNumber(H* h) {
    const ucs2_char* number = ChosenNumber(h);
    h->editor = number ? smsmoApplication_create(0, h) : nullptr;
    if (!h->editor) {
        Log("the editor is busy; the operations again");
        return ShowNumberOps(h);
    }
    SM_Free(h->compose);
    h->compose = SM_AllocZeroed<sms_compose_req>();
    if (!h->compose) {
        Log("no memory for the editor's request; the operations again");
        ooc_send0(h->editor, SMSMO_DELETE);
        h->editor = nullptr;
        return ShowNumberOps(h);
    }
    h->compose->kind = kComposeKind;
    const std::uint32_t n = ucs2_strlen(number);
    // A number that is too long keeps its end, not its beginning. With 3 characters too many, from
    // is 3 and the first 3 are dropped. A shorter number is copied whole and ends in the zeroed
    // rest of the record.
    const std::uint32_t from = n > SMS_UI_ADDRESS_MAX_LENGTH ? n - SMS_UI_ADDRESS_MAX_LENGTH : 0;
    std::memcpy(h->compose->DestAddress, number + from, (n - from) * sizeof(ucs2_char));
    h->compose->DestAddress[SMS_UI_ADDRESS_MAX_LENGTH] = 0;
    h->wait = UDD_W_WRITING_TO_NUMBER;
    PanelRelease(h);
    ooc_send1(h->editor, SMSMO_WRITE_TO_NUMBER, ooc_ptr(h->compose));
}

void WriteToAddress(H* h) {
    h->editor = smsmoApplication_create(0, h);
    if (!h->editor) {
        Log("the editor is busy; the operations again");
        return ShowAddressOps(h);
    }
    FreeText(h->address_copy);
    // The editor works on a copy owned by the instance. EditorAnswer frees it, or Free if no
    // answer comes.
    h->address_copy = Copy(ChosenAddress(h));
    if (!h->address_copy) {
        Log("no memory for the address; the operations again");
        ooc_send0(h->editor, SMSMO_DELETE);
        h->editor = nullptr;
        return ShowAddressOps(h);
    }
    h->wait = UDD_W_WRITING_TO_ADDRESS;
    PanelRelease(h);
    ooc_send1(h->editor, SMSMO_WRITE_EMAIL, ooc_ptr(h->address_copy));
}

// Saves the chosen number or address as a new entry. On failure nothing has been sent, so the
// record is still ours to free and the operations are shown again.
void Save(H* h, bool number) {
    const ucs2_char* text = number ? ChosenNumber(h) : ChosenAddress(h);
    auto* r = SM_AllocZeroed<MemSaveParams>();
    ucs2_char* copy = r ? Copy(text) : nullptr;
    if (!copy) {
        Log("no memory for the save; the operations again");
        SM_Free(r);
        return number ? ShowNumberOps(h) : ShowAddressOps(h);
    }
    r->requester = h->reply;
    r->name = nullptr;
    // Just one of the two text fields is set, and it takes the copy. The matching sub_type is
    // chosen below, so both must change together.
    if (number) r->number = copy;
    else r->other_text = copy;
    r->location = 0xFFFF;
    r->entry_header = 255;
    r->memory = 0xFE;
    r->sub_type = number ? 10 : 8;
    r->field_index = 128;
    r->kind = MEMSAVE_KIND_NUMBER;
    r->follow_up = 1;
    h->wait = number ? UDD_W_SAVING_NUMBER : UDD_W_SAVING_ADDRESS;
    PanelRelease(h);
    // The record and the copy are the save application's from here on.
    ooc_send1(MemSaveApplication_object(), MEMSAVE_APP_SAVE, ooc_ptr(r));
}

// The delegate is created only if the record could be allocated, so the one check on number_type
// covers both failures. The record is freed here only when it was not handed over.
void AddToContact(H* h, bool number) {
    const ucs2_char* text = number ? ChosenNumber(h) : ChosenAddress(h);
    SM_Free(h->number_type_request);
    auto* r = SM_AllocZeroed<NbrtypeStart>();
    h->number_type = r ? nbrtypeApplication_create(0, h) : nullptr;
    if (!h->number_type) {
        Log("no number-type delegate; the operations again");
        SM_Free(r);
        return number ? ShowNumberOps(h) : ShowAddressOps(h);
    }
    if (number) {
        r->field_type = 0, r->read_variant = 2, r->memory = 5;
        r->location = 0;
        r->number_type = 0;
        r->operation = 10;
    } else {
        r->field_type = 8, r->read_variant = 255, r->memory = 254;
        r->location = -1;
        r->number_type = 8;
        r->operation = 13;
    }
    r->field_index = 128;
    // Text beyond UDD_NUMBER_TYPE_TEXT_MAX characters is dropped. A null text leaves the field as
    // the zeroed allocation made it.
    for (std::uint32_t i = 0; text && text[i] && i < UDD_NUMBER_TYPE_TEXT_MAX; ++i) r->text[i] = text[i];
    // Kept by the instance while the delegate works with it, and freed by NumberTypeAnswer.
    h->number_type_request = r;
    h->wait = number ? UDD_W_ADDING_NUMBER_TO_CONTACT : UDD_W_ADDING_ADDRESS_TO_CONTACT;
    PanelRelease(h);
    ooc_send(h->number_type, NBRTYPE_START, ooc_ptr(r), 0, 0);
}

void CallAnswered(H* h, OocWord result);

void Call(H* h, bool from_list) {
    const ucs2_char* number = ChosenNumber(h);
    void* dialler = number ? dial_gsm_common_find() : nullptr;
    if (!dialler) {
        Log("no dialler; the list again");
        return from_list ? ShowNumberList(h) : ShowNumberOps(h);
    }
    // The request is a local, so it is good only until the send returns. The number itself belongs
    // to the collector and stays valid while the call is being set up.
    dial_request r{};
    r.name = nullptr;
    r.number = number;
    r.call_kind = DIAL_CALL_KIND_VOICE;
    r.name_type = 1;
    r.requester = h->reply;
    h->wait = from_list ? UDD_W_CALLING_FROM_LIST : UDD_W_CALLING_FROM_OPERATIONS;
    PanelRelease(h);
    // An answer given during the request is taken once the menu has been
    // told to leave its level.
    h->dialling = 1;
    // Cleared for this request, so an answer left from an earlier call cannot be taken for this
    // one.
    h->dial_answered = 0;
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&r), 1, 0);
    h->dialling = 0;
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (m) {
        m[0] = 0;
        m[1] = kMenuLeave;
        CM_ComMgr_SendToResource(kMenuResource, h, m);
    } else {
        Log("no message for the menu server");
    }
    // Acts on an answer that came during the send. Without one, the wait stays and DialDone
    // handles the answer when it arrives. Must be last, since CallAnswered can finish the
    // instance.
    if (h->dial_answered) CallAnswered(h, h->dial_result);
}

// Finds one of the phone's own applications by its number. A proxy stands for an object elsewhere
// and not for the application itself, so it is released and the result is null, as if nothing had
// been found.
void* UiObject(std::uint16_t number) {
    void* o = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, number));
    if (o && CL_IsProxy(o)) {
        ooc_send0(o, CL_RELEASE);
        return nullptr;
    }
    return o;
}

// from_list records where the user came from, in the wait itself, so that UrlDone can return to
// the list or to the operations.
void Open(H* h, bool from_list) {
    void* starter = UiObject(START_URL_APP_OBJECT);
    ucs2_char* url = starter ? Copy(ChosenAddress(h)) : nullptr;
    if (!url) {
        Log("no browser start; the list again");
        return from_list ? ShowAddressList(h) : ShowAddressOps(h);
    }
    h->wait = from_list ? UDD_W_OPENING_FROM_LIST : UDD_W_OPENING_FROM_OPERATIONS;
    PanelRelease(h);
    ooc_send(starter, START_URL_APP_LOAD_URL, ooc_ptr(h->reply), ooc_ptr(url), 1);
}

void Bookmark(H* h) {
    void* app = UiObject(BOOKMARKS_APP_OBJECT);
    FreeText(h->address_copy);
    h->address_copy = app ? Copy(ChosenAddress(h)) : nullptr;
    if (!h->address_copy) {
        Log("no bookmarks application; the operations again");
        return ShowAddressOps(h);
    }
    // The request is a member and points to address_copy, so both stay valid until BookmarkDone
    // frees the copy.
    h->bookmark = BookmarksAppAddUrl{h->address_copy, 0};
    h->wait = UDD_W_BOOKMARKING;
    PanelRelease(h);
    // The bookmarks application answers the object its second argument names.
    ooc_send(app, BOOKMARKS_APP_ADD_URL, ooc_ptr(&h->bookmark), ooc_ptr(h->reply), 0);
}

// ---- Choices, once the list has closed ----

void KindChosen(H* h) {
    if (h->list_end == kListBack) return Finish(h, UDD_ENDED_BACK);
    // An index outside the three kinds shows the list again and changes nothing.
    if (h->reported_index > 2) return ShowKindList(h);
    h->type_index = h->reported_index;
    h->kind = h->type_index == 0 ? UDD_KIND_NUMBERS : h->type_index == 1 ? UDD_KIND_EMAILS : UDD_KIND_WEB;
    StartCollecting(h);
}

void AddressChosen(H* h) {
    if (h->list_end == kListBack) return EndOfPass(h);
    // The index comes from the list and is checked against the collector before it is stored, so
    // ChosenAddress has an item to return.
    if (h->reported_index >= ItemCount(h)) return ShowAddressList(h);
    h->addr_index = h->reported_index;
    if (h->kind == UDD_KIND_WEB && h->key_code == kCallKey) {
        h->reason = kReasonCallKey;
        return Open(h, true);
    }
    h->reason = kReasonSelected;
    h->operation_index = 0;
    ShowAddressOps(h);
}

void AddressOpChosen(H* h) {
    if (h->list_end == kListBack) return ShowAddressList(h);
    h->operation_index = h->reported_index;
    const std::uint16_t i = h->operation_index;
    if (h->kind == UDD_KIND_WEB) {
        if (i == 0) return Open(h, false);
        if (i == 1) return Bookmark(h);
        return ShowAddressOps(h);
    }
    // Without full entries the list holds only the write operation, so any index means writing.
    // With them, index 2 does.
    if (!h->full_entry || i >= 2) return WriteToAddress(h);
    if (i == 0) return Save(h, false);
    AddToContact(h, false);
}

void NumberChosen(H* h) {
    if (h->list_end == kListBack) return EndOfPass(h);
    if (h->reported_index >= h->numbers.count) return ShowNumberList(h);
    h->number_index = h->reported_index;
    if (h->key_code == kCallKey) return Call(h, true);
    h->operation_index = 0;
    ShowNumberOps(h);
}

void NumberOpChosen(H* h) {
    if (h->list_end == kListBack) return ShowNumberList(h);
    h->operation_index = h->reported_index;
    std::uint16_t n = h->operation_index;
    for (const NumberOp* op = kNumberOps; op->mask; ++op) {
        if (!(h->numbers.mask & op->mask)) continue;
        // Counts down over the offered operations only. With writing and calling offered and index
        // 1, n is 1 at writing, which is passed over, and 0 at calling, which is carried out.
        if (n--) continue;
        switch (op->mask) {
        case UDD_OP_SAVE: return Save(h, true);
        case UDD_OP_ADD_TO_CONTACT: return AddToContact(h, true);
        case UDD_OP_WRITE: return WriteToNumber(h);
        default: return Call(h, false);
        }
    }
    // Reached only when the index lies beyond the offered operations; the same list is shown
    // again.
    ShowNumberOps(h);
}

// ---- Answers of the started applications ----

void CallAnswered(H* h, OocWord result) {
    const bool from_list = h->wait == UDD_W_CALLING_FROM_LIST;
    // Only a call that was set up ends the application. With any other result the user returns to
    // where the call was started, which the wait still tells.
    if (result == DIAL_DONE_SET_UP) return Finish(h, UDD_ENDED);
    if (from_list) return ShowNumberList(h);
    ShowNumberOps(h);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&uddApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // The answers of the started applications, ended by 0. Each id also has its handler in
    // kEvents. The tables are static, so their addresses stay valid after this handler has
    // returned.
    static const std::uint16_t kAnswers[] = {SMSMO_BACK, SMSMO_EXIT, SMSMO_RESULT, DialCommonDone, MEMSAVE_APP_ANSWER,
                                             START_URL_APP_DONE, BOOKMARKS_APP_ADD_CANCELLED, BOOKMARKS_APP_ADD_SAVED,
                                             BOOKMARKS_APP_ADD_ENDED, 0};
    static const std::uint16_t* const kSubscriptions[] = {kAnswers, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    h->capacity = kStackCapacity;
    CM_ComMgr_SetReady(o);
    h->wait = UDD_W_STARTING;
    PanelRelease(h);
    return ooc_ptr(o);
}

// Sets the kind and asks the phonebook which memory is in use, since that decides the offered
// operations. The flow goes on in MessageIn, or right here if the query can't be sent. A second
// start is ignored.
OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != UDD_W_STARTING) return 0;
    const auto* start = ooc_as<const UddStart>(a1);
    h->has_start = start ? 1 : 0;
    h->reply = h;
    h->type_index = 0;
    // Numbers are the default, used without a record and for any start kind other than e-mail or
    // web.
    h->kind = UDD_KIND_NUMBERS;
    if (start && start->kind == UDD_START_EMAILS) h->kind = UDD_KIND_EMAILS;
    else if (start && start->kind == UDD_START_WEB) h->kind = UDD_KIND_WEB;
    h->wait = UDD_W_CHECKING_PHONEBOOK;
    kmf_msg_node* q = kmf_msg_node_new(kStatusQuery);
    std::uint8_t* m = nullptr;
    if (q) {
        q->header[2] = kMemoryInUse;
        if (!kmf_msg_build(q, &m)) m = nullptr;
        kmf_msg_node_free(q);
    }
    if (!m || CM_ComMgr_SendToResource(kPhonebookResource, h, m) < 0) {
        // Without the phonebook's answer every operation is offered.
        Log("the phonebook query was not sent");
        h->full_entry = 1;
        h->reason = kReasonFirst;
        if (!h->has_start) return ShowKindList(h), 0;
        StartCollecting(h);
    }
    return 0;
}

// Works only before Start. Once the application is running, it ends through its lists, notes and
// answers.
OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait == UDD_W_STARTING) Finish(h, UDD_ENDED);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const bool ours = h->wait == UDD_W_CHECKING_PHONEBOOK && p &&
                      key == static_cast<std::uint16_t>(kPhonebookResource << 8 | kStatusAnswer);
    std::uint8_t memory = 0;
    bool known = false;
    if (ours) {
        // Read before the base class gets the message, so nothing here depends on the message once
        // the base has handled it.
        known = udd_memory_in_use(p, static_cast<std::uint32_t>(kmf_payload_available(p)), &memory);
        if (!known) Log("a phonebook answer without the memory in use; every operation offered");
    }
    const OocWord r = ooc_send_super(&uddApplication_Class, o, id, a1, a2, a3);
    if (!ours) return r;
    // Saving is withheld only on a clear answer. If the memory could not be read, known is false
    // and the result is 1, the same choice Start makes when the query fails.
    h->full_entry = known && memory == UDD_MEMORY_NO_FULL_ENTRY ? 0 : 1;
    h->reason = kReasonFirst;
    if (!h->has_start) ShowKindList(h);
    else StartCollecting(h);
    return r;
}

OocWord TextPart(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait == UDD_W_COLLECTING) udd_coll_scan(h->coll, ooc_as<const ucs2_char>(a1));
    return 0;
}

OocWord PartEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait == UDD_W_COLLECTING) udd_coll_flush(h->coll);
    return 0;
}

OocWord TextEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait == UDD_W_COLLECTING) TextEnded(h);
    return 0;
}

// Freed once deleted, the panel closed and a list that was running gone.
void FreeWhenDone(H* h) {
    if (h->deleting && h->panel_done && !h->list) Free(h);
}

// A list ends in two steps. Its result is only noted here and the wait panel asked for; the choice
// is acted on when OPT_DELEG_GONE arrives. Acting earlier would start the next list, and replace
// h->list and its records, while the old one was still closing.
OocWord ListAnswer(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    // During deletion only the list's end counts. Results are dropped, because there is no step
    // left to take.
    if (h->deleting) {
        if (id == OPT_DELEG_GONE) {
            h->list = nullptr;
            FreeWhenDone(h);
        }
        return 0;
    }
    if (!IsList(h->wait)) return 0;
    if (id == OPT_DELEG_GONE) {
        if (h->list_end == kListNone) {
            // Gone without a result: the reference is dead, the wait stays.
            Log("the options list went without a choice");
            h->list = nullptr;
            return 0;
        }
        h->list = nullptr;
        FreeList(h);
        const std::uint8_t end = h->list_end;
        h->list_end = kListNone;
        if (end == kListEnd) return Finish(h, UDD_ENDED), 0;
        // Put back because the choice handlers test it for kListBack. It stays set during a
        // started action until ShowList resets it.
        h->list_end = end;
        switch (h->wait) {
        case UDD_W_CHOOSING_KIND: KindChosen(h); break;
        case UDD_W_ADDRESS_LIST: AddressChosen(h); break;
        case UDD_W_ADDRESS_OPERATIONS: AddressOpChosen(h); break;
        case UDD_W_NUMBER_LIST: NumberChosen(h); break;
        default: NumberOpChosen(h); break;
        }
        return 0;
    }
    // Only the first result counts; further keys while the list is closing are ignored.
    if (h->list_end != kListNone) return 0;
    if (id == OPT_DELEG_CHOSEN) {
        h->list_end = kListChosen;
        // Large indexes become 255, so 300 is not cut to 44. Item counts are one byte, so 255 lies
        // beyond every item of the address and number lists and is refused there.
        h->reported_index = static_cast<std::uint16_t>(a1 < 256 ? a1 : 0xFF);
        h->key_code = static_cast<std::uint8_t>(a2);
    } else {
        h->list_end = id == OPT_DELEG_BACK ? kListBack : kListEnd;
    }
    PanelWait(h);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord e1, OocWord e2) {
    H* h = Self(o);
    const std::uint8_t w = h->wait;
    // Takes only the end of one of the two notes shown by TextEnded. Every other notification goes
    // on to the base class.
    if (static_cast<std::uint16_t>(code) != kNoteEnded || (w != UDD_W_NOTE_NONE_FOUND && w != UDD_W_NOTE_SOME_CUT))
        return ooc_send_super(&uddApplication_Class, o, id, code, e1, e2);
    h->note_shown = 0;
    // The flow goes on only when e1 is 2 and e2 is not 1; any other combination finishes the
    // application.
    if (e2 == 1 || e1 != 2) return Finish(h, UDD_ENDED), 0;
    if (w == UDD_W_NOTE_SOME_CUT) return ShowFound(h), 0;
    EndOfPass(h);
    return 0;
}

OocWord EditorAnswer(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    const std::uint8_t w = h->wait;
    if (w != UDD_W_WRITING_TO_NUMBER && w != UDD_W_WRITING_TO_ADDRESS) return 0;
    h->editor = nullptr;  // it ends with its answer
    // Both are freed whichever editor request was running, so a new request starts without
    // leftovers.
    SM_Free(h->compose);
    FreeText(h->address_copy);
    if (id == SMSMO_EXIT) return Finish(h, UDD_ENDED), 0;
    if (w == UDD_W_WRITING_TO_NUMBER) ShowNumberOps(h);
    else ShowAddressOps(h);
    return 0;
}

// The save's answer (answer kind, save answer): the save dialog left by the
// exit (kind 2, left otherwise than with Back: 0x80) finishes; anything
// else shows the operations again.
OocWord Saved(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    auto* block = ooc_as<MemSaveAnswer>(a2);
    const std::uint8_t w = h->wait;
    const bool exited = a1 == MEMSAVE_LEFT && block && block->left_how == 0x80;
    // The answer block is ours to free, even if it arrives at another wait. Its content is
    // therefore read above, before the free and before the wait is tested.
    if (block) os_block_dealloc(block);
    if (w != UDD_W_SAVING_NUMBER && w != UDD_W_SAVING_ADDRESS) return 0;
    if (exited) return Finish(h, UDD_ENDED), 0;
    if (w == UDD_W_SAVING_NUMBER) ShowNumberOps(h);
    else ShowAddressOps(h);
    return 0;
}

OocWord NumberTypeAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    const std::uint8_t w = h->wait;
    if (w != UDD_W_ADDING_NUMBER_TO_CONTACT && w != UDD_W_ADDING_ADDRESS_TO_CONTACT) return 0;
    h->number_type = nullptr;  // it ends with its answer
    SM_Free(h->number_type_request);
    const auto* record = ooc_as<const NbrtypeResult>(a1);
    // Only an exit finishes. A missing record or any other code returns to the operations the user
    // came from.
    if (record && record->code == NBRTYPE_EXIT) return Finish(h, UDD_ENDED), 0;
    if (w == UDD_W_ADDING_NUMBER_TO_CONTACT) ShowNumberOps(h);
    else ShowAddressOps(h);
    return 0;
}

OocWord DialDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != UDD_W_CALLING_FROM_LIST && h->wait != UDD_W_CALLING_FROM_OPERATIONS) return 0;
    if (h->dialling) {
        // If several answers come during the send, the first one is kept.
        if (!h->dial_answered) h->dial_result = a1;
        h->dial_answered = 1;
        return 0;
    }
    CallAnswered(h, a1);
    return 0;
}

OocWord UrlDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    const std::uint8_t w = h->wait;
    if (w != UDD_W_OPENING_FROM_LIST && w != UDD_W_OPENING_FROM_OPERATIONS) return 0;
    // Only the low byte counts: 0 means the page was not opened and shows the list or the
    // operations again, anything else finishes.
    if (static_cast<std::uint8_t>(a1) != 0) return Finish(h, UDD_ENDED), 0;
    if (w == UDD_W_OPENING_FROM_LIST) ShowAddressList(h);
    else ShowAddressOps(h);
    return 0;
}

// Ends the use of address_copy for all three answers. Being cancelled and being saved both return
// to the operations; only BOOKMARKS_APP_ADD_ENDED finishes.
OocWord BookmarkDone(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != UDD_W_BOOKMARKING) return 0;
    FreeText(h->address_copy);
    if (id == BOOKMARKS_APP_ADD_ENDED) return Finish(h, UDD_ENDED), 0;
    ShowAddressOps(h);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (SM_PanelOpened(h, &h->panel_state) == SM_Next::fill) h->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (SM_PanelClosed(h, &h->panel_state, &h->pending_descriptor, &h->pending_argument) == SM_Next::end) {
        h->panel_done = 1;
        FreeWhenDone(h);
    }
    return 0;
}

// Starts the removal but does not always complete it: a list or a panel may still have to close.
// Repeated deletes are ignored.
OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->deleting) return 0;
    // Set before the list is withdrawn, so that its OPT_DELEG_GONE takes the deletion branch in
    // ListAnswer even if it comes during the send.
    h->deleting = 1;
    h->wait = UDD_W_FINISHED;
    h->owner = nullptr;
    // A list still shown goes without an answer; one that is closing ends by
    // itself. Either reports that it is gone, and the instance waits for it.
    if (void* l = h->list) ooc_send1(l, OPT_DELEG_WITHDRAW, 0);
    if (void* e = h->editor) {
        h->editor = nullptr;
        ooc_send0(e, SMSMO_DELETE);
    }
    // If no panel has to close, this part is done at once. Otherwise Closed sets panel_done later.
    if (SM_EndRequested(h, &h->panel_state) == SM_Next::end) h->panel_done = 1;
    FreeWhenDone(h);
    return 0;
}

// Several ids may share a handler, which then tells them apart by the id it is given. Events
// without an entry here are left to the base class.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {UDD_START, Start},
    {UDD_CANCEL, Cancel},
    {UDD_TEXT_PART, TextPart},
    {UDD_PART_END, PartEnd},
    {UDD_TEXT_END, TextEnd},
    {CL_MESSAGE_IN, MessageIn},
    {OPT_DELEG_CHOSEN, ListAnswer},
    {OPT_DELEG_BACK, ListAnswer},
    {OPT_DELEG_KEY, ListAnswer},
    {OPT_DELEG_GONE, ListAnswer},
    {PANELAPP_NOTIFIED, Notified},
    {SMSMO_BACK, EditorAnswer},
    {SMSMO_EXIT, EditorAnswer},
    {SMSMO_RESULT, EditorAnswer},
    {MEMSAVE_APP_ANSWER, Saved},
    {NBRTYPE_RESULT, NumberTypeAnswer},
    {DialCommonDone, DialDone},
    {START_URL_APP_DONE, UrlDone},
    {BOOKMARKS_APP_ADD_CANCELLED, BookmarkDone},
    {BOOKMARKS_APP_ADD_SAVED, BookmarkDone},
    {BOOKMARKS_APP_ADD_ENDED, BookmarkDone},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {kDelete, Delete},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing entry: the table has 26 entries, so 25 are events.
const OocClass uddApplication_Class = {&uddApplication_Class, &PanelApp_Class, kEvents,
                                       static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                       "uddApplication"};

void* uddApplication_create(OocWord object, void* owner) {
    return SM_CreateSingle(g_instance, &uddApplication_Class, object, owner);
}

void* udd_instance() { return g_instance; }
// Without an instance this reports the finished wait, the same value an ending instance has.
std::uint8_t udd_wait() { return g_instance ? g_instance->wait : UDD_W_FINISHED; }
// True from a list's first result until its end has been handled. The test of the wait is needed
// because list_end stays set during the actions that follow.
bool udd_list_closing() { return g_instance && IsList(g_instance->wait) && g_instance->list_end != kListNone; }
// Points to the instance's own record, which is freed when the list goes or another is shown, so
// callers must not keep it.
const OptListDelegStart* udd_options() { return g_instance ? g_instance->options : nullptr; }
const std::uintptr_t* udd_note() { return g_instance && g_instance->note_shown ? g_instance->note : nullptr; }
std::uint32_t udd_kind() { return g_instance ? g_instance->kind : 0; }
// The mask of the latest number list. It is not cleared with the collector, so it can be read
// after the list has closed.
std::uint16_t udd_operation_mask() { return g_instance ? g_instance->numbers.mask : 0; }
std::uint8_t udd_panel_state() { return g_instance ? g_instance->panel_state : 0; }

void* udd_delegate(std::uint8_t which) {
    H* h = g_instance;
    if (!h) return nullptr;
    switch (which) {
    case UDD_DELEG_LIST: return h->list;
    case UDD_DELEG_EDITOR: return h->editor;
    case UDD_DELEG_NUMBER_TYPE: return h->number_type;
    default: return nullptr;
    }
}
