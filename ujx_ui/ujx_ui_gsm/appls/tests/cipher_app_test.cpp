// The ciphering indicator on a running UI task (the dialog harness): a
// recorder in the SIM server's place answers the setting request as the
// case says; the network server's ciphering indications (0x0A20, which
// nothing on the running phone sends yet) are sent to the application as
// the server sends them; the indicator's requests are read where the
// indicator service would take them. Framework timers are checked by what
// is left of them and stepped from the test (never waited out), except
// where phone time must pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cipher_app.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "os.h"
#include "os_hw.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "ui_services.h"

namespace cipher_app_test {

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kSim = 0, kNet = 1 };
constexpr std::uint16_t kSimObject = 0x32, kNetObject = 0x4F;
constexpr std::uint8_t kSimResource = 9, kNetResource = 0x0A;

// The SIM's answers to the setting request, one per request in order; the
// last is repeated.
std::vector<std::uint8_t> g_answers;
unsigned g_asked = 0;


// The phone's tick at which the card's place took each request.
std::vector<std::uint32_t> g_asked_at;

void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (slot != kSim || n < 3 || p[1] != CIPHER_SIM_REQ || p[2] != CIPHER_SIM_SUB || !sender || g_answers.empty()) return;
    const std::uint8_t setting = g_answers[g_asked < g_answers.size() ? g_asked : g_answers.size() - 1];
    ++g_asked;
    g_asked_at.push_back(os_hw_time_ms_get() / OS_TICK_MS);
    rec::Reply(self, sender, p, {0, CIPHER_SIM_RESP, CIPHER_SIM_SUB, setting});
}

cipher_appApplication* App() { return cipher_appApplication_get(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->state : 0xFF; });
    return s;
}
std::uint32_t Left() {
    std::uint32_t left = 0;
    InUi([&] { left = CM_Timer_Remaining(App()->timer); });
    return left;
}
std::uint8_t Purpose() {
    std::uint8_t p = 0xFF;
    InUi([&] { p = App()->timer_purpose; });
    return p;
}
// The timer's expiry as the framework delivers it.
void Expire() {
    InUi([] {
        CM_Timer_Stop(App()->timer);
        ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, 1, 0);
    });
    Settle();
}

std::vector<Bytes> SimRequests() {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kSim))
        if (m.payload.size() >= 2 && m.payload[1] == CIPHER_SIM_REQ) out.push_back(m.payload);
    return out;
}

// The indicator's requests: 1 shown, 3 taken away.
std::vector<int> Indicator() {
    std::vector<int> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
        if (reinterpret_cast<const void*>(m.a1) != indicator_cipher_off()) continue;
        out.push_back(ps_get16(m.code));
    }
    return out;
}

// The network server's ciphering indication with byte 2 = `value`.
void Ciphering(std::uint8_t value) {
    InUi([&] { rec::SendFrom(rec::Object(kNet), kNetResource, CIPHER_APP_OBJECT, {0, 0x20, value, 0}); });
    Settle();
}

void Phone(std::vector<std::uint8_t> answers) {
    g_answers = std::move(answers);
    g_asked = 0;
    g_asked_at.clear();
    InUi([] {
        if (!CM_ComMgr_Record(rec::Object(kSim))) {
            const auto here = static_cast<std::uint8_t>(os_running_task_get());
            std::uint8_t* routes = rec::Routes();
            for (std::uint16_t o : {kSimObject, kNetObject, CIPHER_APP_OBJECT}) routes[o] = here;
            rec::UseRoutes();
            ASSERT_NE(rec::Register(kSim, kSimObject, kSimResource), 0);
            ASSERT_NE(rec::Register(kNet, kNetObject, kNetResource), 0);
        }
        rec::SetHooks(Hook, nullptr);
        rec::Clear();
    });
    service_recorder::reset();
    InUi([] {
        cipher_appApplication_create(CIPHER_APP_OBJECT);
        ooc_send0(App(), CL_START);
    });
    Settle();
}

void Finish() {
    InUi([] { cipher_appApplication_destroy(); });
}

// ---- The SIM's setting ----

void NotReadyIsAskedAgainEvery20Ticks() {
    // The phone's clock stands: every retry's timer is read as started.
    kt::ClockHold hold;
    Phone({CIPHER_SIM_NOT_READY, CIPHER_SIM_NOT_READY, CIPHER_SIM_NOT_READY, CIPHER_SIM_USED});
    for (unsigned round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(SimRequests().size(), round);
        EXPECT_EQ(SimRequests().back(), (Bytes{0, CIPHER_SIM_REQ, CIPHER_SIM_SUB, 0}));
        EXPECT_EQ(State(), CIPHER_SIM_RETRY);
        EXPECT_EQ(Purpose(), CIPHER_TIMER_SIM_RETRY);
        EXPECT_EQ(Left(), CIPHER_SIM_RETRY_TICKS);
        // Indications before the card has answered are not taken.
        Ciphering(0);
        EXPECT_EQ(State(), CIPHER_SIM_RETRY);
        EXPECT_EQ(Left(), CIPHER_SIM_RETRY_TICKS);
        Expire();
    }
    EXPECT_EQ(SimRequests().size(), 4u);
    EXPECT_EQ(State(), CIPHER_USED);
    EXPECT_EQ(Purpose(), CIPHER_TIMER_NONE);
    EXPECT_EQ(Left(), 0u);
    Finish();
}
TEST(CipherApp, ASimNotReadyIsAskedAgainEvery20Ticks) { dialog_test::Run(NotReadyIsAskedAgainEvery20Ticks); }

// The retry on the phone's own clock: the second request comes 20 ticks
// after the first answer. The ticks are those at which the card's place
// took the requests (the first is answered at once): read on the test's
// thread, the start would be as late as the host let the test run.
void TheRetryRunsOnThePhonesClock() {
    Phone({CIPHER_SIM_NOT_READY, CIPHER_SIM_USED});
    ASSERT_EQ(SimRequests().size(), 1u);
    ASSERT_TRUE(SettleUntil([] { return SimRequests().size() == 2; }));
    std::vector<std::uint32_t> at;
    InUi([&] { at = g_asked_at; });
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(at[1] - at[0], CIPHER_SIM_RETRY_TICKS - 1u) << "not before the timer's 20 ticks";
    EXPECT_EQ(State(), CIPHER_USED);
    Finish();
}
TEST(CipherApp, TheRetryRunsOnThePhonesClock) { dialog_test::Run(TheRetryRunsOnThePhonesClock); }

void SettingsOtherThanUsed() {
    for (std::uint8_t setting : {std::uint8_t{0x00}, std::uint8_t{0x31}, std::uint8_t{0xFA}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE(static_cast<int>(setting));
        Phone({setting});
        EXPECT_EQ(State(), CIPHER_NOT_USED);
        for (std::uint8_t v : {0, 1, 2}) Ciphering(v);
        EXPECT_EQ(State(), CIPHER_NOT_USED);
        EXPECT_EQ(Left(), 0u);
        EXPECT_TRUE(Indicator().empty());
        Finish();
    }
}
TEST(CipherApp, ACardThatDoesNotWantTheIndicatorIgnoresEveryIndication) { dialog_test::Run(SettingsOtherThanUsed); }

// ---- The indications ----

void UnciphericFor200TicksShowsTheIndicator() {
    Phone({CIPHER_SIM_USED});
    ASSERT_EQ(State(), CIPHER_USED);
    kt::ClockHold hold;
    Ciphering(0);
    EXPECT_EQ(State(), CIPHER_DELAY);
    EXPECT_EQ(Purpose(), CIPHER_TIMER_DELAY);
    EXPECT_EQ(Left(), CIPHER_UNCIPHERED_TICKS);
    EXPECT_TRUE(Indicator().empty()) << "not before the delay";
    Expire();
    EXPECT_EQ(State(), CIPHER_SHOWN);
    EXPECT_EQ(Indicator(), (std::vector<int>{1}));
    // Ciphered again: taken away.
    Ciphering(1);
    EXPECT_EQ(State(), CIPHER_CIPHERED);
    EXPECT_EQ(Indicator(), (std::vector<int>{1, 3}));
    Finish();
}
TEST(CipherApp, UncipheredFor200TicksShowsTheIndicator) { dialog_test::Run(UnciphericFor200TicksShowsTheIndicator); }

void CipheredWithin200TicksNeverShows() {
    Phone({CIPHER_SIM_USED});
    Ciphering(0);
    ASSERT_EQ(State(), CIPHER_DELAY);
    // Phone time passes, short of the delay.
    ASSERT_TRUE(SettleUntil([] { return Left() <= CIPHER_UNCIPHERED_TICKS - 3; }));
    ASSERT_GT(Left(), 0u);
    Ciphering(1);
    EXPECT_EQ(State(), CIPHER_CIPHERED);
    EXPECT_EQ(Purpose(), CIPHER_TIMER_NONE);
    EXPECT_EQ(Left(), 0u) << "stopped";
    // A late expiry of the stopped timer changes nothing.
    InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, 1, 0); });
    Settle();
    EXPECT_EQ(State(), CIPHER_CIPHERED);
    EXPECT_EQ(Indicator(), (std::vector<int>{3})) << "taken away, never shown";
    Finish();
}
TEST(CipherApp, CipheredWithin200TicksNeverShowsTheIndicator) { dialog_test::Run(CipheredWithin200TicksNeverShows); }

void RepeatedUncipheredRestartsTheDelay() {
    Phone({CIPHER_SIM_USED});
    Ciphering(0);
    ASSERT_TRUE(SettleUntil([] { return Left() <= CIPHER_UNCIPHERED_TICKS - 3; }));
    const std::uint32_t before = Left();
    EXPECT_LT(before, CIPHER_UNCIPHERED_TICKS);
    {
        kt::ClockHold hold;
        Ciphering(0);
        EXPECT_EQ(State(), CIPHER_DELAY);
        EXPECT_EQ(Left(), CIPHER_UNCIPHERED_TICKS) << "restarted";
        EXPECT_TRUE(Indicator().empty());
    }
    // On the phone's clock, the indicator comes 200 ticks after the last one.
    const std::uint32_t from = os_hw_time_ms_get() / OS_TICK_MS;
    ASSERT_TRUE(SettleUntil([] { return State() == CIPHER_SHOWN; }));
    EXPECT_GE(os_hw_time_ms_get() / OS_TICK_MS - from, CIPHER_UNCIPHERED_TICKS - 1u);
    EXPECT_EQ(Indicator(), (std::vector<int>{1}));
    Finish();
}
TEST(CipherApp, RepeatedUncipheredIndicationsRestartTheDelay) { dialog_test::Run(RepeatedUncipheredRestartsTheDelay); }

// By state and value: where the indication leaves the application and what
// it does with the indicator.
void IndicationTable() {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> before;  // indications first
        bool expire_first;                 // the delay run out after them
        std::uint8_t value;
        std::uint8_t state;
        std::vector<int> indicator;        // the requests of the last indication
        std::uint32_t left;
    };
    const Case cases[] = {
        {"used, unciphered", {}, false, 0, CIPHER_DELAY, {}, CIPHER_UNCIPHERED_TICKS},
        {"used, ciphered", {}, false, 1, CIPHER_CIPHERED, {3}, 0},
        {"used, no information", {}, false, 2, CIPHER_USED, {3}, 0},
        {"delay, ciphered", {0}, false, 1, CIPHER_CIPHERED, {3}, 0},
        {"delay, no information", {0}, false, 0xFF, CIPHER_USED, {3}, 0},
        {"shown, unciphered", {0}, true, 0, CIPHER_DELAY, {}, CIPHER_UNCIPHERED_TICKS},
        {"shown, no information", {0}, true, 7, CIPHER_USED, {3}, 0},
        {"ciphered, unciphered", {1}, false, 0, CIPHER_DELAY, {}, CIPHER_UNCIPHERED_TICKS},
        {"ciphered, ciphered", {1}, false, 1, CIPHER_CIPHERED, {3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Phone({CIPHER_SIM_USED});
        kt::ClockHold hold;
        for (std::uint8_t v : c.before) Ciphering(v);
        if (c.expire_first) {
            Expire();
            ASSERT_EQ(State(), CIPHER_SHOWN);
        }
        service_recorder::reset();
        Ciphering(c.value);
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(Indicator(), c.indicator);
        EXPECT_EQ(Left(), c.left);
        Finish();
    }
}
TEST(CipherApp, IndicationsByStateAndValue) { dialog_test::Run(IndicationTable); }

// A short indication (no byte 2) is dropped.
void ShortIndication() {
    Phone({CIPHER_SIM_USED});
    InUi([] { rec::SendFrom(rec::Object(kNet), kNetResource, CIPHER_APP_OBJECT, {0, 0x20}); });
    Settle();
    EXPECT_EQ(State(), CIPHER_USED);
    EXPECT_EQ(Left(), 0u);
    Finish();
}
TEST(CipherApp, AShortIndicationIsDropped) { dialog_test::Run(ShortIndication); }

}  // namespace

}  // namespace cipher_app_test
