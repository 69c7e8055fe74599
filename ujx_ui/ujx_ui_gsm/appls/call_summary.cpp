// ctn_appl_aocApplication (object 0xBF): the call summary note. The call
// timers write their record (11) when a call is released; with the summary
// on, the application then asks the charge server for the last call's cost
// and the call server for the calls still up, and shows the note when none
// is.
#include "call_summary.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "SimTrace.h"
#include "call_timers.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_app.h"
#include "note_panels.h"
#include "text.h"
#include "wgt_label.h"
#include "wgt_timer.h"

namespace {

using App = ctn_appl_aocApplication;

// The one instance, in static storage. It is filled by ctn_appl_aocApplication_create and handed
// out only while g_created is set.
App g_app;
bool g_created = false;
// The slot behind App::summary, which is either null or points here. One slot is enough because a
// new ended call is accepted only in CTN_MODE_ON.
CtnSummary g_summary_slot;
// Passed to the panel by address, so it must outlive the call to Note. Each note overwrites it.
text_param g_note_param;

// The note's three buffers, cleared whole before each note.
ucs2_char g_heading[CTN_HEADING];
// The panel's attribute tables hold the addresses of this buffer and of g_cost, so both stay at a
// fixed place and must be filled before the note is opened.
ucs2_char g_duration[CTN_TEXT];
ucs2_char g_cost[CTN_TEXT];

App* A(void* o) { return static_cast<App*>(o); }

// A null message is skipped, so a request builder's result can be passed in directly.
void Send(App* a, std::uint8_t resource, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(resource, a, m);
}
void SendBytes(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> b, std::uint32_t size = 0) {
    CM_ComMgr_SendBytesToResource(resource, a, b, size);
}
// Reads a big-endian number: 00 00 01 2C gives 300. Each byte is widened before the shift, since a
// top byte of 0x80 or more shifted as an int would reach the sign bit.
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void Note(App* a, const PANEL_DEFINITION& definition, const ucs2_char* text) {
    g_note_param = text_param_make(text);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&definition), ooc_ptr(&g_note_param), 0);
}

// ---- The menu ----

// The setting's value line and the choice made current.
void ShowInMenu(App* a, bool on) {
    Send(a, CTN_RES_MENU, MenuServer_item_value_request(CTN_ITEM_SETTING, 1, TEXT_ID(on ? CTN_TXT_ON : CTN_TXT_OFF)));
    const std::uint16_t item = on ? CTN_ITEM_ON : CTN_ITEM_OFF;
    // The item number goes high byte first: 0x0309 is sent as 03, 09.
    SendBytes(a, CTN_RES_MENU,
              {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 0, 0},
              sizeof(MENU_CURRENT_REQ));
}

// Clears the slot as well as attaching it, so valid is 0 until a call has ended and an old
// duration cannot be shown again.
void Allocate(App* a) {
    g_summary_slot = CtnSummary{};
    a->summary = &g_summary_slot;
}
// Only detaches the slot. Whatever is needed from it has to be copied out first, as CallEnded does
// with the seconds.
void Release(App* a) { a->summary = nullptr; }

// The resting state with the summary on: an empty slot is attached and the next ended call is
// awaited. It also closes each finished or abandoned note sequence. menu_mode stays at this value
// while mode moves through the cost, call list and writing steps.
void On(App* a) {
    a->mode = CTN_MODE_ON;
    a->menu_mode = CTN_MODE_ON;
    Allocate(a);
}
// The resting state with the summary off. CallEndedEv ignores calls in this mode, so no slot is
// held.
void Off(App* a) {
    a->mode = CTN_MODE_OFF;
    a->menu_mode = CTN_MODE_OFF;
    Release(a);
}

// Callers set the writing mode beforehand, because the store's answer is accepted only in
// CTN_MODE_WRITING_ON or CTN_MODE_WRITING_OFF.
void WriteSetting(App* a, std::uint8_t value) {
    a->request_selector = CTN_RECORD_SETTING;
    SendBytes(a, CTN_RES_STORE, {0, 0x04, CTN_RECORD_SETTING, value});
}

// ---- The note ----

void BuildAndShowNote(App* a) {
    // The copies below write no terminator. They rely on the buffers being all zero here.
    std::memset(g_heading, 0, sizeof g_heading);
    std::memset(g_duration, 0, sizeof g_duration);
    std::memset(g_cost, 0, sizeof g_cost);
    if (const ucs2_char* h = text_format(text_get(TEXT_ID(CTN_TXT_HEADING), text_current_language), 85)) {
        // Copies at most 61 characters, so the last of the 62 places keeps its zero.
        std::size_t n = 0;
        while (h[n] && n + 1 < CTN_HEADING) g_heading[n] = h[n], ++n;
    }
    ucs2_char duration[CALLT_TEXT];
    call_timers_format(a->duration, text_get(TEXT_ID(CTN_TXT_SEPARATOR), text_current_language), duration);
    for (std::size_t k = 0; k < CALLT_TEXT && duration[k]; ++k) g_duration[k] = duration[k];
    call_summary_cost_line(a->cost_text, g_cost);
    // Only the heading travels with the note. The duration and cost labels read their buffers
    // through the panel's attribute tables, so this call comes last.
    Note(a, CTN_NOTE_INFO, g_heading);
}

// ---- Steps ----

void Start(App* a) {  // 10
    a->mode = CTN_MODE_READ;
    a->request_selector = CTN_RECORD_SETTING;
    a->call_count = 0;
    SendBytes(a, CTN_RES_STORE, {0, 0x02, CTN_RECORD_SETTING});
}

void SettingRead(App* a) {  // 15
    // Only the value 1 means on. Any other stored value is shown and handled as off.
    const bool on = a->summary_setting == 1;
    ShowInMenu(a, on);
    a->setting_shown = on ? 1 : 0;
    if (on) On(a);
    else Off(a);
}

// First step of the note sequence: the duration is kept, then the cost is asked for, then the call
// list, and CallList ends it. A call without a valid duration goes straight back to waiting.
void CallEnded(App* a) {  // 6
    if (!a->summary || !a->summary->valid) {
        On(a);
        return;
    }
    // Copied before Release drops the slot.
    a->duration = a->summary->seconds;
    a->mode = CTN_MODE_COST;
    Release(a);
    a->request_selector = CTN_READ_LAST_CALL;
    std::memset(a->cost_text, 0, sizeof a->cost_text);
    SendBytes(a, CTN_RES_AOC, {0, 0x01, CTN_READ_LAST_CALL}, 4);
}

// The cost is already in cost_text, possibly empty. The call list is asked for next, so the check
// for remaining calls comes after the cost has arrived.
void CostAnswered(App* a) {  // 0
    a->mode = CTN_MODE_CALL_LIST;
    SendBytes(a, CTN_RES_CALL, {0, 0x20}, 4);
}

// With another call still up no note is shown, and this call's duration and cost are not kept for
// later. Either way the application waits for the next ended call.
void CallList(App* a) {  // 5
    if (a->call_count == 0) BuildAndShowNote(a);
    On(a);
}

// The menu shows the new choice at once, before the store has answered. Written confirms it or
// puts the old label back.
void Choose(App* a, std::uint16_t choice) {  // 18, 17
    a->pending_choice = choice;
    // Must come before setting_shown is overwritten. Further choices are ignored until the write
    // is answered, so the saved label stays the right one.
    a->previous_shown = a->setting_shown;
    a->setting_shown = choice == CTN_CHOICE_ON ? 1 : 0;
    ShowInMenu(a, choice == CTN_CHOICE_ON);
    a->mode = choice == CTN_CHOICE_ON ? CTN_MODE_WRITING_ON : CTN_MODE_WRITING_OFF;
    WriteSetting(a, choice == CTN_CHOICE_ON ? 1 : 0);
}

// ResetEv sets pending_choice to CTN_CHOICE_RESET, which is not CTN_CHOICE_ON, so the setting
// comes out as off.
void FactoryReset(App* a) {  // 16
    a->setting_shown = a->pending_choice == CTN_CHOICE_ON ? 1 : 0;
    ShowInMenu(a, a->setting_shown == 1);
    Off(a);
}

// The store's write answer {t, 0x05, 13, status}: done (23, 22), or, when
// the store refused the write, the warning and the menu's label as it was
// before the choice.
void Written(App* a, std::uint8_t status) {
    if (status != 0) {
        SimTraceWrite("ctn_appl: the call summary setting was not written\n");
        Note(a, NOTE_WARNING, TEXT_ID(CTN_TXT_NOT_ALLOWED));
        a->setting_shown = a->previous_shown;
        ShowInMenu(a, a->setting_shown == 1);
        // Also leaves the writing mode. Without this step later choices and ended calls would be
        // ignored.
        if (a->setting_shown == 1) On(a);
        else Off(a);
        return;
    }
    // The mode still tells which value was written, so it is tested before On or Off replaces it.
    if (a->mode == CTN_MODE_WRITING_ON) {
        Note(a, NOTE_WAIT, TEXT_ID(CTN_TXT_SET_ON));
        On(a);
    } else {
        Note(a, NOTE_WAIT, TEXT_ID(CTN_TXT_SET_OFF));
        Off(a);
    }
}

// ---- Messages ----

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// A message too short for what it carries is logged and dropped.
void Dispatch(App* a, void* o, const std::uint8_t* p, std::uint16_t key, std::uint32_t n) {
    // Logs as well as tests, so it stands after the mode checks, where an unexpected message is
    // dropped silently, and before the first read of the bytes it guards.
    auto Short = [&](std::uint32_t need) {
        if (n >= need) return false;
        SimTraceWrite("ctn_appl: a short message dropped\n");
        return true;
    };
    switch (key) {
    case 0x0121: {
        if (a->mode != CTN_MODE_CALL_LIST || Short(3)) break;
        // A flag rather than a number: 1 as soon as one entry counts as still up.
        std::uint8_t count = 0;
        for (std::uint32_t k = 0; k < p[2]; ++k) {
            // The state byte of entry k: offset 8 for the first, 220 for the second, 432 for the
            // third. Entries whose byte is 7 or 9 do not count.
            const std::uint32_t at = 6 + k * CTN_ENTRY + 2;
            if (at >= n) break;  // entries past the message's end are not there
            if (p[at] != 7 && p[at] != 9) count = 1;
        }
        a->call_count = count;
        CallList(a);
        break;
    }
    case 0x0714:
        if (a->mode != CTN_MODE_COST) break;
        // An answer without a usable text leaves the cost empty, and the sequence still goes on to
        // the call list, so the note can appear with its duration alone.
        std::memset(a->cost_text, 0, sizeof a->cost_text);
        // The first sub-block {id, 0, length in bytes with the terminator,
        // 0, UCS-2 big-endian text}, read within the message and the cost
        // text's room, up to its terminator.
        if (n >= 8 && p[4] == 0x20) {
            std::uint32_t units = p[6] / 2u;
            // At most 30 characters, which leaves room for the terminator written after the loop.
            if (units > CTN_COST - 1) units = CTN_COST - 1;
            // The stated length is cut to what arrived: with n = 13 and a length of 12 bytes, 6
            // units would end at byte 20, so only (13 - 8) / 2 = 2 are read.
            if (8 + 2 * units > n) units = (n - 8) / 2;
            std::uint32_t k = 0;
            for (; k < units; ++k) {
                const auto c = static_cast<ucs2_char>(p[8 + 2 * k] << 8 | p[9 + 2 * k]);
                if (c == 0) break;
                a->cost_text[k] = c;
            }
            a->cost_text[k] = 0;
        }
        CostAnswered(a);
        break;
    case 0x1800: {
        // Both modes must be at rest, so a choice made during a write or a note sequence is
        // ignored.
        if (Short(5) || (a->menu_mode != CTN_MODE_ON && a->menu_mode != CTN_MODE_OFF)) break;
        if (a->mode != CTN_MODE_ON && a->mode != CTN_MODE_OFF) break;
        const std::uint16_t item = Be16(p + 2);
        if (item == CTN_ITEM_ON && (p[4] == 1 || p[4] == 3)) Choose(a, CTN_CHOICE_ON);
        else if (item == CTN_ITEM_OFF && (p[4] == 4 || p[4] == 6)) Choose(a, CTN_CHOICE_OFF);
        break;
    }
    case 0x1801: ooc_send0(o, CTN_EV_MENU_1); break;
    case 0x1802: ooc_send0(o, CTN_EV_MENU_2); break;
    case 0x3001: ooc_send0(o, CTN_EV_RESET); break;
    case 0x7A01: {
        // The length is tested twice: first for the record number, then, for the call timers'
        // record only, for all 3 + 33 bytes. Other records pass without a log line.
        if (Short(3) || p[2] != CTN_RECORD_CALL_TIMERS || Short(3 + CTN_CALL_TIMERS_SIZE)) break;
        const std::uint8_t* d = p + 3;
        CtnSummary s{};
        // The record's last byte selects which of two durations belongs to the ended call. With
        // any other value s stays invalid and no note follows.
        if (d[32] == 1) s = {1, Get32(d + 16)};
        else if (d[32] == 2) s = {1, Get32(d + 20)};
        ooc_send(o, CTN_EV_CALL_ENDED, s.valid, s.seconds, 0);
        break;
    }
    case 0x7A03:
        if (a->mode != CTN_MODE_READ || Short(4) || p[2] != CTN_RECORD_SETTING) break;
        // A refused read carries no value: the setting is shown off.
        a->summary_setting = p[3] == 0 && n >= 5 ? p[4] : 0;
        SettingRead(a);
        break;
    case 0x7A05:
        if ((a->mode != CTN_MODE_WRITING_ON && a->mode != CTN_MODE_WRITING_OFF) || Short(4) ||
            p[2] != CTN_RECORD_SETTING)
            break;
        Written(a, p[3]);
        break;
    default: break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ctn_appl_aocApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    // Clears only the members after the PanelApp part, which the parent's constructor has just set
    // up. This depends on app being the first member.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    a->mode = CTN_MODE_INITIAL;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // Dispatch turns 0x3001 into the reset event and 0x7A01 into the ended call. The lists are
    // static because their addresses are handed over.
    static const std::uint16_t kIndications[] = {0xFFFF, 0x3001, 0x7A01, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord StartEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&ctn_appl_aocApplication_Class, o, id, a1, a2, a3);
    Start(A(o));
    return r;
}

// The message is handled here first and then passed to the parent class in every case, even when
// it is null or too short to dispatch.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && n >= 2) Dispatch(A(o), o, p, static_cast<std::uint16_t>(a3), n);
    return ooc_send_super(&ctn_appl_aocApplication_Class, o, id, a1, a2, a3);
}

OocWord CallEndedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    App* a = A(o);
    // Record changes that arrive during a running note sequence, a write or the first read are
    // ignored, so they cannot disturb the duration in use.
    if (a->mode != CTN_MODE_ON) return 0;
    if (a->summary) *a->summary = CtnSummary{static_cast<std::uint32_t>(a1), static_cast<std::uint32_t>(a2)};
    CallEnded(a);
    return 0;
}
OocWord ResetEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    // Outside CTN_MODE_ON the reset is ignored. With the summary off, the menu already shows it
    // so.
    if (a->mode != CTN_MODE_ON) return 0;
    a->pending_choice = CTN_CHOICE_RESET;
    FactoryReset(a);
    return 0;
}
// Takes the two menu events without passing them to the parent class.
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, StartEv},
    {CL_MESSAGE_IN, MessageIn},
    {CTN_EV_CALL_ENDED, CallEndedEv},
    {CTN_EV_RESET, ResetEv},
    {CTN_EV_MENU_1, Nothing},
    {CTN_EV_MENU_2, Nothing},
    {0, nullptr},
};

// ---- The note's panel ----

constexpr std::uint16_t kChildHeading = 1, kChildTimer = 2, kChildDuration = 3, kChildCost = 4;
constexpr std::uint16_t kLayout = 0x1C0, kHeadingZone = 0x01, kDurationZone = 0x02, kCostZone = 0x03;
constexpr OocWord kEndKey = 1, kDone = 2;
// The heading label starts empty and gets its text from the note command through kSetHeading.
const ucs2_char kNoText[] = {0};
const AttrWord kHeadingAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoText)};
const AttrWord kDurationAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(g_duration)};
const AttrWord kCostAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(g_cost)};
// Three seconds, in milliseconds.
const AttrWord kTimer[] = {3, attr_long(ATTR_TIMER_FIRST), 3000};
const PanelActionWord kStartTimer[] = {pa_head(kChildTimer, TIMER_START, PA_LAST | PA_NONE)};
const PanelActionWord kSetHeading[] = {pa_head(kChildHeading, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kByEnd[] = {pa_head(PA_NOTIFY, NOTE_FINISHED, PA_LAST | PA_ONE), kEndKey};
const PanelActionWord kFinished[] = {pa_head(PA_NOTIFY, NOTE_FINISHED, PA_LAST | PA_ONE), kDone};
// The timer's end and the keys 0xE003 and 0xE004 finish the note with kDone, while the key 0xE002
// finishes it with kEndKey, so the receiver can tell them apart.
const PANEL_MAP_ENTRY kMap[] = {
    {8, UI_KIND_INTERNAL, kStartTimer},
    {NOTE_COMMAND_FIRST, UI_KIND_COMMAND, kSetHeading},
    {TIMER_NOTIFY_FIRST, kChildTimer, kFinished},
    {0xE002 | UI_KEY_PRESS, UI_KIND_EVENT, kByEnd},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kFinished},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kFinished},
    {0, 0, nullptr},
};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildHeading, 0, &LabelWidget_Class.base, kHeadingZone, 0, kHeadingAttrs, nullptr, 0},
    {kChildDuration, 0, &LabelWidget_Class.base, kDurationZone, 0, kDurationAttrs, nullptr, 0},
    {kChildCost, 0, &LabelWidget_Class.base, kCostZone, 0, kCostAttrs, nullptr, 0},
    {kChildTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kTimer, nullptr, 0},
};

}  // namespace

// The event count leaves out the table's closing zero entry.
const OocClass ctn_appl_aocApplication_Class = {&ctn_appl_aocApplication_Class, &PanelApp_Class, kEvents,
                                                static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                sizeof(ctn_appl_aocApplication), "ctn_appl_aocApplication"};

const PANEL_DEFINITION CTN_NOTE_INFO = {kChildren, kMap, kLayout};

const ucs2_char* call_summary_duration_text() { return g_duration; }
const ucs2_char* call_summary_cost_text() { return g_cost; }
const ucs2_char* call_summary_heading_text() { return g_heading; }

void call_summary_cost_line(const ucs2_char* cost, ucs2_char (&out)[CTN_TEXT]) {
    // Gives every early return an empty line and every copy its terminator.
    std::memset(out, 0, sizeof out);
    if (!cost) return;
    const std::size_t n = ucs2_strlen(cost);
    if (n == 1 && cost[0] == '0') return;
    // A value of n stands for a text without a space.
    std::size_t space = n;
    for (std::size_t k = 0; k < n; ++k)
        if (cost[k] == ' ') {
            space = k;
            break;
        }
    // Any amount that begins with 0 is left out: in "EUR 0.50" the space is at 3 and the character
    // at 4 is '0'.
    if (space < n && space + 1 < n && cost[space + 1] == '0') return;
    // "EUR 12.50" has exactly 9 characters and is kept whole.
    if (n <= 9) {
        for (std::size_t k = 0; k < n; ++k) out[k] = cost[k];
        return;
    }
    if (space == n) return;
    // The space itself is copied too: "EUR 1234.50" has 11 characters and becomes " 1234.50".
    for (std::size_t k = 0; k < CTN_TEXT - 1 && space + k < n; ++k) out[k] = cost[space + k];
}

void ctn_appl_aocApplication_create(std::uint16_t object) {
    // A second creation while the instance is still registered changes nothing.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // The memset left 0 in the index, so the not-registered mark is set before Construct registers
    // the instance.
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&ctn_appl_aocApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

ctn_appl_aocApplication* call_summary_get() { return g_created ? &g_app : nullptr; }

// The instance is static, so nothing is freed. Clearing g_created makes call_summary_get return
// null and lets a later creation start from a zeroed instance.
void call_summary_destroy() {
    if (!g_created) return;
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
