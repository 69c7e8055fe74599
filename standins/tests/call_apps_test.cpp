// The call applications' stand-ins on a running UI task with the panel
// server, keys through the keyboard server, and a call server of the test's
// own on resource 0x01 in the UI task: it keeps every request, answers the
// status request with the call records the case sets, and answers a call
// request as the case says (the set-up started, refused, or nothing yet).
// The in-call panel follows the calls.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "InCallApp.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "wgt_label.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCallServerObject = 0x46;

// ---- The test's call server ----

enum class CreateAnswer { Initiated, Refused, Nothing };

std::mutex g_lock;
std::vector<Bytes> g_requests;
std::vector<CallSbStatus> g_calls;
CreateAnswer g_create = CreateAnswer::Initiated;
ConnLayer g_server{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

void Respond(OocWord proxy, const Bytes& b) {
    void* to = ooc_as<void>(ooc_send0(ooc_as<void>(proxy), CL_DUPLICATE));
    ConnLayer_SendResponse(to, &g_server, Message(b));
    ooc_send0(to, CL_RELEASE);
}

// The wire image of CALL_CREATE_INITIATED_IND: call id 1, mode 5, the
// number, no extension, no sub-block.
Bytes Initiated(std::uint8_t tid, const Bytes& request) {
    Bytes b = {tid, CALL_CREATE_INITIATED_IND, 1, 5};
    const std::uint8_t n = request.size() > 2 ? request[2] : 0;
    b.push_back(n);
    b.insert(b.end(), request.begin() + 3, request.begin() + 3 + 2 * n);
    b.push_back(0);
    b.push_back(0);
    return b;
}

OocWord ServerIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes request(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    std::vector<CallSbStatus> calls;
    CreateAnswer create;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(request);
        calls = g_calls;
        create = g_create;
    }
    if (request.size() < 2) return 0;
    if (request[1] == CALL_STATUS_REQ) {
        Bytes b = {request[0], CALL_STATUS_RESP, static_cast<std::uint8_t>(calls.size()), 0xFF};
        for (const CallSbStatus& c : calls) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&c);
            b.insert(b.end(), bytes, bytes + sizeof c);
        }
        Respond(a1, b);
    } else if (request[1] == CALL_CREATE_REQ && create == CreateAnswer::Initiated) {
        CM_ComMgr_SendInd(&g_server, Message(Initiated(request[0], request)));
    } else if (request[1] == CALL_CREATE_REQ && create == CreateAnswer::Refused) {
        Respond(a1, {request[0], CALL_TERMINATED_RESP, 0, CALL_CAUSE_TYPE_PHONE, 0x99, 0, 0});
    }
    return 0;
}
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(ConnLayer), "TestCallServer"};

std::vector<Bytes> TakeRequests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(g_requests, {});
}
void SetCalls(std::vector<CallSbStatus> calls) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls = std::move(calls);
}
void SetCreate(CreateAnswer a) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_create = a;
}

void StartServer() {
    InUi([] {
        g_server = ConnLayer{&kServerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_server, kCallServerObject, CALL_RESOURCE), 0);
        CM_ComMgr_SetReady(&g_server);
    });
    SetCalls({});
    SetCreate(CreateAnswer::Initiated);
    TakeRequests();
}

// An indication of the call server to its subscribers.
void Indicate(const Bytes& b) {
    InUi([&] { CM_ComMgr_SendInd(&g_server, Message(b)); });
    Settle();
}

CallSbStatus Call(std::uint8_t state, const std::u16string& number, std::uint8_t number_length = 0xFF) {
    CallSbStatus c{};
    c.id = CALL_SB_STATUS;
    c.length = CALL_SB_STATUS_LEN;
    c.call_id = 1;
    c.state = state;
    c.call_mode = 5;
    const std::size_t n = std::min<std::size_t>(number.size(), CALL_SB_STATUS_NUMBER_UNITS - 1);
    std::memcpy(c.number, number.data(), n * 2);
    c.number_length = number_length == 0xFF ? static_cast<std::uint8_t>(n) : number_length;
    return c;
}

// ---- What the in-call application shows ----

template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}
InCallApp* App() { return incall_app_instance(); }
std::uint8_t State() {
    return InUiValue([] { return App()->state; });
}
std::u16string Shown(std::uint16_t widget) {
    return InUiValue([widget] {
        auto* label = static_cast<LabelWidget*>(ChildOf(App(), widget));
        std::u16string s;
        if (!label || !label->base.text.text) return std::u16string(u"(none)");
        for (const ucs2_char* t = label->base.text.text; *t; ++t) s += static_cast<char16_t>(*t);
        return s;
    });
}
bool Open() {
    return SettleUntil([] { return State() == INCALL_APP_OPEN; });
}
bool Closed() {
    return SettleUntil([] { return State() == INCALL_APP_CLOSED && !InUiValue([] { return PanelOf(App()) != nullptr; }); });
}

// The status requests among the requests, each {transaction, 0x20}.
unsigned StatusRequests(const std::vector<Bytes>& requests) {
    unsigned n = 0;
    for (const Bytes& r : requests)
        if (r.size() == 2 && r[1] == CALL_STATUS_REQ) ++n;
    return n;
}

constexpr std::uint16_t kPowerKey = 0xE001;

void InCallPanel() {
    InUi([] { incall_app_create(INCALL_APP_OBJECT); });
    ASSERT_NE(App(), nullptr);
    StartServer();
    EXPECT_EQ(State(), INCALL_APP_CLOSED);

    // A power key press with no call: no panel of ours, nothing asked.
    Key(kPowerKey);
    EXPECT_TRUE(TakeRequests().empty());

    // The set-up starts: the status is asked, the panel shows the call.
    SetCalls({Call(2, u"0123")});
    Indicate({7, CALL_CREATE_INITIATED_IND, 1, 5, 4, 0, '0', 0, '1', 0, '2', 0, '3', 0, 0});
    ASSERT_TRUE(Open());
    std::vector<Bytes> requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (Bytes{App()->transaction, CALL_STATUS_REQ}));
    EXPECT_EQ(Shown(INCALL_APP_NUMBER), u"0123");
    EXPECT_EQ(Shown(INCALL_APP_STATUS), u"Calling");

    // Each indication asks again; the state byte decides the text.
    const struct {
        const char* what;
        Bytes indication;
        std::uint8_t state;
        const char16_t* status;
    } steps[] = {
        {"alerting", {0, CALL_ALERTING_IND, 1, 0, 0}, 3, u"Calling"},
        {"connected", {0, CALL_CONNECTED_IND, 1, 5, 0, 1}, 5, u"Connected"},
        {"held", {0, CALL_OPERATION_IND, 1, 1}, 6, u"Connected"},  // not subscribed: nothing changes
        {"releasing", {0, CALL_RELEASING_IND, 1, 0x10, 0, 0, 0}, 7, u"Calling"},
        {"connected again", {0, CALL_AUDIO_IND, 1}, 5, u"Calling"},  // not subscribed
        {"incoming", {0, CALL_INCOMING_IND, 2, 5, 0, 0, 0}, 5, u"Connected"},
    };
    for (const auto& s : steps) {
        SetCalls({Call(s.state, u"0123")});
        Indicate(s.indication);
        ASSERT_TRUE(Open()) << s.what;
        EXPECT_EQ(Shown(INCALL_APP_STATUS), s.status) << s.what;
        const bool subscribed = s.indication[1] != CALL_OPERATION_IND && s.indication[1] != CALL_AUDIO_IND;
        EXPECT_EQ(StatusRequests(TakeRequests()), subscribed ? 1u : 0u) << s.what;
    }

    // A number longer than the record holds shows its 47 characters; a
    // count 1 whose sub-block is cut short, or one not of the status id,
    // changes nothing.
    const std::u16string longNumber(60, u'7');
    SetCalls({Call(5, longNumber, 60)});
    Indicate({0, CALL_CONNECTED_IND, 1, 5, 0, 1});
    EXPECT_EQ(Shown(INCALL_APP_NUMBER), std::u16string(CALL_SB_STATUS_NUMBER_MAX, u'7'));
    InUi([] {
        Bytes cut = {App()->transaction, CALL_STATUS_RESP, 1, 0xFF, CALL_SB_STATUS, CALL_SB_STATUS_LEN, 1, 0, 2};
        ConnLayer_SendResponse(App(), &g_server, Message(cut));
        Bytes other(4 + CALL_SB_STATUS_LEN, 0);
        other[0] = App()->transaction, other[1] = CALL_STATUS_RESP, other[2] = 1, other[3] = 0xFF;
        other[4] = CALL_SB_CREATE_INFO, other[5] = CALL_SB_STATUS_LEN;
        ConnLayer_SendResponse(App(), &g_server, Message(other));
    });
    Settle();
    EXPECT_EQ(State(), INCALL_APP_OPEN);
    EXPECT_EQ(Shown(INCALL_APP_NUMBER), std::u16string(CALL_SB_STATUS_NUMBER_MAX, u'7'));

    // The red key on the panel releases every call.
    TakeRequests();
    Key(kPowerKey);
    requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (Bytes{0, CALL_RELEASE_REQ, CALL_ID_ALL, 0}));

    // The last call gone: the panel closes; a later call opens it again.
    SetCalls({});
    Indicate({0, CALL_RELEASE_IND, 1, 0x10, 0x10, 0, 0, 0});
    ASSERT_TRUE(Closed());
    Key(kPowerKey);
    EXPECT_EQ(StatusRequests(TakeRequests()), 1u) << "only the status asked at the release";
    SetCalls({Call(4, u"0456")});
    Indicate({0, CALL_INCOMING_IND, 1, 5, 0, 0, 0});
    ASSERT_TRUE(Open());
    EXPECT_EQ(Shown(INCALL_APP_NUMBER), u"0456");
    EXPECT_EQ(Shown(INCALL_APP_STATUS), u"Calling");
    SetCalls({});
    Indicate({0, CALL_SERVER_STATUS_IND, 0, 0});
    ASSERT_TRUE(Closed());
}

TEST(CallApps, InCallPanelFollowsTheCallsAndTheRedKeyEndsThem) { dialog_test::Run(InCallPanel); }

}  // namespace
