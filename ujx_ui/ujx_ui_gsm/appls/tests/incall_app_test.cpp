// The in-call application on a running UI task with the panel server, keys
// through the keyboard server, a call server of the test's own on resource
// 0x01 (it keeps every request and answers the status request with the
// calls the case sets), an accessory server of the test's on resource 0x1C
// and the audio server's stand-in on 0x0B.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AudioServer.h"
#include "HandsFree.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "incall_app.h"
#include "kmf_msg.h"
#include "os.h"
#include "zn.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCallServerObject = 0x46, kAccessoryObject = 0x1F;
constexpr std::uint16_t kEndKey = 0xE001, kSendKey = 0xE005;

std::mutex g_lock;
std::vector<Bytes> g_requests;     // to the call server
std::vector<Bytes> g_accessory;    // to the accessory server
std::vector<Bytes> g_calls;        // status records, 212 bytes each
ConnLayer g_server{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
ConnLayer g_acc{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

Bytes StatusAnswer(std::uint8_t tid) {
    std::lock_guard<std::mutex> lock(g_lock);
    Bytes b = {tid, CALL_STATUS_RESP, static_cast<std::uint8_t>(g_calls.size()), 0xFF};
    for (const Bytes& c : g_calls) b.insert(b.end(), c.begin(), c.end());
    return b;
}

OocWord ServerIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes request(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(request);
    }
    if (request.size() >= 2 && request[1] == CALL_STATUS_REQ) {
        void* to = ooc_as<void>(ooc_send0(ooc_as<void>(a1), CL_DUPLICATE));
        ConnLayer_SendResponse(to, &g_server, Message(StatusAnswer(request[0])));
        ooc_send0(to, CL_RELEASE);
    }
    return 0;
}
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(ConnLayer), "TestCallServer"};

OocWord AccessoryIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes request(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    std::lock_guard<std::mutex> lock(g_lock);
    g_accessory.push_back(request);
    return 0;
}
const OocEvent kAccEvents[] = {{CL_MESSAGE_IN, AccessoryIn}, {0, nullptr}};
const OocClass kAccClass = {&kAccClass, &ConnLayer_Class, kAccEvents, 1, sizeof(ConnLayer), "TestAccessory"};

template <class T>
std::vector<T> Take(std::vector<T>& v) {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(v, {});
}
std::vector<Bytes> TakeRequests() { return Take(g_requests); }
std::vector<Bytes> TakeAccessory() { return Take(g_accessory); }
void SetCalls(std::vector<Bytes> calls) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls = std::move(calls);
}

// A call status record: call id, number shown, status, kind, member flag,
// its text.
Bytes Call(std::uint8_t id, std::uint8_t number, std::uint8_t status, std::uint8_t kind = 5,
           std::uint8_t member = 0, const std::u16string& text = u"") {
    Bytes r(CALL_SB_STATUS_LEN, 0);
    r[0] = CALL_SB_STATUS;
    r[1] = CALL_SB_STATUS_LEN;
    r[2] = id;
    r[3] = number;
    r[4] = status;
    r[7] = kind;
    r[8] = member;
    r[10] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) std::memcpy(&r[12 + 2 * i], &text[i], 2);
    return r;
}

void Indicate(const Bytes& b) {
    InUi([&] { CM_ComMgr_SendInd(&g_server, Message(b)); });
    Settle();
}

InCallAppView View() {
    InCallAppView v;
    InUi([&] { v = incall_app_view(); });
    return v;
}

// The calls the case sets, announced: the application asks the list and
// shows it.
void Calls(std::vector<Bytes> calls) {
    SetCalls(std::move(calls));
    Indicate({0, CALL_CONNECTED_IND, 1, 5, 0, 0});
    TakeRequests();
}

// The requests other than the status request.
std::vector<Bytes> CallRequests() {
    std::vector<Bytes> out;
    for (Bytes& r : TakeRequests())
        if (!(r.size() == 2 && r[1] == CALL_STATUS_REQ)) out.push_back(std::move(r));
    return out;
}

void Type(const std::string& keys) {
    for (char c : keys) Key(static_cast<std::uint16_t>(c));
}

// The accessory and audio servers' objects belong to tasks the harness
// does not run: they are routed to the UI task.
std::uint8_t g_routes[0x140];

void Start() {
    InUi([] {
        for (std::uint16_t o = 0; o < 0x140; ++o) g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        g_routes[kAccessoryObject] = g_routes[AUDIO_STANDIN_OBJECT] = static_cast<std::uint8_t>(os_running_task_get());
        zn_object_table_use(g_routes, 0x140);
        g_server = ConnLayer{&kServerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_server, kCallServerObject, CALL_RESOURCE), 0);
        CM_ComMgr_SetReady(&g_server);
        g_acc = ConnLayer{&kAccClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_acc, kAccessoryObject, 0x1C), 0);
        CM_ComMgr_SetReady(&g_acc);
        ASSERT_NE(audio_server_standin_create(), nullptr);
        incall_app_create(INCALL_APP_OBJECT);
        ooc_send0(incall_app_object(), CL_START);
    });
}

void EndCalls() {
    SetCalls({});
    Indicate({0, CALL_RELEASE_RESP, 1, 0});
    TakeRequests();
    TakeAccessory();
}

// ---- '1', '0', '2', '3' and send ----

void DialStrings() {
    Start();
    const Bytes active = Call(1, 1, 5), waiting = Call(2, 2, 1), held = Call(2, 2, 6);
    const struct {
        const char* what;
        std::vector<Bytes> calls;
        std::string keys;
        std::vector<Bytes> requests;
    } cases[] = {
        {"1 with a waiting call: the active ends, the waiting answered", {active, waiting}, "1",
         {{0xFF, 0x08, 1, 0x85}, {0xFF, 0x06, 0, 0}}},
        {"0 with a waiting call: released as waiting", {active, waiting}, "0", {{0xFF, 0x08, 2, 0x98}}},
        {"2 with a waiting call: answered", {active, waiting}, "2", {{0xFF, 0x06, 0, 0}}},
        {"3 with a waiting call: no held call to join", {active, waiting}, "3", {}},
        {"1 with a held call: the active ends", {active, held}, "1", {{0xFF, 0x08, 1, 0x85}}},
        {"0 with a held call: the held ends", {active, held}, "0", {{0xFF, 0x08, 2, 0x85}}},
        {"2 with a held call: swapped", {active, held}, "2", {{0xFF, 0x26, 1, 0}}},
        {"3 with a held call: joined", {active, held}, "3", {{0xFF, 0x28, 127, 0}}},
        {"12 with a held call: the call shown as 2 is not active", {active, held}, "12", {}},
        {"11 with a held call: the call shown as 1 ends", {active, held}, "11", {{0xFF, 0x08, 1, 0x85}}},
    };
    for (const auto& c : cases) {
        Calls(c.calls);
        ASSERT_NE(View().view, INCALL_NO_VIEW) << c.what;
        Type(c.keys);
        EXPECT_EQ(View().typed, std::u16string(c.keys.begin(), c.keys.end())) << c.what;
        EXPECT_TRUE(CallRequests().empty()) << c.what << ": nothing before the send key";
        Key(kSendKey);
        EXPECT_EQ(CallRequests(), c.requests) << c.what;
        const InCallAppView v = View();
        EXPECT_EQ(v.typed, u"") << c.what << ": the typed digits cleared";
        if (c.requests.empty()) EXPECT_EQ(v.last_note_text, 2316) << c.what << ": refused";
        EndCalls();
    }
}
TEST(InCallApp, DigitsAndSendWithAnActiveAndAWaitingOrHeldCall) { dialog_test::Run(DialStrings); }

// ---- The hidden release code ----

void HiddenCode() {
    Start();
    Calls({Call(1, 1, 5), Call(2, 2, 6)});
    Type("#7418*");
    EXPECT_TRUE(CallRequests().empty()) << "six characters: nothing yet";
    Key('2');
    EXPECT_EQ(CallRequests(), (std::vector<Bytes>{{0xFF, 0x08, 2, 0x85}})) << "released at the seventh character";
    EXPECT_EQ(View().typed, u"");
    EndCalls();

    // 0 with a held conference: the whole conference, flag 0x80 with 126.
    Calls({Call(1, 1, 5), Call(2, 2, 6, 5, 1), Call(3, 3, 6, 5, 1)});
    Type("#7418*0");
    EXPECT_EQ(CallRequests(), (std::vector<Bytes>{{0xFF, 0x08, 0x80 | 126, 0x85}}));
    EndCalls();

    // A number no call shows: refused, nothing sent.
    Calls({Call(1, 1, 5)});
    Type("#7418*5");
    EXPECT_TRUE(CallRequests().empty());
    EXPECT_EQ(View().last_note_text, 2316);
    EndCalls();
}
TEST(InCallApp, HiddenCodeReleasesTheCallShownAsNAtTheSeventhCharacter) { dialog_test::Run(HiddenCode); }

// ---- Conference full ----

void ConferenceFull() {
    Start();
    for (unsigned members : {4u, 5u}) {
        std::vector<Bytes> calls;
        for (unsigned i = 0; i < members; ++i)
            calls.push_back(Call(static_cast<std::uint8_t>(1 + i), static_cast<std::uint8_t>(1 + i), 5, 5, 1));
        calls.push_back(Call(7, 7, 6));
        Calls(calls);
        const InCallAppView v = View();
        EXPECT_EQ((v.calls->config_bits & INCALL_CFG_MPTY_FULL) != 0, members > 4) << members << " members";
        EXPECT_EQ(v.lines[0], u"Conference") << "one line for the conference";
        Type("3");
        Key(kSendKey);
        const std::vector<Bytes> requests = CallRequests();
        if (members > 4) {
            EXPECT_TRUE(requests.empty()) << "join refused with five members";
            EXPECT_EQ(View().last_note_text, 2316);
        } else {
            EXPECT_EQ(requests, (std::vector<Bytes>{{0xFF, 0x28, 127, 0}})) << "four members join the held call";
        }
        EndCalls();
    }
}
TEST(InCallApp, FiveConferenceMembersRefuseJoin) { dialog_test::Run(ConferenceFull); }

// ---- Accessory audio ----

void AccessoryAudio() {
    Start();
    TakeAccessory();
    // No accessory attached: a voice call leaves the routing alone; its end
    // switches the accessory audio off all the same.
    Calls({Call(1, 1, 5)});
    EXPECT_TRUE(TakeAccessory().empty());
    EndCalls();
    Calls({Call(1, 1, 5)});
    SetCalls({});
    Indicate({0, CALL_RELEASE_RESP, 1, 0});
    EXPECT_EQ(TakeAccessory(), (std::vector<Bytes>{{0, 0x16, 0}})) << "no call listed";
    // A data call only: off.
    Calls({Call(1, 1, 5, 1)});
    EXPECT_EQ(TakeAccessory(), (std::vector<Bytes>{{0, 0x16, 0}})) << "no voice call listed";
    EndCalls();
    // Attached (mode bit 7) during a voice call: on, then off at the end.
    Calls({Call(1, 1, 5)});
    InUi([] { CM_ComMgr_SendInd(&g_acc, Message({0, 0x11, 0x80})); });
    Settle();
    // The accessory's indication reaches subscribers under resource 0x1C.
    EXPECT_EQ(TakeAccessory(), (std::vector<Bytes>{{0, 0x16, 1}}));
    SetCalls({});
    Indicate({0, CALL_RELEASE_RESP, 1, 0});
    EXPECT_EQ(TakeAccessory(), (std::vector<Bytes>{{0, 0x16, 0}}));
}
TEST(InCallApp, AccessoryAudioOffWhenTheListHoldsNoVoiceCall) { dialog_test::Run(AccessoryAudio); }

// ---- Hands-free and audio ----

void HandsFreeAndMute() {
    hands_free_standin_reset();
    Start();
    EXPECT_EQ(hands_free_standin_events(), (std::vector<std::uint16_t>{IHF_Start}));
    audio_server_standin_reset();
    Calls({Call(1, 1, 5)});
    // Mute through the menu's operation 6: a handle first, then mute.
    InUi([] { ooc_send(incall_app_object(), InCallMenu_Selected, 6, 0, 0); });
    Settle();
    const auto audio = audio_server_standin_requests();
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0], (Bytes{0, 0x00, 1}));
    EXPECT_EQ(audio[1], (Bytes{0, 0x14, 1, 5, 0, 0, 0, 1, 3, 8, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(View().muted, 1);
    EXPECT_EQ(View().view, 14);
    EndCalls();
    EXPECT_EQ(View().muted, 0) << "unmuted with the last call";
}
TEST(InCallApp, MuteAsksAHandleFirstAndTheLastCallUnmutes) { dialog_test::Run(HandsFreeAndMute); }

}  // namespace
