// The WAP shortcut on a running UI task: its panel opens at the start; a
// trigger starts the address entry only while no call is up and the
// screen state allows it, otherwise it only asks for the panel again; the
// start-URL application's result decides the tone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "call_test_server.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "editor_app.h"
#include "service_fixture.h"
#include "sm_runtime.h"
#include "start_url_app.h"
#include "wapshortcut_app.h"

namespace wapshortcut_test {

namespace {

using namespace dialog_test;
using namespace svc_test;

wapshortcut_appApplication* A() { return wapshortcut_appApplication_get(); }

// The call server's requests the shortcut sent (the tone server asks for
// the call list on the call indications too).
std::vector<std::vector<std::uint8_t>> AppCallRequests() {
    const auto all = call_test_server_requests();
    const auto senders = call_test_server_request_senders();
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t i = 0; i < all.size() && i < senders.size(); ++i)
        if (senders[i] == WAPSHORTCUT_OBJECT) out.push_back(all[i]);
    return out;
}

// Started once per run, its panel open; then waiting with no call and the
// screen state as given.
void Make(bool allowed = true) {
    if (!A()->base.base.cls || A()->base.base.app_index == COMMMGR_NOT_REGISTERED_INDEX) {
        Start();
        InUi([] {
            wapshortcut_appApplication_create(WAPSHORTCUT_OBJECT);
            ooc_send0(A(), CL_START);
        });
        ASSERT_TRUE(SettleUntil([] { return A()->panel == SM_PANEL_OPEN_REPLACEABLE; }));
    } else {
        InUi([] {
            A()->callActive = 0;
            A()->state = WAPSHORTCUT_WAITING;
            call_test_server_reset();
            srvtone_tunecontrol_requests_reset();
        });
    }
    EXPECT_EQ(A()->state, WAPSHORTCUT_WAITING);
    // The panel server's screen state: bytes 5 and 10 zero, byte 12 one.
    InUi([allowed] {
        std::vector<std::uint8_t> state(16, 0);
        state[1] = 0x54;
        state[12] = allowed ? 1 : 0;
        SendFrom(0x0E, WAPSHORTCUT_OBJECT, state);
    });
    EXPECT_EQ(A()->allowed, allowed ? 1 : 0);
    Clear();
}

bool Started() {
    const std::vector<Seen> editor = Events(kEditor), url = Events(kStartUrl);
    return editor.size() == 1 && editor[0].id == EDITOR_CLEAR_TEXT && url.size() == 1 &&
           url[0].id == START_URL_APP_HOME_PAGE && url[0].a1 == ooc_ptr(A()) && url[0].a2 == 1;
}

void Trigger() {
    InUi([] { ooc_send2(A(), PANELAPP_NOTIFIED, WAPSHORTCUT_TRIGGER, 0); });
}

struct TriggerCase {
    const char* name;
    bool allowed;
    std::vector<std::uint8_t> indications;  // call server 0x01nn
    std::uint8_t calls;                     // the call list's count
    bool starts;
};

void Triggers() {
    const TriggerCase cases[] = {
        {"no call", true, {}, 0, true},
        {"a call up", true, {0x03}, 0, false},
        {"a call alerting", true, {0x05}, 0, false},
        {"a call changed", true, {0x53}, 0, false},
        {"a call up, then ended with none left", true, {0x03, 0x04}, 0, true},
        {"a call up, then gone with one left", true, {0x03, 0x09}, 1, false},
        {"the screen state does not allow it", false, {}, 0, false},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.allowed);
        call_test_server_active_set(c.calls);
        InUi([&] {
            for (std::uint8_t i : c.indications) ASSERT_TRUE(call_test_server_indicate(i));
        });
        // A call's end asks for the call list; its answer sets the flag.
        const bool ended = !c.indications.empty() && (c.indications.back() == 0x04 || c.indications.back() == 0x09);
        if (ended) {
            ASSERT_TRUE(SettleUntil([] { return !AppCallRequests().empty(); }));
            Settle();
            EXPECT_EQ(A()->state, WAPSHORTCUT_ASKING_CALLS);
        }
        EXPECT_EQ(A()->callActive, c.starts || !c.allowed ? 0 : 1);
        const std::uint32_t handle = A()->base.handle;
        const unsigned requests = static_cast<unsigned>(AppCallRequests().size());
        Trigger();
        Settle();
        EXPECT_EQ(Started(), c.starts);
        EXPECT_EQ(A()->state, c.starts ? WAPSHORTCUT_STARTING : WAPSHORTCUT_WAITING);
        // Only the panel asked for again: the same panel stays open.
        EXPECT_EQ(A()->panel, SM_PANEL_OPEN_REPLACEABLE);
        EXPECT_EQ(A()->base.handle, handle);
        EXPECT_EQ(AppCallRequests().size(), requests);
        EXPECT_TRUE(srvtone_tunecontrol_requests().empty());
    }
}

// The call list is asked for when a call ends, not when one comes up.
void CallListAsked() {
    Make();
    InUi([] { ASSERT_TRUE(call_test_server_indicate(0x03)); });
    EXPECT_TRUE(AppCallRequests().empty());
    InUi([] { ASSERT_TRUE(call_test_server_indicate(0x04)); });
    ASSERT_TRUE(SettleUntil([] { return !AppCallRequests().empty(); }));
    const std::vector<std::uint8_t> r = AppCallRequests()[0];
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[1], 0x20);
    EXPECT_EQ(A()->callActive, 0);
}

struct ResultCase {
    const char* name;
    OocWord result;
    bool tone;
};

void StartResults() {
    const ResultCase cases[] = {{"started", 1, true}, {"not started", 0, false}, {"another result", 2, false}};
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        srvtone_tunecontrol_requests_reset();
        Trigger();
        ASSERT_TRUE(Started());
        InUi([&] { ooc_send1(A(), START_URL_APP_DONE, c.result); });
        const auto tones = srvtone_tunecontrol_requests();
        ASSERT_EQ(tones.size(), c.tone ? 1u : 0u);
        if (c.tone) {
            const std::vector<std::uint8_t>& t = tones[0];
            ASSERT_GE(t.size(), 9u);
            EXPECT_EQ(t[1], 1);
            EXPECT_EQ(t[2] << 8 | t[3], WAPSHORTCUT_TONE_VALUE);
            EXPECT_EQ(t[4], WAPSHORTCUT_TONE_NUMBER);
            EXPECT_EQ(t[8], 255);
        }
        // The tone server (in this task) answers the tone play at once: its
        // answer ends the tone, waiting again.
        EXPECT_TRUE(SettleUntil([] { return A()->state == WAPSHORTCUT_WAITING; }));
        // A second answer is not one the application waits for.
        InUi([] { ooc_send1(A(), START_URL_APP_DONE, 1); });
        EXPECT_EQ(srvtone_tunecontrol_requests().size(), c.tone ? 1u : 0u);
    }
}

// Each run starts the application anew.
void Fresh(void (*scenario)()) {
    std::memset(static_cast<void*>(A()), 0, sizeof *A());
    dialog_test::Run(scenario);
}

// The browser key pressed on the shortcut's panel triggers it.
void TheKeyTriggers() {
    Make();
    Key(WAPSHORTCUT_KEY);
    EXPECT_TRUE(Started());
    EXPECT_EQ(A()->state, WAPSHORTCUT_STARTING);
}

TEST(WapShortcut, TheKeyTriggers) { Fresh(TheKeyTriggers); }
TEST(WapShortcut, Triggers) { Fresh(Triggers); }
TEST(WapShortcut, CallListAsked) { Fresh(CallListAsked); }
TEST(WapShortcut, StartResults) { Fresh(StartResults); }

}  // namespace

}  // namespace wapshortcut_test
