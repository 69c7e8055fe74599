// cldr_alarmApplication: the due note read out of the calendar server's
// alarm indication, the alarm screen as a soft notification, the ringing
// panel while the screen is not up, the stop, view and call choices and the
// acknowledgement to the calendar server.
#include "cldr_alarm_app.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "time_text.h"
#include "vcs_cal_msg.h"

namespace {

using A = cldr_alarmApplication;

A* g_live = nullptr;

constexpr std::uint16_t kTypeCall = 0x02, kTypeTodo = 0x40;
constexpr std::uint16_t kNoBirthYear = 0xFFFF;
constexpr std::uint8_t kTimerRunning = 4, kTimerStopped = 0;

// Field flags used.
constexpr unsigned kFlagNumber = 0, kFlagAge = 1, kFlagTime = 2, kFlagDate = 6, kFlagPriority = 12,
                   kFlagDeadline = 14;

constexpr std::uint32_t kIconPriorityHigh = 0x8000008F, kIconPriorityLow = 0x80000090,
                        kIconPriorityNormal = 0x80000091;

// The view record's flags for the viewer: the second soft key is not
// offered and no extra value is shown.
constexpr std::uint8_t kViewFlags = 0x02;

A* Self(void* o) { return static_cast<A*>(o); }

void Trace(const char* what) { std::fprintf(stderr, "CLDR_ALARM : %s\n", what); }

void Push(A* a, std::uint16_t id) { SM_StatePush(a->stack.stack(), id); }
void Pop(A* a) { SM_StatePop(a->stack.stack()); }
void Enter(A* a, std::uint8_t s) { a->state = s; }

// ---- Texts ----

// Appends at most `length` units of `src`, never beyond `room` units in
// all; the units appended.
std::uint32_t Append(ucs2_char* dst, std::uint32_t room, const ucs2_char* src, std::uint32_t length) {
    std::uint32_t at = ucs2_strlen(dst), n = 0;
    for (; n < length && src && src[n] && at < room; ++n) dst[at++] = src[n];
    dst[at] = 0;
    return n;
}

void Clear(ucs2_char* t) {
    if (t) t[0] = 0;
}

void TimeText(ucs2_char* dst, std::uint32_t units, std::uint8_t hour, std::uint8_t minute, std::uint8_t clock) {
    ucs2_char t[TIME_TEXT_UNITS + 1] = {};
    const std::uint32_t packed = static_cast<std::uint32_t>(hour) | static_cast<std::uint32_t>(minute) << 8;
    time_text_format(packed, t, clock, false, true);
    dst[0] = 0;
    Append(dst, units - 1, t, TIME_TEXT_UNITS);
}

void DateText(ucs2_char* dst, std::uint32_t units, std::uint16_t year, std::uint8_t month, std::uint8_t day,
              std::uint8_t order, std::uint8_t separator) {
    ucs2_char t[DATE_TEXT_UNITS + 1] = {};
    const std::uint32_t packed = static_cast<std::uint32_t>(year) | static_cast<std::uint32_t>(month) << 16 |
                                 static_cast<std::uint32_t>(day) << 24;
    date_text_format(packed, t, order, separator);
    dst[0] = 0;
    Append(dst, units - 1, t, DATE_TEXT_UNITS);
}

bool CallOffered(const CldrNoteRead* n) {
    return n->type == kTypeCall && n->number_length != 0 && n->number && n->number[0];
}

// The alarm text, the time or date, the icon of a note.
struct Screen {
    std::uint32_t icon;
    std::uint32_t call;
};

Screen Build(const CldrNoteRead& n, std::uint8_t clock, std::uint8_t order, std::uint8_t separator, ucs2_char* text,
             ucs2_char* time_text) {
    Clear(text);
    Clear(time_text);
    std::uint8_t flags[SRVVCS_FIELD_FLAGS] = {};
    srvvcs_msg_fields_init(n.category != 0 ? kTypeTodo : n.type, flags);
    const bool birth_year = n.birth_year != kNoBirthYear;
    if (flags[kFlagTime]) TimeText(time_text, CLDR_ALARM_TIME_UNITS, n.start_hour, n.start_minute, clock);
    if (flags[kFlagDate] || flags[kFlagDeadline] || (flags[kFlagAge] && birth_year))
        DateText(time_text, CLDR_ALARM_TIME_UNITS, n.start_year, n.start_month, n.start_day, order, separator);
    // The subject, then what the room left allows.
    std::uint32_t room = CLDR_ALARM_TEXT_ROOM;
    const std::uint32_t subject = n.subject ? n.subject_length : 0;
    const std::uint32_t copied = Append(text, CLDR_ALARM_TEXT_ROOM, n.subject, subject);
    room = copied >= CLDR_ALARM_TEXT_ROOM || copied < subject ? 0 : CLDR_ALARM_TEXT_ROOM - copied;
    if (flags[kFlagNumber] && room > 0) {
        const ucs2_char blank[] = {u' ', 0};
        --room;
        Append(text, CLDR_ALARM_TEXT_ROOM, blank, 1);
        room -= Append(text, ucs2_strlen(text) + room, n.number, n.number ? n.number_length : 0);
    }
    if (flags[kFlagAge] && birth_year && room > 6) {
        ucs2_char age[8] = {u' '};
        unsigned v = n.start_year >= n.birth_year ? n.start_year - n.birth_year : 0;
        char digits[8];
        int k = 0;
        do {
            digits[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && k < 7);
        for (int i = 0; i < k; ++i) age[1 + i] = static_cast<ucs2_char>(digits[k - 1 - i]);
        Append(text, CLDR_ALARM_TEXT_ROOM, age, static_cast<std::uint32_t>(k + 1));
    }
    Screen s{};
    if (flags[kFlagPriority])
        s.icon = n.priority == 0x10 ? kIconPriorityLow : n.priority == 0x30 ? kIconPriorityHigh : kIconPriorityNormal;
    else
        s.icon = n.icon;
    s.call = CallOffered(&n) ? 1 : 0;
    return s;
}

void ReadClockFormat(A* a) {
    std::uint8_t b[3] = {};
    if (time_format_setting_read(b) != 0) b[0] = 1, b[1] = 3, b[2] = 3;
    a->clock_format = b[0];
    a->date_format = b[1];
    a->date_separator = b[2];
}

// ---- Buffers ----

template <typename T>
T* Units(T** slot, std::uint32_t count) {
    if (!*slot) *slot = SM_AllocZeroed<T>(count);
    return *slot;
}

void FreeScreen(A* a) {
    SM_Free(a->attrs);
    SM_Free(a->text);
    SM_Free(a->time_text);
}
void FreeView(A* a) {
    SM_Free(a->view);
    SM_Free(a->view_date);
    SM_Free(a->view_extra);
}
void FreeNote(A* a) {
    if (a->note) cldr_alarm_ind_free(&a->note);
    a->note = nullptr;
}
void FreeRequests(A* a) {
    SM_Free(a->request);
    SM_Free(a->reply);
}

// ---- Panels ----

void RingingRequest(A* a) {
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, CLDR_ALARM_S_RINGING, &a->panel_state,
                    const_cast<PANEL_DEFINITION*>(&cldr_alarm_ringing_panel), CLDR_ALARM_RINGING_ARGUMENT,
                    &a->pending_descriptor, &a->pending_argument, &a->panel_owner);
}
void RingingRelease(A* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_owner);
}

void ScreenRequest(A* a) {
    a->screen_requested = 1;
    ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(&cldr_alarm_screen), ooc_ptr(a->attrs), CLDR_ALARM_NOTIF_PRIORITY);
}
void ScreenWithdraw(A* a) {
    if (!a->screen_requested) return;
    a->screen_requested = 0;
    ooc_send(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(&cldr_alarm_screen), 0, 0);
}

// ---- The acknowledgement ----

// Request 0x9A with the note's id; the reply record for 0x9B.
bool SendDone(A* a) {
    if (!SM_Alloc(&a->request) || !SM_Alloc(&a->reply)) {
        Trace("no memory for the alarm's acknowledgement");
        return false;
    }
    std::memset(a->request, 0, sizeof *a->request);
    std::memset(a->reply, 0, sizeof *a->reply);
    a->request->note_id = a->note ? a->note->note_id : 0;
    std::uint8_t* m = cldr_kmf_alarm_done_req_pack(CLDR_ALARM_DONE_REQ, a->request);
    if (!m) {
        Trace("the acknowledgement could not be packed");
        return false;
    }
    if (CM_ComMgr_SendToResource(CLDR_RESOURCE, a, m) < 0) Trace("no calendar server for the acknowledgement");
    return true;
}

void Done(A* a) {
    Push(a, CLDR_ALARM_S_WAITING_SERVER);
    SendDone(a);
    Enter(a, CLDR_ALARM_S_WAITING_SERVER);
}

// An earlier alarm still handled when a later one comes: acknowledged now
// (its answer is told apart by the note id), its screen, panel, viewer and
// buffers given up.
void Replace(A* a) {
    if (a->state == CLDR_ALARM_S_WAITING_SERVER) {
        if (a->request) {
            a->replaced_note_id = a->request->note_id;
            a->replaced_pending = 1;
        }
    } else if (a->note) {
        std::uint8_t* m = nullptr;
        cldr_alarm_done_req r{};
        r.note_id = a->note->note_id;
        m = cldr_kmf_alarm_done_req_pack(CLDR_ALARM_DONE_REQ, &r);
        if (m && CM_ComMgr_SendToResource(CLDR_RESOURCE, a, m) >= 0) {
            a->replaced_note_id = r.note_id;
            a->replaced_pending = 1;
        }
    }
    ScreenWithdraw(a);
    if (a->panel_state != SM_PANEL_NONE) RingingRelease(a);
    if (a->timer_state == kTimerRunning) CM_Timer_Stop(a->timer);
    a->timer_state = kTimerStopped;
    if (cldr_viewnoteApplication* v = a->viewer) {
        a->viewer = nullptr;
        ooc_send0(v, NOTE_VIEW_TERMINATE);
    }
    FreeView(a);
    SM_Free(a->number);
    FreeRequests(a);
    FreeScreen(a);
    FreeNote(a);
    a->stack = SM_StateStackN<3>{};
}

// ---- Choices ----

void Dial(A* a) {
    Push(a, 2);
    const CldrNoteRead* n = a->note;
    ucs2_char* number = Units(&a->number, CLDR_ALARM_NUMBER_UNITS);
    if (!n || !number || !CallOffered(n)) {
        SM_Free(a->number);
        Pop(a);
        return;  // stays in state 5
    }
    number[0] = 0;
    const std::uint32_t units = n->number_length < CLDR_ALARM_NUMBER_UNITS - 1 ? n->number_length
                                                                                : CLDR_ALARM_NUMBER_UNITS - 1;
    Append(number, CLDR_ALARM_NUMBER_UNITS - 1, n->number, units);
    void* dialler = dial_gsm_common_find();
    if (!dialler) {
        Trace("no dialling service: the alarm is handled");
        SM_Free(a->number);
        Pop(a);
        Done(a);
        return;
    }
    // The dialler copies what it keeps.
    static dial_request request;
    request = dial_request{nullptr, number, DIAL_CALL_KIND_VOICE, 0, a};
    Enter(a, CLDR_ALARM_S_DIALLING);
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 1, 0);
}

void View(A* a) {
    Push(a, 3);
    NoteViewNote* view = Units(&a->view, 1);
    ucs2_char* date = Units(&a->view_date, CLDR_ALARM_DATE_UNITS);
    ucs2_char* extra = Units(&a->view_extra, CLDR_ALARM_EXTRA_UNITS);
    cldr_viewnoteApplication* viewer = nullptr;
    if (view && date && extra && a->note) {
        ReadClockFormat(a);
        std::memset(view, 0, sizeof *view);
        DateText(date, CLDR_ALARM_DATE_UNITS, a->note->start_year, a->note->start_month, a->note->start_day,
                 a->date_format, a->date_separator);
        extra[0] = 0;
        view->note = a->note;
        view->title = date;
        view->flags = kViewFlags;
        viewer = static_cast<cldr_viewnoteApplication*>(cldr_viewnoteApplication_create(CLDR_ALARM_VIEWER_OBJECT, a));
    }
    if (!viewer) {
        // The viewer is held elsewhere: as though the user had come back
        // from it, the alarm screen again with its choices.
        Trace("no note viewer: the alarm screen stays");
        FreeView(a);
        Pop(a);
        ScreenRequest(a);
        Enter(a, CLDR_ALARM_S_SHOWN);
        return;
    }
    a->viewer = viewer;
    Enter(a, CLDR_ALARM_S_VIEWING);
    ooc_send1(viewer, NOTE_VIEW_NOTE, ooc_ptr(view));
}

// ---- Handlers ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&cldr_alarmApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->state = CLDR_ALARM_S_CONSTRUCTED;
    a->stack = SM_StateStackN<3>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kEvents[] = {DialCommonDone, 0};
    static const std::uint16_t kKeys[] = {0xFFFF, CLDR_RESOURCE << 8 | CLDR_ALARM_IND, 0};
    static const std::uint16_t* const kSubscriptions[] = {kEvents, kKeys, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->timer = CM_Timer_Create(0, 1, o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != CLDR_ALARM_S_CONSTRUCTED) return 0;
    Push(a, 4);
    a->note = nullptr;
    a->self = a;
    a->flag_a = 0;
    a->flag_b = 1;
    Pop(a);
    Enter(a, CLDR_ALARM_S_IDLE);
    CM_ComMgr_SetReady(o);
    return 0;
}

void Reply(A* a, const std::uint8_t* p) {
    cldr_alarm_done_resp r{};
    if (!cldr_kmf_alarm_done_resp_unpack(p, &r)) {
        Trace("a short acknowledgement reply: dropped");
        return;
    }
    if (a->replaced_pending && r.note_id == a->replaced_note_id) {
        a->replaced_pending = 0;  // the replaced note's
        return;
    }
    if (a->state != CLDR_ALARM_S_WAITING_SERVER) return;
    if (a->reply) *a->reply = r;
    SM_Free(a->request);
    Pop(a);  // 1
    FreeScreen(a);
    Pop(a);  // 5
    FreeNote(a);
    SM_Free(a->reply);
    Enter(a, CLDR_ALARM_S_IDLE);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (key == (CLDR_RESOURCE << 8 | CLDR_ALARM_IND)) {
        ooc_send1(o, CLDR_ALARM_NOTE, ooc_ptr(p));
        CM_KMFMes_Free(p);
        return 0;
    }
    if (key == (CLDR_RESOURCE << 8 | CLDR_ALARM_DONE_RESP)) {
        Reply(a, p);
        CM_KMFMes_Free(p);
        return 0;
    }
    return ooc_send_super(&cldr_alarmApplication_Class, o, id, a1, a2, a3);
}

OocWord AlarmNote(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (a->state == CLDR_ALARM_S_CONSTRUCTED || !p) return 0;
    CldrNoteRead* note = cldr_alarm_ind_new();
    if (!note) {
        Trace("no memory for the alarm's note");
        return 0;
    }
    if (!cldr_kmf_alarm_ind_unpack(p, note)) {
        Trace("a malformed alarm indication: dropped");
        cldr_alarm_ind_free(&note);
        return 0;
    }
    const bool was_waiting = a->state == CLDR_ALARM_S_WAITING_SERVER;
    if (a->state != CLDR_ALARM_S_IDLE) Replace(a);
    a->indication = p;
    a->note = note;
    Push(a, 5);
    AttrWord* attrs = Units(&a->attrs, CLDR_ALARM_ATTR_WORDS);
    ucs2_char* text = Units(&a->text, CLDR_ALARM_TEXT_UNITS);
    ucs2_char* time_text = Units(&a->time_text, CLDR_ALARM_TIME_UNITS);
    if (!attrs || !text || !time_text) {
        Trace("no memory for the alarm screen: the alarm is handled");
        a->indication = nullptr;
        Done(a);
        return 0;
    }
    ReadClockFormat(a);
    const Screen s = Build(*note, static_cast<std::uint8_t>(a->clock_format), a->date_format, a->date_separator, text,
                           time_text);
    a->icon = s.icon;
    attrs[0] = CLDR_ALARM_ATTR_WORDS;
    attrs[1] = attr_long(0x3004);
    attrs[2] = ooc_ptr(text);
    attrs[3] = attr_long(CLDR_ALARM_ATTR_ICON);
    attrs[4] = s.icon;
    attrs[5] = attr_long(CLDR_ALARM_ATTR_TIME);
    attrs[6] = ooc_ptr(time_text);
    attrs[7] = attr_short(0xC046, CLDR_ALARM_TONE_BYTE);
    attrs[8] = attr_short(0xC045, CLDR_ALARM_TONE);
    attrs[9] = attr_long(CLDR_ALARM_ATTR_CALL);
    attrs[10] = s.call;
    attrs[11] = attr_long(CLDR_ALARM_ATTR_STOP);
    attrs[12] = 0;
    attrs[13] = attr_short(0xC047, note->alarm_option != 0 ? 0xFF : 0);
    ScreenRequest(a);
    if (was_waiting) SM_Free(a->reply);
    a->timer_state = kTimerRunning;
    CM_Timer_Start(a->timer, CLDR_ALARM_RING_DELAY_TICKS);
    a->indication = nullptr;
    Enter(a, CLDR_ALARM_S_SCREEN_REQUESTED);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (static_cast<std::uint32_t>(a1) != a->timer || a->timer_state != kTimerRunning) return 0;
    a->timer_state = kTimerStopped;
    if (a->state != CLDR_ALARM_S_SCREEN_REQUESTED) return 0;
    RingingRequest(a);
    Enter(a, CLDR_ALARM_S_RINGING);
    return 0;
}

OocWord ViewerResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != CLDR_ALARM_S_VIEWING) return 0;
    if (const auto* r = ooc_as<const NoteViewResult>(a1)) a->viewer_result = *r;
    Enter(a, CLDR_ALARM_S_VIEWER_CLOSING);
    return 0;
}

OocWord ViewerEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    const bool ours = a->state == CLDR_ALARM_S_VIEWER_CLOSING || a->state == CLDR_ALARM_S_VIEWING;
    if (!ours || !a->viewer) return 0;  // a viewer given up with its alarm
    a->viewer = nullptr;
    FreeView(a);
    Pop(a);  // 3
    Done(a);
    return 0;
}

OocWord DialResult(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != CLDR_ALARM_S_DIALLING) return 0;
    SM_Free(a->number);
    Pop(a);  // 2
    Done(a);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    const auto code = static_cast<std::uint16_t>(a1);
    const bool screen = ooc_as<const void>(a2) == &cldr_alarm_screen;
    if (code == CLDR_ALARM_NTF_IGNORED) return 0;
    // The service has closed and dropped the screen after a choice.
    if (screen && (code == CLDR_ALARM_NTF_CALL || code == CLDR_ALARM_NTF_STOP || code == CLDR_ALARM_NTF_VIEW ||
                   code == CLDR_ALARM_NTF_STOP_KEY || code == SOFTNOTIF_REMOVED_NOTICE))
        a->screen_requested = 0;
    switch (a->state) {
    case CLDR_ALARM_S_SCREEN_REQUESTED:
        if (screen && code == CLDR_ALARM_NTF_SHOWN) {
            CM_Timer_Stop(a->timer);
            a->timer_state = kTimerStopped;
            Enter(a, CLDR_ALARM_S_SHOWN);
        }
        break;
    case CLDR_ALARM_S_RINGING:
        if ((screen && code == CLDR_ALARM_NTF_SHOWN) ||
            (!screen && (code == CLDR_ALARM_NTF_RINGING_KEY || code == CLDR_ALARM_NTF_RINGING_OTHER))) {
            RingingRelease(a);
            Enter(a, CLDR_ALARM_S_SHOWN);
        }
        break;
    case CLDR_ALARM_S_SHOWN:
        if (!screen) break;
        if (code == CLDR_ALARM_NTF_STOP || code == CLDR_ALARM_NTF_STOP_KEY) Done(a);
        else if (code == CLDR_ALARM_NTF_CALL) Dial(a);
        else if (code == CLDR_ALARM_NTF_VIEW) View(a);
        break;
    default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    if (a->panel_owner != CLDR_ALARM_S_RINGING) return 0;
    if (a->note && a->note->alarm_option != 0) PanelApp_SendPanelCommand(a, CLDR_ALARM_CMD_RING, 0, 0, 0);
    PanelApp_SendPanelCommand(a, CLDR_ALARM_CMD_FILL, ooc_ptr(a->attrs), 0, 0);
    return 0;
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {NOTE_VIEW_RESULT, ViewerResult},
    {NOTE_VIEW_ENDED, ViewerEnded},
    {CLDR_ALARM_NOTE, AlarmNote},
    {DialCommonDone, DialResult},
    {CM_TIMER_EXPIRY, TimerExpired},
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_OPENED, Opened},
    {0, nullptr},
};

}  // namespace

const OocClass cldr_alarmApplication_Class = {&cldr_alarmApplication_Class, &PanelApp_Class, kEvents,
                                              static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                              sizeof(cldr_alarmApplication), "cldr_alarmApplication"};

void cldr_alarmApplication_start(std::uint16_t object) {
    auto* a = static_cast<A*>(os_block_alloc(sizeof(A)));
    if (!a) return;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_live = a;
    ooc_new(&cldr_alarmApplication_Class, a, object, 0);
}

cldr_alarmApplication* cldr_alarm_current() { return g_live; }

CldrAlarmTexts cldr_alarm_texts(const CldrNoteRead& note, std::uint8_t clock_format, std::uint8_t date_order,
                                std::uint8_t date_separator) {
    ucs2_char text[CLDR_ALARM_TEXT_UNITS] = {}, time_text[CLDR_ALARM_TIME_UNITS] = {};
    const Screen s = Build(note, clock_format, date_order, date_separator, text, time_text);
    const auto u16 = [](const ucs2_char* t) { return std::u16string(reinterpret_cast<const char16_t*>(t)); };
    return CldrAlarmTexts{u16(text), u16(time_text), s.icon, s.call};
}
