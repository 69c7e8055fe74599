// int_cdtimerApplication: start-up and the stored setting, the one-second
// periods and the countdown, the countdown's menu items and submenu, the
// time editor and the note query, starting and stopping, the idle digits
// and the alarm with its panel and soft notification. The interval sets'
// own dialogs are in cdtimer_sets.cpp.
#include "cdtimer_app.h"

#include <atomic>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cdtimer_sets.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "editor_app.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "panel_app.h"
#include "pmm.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "wgt_phonenum.h"

namespace {

using A = int_cdtimerApplication;

// The single instance lives in static storage. int_cdtimerApplication_create clears and constructs
// it, and g_made tells cdtimer_instance and cdtimer_destroy whether that has happened.
A g_instance;
bool g_made = false;

A* Of(void* o) { return static_cast<A*>(o); }
// The cast holds only as long as the GenApp part, the member g, sits at offset zero of the
// application object.
A* Of(GenApp* g) { return reinterpret_cast<A*>(g); }

constexpr std::uint8_t kMenuResource = 0x18, kCallResource = 0x01;
constexpr std::uint8_t kCallIndication = 0x05;
constexpr std::uint16_t kFactoryIndication = 0x3001;
constexpr std::uint8_t kMenuActivated = 0x00, kMenuRequest = 0x01, kMenuItemEvent = 0x02;
constexpr std::uint8_t kKindIdle = 1, kKindSelect = 3, kKindHighlight = 4;
constexpr std::uint16_t kNoteEnded = 65;
// Own events.
constexpr std::uint16_t kEvNothing = 0x8462, kEvItemEvent = 0x8463, kEvFactory = 0x8467, kEvCall = 0x846F;
constexpr std::uint16_t kIndicatorId = 0x27;

// Where the time editor was opened from (the scratch word).
enum : std::uint16_t { kFromRest = CDT_W_RESTING, kFromSubmenu = CDT_W_SUBMENU, kFromAlarm = CDT_W_ALARM };

// ---- Static texts ----
ucs2_char g_time_text[CDT_TIME_TEXT_UNITS];
// The last accepted note that was not empty. NoteEntry offers it again for a running or repeated
// countdown and clears it for a fresh one.
ucs2_char g_last_note[CDT_NOTE_UNITS];
// Written when a countdown starts and shown when it ends. Alarm passes the address of this array,
// so the text has to stay in static storage for the whole countdown.
ucs2_char g_sn_text[CDT_SN_TEXT_UNITS];
ucs2_char g_note_text[CDT_SN_TEXT_UNITS + CDT_TIMER_NAME_UNITS];

const ucs2_char kMask[] = {'H', 'H', ':', 'M', 'M', ':', 'S', 'S', 0};
const ucs2_char kSeparator[] = {':', 0};
const ucs2_char kZero[] = {'0', '0', ':', '0', '0', ':', '0', '0', 0};
// The highest time the editor accepts: 99 * 3600 + 59 * 60 + 59 = 359999 seconds, which is also
// the highest that cdtimer_format can show in its two hour digits.
const ucs2_char kLimit[] = {'9', '9', ':', '5', '9', ':', '5', '9', 0};

void Trace(const char* what) { std::fprintf(stderr, "CDTIMER : %s\n", what); }

// ---- Storage ----

std::uint8_t PmmRead(std::uint8_t g, std::uint16_t r, std::uint32_t o, std::int32_t n, void* b) {
    return pmm_record_read(g, r, o, n, b);
}
std::uint8_t PmmWrite(std::uint8_t g, std::uint16_t r, void* d, std::int32_t n, std::uint8_t* s) {
    return pmm_record_write(g, r, d, n, s);
}
std::uint8_t PmmDelete(std::uint8_t g, std::uint16_t r, std::uint8_t* s) { return pmm_record_delete(g, r, s); }
std::uint8_t PmmNext(std::uint8_t g, std::uint16_t* c) { return pmm_record_next(g, c); }
std::uint8_t PmmSize(std::uint8_t g, std::uint16_t r, std::uint32_t* n) { return pmm_record_size_get(g, r, n); }
const CdtimerStorePorts kPmmPorts = {PmmRead, PmmWrite, PmmDelete, PmmNext, PmmSize};
// Storage goes through this pointer, so another set of functions can stand in for the pmm ones.
// cdtimer_store_ports_set with null returns to kPmmPorts.
const CdtimerStorePorts* g_ports = &kPmmPorts;

// ---- Messages to the menu server ----

void SendMenu(A* a, std::initializer_list<std::uint8_t> bytes) {
    if (CM_ComMgr_SendBytesToResource(kMenuResource, a, bytes) != 0) Trace("no menu server");
}

std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }

}  // namespace

// ---- Operations shared with the interval sets ----

void cdt_item_text(A* a, std::uint16_t item, std::uint8_t line, const ucs2_char* text) {
    // Without memory for the message nothing is sent and the caller is not told, so the item text
    // is best effort.
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(MENU_ITEM_VALUE_REQ));
    if (!m) return;
    std::memset(m, 0, sizeof(MENU_ITEM_VALUE_REQ));
    auto* r = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(m);
    r->id = MENU_REQ_ITEM_VALUE;
    r->item[0] = Hi(item);
    r->item[1] = Lo(item);
    r->slot = line;
    // The message carries the address of the text, not its characters.
    r->value = ooc_ptr(text);
    r->value_type = 1;
    if (CM_ComMgr_SendToResource(kMenuResource, a, m) != 0) Trace("no menu server");
}

void cdt_current_item(A* a, std::uint16_t item) { SendMenu(a, {0, MENU_REQ_CURRENT, Hi(item), Lo(item), 0, 0, 0, 0}); }
void cdt_open_item(A* a, std::uint16_t item) { SM_MenuNotify(a, item); }
// With CDT_ACT_NONE, MenuActivated and ItemEvent ignore what still arrives from the menu, until
// cdt_rest sets the next activation.
void cdt_leave_to_idle(A* a) {
    SendMenu(a, {0, 0x06, 0, 0});
    a->activation = CDT_ACT_NONE;
}
void cdt_menu_done(A* a) { SendMenu(a, {0, 0x13, 0, 0}); }

static std::atomic<bool> g_timer_held{false};

// The framework timer for `purpose`, or under the hold only the purpose.
static void StartTimer(A* a, std::uint16_t ticks, std::uint8_t purpose) {
    // While the hold is on no framework timer is started, so no expiry follows from here. The
    // purpose is still recorded as it would be otherwise.
    if (!g_timer_held.load()) return GenApp_StartTimer(&a->g, ticks, purpose);
    a->g.timer_purpose = purpose;
}

void cdt_start_period(A* a, std::uint8_t phase) {
    // TimerExpired decides by the phase what an expiry means, so the phase has to be set whenever
    // a period starts.
    a->phase = phase;
    StartTimer(a, CDT_TICKS_PERIOD, phase);
}
void cdt_stop_timer(A* a) {
    // Clearing the phase matters as much as stopping the timer: cdt_rest starts a new period only
    // when the phase is not already CDT_W_RESTING.
    GenApp_StopTimer(&a->g);
    a->phase = 0;
}

void cdt_rest(A* a) {
    a->g.state = CDT_W_RESTING;
    a->activation = CDT_ACT_RESTING;
    // A resting period already under way is left alone, so returning to rest twice does not
    // stretch the current second.
    if (a->phase != CDT_W_RESTING) cdt_start_period(a, CDT_W_RESTING);
}

void cdt_note(A* a, const PANEL_DEFINITION* kind, const ucs2_char* text) {
    // The parameter is kept in the instance because the panel application is given its address.
    // The next note overwrites it.
    a->note_param = text_param_make(text);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(&a->note_param), 0);
}
void cdt_first_note(A* a, std::uint16_t text) { cdt_note(a, &NOTE_WARNING, TEXT_ID(text)); }
void cdt_second_note(A* a, const ucs2_char* text) { cdt_note(a, &NOTE_NOTICE, text); }

const CdtimerStorePorts* cdtimer_store_ports() { return g_ports; }
void cdtimer_store_ports_set(const CdtimerStorePorts* ports) { g_ports = ports ? ports : &kPmmPorts; }

// The countdown item's texts: line 1 when they are due (or `both`), line 2.
void cdt_send_item_texts(A* a, bool both) {
    if (both || a->titles_due) {
        // A timer of an interval set is shown under its own name, a single countdown under the
        // general title.
        cdt_item_text(a, CDT_ITEM_COUNTDOWN, 1, a->interval ? a->running_name : TEXT_ID(CDT_TXT_COUNTDOWN));
        a->titles_due = 0;
    }
    a->second_line = a->running ? g_time_text : TEXT_ID(CDT_TXT_NOT_RUNNING);
    cdt_item_text(a, CDT_ITEM_COUNTDOWN, 2, a->second_line);
}

namespace {

// ---- Indicator ----

const ucs2_char kIndicatorText[] = {0x2193, 0};  // a down arrow: the time runs down
// The first word equals the number of words in the list, itself included, here 5. Adding an
// attribute pair means raising it by two.
const AttrWord kIndicatorValue[] = {5, attr_long(ATTR_TEXT), ooc_ptr(kIndicatorText), attr_long(ATTR_TEXT_FONTSPEC),
                                    reinterpret_cast<AttrWord>(&indicator_bar_font)};

void Indicator(A* a, bool on) {
    const PANEL_CHILD_ENTRY* d = indicator_descriptor(kIndicatorId);
    if (on) ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(d), ooc_ptr(kIndicatorValue), 0);
    else ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(d), 0, 0);
}

// ---- Texts ----

// `format` (a text id) with the string, cut to `units` - 1.
void Formatted(ucs2_char* out, std::size_t units, std::uint16_t format, const ucs2_char* arg) {
    // The output is emptied before appending, so a missing text gives an empty string and not the
    // remains of the previous one.
    const ucs2_char* t = text_format(text_get(TEXT_ID(format), text_current_language), arg);
    out[0] = 0;
    if (t) ucs2_strncat(out, t, static_cast<std::uint32_t>(units - 1));
}
void Copy(ucs2_char* out, std::size_t units, const ucs2_char* text) {
    out[0] = 0;
    const ucs2_char* t = text_get(text, text_current_language);
    if (t) ucs2_strncat(out, t, static_cast<std::uint32_t>(units - 1));
}

// ---- Dialog blocks ----

void FreeTimeEditor(A* a) {
    // This drops the reference and the request block but does not end the dialog. EndDialog
    // therefore sends the cancel request before calling it.
    a->time_editor = nullptr;
    SM_Free(a->time_block);
}
// The query block and query_text both point into note_buffer, so the three go together. Whoever
// still needs the entered note must copy or format it before this call.
void FreeQuery(A* a) {
    a->query = nullptr;
    SM_Free(a->query_block);
    SM_Free(a->note_buffer);
    a->query_text = nullptr;
}

void ClearIdleText() {
    // The idle editor may not exist, in which case there is nothing to clear.
    if (void* e = EditorApp_object()) ooc_send(e, EDITOR_CLEAR_TEXT, 0, 0, 0);
}

// ---- Time entry ----

std::uint16_t Digit(ucs2_char c) { return c >= '0' && c <= '9' ? static_cast<std::uint16_t>(c - '0') : 0; }

void OpenTimeEditor(A* a);

// The origin in scratch decides where Back leads and how the started countdown tidies up.
// Reopening the editor within the same entry goes straight to OpenTimeEditor, so that the origin
// is kept.
void TimeEntry(A* a, std::uint16_t from) {
    a->scratch = from;
    OpenTimeEditor(a);
}

void OpenTimeEditor(A* a) {
    multipart_number_req* r = SM_AllocZeroed<multipart_number_req>();
    a->time_block = r;
    // Every failure to open the editor ends at rest, which also restarts the period that a running
    // countdown needs.
    if (!r) return cdt_rest(a);
    const ucs2_char* title = TEXT_ID(CDT_TXT_EDITOR_TITLE);
    if (a->interval && a->editing_timer_name) title = cdt_sets_editor_title(a);
    r->texts = MultipartTexts{title, TEXT_ID(CDT_TXT_EDITOR_PROMPT), TEXT_ID(CDT_TXT_OK), TEXT_ID(CDT_TXT_BACK)};
    r->templ = kMask;
    r->separators = kSeparator;
    r->blank = kZero;
    r->minimum = kZero;
    r->maximum = kLimit;
    // The starting value depends on the way in: an edited timer of a set offers its stored time, a
    // new one zero; a running countdown offers what is left; a repeat, a return from the note or
    // idle digits offer set_time; anything else starts at zero.
    std::uint32_t start = 0;
    if (a->interval && a->editing_timer_name) {
        start = a->editing_timer ? a->entered : 0;
    } else if (a->running) {
        // Keeps the set time in force now, so that MULTIPART_BACK or QUERY_LEFT can put it back.
        // With idle digits, IdleDigits has already saved it before overwriting set_time.
        if (!a->idle_digits) a->previous = a->set_time;
        if (a->idle_digits) {
            start = a->set_time;
        } else {
            const ucs2_char* t = g_time_text;
            // Reads the remaining time back from the displayed text, skipping the colons at
            // positions 2 and 5. "01:02:03" gives 1 * 3600 + 2 * 60 + 3 = 3723.
            start = (Digit(t[0]) * 10u + Digit(t[1])) * 3600 + (Digit(t[3]) * 10u + Digit(t[4])) * 60 +
                    Digit(t[6]) * 10u + Digit(t[7]);
        }
    } else if (a->from_note || a->repeating || a->idle_digits) {
        start = a->set_time;
    }
    // The mark counts for one opening; left set, it would make a later fresh entry start from the
    // old time.
    a->from_note = 0;
    // Splits the seconds for the three fields: 3723 gives 1 hour, 62 % 60 = 2 minutes and 3
    // seconds.
    r->values[0] = static_cast<std::uint16_t>(start / 3600);
    r->values[1] = static_cast<std::uint16_t>(start / 60 % 60);
    r->values[2] = static_cast<std::uint16_t>(start % 60);
    r->check_mode = 2;
    a->time_editor = multipart_delegApplication_create(0, a);
    if (!a->time_editor) {
        SM_Free(a->time_block);
        return cdt_rest(a);
    }
    // The state is set before the request goes out, because TimeResultEv drops an answer that
    // arrives in any other state.
    a->g.state = CDT_W_TIME_EDITOR;
    ooc_send1(a->time_editor, MULTIPART_DELEG_NUMBER_REQ, ooc_ptr(r));
    // Moves the period over to the editor's phase, so a running countdown goes on counting while
    // the dialog is open.
    cdt_start_period(a, CDT_W_TIME_EDITOR);
}

}  // namespace

// Entry point for the interval sets. Unlike TimeEntry it leaves scratch as it stands.
void cdtimer_time_entry(A* a) { OpenTimeEditor(a); }

namespace {

// ---- Note entry ----

void NoteEntry(A* a) {
    // Both allocations are needed. If either fails, both pointers are released and the entry ends
    // at rest.
    QueryParams* q = SM_AllocZeroed<QueryParams>();
    ucs2_char* b = SM_AllocZeroed<ucs2_char>(CDT_NOTE_UNITS);
    if (!q || !b) {
        SM_Free(q);
        SM_Free(b);
        return cdt_rest(a);
    }
    a->query_block = q;
    a->note_buffer = b;
    a->query_text = b;
    // Changing a running countdown or repeating an expired one starts from the earlier note. A
    // fresh countdown forgets it, so it cannot turn up in a later change.
    if (a->running || a->repeating) ucs2_strncat(b, g_last_note, CDT_NOTE_UNITS - 1);
    else g_last_note[0] = 0;
    q->prompt = TEXT_ID(CDT_TXT_NOTE_PROMPT);
    q->header = TEXT_ID(CDT_TXT_OK);
    q->second_label = TEXT_ID(CDT_TXT_OK);
    q->buffer = b;
    // One unit of the buffer is kept for the terminator.
    q->max_length = CDT_NOTE_UNITS - 1;
    q->number_flag = 0;
    q->editor_kind = 2;
    q->input_mode = 2;
    q->counter_mode = 2;
    a->query = query_delegApplication_create(0, a);
    if (!a->query) {
        FreeQuery(a);
        return cdt_rest(a);
    }
    // As with the time editor, the state comes before the start request, since QueryEndedEv
    // ignores an end reported in another state.
    a->g.state = CDT_W_NOTE_QUERY;
    ooc_send1(a->query, QUERY_DELEG_START, ooc_ptr(q));
    cdt_start_period(a, CDT_W_NOTE_QUERY);
}

void FreeSoftNotif(A* a) { SM_Free(a->sn_block); }

void RemoveSoftNotif(A* a) {
    // A non-null descriptor means a soft notification is up. Clearing it afterwards makes a second
    // removal do nothing.
    if (!a->sn_descriptor) return;
    ooc_send(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(a->sn_descriptor), 0, 0);
    a->sn_descriptor = nullptr;
}

void ReleaseAlarmPanel(A* a) {
    // Several paths release the alarm panel: the answers, the timeout, a call and the panel's own
    // notification. The first one clears requested_panel, and the others then return here.
    if (a->requested_panel != CDT_PANEL_ALARM) return;
    a->requested_panel = 0;
    GenApp_ReleasePanel(&a->g);
}

}  // namespace

// ---- Starting and stopping ----

void cdt_start_countdown(A* a, std::uint8_t origin) {
    // Precondition: the timer has been stopped or has run out with phase 0. If the phase were
    // still CDT_W_RESTING, the cdt_rest at the end would start no period and the countdown would
    // stand still.
    a->remaining = a->set_time;
    a->running = 1;
    a->expired = 0;
    a->repeating = 0;
    a->titles_due = 1;
    if (!a->interval) {
        Copy(g_note_text, sizeof g_note_text / 2, TEXT_ID(CDT_TXT_STARTED));
        // The note is read straight from the query's buffer, so FreeQuery has to wait until the
        // alarm text has been formatted. An empty note selects the plain alarm text.
        const ucs2_char* note = a->query_text && a->query_text[0] ? a->query_text : nullptr;
        if (note) Formatted(g_sn_text, CDT_SN_TEXT_UNITS, CDT_TXT_ALARM, note);
        else Copy(g_sn_text, CDT_SN_TEXT_UNITS, TEXT_ID(CDT_TXT_ALARM_PLAIN));
    } else {
        Formatted(g_note_text, sizeof g_note_text / 2, CDT_TXT_TIMER_STARTED, a->running_name);
        Formatted(g_sn_text, CDT_SN_TEXT_UNITS, CDT_TXT_ALARM, a->running_name);
    }
    cdtimer_format(a->remaining, g_time_text);
    cdt_second_note(a, g_note_text);
    Indicator(a, true);
    FreeQuery(a);
    switch (origin) {
    case kFromSubmenu:
        // Coming from the submenu, the menu server is told that the selection is finished, and
        // both lines are then sent with the new title and time.
        a->activation = CDT_ACT_RESTING;
        cdt_menu_done(a);
        cdt_send_item_texts(a, true);
        break;
    // The soft notification was already taken down when the alarm was accepted; what remains is
    // its block.
    case kFromAlarm: FreeSoftNotif(a); break;
    default:
        // Idle digits also arrived as a menu selection, so that one is finished here. An entry
        // from rest without them has nothing to finish.
        if (a->idle_digits) cdt_menu_done(a);
        break;
    }
    a->idle_digits = 0;
    cdt_rest(a);
}

void cdt_stop(A* a) {
    cdt_stop_timer(a);
    Indicator(a, false);
    a->running = 0;
    a->set_time = 0;
    a->remaining = 0;
    a->titles_due = 1;
    cdt_send_item_texts(a, false);
    // Stopping one timer of a set that has more to come asks whether to go on. ConfirmEv takes the
    // answer, and interval stays set until then because the next timer depends on it.
    if (a->interval && a->sets_more) {
        a->confirm = ConfqDelegQuestion{TEXT_ID(CDT_TXT_CONTINUE_Q), 0, TEXT_ID(CDT_TXT_YES), TEXT_ID(CDT_TXT_NO), {0, 0}};
        a->confirm_kind = CDT_CONFIRM_CONTINUE;
        a->confq = confq_delegApplication_create(0, a);
        // If the question cannot be created, the code falls through to the ordinary stopped note
        // and rest.
        if (a->confq) {
            a->g.state = CDT_W_CONFIRM;
            ooc_send1(a->confq, CONFQ_DELEG_QUESTION, ooc_ptr(&a->confirm));
            return;
        }
    }
    cdt_second_note(a, TEXT_ID(CDT_TXT_STOPPED));
    cdt_rest(a);
}

namespace {

// ---- The alarm ----

void Alarm(A* a) {
    Indicator(a, false);
    if (!a->sn_block) a->sn_block = SM_AllocZeroed<CdtSoftNotif>();
    // The choice of descriptor is more than looks: AlarmAccepted compares it later to tell whether
    // accepting leads to the next timer of the set.
    const PANEL_DEFINITION* d = a->interval && a->sets_more ? cdtimer_sn_interval() : cdtimer_sn_single();
    // Without the block there is no soft notification, but the alarm state, timer and panel still
    // follow.
    if (a->sn_block) {
        // As in the indicator value, the first word gives the length of the list in words: 6 for
        // words 0 to 5.
        a->sn_block->words[0] = 6;
        a->sn_block->words[1] = 0x30040002;
        a->sn_block->words[2] = ooc_ptr(g_sn_text);
        a->sn_block->words[3] = 0x30060002;
        a->sn_block->words[4] = 0;
        a->sn_block->words[5] = 0xC00C0001;
        // Any earlier notification goes first, while sn_descriptor still names it. After the next
        // line it could no longer be removed.
        RemoveSoftNotif(a);
        a->sn_descriptor = d;
        ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(d), ooc_ptr(a->sn_block), 0);
    }
    a->g.state = CDT_W_ALARM;
    // An alarm period already running is not started again. Tick leaves phase 0 on expiry, so a
    // new alarm does get its timer.
    if (a->phase != CDT_PHASE_ALARM) {
        a->phase = CDT_PHASE_ALARM;
        StartTimer(a, CDT_TICKS_ALARM, CDT_PHASE_ALARM);
    }
    // The panel is requested once per alarm; requested_panel is cleared by ReleaseAlarmPanel.
    if (a->requested_panel != CDT_PANEL_ALARM) {
        a->requested_panel = CDT_PANEL_ALARM;
        GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, CDT_PANEL_ALARM, &cdtimer_alarm_panel, 8);
    }
    a->activation = CDT_ACT_ALARM;
}

// The dialog in progress ends as the countdown runs out.
void EndDialog(A* a) {
    switch (a->g.state) {
    case CDT_W_TIME_EDITOR:
        if (a->time_editor) ooc_send0(a->time_editor, MULTIPART_DELEG_CANCEL_REQ);
        FreeTimeEditor(a);
        // The typed digits belong to the entry being ended, so they are removed from the idle
        // editor as well.
        if (a->idle_digits) ClearIdleText();
        break;
    case CDT_W_NOTE_QUERY:
        if (a->query) ooc_send0(a->query, QUERY_DELEG_CLOSE);
        FreeQuery(a);
        if (a->idle_digits) ClearIdleText();
        break;
    case CDT_W_SUBMENU: cdt_leave_to_idle(a); break;
    default: break;
    }
    a->idle_digits = 0;
    a->editing_timer_name = 0;
}

void Tick(A* a) {
    // With no countdown the expiry is swallowed and no further period starts, so the timer does
    // not run for nothing.
    if (!a->running) return;
    // The last second ends here: a countdown set to 3 shows 2, then 1, and expires on the third
    // period. Testing for <= 1 also keeps a remaining time of 0 from wrapping round.
    if (a->remaining <= 1) {
        a->running = 0;
        a->remaining = 0;
        a->expired = 1;
        a->phase = 0;
    } else {
        --a->remaining;
        // The new period takes its phase from the current state, so ticking continues whichever of
        // the counting dialogs is open.
        cdt_start_period(a, a->g.state);
    }
    cdtimer_format(a->remaining, g_time_text);
    a->second_line = g_time_text;
    cdt_item_text(a, CDT_ITEM_COUNTDOWN, 2, g_time_text);
    if (a->titles_due) {
        cdt_item_text(a, CDT_ITEM_COUNTDOWN, 1, a->interval ? a->running_name : TEXT_ID(CDT_TXT_COUNTDOWN));
        a->titles_due = 0;
    }
    // The text 00:00:00 has been sent by now. The expired mark stays until the next start, but the
    // test of running at the top keeps the alarm from being raised twice.
    if (!a->expired) return;
    // EndDialog chooses by the state, which Alarm overwrites, so the order matters.
    EndDialog(a);
    Alarm(a);
}

void AlarmAccepted(A* a) {
    cdt_stop_timer(a);
    // Must be read before RemoveSoftNotif, which clears the descriptor.
    const bool next = a->sn_descriptor == cdtimer_sn_interval();
    RemoveSoftNotif(a);
    ReleaseAlarmPanel(a);
    if (next) return cdt_sets_next_timer(a);
    // Lets the time editor open at the old set_time, which expiry leaves untouched, and the note
    // query offer the last note.
    a->repeating = 1;
    if (a->interval) return cdt_sets_start_list(a);
    TimeEntry(a, kFromAlarm);
}

void AlarmDismissed(A* a) {
    RemoveSoftNotif(a);
    cdt_stop_timer(a);
    ReleaseAlarmPanel(a);
    FreeSoftNotif(a);
    // Dismissing ends the whole set, even when more timers would follow. This comes before the
    // texts are sent, so that the title is the general one again.
    a->interval = 0;
    a->running = 0;
    a->titles_due = 1;
    cdt_send_item_texts(a, true);
    cdt_rest(a);
}

void AlarmTimeout(A* a) {
    // An answer may have ended the alarm already; then there is nothing to continue.
    if (a->g.state != CDT_W_ALARM) return;
    // Moves on by itself only for a set with automatic continuation on and a timer left. In any
    // other case the alarm stays up until the user answers.
    if (a->interval && a->auto_continue == 1 && a->sets_more) {
        RemoveSoftNotif(a);
        ReleaseAlarmPanel(a);
        cdt_sets_next_timer(a);
    }
}

// ---- The idle digits ----

void IdleDigits(A* a) {
    // A running set is not replaced by typed digits. The user gets a note and the countdown goes
    // on.
    if (a->interval && a->running) {
        cdt_first_note(a, CDT_TXT_SET_RUNNING);
        cdt_menu_done(a);
        return cdt_rest(a);
    }
    // One unit longer than the most that is asked for and zero-filled, so the text is terminated
    // at full length too.
    ucs2_char text[EDITOR_APP_TEXT_MAX + 1] = {};
    void* e = EditorApp_object();
    const auto n = e ? static_cast<unsigned>(ooc_send(e, EDITOR_GET_TEXT, 0, ooc_ptr(text), EDITOR_APP_TEXT_MAX)) : 0u;
    std::uint32_t seconds = 0;
    // The reported length is capped at the buffer's capacity before it is used as a bound.
    if (!cdtimer_idle_seconds(text, n > EDITOR_APP_TEXT_MAX ? EDITOR_APP_TEXT_MAX : n, &seconds)) {
        cdt_first_note(a, CDT_TXT_BAD_IDLE);
        cdt_menu_done(a);
        return cdt_rest(a);
    }
    // Saved before set_time is overwritten, so that leaving the note query can restore the running
    // countdown's time.
    if (a->running) a->previous = a->set_time;
    a->set_time = seconds;
    a->interval = 0;
    a->idle_digits = 1;
    TimeEntry(a, kFromRest);
}

// ---- Setting ----

void Setting(A* a, std::uint8_t value) {
    a->new_setting = value;
    if (value != a->auto_continue) {
        std::uint8_t byte = value;
        // The byte is stored before memory and menu change, so a failed write leaves all three
        // agreeing. Choosing the value already in force skips the write and just shows the note.
        if (g_ports->write(CDTIMER_PMM_GROUP, CDT_REC_SETTING, &byte, 1, nullptr) != 0) {
            // Not stored: the setting stays as it was, and the user hears so.
            cdt_note(a, &NOTE_WARNING, TEXT_ID(CDT_TXT_ERROR));
            return;
        }
        a->auto_continue = value;
        cdt_item_text(a, CDT_ITEM_AUTO, 2, TEXT_ID(value ? CDT_TXT_AUTO_ON : CDT_TXT_AUTO_OFF));
    }
    cdt_second_note(a, TEXT_ID(value ? CDT_TXT_ON_NOTE : CDT_TXT_OFF_NOTE));
}

// ---- Menu selections ----

void RestingSelection(A* a, std::uint16_t item, std::uint8_t kind) {
    if (a->g.state != CDT_W_RESTING) return;
    if (kind == kKindSelect) {
        // The submenu opens with the single countdown as its current item, in the variant for a
        // running or an idle countdown.
        cdt_current_item(a, CDT_ITEM_SINGLE);
        cdt_open_item(a, a->running ? CDT_ITEM_MENU_RUNNING : CDT_ITEM_MENU_IDLE);
        cdt_start_period(a, CDT_W_SUBMENU);
        a->activation = CDT_ACT_SUBMENU;
        a->g.state = CDT_W_SUBMENU;
    } else if (kind == kKindIdle && item == CDT_ITEM_IDLE_DIGITS) {
        IdleDigits(a);
    }
}

void SubmenuSelection(A* a, std::uint16_t item, std::uint8_t kind) {
    if (a->g.state != CDT_W_SUBMENU) return;
    // The period is stopped before the selection is known. The branches that stay in the submenu
    // reach the end of the function, where it is started again.
    cdt_stop_timer(a);
    if (kind == kKindHighlight && (item == CDT_ITEM_CHANGE || item == CDT_ITEM_STOP || item == CDT_ITEM_SINGLE ||
                                   item == CDT_ITEM_INTERVAL || item == CDT_ITEM_SETS_BACK)) {
        // A highlight on one of these items is handled as leaving the submenu: the selection is
        // finished, the texts are renewed and the application rests.
        a->activation = CDT_ACT_RESTING;
        cdt_menu_done(a);
        cdt_send_item_texts(a, true);
        return cdt_rest(a);
    }
    if (kind == kKindSelect) {
        switch (item) {
        // A single countdown ends the use of a set; from there on it is entered the same way as a
        // change.
        case CDT_ITEM_SINGLE: a->interval = 0; [[fallthrough]];
        case CDT_ITEM_CHANGE: return TimeEntry(a, kFromSubmenu);
        case CDT_ITEM_STOP: return cdt_stop(a);
        case CDT_ITEM_INTERVAL: return cdt_sets_open(a);
        case CDT_ITEM_AUTO_OFF:
        case CDT_ITEM_AUTO_ON: Setting(a, item == CDT_ITEM_AUTO_ON ? 1 : 0); break;
        default: break;
        }
    }
    // The setting and unhandled items stay in the submenu. Without this new period a running
    // countdown would stop here.
    cdt_start_period(a, CDT_W_SUBMENU);
}

void MenuActivated(A* a, std::uint16_t item, std::uint8_t kind) {
    a->sel_item = item;
    a->sel_kind = kind;
    // The activation tells which menu the selection belongs to. During an alarm, or with no
    // activation, selections are ignored.
    switch (a->activation) {
    case CDT_ACT_RESTING: RestingSelection(a, item, kind); return;
    case CDT_ACT_SUBMENU: SubmenuSelection(a, item, kind); return;
    case CDT_ACT_SET_MENU:
    case CDT_ACT_TIMER_MENU: cdt_sets_menu_selection(a, item, kind); return;
    default: return;
    }
}

void ItemEvent(A* a, std::uint16_t item, std::uint8_t message) {
    switch (a->activation) {
    case CDT_ACT_RESTING:
        // Both lines are sent whatever titles_due says, so the item is complete after this event.
        if (item == CDT_ITEM_COUNTDOWN && message == 4) cdt_send_item_texts(a, true);
        return;
    case CDT_ACT_SUBMENU:
        // The submenu was left without a selection. The state test keeps a dialog opened from the
        // submenu from being cut short by this event.
        if (message == 8 && a->g.state == CDT_W_SUBMENU) cdt_rest(a);
        return;
    case CDT_ACT_SET_MENU:
    case CDT_ACT_TIMER_MENU: cdt_sets_item_event(a, item, message); return;
    default: return;
    }
}

// ---- Handlers ----

OocWord MessageInEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // The payload length is taken first, and each branch checks it before acting on the fields it
    // needs.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    MENU_OWNER_MSG m;
    if (p && menu_owner_msg_decode(p, key, n, &m)) {
        if (m.kind == kMenuActivated && n >= 5) MenuActivated(a, m.item, m.activation);
        else if (m.kind == kMenuRequest && n >= 6 && m.flag == 1) ooc_send0(a, kEvNothing);
        else if (m.kind == kMenuItemEvent && n >= 6) ooc_send(a, kEvItemEvent, m.item, m.flag, 0);
    } else if (p && n >= 2 && key == (kCallResource << 8 | kCallIndication)) {
        ooc_send0(a, kEvCall);
    } else if (p && n >= 2 && key == kFactoryIndication && p[1] == 0x01) {
        ooc_send0(a, kEvFactory);
    }
    // The superclass gets every message, also those handled above.
    return ooc_send_super(&int_cdtimerApplication_Class, o, id, a1, a2, a3);
}

OocWord StartEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    a->interval = 0;
    a->running = 0;
    a->repeating = 0;
    a->from_note = 0;
    a->idle_digits = 0;
    a->expired = 0;
    a->titles_due = 1;
    std::uint8_t byte = 0;
    // Automatic continuation is on only if the read succeeds and the byte is exactly 1. A missing
    // record or any other value counts as off.
    a->auto_continue = g_ports->read(CDTIMER_PMM_GROUP, CDT_REC_SETTING, 0, 1, &byte) == 0 && byte == 1 ? 1 : 0;
    cdt_current_item(a, a->auto_continue ? CDT_ITEM_AUTO_ON : CDT_ITEM_AUTO_OFF);
    cdt_item_text(a, CDT_ITEM_AUTO, 2, TEXT_ID(a->auto_continue ? CDT_TXT_AUTO_ON : CDT_TXT_AUTO_OFF));
    // Sets the activation that Construct left at CDT_ACT_NONE; from here on menu selections are
    // accepted.
    cdt_rest(a);
    return ooc_send_super(&int_cdtimerApplication_Class, o, id, a1, a2, a3);
}

OocWord TimeResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    const auto* r = ooc_as<const multipart_number_resp>(a1);
    // An answer arriving after the editor was ended, for example by the alarm, is dropped.
    if (a->g.state != CDT_W_TIME_EDITOR || !r) return 0;
    cdt_stop_timer(a);
    a->hours = r->values[0];
    a->minutes = r->values[1];
    a->seconds = r->values[2];
    a->time_result = r->status;
    FreeTimeEditor(a);
    // The set's editor handles each outcome itself, Back included, so this comes before the status
    // is examined.
    if (a->interval && a->editing_timer_name) {
        cdt_sets_time_entered(a);
        return 0;
    }
    if (a->time_result == MULTIPART_OK) {
        a->entered = std::uint32_t{a->hours} * 3600 + std::uint32_t{a->minutes} * 60 + a->seconds;
        if (a->entered > CDT_MAX_SECONDS) a->entered = CDT_MAX_SECONDS;
        // Zero has two meanings: for a running countdown it is a way to stop it, otherwise the
        // user is told and NotifiedEv reopens the editor once the note ends, with the same origin.
        if (a->entered != 0) {
            a->set_time = a->entered;
            NoteEntry(a);
        } else if (a->running) {
            a->idle_digits = 0;
            cdt_stop(a);
        } else {
            a->g.state = CDT_W_ZERO_NOTE;
            cdt_first_note(a, CDT_TXT_ZERO);
        }
        return 0;
    }
    if (a->time_result == MULTIPART_BACK) {
        // The time in the editor was not accepted, so the running countdown gets back the set time
        // saved when the editor opened.
        if (a->running && !a->idle_digits) a->set_time = a->previous;
        a->idle_digits = 0;
        // Back returns to the place the entry came from. The submenu is still the menu server's
        // current one, so just the state, activation and period are restored.
        if (a->scratch == kFromSubmenu) {
            a->g.state = CDT_W_SUBMENU;
            a->activation = CDT_ACT_SUBMENU;
            cdt_start_period(a, CDT_W_SUBMENU);
            return 0;
        }
        // The alarm's block was kept through the entry in case of a restart; going back to rest
        // ends its use.
        if (a->scratch == kFromAlarm) FreeSoftNotif(a);
        cdt_rest(a);
        return 0;
    }
    // Any other status abandons the entry, so the digits in the idle editor go too.
    if (a->idle_digits) ClearIdleText();
    a->idle_digits = 0;
    cdt_rest(a);
    return 0;
}

OocWord QueryEndedEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (a->g.state != CDT_W_NOTE_QUERY) return 0;
    cdt_stop_timer(a);
    a->query_result = static_cast<std::uint8_t>(a1);
    a->query = nullptr;
    if (a->query_result == QUERY_ACCEPTED) {
        if (a->query_text && a->query_text[0]) {
            // Copied because the buffer behind query_text is freed while the countdown starts.
            g_last_note[0] = 0;
            ucs2_strncat(g_last_note, a->query_text, CDT_NOTE_UNITS - 1);
        }
        RemoveSoftNotif(a);
        // Starts with the origin stored by TimeEntry, which has survived any detour through the
        // note query and back.
        cdt_start_countdown(a, static_cast<std::uint8_t>(a->scratch));
        return 0;
    }
    if (a->query_result == QUERY_LEFT) {
        a->set_time = a->previous;
        FreeQuery(a);
        if (a->idle_digits) ClearIdleText();
        a->idle_digits = 0;
        cdt_rest(a);
        return 0;
    }
    FreeQuery(a);
    // Back from the note reopens the editor. With no countdown running it starts at the time just
    // entered: 300 seconds appear again as 00:05:00.
    a->from_note = 1;
    a->set_time = a->entered;
    OpenTimeEditor(a);
    return 0;
}

OocWord ConfirmEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (a->g.state != CDT_W_CONFIRM) return 0;
    a->confq = nullptr;
    a->confirm_answer = static_cast<std::uint8_t>(a1);
    // Questions belonging to the sets are offered to their own handler first; a true result means
    // the answer is fully dealt with.
    if (a->confirm_kind != CDT_CONFIRM_CONTINUE && cdt_sets_confirm(a)) return 0;
    // The interval mark is still set here, as the next timer is part of the same set.
    if (a->confirm_answer == 1) return cdt_sets_next_timer(a), 0;
    if (a->confirm_answer == 2) cdt_second_note(a, TEXT_ID(CDT_TXT_STOPPED));
    a->interval = 0;
    a->titles_due = 1;
    cdt_send_item_texts(a, true);
    cdt_rest(a);
    return 0;
}

OocWord NotifiedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    const auto code = static_cast<std::uint16_t>(a1);
    switch (code) {
    case CDT_SN_DISMISSED_A:
    case CDT_SN_DISMISSED_B:
    case CDT_SN_ACCEPTED:
        // The event must name the notification now showing. One that refers to an earlier
        // notification, or comes after the alarm ended, is ignored.
        if (a->g.state != CDT_W_ALARM || !a->sn_descriptor || a2 != ooc_ptr(a->sn_descriptor)) return 0;
        if (code == CDT_SN_ACCEPTED) AlarmAccepted(a);
        else AlarmDismissed(a);
        return 0;
    case kNoteEnded:
        if (a->g.state == CDT_W_ZERO_NOTE) TimeEntry(a, a->scratch);
        else cdt_sets_note_ended(a, a2, a3);
        return 0;
    case CDT_NTF_ALARM: ReleaseAlarmPanel(a); return 0;
    default: cdt_sets_panel_notified(a, code, a2, a3); return 0;
    }
}

OocWord FactoryEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    // Acts at rest only; in any other state the running dialog or alarm is left as it is.
    if (a->g.state != CDT_W_RESTING) return 0;
    cdt_stop_timer(a);
    a->remaining = 0;
    a->set_time = 0;
    a->running = 0;
    a->interval = 0;
    a->titles_due = 1;
    SM_Free(a->timer_image);
    SM_Free(a->set_image);
    Indicator(a, false);
    return 0;
}

OocWord CallEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    // Gives up the panel but not the alarm: the state and the soft notification stay, so the user
    // can still accept or dismiss it.
    if (a->g.state == CDT_W_ALARM) ReleaseAlarmPanel(a);
    return 0;
}

OocWord ItemEventEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    ItemEvent(Of(o), static_cast<std::uint16_t>(a1), static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

void TimerExpired(GenApp* g, std::uint8_t purpose) {
    A* a = Of(g);
    (void)purpose;
    // The phase decides, not the purpose argument, so cdt_stop_timer's reset to 0 also disarms an
    // expiry that arrives late.
    switch (a->phase) {
    case CDT_W_TIME_EDITOR:
    case CDT_W_NOTE_QUERY:
    case CDT_W_SUBMENU:
        // Cleared first, because Tick starts the next period only while a countdown runs.
        // Otherwise the phase would claim a period that no longer exists.
        a->phase = 0;
        Tick(a);
        return;
    case CDT_W_RESTING: Tick(a); return;
    case CDT_PHASE_ALARM:
        a->phase = 0;
        AlarmTimeout(a);
        return;
    default: return;
    }
}

void Fill(GenApp* g, std::uint8_t owner_state) {
    A* a = Of(g);
    if (owner_state == CDT_PANEL_ALARM) PanelApp_SendPanelCommand0(a, CDT_CMD_ALARM_START);
    else cdt_sets_fill(a, owner_state);
}

OocWord OptionsEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    cdt_sets_options(Of(o), id, a1, a2, a3);
    return 0;
}
OocWord TextEditorEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    cdt_sets_text_editor(Of(o), id, a1, a2, a3);
    return 0;
}

// Declared ahead because of a circle: kKind names the class, the class its event table, and the
// table Construct, which needs kKind.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // The base is constructed first. The fields set after it keep menu and timer events without
    // effect until StartEv.
    const OocWord r = GenApp_Construct(o, &kKind, a1, a2, a3);
    A* a = Of(o);
    a->self = a;
    a->phase = 0;
    a->requested_panel = 0;
    a->activation = CDT_ACT_NONE;
    a->scratch = 0;
    return r;
}

const std::uint16_t kNoEvents[] = {0};
// These values must match the keys compared in MessageInEv. Resource and message id are packed as
// high and low byte: 0x01 and 0x05 give 0x0105.
const std::uint16_t kIndications[] = {0xFFFF, kCallResource << 8 | kCallIndication, kFactoryIndication, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

// Maps event ids to handlers. Both query results share one handler, which tells them apart by the
// argument.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageInEv},
    {CL_START, StartEv},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {MULTIPART_DELEG_NUMBER_RESP, TimeResultEv},
    {QUERY_DELEG_NO_WORD, QueryEndedEv},
    {QUERY_DELEG_WORD, QueryEndedEv},
    {CONFQ_DELEG_ANSWER, ConfirmEv},
    {CDT_EV_TEXT_EDITOR_A, TextEditorEv},
    {CDT_EV_TEXT_EDITOR_B, TextEditorEv},
    {CDT_EV_OPTIONS_BACK, OptionsEv},
    {CDT_EV_OPTIONS_KEY, OptionsEv},
    {CDT_EV_OPTIONS_CHOSEN, OptionsEv},
    {CDT_EV_OPTIONS_GONE, OptionsEv},
    {kEvFactory, FactoryEv},
    {kEvCall, CallEv},
    {kEvNothing, Nothing},
    {kEvItemEvent, ItemEventEv},
    // The static instance never ends.
    {GEN_APP_TERMINATE, Nothing},
    {0, nullptr}};

const GenAppKind kKind = {&int_cdtimerApplication_Class,
                          nullptr,
                          offsetof(A, stack),
                          6,
                          true,
                          kSubscriptions,
                          0,
                          // The alarm panel is given up by a release.
                          SM_PANEL_OPEN_RELEASABLE,
                          nullptr,
                          Fill,
                          nullptr,
                          TimerExpired,
                          nullptr};

}  // namespace

// The event count leaves out the closing {0, nullptr} entry.
const OocClass int_cdtimerApplication_Class = {&int_cdtimerApplication_Class, &PanelApp_Class, kEvents,
                                               static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1),
                                               sizeof(A), "int_cdtimerApplication"};

// Each phone start makes the instance anew.
void int_cdtimerApplication_create(std::uint16_t object) {
    std::memset(static_cast<void*>(&g_instance), 0, sizeof g_instance);
    // Has to follow the memset, which would otherwise leave index 0 in place of the mark for not
    // registered.
    g_instance.g.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_instance.g.kind = &kKind;
    g_made = true;
    // The texts lie outside the instance, so the memset does not reach them. The timer hold and
    // the store ports are left as they were set.
    g_time_text[0] = 0;
    g_last_note[0] = 0;
    g_sn_text[0] = 0;
    g_note_text[0] = 0;
    ooc_new(&int_cdtimerApplication_Class, &g_instance, object, 0);
}

int_cdtimerApplication* cdtimer_instance() { return g_made ? &g_instance : nullptr; }

// Affects timers started from now on; one already running is not stopped.
void cdtimer_timer_hold(bool on) { g_timer_held = on; }

void cdtimer_destroy() {
    if (!g_made) return;
    A* a = &g_instance;
    // The timer is stopped before it is deleted, and the handle is then cleared. A second
    // cdtimer_destroy returns at the g_made test.
    GenApp_StopTimer(&a->g);
    if (a->g.timer) CM_Timer_Delete(a->g.timer);
    a->g.timer = 0;
    SM_Free(a->time_block);
    SM_Free(a->query_block);
    SM_Free(a->note_buffer);
    SM_Free(a->sn_block);
    SM_Free(a->set_image);
    SM_Free(a->timer_image);
    SM_Free(a->name_buffer);
    cdt_sets_free(a);
    if (CM_ComMgr_Record(a)) CM_ComMgr_Unregister(a);
    g_made = false;
}

// This and the next three hand out the static arrays themselves, so their contents change with
// later ticks and starts.
const ucs2_char* cdtimer_time_text() { return g_time_text; }
const ucs2_char* cdtimer_last_note() { return g_last_note; }
const ucs2_char* cdtimer_sn_text() { return g_sn_text; }
const ucs2_char* cdtimer_note_text() { return g_note_text; }

void cdtimer_format(std::uint32_t r, ucs2_char out[CDT_TIME_TEXT_UNITS]) {
    // Works digit by digit: 3723 gives 01:02:03 and 359999 gives 99:59:59. Hours beyond two digits
    // are lost, so 360000 would read 00:00:00.
    const std::uint32_t d[8] = {r / 36000 % 10, r / 3600 % 10, 0, r / 600 % 6, r / 60 % 10, 0, r / 10 % 6, r % 10};
    for (unsigned i = 0; i < 8; ++i) out[i] = i == 2 || i == 5 ? ':' : static_cast<ucs2_char>('0' + d[i]);
    out[8] = 0;
}

bool cdtimer_idle_seconds(const ucs2_char* text, unsigned length, std::uint32_t* seconds) {
    unsigned n = 0;
    while (n < length && text[n]) ++n;
    // One to six digits are accepted. On a false result *seconds is not written.
    if (n < 1 || n > 6) return false;
    std::uint32_t d[6] = {};
    for (unsigned i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // Digits are aligned to the right, as if zeros stood in front: "130" becomes 00 01 30,
        // which is 90 seconds.
        d[6 - n + i] = text[i] - '0';
    }
    const std::uint32_t h = d[0] * 10 + d[1];
    // A pair above 59 becomes 59 and does not carry over: "175" is 1 minute 59 seconds, 119 in
    // all.
    const std::uint32_t m = d[2] > 5 ? 59 : d[2] * 10 + d[3];
    const std::uint32_t s = d[4] > 5 ? 59 : d[4] * 10 + d[5];
    *seconds = h * 3600 + m * 60 + s;
    return true;
}

// The two descriptors must stay distinct, since AlarmAccepted tells the next timer from a repeat
// by comparing them.
const PANEL_DEFINITION* cdtimer_sn_single() { return soft_notif_descriptor(11); }
const PANEL_DEFINITION* cdtimer_sn_interval() { return soft_notif_descriptor(12); }
