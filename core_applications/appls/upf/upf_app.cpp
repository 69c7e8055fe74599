// upfApplication: construction, the event and message tables, the panel
// bookkeeping, Refresh, Background, menu idle, the silent icon, the idle
// indicator, the confirmation note and the quick profile list.
#include "upf_app.h"

#include <cstring>
#include <iterator>
#include <cstdio>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "confq_deleg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "ooc.h"
#include "panel.h"
#include "pb_protocol.h"
#include "soft_ind_appl.h"
#include "indicators.h"
#include "wgt_label.h"
#include "text.h"
#include "ui_types.h"

namespace {

// The one application object. What comes in reaches MessageIn, which either calls the handler that
// fits the resource, message and state, or turns the message into one of the application's own
// events. Flows that span several requests leave a number on the object's stack, and the handler
// of the answer pops it to learn where to go on. An answer that arrives in a state not expecting
// it is mostly dropped, so the state has to be set together with each request.
upfApplication g_app;
// Requests, panel events and timers go out through this table, which upf_ports_use can replace.
const UpfPorts* g_ports = &upf_ports_phone;
// Without an access function PhoneRecord returns -1, and ActiveProfileAnswer then starts in normal
// mode.
int (*g_record)(std::uint8_t, std::uint8_t*) = nullptr;
// While this or the clock-setting creator is null, its port returns null and the timed activation
// is given up for the menu. A null query creator is different: PhoneQuery falls back to the
// confirmation delegate.
void* (*g_time_entry)(void*) = nullptr;
void* (*g_clock_setting)(void*) = nullptr;
void* (*g_query)(void*) = nullptr;

upfApplication* U(void* o) { return static_cast<upfApplication*>(o); }

constexpr std::uint16_t kAttrIcon = 0x3018, kAttrText = 0x3004, kAttrSlot = 0xC010;
const std::uint16_t kEmpty[1] = {0};

}  // namespace

const PANEL_DEFINITION upf_background_panel = {nullptr, nullptr, 0};
const PANEL_DEFINITION upf_wait_panel = {nullptr, nullptr, 343};
// The confirmation and activation notes: the notice (1.5 s), ended by a key
// or its time with notification 65.
const PANEL_DEFINITION& upf_note_panel = NOTE_NOTICE;

namespace upf {

void SendBytes(upfApplication* a, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length) {
    g_ports->send(a, resource, bytes, length);
}
// The braced bytes live just for the duration of the call, so a port has to copy what it wants to
// keep, as PhoneSend does.
void Send(upfApplication* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    SendBytes(a, resource, bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
}
// Both numbers travel high byte first: item 734 becomes 2, 0xDE and argument 857 becomes 3, 0x59.
void MenuCurrent(upfApplication* a, std::uint16_t item, std::uint16_t argument) {
    Send(a, UPF_RES_MENU, {0, 12, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                           static_cast<std::uint8_t>(argument >> 8), static_cast<std::uint8_t>(argument), 0, 0});
}
void Push(upfApplication* a, std::uint16_t point) { SM_StatePush(a->stack.stack(), point); }
// An empty stack gives 0, which AfterRefresh does not act on, rather than reading below the array.
std::uint16_t Pop(upfApplication* a) {
    if (a->stack.depth == 0) return 0;
    --a->stack.depth;
    return a->stack.ids[a->stack.depth];
}

// One timer serves several waits, so a new start replaces the purpose of the one before. Timer
// uses the purpose to choose the next step.
void TimerStart(upfApplication* a, std::uint16_t ticks, std::uint8_t purpose) {
    a->timer_purpose = purpose;
    g_ports->timer_start(a->timer, ticks);
}
void TimerStop(upfApplication* a) {
    g_ports->timer_stop(a->timer);
    // Purpose 0 marks the timer as stopped; an expiry already on its way is then ignored by Timer.
    a->timer_purpose = 0;
}

// ---- Panel bookkeeping ----

void OpenPanel(upfApplication* a, const PANEL_DEFINITION* panel, OocWord argument, std::uint8_t for_state) {
    a->panel_state = for_state;
    switch (a->panel_request) {
        case 0:
            g_ports->panel_event(a, PANELAPP_OPEN, ooc_ptr(panel), 1, argument);
            a->panel_request = 1;
            break;
        // The panel in place has to go first, so the new one is parked and Closed opens it.
        case 2: case 3:
            a->pending_descriptor = const_cast<PANEL_DEFINITION*>(panel);
            a->pending_argument = argument;
            g_ports->panel_event(a, PANELAPP_CLOSE, 0, 0, 0);
            a->panel_request = 5;
            break;
        // A close is already under way and no second one is sent. If a panel was parked before,
        // the newer request replaces it.
        case 4: case 5:
            a->pending_descriptor = const_cast<PANEL_DEFINITION*>(panel);
            a->pending_argument = argument;
            a->panel_request = 5;
            break;
        // A panel still opening can't be closed yet. Opened sends the close when it sees 6, and
        // Closed then opens the parked panel.
        case 1: case 6: case 7:
            a->pending_descriptor = const_cast<PANEL_DEFINITION*>(panel);
            a->pending_argument = argument;
            a->panel_request = 6;
            break;
        default: break;
    }
}

// The counterpart of OpenPanel: a panel still opening is marked for closing by Opened, an open one
// is closed now, and a parked one is forgotten by going from 5 back to 4.
void ReleasePanel(upfApplication* a) {
    switch (a->panel_request) {
        case 1: case 6: a->panel_request = 7; break;
        case 2: case 3:
            g_ports->panel_event(a, PANELAPP_CLOSE, 0, 0, 0);
            a->panel_request = 4;
            break;
        case 5: a->panel_request = 4; break;
        default: break;
    }
    // Cleared so that late notifications no longer match a state in Notified.
    a->panel_state = 0;
}

// ---- Names, notes, indicators ----

const std::uint16_t* ProfileName(upfApplication* a, std::uint8_t profile, bool general_empty) {
    // The idle indicator asks for an empty text for profile 1 in normal mode; other callers get
    // its text reference.
    if (profile == 1) return general_empty ? kEmpty : TEXT_ID(UPF_TXT_GENERAL);
    // The table holds profiles 2 to 5, so profile 2 is at index 0 and profile 5 at index 3.
    if (profile >= 2 && profile <= 5) return a->names[profile - 2];
    return TEXT_ID(UPF_TXT_UNKNOWN_PROFILE);
}

// One request block each for profiles 2 to 5, asking for setting 12. The caller pushes its point
// first, since ProfilesMessage pops one when the answer arrives in state 7.
void ReadNames(upfApplication* a) {
    a->state = 7;
    Send(a, UPF_RES_PROFILES, {0, 0x01, 1, 4, 1, 4, 2, 12, 1, 4, 3, 12, 1, 4, 4, 12, 1, 4, 5, 12});
}

// A note {text} or {text, slot 4} with the layout of the confirmation
// notes; the vibration attributes when the vibrating alert was just set.
void Note(upfApplication* a, const std::uint16_t* text, bool plain) {
    // The attribute words are kept in the object because the panel event passes their address.
    AttrWord* v = a->note_params;
    v[1] = attr_long(kAttrText);
    // The pointer is stored, not the text, so the caller's string must stay valid while the note
    // is up.
    v[2] = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(text));
    unsigned n = 3;
    if (!plain) v[n++] = attr_short(kAttrSlot, 4);
    if (a->vibrate_note) {
        v[n++] = attr_short(0xC046, 0);
        v[n++] = attr_short(0xC045, 0x3F);
    }
    // The first word counts the words used, itself included: 3 for a plain text, 4 with the slot,
    // and two more with vibration.
    v[0] = n;
    g_ports->panel_event(a, PANELAPP_NOTE_1, ooc_ptr(&upf_note_panel), ooc_ptr(v), 0);
}

// The silent mark of the indicator bar. Its indicator is a label: the icon
// id alone draws nothing there, so the mark is written in letters the bar's
// font has, in the bar's right group left of the others there (the clock's
// am/pm mark 2, its time 3, the alarm's bell 4, the infrared link 5, the
// keypad lock 6), a small gap before it; without a group it would stand on
// the signal indicator's place in the left group.
const ucs2_char kSilentMark[] = {'S', 'I', 'L', 0};
constexpr std::uint16_t kGroupAttr = 0xC006, kOrderAttr = 0xC02D, kRightGroup = 2, kSilentOrder = 7, kSilentGap = 2;

// The mark is set or taken off on each Refresh, whatever silent_shown says from before, so it also
// recovers from a change made elsewhere.
void SilentIcon(upfApplication* a, bool on) {
    const PANEL_CHILD_ENTRY* d = indicator_descriptor(UPF_INDICATOR_SILENT);
    if (on) {
        AttrWord* v = a->silent_params;
        unsigned n = 1;
        v[n++] = attr_long(kAttrIcon);
        v[n++] = UPF_ICON_SILENT;
        v[n++] = attr_short(kGroupAttr, kRightGroup);
        v[n++] = attr_short(kOrderAttr, kSilentOrder);
        v[n++] = attr_short(ATTR_MARGIN_RIGHT, kSilentGap);
        v[n++] = attr_long(kAttrText);
        v[n++] = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(kSilentMark));
        v[n++] = attr_long(ATTR_TEXT_FONTSPEC);
        v[n++] = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(&indicator_bar_font));
        // Ten words in all: the count itself, two each for icon, text and font, and three short
        // attributes of one word.
        v[0] = n;
        g_ports->panel_event(a, PANELAPP_INDICATOR_1, ooc_ptr(d), ooc_ptr(v), 0);
    } else {
        g_ports->panel_event(a, PANELAPP_INDICATOR_3, ooc_ptr(d), 0, 0);
    }
    a->silent_shown = on ? 1 : 0;
}

void IdleIndicator(upfApplication* a) {
    const bool timed = a->mode == UPF_MODE_TIMED;
    const PANEL_CHILD_ENTRY* normal = soft_ind_definition(UPF_SOFT_IND_NORMAL);
    const PANEL_CHILD_ENTRY* slot = soft_ind_definition(UPF_SOFT_IND_TIMED);
    // The indicator of the other kind is taken off first, so that the normal and the timed one
    // don't stand side by side after a change of mode.
    g_ports->panel_event(a, PANELAPP_SOFT_IND_3, ooc_ptr(timed ? normal : slot), 0, 0);
    AttrWord* v = a->indicator_params;
    unsigned n = 1;
    if (timed) {
        v[n++] = attr_long(kAttrIcon);
        v[n++] = UPF_ICON_TIMED;
    }
    v[n++] = attr_long(kAttrText);
    // In normal mode profile 1 shows no name; a timed profile 1 does show its name beside the
    // icon.
    v[n++] = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(ProfileName(a, a->active, !timed)));
    v[n++] = attr_short(kAttrSlot, 3);
    v[0] = n;
    g_ports->panel_event(a, PANELAPP_SOFT_IND_1, ooc_ptr(timed ? slot : normal), ooc_ptr(v), 0);
    a->slot_shown = timed ? 2 : 1;
}

// ---- Shared entries ----

void Refresh(upfApplication* a, std::uint16_t point) {
    // The caller's point goes below the fixed point 1. Refresh(11) leaves 11, 1 on the stack:
    // SilentAnswer pops the 1 as a check, AfterRefresh pops the 11 and goes to Background.
    Push(a, point);
    // Drops a profile picked for personalising or for an activation that was given up; from here
    // on the flow works on the active one.
    a->profile = a->active;
    a->text_lock = 0;
    Push(a, 1);
    a->state = 1;
    Send(a, UPF_RES_PROFILES, {0, 0x01, 1, 3, 1, 4, 0xFF, 5, 1, 4, 0xFF, 2, 1, 4, 0xFF, 8});
}

void Background(upfApplication* a) {
    a->state = 14;
    a->cached_profile = 0;
    IdleIndicator(a);
    // A background panel that is already open or opening is kept. Calling OpenPanel regardless
    // would close it and open it again.
    if (!(a->panel_state == 14 && (a->panel_request == 1 || a->panel_request == 3)))
        OpenPanel(a, &upf_background_panel, 0, 14);
    a->menu_owner = 14;
}

// State and menu owner are both 11 here: the state admits indications such as a restore, the owner
// routes menu events and selections.
void MenuIdle(upfApplication* a) {
    ReleasePanel(a);
    a->state = 11;
    a->menu_owner = 11;
}

// Where Refresh's caller continues.
void AfterRefresh(upfApplication* a) {
    const std::uint16_t point = Pop(a);
    switch (point) {
        case 10: case 11: case 22: case 32: case 35: case 37: case 52: case 55: Background(a); break;
        // The tones are loaded before the background appears; point 61 is the one at which trigger
        // 302 goes to Background.
        case 57: LoadTones(a, 61); break;
        case 56: ReadGroups(a, 72); break;  // the caller groups, then the active profile
        default: break;
    }
}

// Where the caller-group names' reader continues.
void GroupsRead(upfApplication* a, std::uint16_t point) {
    switch (point) {
        case 72: ContinueStart(a); break;
        case 73: case 74:  // the factory restore: the profile names next
            // The pair of points carries the origin along: 73 and 77 stand for a restore met in
            // the background, 74 and 78 for one met in the menu. RestoreTail gets it as
            // from_background.
            Push(a, point == 73 ? 77 : 78);
            ReadNames(a);
            break;
        case 75: Background(a); break;
        case 76: MenuIdle(a); break;
        default: break;
    }
}

// The end of the factory restore: profile 1 in normal mode.
void RestoreTail(upfApplication* a, bool from_background) {
    // The state is set directly and no activation request goes out, so neither a note nor an
    // answer follows.
    a->active = 1;
    g_ports->panel_event(a, PANELAPP_SOFT_IND_3, ooc_ptr(soft_ind_definition(UPF_SOFT_IND_NORMAL)), 0, 0);
    MenuCurrent(a, 734, 0);
    MenuCurrent(a, 734, 857);
    a->mode = UPF_MODE_NORMAL;
    // Overwrites a timed record, which would otherwise bring the timed profile back at the next
    // start-up.
    StoreRecord(a);
    if (from_background) Refresh(a, 11);
    else MenuIdle(a);
}

void SilentAnswer(upfApplication* a, const std::uint8_t* p, std::uint32_t length) {
    // Settings 5, 2 and 8 in this order.
    std::uint8_t tone = 1, tone_status = 0, tone_len = 0, type = 0, type_status = 0, alert = 0xFF,
                 alert_status = 0;
    // The initial statuses of 0 make a setting count as not silent unless the answer supplies it.
    upf_setting_value(p, length, 5, &tone, &tone_status, &tone_len);
    upf_setting_value(p, length, 2, &type, &type_status);
    upf_setting_value(p, length, 8, &alert, &alert_status);
    // Silent needs tone 0, of length 1, together with either type 5 or alert 0. Tone 0 with type 5
    // shows the mark; tone 0 with type 1 and alert 3 does not.
    const bool silent = tone_status == 1 && tone_len == 1 && tone == 0 &&
                        ((type_status == 1 && type == 5) || (alert_status == 1 && alert == 0));
    SilentIcon(a, silent);
    // Refresh left point 1 on top. With anything else there the flow stops here instead of going
    // on at a wrong point.
    if (Pop(a) != 1) return;
    AfterRefresh(a);
}

void MenuNotify(upfApplication* a) {
    Send(a, UPF_RES_MENU, {0, 0x04, static_cast<std::uint8_t>(UPF_ITEM_QUICK_LIST >> 8),
                           static_cast<std::uint8_t>(UPF_ITEM_QUICK_LIST)});
}

void ShortTone(upfApplication* a) { Send(a, UPF_RES_TONE, {0, 0x01, 0, 0, 25, 0, 0, 0, 255, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}); }

// The list gets 600 ticks. If they pass untouched, Timer runs trigger 42 and the list stays in
// state 5 with no timer; trigger 49 comes here again and so restarts the time.
void QuickShow(upfApplication* a) {  // state 3
    a->state = 3;
    TimerStart(a, 600, 3);
    OpenPanel(a, &upf_background_panel, 0, 3);
    a->menu_owner = 3;
}

void QuickClosed(upfApplication* a) {
    ReleasePanel(a);
    // Removes the point pushed when the list was opened, before Refresh pushes its own two.
    Pop(a);  // 23
    Refresh(a, 11);
}

// The choice from the profiles menu or the quick list.
void Choice(upfApplication* a) {
    const std::uint16_t item = a->chosen_item;
    // ChooseValue gets the item first; when it returns true the item is dealt with and no profile
    // is chosen.
    if (ChooseValue(a)) return;
    if (item >= 742 && item <= 746) {
        // Three item ranges map to profiles 1 to 5: 744 gives 744 - 741 = 3, as do 955 in the
        // second range and 750 in the third. The first two activate at once, the third asks for a
        // time.
        a->profile = static_cast<std::uint8_t>(item - 741);
        Activate(a, UPF_MODE_NORMAL);
    } else if (item >= 953 && item <= 957) {
        a->profile = static_cast<std::uint8_t>(item - 952);
        Activate(a, UPF_MODE_NORMAL);
    } else if (item >= 748 && item <= 752) {
        a->profile = static_cast<std::uint8_t>(item - 747);
        TimedItem(a);
    } else {
        MenuIdle(a);
    }
}

// The transitions by trigger number. The event and message handlers test state and owner before
// they call, so most cases here don't test them again.
void Step(upfApplication* a, unsigned trigger) {
    switch (trigger) {
        case 3: break;  // handled by SilentAnswer
        case 17: {      // the confirmation note closed
            const std::uint16_t point = Pop(a);
            if (point == 50 || point == 53) ReleasePanel(a);
            MenuIdle(a);
            break;
        }
        case 40: case 47:  // a choice in the quick list
            // Trigger 47 comes from owner 3, whose timer may still run; 40 comes from owner 5,
            // where the list has none.
            if (trigger == 47) TimerStop(a);
            ReleasePanel(a);
            Pop(a);
            Choice(a);
            break;
        case 41: case 46: QuickClosed(a); break;
        case 42:  // the list left untouched: it stays without a timer
            ReleasePanel(a);
            a->state = 5;
            OpenPanel(a, &upf_background_panel, 0, 5);
            a->menu_owner = 5;
            break;
        case 45: ShortTone(a); QuickShow(a); break;
        case 48: TimerStop(a); ReleasePanel(a); break;
        case 49: QuickShow(a); break;
        case 51:
            ShortTone(a);
            MenuNotify(a);
            QuickShow(a);
            break;
        case 53:
            MenuNotify(a);
            ReleasePanel(a);
            a->state = 5;
            OpenPanel(a, &upf_background_panel, 0, 5);
            a->menu_owner = 5;
            break;
        case 54:
            MenuNotify(a);
            ReleasePanel(a);
            ShortTone(a);
            a->state = 6;
            OpenPanel(a, &upf_background_panel, 0, 6);
            a->menu_owner = 6;
            break;
        case 150: Refresh(a, 22); break;
        case 179:  // notification 146 on the background
            // Display stores this while in the background. With any other value the quick list is
            // not opened.
            if (a->display_status != 1) break;
            // The open of 12 bytes: the item, options 256, flag byte 2.
            Send(a, UPF_RES_MENU, {0, 0x11, static_cast<std::uint8_t>(UPF_ITEM_QUICK_LIST >> 8),
                                   static_cast<std::uint8_t>(UPF_ITEM_QUICK_LIST), 1, 0, 0, 0, 0, 0, 0, 2});
            ReleasePanel(a);
            // Point 23 stays on the stack as long as the quick list is up; a choice or QuickClosed
            // pops it.
            Push(a, 23);
            a->menu_owner = 0;
            a->state = 4;
            // A timer of 0 ticks lets the list start from a later timer event rather than inside
            // this notification. Timer then runs trigger 51, which sounds the tone and enters
            // state 3.
            TimerStart(a, 0, 4);
            OpenPanel(a, &upf_background_panel, 0, 4);
            break;
        case 181: Choice(a); break;
        case 184: case 189: ReleasePanel(a); MenuIdle(a); break;
        case 210:
            if (a->store_item == 6 || a->store_item == 7) {
                // The way back is kept because two reads follow: the names, popped at point 30 in
                // ProfilesMessage, and the tones, ending in trigger 302 with point 30 again. The
                // last step compares return_state with 14.
                a->return_state = a->state;
                a->tones_loaded = 0;
                Push(a, 30);
                ReadNames(a);
            } else if (a->state == 14) {
                Background(a);
            }
            break;
        case 250:
            // Select stores 0 for a number out of range, and nothing is activated then.
            if (a->selection >= 1 && a->selection <= 5) {
                a->profile = a->selection;
                Activate(a, UPF_MODE_NORMAL);
            }
            break;
        case 302: {  // the tone list loaded
            a->tones_loaded = 1;
            const std::uint16_t point = Pop(a);
            if (point == 61 || point == 31) Background(a);
            else if (point == 4 || (point >= 24 && point <= 26)) Refresh(a, 11);
            else if (point == UPF_POINT_READ_SETTINGS) { MenuIdle(a); ReadSettings(a); }
            else if (point == 30) { if (a->return_state == 14) Refresh(a, 11); else MenuIdle(a); }
            break;
        }
        case 130: case 131:  // factory restore: the caller groups, the profile names, then profile 1
            // Points 73 and 74 record whether the restore was met in the background or in the
            // menu, which decides where it ends.
            ReadGroups(a, trigger == 130 ? 73 : 74);
            break;
        case 274: case 275:  // the phonebook's caller groups changed
            ReadGroups(a, trigger == 274 ? 75 : 76);
            break;
        case 448:  // the menus closed during the time entry
            // The entry is gone without a result, so the pointer is dropped and the flow's two
            // points 19 and 65 are removed before Refresh uses the stack.
            a->time_entry = nullptr;
            Pop(a);
            Pop(a);
            Send(a, UPF_RES_MENU, {0, 6, 0, 0});
            Refresh(a, 11);
            break;
        // The repeat after a clock that was not ready. The state goes back to 36 first, as
        // MessageIn passes a time answer on just in 36 and 44; trigger 487 does the same for 44.
        case 420: a->state = 36; Send(a, UPF_RES_TIME, {0, 0x0A}); break;
        case 487: a->state = 44; Send(a, UPF_RES_TIME, {0, 0x0A}); break;
        case 501: ActivationNoteClosed(a); break;
        case 66: PreviewTimer(a); break;
        default: break;
    }
}

}  // namespace upf

namespace {
using namespace upf;

// ---- Events ----

const std::uint16_t kTail[] = {0xFFFF, 0x0E54, 0x3001, 0x7A01, 0x390B, 0x4A06, 0x0308, 0x031E,
                               0x1F1D, 0x1F1C, 0x390D, 0x1910, 0x190F, 0x1905, 0};
const std::uint16_t kHead[] = {0xC014, 0x0001, 0};
// Each list ends with 0 and the table with a null pointer. In the second list the high byte is the
// resource and the low byte the message, as MessageIn splits its key: 0x0E54 is message 0x54 of
// resource 0x0E.
const std::uint16_t* const kSubscriptions[] = {kHead, kTail, nullptr};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    upfApplication* a = U(o);
    // Clearing the whole object also wipes its class pointer, so that is saved and put back before
    // the superclass's constructor runs.
    const OocClass* cls = a->base.base.cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    ooc_send_super(&upfApplication_Class, o, id, a1, a2, a3);
    // The clearing has also wiped what the stack's own constructor had set up, so a fresh one is
    // assigned.
    a->stack = SM_StateStackN<7>{};
    // Messages can arrive from here on, but the state is still 0, in which SettingChanged and
    // TimeInd ignore them until Start.
    g_ports->register_object(o, static_cast<std::uint16_t>(a2));
    g_ports->subscribe(o);
    a->timer = g_ports->timer_create(o);
    a->active = 1;
    a->mode = UPF_MODE_NORMAL;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    StartUp(U(o));
    return 0;
}

OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    upfApplication* a = U(o);
    // The timed quick list is the one view given up on deactivation: its timer is stopped and its
    // panel released.
    if (a->state == 3) Step(a, 48);
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    upfApplication* a = U(o);
    // Read before TimerStop, which clears it.
    const std::uint8_t purpose = a->timer_purpose;
    if (purpose == 0) return 0;
    TimerStop(a);
    switch (purpose) {
        case 3: Step(a, 42); break;
        case 4: ReleasePanel(a); Step(a, 51); break;
        case 10: Step(a, 66); break;
        case 37: Step(a, 420); break;
        case 42: Step(a, 487); break;
        default: break;
    }
    return 0;
}

// The answer to an open request. If the wish changed while the panel was opening, 7 closes it for
// good and 6 closes it to make room for the parked one.
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    upfApplication* a = U(o);
    switch (a->panel_request) {
        case 7: g_ports->panel_event(a, PANELAPP_CLOSE, 0, 0, 0); a->panel_request = 4; break;
        case 6: g_ports->panel_event(a, PANELAPP_CLOSE, 0, 0, 0); a->panel_request = 5; break;
        case 8: g_ports->panel_event(a, PANELAPP_CLOSE, 0, 0, 0); a->panel_request = 9; break;
        case 1: case 3:
            if (a->panel_state == 16 && a->state == 16) RenameOpened(a);
            // The panel opened for state 4 is marked 2, others 3. OpenPanel and ReleasePanel treat
            // both as open, but Background keeps just a panel marked 1 or 3.
            a->panel_request = a->panel_state == 4 ? 2 : 3;
            break;
        default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    upfApplication* a = U(o);
    switch (a->panel_request) {
        case 4: a->panel_request = 0; break;
        // The second half of a replacement: the old panel is gone, so the parked one can open.
        // With any other request nothing is left to show.
        case 5:
            g_ports->panel_event(a, PANELAPP_OPEN, ooc_ptr(a->pending_descriptor), 1, a->pending_argument);
            a->panel_request = 1;
            break;
        default: a->panel_request = 0; break;
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    upfApplication* a = U(o);
    const auto type = static_cast<std::uint16_t>(a1);
    // While a name is being edited its notifications come first. An OK without a value in a2 falls
    // through to the general part, which has no case for state 16.
    if (a->state == 16 && a->panel_state == 16) {
        if (type == UPF_NAME_EDITOR_TYPED) {
            g_ports->panel_command(a, UPF_NAME_EDITOR_SYNC, 0, 0, 0);
            return 0;
        }
        if (type == UPF_NAME_EDITOR_LEFT || type == UPF_NAME_EDITOR_BACK || (type == UPF_NAME_EDITOR_OK && a2 != 0)) {
            RenameNotified(a, type, a2);
            return 0;
        }
    }
    // Notifications 146 and 147 are ignored when the panel is closing or about to be replaced,
    // since they would act on a view already left.
    const bool open = a->panel_request == 2 || a->panel_request == 3 || a->panel_request == 1;
    switch (type) {
        case 145:  // the level list's preview panel open
            if (a->state == 8 && a->panel_state == 8) {
                a->state = 9;
                a->menu_owner = 9;
            }
            break;
        case 65:
            // The same notification closes two kinds of note; the state tells the confirmation
            // note (2) from the activation note (45).
            if (a->state == 2) Step(a, 17);
            else if (a->state == 45) Step(a, 501);
            break;
        case 146:
            if (!open) break;
            // Together with 147 this moves the quick list: 146 takes state 5 to 6, and 147 takes 6
            // back to 5. In state 3, 147 restarts the time.
            if (a->panel_state == 5 && a->state == 5) Step(a, 54);
            else if (a->panel_state == 14 && a->state == 14) Step(a, 179);
            break;
        case 147:
            if (!open) break;
            if (a->panel_state == 3 && a->state == 3) { TimerStop(a); Step(a, 45); }
            else if (a->panel_state == 6 && a->state == 6) Step(a, 53);
            break;
        default: break;
    }
    return 0;
}

OocWord MenuEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    upfApplication* a = U(o);
    const auto item = static_cast<std::uint16_t>(a1);
    const auto kind = static_cast<std::uint8_t>(a2);
    // Stored before the switch, because the handlers below read the item from the object and not
    // from an argument.
    a->chosen_item = item;
    a->chosen_kind = kind;
    // The owner decides, not the state: it names the view that menu events belong to, and is 0
    // while a note or the opening of the quick list should get none.
    switch (a->menu_owner) {
        case 3:
            if (kind == 8) { TimerStop(a); Step(a, 46); }
            else if (kind == 9) { TimerStop(a); Step(a, 49); }
            break;
        case 5: case 6: if (kind == 8) Step(a, 41); break;
        case 11:
            // The order matters for kind 1: item 539 is taken out first, and ChooseProfile runs
            // just when OpenList declines the item.
            if (kind == 8) Step(a, 150);
            else if (kind == 1 && a->chosen_item == 539) GroupsPrepare(a);
            else if (kind == 1 && !OpenList(a)) ChooseProfile(a);
            else if (kind == 9 && (item == UPF_ITEM_PERSONALISE_ACTIVE || item == UPF_ITEM_PERSONALISE)) ActiveFocused(a);
            else if (kind == 9 && item >= 618 && item <= 622) TextLockFocused(a);
            break;
        case 21: if (kind == 8) Refresh(a, 11); break;
        case 9: case 10:
            if (kind == 9) {
                Focus(a, item);
            } else if (kind == 8) {
                ListClosed(a);
            } else if (kind == 1 && item == 639) {  // trigger 90
                // State 10 has the preview timer running; left on, it would fire trigger 66 after
                // the step was already changed here.
                if (a->state == 10) TimerStop(a);
                a->list_kind = 4;
                a->preview_step = 6;
                a->state = 9;
            }
            break;
        case 14: if (kind == 2) Step(a, 189); else if (kind == 3) Step(a, 184); break;
        case 38: if (kind == 8) Step(a, 448); break;
        default: break;
    }
    return 0;
}

OocWord Restore(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    upfApplication* a = U(o);
    // A restore is taken up in the menu or the background; in other states it is passed over.
    if (a->state == 11) Step(a, 131);
    else if (a->state == 14) Step(a, 130);
    return 0;
}
OocWord Display(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    upfApplication* a = U(o);
    if (a->state == 14) a->display_status = static_cast<std::uint8_t>(a1);
    return 0;
}
OocWord StoreItem(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    upfApplication* a = U(o);
    if (a->state != 11 && a->state != 14) return 0;
    a->store_item = static_cast<std::uint8_t>(a1);
    a->scratch = a->state == 11 ? 1 : 0;
    Step(a, 210);
    return 0;
}
OocWord Select(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    upfApplication* a = U(o);
    if (a->state != 11 && a->state != 14) return 0;
    const auto v = static_cast<std::uint16_t>(a1);
    // Numbers outside 1 to 5 become 0, which trigger 250 ignores.
    a->selection = v >= 1 && v <= 5 ? static_cast<std::uint8_t>(v) : 0;
    Step(a, 250);
    return 0;
}
OocWord SettingChanged(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    upfApplication* a = U(o);
    // Ignored before start-up and while a read, a rename or a report is waiting for its answer,
    // since the steps below would replace the state that answer depends on.
    if (a->state == 1 || a->state == 7 || a->state == 26 || a->state == 43 || a->state == 0) return 0;
    a->setting_ind[0] = static_cast<std::uint8_t>(a1);
    a->setting_ind[1] = static_cast<std::uint8_t>(a2);
    a->setting_ind[2] = static_cast<std::uint8_t>(a3);
    a->cached_profile = 0;
    if (a->setting_ind[1] == 11) {
        if (a->setting_ind[2] < 1 || a->setting_ind[2] > 5) return 0;
        // During an activation of its own, the application just takes over the number;
        // ActivationAnswer still completes the flow. Otherwise the change counts as made by
        // another component.
        if (a->state == 17) a->active = a->setting_ind[2];  // trigger 519
        else ActiveChanged(a, a->setting_ind[2]);            // trigger 517
    } else if (a->setting_ind[1] == 12 && a->state != 17) {
        // A name changed elsewhere: all names are read again, and point 69 returns to the saved
        // state, or through Refresh if that was the background.
        a->return_state = a->state;
        Push(a, 69);
        ReadNames(a);
    }
    return 0;
}
OocWord TimeInd(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    upfApplication* a = U(o);
    if (a->state == 0) return 0;
    // A clock change is checked as a range, the regular ticks for equality with the expiry.
    // MessageIn has already stored the new time in now.
    TimeIndication(a, id != UPF_EV_TIME_05);
    return 0;
}
OocWord TimeEntry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    upfApplication* a = U(o);
    if (a->state != 38 || a1 == 0) return 0;
    std::memcpy(a->entry, reinterpret_cast<const void*>(a1), sizeof a->entry);
    TimeEntryResult(a);
    return 0;
}
OocWord ClockRes(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    upfApplication* a = U(o);
    if (a->state != 39 || a1 == 0) return 0;
    std::uint32_t word;
    // Copied bytewise, so the address in a1 needs no particular alignment.
    std::memcpy(&word, reinterpret_cast<const void*>(a1), sizeof word);
    ClockResult(a, word);
    return 0;
}
OocWord ClockFin(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    upfApplication* a = U(o);
    if (a->state == 40) ClockDone(a);
    return 0;
}
OocWord Query(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    upfApplication* a = U(o);
    if (a->state == 20) QueryAnswer(a, static_cast<std::uint8_t>(a1));
    else if (a->state == 29) GroupsQueryAnswer(a, static_cast<std::uint8_t>(a1));
    return 0;
}
// The phonebook's indication 0x031E: the caller-group memory (16) changed.
OocWord PhonebookInd(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    upfApplication* a = U(o);
    if (static_cast<std::uint8_t>(a1) != PB_MEM_CALLER_GROUPS) return 0;
    // Reading the groups occupies the state, so it starts just from the menu or the background,
    // with a trigger that remembers which.
    if (a->state == 11) Step(a, 275);
    else if (a->state == 14) Step(a, 274);
    return 0;
}
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// ---- Messages ----

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void ItemSelected(upfApplication* a, const std::uint8_t* p, std::uint32_t length) {
    if (length < 5) return;
    a->chosen_item = Get16(p + 2);
    a->chosen_kind = p[4];
    // The name item is settled here whatever the owner: it starts a rename from the idle menu with
    // kind 1 and is otherwise dropped.
    if (a->chosen_item == UPF_ITEM_NAME) {
        if (a->chosen_kind == 1 && a->menu_owner == 11) Rename(a);
        return;
    }
    switch (a->menu_owner) {
        case 3: if (a->state == 3) TimerStop(a); Step(a, 47); break;
        case 5: Step(a, 40); break;
        case 11: Step(a, 181); break;
        case 9: case 10: ListChoice(a, a->chosen_kind); break;
        case 21: GroupsChoice(a, a->chosen_kind); break;
        default: break;
    }
}

void ProfilesMessage(upfApplication* a, std::uint8_t id, const std::uint8_t* p, std::uint32_t length) {
    switch (id) {
        case 0x02:
            // Several flows use the same read request, so the state tells whose answer this is.
            if (a->state == 1) {
                SilentAnswer(a, p, length);
            } else if (a->state == 12) {
                SettingsAnswer(a, p, length);
            } else if (a->state == 33) {
                ToneSettings(a, p, length);
            } else if (a->state == 7) {
                if (!upf_names_decode(p, length, a->names, &a->own_names)) return;
                for (std::uint8_t n = 0; n < 4; ++n) {
                    // Both menus that list the profiles get the name: index 0, profile 2, goes to
                    // items 735 and 954, index 3, profile 5, to 738 and 957.
                    g_ports->send_item_text(a, static_cast<std::uint16_t>(735 + n), 0, a->names[n], 2);
                    g_ports->send_item_text(a, static_cast<std::uint16_t>(954 + n), 0, a->names[n], 2);
                }
                const std::uint16_t point = Pop(a);
                if (point == 56) {
                    Refresh(a, 56);  // the silent icon, then the active profile
                } else if (point == 30) {
                    // The saved state is put back before the tones are loaded, so that the wait
                    // for the names leaves no trace in it.
                    a->state = a->return_state;
                    LoadTones(a, 30);
                } else if (point == 69) {
                    if (a->return_state == 14) Refresh(a, 11);
                    else a->state = a->return_state;
                } else if (point == 77 || point == 78) {
                    RestoreTail(a, point == 77);
                } else if (point == 71) {
                    // After a rename: its note, then menu idle.
                    a->state = 2;
                    a->vibrate_note = 0;
                    // Trigger 17 pops a point when the note closes; 0 is a filler that leads it to
                    // plain menu idle.
                    Push(a, 0);
                    Note(a, TEXT_ID(2260), true);
                }
            }
            break;
        case 0x04:
            if (a->state == 13 || a->state == 15 || a->state == 19 || a->state == 23 || a->state == 24 ||
                a->state == 28)
                WriteAnswer(a);
            else if (a->state == 26) RenameWritten(a);
            else if (a->state == 18 || a->state == 22) ToneWriteAnswer(a);
            break;
        case 0x05: break;
        case 0x06:
            if (a->state == 35 && length >= 4) ActiveProfileAnswer(a, p[3]);
            break;
        case 0x08:
            if (a->state == 17 && length >= 3) {
                a->status = p[2];
                ActivationAnswer(a);
            }
            break;
        case 0x0B:
            // The value byte is at 8 and is read just when the message reaches that far; for
            // setting 12, whose value is a name, 0 is passed instead.
            if (length >= 4)
                ooc_send(a, UPF_EV_SETTING, p[2], p[3], p[3] == 12 || length < 9 ? 0 : p[8]);
            break;
        case 0x0D: ooc_send0(a, UPF_EV_PROFILE_0D); break;
        default: break;
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    upfApplication* a = U(o);
    const auto* p = reinterpret_cast<const std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // A missing message counts as length 0 and skips the handling. Beyond the first two bytes, the
    // cases below test the length before they index the payload.
    const std::uint32_t length = p ? kmf_payload_available(p) : 0;
    if (p && length >= 2) {
        const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
        const std::uint8_t msg = static_cast<std::uint8_t>(key);
        switch (resource) {
            case UPF_RES_PROFILES: ProfilesMessage(a, msg, p, length); break;
            case UPF_RES_MENU:
                if (msg == 0x00) ItemSelected(a, p, length);
                else if (msg == 0x02 && length >= 6) ooc_send(a, UPF_EV_MENU, Get16(p + 2), p[5], 0);
                else if (msg == 0x01 && length >= 6 && p[5] == 1) ooc_send(a, UPF_EV_MENU_REQUEST, Get16(p + 2), 0, 0);
                break;
            case UPF_RES_TIME:
                if (msg == 0x0B && (a->state == 36 || a->state == 44)) TimeAnswer(a, p, length);
                else if (msg == 0x0D && a->state == 43) ReportAnswer(a);
                else if (msg == 0x20 && a->state == 41 && length >= 12) StartTimeEntry(a);
                else if (msg == 0x05 || msg == 0x0F || msg == 0x10) {
                    // The clock's change (0x05) carries the time and its
                    // difference, the ticks the time and its validity.
                    UpfDateTime t{};
                    if (upf_time_decode(p, length, 4, msg != 0x05, &t)) {
                        // Stored before the event is sent, because TimeIndication compares now
                        // with the expiry.
                        a->now = t;
                        ooc_send0(a, msg == 0x05 ? UPF_EV_TIME_05 : msg == 0x0F ? UPF_EV_TIME_0F : UPF_EV_TIME_10);
                    }
                }
                break;
            case UPF_RES_TONE:
                if (msg == 0x08 && a->state == 30) ToneListAnswer(a, p, length);
                else if (msg == 0x1C) FilePlayReported(a, p, length, true);
                else if (msg == 0x1D) FilePlayReported(a, p, length, false);
                break;
            case 0x30:
                if (msg == 0x01) ooc_send0(a, UPF_EV_RESTORE);
                break;
            case UPF_RES_PHONEBOOK:
                if (msg == PB_READ_RESP && a->state == 27) {
                    GroupAnswer(a, p, length);
                } else if (msg == KMF_COMMON_MESSAGE && a->state == 27 &&
                           kmf_undeliverable_is(p - KMF_HEADER_SIZE)) {
                    // The phonebook took no request: no answer comes, the
                    // flow goes on with the next group.
                    GroupAnswer(a, nullptr, 0);
                } else if (msg == 0x1E && length >= 4) {
                    ooc_send(a, UPF_EV_PB_IND, p[3], 0, 0);
                }
                break;
            case UPF_RES_FILES:
                if (msg == 0x15 && a->state == 31) FileName(a, p, length);
                break;
            case 0x7A:
                if (msg == 0x01 && length >= 3) ooc_send(a, UPF_EV_STORE_ITEM, p[2], 0, 0);
                break;
            case 0x4A:
                if (msg == 0x06 && length >= 4) ooc_send(a, UPF_EV_SELECT, Get16(p + 2), 0, 0);
                break;
            case 0x0E:
                if (msg == 0x54 && length >= 44) {
                    std::uint8_t flag = 0;
                    // With all three of these bytes 0 the flag is 0. Otherwise byte 9 picks the
                    // source: set, the flag follows byte 26; clear, it is 1 just when bytes 37 and
                    // 43 are both 0. The highest index, 43, is why 44 bytes are required.
                    if (p[10] || p[19] || p[12]) {
                        if (p[9]) flag = p[26] ? 1 : 0;
                        else flag = (p[37] || p[43]) ? 0 : 1;
                    }
                    ooc_send(a, UPF_EV_DISPLAY, flag, 0, 0);
                }
                break;
            default: break;
        }
    }
    // The superclass gets each message too, after the application's own handling, even one that
    // was dropped above.
    return ooc_send_super(&upfApplication_Class, o, id, a1, a2, a3);
}

// Binds event numbers to handlers; those bound to Nothing are accepted with result 0 and no
// action. The closing null entry is not counted in the class descriptor.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {0xC014, Deactivate},
    {CL_MESSAGE_IN, MessageIn},
    {0x0001, Nothing},
    {UPF_EV_TIMER, Timer},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {UPF_EV_MENU_REQUEST, Nothing},
    {UPF_EV_MENU, MenuEvent},
    {UPF_EV_TONE_1D, Nothing},
    {UPF_EV_TONE_1C, Nothing},
    {UPF_EV_RESTORE, Restore},
    {UPF_EV_DISPLAY, Display},
    {UPF_EV_STORE_ITEM, StoreItem},
    {UPF_EV_SELECT, Select},
    {UPF_EV_PB_IND, PhonebookInd},
    {UPF_EV_PB_ANSWER, Nothing},
    {UPF_EV_PROFILE_0D, Nothing},
    {UPF_EV_SETTING, SettingChanged},
    {UPF_EV_TIME_10, TimeInd},
    {UPF_EV_TIME_0F, TimeInd},
    {UPF_EV_TIME_05, TimeInd},
    {UPF_EV_TIME_ENTRY, TimeEntry},
    {UPF_EV_FILE_SELECT, Nothing},
    {UPF_EV_QUERY, Query},
    {UPF_EV_CLOCK_RESULT, ClockRes},
    {UPF_EV_CLOCK_DONE, ClockFin},
    {0, nullptr},
};

// ---- The phone's environment ----

// Registered and ready at once: answers and indications reach it from the
// first request on.
std::uint16_t PhoneRegister(void* o, std::uint16_t number) {
    const std::uint16_t index = CM_ComMgr_Register(o, number, 0);
    CM_ComMgr_SetReady(o);
    return index;
}
void PhoneSubscribe(void* o) { CM_ComMgr_SetSubscriptions(o, kSubscriptions); }
int PhoneSend(void*, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (!m) return -1;
    // The message needs a buffer of its own, as the caller's bytes may be temporary.
    std::memcpy(m, bytes, length);
    return CM_ComMgr_SendToResource(resource, &g_app, m);
}
int PhoneItemText(void* app, std::uint16_t item, std::uint8_t kind, const void* text, std::uint8_t flag) {
    std::uint8_t* m = MenuServer_item_value_request(item, kind, static_cast<const std::uint16_t*>(text));
    if (!m) return -1;
    // The request is built first and its value type then overwritten with the caller's flag.
    m[offsetof(MENU_ITEM_VALUE_REQ, value_type)] = flag;
    return CM_ComMgr_SendToResource(UPF_RES_MENU, app, m);
}
void PhonePanelEvent(void* app, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) { ooc_send(app, event, a1, a2, a3); }
void PhoneCommand(void* app, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3) {
    PanelApp_SendPanelCommand(app, code, a1, a2, a3);
}
std::uint32_t PhoneTimerCreate(void* app) { return CM_Timer_Create(0, 1, app); }
void PhoneTimerStart(std::uint32_t t, std::uint16_t ticks) { CM_Timer_Start(t, ticks); }
void PhoneTimerStop(std::uint32_t t) { CM_Timer_Stop(t); }
int PhoneRecord(std::uint8_t mode, std::uint8_t* bytes) { return g_record ? g_record(mode, bytes) : -1; }
void* PhoneTimeEntry(void* app) { return g_time_entry ? g_time_entry(app) : nullptr; }
void* PhoneClock(void* app) { return g_clock_setting ? g_clock_setting(app) : nullptr; }
void* PhoneQuery(void* app) { return g_query ? g_query(app) : confq_delegApplication_create(0, app); }

}  // namespace

// The entries are matched by position, so their order has to follow the members of UpfPorts.
const UpfPorts upf_ports_phone = {PhoneRegister,    PhoneSubscribe, PhoneSend,       PhoneItemText,
                                  PhonePanelEvent,  PhoneTimerCreate, PhoneTimerStart, PhoneTimerStop,
                                  PhoneRecord,      PhoneTimeEntry, PhoneClock,      PhoneQuery,
                                  PhoneCommand};
// Null brings the phone's own table back, so g_ports is not null after this call.
void upf_ports_use(const UpfPorts* ports) { g_ports = ports ? ports : &upf_ports_phone; }
const UpfPorts* upf_ports() { return g_ports; }
void upf_timed_record_use(int (*access)(std::uint8_t, std::uint8_t*)) { g_record = access; }
void upf_delegates_use(void* (*time_entry)(void*), void* (*clock_setting)(void*), void* (*query)(void*)) {
    g_time_entry = time_entry;
    g_clock_setting = clock_setting;
    g_query = query;
}

const OocClass upfApplication_Class = {&upfApplication_Class, &PanelApp_Class, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                       sizeof(upfApplication), "upfApplication"};

void upfApplication_create(std::uint16_t object) {
    // A second call leaves a registered object alone; constructing it again would wipe its state
    // and stack in the middle of a flow.
    if (g_app.base.base.cls == &upfApplication_Class && g_app.base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX)
        return;
    ooc_new(&upfApplication_Class, &g_app, object, 0);
}

upfApplication* upfApplication_get() { return &g_app; }
