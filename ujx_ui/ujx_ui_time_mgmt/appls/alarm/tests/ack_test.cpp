// The alarm clock and its ringing and snooze screen on a running UI task:
// a scripted time server (resource 0x19) and terminal control server
// (0x15), a call server (0x01) that only sends its call-state indication,
// and a menu server (0x18) that records what it is told, all in the UI
// task; the real multipart editor, confirmation query, date and time
// delegate and emergency call delegate; notes, indicators and soft
// notifications seen at the recording services. Timers are fired by the
// test as their expiry; the clock moves only through the time server's
// messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SettingsItems.h"
#include "StandinServer.h"
#include "ack_set.h"
#include "ack_snz.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "confq_deleg.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "emerg_deleg.h"
#include "gdi.h"
#include "gen_app.h"
#include "golden.h"
#include "indicator_app.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "panel_app.h"
#include "panel_server.h"
#include "rtc_deleg.h"
#include "service_recorder.h"
#include "srvms.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace ack_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kTimeObject = 0x1D, kMtcObject = 0x28, kCallObject = 0x46, kMenuObject = 0x3F;
constexpr std::uint8_t kTimeResource = 0x19, kMtcResource = 0x15, kCallResource = 0x01, kMenuResource = 0x18;
constexpr std::uint16_t kKeyAccept = 0xE003, kKeySoft = 0xE004;

// ---- The scripted servers ----

struct Script {
    bool clock_set = true;
    std::uint8_t mtc_state = 1;
    bool expired = false;  // the expired-alarm reply carries an alarm
    std::uint8_t expired_hour = 7, expired_minute = 0;
    std::uint8_t alarm_hour = 7, alarm_minute = 0;  // the settings reply's alarm time
    std::uint16_t alarm_state = 2;
    std::uint8_t snooze_hour = 7, snooze_minute = 10;  // its pending snooze (state 3)
    std::uint8_t set_status = 1, off_status = 1;
    bool hold_subscription = false;
    // The settings reply cut after this many bytes, or with a sub-block of
    // an unknown type before the alarm state (0: whole and well formed).
    std::size_t settings_cut = 0;
    bool settings_unknown_type = false;
};
Script g_script;
StandinServer g_time, g_mtc, g_call, g_menu;
// Every request the servers got, in order: {resource, the bytes}.
struct Got {
    std::uint8_t resource;
    Bytes bytes;
};
std::vector<Got> g_got;
void* g_held_sender = nullptr;

void Answer(StandinServer* s, void* sender, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    standin_server_answer(s, sender, m);
}

std::uint16_t TimeHandle(StandinServer* s, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    g_got.push_back({kTimeResource, Bytes(p, p + n)});
    const Script& c = g_script;
    const std::uint8_t t = p[0];
    switch (static_cast<std::uint8_t>(key)) {
    case 0x0A:
        Answer(s, sender, {t, 0x0B, 1, 2, 1, 12, 1, static_cast<std::uint8_t>(c.clock_set ? 3 : 6), 0x07, 0xD3, 5, 17,
                           10, 0, 0, 0, 4, 4, static_cast<std::uint8_t>(c.clock_set ? 1 : 0), 0});
        break;
    case 0x2B:
        if (c.expired)
            Answer(s, sender, {t, 0x2C, 1, 1, 1, 12, 2, 1, 0, 0, 0, 0, c.expired_hour, c.expired_minute, 0, 0});
        else
            Answer(s, sender, {t, 0x2C, 6, 0});
        break;
    case 0x1F: {
        Bytes b = {t, 0x20, 1, 3, 5, 8, 1, 0, 0, 2, 0, 2, 5, 8, 4, 0, 0, 1, static_cast<std::uint8_t>(c.alarm_state >> 8),
                   static_cast<std::uint8_t>(c.alarm_state)};
        const Bytes alarm = {1, 12, 2, 1, 0, 0, 0, 0, c.alarm_hour, c.alarm_minute, 0, 0};
        b.insert(b.end(), alarm.begin(), alarm.end());
        if (c.alarm_state == 3) {
            const Bytes snooze = {1, 12, 3, 1, 0, 0, 0, 0, c.snooze_hour, c.snooze_minute, 0, 0};
            b.insert(b.end(), snooze.begin(), snooze.end());
            b[3] = 4;
        }
        if (c.settings_unknown_type) b[12] = 9;
        if (c.settings_cut) b.resize(c.settings_cut);
        Answer(s, sender, b);
        break;
    }
    case 0x0C:
        if (c.hold_subscription) g_held_sender = sender;
        else Answer(s, sender, {t, 0x0D, 1, 0});
        break;
    case 0x11: Answer(s, sender, {t, 0x12, c.set_status, 0}); break;
    case 0x1B: Answer(s, sender, {t, 0x1C, c.off_status, 0}); break;
    default: break;
    }
    return 0;
}

std::uint16_t MtcHandle(StandinServer* s, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    g_got.push_back({kMtcResource, Bytes(p, p + n)});
    // As the terminal control server: a request is four bytes; any other
    // length is answered as not identified.
    if (n != 4) Answer(s, sender, {p[0], 0xF0, 0x01, p[1], 0, 0, 0, 0});
    else if (p[1] == 0x02) Answer(s, sender, {p[0], 0x65, g_script.mtc_state, g_script.mtc_state});
    else if (p[1] == 0x03) Answer(s, sender, {p[0], 0x66, 0, 0});
    else if (p[1] == 0x04) Answer(s, sender, {p[0], 0x67, 0, 0});
    return 0;
}

std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    g_got.push_back({kMenuResource, Bytes(p, p + n)});
    return 0;
}

std::vector<Bytes> Got(std::uint8_t resource, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const auto& g : g_got)
        if (g.resource == resource && g.bytes.size() >= 2 && g.bytes[1] == id) out.push_back(g.bytes);
    return out;
}
std::size_t IndexOf(std::uint8_t resource, std::uint8_t id, std::size_t nth = 0) {
    for (std::size_t i = 0; i < g_got.size(); ++i)
        if (g_got[i].resource == resource && g_got[i].bytes.size() >= 2 && g_got[i].bytes[1] == id && nth-- == 0)
            return i;
    return g_got.size();
}

void ReleaseSubscription() {
    InUi([] {
        void* s = g_held_sender;
        g_held_sender = nullptr;
        g_script.hold_subscription = false;
        if (s) Answer(&g_time, s, {0, 0x0D, 1, 0});
    });
}

void Indicate(StandinServer* s, const Bytes& bytes) {
    InUi([s, bytes] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        CM_ComMgr_SendInd(s, m);
    });
}
// The alarm clock's alarm (clock byte 2) or a snooze (3) expired.
void Expire(std::uint8_t hour, std::uint8_t minute, std::uint8_t clock = 2) {
    Indicate(&g_time, {1, 0x16, 0, 1, 1, 12, clock, 1, 0, 0, 0, 0, hour, minute, 0, 0});
}
void TimeInd(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
    Indicate(&g_time, {1, 0x0F, 0, 2, 1, 12, 1, 3, 0x07, 0xD3, 5, 17, hour, minute, second, 0, 4, 4, 1, 0});
}
void CallState(bool active) { Indicate(&g_call, {0, 0x0C, static_cast<std::uint8_t>(active ? 1 : 0)}); }
void AlarmStateInd(std::uint16_t from, std::uint16_t to) {
    Indicate(&g_time, {1, 0x09, 0, 1, 5, 8, 4, 0, static_cast<std::uint8_t>(from >> 8), static_cast<std::uint8_t>(from),
                       static_cast<std::uint8_t>(to >> 8), static_cast<std::uint8_t>(to)});
}

// ---- The screen as its owner sees it ----

std::vector<std::uint8_t> g_outcomes;
void Listen() {
    g_outcomes.clear();
    OnResult([](const Result& r) {
        if (r.event == ACK_SNZ_REPORT) g_outcomes.push_back(ooc_as<const AckSnzReport>(r.a1)->outcome);
    });
}

ack_snzApplication* Snz() { return ack_snz_current(); }
std::uint8_t SnzState() {
    std::uint8_t s = 0xFF;
    InUi([&s] { s = Snz() ? Snz()->g.state : 0xFF; });
    return s;
}
bool SnzIn(std::uint8_t state) {
    return SettleUntil([state] { return Snz() && Snz()->g.state == state; });
}
bool SnzGone() { return SettleUntil([] { return Snz() == nullptr; }); }
bool PanelShown(std::uint8_t kind) {
    return SettleUntil([kind] {
        return Snz() && Snz()->panel_kind == kind && Snz()->g.panel_state == SM_PANEL_OPEN_RELEASABLE &&
               PanelOf(Snz()) != nullptr;
    });
}
bool NoPanel() {
    return SettleUntil([] { return Snz() && Snz()->g.panel_state == SM_PANEL_NONE; });
}
void Notify(std::uint16_t code, OocWord value = 0) {
    InUi([code, value] { ooc_send(Snz(), PANELAPP_NOTIFIED, code, value, 0); });
}
// The notification in use reported on the display.
void Shown() {
    InUi([] { ooc_send(Snz(), PANELAPP_NOTIFIED, ACK_SN_SHOWN, ooc_ptr(Snz()->layout), 0); });
}
// The screen's running timer fired, after checking what it waits for.
void FireSnzTimer(std::uint8_t purpose) {
    InUi([purpose] {
        ASSERT_EQ(Snz()->g.timer_purpose, purpose);
        CM_Timer_Stop(Snz()->g.timer);
        ooc_send(Snz(), CM_TIMER_EXPIRY, Snz()->g.timer, 1, 0);
    });
}

void StartSnz(std::uint32_t mode, std::uint8_t hour, std::uint8_t minute, std::uint32_t start_mode = 0) {
    InUi([=] {
        void* s = ack_snzApplication_create(0, Caller());
        ASSERT_NE(s, nullptr);
        AckSnzStart r{mode, hour, minute, 0, 0, start_mode};
        ooc_send1(s, ACK_SNZ_START, ooc_ptr(&r));
        std::memset(&r, 0xEE, sizeof r);
    });
}
// Ringing with notification A on the display and the ringing panel of kind 2.
void Ringing(std::uint8_t hour, std::uint8_t minute) {
    StartSnz(ACK_MODE_RING, hour, minute);
    ASSERT_TRUE(SnzIn(ACK_SNZ_W_NOTIF_FIRST));
    Shown();
    ASSERT_TRUE(PanelShown(ACK_PANEL_RINGING));
    EXPECT_EQ(SnzState(), ACK_SNZ_W_RINGING);
}

Bytes SnoozeRequest(std::uint8_t clock, std::uint8_t h, std::uint8_t m) {
    return {0, 0x11, 0, 1, 1, 12, clock, 1, 0, 0, 0, 0, h, m, 0, 0};
}

void Fresh() {
    Listen();
    service_recorder::reset();
    g_script = Script{};
    g_got.clear();
    InUi([] {
        settings_items_clear_for_test();
        const std::uint8_t setting[3] = {2, 0, 0};
        ASSERT_EQ(time_format_setting_write(setting), 0);
    });
}

void NoneLeft() {
    EXPECT_TRUE(SnzGone());
    EXPECT_EQ(GenApp_LiveCount(), 0u);
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
}

// ---- The ringing and snooze screen ----

// Snoozes from the ringing panel: the request is 600 s after the minute
// shown, wrapping at midnight without a date; select snoozes with clock
// byte 6, the end key (and a dismissed notification) with 7.
void SnoozeTimes() {
    struct Case {
        const char* name;
        std::uint8_t hour, minute;
        bool tick;                      // a time indication with seconds before the snooze
        std::uint8_t tick_minute, tick_second;
        std::uint16_t code;             // the panel's notification
        std::uint8_t clock;
        std::uint8_t want_hour, want_minute;
    };
    const Case cases[] = {
        {"23:55 arms 00:05 of the next day", 23, 55, false, 0, 0, ACK_NTF_SNOOZE, 6, 0, 5},
        {"23:50 arms 00:00", 23, 50, false, 0, 0, ACK_NTF_SNOOZE, 6, 0, 0},
        {"23:49 arms 23:59", 23, 49, false, 0, 0, ACK_NTF_SNOOZE, 6, 23, 59},
        {"07:00 by the end key: clock byte 7", 7, 0, false, 0, 0, ACK_NTF_END, 7, 7, 10},
        {"the time shown follows the clock; its seconds are not armed", 7, 0, true, 3, 41, ACK_NTF_SNOOZE, 6, 7, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Ringing(c.hour, c.minute);
        if (c.tick) {
            TimeInd(c.hour, c.tick_minute, c.tick_second);
            EXPECT_TRUE(SettleUntil([&c] { return Snz()->work_minute == c.tick_minute; }));
        }
        Notify(c.code);
        ASSERT_TRUE(PanelShown(ACK_PANEL_SNOOZE));
        const auto requests = Got(kTimeResource, 0x11);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], SnoozeRequest(c.clock, c.want_hour, c.want_minute));
        // Subscribed for the ringing, unsubscribed before the snooze.
        const auto subs = Got(kTimeResource, 0x0C);
        ASSERT_EQ(subs.size(), 2u);
        EXPECT_EQ(subs[0], (Bytes{0, 0x0C, 2, 1}));
        EXPECT_EQ(subs[1], (Bytes{0, 0x0C, 2, 2}));
        EXPECT_LT(IndexOf(kTimeResource, 0x0C, 1), IndexOf(kTimeResource, 0x11));
        EXPECT_EQ(Snz()->layout, nullptr) << "the notification is gone";
        InUi([] { ooc_send0(Snz(), ACK_SNZ_STOP); });
        ASSERT_TRUE(SnzGone());
        EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_SNOOZE_ENDED}));
        NoneLeft();
    }
}

// Repeated snoozes: each new expiry in the snooze screen rings again with
// the time it carries, and each snooze is 600 s after it.
void RepeatedSnoozes() {
    Fresh();
    Ringing(6, 50);
    Notify(ACK_NTF_SNOOZE);
    ASSERT_TRUE(PanelShown(ACK_PANEL_SNOOZE));
    std::uint8_t minute = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Expire(7, minute, 3);
        ASSERT_TRUE(SnzIn(ACK_SNZ_W_NOTIF_FIRST));
        EXPECT_EQ(Snz()->work_minute, minute);
        Shown();
        ASSERT_TRUE(PanelShown(ACK_PANEL_RINGING));
        Notify(ACK_NTF_SNOOZE);
        ASSERT_TRUE(PanelShown(ACK_PANEL_SNOOZE));
        const auto requests = Got(kTimeResource, 0x11);
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(round + 2));
        EXPECT_EQ(requests.back(), SnoozeRequest(6, 7, static_cast<std::uint8_t>(minute + 10)));
        minute = static_cast<std::uint8_t>(minute + 10);
    }
    EXPECT_TRUE(g_outcomes.empty());
    // Off from the snooze screen: the pending snooze cleared, outcome 1.
    Notify(ACK_NTF_OFF);
    ASSERT_TRUE(SnzGone());
    const auto off = Got(kTimeResource, 0x1B);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0], (Bytes{0, 0x1B, 0, 1, 1, 12, 3, 1, 0, 0, 0, 0, 7, 40, 0, 0}));
    EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_SNOOZE_ENDED}));
    NoneLeft();
}

// A call closes the ringing panel and keeps a notification; when no call is
// active after the 60-second check the ringing notification and then the
// ringing panel come back.
void CallClosesTheRingingPanel() {
    Fresh();
    Ringing(7, 0);
    CallState(true);
    ASSERT_TRUE(NoPanel());
    EXPECT_EQ(SnzState(), ACK_SNZ_W_NOTIF);
    EXPECT_EQ(Snz()->layout, ack_snz_layout_a());
    // The notification on the display during the call: the compact one.
    Shown();
    EXPECT_EQ(SnzState(), ACK_SNZ_W_NOTIF_SHORT);
    EXPECT_EQ(Snz()->layout, ack_snz_layout_b());
    Shown();
    EXPECT_EQ(SnzState(), ACK_SNZ_W_NOTIF_LONG);
    // A minute on with the call still going: another minute.
    FireSnzTimer(ACK_TIMER_MINUTE);
    EXPECT_EQ(SnzState(), ACK_SNZ_W_NOTIF_LONG);
    EXPECT_EQ(Snz()->layout, ack_snz_layout_b());
    // The call is over; the next check brings notification A back.
    CallState(false);
    EXPECT_TRUE(SettleUntil([] { return Snz()->call_active == 0; }));
    FireSnzTimer(ACK_TIMER_MINUTE);
    EXPECT_EQ(SnzState(), ACK_SNZ_W_NOTIF_SHORT);
    EXPECT_EQ(Snz()->layout, ack_snz_layout_a());
    Shown();
    ASSERT_TRUE(PanelShown(ACK_PANEL_RINGING));
    EXPECT_TRUE(Got(kTimeResource, 0x11).empty()) << "no snooze";
    // A soft notification code for another notification counts for nothing.
    Notify(ACK_SN_ACCEPTED, ooc_ptr(ack_snz_layout_b()));
    EXPECT_EQ(SnzState(), ACK_SNZ_W_RINGING);
    Notify(ACK_NTF_STOP);
    ASSERT_TRUE(SnzGone());
    EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_STOPPED}));
    NoneLeft();
}

// The notification shown but not reported within 180 ticks: the ringing
// panel of kind 4, which a key closes (the notification stays).
void PanelKindFour() {
    Fresh();
    StartSnz(ACK_MODE_RING, 7, 0);
    ASSERT_TRUE(SnzIn(ACK_SNZ_W_NOTIF_FIRST));
    FireSnzTimer(ACK_TIMER_FIRST);
    ASSERT_TRUE(PanelShown(ACK_PANEL_RINGING_4));
    EXPECT_TRUE(golden::MatchesGolden("ack_ringing", gdi_lcd_disp));
    Key(kKeySoft);  // the stop button: closes a kind-4 panel
    ASSERT_TRUE(NoPanel());
    EXPECT_EQ(SnzState(), ACK_SNZ_W_NOTIF);
    InUi([] { ooc_send0(Snz(), ACK_SNZ_STOP); });
    ASSERT_TRUE(SnzGone());
    EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_STOPPED}));
    NoneLeft();
}

// Stops: before the start record (outcome 2), during the subscription
// (acted on at its reply), from the panel's keys and the notification.
void Stops() {
    Fresh();
    InUi([] {
        void* s = ack_snzApplication_create(0, Caller());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(ack_snzApplication_create(0, Caller()), nullptr) << "one at a time";
        ooc_send0(s, ACK_SNZ_STOP);
    });
    ASSERT_TRUE(SnzGone());
    EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_NOT_STARTED}));
    EXPECT_TRUE(g_got.empty()) << "nothing asked of the time server";
    NoneLeft();

    Fresh();
    g_script.hold_subscription = true;
    StartSnz(ACK_MODE_RING, 7, 0);
    ASSERT_TRUE(SnzIn(ACK_SNZ_W_SUBSCRIBE));
    InUi([] { ooc_send0(Snz(), ACK_SNZ_STOP); });
    EXPECT_EQ(SnzState(), ACK_SNZ_W_SUBSCRIBE);
    EXPECT_TRUE(g_outcomes.empty());
    ReleaseSubscription();
    ASSERT_TRUE(SnzGone());
    EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_STOPPED}));
    EXPECT_EQ(Got(kTimeResource, 0x0C).size(), 2u) << "subscribed, then unsubscribed";
    EXPECT_TRUE(service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS).empty()) << "no notification shown";
    NoneLeft();

    for (std::uint16_t code : {std::uint16_t{ACK_NTF_STOP}, std::uint16_t{ACK_SN_DISMISSED_A}, std::uint16_t{ACK_SN_ACCEPTED}}) {
        SCOPED_TRACE(code);
        Fresh();
        Ringing(7, 0);
        const bool soft = code < 100;
        InUi([code, soft] { ooc_send(Snz(), PANELAPP_NOTIFIED, code, soft ? ooc_ptr(Snz()->layout) : 0, 0); });
        ASSERT_TRUE(SnzGone());
        EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_STOPPED}));
        EXPECT_TRUE(Got(kTimeResource, 0x11).empty());
        NoneLeft();
    }
}

// A snooze pending at start-up opens the snooze screen without a request;
// alarm off from it clears the snooze and ends the screen.
void PendingSnooze() {
    Fresh();
    StartSnz(ACK_MODE_SNOOZE, 7, 10);
    ASSERT_TRUE(PanelShown(ACK_PANEL_SNOOZE));
    EXPECT_TRUE(g_got.empty()) << "nothing asked of the time server";
    EXPECT_TRUE(golden::MatchesGolden("ack_snooze", gdi_lcd_disp));
    Key(kKeySoft);  // off
    ASSERT_TRUE(SnzGone());
    const auto off = Got(kTimeResource, 0x1B);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0], (Bytes{0, 0x1B, 0, 1, 1, 12, 3, 1, 0, 0, 0, 0, 7, 10, 0, 0}));
    EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_SNOOZE_ENDED}));
    NoneLeft();
}

// A refused snooze, and a snooze while the phone was started by the alarm:
// the screen ends with outcome 1 at the reply.
void SnoozeEnds() {
    struct Case {
        const char* name;
        std::uint8_t status;
        std::uint32_t start_mode;
    };
    const Case cases[] = {{"refused", 4, ACK_START_NORMAL},
                          {"started by the alarm", 1, ACK_START_BY_ALARM},
                          {"other start", 1, ACK_START_OTHER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        g_script.set_status = c.status;
        StartSnz(ACK_MODE_RING, 7, 0, c.start_mode);
        ASSERT_TRUE(SnzIn(ACK_SNZ_W_NOTIF_FIRST));
        Shown();
        ASSERT_TRUE(PanelShown(ACK_PANEL_RINGING));
        Notify(ACK_NTF_SNOOZE);
        ASSERT_TRUE(SnzGone());
        EXPECT_EQ(Got(kTimeResource, 0x11).size(), 1u);
        EXPECT_TRUE(Got(kTimeResource, 0x1B).empty()) << "the snooze stays set";
        EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_SNOOZE_ENDED}));
        NoneLeft();
    }
}

// The emergency call from the snooze screen: once set up, the snooze is
// switched off and the screen waits for the delegate's end.
void EmergencyCall() {
    Fresh();
    StartSnz(ACK_MODE_SNOOZE, 7, 10);
    ASSERT_TRUE(PanelShown(ACK_PANEL_SNOOZE));
    Key(kKeyAccept);  // the emergency call
    ASSERT_TRUE(SettleUntil([] { return Snz()->emergency_running && ujx2_ui_emerg_deleg_current() != nullptr; }));
    InUi([] { ooc_send(Snz(), EmergDeleg_CallStatus, EMERG_STATUS_SET_UP, 0, 0); });
    ASSERT_TRUE(SnzIn(ACK_SNZ_W_EMERGENCY));
    EXPECT_EQ(Got(kTimeResource, 0x1B).size(), 1u);
    EXPECT_TRUE(g_outcomes.empty());
    // The call released: the delegate ends and says so.
    InUi([] {
        ooc_send0(ujx2_ui_emerg_deleg_current(), ujx2_ui_emerg_deleg_Kill);
        ooc_send(Snz(), EmergDeleg_CallStatus, EMERG_STATUS_RELEASED, 0, 0);
    });
    ASSERT_TRUE(SnzGone());
    EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_SNOOZE_ENDED}));
    EXPECT_TRUE(SettleUntil([] { return ujx2_ui_emerg_deleg_current() == nullptr; }));
    NoneLeft();

    // A delegate that ended without a call keeps the snooze screen; off
    // then ends it at once after the reply.
    Fresh();
    StartSnz(ACK_MODE_SNOOZE, 7, 10);
    ASSERT_TRUE(PanelShown(ACK_PANEL_SNOOZE));
    Key(kKeyAccept);
    ASSERT_TRUE(SettleUntil([] { return ujx2_ui_emerg_deleg_current() != nullptr; }));
    InUi([] {
        ooc_send0(ujx2_ui_emerg_deleg_current(), ujx2_ui_emerg_deleg_Kill);
        ooc_send(Snz(), EmergDeleg_CallStatus, EMERG_STATUS_TERMINATED, 0, 0);
    });
    EXPECT_EQ(SnzState(), ACK_SNZ_W_SNOOZING);
    Notify(ACK_NTF_OFF);
    ASSERT_TRUE(SnzGone());
    EXPECT_EQ(g_outcomes, (std::vector<std::uint8_t>{ACK_OUTCOME_SNOOZE_ENDED}));
    NoneLeft();
}

// ---- The alarm clock ----

ack_setApplication* Set() { return ack_set_instance(); }
bool SetIn(std::uint8_t state) {
    return SettleUntil([state] { return Set() && Set()->g.state == state; });
}

// The alarm clock made and started as the start table does.
void StartClock() {
    InUi([] {
        ack_setApplication_create(ACK_SET_OBJECT);
        ooc_send0(Set(), CL_START);
    });
}

// The alarm indicator as the indicator service was last told: 1 on, 0 off,
// -1 never.
int IndicatorSeen() {
    int state = -1;
    const auto* d = indicator_descriptor(ACK_INDICATOR_ID);
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
        if (m.id != 0x50 || m.a1 != ooc_ptr(d)) continue;
        const int code = m.code[0] | m.code[1];  // 1 on, 3 off
        if (code == 1) state = 1;
        else if (code == 3) state = 0;
    }
    return state;
}

// The notes shown: {error note, text id}.
struct NoteSeen {
    bool error;
    std::uint16_t text;
};
std::vector<NoteSeen> Notes() {
    std::vector<NoteSeen> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (m.a2 == 0) continue;
        const auto* w = reinterpret_cast<const AttrWord*>(m.a2);
        out.push_back({w[0] == 5, static_cast<std::uint16_t>(reinterpret_cast<const ucs2_char*>(w[2]) - TEXT_ID(0))});
    }
    return out;
}

// The menu server's dynamic-text messages: {item, text (or "<none>")}.
std::vector<std::pair<std::uint16_t, std::u16string>> Texts() {
    std::vector<std::pair<std::uint16_t, std::u16string>> out;
    for (const Bytes& b : Got(kMenuResource, 0x83)) {
        MENU_ITEM_VALUE_REQ r;
        std::memcpy(&r, b.data(), sizeof r);
        const auto* t = reinterpret_cast<const char16_t*>(r.value);
        out.push_back({static_cast<std::uint16_t>(r.item[0] << 8 | r.item[1]), t ? std::u16string(t) : u"<none>"});
    }
    return out;
}
std::vector<std::uint16_t> Notified() {
    std::vector<std::uint16_t> out;
    for (const Bytes& b : Got(kMenuResource, 0x04)) out.push_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]));
    return out;
}

void Menu(std::uint8_t msg, std::uint16_t item, std::uint8_t action, std::uint8_t flag = 0) {
    InUi([=] {
        std::uint8_t* m = CM_KMFMes_Alloc(6);
        const std::uint8_t b[] = {0, msg, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), action,
                                  flag};
        std::memcpy(m, b, sizeof b);
        standin_server_answer(&g_menu, Set(), m);
    });
}
void TextRequest(std::uint16_t item) { Menu(0x02, item, 0, 4); }
void Select(std::uint16_t item) { Menu(0x00, item, 3); }

DialogFrame* Editor() { return Set() ? static_cast<DialogFrame*>(Set()->editor) : nullptr; }
bool EditorShown() {
    return SettleUntil([] {
        return Set()->g.state == ACK_SET_W_EDITOR && Editor() && Editor()->state == 2 &&
               Editor()->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
}
void Type(const char16_t* text) {
    InUi([text] { ooc_send(Editor(), PANELAPP_NOTIFIED, 163, 0, ooc_ptr(text)); });
}
void EndNote(bool ran_its_course) {
    InUi([ran_its_course] { ooc_send(Set(), PANELAPP_NOTIFIED, 65, ran_its_course ? 2 : 1, 0); });
}

// The clock started with the script's answers up to the idle state.
void Idle() {
    StartClock();
    ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
}

// Start-up: the requests in order, the alarm read, the item texts.
void StartUp() {
    Fresh();
    Idle();
    ASSERT_EQ(g_got.size(), 4u);
    EXPECT_EQ(g_got[0].bytes, (Bytes{0, 0x02, 0, 0})) << "the terminal control server's four bytes";
    EXPECT_EQ(g_got[1].bytes, (Bytes{0, 0x0A}));
    EXPECT_EQ(g_got[2].bytes, (Bytes{0, 0x2B}));
    EXPECT_EQ(g_got[3].bytes, (Bytes{0, 0x1F, 2}));
    EXPECT_EQ(Set()->alarm_hour, 7);
    EXPECT_EQ(Set()->alarm_state, 2);
    EXPECT_EQ(IndicatorSeen(), 1);
    EXPECT_EQ(Snz(), nullptr);
    TextRequest(ACK_ITEM_ALARM);
    TextRequest(ACK_ITEM_EXTRA);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], (std::pair<std::uint16_t, std::u16string>{ACK_ITEM_ALARM, u"07:00"}));
    EXPECT_EQ(texts[1], (std::pair<std::uint16_t, std::u16string>{0, u"<none>"})) << "item 112: item 0 without text";
    // The alarm off: the item text is then 1462.
    AlarmStateInd(2, 1);
    EXPECT_TRUE(SettleUntil([] { return Set()->alarm_state == 1; }));
    EXPECT_EQ(IndicatorSeen(), 0);
    TextRequest(ACK_ITEM_ALARM);
    ASSERT_EQ(Texts().size(), 3u);
    EXPECT_EQ(Texts()[2].second, std::u16string(reinterpret_cast<const char16_t*>(
                                     text_get(TEXT_ID(ACK_TXT_NOT_SET), text_current_language))));
}

// The indicator is on only while the clock is set and the alarm not off.
void IndicatorRule() {
    struct Case {
        bool clock_set;
        std::uint16_t state;
        int indicator;
    };
    const Case cases[] = {{true, 1, 0}, {true, 2, 1}, {true, 3, 1}, {false, 1, 0}, {false, 2, 0}, {false, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock_set) + " " + std::to_string(c.state));
        Fresh();
        g_script.clock_set = c.clock_set;
        g_script.alarm_state = c.state;
        Idle();
        EXPECT_EQ(IndicatorSeen(), c.indicator);
        // A pending snooze opens the snooze screen only with the clock set.
        EXPECT_EQ(Snz() != nullptr, c.clock_set && c.state == 3);
        if (Snz()) {
            EXPECT_TRUE(PanelShown(ACK_PANEL_SNOOZE));
            EXPECT_EQ(Snz()->snooze_minute, 10);
            EXPECT_TRUE(Got(kTimeResource, 0x11).empty());
            InUi([] { ooc_send0(Snz(), ACK_SNZ_STOP); });
            ASSERT_TRUE(SnzGone());
        }
        // The clock set later (or unset) follows the rule.
        Indicate(&g_time, {1, 0x05, 0, 2, 1, 12, 1, static_cast<std::uint8_t>(c.clock_set ? 6 : 3)});
        EXPECT_TRUE(SettleUntil([&c] { return Set()->clock_not_set == (c.clock_set ? 1 : 0); }));
        EXPECT_EQ(IndicatorSeen(), !c.clock_set && c.state != 1 ? 1 : 0);
    }
}

// An alarm found at start-up (terminal state 3): the ringing screen; after
// it the question, whose 60-second timer switches the phone off; a yes
// goes to normal operation; a snooze switches off at once.
void AlarmAtStartUp() {
    struct Case {
        const char* name;
        int answer;  // 0 the timer, 1 yes, 2 no, -1 snoozed
        std::uint8_t mtc;
    };
    const Case cases[] = {{"unanswered for 60 s", 0, 0x03},
                          {"yes", 1, 0x04},
                          {"no", 2, 0x03},
                          {"snoozed", -1, 0x03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        g_script.mtc_state = 3;
        g_script.expired = true;
        StartClock();
        ASSERT_TRUE(SetIn(ACK_SET_W_RINGING));
        ASSERT_TRUE(SnzIn(ACK_SNZ_W_NOTIF_FIRST));
        EXPECT_EQ(Snz()->start.start_mode, ACK_START_BY_ALARM);
        EXPECT_EQ(Snz()->work_hour, 7);
        EXPECT_EQ(IndicatorSeen(), 1);
        EXPECT_TRUE(Got(kTimeResource, 0x1F).empty()) << "no settings read";
        Shown();
        ASSERT_TRUE(PanelShown(ACK_PANEL_RINGING));
        if (c.answer < 0) {
            Notify(ACK_NTF_SNOOZE);
            ASSERT_TRUE(SnzGone());
            EXPECT_EQ(Got(kTimeResource, 0x11).size(), 1u);
        } else {
            Notify(ACK_NTF_STOP);
            ASSERT_TRUE(SnzGone());
            ASSERT_TRUE(SetIn(ACK_SET_W_QUERY));
            EXPECT_EQ(Set()->g.timer_purpose, ACK_TIMER_QUERY);
            EXPECT_NE(Set()->query, nullptr);
            if (c.answer == 0) {
                InUi([] {
                    CM_Timer_Stop(Set()->g.timer);
                    ooc_send(Set(), CM_TIMER_EXPIRY, Set()->g.timer, 1, 0);
                });
            } else {
                // The query's answer as it reports it, then its end.
                InUi([&c] {
                    void* q = Set()->query;
                    ooc_send(Set(), CONFQ_DELEG_ANSWER, static_cast<OocWord>(c.answer), 0, 0);
                    if (q) ooc_send0(q, GEN_APP_TERMINATE);
                });
            }
        }
        ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
        const auto mtc = Got(kMtcResource, c.mtc);
        ASSERT_EQ(mtc.size(), 1u);
        EXPECT_EQ(mtc[0], (Bytes{0, c.mtc, 0, 0}));
        EXPECT_EQ(Got(kMtcResource, 0x02), (std::vector<Bytes>{{0, 0x02, 0, 0}}));
        EXPECT_EQ(Got(kMtcResource, c.mtc == 3 ? 4 : 3).size(), 0u);
        EXPECT_EQ(IndicatorSeen(), 1) << "left as the start-up put it";
        EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0 && GenApp_LiveCount() == 0; }));
    }
}

// An alarm while the phone is on rings in any wait state and asks nothing
// at its end; setting the alarm while it rings stops the ringing first.
void AlarmWhileOn() {
    Fresh();
    Idle();
    Expire(7, 0);
    ASSERT_TRUE(SnzIn(ACK_SNZ_W_NOTIF_FIRST));
    EXPECT_EQ(Set()->ringing_running, 1);
    EXPECT_EQ(Snz()->start.start_mode, ACK_START_NORMAL);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), (std::pair<std::uint16_t, std::u16string>{ACK_ITEM_ALARM, u""}));
    // The server's alarm state changes while it rings: the indicator stays.
    const auto before = service_recorder::requests(UI_SERVICE_INDICATORS).size();
    AlarmStateInd(2, 1);
    EXPECT_TRUE(SettleUntil([] { return Set()->alarm_state == 1; }));
    EXPECT_EQ(service_recorder::requests(UI_SERVICE_INDICATORS).size(), before);
    // A snooze's expiry is not the alarm clock's: the screen takes it.
    Expire(7, 10, 3);
    Settle();
    // The user sets a new alarm time meanwhile.
    Select(ACK_ITEM_SET);
    ASSERT_TRUE(EditorShown());
    static const char16_t typed[] = u"06:45";
    Type(typed);
    ASSERT_TRUE(SnzGone());
    ASSERT_TRUE(SetIn(ACK_SET_W_NOTE));
    const auto set = Got(kTimeResource, 0x11);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0], (Bytes{0, 0x11, 0, 1, 1, 12, 2, 1, 0, 0, 0, 0, 6, 45, 0, 0}));
    // The ringing screen stopped (its unsubscription) before the set request.
    EXPECT_LT(IndexOf(kTimeResource, 0x0C, 1), IndexOf(kTimeResource, 0x11));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_FALSE(Notes()[0].error);
    EXPECT_EQ(Notes()[0].text, ACK_TXT_ALARM_ON);
    // An alarm while the note is shown (wait state 10) rings as well.
    Expire(6, 46);
    ASSERT_TRUE(SnzIn(ACK_SNZ_W_NOTIF_FIRST));
    EXPECT_EQ(Set()->g.state, ACK_SET_W_NOTE);
    InUi([] { ooc_send0(Snz(), ACK_SNZ_STOP); });
    ASSERT_TRUE(SnzGone());
    EndNote(true);
    ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
    EXPECT_EQ(Set()->alarm_hour, 6);
    EXPECT_EQ(Set()->alarm_minute, 45);
    EXPECT_TRUE(Got(kMtcResource, 0x03).empty() && Got(kMtcResource, 0x04).empty()) << "no question";

    // In the editor (wait state 4) an alarm rings too.
    Select(ACK_ITEM_SET);
    ASSERT_TRUE(EditorShown());
    Expire(6, 45);
    ASSERT_TRUE(SnzIn(ACK_SNZ_W_NOTIF_FIRST));
    EXPECT_EQ(Set()->g.state, ACK_SET_W_EDITOR);
    InUi([] { ooc_send0(Snz(), ACK_SNZ_STOP); });
    ASSERT_TRUE(SnzGone());
    EXPECT_EQ(Set()->ringing_running, 0);
    Key(kKeySoft);  // the editor's back
    ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
}

// A refused set or off keeps the alarm as it was and says so; the indicator
// follows only the time server's indications.
void RefusedRequests() {
    Fresh();
    Idle();
    g_script.set_status = 4;
    Select(ACK_ITEM_SET);
    ASSERT_TRUE(EditorShown());
    static const char16_t typed[] = u"08:30";
    Type(typed);
    ASSERT_TRUE(SetIn(ACK_SET_W_NOTE));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_TRUE(Notes()[0].error);
    EXPECT_EQ(Notes()[0].text, ACK_TXT_REFUSED);
    EndNote(true);
    ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
    EXPECT_EQ(Set()->alarm_hour, 7);
    EXPECT_EQ(Set()->alarm_minute, 0);
    TextRequest(ACK_ITEM_ALARM);
    EXPECT_EQ(Texts().back().second, u"07:00");
    EXPECT_EQ(IndicatorSeen(), 1);

    g_script.off_status = 6;
    Select(ACK_ITEM_OFF);
    ASSERT_TRUE(SetIn(ACK_SET_W_NOTE));
    ASSERT_EQ(Notes().size(), 2u);
    EXPECT_TRUE(Notes()[1].error);
    EndNote(false);
    ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
    EXPECT_EQ(Set()->alarm_state, 2);
    EXPECT_EQ(IndicatorSeen(), 1);

    g_script.off_status = 1;
    Select(ACK_ITEM_OFF);
    ASSERT_TRUE(SetIn(ACK_SET_W_NOTE));
    EXPECT_EQ(Notes().back().text, ACK_TXT_ALARM_OFF);
    EXPECT_FALSE(Notes().back().error);
    EXPECT_EQ(Got(kTimeResource, 0x1B).back(), (Bytes{0, 0x1B, 0, 1, 1, 12, 2, 1, 0, 0, 0, 0, 7, 0, 0, 0}));
    EndNote(true);
    ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
    EXPECT_EQ(Notified().back(), ACK_ITEM_ALARM);
}

// The alarm entry with the clock unset runs the date and time delegate
// first; without a time set no editor opens.
void ClockUnsetEntry() {
    Fresh();
    g_script.clock_set = false;
    Idle();
    Select(ACK_ITEM_ENTRY);
    ASSERT_TRUE(SettleUntil([] { return Set()->rtc != nullptr && Set()->g.state == ACK_SET_W_RTC; }));
    const RtcDelegStart& s = Set()->rtc_start;
    EXPECT_EQ(s.operation, RTC_OP_DATE_TIME);
    EXPECT_EQ(s.entry_kind, 7u);
    EXPECT_EQ(s.query_first, 1u);
    EXPECT_EQ(s.confirm, 0u);
    // Its question ended with the end key: nothing set.
    ASSERT_TRUE(SettleUntil([] {
        return Set()->rtc && static_cast<rtc_delegApplication*>(Set()->rtc)->g.state == RTC_WAIT_NOTE;
    }));
    InUi([] { ooc_send(Set()->rtc, PANELAPP_NOTIFIED, 65, 1, 0); });
    ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
    EXPECT_EQ(Set()->editor, nullptr);
    EXPECT_EQ(Set()->clock_not_set, 1);
    EXPECT_EQ(Set()->toggle_item, ACK_ITEM_MENU);
    EXPECT_TRUE(SettleUntil([] { return GenApp_LiveCount() == 0 && DialogFrame_LiveCount() == 0; }));
}

// The indicator at the indicator service itself: set with the alarm
// clock's value, and shown among the idle screen's indicators (layout 17)
// when the panel server's screen state names that layout.
void IndicatorOnTheBar() {
    Fresh();
    IndicatorApp_log_clear();
    Idle();
    EXPECT_TRUE(SettleUntil(
        [] { return IndicatorApp_top_value(ACK_INDICATOR_ID) == ooc_ptr(ack_set_indicator_value()); }));
    IndicatorApp_log_clear();
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(PANEL_MSG_AREAS_SIZE);
        std::memset(m, 0, PANEL_MSG_AREAS_SIZE);
        m[1] = 0x54;
        m[2 + 17] = 1;
        ooc_send(IndicatorApp_object(), CL_MESSAGE_IN, 0, ooc_ptr(m), 0x0E54);
    });
    const auto log = IndicatorApp_log();
    const auto at = std::find(log.begin(), log.end(), "layout 17");
    ASSERT_NE(at, log.end());
    EXPECT_NE(std::find(at, log.end(), "event 7009 25"), log.end()) << "shown in the idle layout";
    // Switched off, it is no longer set.
    AlarmStateInd(2, 1);
    EXPECT_TRUE(SettleUntil([] { return IndicatorApp_top_value(ACK_INDICATOR_ID) == 0; }));
}

// The menu: the alarm entry by the clock's and the alarm's state, the
// highlight of the set and off items, Back in the editor.
void MenuSelections() {
    struct Case {
        const char* name;
        std::uint16_t alarm_state;
        std::uint8_t msg;     // 0x00 select item 113, 0x02 item 111 chosen
        bool editor;          // the alarm time editor opens
        std::vector<std::uint16_t> notified;
    };
    const Case cases[] = {
        {"113 with the alarm on: the set item", 2, 0x00, false, {ACK_ITEM_SET}},
        {"113 with the alarm off: the set item and the editor", 1, 0x00, true, {ACK_ITEM_SET}},
        {"111 chosen with the alarm on: nothing", 2, 0x02, false, {}},
        {"111 chosen with the alarm off: the editor", 1, 0x02, true, {ACK_ITEM_SET}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        g_script.alarm_state = c.alarm_state;
        Idle();
        if (c.msg == 0x00) Select(ACK_ITEM_ENTRY);
        else Menu(0x02, ACK_ITEM_ALARM, 0, 1);
        if (c.editor) {
            ASSERT_TRUE(EditorShown());
            EXPECT_EQ(Set()->editor_record->hour, 7);
            Key(kKeySoft);  // back: the toggle item notified
            ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
            auto want = c.notified;
            want.push_back(c.msg == 0x00 ? ACK_ITEM_ENTRY : ACK_ITEM_ALARM);
            EXPECT_EQ(Notified(), want);
        } else {
            Settle();
            EXPECT_EQ(Set()->g.state, ACK_SET_W_IDLE);
            EXPECT_EQ(Notified(), c.notified);
        }
        EXPECT_EQ(Set()->toggle_item, c.editor ? ACK_ITEM_MENU : c.msg == 0x00 ? ACK_ITEM_ENTRY : ACK_ITEM_MENU);
        // The highlight of the set item: the toggle item, then 110.
        g_got.clear();
        Menu(0x00, ACK_ITEM_SET, 4);
        EXPECT_EQ(Notified().size(), 1u);
        EXPECT_EQ(Set()->toggle_item, ACK_ITEM_MENU);
        // Menu events outside the idle state are not taken.
        Select(ACK_ITEM_SET);
        ASSERT_TRUE(EditorShown());
        Select(ACK_ITEM_OFF);
        Settle();
        EXPECT_TRUE(Got(kTimeResource, 0x1B).empty());
        Key(kKeySoft);
        ASSERT_TRUE(SetIn(ACK_SET_W_IDLE));
        EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    }
}

// Bad replies and indications of the time server are dropped: a settings
// reply cut short or with an unknown sub-block keeps what it gave before
// (09:00 without an alarm time), short indications change nothing, and an
// expiry without its time or of a snooze starts no ringing screen here.
void BadMessages() {
    struct Case {
        const char* name;
        std::size_t cut;
        bool unknown;
        std::uint8_t hour;
        std::uint16_t state;
    };
    const Case cases[] = {
        {"whole", 0, false, 7, 2},
        {"cut in the alarm state", 18, false, 9, 1},
        {"cut before the alarm time", 21, false, 9, 2},
        {"cut inside the alarm time", 25, false, 9, 2},
        {"unknown sub-block type", 0, true, 9, 1},
        {"header only", 4, false, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        g_script.settings_cut = c.cut;
        g_script.settings_unknown_type = c.unknown;
        Idle();
        EXPECT_EQ(Set()->alarm_hour, c.hour);
        EXPECT_EQ(Set()->alarm_state, c.state);
    }
    Fresh();
    Idle();
    Indicate(&g_time, {1, 0x09, 0, 1, 5, 8, 4, 0, 0, 2, 0});  // one byte short
    Indicate(&g_time, {1, 0x16, 0, 0, 1, 12, 2, 1, 0, 0, 0, 0, 7, 0, 0, 0});  // no sub-block
    Indicate(&g_time, {1, 0x16, 0, 1, 1, 12, 2, 1, 0, 0, 0, 0, 7, 0});  // short
    Expire(7, 10, 3);  // a snooze's
    Indicate(&g_time, {1, 0x05, 0});
    Indicate(&g_mtc, {0, 0xC0});
    Settle();
    EXPECT_EQ(Snz(), nullptr);
    EXPECT_EQ(Set()->alarm_state, 2);
    EXPECT_EQ(Set()->clock_not_set, 0) << "a clock indication without its sub-block changes nothing";
    EXPECT_EQ(IndicatorSeen(), 1);
    EXPECT_EQ(Set()->start_mode, ACK_START_NORMAL);
    Expire(7, 0);
    EXPECT_TRUE(SnzIn(ACK_SNZ_W_NOTIF_FIRST)) << "the whole expiry rings";
    InUi([] { ooc_send0(Snz(), ACK_SNZ_STOP); });
    EXPECT_TRUE(SnzGone());
}

constexpr std::uint16_t kKeySelect = 0xE003;

// On the real menu server with the phone's tree: the alarm clock's menu
// under Organiser asks the alarm clock for its entry's text, which arrives
// by request 0x83; entering the entry tells the alarm clock, whose "Set
// alarm" opens the alarm time editor.
void RealMenu() {
    Fresh();
    Idle();
    constexpr std::uint16_t kOrganiser = 0x0899;
    InUi([] { srvms_open_menu_request(ACK_ITEM_MENU, 0); });
    ASSERT_TRUE(SettleUntil([] { return MenuServer_open() && MenuServer_current() &&
                                        menu_id(MenuServer_current()) == kOrganiser; }));
    EXPECT_EQ(MenuServer_focused_index(), 3) << "after the calendar and the to-do list";
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return MenuServer_current() && menu_id(MenuServer_current()) == ACK_ITEM_MENU; }));
    const MENU_ELEMENT* entry = menu_child_by_id(MenuServer_current(), ACK_ITEM_ALARM);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(SettleUntil([entry] {
        return Set()->dynamic_item == 3 && entry->items[1].data->value == ooc_ptr(Set()->menu_text) &&
               Set()->menu_text[0] != 0;
    })) << "the alarm entry's text by request 0x83";
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return MenuServer_current() && menu_id(MenuServer_current()) == ACK_ITEM_ALARM; }));
    EXPECT_EQ(MenuServer_focused_index(), 1) << "set the alarm time";
    Key(kKeySelect);
    EXPECT_TRUE(EditorShown());
}

void RunPhone(void (*scenario)(), bool indicators = false, bool real_menu = false) {
    static void (*g_scenario)() = nullptr;
    static bool g_real_menu = false;
    g_scenario = scenario;
    g_real_menu = real_menu;
    PhoneExtras extras;
    if (indicators) extras.ui_start = {{UI_SERVICE_INDICATORS, 0, IndicatorApp_create}};
    extras.routes = {{kMenuObject, ui_scenario::kUi}, {ACK_SET_OBJECT, ui_scenario::kUi},
                     {EMERG_DELEG_OBJECT, ui_scenario::kUi}};
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        InUi([] {
            standin_server_create(&g_time, kTimeObject, kTimeResource, TimeHandle);
            CM_ComMgr_SetReady(&g_time);
            standin_server_create(&g_mtc, kMtcObject, kMtcResource, MtcHandle);
            CM_ComMgr_SetReady(&g_mtc);
            standin_server_create(&g_call, kCallObject, kCallResource, nullptr);
            CM_ComMgr_SetReady(&g_call);
            if (g_real_menu) {
                MenuServer_tree_use(nullptr, nullptr);
                MenuServer_create(MENU_SERVER_OBJECT);
                ooc_send0(MenuServer_object(), CL_START);
            } else {
                standin_server_create(&g_menu, kMenuObject, kMenuResource, MenuHandle);
                CM_ComMgr_SetReady(&g_menu);
            }
        });
        if (!::testing::Test::HasFatalFailure()) g_scenario();
    });
}

TEST(AckSnz, SnoozeTimesWrapAtMidnight) { RunPhone(SnoozeTimes); }
TEST(AckSnz, RepeatedSnoozesEachTenMinutesAfterTheTimeShown) { RunPhone(RepeatedSnoozes); }
TEST(AckSnz, ACallClosesTheRingingPanelWhichReturnsAfterAMinute) { RunPhone(CallClosesTheRingingPanel); }
TEST(AckSnz, RingingPanelOfKindFour) { RunPhone(PanelKindFour); }
TEST(AckSnz, Stops) { RunPhone(Stops); }
TEST(AckSnz, PendingSnoozeOpensTheSnoozeScreenWithoutARequest) { RunPhone(PendingSnooze); }
TEST(AckSnz, SnoozeEndsTheScreen) { RunPhone(SnoozeEnds); }
TEST(AckSnz, EmergencyCallFromTheSnoozeScreen) { RunPhone(EmergencyCall); }
TEST(AckSet, StartUpAndItemTexts) { RunPhone(StartUp); }
TEST(AckSet, IndicatorOffWhileTheClockIsUnset) { RunPhone(IndicatorRule); }
TEST(AckSet, AlarmAtStartUpAndTheQuestion) { RunPhone(AlarmAtStartUp); }
TEST(AckSet, AlarmWhileOnRingsInAnyState) { RunPhone(AlarmWhileOn); }
TEST(AckSet, RefusedSetKeepsTheOldAlarm) { RunPhone(RefusedRequests); }
TEST(AckSet, ClockUnsetEntryRunsTheDelegateFirst) { RunPhone(ClockUnsetEntry); }
TEST(AckSet, MenuSelections) { RunPhone(MenuSelections); }
TEST(AckSet, BadRepliesAndIndicationsAreDropped) { RunPhone(BadMessages); }
TEST(AckSet, IndicatorAtTheIndicatorService) { RunPhone(IndicatorOnTheBar, true); }
TEST(AckSet, AlarmClockMenuOnTheRealMenuServer) { RunPhone(RealMenu, false, true); }

TEST(AckTime, AddWrapsAtMidnight) {
    struct Case {
        std::uint8_t h, m, s;
        std::uint32_t add;
        std::uint8_t wh, wm, ws;
    };
    const Case cases[] = {{23, 55, 0, 600, 0, 5, 0}, {23, 49, 59, 600, 23, 59, 59}, {23, 50, 0, 600, 0, 0, 0},
                          {0, 0, 0, 0, 0, 0, 0},     {12, 0, 0, 86400, 12, 0, 0}};
    for (const Case& c : cases) {
        std::uint8_t h = c.h, m = c.m, s = c.s;
        ack_time_add(&h, &m, &s, c.add);
        EXPECT_EQ(h, c.wh);
        EXPECT_EQ(m, c.wm);
        EXPECT_EQ(s, c.ws);
    }
}

}  // namespace
}  // namespace ack_test
