// fdnApplication: the fixed dialling menu, the switch behind PIN2, and the
// fixed dialling list through the phonebook browser, a number view, the
// dialler, the options list and the PIN2-guarded add, edit and erase flows.
#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "dial_gsm.h"
#include "fdn.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "menu_server.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "text.h"
#include "wgt_label.h"

namespace {

using App = fdnApplication;
// Valid because g is the first member of fdnApplication, so both share one address. Moving g
// within the struct would break the callbacks that start from a GenApp pointer.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Internal events of the dispatcher.
enum : std::uint16_t {
    // These numbers share one switch in Dispatch with the public event ids, so a new one must not
    // equal any id handled there.
    EV_START = 1,
    EV_SERVICE_TABLE,  // 0x0914 in ServiceCheck
    EV_STATE,          // 0x0959 in StateQuery
    EV_SWITCHED,       // 0x090C in Switching
    EV_CODE_GIVEN,     // 0x080B in Pin2Check
    EV_CODE_REFUSED,   // 0x080C in Pin2Check
    EV_PANEL,          // a number-view notification
    EV_NOTE_ENDED,     // notification 65 in Note
};
// Panel contents.
enum : std::uint8_t { kContentWait = 1, kContentView = 2 };

// The single instance lives in static storage. g_made tells whether it has been created since the
// start or the last forget, and the instance getter gives null while it is false.
App g_block;
bool g_made = false;

// ---- The number view: the title (the name) and the number; OK calls,
// Back and Clear go back, the end key leaves. ----
constexpr std::uint16_t kLayout = 557;
// The text is not part of the table: PA_FROM_B takes it from the command's last argument, which
// FillPanel supplies for the title and the number separately.
const PanelActionWord kTitle[] = {pa_head(1, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
const PanelActionWord kNumber[] = {pa_head(2, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
const PanelActionWord kCall[] = {pa_head(PA_NOTIFY, FDN_NTF_CALL, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, FDN_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, FDN_NTF_END, PA_LAST | PA_NONE)};
// The end key acts on release, the other keys on press. PANEL_MAP_LAST has to stay on the last
// real row when rows are added.
const PANEL_MAP_ENTRY kViewMap[] = {
    {FDN_CMD_FILL, UI_KIND_COMMAND, kTitle},
    {FDN_CMD_NUMBER, UI_KIND_COMMAND, kNumber},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kCall},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
// Both labels start with an empty text and get their real one when FillPanel sends its two
// commands.
const AttrWord kRowAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kViewChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kRowAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0x02 | PANEL_ZONE_LAST, 0, kRowAttrs, nullptr, 0},
};
const PANEL_DEFINITION kViewPanel = {kViewChildren, kViewMap, kLayout};

// ---- Small helpers ----

void Enter(App* a, std::uint8_t s) { a->g.state = a->app_state = s; }

// The second byte is the request number, and kRoutes expects the reply under the next one: 0x13 is
// answered by 0x14, 0x58 by 0x59. When no message block can be had, nothing is sent.
void Send(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::memcpy(m, bytes.begin(), bytes.size());
    CM_ComMgr_SendToResource(resource, a, m);
}
// Copies at most cap - 1 units and always terminates, so cap must be at least 1. With cap 51, a
// text of 60 units is cut to 50; a null input gives an empty text.
void Copy(ucs2_char* out, unsigned cap, const ucs2_char* in) {
    unsigned i = 0;
    for (; in && in[i] && i + 1 < cap; ++i) out[i] = in[i];
    out[i] = 0;
}
// Takes the text in the language current at this moment, so the copy does not follow a later
// change of language.
void TextOf(ucs2_char* out, std::uint16_t id) {
    Copy(out, FDN_TEXT_UNITS, text_get(TEXT_ID(id), text_current_language));
}
// An empty text gives null rather than an allocated empty string, so a missing name reaches the
// save as no name. The copy belongs to whoever receives it.
ucs2_char* Dup(const ucs2_char* t) {
    if (!t || !t[0]) return nullptr;
    const std::uint32_t n = ucs2_strlen(t);
    auto* d = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (d) std::memcpy(d, t, (n + 1) * sizeof(ucs2_char));
    return d;
}
template <typename T>
void Drop(T*& p) {
    // Freeing and nulling go together, so a second Drop does nothing and the checks that reuse a
    // parameter block still present stay correct.
    if (p) os_block_dealloc(p), p = nullptr;
}

// The attribute words are kept in the object so that they outlast this call while the note is
// shown, and the text must last as long. The value in then selects the branch NoteEnded takes. The
// state is entered before the send, so that an end arriving at once is accepted.
void Note(App* a, const PANEL_DEFINITION* kind, const void* text, std::uint8_t then) {
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(text);
    a->note_for = then;
    Enter(a, FDN_S_NOTE);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(a->note_attrs), 0);
}
void NoteB(App* a, std::uint16_t text, std::uint8_t then) { Note(a, &NOTE_WARNING, TEXT_ID(text), then); }
void NoteA(App* a, std::uint16_t text, std::uint8_t then) { Note(a, &NOTE_WAIT, TEXT_ID(text), then); }

void Wait(App* a) {
    // A wait panel already requested or open is kept, so steps that follow each other, such as the
    // PIN2 check and the memory status, share one panel.
    if (a->g.panel_owner == kContentWait && a->g.panel_state != SM_PANEL_NONE) return;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentWait, &blank_deleg_panel, 0);
}

// ---- Menu requests ----

void ValueTextOf(App* a, bool on) {
    std::uint8_t* m = MenuServer_item_value_request(FDN_MENU_ROW, FDN_MENU_VALUE_SLOT,
                                                    TEXT_ID(on ? FDN_TXT_ON : FDN_TXT_OFF));
    if (m) CM_ComMgr_SendToResource(CFRAME_RES_MENU, a, m);
}
// The mark follows fdn_on, not the row just selected. Pin2Refused relies on this to put the mark
// back when no switch took place.
void Current(App* a) {
    const std::uint16_t c = a->fdn_on ? FDN_MENU_ON : FDN_MENU_OFF;
    // The menu code goes out high byte first: 939 is 0x03AB and is sent as 0x03, 0xAB.
    Send(a, CFRAME_RES_MENU, {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), 0, 0, 0, 0});
}
void Offer(App* a, bool offered) {
    // The fifth byte has the inverse sense: 0 offers the row and 1 withholds it.
    Send(a, CFRAME_RES_MENU, {0, 5, static_cast<std::uint8_t>(FDN_MENU_ROW >> 8), static_cast<std::uint8_t>(FDN_MENU_ROW),
                              static_cast<std::uint8_t>(offered ? 0 : 1), 0, 0, 0});
}

// ---- Endings ----

void Idle(App* a) {
    // The common end of a flow. It keeps the browse position and the location, which IdleCleared
    // drops as well. The first call, from EV_START, also sets ready, and until then menu messages
    // are ignored.
    Enter(a, FDN_S_IDLE);
    a->name[0] = 0;
    a->number[0] = 0;
    a->pin2_for = a->note_for = 0;
    GenApp_ReleasePanel(&a->g);
    a->ready = 1;
}
// For flows whose place in the list is of no more use: with the position freed and the location at
// -1, the next list opens without a remembered entry.
void IdleCleared(App* a) {
    a->restore = 0;
    Drop(a->browse_position);
    a->location = -1;
    Idle(a);
}
// A single-instance delegate that cannot be made: the user is told and the
// flow ends.
void NoDelegate(App* a, const char* what) {
    SimTraceWrite(what);
    NoteB(a, FDN_TXT_BUSY, FDN_NOTE_IDLE);
}

// ---- Forward ----

void OpenList(App* a, std::uint8_t then);
void Browse(App* a);
void Pin2(App* a, std::uint8_t for_what);
void AddFlow(App* a);
void Sizes(App* a);
void NumberQuery(App* a);
void NameQuery(App* a);
void Save(App* a);
void FlowEnd(App* a);

// ---- Menu entry update ----

void MenuUpdate(App* a) {
    // The update takes two round trips: this request brings the service table, and only if fixed
    // dialling is offered does ServiceTable ask for its state. A menu selection that arrives in
    // between is dropped, because the state is not idle.
    Send(a, CFRAME_RES_SIM, {0, 0x13, 0x11});
    Enter(a, FDN_S_SERVICE_CHECK);
}
void ServiceTable(App* a, const std::uint8_t* p, std::uint32_t n) {
    // A SIM server that has not read the card yet (status 0xFB) says
    // nothing about it: the entry stays as it is until the menu is opened
    // again.
    if (p && n >= 4 && p[3] == 0xFB) return Idle(a);
    std::memset(a->service_table, 0, sizeof a->service_table);
    // The table follows four header bytes and at most 12 bytes of it are kept: a 20-byte message
    // carries 16, of which 12 are copied. A shorter table leaves the rest zero from the memset.
    if (p && n > 4) std::memcpy(a->service_table, p + 4, n - 4 < 12 ? n - 4 : 12);
    // A reply without table bytes counts as not offered, so the row is withdrawn.
    const bool offered = p && n > 4 && fdn_service_offered(p + 4, n - 4);
    Offer(a, offered);
    if (!offered) return Idle(a);
    a->pin2_for = 0;
    // Code 0 tells StateAnswer that the coming answer is for the menu row and not for opening the
    // list.
    a->menu_code = 0;
    Send(a, CFRAME_RES_SIM, {0, 0x58, 0x09});
    Enter(a, FDN_S_STATE_QUERY);
}

// ---- Menu selection ----

void Selected(App* a, std::uint16_t code) {
    a->menu_code = code;
    a->location = -1;
    // Switch reads the wanted direction from menu_code after the PIN2 check, so the code has to be
    // stored first. Any other code asks for the state, because StateAnswer shows a note before the
    // list when fixed dialling is off.
    if (code == FDN_MENU_ON || code == FDN_MENU_OFF) return Pin2(a, FDN_FOR_SWITCH);
    Send(a, CFRAME_RES_SIM, {0, 0x58, 0x09});
    Enter(a, FDN_S_STATE_QUERY);
}
// The state answer: for the menu entry (menu_code 0) or for the list.
void StateAnswer(App* a, const std::uint8_t* p, std::uint32_t n) {
    // Only status 46 means on; any other status, or a reply shorter than four bytes, counts as
    // off.
    const bool on = n >= 4 && p[3] == FDN_STATE_ON;
    if (a->menu_code == 0) {
        a->fdn_on = on ? 1 : 0;
        ValueTextOf(a, a->fdn_on);
        Current(a);
        return Idle(a);
    }
    if (on) return OpenList(a, FDN_MEMSTAT_OPEN);
    NoteB(a, FDN_TXT_IS_OFF, FDN_NOTE_OFF);
}

// ---- The list ----

void OpenList(App* a, std::uint8_t then) {
    // Kept for MemStatus, which handles the same reply differently for a first opening, an add and
    // a return to the list.
    a->memstat_for = then;
    kmf_msg_node* node = kmf_msg_node_new(0x03);
    std::uint8_t* m = nullptr;
    if (node) {
        node->header[2] = 1;
        node->header[3] = FDN_MEMORY;
        if (!kmf_msg_build(node, &m)) m = nullptr;
        // The build writes into a buffer of its own, so the node is freed here whether or not the
        // build succeeded.
        kmf_msg_node_free(node);
    }
    if (m) CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
    Wait(a);
    Enter(a, FDN_S_MEM_STATUS);
}
enum class Fill { kEmpty, kFull, kEntries };
// Compares the used and total counts of the status block: 0 of 20 is empty, 20 of 20 full, 7 of 20
// has entries. Zero used is tested first, so a memory with a total of 0 is empty, not full. A
// reply without the block counts as having entries.
Fill FillOf(const std::uint8_t* p) {
    kmf_msg_node* node = nullptr;
    Fill f = Fill::kEntries;
    if (p && kmf_msg_parse(p, &node) && node) {
        if (kmf_sb_node* sb = kmf_sb_find(node, 16, nullptr)) {
            const std::uint8_t* b = kmf_sb_bytes(sb);
            // The two counts are copied out bytewise, so the block needs no particular alignment.
            std::uint16_t total, used;
            std::memcpy(&total, b + 4, 2);
            std::memcpy(&used, b + 6, 2);
            f = used == 0 ? Fill::kEmpty : used == total ? Fill::kFull : Fill::kEntries;
        }
    } else {
        SimTraceWrite("fdn: unreadable memory status taken as a list with entries\n");
    }
    if (node) kmf_msg_node_free(node);
    return f;
}
void MemStatus(App* a, const std::uint8_t* p) {
    const Fill f = FillOf(p);
    // Fullness matters only to an add and emptiness only to opening the list, so each path ignores
    // the other result.
    if (a->memstat_for == FDN_MEMSTAT_ADD) {
        if (f == Fill::kFull) return NoteB(a, FDN_TXT_FULL, FDN_NOTE_FULL);
        return AddFlow(a);
    }
    if (f == Fill::kEmpty) {
        // Back in the list after an add: a list still empty ends the flow.
        if (a->memstat_for == FDN_MEMSTAT_REOPEN) return Idle(a);
        return NoteB(a, FDN_TXT_EMPTY, FDN_NOTE_EMPTY);
    }
    Browse(a);
}

void Browse(App* a) {
    // With restore set, the list reopens at the kept browse_position and the location is put to
    // -1, so it names no competing entry. Otherwise the position is dropped and location, for
    // example that of an entry just saved, gives the start.
    if (a->restore) {
        a->restore = 0;
        a->location = -1;
    } else {
        Drop(a->browse_position);
    }
    a->name[0] = 0;
    a->number[0] = 0;
    // The block has to last while the browser runs, so it is freed in Browsed, or below when no
    // browser can be made.
    if (!a->browser_params) a->browser_params = static_cast<MbrListStart*>(os_block_alloc(sizeof(MbrListStart)));
    if (!a->browser_params) return IdleCleared(a);
    MbrListStart& b = *a->browser_params;
    std::memset(&b, 0, sizeof b);
    b.memory = FDN_MEMORY;
    b.view = 0;
    b.key4_allowed = 1;
    b.order = 1;
    b.return_entry = 1;
    b.title = reinterpret_cast<std::uintptr_t>(TEXT_ID(FDN_TXT_TITLE));
    b.label_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(FDN_TXT_LABEL));
    b.label_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(FDN_TXT_BACK));
    // The browser takes the position over.
    b.position = a->browse_position;
    a->browse_position = nullptr;
    b.start_memory = FDN_MEMORY;
    b.start_location = a->location;
    a->browser = mbrApplication_create(0, a);
    if (!a->browser) {
        Drop(a->browser_params);
        return NoDelegate(a, "fdn: no browser\n");
    }
    // The state is entered before the start message, because Dispatch accepts a delegate's result
    // only in the matching state, and an answer given during the send must already find it. The
    // other delegates are started in the same order.
    Enter(a, FDN_S_BROWSING);
    ooc_send(a->browser, MBR_START_LIST, ooc_ptr(a->browser_params), 0, 0);
}

// Copies the first field with this id. With a location of 0 or more, fields whose byte 4 differs
// are passed over, which lets Fetched take the chosen one of several numbers. The output is
// emptied first, so a null entry or no match leaves an empty text.
void FieldInto(const kmf_sb_node* entry, std::uint8_t id, ucs2_char* out, unsigned cap, int location = -1) {
    out[0] = 0;
    if (!entry) return;
    for (kmf_sb_node* f = kmf_sb_seq_find(const_cast<kmf_sb_node*>(entry), id); f; f = kmf_sb_find_next(f, id)) {
        if (location >= 0 && kmf_sb_bytes(f)[4] != location) continue;
        CFrame_FieldText(f, id == PB_FT_NUMBER ? 10 : 6, id, out, cap);
        return;
    }
}

void View(App* a, std::uint8_t from);
void Call(App* a, std::uint8_t from);
void OptionsList(App* a);

void Browsed(App* a, MbrResult* r) {
    a->browser = nullptr;
    Drop(a->browser_params);
    if (!r) return Idle(a);
    // The result and its parts belong to the receiver and are freed before the flow goes on, so
    // everything needed later is copied out first.
    const bool failed = r->failed != 0;
    const std::int32_t kind = r->kind, error = r->error;
    const std::uint8_t empty = r->empty;
    // These kinds carry an entry to go on with: 0 opens the options list, 2 the number view and 3
    // places a call.
    const bool chosen = !failed && (kind == 0 || kind == 2 || kind == 3);
    if (chosen) {
        a->location = r->entry_location;
        FieldInto(r->entry, PB_FT_NAME, a->name, FDN_NAME_UNITS);
        FieldInto(r->entry, PB_FT_NUMBER, a->number, FDN_NUMBER_UNITS);
    }
    if (r->entry) kmf_sb_seq_free(r->entry);
    Drop(a->browse_position);
    // Only the options list can lead back to the same place, so only kind 0 keeps the position.
    // After a view opened from the browser, the list starts at location instead.
    if (chosen && kind == 0) a->browse_position = r->position;
    else if (r->position) os_block_dealloc(r->position);
    os_block_dealloc(r);
    if (!failed) {
        if (kind == 0) {
            GenApp_ReleasePanel(&a->g);
            return OptionsList(a);
        }
        if (kind == 2) return View(a, 0);
        if (kind == 3) {
            CFrame_MenuDone(a);
            return Call(a, 0);
        }
        return Idle(a);
    }
    if (error == 33) return NoteB(a, FDN_TXT_BUSY, FDN_NOTE_IDLE);
    if (error == 48) return NoteB(a, FDN_TXT_EMPTY, FDN_NOTE_IDLE);
    if (error == 38 || error == 39) {
        // The empty flag ends the flow without a note for these two errors.
        if (empty) return Idle(a);
        return NoteB(a, FDN_TXT_NO_ENTRIES, FDN_NOTE_IDLE);
    }
    NoteB(a, FDN_TXT_FAILED, FDN_NOTE_IDLE);
}

// ---- Number view ----

void View(App* a, std::uint8_t from) {
    a->view_from = from;
    a->title_text[0] = 3;
    a->title_text[1] = attr_long(ATTR_TEXT);
    // FillPanel reads the title from this slot. It may point into name, so name must stay
    // unchanged while the view is open; an entry without a name gets a fixed text.
    a->title_text[2] = a->name[0] ? ooc_ptr(a->name) : ooc_ptr(TEXT_ID(FDN_TXT_NO_NAME));
    Enter(a, FDN_S_NUMBER_VIEW);
    if (a->g.panel_owner == kContentView && a->g.panel_state != SM_PANEL_NONE) return;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentView, &kViewPanel, 0);
}
void ViewNotified(App* a, OocWord code, OocWord value) {
    // A notification that comes after the view was left, or from a panel with other content, is
    // dropped.
    if (a->app_state != FDN_S_NUMBER_VIEW || a->g.panel_owner != kContentView) return;
    switch (code) {
        case FDN_NTF_CALL:
            GenApp_ReleasePanel(&a->g);
            CFrame_MenuDone(a);
            return Call(a, 1);
        case FDN_NTF_BACK:
            GenApp_ReleasePanel(&a->g);
            // Only a view opened from the options list has a kept position behind it. One opened
            // from the browser goes back through location.
            if (a->view_from == 1) a->restore = 1;
            return Browse(a);
        case FDN_NTF_END:
            GenApp_ReleasePanel(&a->g);
            return IdleCleared(a);
        case FDN_NTF_RELEASED: ooc_send(a, PANELAPP_COMMAND, FDN_CMD_REFRESH, 0, 0); return;
        case FDN_NTF_RECORD:
            a->view_arg = value;
            ooc_send(a, PANELAPP_COMMAND, FDN_CMD_ROW, 0, a->view_arg);
            return;
        default: return;
    }
}

// ---- Call ----

void Call(App* a, std::uint8_t from) {
    a->call_from = from;
    // The request is a local and gone when Call returns, so it is good only for the length of the
    // send. An empty name is passed as null.
    const dial_request request{a->name[0] ? a->name : nullptr, a->number, DIAL_CALL_KIND_VOICE, 1, a};
    Enter(a, FDN_S_CALLING);
    void* dialler = dial_gsm_common_find();
    if (!dialler) {
        SimTraceWrite("fdn: no dialler\n");
        // The failure is dispatched as if a dialler had answered, so Called ends the flow in the
        // usual way. This works because FDN_S_CALLING was entered first; in another state Dispatch
        // would drop it.
        return GenApp_Dispatch(&a->g, DialCommonDone, DIAL_DONE_FAILED);
    }
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 0, 0);
}
void Called(App* a, OocWord answer) {
    a->call_answer = static_cast<std::uint8_t>(answer);
    // A call from the view may still have a kept position to drop. For a call from the browser
    // Browsed has already freed it, and Selected resets the location at the next menu choice.
    if (a->call_from == 1) return IdleCleared(a);
    Idle(a);
}

// ---- Options list ----

void OptionsList(App* a) {
    if (!a->options_params) a->options_params = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (!a->options_params) return IdleCleared(a);
    OptListDelegStart& r = *a->options_params;
    std::memset(&r, 0, sizeof r);
    // The order gives choice its meaning: 0 view, 1 add, 2 edit, 3 erase, 4 erase all. OptionsGone
    // and Pin2Given test these numbers, so a change of order has to be made there too.
    r.items[0] = TEXT_ID(FDN_TXT_OPT_VIEW);
    r.items[1] = TEXT_ID(FDN_TXT_OPT_ADD);
    r.items[2] = TEXT_ID(FDN_TXT_OPT_EDIT);
    r.items[3] = TEXT_ID(FDN_TXT_OPT_ERASE);
    r.items[4] = TEXT_ID(FDN_TXT_OPT_ERASE_ALL);
    r.title = TEXT_ID(FDN_TXT_OPTIONS);
    r.texts[0] = TEXT_ID(FDN_TXT_SELECT);
    r.texts[1] = TEXT_ID(FDN_TXT_BACK);
    r.selected = 0;
    r.count = 5;
    a->options = opt_delegApplication_create(0, a);
    if (!a->options) {
        Drop(a->options_params);
        return IdleCleared(a);
    }
    Enter(a, FDN_S_OPTIONS);
    ooc_send(a->options, OPT_DELEG_START, ooc_ptr(a->options_params), 0, 0);
}
// Only records how the list ended: 0 an item chosen, 1 back, 2 left by key. The next step waits
// for OPT_DELEG_GONE, so nothing new is started while the list is still closing.
void OptionsEnded(App* a, std::uint8_t outcome, OocWord item) {
    a->options_outcome = outcome;
    if (outcome == 0) a->choice = static_cast<std::uint8_t>(item);
    Enter(a, FDN_S_OPTIONS_CLOSING);
    Wait(a);
}
void OptionsGone(App* a) {
    a->options = nullptr;
    Drop(a->options_params);
    if (a->options_outcome == 2) return IdleCleared(a);
    if (a->options_outcome == 1) {
        a->restore = 1;
        return Browse(a);
    }
    // Viewing needs no PIN2, while items 1 to 4 change the list and pass through the check first.
    if (a->choice == 0) return View(a, 1);
    if (a->choice <= 4) return Pin2(a, FDN_FOR_ITEM);
    IdleCleared(a);
}

// ---- PIN2 ----

void Pin2(App* a, std::uint8_t for_what) {
    // Both answers arrive without a hint of their purpose, so this field tells Pin2Given and
    // Pin2Refused which flow asked.
    a->pin2_for = for_what;
    Send(a, CFRAME_RES_SECURITY, {0, 0x0A, 4, 0});
    Wait(a);
    Enter(a, FDN_S_PIN2_CHECK);
}
void Switch(App* a);
void EraseOne(App* a);
void EraseAll(App* a);
void Pin2Given(App* a) {
    switch (a->pin2_for) {
        case FDN_FOR_SWITCH: return Switch(a);
        case FDN_FOR_EMPTY_ADD:
            // This path never went through the options list, so choice is set as if add had been
            // picked there, which FlowEnd tests. The memory status is not asked again, since the
            // list was just found empty.
            a->choice = 1;
            return AddFlow(a);
        default: break;
    }
    switch (a->choice) {
        // An add first asks for the memory status, because a full list must be refused before the
        // user types anything. An edit replaces an existing entry and goes straight to the size
        // limits.
        case 1:
            a->adding = 1;
            return OpenList(a, FDN_MEMSTAT_ADD);
        case 2:
            a->adding = 0;
            return Sizes(a);
        case 3: return EraseOne(a);
        case 4: return EraseAll(a);
        default: return IdleCleared(a);
    }
}
void Pin2Refused(App* a, const std::uint8_t* p, std::uint32_t n) {
    std::memset(a->code_reply, 0, sizeof a->code_reply);
    // At most three bytes are kept; a shorter reply leaves the others zero.
    std::memcpy(a->code_reply, p, n < 3 ? n : 3);
    if (n >= 3 && p[2] == FDN_CODE_LEFT_WITH_EXIT) CFrame_MenuDone(a);
    switch (a->pin2_for) {
        case FDN_FOR_SWITCH:
            // The selection did not take effect, so the menu's mark is set again from the
            // unchanged fdn_on.
            Current(a);
            return Idle(a);
        case FDN_FOR_EMPTY_ADD: return Idle(a);
        default: return IdleCleared(a);
    }
}

// ---- Switch ----

void Switch(App* a) {
    // menu_code still holds the row selected before the PIN2 check.
    const std::uint8_t on = a->menu_code == FDN_MENU_ON ? 1 : 0;
    const std::uint8_t b[5] = {0, 0x0B, 0x09, 0, on};
    std::memcpy(a->switch_params, b, sizeof b);
    Send(a, CFRAME_RES_SIM, {0, 0x0B, 0x09, 0, on});
    Wait(a);
    Enter(a, FDN_S_SWITCHING);
}
void Switched(App* a, const std::uint8_t* p, std::uint32_t n) {
    // Anything but status 30, a short reply included, is shown as off.
    const bool on = n >= 4 && p[3] == FDN_SWITCHED_ON;
    // The card's state as the answer tells it (also after a refusal).
    a->fdn_on = on ? 1 : 0;
    ValueTextOf(a, on);
    NoteA(a, on ? FDN_TXT_NOTE_ON : FDN_TXT_NOTE_OFF, FDN_NOTE_IDLE);
}

// ---- Add and edit ----

void FlowEnd(App* a) {
    // An add that began at the empty list ends with Idle; every other flow also drops the kept
    // position and location.
    if (a->adding && a->choice == 1 && a->pin2_for == FDN_FOR_EMPTY_ADD) return Idle(a);
    IdleCleared(a);
}
// Asks Browse for the kept position. When none is kept, the list opens with neither a position nor
// a location.
void BackToList(App* a) {
    a->restore = 1;
    Browse(a);
}
// The texts may still hold the entry on which the options list was opened; without clearing them
// the add would start from that entry's name and number.
void AddFlow(App* a) {
    a->adding = 1;
    a->name[0] = 0;
    a->number[0] = 0;
    Sizes(a);
}
// Starts a chain of two size requests, 0x6F and then 0x1C. SizeAnswer sends the second and opens
// the first query once that is answered.
void Sizes(App* a) {
    a->size_selector = 0x6F;
    Send(a, CFRAME_RES_SIM, {0, 0x23, a->size_selector, 0});
    Enter(a, FDN_S_SIZES);
}
void SizeAnswer(App* a, const std::uint8_t* p, std::uint32_t n) {
    if (n < 3) return;
    // The third byte tells the two answers apart: 0x6F asks for the next size, anything else is
    // taken as the name's size.
    if (p[2] == 0x6F) {
        // The number limit is 48 whatever size the answer reports.
        a->number_max = 48;
        a->size_selector = 0x1C;
        Send(a, CFRAME_RES_SIM, {0, 0x23, a->size_selector, 0});
        return;
    }
    const std::uint8_t size = n >= 5 ? p[4] : 0;
    // Capped so that name keeps a unit for its terminator: a size of 14 gives 14 and 80 gives 50.
    // A reply shorter than five bytes gives 0.
    a->name_max = size > 50 ? 50 : size;
    NumberQuery(a);
}
// On failure the flow has already been ended when this returns false, so a caller must not go on
// with it.
bool StartQuery(App* a) {
    a->query = query_delegApplication_create(0, a);
    if (!a->query) {
        Drop(a->query_params);
        SimTraceWrite("fdn: no query\n");
        FlowEnd(a);
        return false;
    }
    Enter(a, FDN_S_QUERY);
    ooc_send(a->query, QUERY_DELEG_START, ooc_ptr(a->query_params), 0, 0);
    return true;
}
// Reuses a record that is still there and zeroes it, so fields a query does not set are 0 and
// nothing carries over from the query before.
QueryParams* QueryRecord(App* a) {
    if (!a->query_params) a->query_params = static_cast<QueryParams*>(os_block_alloc(sizeof(QueryParams)));
    if (a->query_params) std::memset(a->query_params, 0, sizeof *a->query_params);
    return a->query_params;
}
void NumberQuery(App* a) {
    QueryParams* q = QueryRecord(a);
    if (!q) return FlowEnd(a);
    a->query_for = 0;
    q->prompt = TEXT_ID(FDN_TXT_NUMBER_PROMPT);
    // The query is given the object's own buffer, so an edit starts with the present number, and a
    // step back from the name finds what was entered.
    q->buffer = a->number;
    // A repeat after a refused number, or a limit of 0, allows 48 units. The next line keeps this
    // within the array: 49 units hold 48 and the terminator.
    q->max_length = a->number_again ? 48 : (a->number_max ? a->number_max : 48);
    if (q->max_length > FDN_NUMBER_UNITS - 1) q->max_length = FDN_NUMBER_UNITS - 1;
    q->number_flag = 1;
    q->editor_kind = QUERY_EDITOR_NUMBER;
    q->input_mode = QUERY_INPUT_NUMBER;
    StartQuery(a);
}
void NameQuery(App* a) {
    QueryParams* q = QueryRecord(a);
    if (!q) return FlowEnd(a);
    a->query_for = 1;
    q->prompt = TEXT_ID(FDN_TXT_NAME_PROMPT);
    q->buffer = a->name;
    // A repeat after a refused entry allows the full 50 units; otherwise the size reported by the
    // SIM server is the limit.
    q->max_length = a->name_again ? 50 : a->name_max;
    if (q->max_length > FDN_NAME_UNITS - 1) q->max_length = FDN_NAME_UNITS - 1;
    q->editor_kind = QUERY_EDITOR_TEXT;
    q->input_mode = QUERY_INPUT_TEXT;
    StartQuery(a);
}
void Fetch(App* a);
void QueryAccepted(App* a) {
    a->query = nullptr;
    Drop(a->query_params);
    // The number is asked first, then the name, then the entry is saved. An empty number in an add
    // leads to choosing a contact instead; in an edit it goes on to the name.
    if (a->query_for == 1) return Save(a);
    if (a->adding && !a->number[0]) return Fetch(a);
    NameQuery(a);
}
void NumberBack(App* a) {
    // An add asks for the memory status again, so a list that is still empty ends the flow in
    // MemStatus and is not browsed.
    if (a->adding) return OpenList(a, FDN_MEMSTAT_REOPEN);
    BackToList(a);
}
void QueryLeft(App* a, OocWord value) {
    a->query = nullptr;
    a->query_answer = static_cast<std::uint8_t>(value);
    Drop(a->query_params);
    // QUERY_LEFT ends the whole flow. Any other value is one step back: from the name to the
    // number, from the number to the list.
    if (value == QUERY_LEFT) return FlowEnd(a);
    if (a->query_for == 1) return NumberQuery(a);
    // Back from the number: an add from the options list reopens the list
    // at the position kept.
    if (a->adding && a->pin2_for == FDN_FOR_ITEM) a->restore = 1;
    NumberBack(a);
}

// Lets the user take name and number from a stored contact instead of typing them. The parameter
// block stays allocated until Fetched.
void Fetch(App* a) {
    if (!a->fetch_params) a->fetch_params = static_cast<MfetchStart*>(os_block_alloc(sizeof(MfetchStart)));
    if (!a->fetch_params) return FlowEnd(a);
    MfetchStart& f = *a->fetch_params;
    std::memset(&f, 0, sizeof f);
    f.browse_kind = 0xFE;
    f.start_value = 0xFFFF;
    f.number_mode = 1;
    f.choice_policy = 2;
    f.browse_value2 = 1;
    f.browse_byte = 1;
    f.keep_data = 1;
    f.browse_values[0] = TEXT_ID(FDN_TXT_FETCH_TITLE);
    f.browse_values[1] = TEXT_ID(FDN_TXT_SELECT);
    f.browse_values[2] = TEXT_ID(FDN_TXT_BACK);
    f.chooser_title = TEXT_ID(FDN_TXT_SELECT);
    a->fetcher = mfetchApplication_create(0, a);
    if (!a->fetcher) {
        Drop(a->fetch_params);
        return NoDelegate(a, "fdn: no fetch\n");
    }
    Enter(a, FDN_S_FETCH);
    ooc_send(a->fetcher, MFETCH_START_REQ, ooc_ptr(a->fetch_params), 0, 0);
}
void Fetched(App* a, MfetchResult* r) {
    a->fetcher = nullptr;
    Drop(a->fetch_params);
    // A null result is handled as an error. The status is copied here because r is freed before it
    // is tested.
    const std::uint32_t status = r ? r->kind : MFETCH_ERROR;
    if (status == MFETCH_CHOSEN) {
        FieldInto(r->contact_data, PB_FT_NAME, a->name, FDN_NAME_UNITS);
        FieldInto(r->contact_data, PB_FT_NUMBER, a->number, FDN_NUMBER_UNITS, r->number_index);
    }
    if (r) {
        if (r->contact_data) kmf_sb_seq_free(r->contact_data);
        os_block_dealloc(r);
    }
    // A chosen contact supplies both texts, so it is saved without the name query.
    if (status == MFETCH_CHOSEN) return Save(a);
    if (status == MFETCH_BROWSER_1) return NumberQuery(a);
    if (status == MFETCH_CANCELLED) return FlowEnd(a);
    // As after a step back from the number query, an add from the options list returns to the
    // position kept; the outcomes handled above do not get here.
    if (a->pin2_for == FDN_FOR_ITEM) a->restore = 1;
    NumberBack(a);
}

void Save(App* a) {
    auto* s = static_cast<MemSaveParams*>(os_block_alloc(sizeof(MemSaveParams)));
    if (!s) return FlowEnd(a);
    std::memset(s, 0, sizeof *s);
    s->requester = a;
    // The record and both copies go along with the request, and nothing in this flow frees them
    // after the send.
    s->name = Dup(a->name);
    s->number = Dup(a->number);
    // 0xFFFF stands for a new entry; an edit passes the location of the entry browsed, so 12 stays
    // 12.
    s->location = a->adding ? 0xFFFF : static_cast<std::uint16_t>(a->location);
    s->entry_header = 1;
    s->memory = FDN_MEMORY;
    s->sub_type = 10;
    s->field_index = 128;
    s->kind = MEMSAVE_KIND_AS_GIVEN_2;
    Enter(a, FDN_S_SAVING);
    ooc_send(MemSaveApplication_object(), MEMSAVE_APP_SAVE, ooc_ptr(s), 0, 0);
}
void AfterSave(App* a) {
    // An add goes through the memory status before the list, while an edited entry shows that the
    // list is not empty.
    if (a->adding) return OpenList(a, FDN_MEMSTAT_REOPEN);
    Browse(a);
}
void SaveAnswer(App* a, OocWord kind, MemSaveAnswer* answer) {
    a->save_kind = static_cast<std::uint8_t>(kind);
    // The application owns each answer it receives, so an earlier one is freed before the pointer
    // is replaced.
    Drop(a->save_answer);
    a->save_answer = answer;
    a->name_again = a->number_again = 0;
    if (kind == MEMSAVE_SAVED) {
        // With restore off and the old position dropped, Browse starts at the location just
        // written, so the list opens on the saved entry.
        if (answer) a->location = static_cast<std::int16_t>(answer->location);
        a->restore = 0;
        Drop(a->browse_position);
        Drop(a->save_answer);
        return AfterSave(a);
    }
    if (kind == MEMSAVE_LEFT) {
        // Read before the answer is freed. The value 128 ends the whole flow; any other way of
        // leaving returns to the list at the kept position.
        const bool exit = answer && answer->left_how == 128;
        Drop(a->save_answer);
        if (exit) return FlowEnd(a);
        a->restore = 1;
        return AfterSave(a);
    }
    if (kind == MEMSAVE_NOTHING) {
        const std::uint8_t status = answer ? answer->status : 0;
        // Status 54 concerns the name and 57 the number, and the note states the limit that
        // applies: 54 with a name_max of 14 puts 14 into the text. The answer itself is kept until
        // NoteEnded drops it.
        if (status == 54 || status == 57) {
            const bool name = status == 54;
            // The formatted text is copied into the object, so the note does not depend on how
            // long the formatter's result lasts.
            Copy(a->note_text, FDN_TEXT_UNITS,
                 text_format(TEXT_ID(name ? FDN_TXT_NAME_LONG : FDN_TXT_NUMBER_LONG),
                             static_cast<std::uint32_t>(name ? a->name_max : a->number_max)));
            return Note(a, &NOTE_WARNING, a->note_text, name ? FDN_NOTE_NAME : FDN_NOTE_NUMBER);
        }
        return NoteB(a, FDN_TXT_NOT_SAVED, FDN_NOTE_SAVE);
    }
    Drop(a->save_answer);
    AfterSave(a);
}

// ---- Erase ----

void EraseOne(App* a) {
    // The entry is presented by its name, or by its number when it has none, so the field id and
    // the text pointer must be chosen by the same test. The pointer leads into the object, and the
    // text must stay unchanged until ErasedOne.
    a->erase_one_params = MeoStart{3, FDN_MEMORY, static_cast<std::uint16_t>(a->location),
                                   static_cast<std::uint8_t>(a->name[0] ? PB_FT_NAME : PB_FT_NUMBER), 0,
                                   a->name[0] ? a->name : a->number};
    a->eraser_one = meoApplication_create(0, a);
    if (!a->eraser_one) return NoDelegate(a, "fdn: no erase-one\n");
    Enter(a, FDN_S_ERASE_ONE);
    ooc_send(a->eraser_one, MEO_START, ooc_ptr(&a->erase_one_params), 0, 0);
}
void ErasedOne(App* a, OocWord result, OocWord emptied) {
    a->eraser_one = nullptr;
    a->erase_one_result = static_cast<std::uint8_t>(result);
    a->erase_one_emptied = static_cast<std::uint8_t>(emptied);
    std::memset(&a->erase_one_params, 0, sizeof a->erase_one_params);
    a->location = -1;
    // When the last entry was erased there is no list to return to, so the flow ends, as it does
    // on an exit. Otherwise the list reopens at the kept position.
    if (result == MEO_RESULT_EXIT || (result == MEO_RESULT_ERASED && emptied == MEO_EMPTIED_YES)) return IdleCleared(a);
    BackToList(a);
}
void EraseAll(App* a) {
    // The texts are resolved into buffers of the object because the parameters only point to them.
    // They must stay until the result comes, when ErasedAll clears both.
    TextOf(a->erase_all_texts[0], FDN_TXT_ERASE_ALL_Q);
    TextOf(a->erase_all_texts[1], FDN_TXT_EMPTY);
    TextOf(a->erase_all_texts[2], FDN_TXT_ERASING);
    TextOf(a->erase_all_texts[3], FDN_TXT_ERASED);
    a->erase_all_params = MeaStart{FDN_MEMORY, 0, a->erase_all_texts[0], a->erase_all_texts[1], a->erase_all_texts[2],
                                   a->erase_all_texts[3]};
    a->eraser_all = meaApplication_create(0, a);
    if (!a->eraser_all) return NoDelegate(a, "fdn: no erase-all\n");
    Enter(a, FDN_S_ERASE_ALL);
    ooc_send(a->eraser_all, MEA_START, ooc_ptr(&a->erase_all_params), 0, 0);
}
void ErasedAll(App* a, OocWord result) {
    a->eraser_all = nullptr;
    a->erase_all_result = static_cast<std::uint8_t>(result);
    std::memset(a->erase_all_texts, 0, sizeof a->erase_all_texts);
    std::memset(&a->erase_all_params, 0, sizeof a->erase_all_params);
    // When nothing was erased the list still stands and is shown again at its old place; other
    // results end the flow.
    if (result == MEA_RESULT_NOTHING) return BackToList(a);
    IdleCleared(a);
}

// ---- Notes ----

void NoteEnded(App* a, OocWord v1, OocWord v2) {
    a->note_end[0] = static_cast<std::uint8_t>(v1);
    a->note_end[1] = static_cast<std::uint8_t>(v2);
    // Either of the two values being 1 means the user wants out of the flow, not just the note
    // closed.
    const bool exit = v1 == 1 || v2 == 1;
    const std::uint8_t then = a->note_for;
    // Cleared before the branch runs, because a branch can start another note that sets it again,
    // as BackToList does when no browser can be made.
    a->note_for = 0;
    switch (then) {
        case FDN_NOTE_OFF:
            if (exit) return Idle(a);
            // The list may be looked at while fixed dialling is off; the note only tells the user
            // so.
            return OpenList(a, FDN_MEMSTAT_OPEN);
        case FDN_NOTE_EMPTY:
            if (exit) return Idle(a);
            // Closing the note on an empty list leads into adding the first entry, which needs
            // PIN2 like any other change.
            return Pin2(a, FDN_FOR_EMPTY_ADD);
        case FDN_NOTE_FULL:
            if (exit) return IdleCleared(a);
            return BackToList(a);
        case FDN_NOTE_NAME:
        case FDN_NOTE_NUMBER:
        case FDN_NOTE_SAVE:
            Drop(a->save_answer);
            if (exit || then == FDN_NOTE_SAVE) return FlowEnd(a);
            // Set for both notes, because a corrected number leads on to the name query as well,
            // while a corrected name goes straight to the save.
            a->name_again = 1;
            if (then == FDN_NOTE_NAME) return NameQuery(a);
            a->number_again = 1;
            return NumberQuery(a);
        default: return Idle(a);
    }
}

// ---- Dispatch ----

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    App* a = Self(g);
    // p and n make sense only for events that carry a message, as its bytes and their count. For
    // the delegates' events the same words hold results or pointers, and the cases below read x1
    // to x3 directly.
    const auto* p = reinterpret_cast<const std::uint8_t*>(x1);
    const auto n = static_cast<std::uint32_t>(x2);
    (void)x3;
    switch (event) {
        case EV_START:
            a->location = -1;
            a->number_max = 48;
            a->name_max = 50;
            return Idle(a);
        case EV_SERVICE_TABLE: return ServiceTable(a, p, n);
        case EV_STATE: return StateAnswer(a, p, n);
        case EV_SWITCHED: return Switched(a, p, n);
        case EV_CODE_GIVEN: return Pin2Given(a);
        case EV_CODE_REFUSED: return Pin2Refused(a, p, n);
        case EV_PANEL: return ViewNotified(a, x1, x2);
        case EV_NOTE_ENDED:
            if (a->app_state == FDN_S_NOTE) NoteEnded(a, x1, x2);
            return;
        // This reply and the size reply are routed in any state, so the check that a flow waits
        // for them is made here. The replies above are already tied to a state by kRoutes.
        case FDN_EV_MEMSTAT:
            if (a->app_state == FDN_S_MEM_STATUS) MemStatus(a, p);
            return;
        case FDN_EV_SIZE:
            if (a->app_state == FDN_S_SIZES) SizeAnswer(a, p, n);
            return;
        case MBR_RESULT:
            if (a->app_state == FDN_S_BROWSING) return Browsed(a, ooc_as<MbrResult>(x1));
            // A result no flow waits for is the receiver's all the same.
            if (auto* r = ooc_as<MbrResult>(x1)) {
                if (r->entry) kmf_sb_seq_free(r->entry);
                if (r->position) os_block_dealloc(r->position);
                os_block_dealloc(r);
            }
            return;
        case DialCommonDone:
            if (a->app_state == FDN_S_CALLING) Called(a, x1);
            return;
        case OPT_DELEG_CHOSEN:
            if (a->app_state == FDN_S_OPTIONS) OptionsEnded(a, 0, x1);
            return;
        case OPT_DELEG_BACK:
            if (a->app_state == FDN_S_OPTIONS) OptionsEnded(a, 1, 0);
            return;
        case OPT_DELEG_KEY:
            if (a->app_state == FDN_S_OPTIONS) OptionsEnded(a, 2, 0);
            return;
        case OPT_DELEG_GONE:
            if (a->app_state == FDN_S_OPTIONS_CLOSING) OptionsGone(a);
            return;
        case QUERY_DELEG_WORD:
            if (a->app_state == FDN_S_QUERY) QueryAccepted(a);
            return;
        case QUERY_DELEG_NO_WORD:
            if (a->app_state == FDN_S_QUERY) QueryLeft(a, x1);
            return;
        case MFETCH_RESULT:
            if (a->app_state == FDN_S_FETCH) return Fetched(a, ooc_as<MfetchResult>(x1));
            // A late result has no flow to go to, but its contact data and the result itself still
            // have to be freed here.
            if (auto* r = ooc_as<MfetchResult>(x1)) {
                if (r->contact_data) kmf_sb_seq_free(r->contact_data);
                os_block_dealloc(r);
            }
            return;
        case MEMSAVE_APP_ANSWER:
            if (a->app_state == FDN_S_SAVING) return SaveAnswer(a, x1, ooc_as<MemSaveAnswer>(x2));
            // An answer outside the saving state is freed here, since SaveAnswer will not take it
            // over.
            if (auto* ans = ooc_as<MemSaveAnswer>(x2)) os_block_dealloc(ans);
            return;
        case MEA_RESULT:
            if (a->app_state == FDN_S_ERASE_ALL) ErasedAll(a, x1);
            return;
        case MEO_RESULT:
            // The result and the emptied flag are the second and third words of this event, unlike
            // the erase-all result, which is the first.
            if (a->app_state == FDN_S_ERASE_ONE) ErasedOne(a, x2, x3);
            return;
        default: return;
    }
}

void FillPanel(GenApp* g, std::uint8_t owner) {
    App* a = Self(g);
    // Only the number view has texts to fill in; the wait panel is left as it is.
    if (owner != kContentView) return;
    ooc_send(a, PANELAPP_COMMAND, FDN_CMD_FILL, 0, a->title_text[2]);
    ooc_send(a, PANELAPP_COMMAND, FDN_CMD_NUMBER, 0, ooc_ptr(a->number));
}
// EV_PANEL carries the code as its first word and v2 as its second, the order in which
// ViewNotified takes them.
void Notified(GenApp* g, std::uint16_t code, OocWord v1, OocWord v2) { GenApp_Dispatch(g, EV_PANEL, code, v2);
    (void)v1;
}

// Menu selections (message 0) once started, while no flow runs.
void Message(GenApp* g, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    App* a = Self(g);
    // The length is checked because the code is read from bytes 2 and 3, high byte first: 0x08,
    // 0x52 gives 0x0852, the list.
    if (key != CFRAME_KEY_MENU_ACTIVATION || !a->ready || n < 4) return;
    if (a->app_state != FDN_S_IDLE) {
        SimTraceWrite("fdn: menu selection while a flow runs dropped\n");
        return;
    }
    Selected(a, static_cast<std::uint16_t>(p[2] << 8 | p[3]));
}

// Each list ends with 0 and the list of lists with a null pointer, so new entries go before these.
const std::uint16_t kLocal[] = {DialCommonDone, MEMSAVE_APP_ANSWER, 0};
const std::uint16_t kKeys[] = {0xFFFF, CFrameKey(CFRAME_RES_PHONEBOOK, 0x04), CFrameKey(CFRAME_RES_SIM, 0x24), 0};
const std::uint16_t* const kSubscriptions[] = {kLocal, kKeys, nullptr};

// A row that names a state ties the reply to that state; the CFRAME_ANY_STATE rows leave the check
// to Dispatch. The all-zero row ends the table.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x04), CFRAME_ANY_STATE, FDN_EV_MEMSTAT},
    {CFrameKey(CFRAME_RES_SECURITY, 0x0B), FDN_S_PIN2_CHECK, EV_CODE_GIVEN},
    {CFrameKey(CFRAME_RES_SECURITY, 0x0C), FDN_S_PIN2_CHECK, EV_CODE_REFUSED},
    {CFrameKey(CFRAME_RES_SIM, 0x0C), FDN_S_SWITCHING, EV_SWITCHED},
    {CFrameKey(CFRAME_RES_SIM, 0x14), FDN_S_SERVICE_CHECK, EV_SERVICE_TABLE},
    {CFrameKey(CFRAME_RES_SIM, 0x24), CFRAME_ANY_STATE, FDN_EV_SIZE},
    {CFrameKey(CFRAME_RES_SIM, 0x59), FDN_S_STATE_QUERY, EV_STATE},
    {0, 0, 0},
};

// The 8 beside the stack's offset must match the size in SM_StateStackN<8> in fdnApplication.
const ContactsFrameKind kKind = {
    {&fdnApplication_Class, nullptr, offsetof(fdnApplication, stack), 8, false, kSubscriptions, 0,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, FillPanel, Notified, nullptr, nullptr},
    kRoutes, EV_START, Message};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
// Answers the menu value message with 0 and does nothing; the row's value text is sent by
// ValueTextOf when the state becomes known.
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// Menu message 2: the fixed-dialling menu has opened (type 1).
OocWord MenuObserved(void* o, std::uint16_t, OocWord code, OocWord message, OocWord) {
    App* a = static_cast<App*>(o);
    const auto* m = reinterpret_cast<const std::uint8_t*>(message);
    // The payload size is tested before byte 5 is read, so the order of these conditions matters.
    if (!a->ready || code != FDN_MENU || !m || kmf_payload_available(m) < 6 || m[5] != 1) return 0;
    // When the menu opens during a flow the row stays as it was, because an update would overwrite
    // the state the flow depends on.
    if (a->app_state != FDN_S_IDLE) return 0;
    MenuUpdate(a);
    return 0;
}
// A note's end (65) whatever the panel; the rest as the skeleton has it.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    App* a = static_cast<App*>(o);
    if (static_cast<std::uint16_t>(code) == FDN_NTF_NOTE_END) {
        // The end of a note is taken here in any case: outside FDN_S_NOTE it is swallowed and does
        // not reach the skeleton.
        if (a->app_state == FDN_S_NOTE) GenApp_Dispatch(&a->g, EV_NOTE_ENDED, v1, v2);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

// Delegate results reach Dispatch through CFrame_Event, so a new result event needs a row here as
// well as a case there.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {CL_START, CFrame_Start},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, MenuObserved},
    {FDN_EV_MEMSTAT, CFrame_Event},
    {FDN_EV_SIZE, CFrame_Event},
    {DialCommonDone, CFrame_Event},
    {MBR_RESULT, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {QUERY_DELEG_WORD, CFrame_Event},
    {QUERY_DELEG_NO_WORD, CFrame_Event},
    {MFETCH_RESULT, CFrame_Event},
    {MEMSAVE_APP_ANSWER, CFrame_Event},
    {MEA_RESULT, CFrame_Event},
    {MEO_RESULT, CFrame_Event},
    {0, nullptr},
};

}  // namespace

bool fdn_service_offered(const std::uint8_t* table, std::uint32_t length) {
    // Both bits are required: 0x10 alone, allocated but not activated, gives false, while 0x33
    // gives true. A null or empty table gives false before any byte is read.
    return table && length >= 1 && (table[0] & 0x30) == 0x30;
}

// The event count leaves out the closing row of kEvents, hence the minus one.
const OocClass fdnApplication_Class = {&fdnApplication_Class, &PanelApp_Class, kEvents,
                                       static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(fdnApplication),
                                       "fdnApplication"};

void fdnApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
fdnApplication* fdnApplication_instance() { return g_made ? &g_block : nullptr; }
void fdnApplication_forget() {
    // The block itself is static and stays; after this the instance getter gives null until the
    // next create.
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}
