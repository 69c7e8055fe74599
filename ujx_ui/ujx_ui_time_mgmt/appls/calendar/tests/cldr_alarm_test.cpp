// The calendar alarm on a running UI task with the panel server and the
// soft notification service: a calendar server of the test's on resource
// 0x13 sends the alarm indications, records the acknowledgements and
// answers them when the test lets it; the real tone server, whose request
// view keeps the tones; a stand-in in Dial GSM Common's place takes the dial requests; a
// time server of the test's on 0x19 gives the note viewer its now. One run
// has the real calendar server (on its fake time server) ring a note whose
// alarm the test wrote, and compares the screens with golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cldr_alarm_app.h"
#include "RipApp.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cldr_lowrange.h"  // the peers read its indication ids
#include "cldr_msg.h"
#include "cldr_store.h"
#include "cldr_test_peers.h"
#include "cldr_viewnote.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "panel.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "time_msg.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "wgt_timer.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dialog_test::InUi;
using dialog_test::SettleUntil;

constexpr std::uint16_t kServerObject = 0x44, kServerTime = 0x7E, kClientObject = 0x7D, kTimeObject = 0x1D;

std::u16string U(const ucs2_char* t) {
    if (!t) return u"";
    const ucs2_char* s = text_get(t, text_current_language);
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"";
}

// ---- Notes ----

// A note in the read layout over texts that live as long as the holder.
struct Note {
    CldrNoteRead n{};
    std::u16string subject, number;
    Note(std::uint16_t type, std::u16string s, std::u16string num = u"")
        : subject(std::move(s)), number(std::move(num)) {
        n.message = CLDR_ALARM_IND;
        n.note_id = 0x1234;
        n.type = type;
        n.icon = 0x8000005E;
        n.alarm_option = 1;
        n.start_year = n.end_year = 2003;
        n.start_month = n.end_month = 5;
        n.start_day = n.end_day = 20;
        n.start_hour = n.end_hour = 9;
        n.start_minute = n.end_minute = 30;
        n.birth_year = CLDR_BIRTH_YEAR_NONE;
        n.priority = 0x20;
        n.alarm_lead = CLDR_ALARM_LEAD_NONE;
        Fix();
    }
    Note(const Note& o) : n(o.n), subject(o.subject), number(o.number) { Fix(); }
    void Fix() {
        n.subject = subject.empty() ? nullptr : reinterpret_cast<ucs2_char*>(subject.data());
        n.subject_length = static_cast<std::uint16_t>(subject.size());
        n.number = number.empty() ? nullptr : reinterpret_cast<ucs2_char*>(number.data());
        n.number_length = static_cast<std::uint8_t>(number.size());
    }
    Bytes Indication() const {
        std::uint8_t* m = cldr_kmf_alarm_ind_pack(CLDR_ALARM_IND, &n);
        Bytes b(m, m + CM_KMFMes_GetLength(m));
        CM_KMFMes_Free(m);
        return b;
    }
};

std::u16string Repeat(char16_t c, unsigned n) { return std::u16string(n, c); }

// ---- The alarm screen's texts ----

// ---- A calendar server of the test's (resource 0x13) ----

std::mutex g_lock;
ConnLayer g_cal{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::vector<Bytes> g_done;       // the 0x9A requests, whole
std::vector<void*> g_held;       // their senders, while held
std::vector<std::uint32_t> g_held_ids;
bool g_hold = false;

void CalReply(void* to, std::uint32_t id) {
    const Bytes r = {0, CLDR_ALARM_DONE_RESP, CLDR_STATUS_DONE, 0, static_cast<std::uint8_t>(id >> 24),
                     static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                     static_cast<std::uint8_t>(id)};
    std::uint8_t* out = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
    std::memcpy(out, r.data(), r.size());
    ConnLayer_SendResponse(to, &g_cal, out);
}

std::uint32_t Be32(const Bytes& b, unsigned at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

OocWord CalIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    if (b.size() < 8 || b[1] != CLDR_ALARM_DONE_REQ || !a1) return 0;
    bool hold;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_done.push_back(b);
        hold = g_hold;
        if (hold) g_held.push_back(ooc_as<void>(a1)), g_held_ids.push_back(Be32(b, 4));
    }
    if (!hold) CalReply(ooc_as<void>(a1), Be32(b, 4));
    return 0;
}
const OocEvent kCalEvents[] = {{CL_MESSAGE_IN, CalIn}, {0, nullptr}};
const OocClass kCalClass = {&kCalClass, &ConnLayer_Class, kCalEvents, 1, sizeof(ConnLayer), "AlarmTestCalendar"};

void CalCreate() {
    std::memset(static_cast<void*>(&g_cal), 0, sizeof g_cal);
    g_cal.cls = &kCalClass;
    g_cal.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_cal, kServerObject, CLDR_RESOURCE);
    CM_ComMgr_SetReady(&g_cal);
}

std::vector<Bytes> Done() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_done;
}
void Hold(bool hold) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = hold;
}
// Answers the held request `i` (in the UI task).
void Answer(unsigned i) {
    InUi([i] {
        void* to;
        std::uint32_t id;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            to = g_held.at(i);
            id = g_held_ids.at(i);
        }
        CalReply(to, id);
    });
}

void Indicate(const Bytes& b) {
    InUi([b] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        CM_ComMgr_SendIndWithResource(&g_cal, CLDR_RESOURCE, m);
    });
}

// ---- The time server of the note viewer (resource 0x19) ----

ConnLayer g_time{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

OocWord TimeIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const bool read = m && CM_KMFMes_GetLength(m) >= 2 && m[1] == TIME_GET_REQ;
    CM_KMFMes_Free(m);
    if (!read || !a1) return 0;
    const Bytes r = {0, TIME_GET_RESP, TIME_OK, 2, 1, 12, 1, 3, 0x07, 0xD3, 5, 20, 9, 30, 0, 0, 4, 4, 1, 0};
    std::uint8_t* out = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
    std::memcpy(out, r.data(), r.size());
    ConnLayer_SendResponse(ooc_as<void>(a1), &g_time, out);
    return 0;
}
const OocEvent kTimeEvents[] = {{CL_MESSAGE_IN, TimeIn}, {0, nullptr}};
const OocClass kTimeClass = {&kTimeClass, &ConnLayer_Class, kTimeEvents, 1, sizeof(ConnLayer), "AlarmTestTime"};

void TimeCreate() {
    std::memset(static_cast<void*>(&g_time), 0, sizeof g_time);
    g_time.cls = &kTimeClass;
    g_time.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_time, kTimeObject, TIME_RESOURCE);
    CM_ComMgr_SetReady(&g_time);
}

// ---- The phone ----

cldr_alarmApplication* App() { return cldr_alarm_current(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->state : 0xFF; });
    return s;
}

// The soft notification service in its normal screen state: it shows.
void ScreenUp() {
    InUi([] {
        rip_app_flags_set({27});
        Bytes b(2 + PANEL_SCREEN_AREAS, 0);
        b[1] = 0x54;
        b[27] = 1;
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, UI_SERVICE_SOFT_NOTIFICATIONS), &g_time,
                                PANEL_SERVER_RESOURCE, m);
    });
}

bool g_real_server = false;
void (*g_body)() = nullptr;

void Phone() {
    if (g_real_server) ASSERT_TRUE(pmm_started());
    InUi([] {
        TimeCreate();
        if (g_real_server) {
            cldr_client::Create(kClientObject);
            ASSERT_NE(cldr_test::ServerStartOnFakeTime(kServerObject, kServerTime), nullptr);
        } else {
            CalCreate();
        }
        ASSERT_TRUE(dial_double::Create());
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        const std::uint8_t clock[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
        EXPECT_EQ(time_format_setting_write(clock), 0);
        cldr_alarmApplication_start(CLDR_ALARM_OBJECT);
        ASSERT_NE(App(), nullptr);
        ooc_send0(App(), CL_START);
    });
    EXPECT_EQ(State(), CLDR_ALARM_S_IDLE);
    if (g_body) g_body();
    InUi([] {
        dial_double::Delete();
        srvtone_tunecontrol_delete();
        if (g_real_server) cldr_test::ServerStop();
    });
    if (g_real_server) pmm_stop();
}

void RunPhone(void (*body)(), bool real_server = false) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_done.clear();
        g_held.clear();
        g_held_ids.clear();
        g_hold = false;
    }
    cldr_client::Reset();
    dial_double::Reset();
    srvtone_tunecontrol_requests_reset();
    g_body = body;
    g_real_server = real_server;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi},     {kServerTime, ui_scenario::kUi},
                     {kClientObject, ui_scenario::kUi},     {CLDR_ALARM_OBJECT, ui_scenario::kUi},
                     {CLDR_ALARM_VIEWER_OBJECT, ui_scenario::kUi}};
    extras.ui_start = {{UI_SERVICE_SOFT_NOTIFICATIONS, 0, SoftNotifAppl_create}};
    if (real_server) {
        pmm_test_folder_anew();
        extras.before_groups = [] { pmm_init(); };
    }
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(Phone);
    g_body = nullptr;
}

// ---- What the phone shows ----

// The alarm screen as the soft notification service shows it.
void* ScreenPanel() {
    for (const SoftNotifQueued& q : SoftNotifAppl_queue())
        if (q.priority == CLDR_ALARM_NOTIF_PRIORITY && q.handle) return PanelServer_look_up(q.handle);
    return nullptr;
}

bool Shown() {
    bool shown = false;
    InUi([&] {
        CldrAlarmScreenView v{};
        shown = App() && App()->state == CLDR_ALARM_S_SHOWN && cldr_alarm_screen_view(ScreenPanel(), &v) && v.filled;
    });
    return shown;
}

CldrAlarmScreenView ScreenView() {
    CldrAlarmScreenView v{};
    InUi([&] { EXPECT_TRUE(cldr_alarm_screen_view(ScreenPanel(), &v)); });
    return v;
}

std::vector<Bytes> Tones(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& b : srvtone_tunecontrol_requests())
        if (b.size() >= 2 && b[1] == id) out.push_back(b);
    return out;
}

// The application's timer fired once it runs.
void FireTimer() {
    ASSERT_TRUE(SettleUntil([] {
        bool running = false;
        InUi([&] { running = App() && App()->timer_state == 4; });
        return running;
    }));
    InUi([] {
        CM_Timer_Stop(App()->timer);
        ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, 1, 0);
    });
}

// A late expiry of the application's timer.
void LateExpiry() {
    InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, 1, 0); });
}

void Key(std::uint16_t key) { dialog_test::Key(key); }

// The alarm of the note, shown: the phone's clock held meanwhile, so that
// the 180 ticks cannot run out while the phone idles between the rounds.
void ShowAlarm(const Note& n) {
    kt::ClockHold hold;
    Indicate(n.Indication());
    EXPECT_TRUE(SettleUntil(Shown));
}

bool StateIs(std::uint8_t s) {
    return SettleUntil([s] { return State() == s; });
}

void TextTable() {
    struct Case {
        const char* what;
        Note note;
        std::u16string text, time;
        std::uint32_t icon, call;
    };
    auto birthday = [](std::u16string s, std::uint16_t birth) {
        Note n(4, std::move(s));
        n.n.icon = 0x8000005C;
        n.n.birth_year = birth;
        n.n.start_hour = n.n.start_minute = 0xFF;
        return n;
    };
    auto todo = [](std::uint8_t priority) {
        Note n(0x40, u"Tax return");
        n.n.category = 1;
        n.n.priority = priority;
        return n;
    };
    auto call = [](std::u16string s, std::u16string number) { return Note(2, std::move(s), std::move(number)); };
    const std::u16string s160 = Repeat(u'a', 160), s170 = Repeat(u'b', 170), s159 = Repeat(u'c', 159),
                         s158 = Repeat(u'd', 158), s153 = Repeat(u'e', 153), s154 = Repeat(u'f', 154);
    const Case cases[] = {
        {"meeting", Note(1, u"Dentist"), u"Dentist", u"09:30", 0x8000005E, 0},
        {"meeting of 160", Note(1, s160), s160, u"09:30", 0x8000005E, 0},
        {"meeting of 170", Note(1, s170), s170.substr(0, 160), u"09:30", 0x8000005E, 0},
        {"call", call(u"Bob", u"0123"), u"Bob 0123", u"09:30", 0x8000005E, 1},
        {"call, empty number", call(u"Bob", u""), u"Bob ", u"09:30", 0x8000005E, 0},
        {"call of 160", call(s160, u"0123"), s160, u"09:30", 0x8000005E, 1},
        {"call of 159: the blank only", call(s159, u"0123"), s159 + u" ", u"09:30", 0x8000005E, 1},
        {"call of 158: one digit", call(s158, u"0123"), s158 + u" 0", u"09:30", 0x8000005E, 1},
        {"birthday", birthday(u"Anna", 1970), u"Anna 33", u"20.05.2003", 0x8000005C, 0},
        {"birthday, no birth year", birthday(u"Anna", 0xFFFF), u"Anna", u"", 0x8000005C, 0},
        {"birthday, 7 left", birthday(s153, 1970), s153 + u" 33", u"20.05.2003", 0x8000005C, 0},
        {"birthday, 6 left", birthday(s154, 1970), s154, u"20.05.2003", 0x8000005C, 0},
        {"birthday of this year", birthday(u"Kid", 2003), u"Kid 0", u"20.05.2003", 0x8000005C, 0},
        {"reminder note", Note(8, u"Gas"), u"Gas", u"20.05.2003", 0x8000005E, 0},
        {"to-do, high", todo(0x10), u"Tax return", u"20.05.2003", 0x80000090, 0},
        {"to-do, low", todo(0x30), u"Tax return", u"20.05.2003", 0x8000008F, 0},
        {"to-do, normal", todo(0x20), u"Tax return", u"20.05.2003", 0x80000091, 0},
    };
    for (const Case& c : cases) {
        const CldrAlarmTexts t = cldr_alarm_texts(c.note.n, TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT);
        EXPECT_EQ(t.text, c.text) << c.what;
        EXPECT_EQ(t.time_text, c.time) << c.what;
        EXPECT_EQ(t.icon, c.icon) << c.what;
        EXPECT_EQ(t.call, c.call) << c.what;
    }
}

// The rules of the text, the time or date and the icon, by note type: a
// subject of 160 characters or more shows its first 160 and nothing after
// it; the number and the age only take the room the subject left; a
// birthday without a birth year has neither age nor date; a to-do shows
// its date and its priority's icon.
TEST(CalendarAlarmTexts, TheTextTimeAndIconOfEachKindOfNote) {
    RunPhone([] { InUi(TextTable); });
}

// ---- The alarm with a calendar server of the test's ----

// Shown at once: no ringing panel, a late expiry does nothing; the screen
// rings; the stop key sends one acknowledgement with the note's id and the
// application waits for its answer before it is idle again.
TEST(CalendarAlarm, StopAcknowledgesOnceAndIdleOnlyAfterTheAnswer) {
    RunPhone([] {
        ScreenUp();
        Hold(true);
        Note n(1, u"Dentist");
        n.n.note_id = 0x01020304;
        std::uint32_t sound_ticks = 0;
        {
            // Held: the screen's sound timer read at the instant it started.
            kt::ClockHold hold;
            Indicate(n.Indication());
            ASSERT_TRUE(SettleUntil(Shown));
            InUi([&] {
                auto* t = static_cast<TimerWidget*>(
                    panel_child_by_id(static_cast<Panel*>(ScreenPanel()), CLDR_ALARM_W_TIMER));
                if (t && ooc_class_of(t) == &TimerWidget_Class.base && t->running)
                    sound_ticks = CM_Timer_Remaining(t->timer);
            });
        }
        EXPECT_EQ(sound_ticks, CLDR_ALARM_SOUND_MS / 5);
        EXPECT_EQ(U(ScreenView().text), u"Dentist");
        EXPECT_EQ(U(ScreenView().time_text), u"09:30");
        EXPECT_EQ(ScreenView().call, 0u);
        InUi([] {
            EXPECT_EQ(App()->timer_state, 0);
            EXPECT_EQ(App()->panel_state, SM_PANEL_NONE);
        });
        LateExpiry();
        EXPECT_EQ(State(), CLDR_ALARM_S_SHOWN);
        InUi([] { EXPECT_EQ(dialog_test::PanelOf(App()), nullptr) << "no ringing panel"; });
        const std::vector<Bytes> plays = Tones(0x01);
        ASSERT_EQ(plays.size(), 1u) << "the screen rings";
        EXPECT_EQ(plays[0][2] << 8 | plays[0][3], CLDR_ALARM_TONE);
        EXPECT_EQ(plays[0][4], CLDR_ALARM_TONE_BYTE);
        EXPECT_EQ(plays[0][8], 0xFF) << "the note's alarm option";
        // The screen's sound ends after its 60 seconds.
        InUi([] {
            auto* t = static_cast<TimerWidget*>(
                panel_child_by_id(static_cast<Panel*>(ScreenPanel()), CLDR_ALARM_W_TIMER));
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(ooc_class_of(t), &TimerWidget_Class.base);
            ASSERT_TRUE(t->running);
            CM_Timer_Stop(t->timer);
            ooc_send(t, CM_TIMER_EXPIRY, t->timer, 1, 0);
        });
        ASSERT_TRUE(SettleUntil([] { return Tones(0x04).size() == 1; }));
        EXPECT_EQ(State(), CLDR_ALARM_S_SHOWN) << "the screen stays";

        Key(0xE004);
        ASSERT_TRUE(SettleUntil([] { return Done().size() == 1; }));
        EXPECT_EQ(Done()[0], (Bytes{0, CLDR_ALARM_DONE_REQ, 0, 0, 1, 2, 3, 4}));
        EXPECT_EQ(State(), CLDR_ALARM_S_WAITING_SERVER);
        InUi([] { EXPECT_EQ(ScreenPanel(), nullptr) << "the screen is closed"; });
        Answer(0);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
        EXPECT_EQ(Done().size(), 1u);
        // A second alarm shown and stopped: what the first one left for
        // later alarms is there already, the second frees everything.
        const unsigned after_first = dialog_test::LiveBlocks();
        Hold(false);
        ShowAlarm(n);
        Key(0xE004);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
        EXPECT_EQ(Done().size(), 2u);
        EXPECT_EQ(dialog_test::LiveBlocks(), after_first) << "everything of the alarm freed";
        InUi([] {
            EXPECT_EQ(App()->note, nullptr);
            EXPECT_EQ(App()->attrs, nullptr);
            EXPECT_EQ(App()->request, nullptr);
            EXPECT_EQ(App()->stack.depth, 0);
        });
    });
}

// Not shown within the 180 ticks (the soft notifications are not up): the
// ringing panel opens and rings; a key on it closes it and the alarm waits
// for a choice; the screen, once it comes, takes Back as stop.
TEST(CalendarAlarm, TheRingingPanelWhileTheScreenIsNotShown) {
    RunPhone([] {
        Note n(1, u"Dentist");
        {
            // Held: the timer read at the instant it was started.
            kt::ClockHold hold;
            Indicate(n.Indication());
            ASSERT_TRUE(StateIs(CLDR_ALARM_S_SCREEN_REQUESTED));
            InUi([] { EXPECT_EQ(CM_Timer_Remaining(App()->timer), CLDR_ALARM_RING_DELAY_TICKS); });
        }
        EXPECT_TRUE(Tones(0x01).empty());
        FireTimer();
        ASSERT_TRUE(SettleUntil([] {
            bool open = false;
            InUi([&] { open = App()->panel_state == SM_PANEL_OPEN_REPLACEABLE && dialog_test::PanelOf(App()); });
            return open;
        }));
        EXPECT_EQ(State(), CLDR_ALARM_S_RINGING);
        ASSERT_EQ(Tones(0x01).size(), 1u) << "the ringing panel rings";
        EXPECT_EQ(Tones(0x01)[0][2] << 8 | Tones(0x01)[0][3], CLDR_ALARM_TONE);
        // Its sound ends after 60 seconds; the panel stays.
        InUi([] {
            auto* t = static_cast<TimerWidget*>(dialog_test::ChildOf(App(), CLDR_RINGING_W_TIMER));
            ASSERT_NE(t, nullptr);
            ASSERT_TRUE(t->running);
            CM_Timer_Stop(t->timer);
            ooc_send(t, CM_TIMER_EXPIRY, t->timer, 1, 0);
        });
        ASSERT_TRUE(SettleUntil([] { return Tones(0x04).size() == 1; }));
        EXPECT_EQ(State(), CLDR_ALARM_S_RINGING);
        Key('5');
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_SHOWN));
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = dialog_test::PanelOf(App()) == nullptr; });
            return gone;
        }));
        EXPECT_TRUE(Done().empty());
        ScreenUp();
        ASSERT_TRUE(SettleUntil(Shown));
        Key(0xE002);
        ASSERT_TRUE(SettleUntil([] { return Done().size() == 1; }));
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
    });
}

// An alarm option of 0: the ringing panel opens without a tone; the
// screen, once shown, closes it.
TEST(CalendarAlarm, ASilentNoteDoesNotRingOnTheRingingPanel) {
    RunPhone([] {
        Note n(1, u"Quiet");
        n.n.alarm_option = 0;
        Indicate(n.Indication());
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_SCREEN_REQUESTED));
        FireTimer();
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_RINGING));
        ASSERT_TRUE(SettleUntil([] {
            bool open = false;
            InUi([&] { open = App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
            return open;
        }));
        EXPECT_TRUE(Tones(0x01).empty());
        // The screen shown meanwhile closes the ringing panel.
        ScreenUp();
        ASSERT_TRUE(SettleUntil(Shown));
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = dialog_test::PanelOf(App()) == nullptr && App()->panel_state == SM_PANEL_NONE; });
            return gone;
        }));
        EXPECT_TRUE(Tones(0x01).size() == 1 && Tones(0x01)[0][8] == 0) << "the screen's tone without the option";
    });
}

// A call note: the send key dials the number and the alarm is then
// acknowledged; with an empty number nothing is dialled and the screen
// waits; a number longer than 48 characters is dialled cut.
TEST(CalendarAlarm, CallDialsTheNumberAndAnEmptyNumberOffersNoCall) {
    RunPhone([] {
        ScreenUp();
        Note empty(2, u"Bob");
        ShowAlarm(empty);
        EXPECT_EQ(ScreenView().call, 0u);
        Key(0xE005);
        EXPECT_EQ(State(), CLDR_ALARM_S_SHOWN);
        EXPECT_TRUE(dial_double::Requests().empty());
        EXPECT_TRUE(Done().empty());
        Key(0xE004);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
        ASSERT_EQ(Done().size(), 1u);

        Note call(2, u"Bob", u"+44123");
        call.n.note_id = 7;
        ShowAlarm(call);
        EXPECT_EQ(ScreenView().call, 1u);
        EXPECT_EQ(U(ScreenView().text), u"Bob +44123");
        Key(0xE005);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
        const std::vector<dial_double::Seen> dials = dial_double::Requests();
        ASSERT_EQ(dials.size(), 1u);
        EXPECT_EQ(dials[0].number, u"+44123");
        EXPECT_EQ(dials[0].call_kind, DIAL_CALL_KIND_VOICE);
        ASSERT_EQ(Done().size(), 2u);
        EXPECT_EQ(Be32(Done()[1], 4), 7u);

        // The number dialled is at most 48 characters long.
        for (unsigned length : {48u, 49u}) {
            Note longer(2, u"Bob", Repeat(u'5', length));
            ShowAlarm(longer);
            Key(0xE005);
            ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
            EXPECT_EQ(dial_double::Requests().back().number, Repeat(u'5', 48)) << length;
        }
        EXPECT_EQ(Done().size(), 4u);
    });
}

// The viewer's timer fired once it runs.
bool ViewerShown() {
    bool shown = false;
    InUi([&] {
        cldr_viewnoteApplication* v = cldr_viewnote_current();
        if (!v) return;
        if (v->timer_purpose != 0) {
            CM_Timer_Stop(v->timer);
            ooc_send(v, CM_TIMER_EXPIRY, v->timer, 1, 0);
        }
        shown = v->wait == NOTE_VIEW_WAIT_SHOWING && v->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return shown;
}

// View: the viewer shows the note with its date as the title; its end
// acknowledges the alarm. A viewer held by another application leaves the
// alarm screen with its choices; a later alarm ends the viewer.
TEST(CalendarAlarm, ViewShowsTheNoteAndAHeldViewerKeepsTheScreen) {
    RunPhone([] {
        ScreenUp();
        Note n(1, u"Dentist");
        n.n.note_id = 9;
        InUi([] { ASSERT_NE(cldr_viewnoteApplication_create(0, dialog_test::Caller()), nullptr); });
        ShowAlarm(n);
        Key(0xE003);
        ASSERT_TRUE(SettleUntil(Shown)) << "shown again";
        EXPECT_TRUE(Done().empty());
        InUi([] {
            EXPECT_EQ(App()->view, nullptr);
            ooc_send0(cldr_viewnote_current(), NOTE_VIEW_TERMINATE);
        });
        ASSERT_TRUE(SettleUntil([] {
            bool none = false;
            InUi([&] { none = cldr_viewnote_current() == nullptr; });
            return none;
        }));

        Key(0xE009);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_VIEWING));
        ASSERT_TRUE(SettleUntil(ViewerShown));
        InUi([] {
            cldr_viewnoteApplication* v = cldr_viewnote_current();
            EXPECT_EQ(v->note, App()->note);
            EXPECT_EQ(U(v->title), u"20.05.2003");
            EXPECT_EQ(v->has_extra, 0);
        });
        EXPECT_TRUE(Done().empty());
        Key(0xE004);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
        ASSERT_EQ(Done().size(), 1u);
        EXPECT_EQ(Be32(Done()[0], 4), 9u);
        InUi([] {
            EXPECT_EQ(cldr_viewnote_current(), nullptr);
            EXPECT_EQ(App()->view, nullptr);
            EXPECT_EQ(App()->viewer_result.result, NOTE_VIEW_BACK);
        });

        // A later alarm while the note is viewed: the viewer ends, the
        // viewed note is acknowledged and the later one shown.
        Note later(1, u"Later");
        later.n.note_id = 10;
        ShowAlarm(n);
        Key(0xE009);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_VIEWING));
        ASSERT_TRUE(SettleUntil(ViewerShown));
        ShowAlarm(later);
        ASSERT_TRUE(SettleUntil([] {
            bool none = false;
            InUi([&] { none = cldr_viewnote_current() == nullptr; });
            return none;
        }));
        ASSERT_EQ(Done().size(), 2u);
        EXPECT_EQ(Be32(Done()[1], 4), 9u);
        EXPECT_EQ(U(ScreenView().text), u"Later");
        Key(0xE004);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
        ASSERT_EQ(Done().size(), 3u);
        EXPECT_EQ(Be32(Done()[2], 4), 10u);
    });
}

// A later alarm while the earlier one is still shown acknowledges the
// earlier note at once and shows the later one; the earlier note's answer
// does not end the later alarm.
TEST(CalendarAlarm, ALaterAlarmAcknowledgesTheEarlierNote) {
    RunPhone([] {
        ScreenUp();
        Hold(true);
        Note first(1, u"First");
        first.n.note_id = 1;
        Note second(1, u"Second");
        second.n.note_id = 2;
        ShowAlarm(first);
        ShowAlarm(second);
        ASSERT_EQ(Done().size(), 1u);
        EXPECT_EQ(Be32(Done()[0], 4), 1u);
        EXPECT_EQ(U(ScreenView().text), u"Second");
        EXPECT_EQ(SoftNotifAppl_queue().size(), 1u) << "one alarm screen";
        Key(0xE004);
        ASSERT_TRUE(SettleUntil([] { return Done().size() == 2; }));
        EXPECT_EQ(Be32(Done()[1], 4), 2u);
        Answer(0);
        dialog_test::Settle();
        EXPECT_EQ(State(), CLDR_ALARM_S_WAITING_SERVER) << "the earlier note's answer";
        Answer(1);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));

        // While waiting for the server: the next alarm is shown, and the
        // pending answer is the earlier note's.
        ShowAlarm(first);
        Key(0xE004);
        ASSERT_TRUE(SettleUntil([] { return Done().size() == 3; }));
        ShowAlarm(second);
        EXPECT_EQ(Done().size(), 3u) << "already acknowledged";
        Answer(2);
        dialog_test::Settle();
        EXPECT_EQ(State(), CLDR_ALARM_S_SHOWN);
        Key(0xE004);
        ASSERT_TRUE(SettleUntil([] { return Done().size() == 4; }));
        Answer(3);
        ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
    });
}

// A short alarm indication is dropped.
TEST(CalendarAlarm, AShortIndicationIsDropped) {
    RunPhone([] {
        ScreenUp();
        Note n(1, u"Dentist");
        Bytes b = n.Indication();
        b.resize(CLDR_NOTE_FIXED - 1);
        Indicate(b);
        dialog_test::Settle();
        EXPECT_EQ(State(), CLDR_ALARM_S_IDLE);
        EXPECT_TRUE(SoftNotifAppl_queue().empty());
        b = n.Indication();
        b.resize(CLDR_NOTE_FIXED);
        Indicate(b);  // the subject's length claims more than the message holds
        dialog_test::Settle();
        EXPECT_EQ(State(), CLDR_ALARM_S_IDLE);
        ShowAlarm(n);
    });
}

// ---- With the real calendar server ----

Bytes Pack(std::uint8_t* m) {
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// A weekly meeting with its alarm at its start, written through the server.
std::uint32_t WriteWeeklyMeeting() {
    cldr_client::Clear();
    InUi([] { cldr_client::Send({0, CLDR_NOTE_ID_REQ, 0, 0}); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_ID_RESP).empty(); }));
    const Bytes idr = cldr_client::Id(CLDR_NOTE_ID_RESP)[0];
    std::u16string subject = u"Team meeting";
    CldrNote n{};
    n.message = CLDR_NOTE_WRITE_REQ;
    n.note_id = Be32(idr, 4);
    n.type = 1;
    n.alarm_lead = 0;
    n.alarm_option = 1;
    n.start_year = n.end_year = 2003;
    n.start_month = n.end_month = 5;
    n.start_day = n.end_day = 20;
    n.start_hour = 9, n.start_minute = 30;
    n.end_hour = 10, n.end_minute = 0;
    n.repeat = 168;
    n.birth_year = CLDR_BIRTH_YEAR_NONE;
    n.priority = 0x20;
    n.subject = reinterpret_cast<ucs2_char*>(subject.data());
    n.subject_length = static_cast<std::uint16_t>(subject.size());
    const Bytes request = Pack(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n));
    cldr_client::Clear();
    InUi([&] { cldr_client::Send(request); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_WRITE_RESP).empty(); }));
    const Bytes w = cldr_client::Id(CLDR_NOTE_WRITE_RESP)[0];
    EXPECT_EQ(w[2], CLDR_STATUS_DONE);
    return Be32(w, 4);
}

bool Holds(const Bytes& b, const Bytes& part) {
    return std::search(b.begin(), b.end(), part.begin(), part.end()) != b.end();
}

// A weekly meeting's alarm from the calendar server: the ringing panel
// while the screen is not up, the alarm screen (golden pictures of both),
// stop acknowledges it and the server sets the note's next alarm, a week
// later, at the time server.
TEST(CalendarAlarm, TheCalendarServersAlarmRingsAndTheNextOneIsSet) {
    RunPhone(
        [] {
            cldr_fake_time::Set({2003, 5, 20, 8, 0, 0, 0});
            InUi([] { cldr_client::Indicate(0x15, {0, 0xC0, 1, 4}); });  // alarm delivery armed
            const std::uint32_t id = WriteWeeklyMeeting();
            ASSERT_NE(id, 0u);
            cldr_client::Clear();
            cldr_fake_time::Set({2003, 5, 20, 9, 30, 5, 0});
            InUi([] { cldr_fake_time::AlarmExpire({2003, 5, 20, 9, 30, 0, 0}); });
            ASSERT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_ALARM_IND).empty(); }));
            ASSERT_TRUE(StateIs(CLDR_ALARM_S_SCREEN_REQUESTED));
            InUi([id] {
                ASSERT_NE(App()->note, nullptr);
                EXPECT_EQ(App()->note->note_id, id);
            });
            FireTimer();
            ASSERT_TRUE(SettleUntil([] {
                bool open = false;
                InUi([&] { open = App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
                return open;
            }));
            dialog_test::Settle();
            EXPECT_TRUE(golden::MatchesGolden("cldr_alarm_ringing", gdi_lcd_disp));
            Key('1');
            ASSERT_TRUE(StateIs(CLDR_ALARM_S_SHOWN));
            ScreenUp();
            ASSERT_TRUE(SettleUntil(Shown));
            dialog_test::Settle();
            EXPECT_EQ(U(ScreenView().text), u"Team meeting");
            EXPECT_EQ(U(ScreenView().time_text), u"09:30");
            EXPECT_TRUE(golden::MatchesGolden("cldr_alarm_meeting", gdi_lcd_disp));

            const std::size_t sets = cldr_fake_time::Requests(TIME_ALARM_SET_REQ).size();
            Key(0xE004);
            ASSERT_TRUE(StateIs(CLDR_ALARM_S_IDLE));
            ASSERT_TRUE(SettleUntil([sets] { return cldr_fake_time::Requests(TIME_ALARM_SET_REQ).size() > sets; }));
            const Bytes next = cldr_fake_time::Requests(TIME_ALARM_SET_REQ).back();
            EXPECT_TRUE(Holds(next, {0x07, 0xD3, 5, 27, 9, 30})) << "a week later";
        },
        true);
}

}  // namespace
