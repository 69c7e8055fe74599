// The hands-free application on a running UI task (the common dialogs'
// harness with its keyboard server): the audio server (its requests kept)
// answers the handle, the set and the clear of the layer, the tone server's
// stand-in records what it is sent; test objects in the places of
// the accessory server and the requester (the in-call application); the call
// server's indications, the audio server's refusals and the accessory
// server's answers sent as those servers send them.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "audio_srv.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "hands_free.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "sm_runtime.h"
#include "ui_services.h"

namespace {

// The audio server, with every request it takes kept for the test.
std::mutex g_audio_lock;
std::vector<std::vector<std::uint8_t>> g_audio_requests;
void AudioTap(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    if (key >> 8 != AUD_RESOURCE) return;
    std::lock_guard<std::mutex> lock(g_audio_lock);
    g_audio_requests.emplace_back(p, p + n);
}
std::vector<std::vector<std::uint8_t>> AudioRequests() {
    std::lock_guard<std::mutex> lock(g_audio_lock);
    return g_audio_requests;
}
void AudioReset() {
    std::lock_guard<std::mutex> lock(g_audio_lock);
    g_audio_requests.clear();
}
// A new server (a running one goes first): its layer ids start at 1.
void* AudioStart() {
    AudioSrv_tap_set(AudioTap);
    return AudioSrv_new();
}

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kAcc, kReq, kCall, kAudio };
constexpr std::uint16_t kAccObject = 0x1F, kReqObject = 0x7D, kCallObject = 0x46;

ihf_gsm_ujx2Application* App() { return hands_free_get(); }

// With `audio` the audio server answers; without, nothing does.
void Recorders(bool audio) {
    if (CM_ComMgr_Record(rec::Object(kAcc))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[kAccObject] = routes[kReqObject] = routes[kCallObject] = routes[AUD_SERVER_OBJECT] =
        routes[SRVTONE_OBJECT] = here;
    rec::UseRoutes();
    rec::SetHooks(nullptr, nullptr);
    ASSERT_NE(rec::Register(kAcc, kAccObject, IHF_RES_ACCESSORY), 0);
    ASSERT_NE(rec::Register(kReq, kReqObject, 0), 0);
    ASSERT_NE(rec::Register(kCall, kCallObject, 0), 0);
    // Without the server a recorder takes its place.
    if (audio) ASSERT_NE(AudioStart(), nullptr);
    else ASSERT_NE(rec::Register(kAudio, AUD_SERVER_OBJECT, IHF_RES_AUDIO), 0);
    srvtone_tunecontrol_create(SRVTONE_OBJECT);
    ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
}

std::uint16_t Number() { return App()->app.base.object; }
void ToApp(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, Number(), b); });
}
void Event(std::uint16_t id, OocWord a1 = 0) {
    InUi([&] { ooc_send(App(), id, a1, 0, 0); });
}

// Made and started: the handle from the audio server, the keypad flag from
// the keyboard server, the accessory mode `mode` answered by the test.
void Make(std::uint8_t mode = 0, bool audio = true) {
    AudioReset();
    srvtone_tunecontrol_requests_reset();
    InUi([audio] {
        const bool again = CM_ComMgr_Record(rec::Object(kAcc)) != nullptr;
        Recorders(audio);
        if (testing::Test::HasFatalFailure()) return;
        // A new audio server for each start: the handle is 1 again.
        if (again && audio) ASSERT_NE(AudioStart(), nullptr);
        rec::Clear();
        ASSERT_NE(ihf_gsm_ujx2Application_create(rec::Object(kReq)), nullptr);
        ooc_send0(App(), IHF_Start);
    });
    if (!audio) return;
    ASSERT_TRUE(SettleUntil([] { return App()->state == IHF_STATE_ACCESSORY_WAIT; })) << "no accessory request";
    ToApp(kAcc, IHF_RES_ACCESSORY, {0, 0x11, mode, 0});
    ASSERT_TRUE(SettleUntil([] { return App()->state != IHF_STATE_ACCESSORY_WAIT; }));
}
void Finish() {
    InUi([] {
        if (App()) ooc_send0(App(), IHF_Kill);
    });
    ASSERT_TRUE(SettleUntil([] { return App() == nullptr; })) << "never ended";
}

// The call server's indications: 0x05 (a call, mode byte 3), the release.
void Call(std::uint8_t id, std::uint8_t mode = 0) {
    Bytes b(24, 0);
    b[1] = 0x05, b[2] = id, b[3] = mode;
    ToApp(kCall, IHF_RES_CALL, b);
}
void Released(std::uint8_t id) { ToApp(kCall, IHF_RES_CALL, {0, 0x09, id, 0}); }

std::vector<Bytes> Audio() {
    std::vector<Bytes> out;
    for (const Bytes& b : AudioRequests())
        if (b.size() >= 2 && b[1] != 0x00) out.push_back(b);
    return out;
}
Bytes SetLayer(std::uint8_t handle) { return {0, 0x14, handle, 6, 0, 0, 0, 1, 3, 8, 1, 0, 0, 13, 0, 0}; }
Bytes ClearLayer(std::uint8_t handle) { return {0, 0x19, handle, 8, 13, 0, 0, 0}; }
std::vector<std::uint16_t> Tones() {
    std::vector<std::uint16_t> out;
    for (const Bytes& b : srvtone_tunecontrol_requests())
        if (b.size() >= 10 && b[1] == 0x01) {
            EXPECT_EQ(b.size(), 16u);
            EXPECT_EQ(b[8], 255);
            EXPECT_EQ(b[9], 1);
            out.push_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]));
        }
    return out;
}
std::vector<std::uint16_t> Reports() {
    std::vector<std::uint16_t> out;
    for (std::uint16_t id : rec::EventIds(kReq))
        if (id == IHF_On || id == IHF_Off) out.push_back(id);
    return out;
}
// The requests for the loudspeaker's indicator since the last Forget: the
// request code (1 set, 3 cleared).
std::vector<int> IndicatorRequests() {
    std::vector<int> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS))
            if (ooc_as<const void>(m.a1) == indicator_descriptor(IHF_INDICATOR_ID)) out.push_back(m.code[0] << 8 | m.code[1]);
    });
    return out;
}
void Forget() {
    AudioReset();
    srvtone_tunecontrol_requests_reset();
    InUi([] { rec::Clear(); });
}
bool Settled(std::uint8_t state) {
    return SettleUntil([state] { return App()->state == state; });
}

// The start: the handle (1 from a new server), the keyboard and accessory
// requests in turn; the accessory mode decides the state.
void StartAsksInTurn() {
    struct Case {
        std::uint8_t mode, state;
        bool panel;
    };
    for (const Case c : {Case{0, IHF_STATE_NO_CALL, true}, Case{0x10, IHF_STATE_NO_CALL, true},
                         Case{4, IHF_STATE_ACCESSORY, false}}) {
        SCOPED_TRACE(c.mode);
        Make(c.mode);
        EXPECT_EQ(AudioRequests().front(), (Bytes{0, 0x00, 1, 0}));
        EXPECT_EQ(App()->audio_handle, 1);
        std::vector<Bytes> acc;
        for (const rec::Message& m : rec::Messages(kAcc)) acc.push_back(m.payload);
        EXPECT_EQ(acc, (std::vector<Bytes>{{0, 0x10, 0, 0}}));
        EXPECT_EQ(App()->state, c.state);
        EXPECT_EQ(App()->panel_owner != 0, c.panel);
        EXPECT_EQ(App()->accessory_mode, c.mode);
        // A toggle before the start is ignored; a second start changes nothing.
        Event(IHF_Start);
        EXPECT_EQ(AudioRequests().size(), 1u);
        Finish();
    }
}

// The loudspeaker on one call and off when the last call ends: 0x14, its
// answer 0x15, IHF_On, tone 20 and the note; the release sends 0x19, its
// answer 0x1A gives IHF_Off and the no-call state.
void OnWithOneCallOffWithTheLast() {
    struct Case {
        const char* what;
        bool toggle;  // the in-call application's toggle, else the on key
        bool counted;  // the call indicated first
    };
    for (const Case& c : {Case{"the on key", false, true}, Case{"the in-call toggle", true, true},
                          Case{"the toggle with no call counted", true, false}}) {
        SCOPED_TRACE(c.what);
        Make();
        if (c.counted) Call(1);
        ASSERT_EQ(App()->call_count, c.counted ? 1 : 0);
        Forget();
        if (c.toggle) Event(IHF_Toggle);
        else Event(PANELAPP_NOTIFIED, IHF_NOTIFY_ON_KEY);
        ASSERT_TRUE(Settled(IHF_STATE_CALLS));
        EXPECT_EQ(App()->call_count, 1);
        EXPECT_EQ(Audio(), (std::vector<Bytes>{SetLayer(1)}));
        EXPECT_EQ(Reports(), (std::vector<std::uint16_t>{IHF_On}));
        EXPECT_EQ(Tones(), (std::vector<std::uint16_t>{IHF_TONE_ON}));
        EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{IHF_TXT_ON}));
        EXPECT_EQ(IndicatorRequests(), (std::vector<int>{1}));
        EXPECT_EQ(App()->loudspeaker_on, IHF_ON);
        EXPECT_EQ(App()->layer_state, IHF_SET);

        Forget();
        Released(1);
        ASSERT_TRUE(Settled(IHF_STATE_NO_CALL));
        EXPECT_EQ(Audio(), (std::vector<Bytes>{ClearLayer(1)}));
        EXPECT_EQ(Reports(), (std::vector<std::uint16_t>{IHF_Off}));
        EXPECT_TRUE(Tones().empty());
        EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{IHF_TXT_OFF}));
        EXPECT_EQ(IndicatorRequests(), (std::vector<int>{3}));
        EXPECT_EQ(App()->loudspeaker_on, IHF_OFF);
        EXPECT_EQ(App()->layer_state, IHF_NOT_SET);
        EXPECT_EQ(App()->panel_owner, IHF_STATE_NO_CALL);
        Finish();
    }
}

// Two calls: the first one's end keeps the loudspeaker on (no request);
// the off key then clears the layer with the call still up.
void AReleaseWithACallLeftKeepsTheLoudspeaker() {
    Make();
    Call(1);
    Call(2);
    Event(PANELAPP_NOTIFIED, IHF_NOTIFY_ON_KEY);
    ASSERT_TRUE(SettleUntil([] { return App()->loudspeaker_on == IHF_ON; }));
    Forget();
    Released(1);
    Settle();
    EXPECT_TRUE(Audio().empty());
    EXPECT_EQ(App()->state, IHF_STATE_CALLS);
    EXPECT_EQ(App()->call_count, 1);
    Event(PANELAPP_NOTIFIED, IHF_NOTIFY_OFF_KEY);
    ASSERT_TRUE(SettleUntil([] { return App()->loudspeaker_on == IHF_OFF; }));
    EXPECT_EQ(Audio(), (std::vector<Bytes>{ClearLayer(1)}));
    EXPECT_EQ(Reports(), (std::vector<std::uint16_t>{IHF_Off}));
    EXPECT_EQ(App()->state, IHF_STATE_CALLS);
    Finish();
}

// The keys that do not switch: with no call, a call of mode 1 or 8, an
// accessory attached, the off key while off.
void KeysThatDoNotSwitch() {
    struct Case {
        const char* what;
        std::uint8_t mode;  // the accessory's
        bool call;
        std::uint8_t call_mode;
        std::uint16_t key;
        std::uint8_t state;
    };
    for (const Case& c : {Case{"no call", 0, false, 0, IHF_NOTIFY_ON_KEY, IHF_STATE_NO_CALL},
                          Case{"a call of mode 1", 0, true, 1, IHF_NOTIFY_ON_KEY, IHF_STATE_NO_CALL},
                          Case{"a call of mode 8", 0, true, 8, IHF_NOTIFY_ON_KEY, IHF_STATE_NO_CALL},
                          Case{"a headset attached", 0x10, true, 0, IHF_NOTIFY_ON_KEY, IHF_STATE_CALLS},
                          Case{"the off key while off", 0, true, 0, IHF_NOTIFY_OFF_KEY, IHF_STATE_CALLS}}) {
        SCOPED_TRACE(c.what);
        Make(c.mode);
        if (c.call) Call(1, c.call_mode);
        Forget();
        Event(PANELAPP_NOTIFIED, c.key);
        Settle();
        EXPECT_TRUE(Audio().empty());
        EXPECT_TRUE(Reports().empty());
        EXPECT_EQ(App()->state, c.state);
        EXPECT_EQ(App()->loudspeaker_requested, c.key == IHF_NOTIFY_ON_KEY ? 1 : 0);
        Finish();
    }
}

// The audio server's refusals: 0x16 and 0x1B in any state and 0x02 while
// the handle is awaited leave the application failed without a panel; 0x02
// later is ignored. IHF_Stop and IHF_Start run it again.
void Refusals() {
    struct Case {
        const char* what;
        std::uint8_t id;
        bool failed;
    };
    for (const Case& c : {Case{"set refused", 0x16, true}, Case{"clear refused", 0x1B, true},
                          Case{"handle withdrawn while running", 0x02, false}}) {
        SCOPED_TRACE(c.what);
        Make();
        Call(1);
        ASSERT_EQ(App()->panel_owner, IHF_STATE_CALLS);
        ToApp(kCall, IHF_RES_AUDIO, {0, c.id, 1, 0});
        Settle();
        EXPECT_EQ(App()->state, c.failed ? IHF_STATE_FAILED : IHF_STATE_CALLS);
        EXPECT_EQ(App()->panel_owner, c.failed ? 0 : IHF_STATE_CALLS);
        if (c.failed) {
            Event(IHF_Toggle);
            Settle();
            EXPECT_TRUE(Audio().empty()) << "switched while failed";
            Event(IHF_Stop);
            EXPECT_EQ(App()->state, IHF_STATE_STOPPED);
            Event(IHF_Start);
            EXPECT_TRUE(SettleUntil([] { return App()->state == IHF_STATE_ACCESSORY_WAIT; }));
        }
        Finish();
    }
}
void AWithdrawnHandle() {
    // No audio server answers: the handle awaited, 0x02 fails the start.
    Make(0, false);
    Settle();
    ASSERT_EQ(App()->state, IHF_STATE_AUDIO_WAIT);
    ASSERT_EQ(rec::Messages(kAudio).size(), 1u);
    EXPECT_EQ(rec::Messages(kAudio)[0].payload, (Bytes{0, 0x00, 1, 0}));
    ToApp(kAudio, IHF_RES_AUDIO, {0, 0x02, 0, 0});
    Settle();
    EXPECT_EQ(App()->state, IHF_STATE_FAILED);
    Finish();
}

// The accessories during a call: mode 4 parks it (panel released) until the
// next indication; a headset attached with the loudspeaker on clears the
// layer (0x19, then IHF_Off and panel command 0x95); taken off again with
// the loudspeaker requested, the layer is set again (IHF_On).
void Accessories() {
    Make();
    Call(1);
    ToApp(kAcc, IHF_RES_ACCESSORY, {0, 0x12, 4, 0});
    ASSERT_TRUE(Settled(IHF_STATE_ACCESSORY));
    EXPECT_EQ(App()->panel_owner, 0);
    Event(PANELAPP_NOTIFIED, IHF_NOTIFY_ON_KEY);  // no panel's key in state 3
    Settle();
    EXPECT_TRUE(Audio().empty());
    ToApp(kAcc, IHF_RES_ACCESSORY, {0, 0x12, 0, 0});
    ASSERT_TRUE(Settled(IHF_STATE_CALLS));
    EXPECT_TRUE(Audio().empty()) << "the loudspeaker was not requested";

    Event(PANELAPP_NOTIFIED, IHF_NOTIFY_ON_KEY);
    ASSERT_TRUE(SettleUntil([] { return App()->loudspeaker_on == IHF_ON; }));
    Forget();
    ToApp(kAcc, IHF_RES_ACCESSORY, {0, 0x12, 0x10, 0});
    ASSERT_TRUE(SettleUntil([] { return App()->loudspeaker_on == IHF_OFF; }));
    EXPECT_EQ(Audio(), (std::vector<Bytes>{ClearLayer(1)}));
    EXPECT_EQ(Reports(), (std::vector<std::uint16_t>{IHF_Off}));
    EXPECT_EQ(App()->state, IHF_STATE_CALLS);

    Forget();
    ToApp(kAcc, IHF_RES_ACCESSORY, {0, 0x12, 0, 0});
    ASSERT_TRUE(SettleUntil([] { return App()->loudspeaker_on == IHF_ON; }));
    EXPECT_EQ(Audio(), (std::vector<Bytes>{SetLayer(1)}));
    EXPECT_EQ(Reports(), (std::vector<std::uint16_t>{IHF_On}));
    Finish();
}

// The keypad's loudspeaker flag (bit 2 of byte 3 of the keyboard server's
// 0x02): with it, the first connected call (0x07) switches the loudspeaker
// on by itself; without, it does not.
void TheKeypadsFlagSwitchesTheFirstCall() {
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        Make();
        ToApp(kCall, IHF_RES_KEYBOARD, {0, 0x02, 0, static_cast<std::uint8_t>(flag ? 4 : 0)});
        Call(1);
        Forget();
        ToApp(kCall, IHF_RES_CALL, {0, 0x07, 1, 0});
        Settle();
        EXPECT_EQ(Audio(), flag ? std::vector<Bytes>{SetLayer(1)} : std::vector<Bytes>{});
        EXPECT_EQ(Reports(), flag ? std::vector<std::uint16_t>{IHF_On} : std::vector<std::uint16_t>{});
        Finish();
    }
}

// The audio server's place taken by a recorder the test answers for: the
// handle 7, then each set (0x14) and clear (0x19) answered or refused as a
// row gives. One call; the loudspeaker switched on with the on key (its set
// answered 0x15 or refused 0x16), an accessory indication, then the call's
// end (its clear answered 0x1A or refused 0x1B).
void TheLoudspeakerAroundTheLastCallsEnd() {
    struct Case {
        const char* what;
        std::uint8_t set_answer;  // 0: the loudspeaker stays off
        std::uint8_t accessory;   // 0xFF: none indicated
        std::uint8_t clear_answer;
        std::vector<Bytes> at_end;  // the audio requests of the end
        std::vector<std::uint16_t> reports;  // all of them
        std::uint8_t state;
    };
    const Bytes set = SetLayer(7), clear = ClearLayer(7);
    const std::vector<Case> cases = {
        {"on, the end clears the layer", 0x15, 0xFF, 0x1A, {clear}, {IHF_On, IHF_Off}, IHF_STATE_NO_CALL},
        {"on, the clear refused", 0x15, 0xFF, 0x1B, {clear}, {IHF_On}, IHF_STATE_FAILED},
        // Failed at the refusal; the call's end, handled in every state,
        // then gives the no-call state.
        {"the set refused", 0x16, 0xFF, 0, {}, {}, IHF_STATE_NO_CALL},
        {"off: the end asks nothing", 0, 0xFF, 0, {}, {}, IHF_STATE_NO_CALL},
        {"on, a handle withdrawn while running changes nothing", 0x15, 0xFE, 0x1A, {clear}, {IHF_On, IHF_Off},
         IHF_STATE_NO_CALL},
        {"on, accessory mode 4: parked, the end asks nothing", 0x15, 4, 0, {}, {IHF_On}, IHF_STATE_ACCESSORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(0, false);
        ASSERT_EQ(App()->state, IHF_STATE_AUDIO_WAIT);
        ToApp(kCall, IHF_RES_AUDIO, {0, 0x01, 7, 0});
        ASSERT_TRUE(Settled(IHF_STATE_ACCESSORY_WAIT));
        ToApp(kAcc, IHF_RES_ACCESSORY, {0, 0x11, 0, 0});
        ASSERT_TRUE(Settled(IHF_STATE_NO_CALL));
        Call(1);
        InUi([] { rec::Clear(); });
        if (c.set_answer) {
            Event(PANELAPP_NOTIFIED, IHF_NOTIFY_ON_KEY);
            ASSERT_EQ(App()->state, IHF_STATE_SWITCHING);
            ASSERT_EQ(rec::Messages(kAudio).size(), 1u);
            EXPECT_EQ(rec::Messages(kAudio)[0].payload, set);
            ToApp(kCall, IHF_RES_AUDIO, {0, c.set_answer, 7, 0});
            EXPECT_EQ(App()->state, c.set_answer == 0x16 ? IHF_STATE_FAILED : IHF_STATE_CALLS);
            EXPECT_EQ(App()->panel_owner, c.set_answer == 0x16 ? 0 : IHF_STATE_CALLS);
        }
        if (c.accessory == 0xFE) ToApp(kCall, IHF_RES_AUDIO, {0, 0x02, 7, 0});
        else if (c.accessory != 0xFF) ToApp(kAcc, IHF_RES_ACCESSORY, {0, 0x12, c.accessory, 0});
        const std::size_t before = rec::Messages(kAudio).size();
        Released(1);
        std::vector<Bytes> at_end;
        for (std::size_t k = before; k < rec::Messages(kAudio).size(); ++k) at_end.push_back(rec::Messages(kAudio)[k].payload);
        EXPECT_EQ(at_end, c.at_end);
        if (c.clear_answer) ToApp(kCall, IHF_RES_AUDIO, {0, c.clear_answer, 7, 0});
        Settle();
        EXPECT_EQ(Reports(), c.reports);
        EXPECT_EQ(App()->state, c.state);
        EXPECT_EQ(App()->call_count, 0);
        EXPECT_EQ(App()->panel_owner, c.state == IHF_STATE_NO_CALL ? IHF_STATE_NO_CALL : 0);
        Finish();
    }
}

TEST(HandsFree, StartAsksInTurn) { dialog_test::Run(StartAsksInTurn); }
TEST(HandsFree, OnWithOneCallOffWithTheLast) { dialog_test::Run(OnWithOneCallOffWithTheLast); }
TEST(HandsFree, AReleaseWithACallLeftKeepsTheLoudspeaker) { dialog_test::Run(AReleaseWithACallLeftKeepsTheLoudspeaker); }
TEST(HandsFree, KeysThatDoNotSwitch) { dialog_test::Run(KeysThatDoNotSwitch); }
TEST(HandsFree, Refusals) { dialog_test::Run(Refusals); }
TEST(HandsFree, AWithdrawnHandle) { dialog_test::Run(AWithdrawnHandle); }
TEST(HandsFree, TheLoudspeakerAroundTheLastCallsEnd) { dialog_test::Run(TheLoudspeakerAroundTheLastCallsEnd); }
TEST(HandsFree, Accessories) { dialog_test::Run(Accessories); }
TEST(HandsFree, TheKeypadsFlagSwitchesTheFirstCall) { dialog_test::Run(TheKeypadsFlagSwitchesTheFirstCall); }

}  // namespace
