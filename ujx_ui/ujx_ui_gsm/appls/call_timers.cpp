// callt_ui_ujx2Application (object 0xBC): the call timers. The call server's
// indications keep a table of the calls that are up; each clock tick adds a
// second to the counters of the lines that have calls; the counters go to
// the settings store at every release and every minute of a call.
#include "call_timers.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "sec_msg.h"
#include "text.h"

namespace {

using App = callt_ui_ujx2Application;

App g_app;
// Tells whether g_app has been constructed; call_timers_get hands out null until then and again
// after call_timers_destroy.
bool g_created = false;
// The note panel is sent the address of this object, so it lives outside the functions that fill
// it and stays valid after they return. The next note overwrites it.
text_param g_note_param;

App* A(void* o) { return static_cast<App*>(o); }

// A null m comes from a failed allocation; the message is then skipped without a trace.
void Send(App* a, std::uint8_t resource, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(resource, a, m);
}
void SendBytes(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> b, std::uint32_t size = 0) {
    CM_ComMgr_SendBytesToResource(resource, a, b, size);
}

// Big-endian, the order the store's records use: 3725 (0x0E8D) becomes 00 00 0E 8D. Get32 is the
// inverse.
void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
std::uint32_t Get32(const std::uint8_t* p) {
    // The casts come before the shifts because a byte promotes to signed int, where a value of
    // 0x80 or more shifted by 24 would not fit.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// ---- The settings store ----

void Read(App* a, std::uint8_t record) { SendBytes(a, CALLT_RES_STORE, {0, 0x02, record}); }

// Builds a 36-byte message: 3 bytes of header, the 8 counters at offsets 3 to 34 and the tag at
// 35. The caller sets the tag first. If no memory is left the write is skipped, and the values
// stay in the object for the next write.
void WriteCounters(App* a) {
    std::uint8_t* m = CM_KMFMes_Alloc(3 + CALLT_COUNTERS_SIZE);
    if (!m) return;
    m[0] = 0, m[1] = 0x04, m[2] = CALLT_RECORD_COUNTERS;
    for (unsigned k = 0; k < CALLT_COUNTERS; ++k) Put32(m + 3 + 4 * k, a->counters[k]);
    m[3 + 4 * CALLT_COUNTERS] = a->tag;
    Send(a, CALLT_RES_STORE, m);
}
void WriteTotal(App* a) {
    std::uint8_t* m = CM_KMFMes_Alloc(7);
    if (!m) return;
    m[0] = 0, m[1] = 0x04, m[2] = CALLT_RECORD_TOTAL;
    Put32(m + 3, a->total);
    Send(a, CALLT_RES_STORE, m);
}
void Store(App* a) {
    WriteCounters(a);
    WriteTotal(a);
}

// ---- The menu ----

void MenuText(App* a, std::uint16_t item, std::uint8_t line, const ucs2_char* text) {
    Send(a, CALLT_RES_MENU, MenuServer_item_value_request(item, line, text));
}
void MenuOpenClear(App* a) { SendBytes(a, CALLT_RES_MENU, {0, 0x11, 0, CALLT_ITEM_CLEAR, 1, 0}, 12); }
void MenuLeave(App* a) { SendBytes(a, CALLT_RES_MENU, {0, 0x06}, 16); }

// Returns null for an item without a text buffer here, CALLT_ITEM_TOTAL among them; Tick relies on
// that to send nothing for it.
ucs2_char* TextOf(App* a, std::uint16_t item) {
    switch (item) {
    case CALLT_ITEM_CURRENT: return a->current_text;
    case CALLT_ITEM_ALL: return a->all_text;
    case CALLT_ITEM_DIALLED: return a->dialled_text;
    case CALLT_ITEM_RECEIVED: return a->received_text;
    default: return nullptr;
    }
}

// Refreshes the four buffers for the displayed line. The separator is looked up on each call, so a
// change of language shows at the next formatting.
void FormatTexts(App* a) {
    const ucs2_char* sep = text_get(TEXT_ID(CALLT_TXT_SEPARATOR), text_current_language);
    // The two lines' counters sit side by side in the enum, so adding 0 or 1 to the first line's
    // index picks the line: CALLT_ALL_1 + 1 is CALLT_ALL_2.
    const unsigned l = a->displayed_line ? 1 : 0;
    call_timers_format(a->counters[CALLT_CURRENT_1 + l], sep, a->current_text);
    call_timers_format(a->counters[CALLT_ALL_1 + l], sep, a->all_text);
    call_timers_format(a->counters[CALLT_DIALLED_1 + l], sep, a->dialled_text);
    call_timers_format(a->counters[CALLT_RECEIVED_1 + l], sep, a->received_text);
}

// ---- The call table ----

CallTimersCall* Find(App* a, std::uint8_t id) {
    // Id 0 marks a free entry; without this test a search for 0 would return the first free entry
    // as if it were a call.
    if (id == 0) return nullptr;
    for (CallTimersCall& c : a->calls)
        if (c.id == id) return &c;
    return nullptr;
}
unsigned OnLine(const App* a, std::uint8_t line) {
    unsigned n = 0;
    for (const CallTimersCall& c : a->calls) n += c.id != 0 && c.line == line;
    return n;
}
unsigned Active(const App* a) {
    unsigned n = 0;
    for (const CallTimersCall& c : a->calls) n += c.id != 0;
    return n;
}
// Makes c the displayed call. A member of a multiparty is not shown by its own id: the whole group
// stands under CALLT_MULTIPARTY_CALL and the group's line.
void Display(App* a, const CallTimersCall& c) {
    if (c.multiparty && a->multiparty_line != CALLT_NO_LINE) {
        a->displayed_call = CALLT_MULTIPARTY_CALL;
        a->displayed_line = a->multiparty_line;
    } else {
        a->displayed_call = c.id;
        a->displayed_line = c.line;
    }
}

// After a member left the multiparty: it ends with fewer than two members,
// or follows its members to the other line.
void MultipartyAfterLeave(App* a) {
    // The leaving call must already be out of the table or have its flag cleared, since the
    // members are counted afresh here.
    unsigned members = 0, on_line = 0;
    CallTimersCall* last = nullptr;
    for (CallTimersCall& c : a->calls)
        if (c.id != 0 && c.multiparty) {
            ++members;
            on_line += c.line == a->multiparty_line;
            last = &c;
        }
    const bool shown = a->displayed_call == CALLT_MULTIPARTY_CALL;
    // One member alone is no multiparty: with calls 1 and 2 joined and 1 released, call 2 loses
    // its flag and, if the group was displayed, becomes the displayed call under its own id.
    if (members < 2) {
        a->multiparty_line = CALLT_NO_LINE;
        if (last) last->multiparty = 0;
        if (shown) {
            if (last) {
                a->displayed_call = last->id;
                a->displayed_line = last->line;
            } else {
                a->displayed_call = 0;
            }
        }
    } else if (on_line == 0 && a->multiparty_line != CALLT_NO_LINE) {
        // No member is left on the group's line but at least two remain, so they are on the other
        // of the two lines.
        a->multiparty_line = a->multiparty_line ? 0 : 1;
        if (shown) a->displayed_line = a->multiparty_line;
    }
}

// Ticks are requested when the first call connects and ended by TickStop when the last one goes,
// so the application is not woken while idle.
void TickStart(App* a) { SendBytes(a, CALLT_RES_TIME, {0, 0x0C, 1, 1}); }
void TickStop(App* a) { SendBytes(a, CALLT_RES_TIME, {0, 0x0C, 1, 2}); }

// ---- Steps ----

void StartUp(App* a) {  // 25
    // The table and the display state start afresh, but the counters are not touched: ReadAnswer
    // fills them from the store.
    for (CallTimersCall& c : a->calls) c = CallTimersCall{};
    a->display_on = 0;
    a->shown_item = CALLT_ITEM_CURRENT;
    a->clear_requested = 0;
    a->displayed_call = 0;
    a->multiparty_line = CALLT_NO_LINE;
    MenuText(a, CALLT_ITEM_CURRENT, 1, a->current_text);
    MenuText(a, CALLT_ITEM_ALL, 1, a->all_text);
    MenuText(a, CALLT_ITEM_DIALLED, 1, a->dialled_text);
    MenuText(a, CALLT_ITEM_RECEIVED, 1, a->received_text);
    // The mode is set before the request goes out, so that the answer finds the step that expects
    // it. The sequence runs READ_COUNTERS, READ_TOTAL, READ_LINE, RUNNING.
    a->mode = CALLT_MODE_READ_COUNTERS;
    Read(a, CALLT_RECORD_COUNTERS);
}

// The settings store's answer {t, 0x03, record, status, data...} in the
// start sequence; a refused or short answer counts from 0.
void ReadAnswer(App* a, const std::uint8_t* p, std::uint32_t n) {
    // Byte 3 is the status, 0 for success; the data begins at byte 4.
    const bool ok = n >= 4 && p[3] == 0;
    switch (a->mode) {
    case CALLT_MODE_READ_COUNTERS:  // 23
        // An answer for another record leaves the mode as it is, and the sequence goes on waiting
        // for the right one.
        if (n < 3 || p[2] != CALLT_RECORD_COUNTERS) return;
        // Each counter is checked by itself, so a truncated record keeps the values it holds in
        // full: with n = 20, counters 0 to 3 are read (the last needs 8 + 4 * 3 = 20 bytes) and 4
        // to 7 become 0.
        for (unsigned k = 0; k < CALLT_COUNTERS; ++k)
            a->counters[k] = ok && n >= 8 + 4 * k ? Get32(p + 4 + 4 * k) : 0;
        a->tag = ok && n >= 4 + CALLT_COUNTERS_SIZE ? p[4 + 4 * CALLT_COUNTERS] : 0;
        a->mode = CALLT_MODE_READ_TOTAL;
        Read(a, CALLT_RECORD_TOTAL);
        break;
    case CALLT_MODE_READ_TOTAL:  // 24
        if (n < 3 || p[2] != CALLT_RECORD_TOTAL) return;
        a->total = ok && n >= 8 ? Get32(p + 4) : 0;
        a->mode = CALLT_MODE_READ_LINE;
        Read(a, CALLT_RECORD_LINE);
        break;
    case CALLT_MODE_READ_LINE:  // 26
        if (n < 3 || p[2] != CALLT_RECORD_LINE) return;
        // A value other than 1, a refusal or a missing byte selects the first line, which keeps
        // selected_line at 0 or 1 and usable as an index.
        a->selected_line = ok && n >= 5 && p[4] == 1 ? 1 : 0;
        a->displayed_line = a->selected_line;
        // From here on the event handlers act; before this they return without effect, so no call
        // is counted into counters that the store's answer would overwrite.
        a->mode = CALLT_MODE_RUNNING;
        break;
    default: break;
    }
}

void Connected(App* a) {  // 28
    // An indication repeated for a call already in the table must not restart its counters or take
    // a second entry.
    if (Find(a, a->call.id)) return;
    CallTimersCall* free = nullptr;
    for (CallTimersCall& c : a->calls)
        if (c.id == 0) {
            free = &c;
            break;
        }
    // With all entries taken, or with id 0, the call is not tracked. An entry stored with id 0
    // would still look free.
    if (!free || a->call.id == 0) return;
    *free = a->call;
    free->multiparty = 0;
    a->displayed_line = free->line;
    a->displayed_call = free->id;
    // The new call is already in the table, so 1 means it is alone on its line and the current
    // counter starts again. A second call on the same line carries on the running count.
    if (OnLine(a, free->line) == 1) a->counters[CALLT_CURRENT_1 + free->line] = 0;
    // First call on either line: the storing period starts from 0 along with the ticks, and the
    // menu item's title changes to that of a running call.
    if (Active(a) == 1) {
        a->store_countdown = 0;
        TickStart(a);
        MenuText(a, CALLT_ITEM_CURRENT, 0, TEXT_ID(CALLT_TXT_CURRENT));
    }
}

// Reached from three events: releasing, released and terminated. The first to arrive removes the
// call; the later ones find nothing and return, so the counters are stored once for each call.
void Released(App* a) {  // 29
    CallTimersCall* c = Find(a, a->call.id);
    if (!c) return;
    // The entry is copied and then freed before anything else, because MultipartyAfterLeave and
    // the search below must see the table without this call.
    const CallTimersCall gone = *c;
    *c = CallTimersCall{};
    // The record's tag names the line of the released call: 1 for the first line, 2 for the
    // second.
    a->tag = static_cast<std::uint8_t>(gone.line + 1);
    if (gone.multiparty) MultipartyAfterLeave(a);
    // A displayed call hands over to the first one left in the table. If a multiparty was
    // displayed, MultipartyAfterLeave has already moved the display where needed.
    if (gone.id == a->displayed_call) {
        a->displayed_call = 0;
        for (const CallTimersCall& e : a->calls)
            if (e.id != 0) {
                Display(a, e);
                break;
            }
        // While the menu is open, the line of the last call stays displayed so the user can read
        // its time; DisplayOff moves to the selected line later.
        if (a->displayed_call == 0 && !a->display_on) a->displayed_line = a->selected_line;
    }
    Store(a);
    // displayed_call doubles as the sign that a call is up. Tick, Selected, DisplayOff and
    // SettingChanged test it too, so it has to be non-zero while calls remain.
    if (a->displayed_call == 0) {
        TickStop(a);
        MenuText(a, CALLT_ITEM_CURRENT, 0, TEXT_ID(CALLT_TXT_LAST));
    }
}

void Conference(App* a) {  // 27
    if (a->call_pair[1] == 0) return;
    a->displayed_call = CALLT_MULTIPARTY_CALL;
    // A multiparty that already exists keeps its line; a new one takes the line displayed at this
    // moment.
    if (a->multiparty_line == CALLT_NO_LINE) a->multiparty_line = a->displayed_line;
    for (CallTimersCall& c : a->calls)
        if (c.id != 0) c.multiparty = 1;
}

// Shows the first call in the table that is not displayed now. With calls 1 and 2 joined and 3
// apart, swapping from the multiparty skips the members and shows 3; the next swap meets call 1
// and shows the multiparty again. With no other call the display stays.
void Swap(App* a) {  // 30
    if (a->call_pair[1] == 0) return;
    const bool shown = a->displayed_call == CALLT_MULTIPARTY_CALL;
    for (const CallTimersCall& c : a->calls) {
        if (c.id == 0 || c.id == a->displayed_call || (shown && c.multiparty)) continue;
        Display(a, c);
        return;
    }
}

void Split(App* a) {  // 31
    if (a->call_pair[1] == 0) return;
    CallTimersCall* c = Find(a, a->call_pair[0]);
    if (!c) return;
    const bool member = c->multiparty != 0;
    // The flag is cleared and the display moved to this call before MultipartyAfterLeave runs: it
    // then counts just the remaining members, and, no longer finding the multiparty displayed,
    // leaves the display on the split call.
    c->multiparty = 0;
    a->displayed_call = c->id;
    a->displayed_line = c->line;
    if (member) MultipartyAfterLeave(a);
}

void Tick(App* a) {  // 73
    if (a->displayed_call == 0) return;
    // The total advances once a tick however many calls or lines are up, unlike the counters
    // below, which are kept per line.
    if (++a->total == CALLT_TOTAL_WRAP) a->total = 0;
    for (std::uint8_t line = 0; line < 2; ++line) {
        // Calls on a line are reduced to flags first, so that two calls on it still add one
        // second. With a received and a dialled call together, CURRENT, ALL, RECEIVED and DIALLED
        // each grow by 1, so ALL is not the sum of the last two.
        bool any = false, received = false, dialled = false;
        for (const CallTimersCall& c : a->calls) {
            if (c.id == 0 || c.line != line) continue;
            any = true;
            (c.direction == 1 ? received : dialled) = true;
        }
        if (any) ++a->counters[CALLT_CURRENT_1 + line], ++a->counters[CALLT_ALL_1 + line];
        if (received) ++a->counters[CALLT_RECEIVED_1 + line];
        if (dialled) ++a->counters[CALLT_DIALLED_1 + line];
    }
    // Counts up despite its name. A single call of 150 ticks is stored at ticks 60 and 120 and
    // once more at its release, so at most a minute is lost if the phone goes down during a call.
    if (++a->store_countdown >= CALLT_STORE_PERIOD) {
        a->store_countdown = 0;
        a->tag = CALLT_TAG_PERIODIC;
        Store(a);
    }
    if (a->display_on) {
        FormatTexts(a);
        if (ucs2_char* t = TextOf(a, a->shown_item)) MenuText(a, a->shown_item, 1, t);
    }
}

void Selected(App* a) {  // 16
    if (a->selected_item != CALLT_ITEM_CLEAR) return;
    if (a->displayed_call != 0) {
        // Nothing is cleared while a call is up: the request ends here, so
        // that a later code answer cannot clear the counters.
        a->clear_requested = 0;
        g_note_param = text_param_make(TEXT_ID(CALLT_TXT_NOT_ALLOWED));
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(&g_note_param), 0);
        MenuOpenClear(a);
        return;
    }
    // The counters stay as they are until the code is accepted: the security server's answer
    // arrives as CALLT_EV_CODE_DONE or CALLT_EV_CODE_ERROR and is matched to this request by the
    // flag.
    a->clear_requested = 1;
    sec_code_get_req r{};
    r.transaction = 1;
    r.code_type = SEC_CODE_SECURITY;
    Send(a, ZN_SECURITY, sec_code_get_req_pack(SEC_CODE_GET_REQ, &r));
}

void CodeDone(App* a) {  // 53
    // A code answer that no clear request is waiting for has no effect; dropping the flag next
    // makes one request good for one clearing.
    if (!a->clear_requested) return;
    a->clear_requested = 0;
    // With the second line displayed, l is 1 and counters 1, 3, 5 and 7 go to 0; the first line
    // keeps its own.
    const unsigned l = a->displayed_line ? 1 : 0;
    a->counters[CALLT_RECEIVED_1 + l] = a->counters[CALLT_DIALLED_1 + l] = 0;
    a->counters[CALLT_CURRENT_1 + l] = a->counters[CALLT_ALL_1 + l] = 0;
    a->tag = CALLT_TAG_CLEARED;
    // The total is not cleared, so its record needs no write here.
    WriteCounters(a);
    if (a->display_on) {
        FormatTexts(a);
        g_note_param = text_param_make(TEXT_ID(CALLT_TXT_CLEARED));
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WAIT), ooc_ptr(&g_note_param), 0);
    }
}

// Causes other than 15 and 16 end the request without moving the menu.
void CodeError(App* a) {  // 63
    if (!a->clear_requested) return;
    a->clear_requested = 0;
    if (a->security_cause == 16) MenuOpenClear(a);
    else if (a->security_cause == 15) MenuLeave(a);
}

// Once no menu shows the counters and no call is up, the display returns to the user's selected
// line.
void DisplayOff(App* a) {
    a->display_on = 0;
    if (a->displayed_call == 0) a->displayed_line = a->selected_line;
}

void MenuShown(App* a) {  // 67
    const std::uint16_t item = a->menu_item;
    switch (a->menu_kind) {
    case 1:
        if (item == CALLT_ITEM_MENU) {
            // The texts are formatted at once, so they do not wait for the next tick; without a
            // call up there is none.
            a->display_on = 1;
            FormatTexts(a);
        } else {
            a->display_on = 0;
        }
        break;
    case 6:
        if (item == CALLT_ITEM_MENU) DisplayOff(a);
        else a->display_on = 0;
        break;
    case 8: DisplayOff(a); break;
    case 9:
        // Items 96 to 99 are the four counters; the range ends before CALLT_ITEM_CLEAR (100),
        // which has no value to refresh.
        if ((item >= CALLT_ITEM_CURRENT && item <= CALLT_ITEM_DIALLED) || item == CALLT_ITEM_TOTAL)
            a->shown_item = item;
        break;
    default: break;
    }
}

void SettingChanged(App* a) {  // 71
    // Here the pair holds a record number and its new value, not two call ids.
    if (a->call_pair[0] != CALLT_RECORD_LINE) return;
    a->selected_line = a->call_pair[1] == 1 ? 1 : 0;
    // During a call the display follows the call's line; Released or DisplayOff picks up the new
    // selection afterwards.
    if (a->displayed_call == 0) a->displayed_line = a->selected_line;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&callt_ui_ujx2Application_Class, o, id, a1, a2, a3);
    App* a = A(o);
    // The superclass has just set up the PanelApp part at the front, so the clearing starts behind
    // it.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    a->stack = SM_StateStackN<2>{};
    a->mode = CALLT_MODE_CREATED;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // The high byte of a key is the resource, the low byte the message: 0x190E comes from
    // CALLT_RES_TIME, 0x7A01 from CALLT_RES_STORE. The keys after the first have their cases in
    // Dispatch, so a new indication needs an entry in both places.
    static const std::uint16_t kIndications[] = {0xFFFF, 0x0129, 0x0103, 0x0154, 0x0109, 0x012B, 0x0127, 0x0104,
                                                 0x1800, 0x1802, 0x3001, 0x080C, 0x080B, 0x7A01, 0x190E, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&callt_ui_ujx2Application_Class, o, id, a1, a2, a3);
    StartUp(A(o));
    return r;
}

// Big-endian: the bytes 00 64 give 100, CALLT_ITEM_CLEAR.
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The call server's indications and the others, turned into the events
// below; a message too short for what it carries is logged and dropped.
void Dispatch(App* a, void* o, const std::uint8_t* p, std::uint16_t key, std::uint32_t n) {
    // Returns true when the message must be skipped. Each case asks for its highest index plus one
    // before reading.
    auto Short = [&](std::uint32_t need) {
        if (n >= need) return false;
        SimTraceWrite("callt_ui: a short message dropped\n");
        return true;
    };
    switch (key) {
    case 0x3001:
        if (!Short(3)) ooc_send1(o, CALLT_EV_RESET, p[2]);
        break;
    case 0x1800:
        if (!Short(4)) ooc_send1(o, CALLT_EV_SELECTED, Be16(p + 2));
        break;
    case 0x0129:
    case 0x012B:
    case 0x0127:
    case 0x7A01:
        if (Short(4)) break;
        ooc_send(o,
                 key == 0x0129   ? CALLT_EV_CONFERENCE
                 : key == 0x012B ? CALLT_EV_SPLIT
                 : key == 0x0127 ? CALLT_EV_SWAP
                                 : CALLT_EV_SETTING,
                 p[2], p[3], 0);
        break;
    case 0x0103: {
        if (Short(5)) break;
        // The wanted byte lies behind a part whose length depends on byte 4, so the length is
        // checked twice: first to read byte 4, then to read the byte at the computed place. With
        // p[4] = 3 that is byte 17, and 18 bytes are needed.
        const std::uint32_t at = 11u + 2u * p[4];
        if (Short(at + 1)) break;
        // Value 6 in byte 3 means the second line; other values count as the first, which keeps
        // the line at 0 or 1.
        ooc_send(o, CALLT_EV_CONNECTED, p[2], p[3] == 6 ? 1 : 0, p[at]);
        break;
    }
    case 0x0154:
    case 0x0109:
    case 0x0104:
        if (!Short(3))
            ooc_send1(o, key == 0x0154 ? CALLT_EV_RELEASING : key == 0x0109 ? CALLT_EV_RELEASED : CALLT_EV_TERMINATED,
                      p[2]);
        break;
    case 0x080B: ooc_send0(o, CALLT_EV_CODE_DONE); break;
    case 0x080C:
        if (!Short(3)) ooc_send1(o, CALLT_EV_CODE_ERROR, p[2]);
        break;
    case 0x1802:
        if (!Short(6)) ooc_send(o, CALLT_EV_MENU, Be16(p + 2), p[5], 0);
        break;
    case 0x190E: ooc_send0(o, CALLT_EV_TICK); break;
    // Handled directly and not as an event: the event handlers do nothing before the mode is
    // RUNNING, and these answers are what brings it there.
    case 0x7A03: ReadAnswer(a, p, n); break;
    default: break;
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // The message is read before the superclass gets it, since the base handler frees it.
    if (p && n >= 2) Dispatch(A(o), o, p, static_cast<std::uint16_t>(a3), n);
    return ooc_send_super(&callt_ui_ujx2Application_Class, o, id, a1, a2, a3);
}

// Each event acts only once the start sequence has run.
template <void (*Step)(App*)>
OocWord Running(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (A(o)->mode == CALLT_MODE_RUNNING) Step(A(o));
    return 0;
}

// Scope 0xFF zeroes the counters in memory; the total is left alone, and other scopes are just
// noted.
OocWord Reset(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {  // 11
    App* a = A(o);
    if (a->mode != CALLT_MODE_RUNNING) return 0;
    a->reset_scope = static_cast<std::uint8_t>(a1);
    if (a->reset_scope == 0xFF) std::memset(a->counters, 0, sizeof a->counters);
    return 0;
}
OocWord SelectedEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (a->mode != CALLT_MODE_RUNNING) return 0;
    a->selected_item = static_cast<std::uint16_t>(a1);
    Selected(a);
    return 0;
}
// The steps take just the application, so the handlers first put the event's arguments into its
// fields. Conference, Split, Swap and SettingChanged share call_pair for this, and it is valid for
// the step that follows.
template <void (*Step)(App*)>
OocWord Pair(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    App* a = A(o);
    if (a->mode != CALLT_MODE_RUNNING) return 0;
    a->call_pair[0] = static_cast<std::uint8_t>(a1);
    a->call_pair[1] = static_cast<std::uint8_t>(a2);
    Step(a);
    return 0;
}
OocWord ConnectedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    if (a->mode != CALLT_MODE_RUNNING) return 0;
    a->call = {static_cast<std::uint8_t>(a1), static_cast<std::uint8_t>(a2), static_cast<std::uint8_t>(a3), 0};
    Connected(a);
    return 0;
}
OocWord ReleasedEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (a->mode != CALLT_MODE_RUNNING) return 0;
    // Released looks the call up by id and takes line and direction from the table, so the other
    // fields can be 0.
    a->call = {static_cast<std::uint8_t>(a1), 0, 0, 0};
    Released(a);
    return 0;
}
OocWord CodeErrorEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (a->mode != CALLT_MODE_RUNNING) return 0;
    a->security_cause = static_cast<std::uint8_t>(a1);
    CodeError(a);
    return 0;
}
OocWord MenuEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    App* a = A(o);
    if (a->mode != CALLT_MODE_RUNNING) return 0;
    a->menu_item = static_cast<std::uint16_t>(a1);
    a->menu_kind = static_cast<std::uint8_t>(a2);
    MenuShown(a);
    return 0;
}

// The entry with a null handler ends the table; the class below leaves it out of its count.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {CALLT_EV_RESET, Reset},
    {CALLT_EV_SELECTED, SelectedEv},
    {CALLT_EV_CONFERENCE, Pair<Conference>},
    {CALLT_EV_CONNECTED, ConnectedEv},
    {CALLT_EV_RELEASING, ReleasedEv},
    {CALLT_EV_RELEASED, ReleasedEv},
    {CALLT_EV_TERMINATED, ReleasedEv},
    {CALLT_EV_SPLIT, Pair<Split>},
    {CALLT_EV_SWAP, Pair<Swap>},
    {CALLT_EV_CODE_DONE, Running<CodeDone>},
    {CALLT_EV_CODE_ERROR, CodeErrorEv},
    {CALLT_EV_MENU, MenuEv},
    {CALLT_EV_SETTING, Pair<SettingChanged>},
    {CALLT_EV_TICK, Running<Tick>},
    {0, nullptr},
};

}  // namespace

const OocClass callt_ui_ujx2Application_Class = {&callt_ui_ujx2Application_Class, &PanelApp_Class, kEvents,
                                                 static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                 sizeof(callt_ui_ujx2Application), "callt_ui_ujx2Application"};

void call_timers_format(std::uint32_t seconds, const ucs2_char* separator, ucs2_char (&out)[CALLT_TEXT]) {
    static const ucs2_char kColon[] = {':', 0};
    // An empty separator text is replaced as well, or the three parts would run together.
    if (!separator || !separator[0]) separator = kColon;
    // Leaves at most 999999 hours, so the longest result with a one-character separator,
    // 999999:59:59, has 12 characters and just fits with its terminator.
    seconds %= CALLT_FORMAT_WRAP;
    // 3725 seconds give 1, 2 and 5, written as 01:02:05.
    const std::uint32_t parts[3] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    std::size_t n = 0;
    auto Put = [&](ucs2_char c) {
        // Keeps one place back for the closing 0; a longer separator cuts the end of the text
        // instead of writing past it.
        if (n + 1 < CALLT_TEXT) out[n++] = c;
    };
    for (unsigned k = 0; k < 3; ++k) {
        if (k)
            for (const ucs2_char* s = separator; *s; ++s) Put(*s);
        char digits[12];
        unsigned d = 0;
        std::uint32_t v = parts[k];
        // Digits come out lowest first and are put in reverse below. The loop runs at least once,
        // so a part of 0 yields a digit and, with the leading 0, reads 00.
        do {
            digits[d++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (parts[k] < 10) Put('0');
        while (d) Put(static_cast<ucs2_char>(digits[--d]));
    }
    out[n] = 0;
}

void callt_ui_ujx2Application_create(std::uint16_t object) {
    // A second call leaves a live instance alone; if its registration is gone, the instance is
    // built anew.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // The clearing above also wiped the index, so it gets its unregistered value before Construct
    // registers the object.
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&callt_ui_ujx2Application_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

callt_ui_ujx2Application* call_timers_get() { return g_created ? &g_app : nullptr; }

// The instance is static, so nothing is freed; after this call_timers_get returns null and a new
// create starts from cleared memory.
void call_timers_destroy() {
    if (!g_created) return;
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
