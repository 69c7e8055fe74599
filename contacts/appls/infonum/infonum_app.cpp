// infonumApplication: the information numbers of the SIM card, one level of
// the tree at a time in a window of two entries, and the call of one.
#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "dial_gsm.h"
#include "infonum.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "text.h"
#include "wgt_label.h"

namespace {

using App = infonumApplication;
// The cast holds because g is the first member of the application block; it has to stay first.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Private event numbers: kRoutes turns server and menu messages into them, Notified and
// PanelNotified raise the last two, and Dispatch handles them all.
enum : std::uint16_t {
    EV_START = 1,
    EV_CPHS,
    EV_PROFILE,
    EV_NETWORK,
    EV_ENTRY,
    EV_MENU,
    EV_KEY,
    EV_NOTE_ENDED,
};
// The SIM status indication, sent to itself.
constexpr std::uint16_t EV_SIM_STATUS = CFRAME_OWN_EVENTS;  // 0x8464

// Panel owner states.
constexpr std::uint8_t kContentWait = 1, kContentList = 2;

// The SIM server's requests and the network server's.
constexpr std::uint8_t kCphsRequest = 0x2F, kCphsReply = 0x30, kCphsSelector = 0x3F;
constexpr std::uint8_t kProfileRequest = 0x31, kProfileReply = 0x32, kProfileSelector = 0x3B;
constexpr std::uint8_t kEntryRequest = 0x37, kEntryReply = 0x38, kEntrySelector = 0x0C;
constexpr std::uint8_t kStatusIndication = 0xEF;
constexpr std::uint8_t kNetworkRequest = 0x00, kNetworkReply = 0x01;
// Navigation flags of an entry request.
constexpr std::uint8_t kForward = 0x01, kBackward = 0x02, kSkipHidden = 0x04, kFirstChild = 0x08, kParent = 0x10;
constexpr std::uint8_t kEmptySlot = 0xFF;
constexpr std::uint8_t kRestAvailable = INFONUM_S_AVAILABLE;

// The one instance lives in static storage; g_made tells whether it has been created, and
// infonumApplication_instance gives null until then.
App g_block;
bool g_made = false;

// ---- The panels: the wait panel, without content; the list of two slots
// of two lines under a heading, the highlighted slot in focus, the soft key
// naming what select does. ----
constexpr std::uint16_t kLayout = 557;
const PANEL_DEFINITION kWaitPanel = {nullptr, nullptr, kLayout};

// Builds a one-step action that sets one attribute of a child from the command's second value,
// which is where Contents, Highlight and Refresh put the text pointer or the focus flag.
#define SET_FROM_B(name, child, attr) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), attr, 0};
SET_FROM_B(kHeading, 1, ATTR_TEXT)
SET_FROM_B(kLine0, 2, ATTR_TEXT)
SET_FROM_B(kLine1, 3, ATTR_TEXT)
SET_FROM_B(kLine2, 4, ATTR_TEXT)
SET_FROM_B(kLine3, 5, ATTR_TEXT)
SET_FROM_B(kFocus0, 2, ATTR_LABEL_FOCUS)
SET_FROM_B(kFocus1, 3, ATTR_LABEL_FOCUS)
SET_FROM_B(kFocus2, 4, ATTR_LABEL_FOCUS)
SET_FROM_B(kFocus3, 5, ATTR_LABEL_FOCUS)
SET_FROM_B(kSoftKey, 6, ATTR_TEXT)
#undef SET_FROM_B
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kUp, INFONUM_NTF_KEY_UP)
NOTIFY(kDown, INFONUM_NTF_KEY_DOWN)
NOTIFY(kSelect, INFONUM_NTF_KEY_SELECT)
NOTIFY(kCall, INFONUM_NTF_KEY_CALL)
NOTIFY(kBack, INFONUM_NTF_KEY_BACK)
NOTIFY(kEnd, INFONUM_NTF_KEY_END)
#undef NOTIFY
const PANEL_MAP_ENTRY kListMap[] = {
    {INFONUM_CMD_HEADING, UI_KIND_COMMAND, kHeading},
    {INFONUM_CMD_LINE + 0, UI_KIND_COMMAND, kLine0},
    {INFONUM_CMD_LINE + 1, UI_KIND_COMMAND, kLine1},
    {INFONUM_CMD_LINE + 2, UI_KIND_COMMAND, kLine2},
    {INFONUM_CMD_LINE + 3, UI_KIND_COMMAND, kLine3},
    {INFONUM_CMD_FOCUS + 0, UI_KIND_COMMAND, kFocus0},
    {INFONUM_CMD_FOCUS + 1, UI_KIND_COMMAND, kFocus1},
    {INFONUM_CMD_FOCUS + 2, UI_KIND_COMMAND, kFocus2},
    {INFONUM_CMD_FOCUS + 3, UI_KIND_COMMAND, kFocus3},
    {INFONUM_CMD_SOFT_KEY, UI_KIND_COMMAND, kSoftKey},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kUp},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kDown},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kCall},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
const AttrWord kRowAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// The function-local array is initialised by the first call, so kListChildren can take its address
// while it is itself being set up. The text is only the initial one; Refresh and Highlighted send
// the current one.
const AttrWord* SoftKeyAttrs() {
    static const AttrWord a[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(INFONUM_TXT_OPEN)), attr_short(ATTR_SHOWN, 1)};
    return a;
}
const PANEL_CHILD_ENTRY kListChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kRowAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0x02, 0, kRowAttrs, nullptr, 0},
    {3, 0, &LabelWidget_Class.base, 0x03, 0, kRowAttrs, nullptr, 0},
    {4, 0, &LabelWidget_Class.base, 0x04, 0, kRowAttrs, nullptr, 0},
    {5, 0, &LabelWidget_Class.base, 0x05, 0, kRowAttrs, nullptr, 0},
    {6, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, SoftKeyAttrs(), nullptr, 0},
};
const PANEL_DEFINITION kListPanel = {kListChildren, kListMap, kLayout};
const char16_t kHeadingText[] = u"Information numbers";

// Both copies of the state are written together: kRoutes names these values as the state in which
// a reply is taken, and the handlers test app_state. Setting one alone would let them disagree.
void Enter(App* a, std::uint8_t s) { a->g.state = a->app_state = s; }

// ---- Server requests ----

void Send(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(bytes.size()));
    // Without a buffer nothing is sent and the caller is not told. A buffer that is obtained goes
    // to the communication manager with the send and is not freed here.
    if (!m) return;
    std::memcpy(m, bytes.begin(), bytes.size());
    CM_ComMgr_SendToResource(resource, a, m);
}
// The menu code goes out high byte first: 114 is sent as 0x00, 0x72. Start must have set menu_code
// before this runs.
void HideMenuItem(App* a) {
    Send(a, CFRAME_RES_MENU, {0, 5, static_cast<std::uint8_t>(a->menu_code >> 8),
                              static_cast<std::uint8_t>(a->menu_code), 1, 0, 0, 0});
}
// Final until the next start event: later SIM reports count only in INFONUM_S_WAIT_SIM, and the
// menu opens the view only in INFONUM_S_AVAILABLE.
void Unavailable(App* a) {
    SimTraceWrite("infonum: no information numbers on the SIM\n");
    HideMenuItem(a);
    Enter(a, INFONUM_S_UNAVAILABLE);
}
void SendRequest(App* a) {
    const InfoNumRequest& r = *a->request;
    // Entered before the send, because the entry reply is routed only in this state.
    Enter(a, INFONUM_S_REQUESTING);
    Send(a, CFRAME_RES_SIM, {0, kEntryRequest, kEntrySelector, 0, r.index, r.flags, r.steps, r.filter});
}

// ---- Texts ----

ucs2_char* Copy(const ucs2_char* s) {
    const unsigned n = s ? ucs2_strlen(s) : 0;
    auto* out = static_cast<ucs2_char*>(os_block_alloc(2 * n + 2));
    if (!out) return nullptr;
    if (n) std::memcpy(out, s, 2 * n);
    out[n] = 0;
    return out;
}
// Clearing the caller's pointer makes a second call on the same text harmless, which EmptySlot,
// Take and Entry rely on.
void FreeText(ucs2_char*& t) {
    if (t) os_block_dealloc(t);
    t = nullptr;
}
// `text`, formatted with the premium-service format when `premium`, into
// `out` of `units` (cut to fit).
void Formatted(ucs2_char* out, std::uint32_t units, const ucs2_char* text, bool premium) {
    if (!out || units == 0) return;
    const ucs2_char* t = premium ? text_format(TEXT_ID(INFONUM_TXT_PREMIUM), text ? text : kEmpty) : text;
    std::uint32_t i = 0;
    // One unit is kept for the terminator: with 5 units at most 4 characters are copied. A null
    // text without the premium format ends as an empty string.
    for (; t && t[i] && i + 1 < units; ++i) out[i] = t[i];
    out[i] = 0;
}
// This test separates an entry that can be called from one that is opened as a sub-level; the soft
// key, the lines and the selection all go by it.
bool HasNumber(const InfoNumSlot& s) { return s.number && s.number[0]; }

// ---- The window ----

void EmptySlot(InfoNumSlot& s) {
    FreeText(s.name);
    FreeText(s.number);
    s.index = kEmptySlot;
    s.premium = 0;
}
// The slot becomes the owner of name and number and frees what it held, so the caller must neither
// free them afterwards nor pass the slot's own texts.
void Take(InfoNumSlot& s, std::uint8_t index, std::uint8_t premium, ucs2_char* name, ucs2_char* number) {
    FreeText(s.name);
    FreeText(s.number);
    s.index = index;
    s.premium = premium;
    s.name = name;
    s.number = number;
}
void Move(InfoNumSlot& to, InfoNumSlot& from) {
    FreeText(to.name);
    FreeText(to.number);
    // The copy is shallow, so the source gives up its pointers; otherwise the Take that follows on
    // the source slot would free the texts that now belong to the target.
    to = from;
    from.name = from.number = nullptr;
}

// Frees everything Open allocated and may run on a partly built or already cleared view, since
// each pointer is tested and then set to null.
void Cleanup(App* a) {
    // The slots' texts are reached only through the window, so they go before the window block
    // itself.
    if (a->window) {
        EmptySlot(a->window[0]);
        EmptySlot(a->window[1]);
    }
    for (auto* p : {static_cast<void*>(a->request), static_cast<void*>(a->entry), static_cast<void*>(a->dial_name),
                    static_cast<void*>(a->item_text[0]), static_cast<void*>(a->item_text[1]),
                    static_cast<void*>(a->window)})
        if (p) os_block_dealloc(p);
    a->request = nullptr;
    a->entry = nullptr;
    a->dial_name = nullptr;
    a->item_text[0] = a->item_text[1] = nullptr;
    a->window = nullptr;
    // These point into the number buffers and slot names just freed, or at the constant empty
    // string.
    for (auto& l : a->lines) l = nullptr;
}
// The panel given up, whatever its state.
void Release(App* a) {
    if (a->g.panel_state != SM_PANEL_NONE) GenApp_CancelPanel(&a->g);
}
// Both app_state and last_rest are set because the menu activation tests the two before it opens a
// view.
void IdleStep(App* a) {
    Release(a);
    Enter(a, INFONUM_S_AVAILABLE);
    a->last_rest = kRestAvailable;
}
// Ends a view and makes the menu item usable again. The window is null afterwards, so a handler
// must not touch a slot once it has called this.
void Close(App* a) {
    Cleanup(a);
    IdleStep(a);
}

// ---- The list (two slots) ----

void SoftKeyText(App* a) {
    // Only chooses the text number; the caller sends it to the panel. A missing window or a
    // highlight outside the two slots falls back to the open text.
    a->softkey_text = a->window && a->current < 2 && HasNumber(a->window[a->current]) ? INFONUM_TXT_CALL
                                                                                       : INFONUM_TXT_OPEN;
}
// The item layouts of `count` slots.
void Layouts(App* a, std::uint32_t count) {
    for (std::uint32_t i = 0; i < 2; ++i)
        a->layouts[i] = i < count && HasNumber(a->window[i]) ? INFONUM_LAYOUT_NUMBER : INFONUM_LAYOUT_NAME;
}
// The items from `first` while `count` lasts: an entry with a number shows
// it (formatted when premium) over its name; one without only its name.
void Contents(App* a, std::uint32_t first, std::uint32_t count) {
    a->item_index = first;
    a->item_count = count;
    for (; a->item_count > 0 && a->item_index < 2; ++a->item_index, --a->item_count) {
        const std::uint32_t i = a->item_index;
        const InfoNumSlot& s = a->window[i];
        // A slot without an entry still has both its lines sent, as empty strings, so the texts of
        // an earlier entry do not stay on the panel.
        const ucs2_char* line_1 = kEmpty;
        if (s.index != kEmptySlot && HasNumber(s)) {
            Formatted(a->item_text[i], a->item_text_units, s.number, s.premium != 0);
            line_1 = a->item_text[i];
        }
        const ucs2_char* line_2 = s.index != kEmptySlot && s.name ? s.name : kEmpty;
        a->lines[2 * i] = line_1;
        a->lines[2 * i + 1] = line_2;
        // Each slot has two consecutive commands: slot 0 uses 201 and 202, slot 1 uses 203 and
        // 204.
        ooc_send(a, PANELAPP_COMMAND, INFONUM_CMD_LINE + 2 * i, 0, ooc_ptr(line_1));
        ooc_send(a, PANELAPP_COMMAND, INFONUM_CMD_LINE + 2 * i + 1, 0, ooc_ptr(line_2));
    }
}
void Highlight(App* a) {
    for (std::uint32_t i = 0; i < 2; ++i) {
        const OocWord on = i == a->current ? 1 : 0;
        // Both lines of a slot share one highlight, and the other slot is switched off in the same
        // pass: with slot 1 current, 205 and 206 get 0 while 207 and 208 get 1.
        ooc_send(a, PANELAPP_COMMAND, INFONUM_CMD_FOCUS + 2 * i, 0, on);
        ooc_send(a, PANELAPP_COMMAND, INFONUM_CMD_FOCUS + 2 * i + 1, 0, on);
    }
}
// The list shown anew: the slots' items, the highlight and the soft key.
void Refresh(App* a) {
    // The count limits only the layouts; Contents is given both slots whatever it is, so that a
    // second slot without an entry is blanked.
    const std::uint32_t count = a->more ? 2 : 1;
    ooc_send(a, PANELAPP_COMMAND, INFONUM_CMD_HEADING, 0, ooc_ptr(kHeadingText));
    Layouts(a, count);
    Contents(a, 0, 2);
    Highlight(a);
    SoftKeyText(a);
    ooc_send(a, PANELAPP_COMMAND, INFONUM_CMD_SOFT_KEY, 0, ooc_ptr(TEXT_ID(a->softkey_text)));
}
void ShowList(App* a) {
    Enter(a, INFONUM_S_LIST);
    // An open list panel is updated in place, which is what happens after a scroll. Otherwise it
    // is requested, and Fill sends the contents when it is called for this owner.
    if (a->list_shown && a->g.panel_owner == kContentList && a->g.panel_state == SM_PANEL_OPEN_REPLACEABLE)
        return Refresh(a);
    a->list_shown = 1;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentList, &kListPanel, 0);
}

void Fill(GenApp* g, std::uint8_t owner) {
    App* a = Self(g);
    // The wait panel has nothing to fill, and the window is tested because Close may have freed
    // it.
    if (owner == kContentList && a->window) Refresh(a);
}

// ---- Availability ----

void Start(App* a) {
    a->menu_code = INFONUM_MENU_CODE;
    a->filter = 0;
    Enter(a, INFONUM_S_WAIT_SIM);
}
void SimStatus(App* a, const std::uint8_t* m, std::uint32_t length) {
    // Six bytes are copied below, so a shorter report is dropped whole. A report for another
    // service, or with a status not tested here, leaves the application waiting.
    if (!m || length < 6) return;
    std::memcpy(a->sim_status, m, 6);
    if (m[2] != INFONUM_SIM_SERVICE) return;
    if (m[3] == INFONUM_SIM_READY) {
        // First of two checks: a favourable CPHS answer leads Cphs to ask for the service profile,
        // and a favourable profile makes the item available. A refusal at either step hides the
        // menu item.
        Enter(a, INFONUM_S_CPHS_CHECK);
        return Send(a, CFRAME_RES_SIM, {0, kCphsRequest, kCphsSelector, 0});
    }
    if (m[3] == INFONUM_SIM_FAILED || m[3] == INFONUM_SIM_NOT_AVAILABLE) Unavailable(a);
}
void Cphs(App* a, const std::uint8_t* m, std::uint32_t length) {
    if (!infonum_cphs_offers(m, length)) return Unavailable(a);
    Enter(a, INFONUM_S_LIST_CHECK);
    Send(a, CFRAME_RES_SIM, {0, kProfileRequest, kProfileSelector, 0, 0});
}
void Profile(App* a, const std::uint8_t* m, std::uint32_t length) {
    if (!infonum_profile_offers(m, length)) return Unavailable(a);
    IdleStep(a);
}

// ---- The view ----

template <class T>
T* Alloc(T*& slot, std::size_t size = sizeof(T)) {
    // A block already held is kept, whatever its size. The size is in bytes, and new memory is
    // left uninitialised for Open to clear.
    if (!slot) slot = static_cast<T*>(os_block_alloc(size));
    return slot;
}
void Open(App* a, std::uint16_t code) {
    a->menu_code = code;
    const std::uint32_t format = ucs2_strlen(text_get(TEXT_ID(INFONUM_TXT_PREMIUM), text_current_language));
    // Room for the format text plus the longest name (30) or number (15) and no more. A format of
    // 12 characters gives 42 units for the name and 27 for each number; Formatted cuts what does
    // not fit.
    a->dial_name_units = (2 * format + 60) / 2;
    a->item_text_units = (2 * format + 30) / 2;
    // The window is allocated last, so when any of these fails it is still null and Cleanup does
    // not read uninitialised slots. The state stays available, and the menu can be tried again.
    if (!Alloc(a->request) || !Alloc(a->entry) || !Alloc(a->item_text[0], 2 * a->item_text_units) ||
        !Alloc(a->item_text[1], 2 * a->item_text_units) || !Alloc(a->dial_name, 2 * a->dial_name_units) ||
        !Alloc(a->window, 2 * sizeof(InfoNumSlot))) {
        Cleanup(a);
        return;
    }
    // The slots' pointers must be null before the first EmptySlot, which would otherwise free
    // garbage.
    std::memset(a->window, 0, 2 * sizeof(InfoNumSlot));
    std::memset(a->entry, 0, sizeof *a->entry);
    a->item_text[0][0] = a->item_text[1][0] = a->dial_name[0] = 0;
    a->list_shown = 0;
    // The state is set before the request because the network reply is routed only in it. The
    // first entry is requested when that reply brings the filter.
    Enter(a, INFONUM_S_NETWORK_CHECK);
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentWait, &kWaitPanel, 0);
    Send(a, INFONUM_RES_NETWORK, {0, kNetworkRequest});
}
// The network server's registration answer gives the filter.
void Network(App* a, const std::uint8_t* m, std::uint32_t length) {
    a->filter = infonum_network_filter(m, length);
    // The zeroed slots carry index 0; this marks them empty with 0xFF, the value Contents tests
    // for.
    EmptySlot(a->window[0]);
    EmptySlot(a->window[1]);
    a->current = 0;
    a->scrolling = 0;
    a->more = 0;
    *a->request = InfoNumRequest{0, kSkipHidden, 1, a->filter};
    // Tells Entry that the next reply belongs in slot 0.
    a->filled = 0;
    SendRequest(a);
}

void NoEntry(App* a) {
    // Before any list was shown the user gets a note, and its end closes the view. Once the list
    // has been shown, a failed request closes the view without a note.
    if (!a->list_shown) {
        // The attributes are kept in the application block, so the pointer passed with the note
        // stays valid after this returns.
        a->note_attrs[0] = 3;
        a->note_attrs[1] = attr_long(ATTR_TEXT);
        a->note_attrs[2] = ooc_ptr(TEXT_ID(INFONUM_TXT_NO_ENTRIES));
        Enter(a, INFONUM_S_NO_ENTRIES_NOTE);
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(a->note_attrs), 0);
        return;
    }
    Close(a);
}

// Handles replies to three kinds of request, told apart by scrolling and filled: the first entry
// of a level, the one after it, and an entry fetched by a scroll. The first asks for the second;
// the other two end by showing the list.
void Entry(App* a, const std::uint8_t* m, std::uint32_t length) {
    InfoNumEntry& e = *a->entry;
    const bool found = infonum_entry_unpack(m, length, &e) != 0;
    // The follow-up request steps on from the entry just received, not from the index originally
    // asked for.
    if (found) a->request->index = e.index;
    a->request->steps = 0;
    if (!found) return NoEntry(a);
    ucs2_char* name = Copy(e.name);
    ucs2_char* number = Copy(e.number);
    InfoNumSlot* w = a->window;
    if (!a->scrolling) {
        if (a->filled == 0) {
            Take(w[0], e.index, e.premium, name, number);
            // Only slot 0 is filled so far, so the entry one step forward is requested for slot 1,
            // and the list waits for that reply.
            a->request->flags = kForward;
            a->request->steps = 1;
            a->filled = 1;
            return SendRequest(a);
        }
        FreeText(w[1].name);
        FreeText(w[1].number);
        // Getting the first entry back means there is no other one: the level has a single entry,
        // slot 1 stays empty, and the unused copies are freed.
        if (e.index == w[0].index) {
            EmptySlot(w[1]);
            a->more = 0;
            a->current = 0;
            FreeText(name);
            FreeText(number);
        } else {
            Take(w[1], e.index, e.premium, name, number);
            a->more = 1;
        }
        // The window is loaded, so later replies count as scrolls until Navigate or Network starts
        // a new level.
        a->scrolling = 1;
    } else if (e.index == w[0].index || e.index == w[1].index) {
        FreeText(name);
        FreeText(number);
        a->current = a->current == 0 ? 1 : 0;
    } else {
        // The highlighted entry moves to the other slot and the new one takes its place, so the
        // highlight stays where it is: from 3 and 4, down to 5 gives 4 and 5 with slot 1 current,
        // and up to 2 gives 2 and 3 with slot 0 current. Moving must come first, or Take would
        // free the entry being kept.
        if (a->current == 1) {
            Move(w[0], w[1]);
            Take(w[1], e.index, e.premium, name, number);
        } else {
            Move(w[1], w[0]);
            Take(w[0], e.index, e.premium, name, number);
        }
        a->more = 1;
    }
    ShowList(a);
}

// ---- The list's notifications ----

void Dial(App* a) {
    const InfoNumSlot& s = a->window[a->current];
    Formatted(a->dial_name, a->dial_name_units, s.name, s.premium != 0);
    const dial_request request{a->dial_name, s.number, DIAL_CALL_KIND_VOICE, 0, a};
    // Only the panel is given up. The window has to stay, because the request points at the slot's
    // number and an unsuccessful call returns to the same list.
    Release(a);
    // Set before the dialler is reached, since its result is acted on only in this state.
    Enter(a, INFONUM_S_DIALLING);
    void* dialler = dial_gsm_common_find();
    if (!dialler) {
        SimTraceWrite("infonum: no dialler\n");
        // A missing dialler is reported as a failed call through the same path as the dialler's
        // own result.
        return GenApp_Dispatch(&a->g, DialCommonDone, DIAL_DONE_FAILED);
    }
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 0, 0);
}
// Starts a new level from the given entry with 0 steps and a relation flag: opening entry 7 sends
// index 7 with kFirstChild. Clearing filled and scrolling makes Entry load both slots again; if
// nothing is found, NoEntry closes the view.
void Navigate(App* a, std::uint8_t index, std::uint8_t flags) {
    *a->request = InfoNumRequest{index, flags, 0, a->filter};
    a->current = 0;
    a->scrolling = 0;
    a->filled = 0;
    SendRequest(a);
}
// Asks for one step beyond the window and leaves slots and highlight alone; Entry decides from the
// reply how they change.
void Scroll(App* a, std::uint8_t index, std::uint8_t flags) {
    *a->request = InfoNumRequest{index, flags, 1, a->filter};
    a->scrolling = 1;
    SendRequest(a);
}
void Selection(App* a, std::uint32_t command) {
    a->list_command = command;
    InfoNumSlot* w = a->window;
    const InfoNumSlot& here = w[a->current];
    switch (command) {
        case INFONUM_LIST_CALL:
            // The call key does nothing on an entry without a number, whereas the open command
            // goes down into it.
            if (HasNumber(here)) Dial(a);
            return;
        case INFONUM_LIST_PARENT: return Navigate(a, here.index, kParent);
        case INFONUM_LIST_OPEN:
            if (HasNumber(here)) return Dial(a);
            return Navigate(a, here.index, kFirstChild);
        case INFONUM_LIST_DOWN:
            // A step down is requested only from the lower slot, and a step up only from the upper
            // one. With a single entry more is 0, and neither sends anything.
            if (a->current == 1 && a->more == 1) Scroll(a, w[1].index, kForward);
            return;
        case INFONUM_LIST_UP:
            if (a->current == 0 && a->more == 1) Scroll(a, w[0].index, kBackward);
            return;
        default: return Close(a);
    }
}
void Highlighted(App* a, std::uint32_t position) {
    a->current = position < 2 ? position : 0;
    SoftKeyText(a);
    Highlight(a);
    ooc_send(a, PANELAPP_COMMAND, INFONUM_CMD_SOFT_KEY, ATTR_TEXT, ooc_ptr(TEXT_ID(a->softkey_text)));
}
// A key of the list panel as the list takes it: up and down move the
// highlight inside the window and scroll it at its ends.
void Key(App* a, std::uint16_t code) {
    // Keys are ignored while a request is outstanding, so the window and the pending request
    // cannot be changed under a reply.
    if (a->app_state != INFONUM_S_LIST || !a->window) return;
    switch (code) {
        case INFONUM_NTF_KEY_UP:
            if (a->current == 1) return Highlighted(a, 0);
            return Selection(a, INFONUM_LIST_UP);
        case INFONUM_NTF_KEY_DOWN:
            // With one entry the highlight must not reach the empty slot; the key goes on to
            // Selection, which ignores it because current is 0.
            if (a->current == 0 && a->more == 1) return Highlighted(a, 1);
            return Selection(a, INFONUM_LIST_DOWN);
        case INFONUM_NTF_KEY_SELECT: return Selection(a, INFONUM_LIST_OPEN);
        case INFONUM_NTF_KEY_CALL: return Selection(a, INFONUM_LIST_CALL);
        case INFONUM_NTF_KEY_BACK: return Selection(a, INFONUM_LIST_PARENT);
        case INFONUM_NTF_KEY_END: return Selection(a, INFONUM_LIST_LEAVE);
        default: return;
    }
}

void Dialled(App* a, OocWord code) {
    a->dial_result = static_cast<std::uint8_t>(code);
    // The call went through, so the menu is told that the selection is finished before the view is
    // dismantled.
    if (code == DIAL_DONE_SET_UP || code == DIAL_DONE_FINISHED) {
        CFrame_MenuDone(a);
        return Close(a);
    }
    // No call: back to the list; other answers leave it waiting.
    if (code == 2 || code == 4 || code == 5) {
        // Dial gave up the panel, so the flag is cleared to make ShowList request a new one; the
        // window still holds the same two entries.
        a->list_shown = 0;
        ShowList(a);
    }
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    App* a = Self(g);
    // For server messages x1 is the payload and x2 its length. The menu, key, note and dial events
    // carry plain codes there, and the pointer is not used for them.
    const auto* payload = reinterpret_cast<const std::uint8_t*>(x1);
    const auto length = static_cast<std::uint32_t>(x2);
    switch (event) {
        case EV_START: return Start(a);
        case EV_SIM_STATUS:
            if (a->app_state == INFONUM_S_WAIT_SIM) SimStatus(a, payload, length);
            return;
        case EV_CPHS: return Cphs(a, payload, length);
        case EV_PROFILE: return Profile(a, payload, length);
        case EV_NETWORK:
            // The window exists only while a view is open; without this test a reply would be
            // written into freed or absent slots.
            if (a->window) Network(a, payload, length);
            return;
        case EV_ENTRY:
            if (a->window) Entry(a, payload, length);
            return;
        case EV_MENU: {
            const auto code = static_cast<std::uint16_t>(x1);
            // Opening needs the item's own code or the general one, an x2 of 1, and the idle state
            // in both fields; any other activation is dropped.
            if ((code == INFONUM_MENU_CODE || code == INFONUM_MENU_ANY) && x2 == 1 && a->last_rest == kRestAvailable &&
                a->app_state == INFONUM_S_AVAILABLE)
                Open(a, code);
            return;
        }
        case DialCommonDone:
            // A dial result is taken only while this application has a call in progress.
            if (a->app_state == INFONUM_S_DIALLING) Dialled(a, x1);
            return;
        case EV_KEY: return Key(a, static_cast<std::uint16_t>(x1));
        case EV_NOTE_ENDED:
            a->note_end = static_cast<std::uint8_t>(x1);
            a->note_end2 = static_cast<std::uint8_t>(x2);
            return Close(a);
        default: (void)x3; return;
    }
}
void Notified(GenApp* g, std::uint16_t code, OocWord, OocWord) { GenApp_Dispatch(g, EV_KEY, code); }

// Each list ends in 0 and the set of lists in null. The SIM status indication is subscribed to
// because it is not an answer to a request sent from here.
const std::uint16_t kLocal[] = {DialCommonDone, 0};
const std::uint16_t kKeys[] = {0xFFFF, CFrameKey(CFRAME_RES_SIM, kStatusIndication), 0};
const std::uint16_t* const kSubscriptions[] = {kLocal, kKeys, nullptr};

// Each row gives a message, the state in which it is taken and the event it becomes. Cphs and
// Profile do not test the state themselves, so they depend on this column.
const CFrameRoute kRoutes[] = {
    {CFRAME_KEY_MENU_ACTIVATION, INFONUM_S_AVAILABLE, EV_MENU},
    {CFrameKey(CFRAME_RES_SIM, kCphsReply), INFONUM_S_CPHS_CHECK, EV_CPHS},
    {CFrameKey(CFRAME_RES_SIM, kProfileReply), INFONUM_S_LIST_CHECK, EV_PROFILE},
    {CFrameKey(CFRAME_RES_SIM, kEntryReply), INFONUM_S_REQUESTING, EV_ENTRY},
    {CFrameKey(CFRAME_RES_SIM, kStatusIndication), CFRAME_ANY_STATE, EV_SIM_STATUS},
    {CFrameKey(INFONUM_RES_NETWORK, kNetworkReply), INFONUM_S_NETWORK_CHECK, EV_NETWORK},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&infonumApplication_Class, nullptr, offsetof(infonumApplication, stack), 4, false, kSubscriptions, 0,
     SM_PANEL_OPEN_REPLACEABLE, Dispatch, Fill, Notified, nullptr, nullptr},
    kRoutes, EV_START, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
// Answers 0 to the two menu events that kEvents assigns to it.
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// A note's end (65) while the no-entries note shows; the rest as the
// skeleton has it.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    auto* a = static_cast<App*>(o);
    // The note's end is consumed in every state, so it does not reach Notified as a key; it closes
    // the view only while the note is showing.
    if (static_cast<std::uint16_t>(code) == INFONUM_NTF_NOTE_END) {
        if (a->app_state == INFONUM_S_NO_ENTRIES_NOTE) GenApp_Dispatch(&a->g, EV_NOTE_ENDED, v1, v2);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {EV_SIM_STATUS, CFrame_Event},
    {DialCommonDone, CFrame_Event},
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, Ignored},
    {0, nullptr},
};

}  // namespace

// The count leaves out the terminating row: 11 rows give 10 events.
const OocClass infonumApplication_Class = {&infonumApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                           sizeof(infonumApplication), "infonumApplication"};

void infonumApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
infonumApplication* infonumApplication_instance() { return g_made ? &g_block : nullptr; }
void infonumApplication_forget() {
    // Frees a view still open while the block holds its pointers. Cleanup empties the slots again,
    // which is harmless because EmptySlot has already set their texts to null.
    if (g_made) {
        InfoNumSlot* w = g_block.window;
        if (w) {
            EmptySlot(w[0]);
            EmptySlot(w[1]);
        }
        Cleanup(&g_block);
    }
    // Runs even when the application was never created; clearing g_made then makes the instance
    // function return null.
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}
