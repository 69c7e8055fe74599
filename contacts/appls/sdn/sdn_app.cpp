// sdnApplication: the SIM's service numbers through the phonebook browser,
// the entry view, an options list and the actions it offers.
#include <cstring>
#include <iterator>

#include "NumberChooser.h"
#include "SimTrace.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "cm_taskloop.h"
#include "dial_gsm.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "note_panels.h"
#include "os.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "sdn.h"
#include "text.h"
#include "wgt_label.h"

namespace {

using App = sdnApplication;
// The cast holds because g is the first member of sdnApplication; a member put before it would
// make the address wrong.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// These share the switch in Dispatch with the other applications' messages, such as MBR_RESULT and
// ADM_ANSWER, so a new value here must not equal one of those.
enum : std::uint16_t { EV_START = 1, EV_SERVICE_TABLE, EV_MENU, EV_PANEL, EV_NOTE_ENDED, EV_CPHS, EV_PROFILE,
                       EV_MEMORY_IN_USE };

// The SIM server's announcement of its state, asked again at start-up.
constexpr std::uint16_t kSimStateEvent = 0x072D;
constexpr SimWord kSimStateAgain = 0xC1;

App g_block;
// Tells whether g_block holds an application: sdnApplication_instance answers null until create
// has run, and again after forget.
bool g_made = false;

// ---- The options tables: action codes by item ----
const std::uint8_t kSixItems[] = {SDN_ACT_NUMBER_VIEW, SDN_ACT_NAME_VIEW, SDN_ACT_COPY,
                                  SDN_ACT_SPEED_DIAL,  SDN_ACT_MESSAGE,   SDN_ACT_CARD};
// Without the message item, item index and action code part company: item 4 here is SDN_ACT_CARD,
// code 5. A chosen index therefore has to go through option_codes before it is acted on.
const std::uint8_t kFiveItems[] = {SDN_ACT_NUMBER_VIEW, SDN_ACT_NAME_VIEW, SDN_ACT_COPY, SDN_ACT_SPEED_DIAL,
                                   SDN_ACT_CARD};
// Indexed by action code, not by item, so the order must follow the SDN_ACT_ values.
const std::uint16_t kActionTexts[] = {SDN_TXT_ITEM_NUMBER,     SDN_TXT_ITEM_NAME,    SDN_TXT_ITEM_COPY,
                                      SDN_TXT_ITEM_SPEED_DIAL, SDN_TXT_ITEM_MESSAGE, SDN_TXT_ITEM_CARD};

// ---- The name and number views: a heading (the entry's name), the text
// and the soft key; OK calls, Back and Clear go back to the options, the
// end key leaves. ----
constexpr std::uint16_t kLayout = 557;
// The title is taken from the command's first argument and the text from its second, which is why
// Fill passes the two in different places.
const PanelActionWord kTitle[] = {pa_head(1, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kText[] = {pa_head(2, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
const PanelActionWord kCall[] = {pa_head(PA_NOTIFY, SDN_NTF_CALL, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, SDN_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kLeave[] = {pa_head(PA_NOTIFY, SDN_NTF_LEAVE, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kViewMap[] = {
    {SDN_CMD_TITLE, UI_KIND_COMMAND, kTitle},
    {SDN_CMD_TEXT, UI_KIND_COMMAND, kText},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kCall},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
const AttrWord kRowAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kViewChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kRowAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0x02 | PANEL_ZONE_LAST, 0, kRowAttrs, nullptr, 0},
};
const PANEL_DEFINITION kViewPanel = {kViewChildren, kViewMap, kLayout};

// The state is held twice, for the frame in g.state and for the handlers here in app_state.
// Dispatch tests app_state before it accepts a reply, so the two must change together.
void Enter(App* a, std::uint8_t s) { a->g.state = a->app_state = s; }

// Copies n units and adds the terminator, so 3 units take room for 4. The source need not be
// terminated. When memory runs out the result is null, which the users of the entry's name and
// number treat as a missing text.
ucs2_char* Dup(const ucs2_char* s, unsigned n) {
    auto* d = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!d) return nullptr;
    if (n) std::memcpy(d, s, n * sizeof(ucs2_char));
    d[n] = 0;
    return d;
}
void Drop(ucs2_char*& s) {
    if (s) os_block_dealloc(s);
    s = nullptr;
}
// Takes the pointer by reference and clears it, so freeing the same member twice does nothing the
// second time. Several paths, EndFlow among them, rely on this.
template <typename T>
void Free(T*& p) {
    if (p) os_block_dealloc(p);
    p = nullptr;
}
// A null text has length 0, so an entry without a number needs no separate test in Message.
unsigned Length(const ucs2_char* s) {
    unsigned n = 0;
    while (s && s[n]) ++n;
    return n;
}

// ---- Sends ----

void Send(std::uint8_t resource, App* a, std::initializer_list<std::uint8_t> bytes) {
    CM_ComMgr_SendBytesToResource(resource, a, bytes);
}
void MenuMessage5(App* a) {
    // The menu code goes high byte first: 0x0328 is sent as 0x03, 0x28. The byte after it is 1 to
    // withdraw the row and 0 to offer it.
    Send(CFRAME_RES_MENU, a,
         {0, 5, static_cast<std::uint8_t>(a->menu_code >> 8), static_cast<std::uint8_t>(a->menu_code), a->sdn_unavailable,
          0, 0, 0});
}
// A simple event to the running (UI) task, broadcast there to its subscribers.
void PostEvent(std::uint16_t id, SimWord value) {
    // The event goes to whichever task is running, so this has to be called in the UI task. The id
    // is sent with 0x4000 set, 0x072D as 0x472D. Once the send succeeds the receiver has the
    // block; it is freed here when the send fails.
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return;
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->word = static_cast<std::uint16_t>(0x4000 | id);
    e->args[0] = value;
    if (!os_msg_send_no_wait(os_running_task_get(), reinterpret_cast<SimWord>(e))) os_block_dealloc(e);
}

// ---- The blank screen ----

void ShowBlank(App* a) {
    // At most one blank screen is up at a time. If it cannot be made, blank_shown stays 0 and the
    // flow goes on without it.
    if (a->blank_shown) return;
    a->blank = blank_delegApplication_create(0, a);
    if (!a->blank) return;
    a->blank_shown = 1;
    ooc_send(a->blank, BLANK_DELEG_START, 0, 0, 0);
}
void EndBlank(App* a) {
    if (!a->blank_shown) return;
    // Flag and pointer are cleared before the blank screen is told to end, so whatever runs during
    // that call already finds no blank screen here.
    a->blank_shown = 0;
    void* b = a->blank;
    a->blank = nullptr;
    if (b) ooc_send0(b, GEN_APP_TERMINATE);
}

// ---- Ending a flow ----

void FreeEntry(App* a) {
    // Clears a->entry as well, so a second call returns at once. The texts and the position belong
    // to the entry and have to go before it.
    if (!a->entry) return;
    Drop(a->entry->name);
    Drop(a->entry->number);
    Free(a->entry->position);
    Free(a->entry);
}
// `options_level`: ended from the options list, a view, a note or an
// action (the entry view's focus is forgotten).
void EndFlow(App* a, bool options_level) {
    // The common way out of a flow. It frees what the flow allocated, takes down the blank screen,
    // empties the state stack, which still holds an entry after a call that was placed, and ends
    // in idle, the state in which the menu row is accepted again.
    if (options_level) a->focus_field = 0;
    FreeEntry(a);
    Free(a->browser_params);
    Free(a->options_params);
    Free(a->card_params);
    EndBlank(a);
    while (a->stack.depth) GenApp_Pop(&a->g);
    a->browse_restore = 0;
    Enter(a, SDN_S_IDLE);
}

// Shows a note and remembers in note_next what NoteEnded does afterwards. The attributes live in
// the application, since the panel is handed their address and not a copy. Kind 'A' picks the
// waiting note; 'B' and 'C' both pick the warning.
void Note(App* a, char kind, std::uint16_t text, std::uint8_t next) {
    a->note_next = next;
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(text));
    Enter(a, SDN_S_NOTE);
    const PANEL_DEFINITION* d = kind == 'A' ? &NOTE_WAIT : &NOTE_WARNING;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(d), ooc_ptr(a->note_attrs), 0);
}
// A dialog of one instance at a time that cannot be made now.
void Busy(App* a, const char* what) {
    SimTraceWrite(what);
    Note(a, 'B', SDN_TXT_BUSY, SDN_NOTE_IDLE);
}

// ---- Availability ----

void Start(App* a) {
    PostEvent(kSimStateEvent, kSimStateAgain);
    a->menu_code = SDN_MENU_CODE;
    // Starts from "unavailable", so the first table that offers the service counts as a change and
    // is reported to the menu. A table without the service changes nothing and sends no message.
    a->sdn_unavailable = 1;
    a->profile_done = 0;
    a->blank_shown = 0;
    a->browse_restore = 0;
    a->focus_field = 0;
    // The state is entered before the request is sent, because Dispatch drops a service table that
    // arrives in another state.
    Enter(a, SDN_S_SERVICE_CHECK);
    Send(CFRAME_RES_SIM, a, {0, 0x13, 0x11});
}
// The SIM server's answer status while it has not read the card yet.
constexpr std::uint8_t kSimNotReady = 0xFB;
// The service table is asked for again this long after a "not ready"
// answer (ticks of 5 ms): the UI task starts before the card is read.
constexpr std::uint16_t kAskAgainTicks = 200;
// With 200 ticks of 5 ms the server is asked again after one second. The state stays
// SDN_S_SERVICE_CHECK meanwhile, which both TimerOut and the next answer require.
constexpr std::uint8_t kTimerAskAgain = 1;

void ServiceTable(App* a, const std::uint8_t* p, std::uint32_t n) {
    // Not an answer about the card: the server has not read it yet.
    if (p && n >= 4 && p[3] == kSimNotReady) return GenApp_StartTimer(&a->g, kAskAgainTicks, kTimerAskAgain);
    std::memset(a->service_table, 0, sizeof a->service_table);
    // The table starts after a four-byte header. A payload of 10 bytes copies 6 and leaves the
    // other 6 zero from the clearing above; one of 20 bytes copies 12, the size of the field, and
    // drops the rest.
    if (p && n > 4) std::memcpy(a->service_table, p + 4, n - 4 < 12 ? n - 4 : 12);
    const std::uint8_t unavailable = sdn_service_offered(p, n) ? 0 : 1;
    if (unavailable != a->sdn_unavailable) {
        a->sdn_unavailable = unavailable;
        MenuMessage5(a);
    }
    if (unavailable) SimTraceWrite("sdn: no service dialling numbers on the SIM\n");
    Enter(a, SDN_S_IDLE);
    // From here on the menu row is acted on. EV_MENU needs this value as well as the idle state,
    // so a selection before the check has finished is ignored.
    a->ready = SDN_READY;
}

// ---- Browsing ----

void Browse(App* a) {
    // Opens the list at the old place or at the top. With browse_restore set the browser gets the
    // entry's position and location; otherwise the old position is freed and -1 is passed as the
    // start. The flag is used up here, so a caller that wants the place kept must set it each
    // time.
    a->reply_to = a;
    Free(a->browser_params);
    a->browser_params = static_cast<MbrListStart*>(os_block_alloc(sizeof(MbrListStart)));
    if (!a->browser_params) return EndFlow(a, false);
    MbrListStart& b = *a->browser_params;
    std::memset(&b, 0, sizeof b);
    b.memory = SDN_MEMORY;
    b.view = 0;
    b.key4_allowed = 1;
    b.order = 2;
    b.return_entry = 1;
    b.title = reinterpret_cast<std::uintptr_t>(TEXT_ID(SDN_TXT_TITLE));
    b.label_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(SDN_TXT_LABEL_1));
    b.label_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(SDN_TXT_LABEL_2));
    if (a->browse_restore && a->entry) {
        // The position is lent, not given away: the entry still holds it while the browser runs.
        // Browsed therefore compares pointers before it frees anything.
        b.position = a->entry->position;
        b.start_location = static_cast<std::int16_t>(a->entry->location);
    } else {
        if (a->entry) Free(a->entry->position);
        b.position = nullptr;
        b.start_location = -1;
    }
    a->browse_restore = 0;
    a->browser = mbrApplication_create(0, a);
    if (!a->browser) {
        Free(a->browser_params);
        return Busy(a, "sdn: the browser could not be made\n");
    }
    // Entered before the start message, since a result that comes in another state is freed by
    // Dispatch and not acted on.
    Enter(a, SDN_S_BROWSING);
    ooc_send(a->browser, MBR_START_LIST, ooc_ptr(a->browser_params), 0, 0);
}

void StartEntryView(App* a);
void Call(App* a, std::uint16_t from);

// Takes over the result with its entry and position, and r itself is freed here. A chosen entry
// replaces the name and number held so far; without a choice the flow ends, with a note first if
// browsing failed on a list that was not empty.
void Browsed(App* a, MbrResult* r) {
    a->browser = nullptr;
    Free(a->browser_params);
    if (!r) return EndFlow(a, false);
    if (!a->entry) {
        a->entry = static_cast<SdnEntry*>(os_block_alloc(sizeof(SdnEntry)));
        if (a->entry) std::memset(a->entry, 0, sizeof *a->entry);
    }
    // Kinds 0, 2 and 3 name an entry; 3 calls it at once and the other two open the entry view.
    // Having memory for a->entry is part of the condition, so the code below may use it without a
    // test.
    const bool chosen = !r->failed && (r->kind == 0 || r->kind == 2 || r->kind == 3) && r->entry && a->entry;
    if (a->entry) {
        // The browser may hand back the very position it was lent. Freeing the old one without
        // comparing would then leave the entry with a dangling pointer.
        if (a->entry->position != r->position) Free(a->entry->position);
        a->entry->position = r->position;
    } else if (r->position) {
        os_block_dealloc(r->position);
    }
    if (chosen) {
        SdnEntry& e = *a->entry;
        const std::uint8_t* h = kmf_sb_bytes(r->entry);
        e.kind = h[4];
        e.memory = h[5];
        std::memcpy(&e.location, h + 6, 2);
        Drop(e.name);
        Drop(e.number);
        // The field texts are read into this buffer and copied, because r->entry is freed further
        // down. A field that is absent or empty leaves the pointer null, as Drop has set it.
        ucs2_char text[52];
        if (kmf_sb_node* f = kmf_sb_seq_find(r->entry, PB_FT_NAME)) {
            const unsigned n = CFrame_FieldText(f, 6, PB_FT_NAME, text, 52);
            if (n) e.name = Dup(text, n);
        }
        if (kmf_sb_node* f = kmf_sb_seq_find(r->entry, PB_FT_NUMBER)) {
            const unsigned n = CFrame_FieldText(f, 10, PB_FT_NUMBER, text, 52);
            if (n) e.number = Dup(text, n);
        }
    } else if (a->entry) {
        Free(a->entry->position);
    }
    if (r->entry) kmf_sb_seq_free(r->entry);
    // Copied out because r is freed before the outcome is decided.
    const std::uint32_t failed = r->failed;
    const std::int32_t kind = r->kind;
    const std::uint8_t empty = r->empty;
    os_block_dealloc(r);
    if (chosen && kind == 3) {
        EndBlank(a);
        return Call(a, SDN_FROM_BROWSER);
    }
    if (chosen) return StartEntryView(a);
    if (failed && !empty) return Note(a, 'B', SDN_TXT_BROWSE_FAILED, SDN_NOTE_END);
    EndFlow(a, false);
}

// ---- The entry view ----

void StartEntryView(App* a) {
    // Needs a->entry to be set; it is read without a test. The start record is allocated for the
    // view and freed here only when the view cannot be made. After ADM_START_REQ this application
    // keeps no pointer to it.
    auto* s = static_cast<AdmStart*>(os_block_alloc(sizeof(AdmStart)));
    if (!s) return EndFlow(a, false);
    std::memset(s, 0, sizeof *s);
    s->fields = nullptr;
    s->text_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(SDN_TXT_ENTRY_1));
    s->text_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(SDN_TXT_LABEL_2));
    s->mode = SDN_ENTRY_VIEW_MODE;
    s->location = a->entry->location;
    s->memory = a->entry->memory;
    s->field = a->focus_field;
    s->entry_kind = a->entry->kind;
    a->entry_view = admApplication_create(0, a);
    if (!a->entry_view) {
        os_block_dealloc(s);
        return Busy(a, "sdn: the entry view could not be made\n");
    }
    Enter(a, SDN_S_ENTRY_VIEW);
    ooc_send(a->entry_view, ADM_START_REQ, ooc_ptr(s), 0, 0);
}
void BackToEntryView(App* a) {
    ShowBlank(a);
    StartEntryView(a);
}

void Options(App* a, std::uint8_t choice);
void ProfileCheck(App* a);

void Viewed(App* a, AdmResult* r) {
    a->entry_view = nullptr;
    a->focus_field = 0;
    if (!r) return EndFlow(a, false);
    // The fields are read before adm_result_free, after which r is gone. The options path keeps
    // the field in focus, so that coming back opens the entry view on it; going back to the list
    // forgets it.
    const std::uint8_t outcome = r->outcome, view_kind = r->view_kind, field = r->field;
    adm_result_free(r);
    switch (outcome) {
        case ADM_OUT_BACK:
            a->browse_restore = 1;
            return Browse(a);
        case ADM_OUT_OPTIONS:
            a->view_kind = view_kind;
            a->focus_field = field;
            if (!a->profile_done) return ProfileCheck(a);
            return Options(a, 0);
        case ADM_OUT_CALL:
            a->focus_field = field;
            EndBlank(a);
            return Call(a, SDN_FROM_ENTRY_VIEW);
        default: return EndFlow(a, false);
    }
}

// ---- The customer service profile (once per start) ----

void ProfileCheck(App* a) {
    // Marked done before the answers come, and cleared again in Start, so the question is asked
    // once per start whatever the reply. Messages are allowed unless the profile withdraws them.
    a->profile_done = 1;
    a->messages_allowed = 1;
    Enter(a, SDN_S_CPHS_INFO);
    Send(CFRAME_RES_SIM, a, {0, 0x2F, 0x3F, 0});
}
void CphsInfo(App* a, const std::uint8_t* p, std::uint32_t n) {
    // No profile wanted means no second request: the options list opens with messages still
    // allowed.
    if (!sdn_cphs_wants_profile(p, n)) return Options(a, 0);
    Enter(a, SDN_S_CPHS_PROFILE);
    Send(CFRAME_RES_SIM, a, {0, 0x31, 0x3B, 0, 0});
}
void Profile(App* a, const std::uint8_t* p, std::uint32_t n) {
    if (sdn_profile_bars_messages(p, n)) a->messages_allowed = 0;
    Options(a, 0);
}

// ---- The options list ----

void Options(App* a, std::uint8_t choice) {
    // Builds the list from the code table that fits messages_allowed. The choice is the item to
    // preselect; one beyond the list, such as 5 with five items, falls back to 0. The parameters
    // have to live until OPT_DELEG_GONE, so they are freed in OptionsGone.
    EndBlank(a);
    a->options_choice = choice;
    a->option_codes = a->messages_allowed ? kSixItems : kFiveItems;
    a->options_count = a->messages_allowed ? 6 : 5;
    if (a->options_choice >= a->options_count) a->options_choice = 0;
    Free(a->options_params);
    a->options_params = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (!a->options_params) return EndFlow(a, true);
    OptListDelegStart& o = *a->options_params;
    std::memset(&o, 0, sizeof o);
    for (unsigned i = 0; i < a->options_count; ++i) o.items[i] = TEXT_ID(kActionTexts[a->option_codes[i]]);
    o.title = a->entry && a->entry->name ? a->entry->name : TEXT_ID(SDN_TXT_NO_NAME);
    o.texts[0] = TEXT_ID(SDN_TXT_OPT_SELECT);
    o.texts[1] = TEXT_ID(SDN_TXT_LABEL_2);
    o.selected = a->options_choice;
    o.count = a->options_count;
    a->options = opt_delegApplication_create(0, a);
    if (!a->options) {
        Free(a->options_params);
        return EndFlow(a, true);
    }
    // The outcome starts as "key", so a list that goes away without reporting a choice or Back
    // ends the flow.
    a->options_outcome = SDN_OPT_KEY;
    Enter(a, SDN_S_OPTIONS);
    ooc_send(a->options, OPT_DELEG_START, ooc_ptr(a->options_params), 0, 0);
}

void View(App* a, std::uint8_t kind);
void Copy(App* a);
void SpeedDial(App* a);
void Message(App* a);
void Card(App* a);

// The action waits for the list to be gone; the chosen and back messages before it merely record
// the outcome. So the next panel or application is not started while the list still exists. The
// codes turn the item into an action: item 4 of five is the card, item 4 of six the message.
void OptionsGone(App* a) {
    a->options = nullptr;
    Free(a->options_params);
    if (a->options_outcome == SDN_OPT_KEY) return EndFlow(a, true);
    if (a->options_outcome == SDN_OPT_BACK) return BackToEntryView(a);
    if (a->options_choice >= a->options_count) return EndFlow(a, true);
    a->action = a->option_codes[a->options_choice];
    switch (a->action) {
        case SDN_ACT_NUMBER_VIEW: return View(a, SDN_VIEW_NUMBER);
        case SDN_ACT_NAME_VIEW: return View(a, SDN_VIEW_NAME);
        case SDN_ACT_COPY: return Copy(a);
        case SDN_ACT_SPEED_DIAL: return SpeedDial(a);
        case SDN_ACT_MESSAGE: return Message(a);
        case SDN_ACT_CARD: return Card(a);
        default: return EndFlow(a, true);
    }
}

// ---- The name and number views ----

bool PanelShows(const App* a, std::uint8_t content) {
    // A panel that is closing does not count as shown, so View asks for a new one in that case.
    return a->g.panel_owner == content && a->g.panel_state != SM_PANEL_NONE && a->g.panel_state != SM_PANEL_CLOSING;
}
// Also the way back from a call that was not placed, with the kind kept in view_kind. A missing
// name gets the "no name" heading, a missing text an empty line. The texts are set before the
// panel is requested, because Fill reads them.
void View(App* a, std::uint8_t kind) {
    a->view_kind = kind;
    const ucs2_char* name = a->entry ? a->entry->name : nullptr;
    a->title_text[0] = 3;
    a->title_text[1] = attr_long(ATTR_TEXT);
    a->title_text[2] = name ? ooc_ptr(name) : ooc_ptr(TEXT_ID(SDN_TXT_NO_NAME));
    const ucs2_char* text = a->entry ? (kind == SDN_VIEW_NUMBER ? a->entry->number : a->entry->name) : nullptr;
    a->view_text = text ? text : kEmpty;
    const std::uint8_t content = kind == SDN_VIEW_NUMBER ? SDN_S_NUMBER_VIEW : SDN_S_NAME_VIEW;
    Enter(a, content);
    if (PanelShows(a, content)) return;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, content, &kViewPanel, 0);
}
void Fill(GenApp* g, std::uint8_t owner) {
    App* a = Self(g);
    // Notes are panels of this application too, but bring their own attributes, so they are left
    // alone here.
    if (owner != SDN_S_NAME_VIEW && owner != SDN_S_NUMBER_VIEW) return;
    ooc_send(a, PANELAPP_COMMAND, SDN_CMD_TITLE, ooc_ptr(a->title_text), 0);
    ooc_send(a, PANELAPP_COMMAND, SDN_CMD_TEXT, 0, ooc_ptr(a->view_text));
}
void ViewNotified(App* a, std::uint16_t code, OocWord v2) {
    // Both the state and the panel's owner must be one of the two views. A key from a view's panel
    // after the flow has moved on is thereby ignored.
    if (a->app_state != SDN_S_NAME_VIEW && a->app_state != SDN_S_NUMBER_VIEW) return;
    if (a->g.panel_owner != SDN_S_NAME_VIEW && a->g.panel_owner != SDN_S_NUMBER_VIEW) return;
    switch (code) {
        case SDN_NTF_CALL:
            // The panel is released first in all three exits, before the next step takes the
            // display.
            GenApp_ReleasePanel(&a->g);
            return Call(a, SDN_FROM_VIEW);
        case SDN_NTF_BACK:
            GenApp_ReleasePanel(&a->g);
            return Options(a, a->options_choice);
        case SDN_NTF_LEAVE:
            GenApp_ReleasePanel(&a->g);
            return EndFlow(a, true);
        case SDN_NTF_RELEASE: ooc_send(a, PANELAPP_COMMAND, SDN_CMD_RELEASED, 0, 0); return;
        case SDN_NTF_RECORD:
            a->view_arg = v2;
            ooc_send(a, PANELAPP_COMMAND, SDN_CMD_RECORD, 0, a->view_arg);
            return;
        default: return;
    }
}

// ---- Calling ----

void Call(App* a, std::uint16_t from) {
    a->reply_to = a;
    // The origin is pushed so that Called can pop it and go back there. A placed call does not
    // pop; EndFlow empties the stack instead.
    GenApp_Push(&a->g, from);
    const dial_request request{a->entry ? a->entry->name : nullptr, a->entry ? a->entry->number : nullptr,
                               DIAL_CALL_KIND_VOICE, 1, a->reply_to};
    Enter(a, SDN_S_CALLING);
    void* dialler = dial_gsm_common_find();
    if (!dialler) {
        SimTraceWrite("sdn: no dialler\n");
        // A missing dialler is reported through the same event as a dialler's own answer, so there
        // is one path back. This works because the state is already SDN_S_CALLING, which Dispatch
        // checks.
        return GenApp_Dispatch(&a->g, DialCommonDone, DIAL_DONE_FAILED);
    }
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 0, 0);
}
void Called(App* a, OocWord code) {
    a->call_answer = static_cast<std::uint8_t>(code);
    // Codes 1 and 3 finish the flow and tell the menu; 2, 4 and 5 return to where the call came
    // from.
    if (code == 1 || code == 3) {
        CFrame_MenuDone(a);
        a->focus_field = 0;
        return EndFlow(a, false);
    }
    if (code != 2 && code != 4 && code != 5) return;  // not acted on: still waiting
    switch (GenApp_Pop(&a->g)) {
        case SDN_FROM_BROWSER:
            // The list is reopened at the entry that was called. The blank screen was taken down
            // before the call and is put up again here.
            ShowBlank(a);
            a->browse_restore = 1;
            return Browse(a);
        case SDN_FROM_ENTRY_VIEW: return BackToEntryView(a);
        case SDN_FROM_VIEW: return View(a, a->view_kind);
        default: return EndFlow(a, false);
    }
}

// ---- Copy into the phonebook ----

void Copy(App* a) {
    // Asks the phonebook for its default memory first, as the copy's target depends on it. The
    // request node is freed whether or not the message could be built.
    kmf_msg_node* q = kmf_msg_node_new(PB_PROPERTY_GET_REQ);
    if (!q) return EndFlow(a, true);
    q->header[PB_HDR_PROPERTY] = PB_SB_DEFAULT_MEMORY;
    std::uint8_t* m = nullptr;
    const int ok = kmf_msg_build(q, &m);
    kmf_msg_node_free(q);
    if (!ok || !m) return EndFlow(a, true);
    Enter(a, SDN_S_MEMORY_QUERY);
    CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
}
void MemoryInUse(App* a, const std::uint8_t* p) {
    const std::uint8_t target = sdn_copy_target(p);
    std::memset(&a->copy_params, 0, sizeof a->copy_params);
    a->copy_params.mode = MCOPYONE_COPY;
    a->copy_params.source_memory = SDN_MEMORY;
    a->copy_params.location = a->entry ? a->entry->location : 0;
    a->copy_params.target_memory = target;
    // The target kind goes with the memory: a reply of 6 gives the SIM memory and kind 1, other
    // replies give memory 5 and kind 2.
    a->copy_params.target_kind = target == PB_MEM_SIM ? 1 : 2;
    a->copier = mcopyoneApplication_create(MCOPYONE_OBJECT, a);
    if (!a->copier) return Busy(a, "sdn: the copy could not be made\n");
    Enter(a, SDN_S_COPYING);
    ooc_send(a->copier, MCOPYONE_START, ooc_ptr(&a->copy_params), 0, 0);
}
void Copied(App* a, const McopyoneResult* r) {
    a->copier = nullptr;
    std::memset(&a->copy_params, 0, sizeof a->copy_params);
    // The result is copied, as r is not kept or freed here. A null result becomes an all-zero
    // record and is judged by its status like the others.
    if (r) a->copy_result = *r;
    else std::memset(&a->copy_result, 0, sizeof a->copy_result);
    const std::uint8_t s = a->copy_result.status;
    if (s == MCOPYONE_COPIED || s == MCOPYONE_COPIED_CHANGED) return Note(a, 'A', SDN_TXT_COPIED, SDN_NOTE_ENTRY);
    Note(a, 'C', SDN_TXT_NOT_COPIED, SDN_NOTE_ENTRY);
}

// ---- Speed dial ----

void SpeedDial(App* a) {
    ShowBlank(a);
    // Hands over memory, kind, field in focus and location, not the number itself. The blank
    // screen goes up first and stays until SpeedDialled takes it down.
    a->speed_dial_params = SpdStart{SPDMEM_MODE_ASSIGN, a->entry ? a->entry->memory : std::uint8_t{0},
                                    a->entry ? a->entry->kind : std::uint8_t{0}, a->focus_field,
                                    a->entry ? a->entry->location : std::uint16_t{0}};
    a->speed_dial = spdmemApplication_create(0, a);
    if (!a->speed_dial) return Busy(a, "sdn: the speed dials could not be made\n");
    Enter(a, SDN_S_SPEED_DIAL);
    ooc_send(a->speed_dial, SPDMEM_START, ooc_ptr(&a->speed_dial_params), 0, 0);
}
void SpeedDialled(App* a, OocWord result) {
    a->speed_dial = nullptr;
    a->speed_dial_result = static_cast<std::uint8_t>(result);
    // Abandoned with no blank screen up: nothing is left to wait for.
    if (!a->blank_shown && result == SPDMEM_ABANDONED) return EndFlow(a, true);
    EndBlank(a);
    if (result == SPDMEM_BACK) return Options(a, a->options_choice);
    if (result == SPDMEM_ABANDONED) return EndFlow(a, true);
    // Results other than Back and abandoned show the entry again, with a blank screen put up anew.
    BackToEntryView(a);
}

// ---- Text message ----

void Message(App* a) {
    const ucs2_char* number = a->entry ? a->entry->number : nullptr;
    const unsigned n = Length(number);
    // A longer number would name another recipient once cut.
    if (n > SDN_EDITOR_NUMBER_MAX) return Note(a, 'C', SDN_TXT_NUMBER_LONG, SDN_NOTE_ENTRY);
    // Clearing the record supplies the terminator: 21 units are copied and the 22nd stays zero. A
    // number of 22 units has been refused above. An entry without a number starts the editor with
    // an empty address.
    std::memset(&a->editor_params, 0, sizeof a->editor_params);
    a->editor_params.kind = 0;
    if (n) std::memcpy(a->editor_params.DestAddress, number, n * sizeof(ucs2_char));
    a->editor = smsmoApplication_create(0, a);
    if (!a->editor) return Note(a, 'C', SDN_TXT_EDITOR_BUSY, SDN_NOTE_ENTRY);
    Enter(a, SDN_S_MESSAGE);
    ooc_send(a->editor, SMSMO_WRITE_TO_NUMBER, ooc_ptr(&a->editor_params), 0, 0);
}
void Edited(App* a, std::uint16_t event) {
    a->editor = nullptr;
    // Back reopens the options on the item that was chosen, exit ends the flow, and the editor's
    // ordinary result leads to the entry view.
    if (event == SMSMO_BACK) return Options(a, a->options_choice);
    if (event == SMSMO_EXIT) return EndFlow(a, true);
    BackToEntryView(a);
}

// ---- Business card ----

void Card(App* a) {
    // The parameters are allocated for each card and stay until Carded frees them, or are freed
    // here when the card application cannot be made. Sending by text message is offered on the
    // same condition as the message item in the options.
    Free(a->card_params);
    a->card_params = static_cast<BcardStart*>(os_block_alloc(sizeof(BcardStart)));
    if (!a->card_params) return EndFlow(a, true);
    a->card_params->read_type = a->entry ? a->entry->kind : 0;
    a->card_params->memory = a->entry ? a->entry->memory : 0;
    a->card_params->location = a->entry ? a->entry->location : 0;
    a->card_params->transports = a->messages_allowed ? 7u : BCARD_OFFER_IR;  // 7: infrared and text message
    a->card = bcardApplication_create(0, a);
    if (!a->card) {
        Free(a->card_params);
        return Note(a, 'B', SDN_TXT_CARD_BUSY, SDN_NOTE_ENTRY);
    }
    Enter(a, SDN_S_CARD);
    ooc_send(a->card, BCARD_START, ooc_ptr(a->card_params), 0, 0);
}
void Carded(App* a, OocWord result) {
    a->card = nullptr;
    Free(a->card_params);
    a->card_result = static_cast<std::uint16_t>(result);
    if (result == BCARD_BACK) return Options(a, a->options_choice);
    if (result == BCARD_EXIT) return EndFlow(a, true);
    BackToEntryView(a);
}

// ---- Notes ----

void NoteEnded(App* a, OocWord v1, OocWord v2) {
    a->note_end[0] = static_cast<std::uint8_t>(v1);
    a->note_end[1] = static_cast<std::uint8_t>(v2);
    // A 1 in either value counts as exit. It matters for SDN_NOTE_ENTRY alone, since the other
    // notes end the flow in both cases.
    const bool exit = v1 == 1 || v2 == 1;
    switch (a->note_next) {
        case SDN_NOTE_ENTRY:
            std::memset(&a->copy_result, 0, sizeof a->copy_result);
            if (exit) return EndFlow(a, true);
            return BackToEntryView(a);
        case SDN_NOTE_END:
        case SDN_NOTE_IDLE:
        default: return EndFlow(a, false);
    }
}

// The one entry point for messages, replies and panel events. Each answer is accepted in the state
// that waits for it and otherwise dropped, so a late reply cannot disturb a newer step. What x1 to
// x3 mean depends on the event: for SIM replies they are payload and length, for ADM_ANSWER the
// result is in x2.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    App* a = Self(g);
    const std::uint8_t s = a->app_state;
    const auto* p = reinterpret_cast<const std::uint8_t*>(x1);
    const auto n = static_cast<std::uint32_t>(x2);
    switch (event) {
        case EV_START: return Start(a);
        case EV_SERVICE_TABLE:
            if (s == SDN_S_SERVICE_CHECK) ServiceTable(a, p, n);
            return;
        case EV_CPHS:
            if (s == SDN_S_CPHS_INFO) CphsInfo(a, p, n);
            return;
        case EV_PROFILE:
            if (s == SDN_S_CPHS_PROFILE) Profile(a, p, n);
            return;
        case EV_MEMORY_IN_USE:
            if (s == SDN_S_MEMORY_QUERY) MemoryInUse(a, p);
            return;
        case EV_MENU:
            if (a->ready != SDN_READY || s != SDN_S_IDLE) return;
            // Every flow begins with an empty entry, so nothing of an earlier choice shows
            // through. Without memory for it the selection is ignored and the state stays idle.
            FreeEntry(a);
            a->entry = static_cast<SdnEntry*>(os_block_alloc(sizeof(SdnEntry)));
            if (!a->entry) return;
            std::memset(a->entry, 0, sizeof *a->entry);
            ShowBlank(a);
            return Browse(a);
        case MBR_RESULT:
            if (s == SDN_S_BROWSING) return Browsed(a, ooc_as<MbrResult>(x1));
            // A result nobody waits for still has to be freed with all its parts. The position is
            // spared when it is the one the current entry holds, which FreeEntry will free.
            if (auto* r = ooc_as<MbrResult>(x1)) {
                if (r->entry) kmf_sb_seq_free(r->entry);
                if (r->position && (!a->entry || r->position != a->entry->position)) os_block_dealloc(r->position);
                os_block_dealloc(r);
            }
            return;
        case ADM_ANSWER:
            if (s == SDN_S_ENTRY_VIEW) return Viewed(a, ooc_as<AdmResult>(x2));
            // A late answer from the entry view is owned here as well and is freed unread.
            if (x2) adm_result_free(ooc_as<AdmResult>(x2));
            return;
        case OPT_DELEG_CHOSEN:
            if (s == SDN_S_OPTIONS) a->options_choice = static_cast<std::uint8_t>(x1), a->options_outcome = SDN_OPT_CHOSEN;
            return;
        case OPT_DELEG_KEY:
            if (s == SDN_S_OPTIONS) a->options_outcome = SDN_OPT_KEY;
            return;
        case OPT_DELEG_BACK:
            if (s == SDN_S_OPTIONS) a->options_outcome = SDN_OPT_BACK;
            return;
        case OPT_DELEG_GONE:
            if (s == SDN_S_OPTIONS) OptionsGone(a);
            return;
        case BLANK_DELEG_KEY:
        case BLANK_DELEG_LEFT:
        case BLANK_DELEG_RIGHT:
        case BLANK_DELEG_BACK:
            // The blank screen has ended itself.
            a->blank_shown = 0;
            a->blank = nullptr;
            if (s == SDN_S_BLANK_WAIT) EndFlow(a, true);
            return;
        case MCOPYONE_RESULT:
            if (s == SDN_S_COPYING) Copied(a, ooc_as<const McopyoneResult>(x1));
            return;
        case SPDMEM_RESULT:
            if (s == SDN_S_SPEED_DIAL) SpeedDialled(a, x1);
            return;
        case SMSMO_BACK:
        case SMSMO_EXIT:
        case SMSMO_RESULT:
            if (s == SDN_S_MESSAGE) Edited(a, event);
            return;
        case BCARD_RESULT:
            if (s == SDN_S_CARD) Carded(a, x1);
            return;
        case DialCommonDone:
            if (s == SDN_S_CALLING) Called(a, x1);
            return;
        case EV_PANEL: return ViewNotified(a, static_cast<std::uint16_t>(x1), x3);
        case EV_NOTE_ENDED:
            if (s == SDN_S_NOTE) NoteEnded(a, x1, x2);
            return;
        default: return;
    }
}
// Shifts the arguments by one: the code becomes x1 and the second value x3, which is what the
// EV_PANEL case passes on.
void Notified(GenApp* g, std::uint16_t code, OocWord v1, OocWord v2) { GenApp_Dispatch(g, EV_PANEL, code, v1, v2); }

const std::uint16_t kLocal[] = {DialCommonDone, 0};
const std::uint16_t kKeys[] = {0xFFFF, CFrameKey(CFRAME_RES_MENU, 0x01), 0};
const std::uint16_t* const kSubscriptions[] = {kLocal, kKeys, nullptr};

// Each row ties a message key to the state that expects it and the event Dispatch then gets. A new
// reply needs a row here and a case there. The zero row ends the table.
const CFrameRoute kRoutes[] = {
    {CFRAME_KEY_MENU_ACTIVATION, SDN_S_IDLE, EV_MENU},
    {CFrameKey(CFRAME_RES_SIM, 0x14), SDN_S_SERVICE_CHECK, EV_SERVICE_TABLE},
    {CFrameKey(CFRAME_RES_SIM, 0x30), SDN_S_CPHS_INFO, EV_CPHS},
    {CFrameKey(CFRAME_RES_SIM, 0x32), SDN_S_CPHS_PROFILE, EV_PROFILE},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_PROPERTY_GET_RESP), SDN_S_MEMORY_QUERY, EV_MEMORY_IN_USE},
    {0, 0, 0},
};

void TimerOut(GenApp* g, std::uint8_t purpose) {
    App* a = Self(g);
    // The state is tested again, so a timer that runs out after the check has finished sends no
    // further request.
    if (purpose == kTimerAskAgain && a->app_state == SDN_S_SERVICE_CHECK) Send(CFRAME_RES_SIM, a, {0, 0x13, 0x11});
}

// The stack is described by its offset and depth; the 5 must match SM_StateStackN<5> in the
// structure.
const ContactsFrameKind kKind = {
    {&sdnApplication_Class, nullptr, offsetof(sdnApplication, stack), 5, true, kSubscriptions, 0,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, Notified, TimerOut, nullptr},
    kRoutes, EV_START, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// A note's end (65) whatever the panel; the rest as the skeleton has it.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    auto* a = static_cast<App*>(o);
    if (static_cast<std::uint16_t>(code) == SDN_NTF_NOTE_END) {
        // Handled before the skeleton sees it, and dropped unless a note is being shown, so a
        // note's end cannot disturb a later step.
        if (a->app_state == SDN_S_NOTE) GenApp_Dispatch(&a->g, EV_NOTE_ENDED, v1, v2);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {CL_START, CFrame_Start},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {DialCommonDone, CFrame_Event},
    {MBR_RESULT, CFrame_Event},
    {MCOPYONE_RESULT, CFrame_Event},
    {ADM_ANSWER, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {BLANK_DELEG_KEY, CFrame_Event},
    {BLANK_DELEG_LEFT, CFrame_Event},
    {BLANK_DELEG_RIGHT, CFrame_Event},
    {BLANK_DELEG_BACK, CFrame_Event},
    {BCARD_RESULT, CFrame_Event},
    {SMSMO_BACK, CFrame_Event},
    {SMSMO_EXIT, CFrame_Event},
    {SMSMO_RESULT, CFrame_Event},
    {SPDMEM_RESULT, CFrame_Event},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, Ignored},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing null row, hence the minus one.
const OocClass sdnApplication_Class = {&sdnApplication_Class, &PanelApp_Class, kEvents,
                                       static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(sdnApplication),
                                       "sdnApplication"};

void sdnApplication_create(std::uint16_t object) {
    // The application lives in the static block, so there is one of it, whatever the object
    // number.
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
sdnApplication* sdnApplication_instance() { return g_made ? &g_block : nullptr; }
void sdnApplication_forget() {
    // Frees what a flow may have left behind while the block still holds the pointers, before
    // CFrame_ForgetStatic is given it. Without the test, a call before create would go through a
    // block that holds no application.
    if (g_made) {
        FreeEntry(&g_block);
        Free(g_block.browser_params);
        Free(g_block.options_params);
        Free(g_block.card_params);
    }
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}
