// The dialler's stand-ins on a running UI task with the panel
// server, keys through the keyboard server, and a call server of the test's
// own on resource 0x01 in the UI task: it keeps every request, answers the
// status request with the call records the case sets, and answers a call
// request as the case says (the set-up started, refused, or nothing yet).
// The idle editor's call key dials the typed number through the dialler.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DialGsmApp.h"
#include "DialGsmCommon.h"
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

// ---- What the in-call application shows ----

template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}
// ---- Dialling from the idle editor ----

void Type(const std::string& keys) {
    for (char c : keys) Key(static_cast<std::uint16_t>(c));
}
std::u16string EditorText() {
    return InUiValue([] { return EditorApp_text(); });
}
// CALL_CREATE_REQ as it must come: the number high byte first, mode 5, no
// sub-block.
Bytes CreateRequest(std::uint8_t tid, const std::string& number) {
    Bytes b = {tid, CALL_CREATE_REQ, static_cast<std::uint8_t>(number.size())};
    for (char c : number) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
    b.push_back(DIAL_GSM_CALL_MODE);
    b.push_back(0);
    return b;
}
std::vector<OocWord> DialResults() { return dial_gsm_app_results(); }

// The call key pressed and released: the idle editor tells its key
// subscribers of the press as notification 15 with the key code.
void CallKey() { Key(DIAL_GSM_APP_CALL_KEY); }

void DialFromIdle() {
    dial_gsm_app_reset();
    dial_gsm_standin_reset();
    InUi([] {
        EditorApp_create(EDITOR_APP_OBJECT);
        ooc_send0(EditorApp_object(), CL_START);
        dial_gsm_common_create(DIAL_GSM_COMMON_OBJECT);
        dial_gsm_app_create(DIAL_GSM_APP_OBJECT);
    });
    ASSERT_NE(dial_gsm_app_object(), nullptr);
    EXPECT_EQ(InUiValue([] { return EditorApp_subscriber_count(); }), 1u) << "subscribed to the editor's keys";
    StartServer();
    Settle();

    // The call key on the idle screen with nothing typed dials nothing, nor
    // does another key or its release.
    CallKey();
    InUi([] {
        ooc_send(dial_gsm_app_object(), PANELAPP_NOTIFIED, 15, '5', 0);
        ooc_send(dial_gsm_app_object(), PANELAPP_NOTIFIED, 16, DIAL_GSM_APP_CALL_KEY, 0);
    });
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_TRUE(DialResults().empty());

    // "0123" and the call key: the call request; its set-up clears the
    // editor and the application hears 1.
    Type("0123");
    ASSERT_EQ(EditorText(), u"0123");
    InUi([] {
        ooc_send(dial_gsm_app_object(), PANELAPP_NOTIFIED, 16, DIAL_GSM_APP_CALL_KEY, 0);
        ooc_send(dial_gsm_app_object(), PANELAPP_NOTIFIED, 15, 0xE001, 0);
    });
    Settle();
    EXPECT_TRUE(TakeRequests().empty()) << "only a press of the call key dials";
    CallKey();
    std::vector<Bytes> requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::uint8_t first = requests[0][0];
    EXPECT_NE(first, 0) << "a transaction id of its own";
    EXPECT_EQ(requests[0], CreateRequest(first, "0123"));
    EXPECT_TRUE(SettleUntil([] { return DialResults().size() == 1; }));
    EXPECT_EQ(DialResults(), (std::vector<OocWord>{DIAL_GSM_DIALLED}));
    EXPECT_EQ(EditorText(), u"");
    const auto calls = dial_gsm_standin_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].number, u"0123");
    EXPECT_FALSE(calls[0].named);
    EXPECT_EQ(calls[0].type, DIAL_GSM_TYPE_PAGE);

    // Refused: 2, the text stays for another try.
    SetCreate(CreateAnswer::Refused);
    Type("0999");
    CallKey();
    requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], CreateRequest(requests[0][0], "0999"));
    EXPECT_NE(requests[0][0], first);
    EXPECT_TRUE(SettleUntil([] { return DialResults().size() == 2; }));
    EXPECT_EQ(DialResults().back(), DIAL_GSM_REFUSED);
    EXPECT_EQ(EditorText(), u"0999");

    // While one request waits for the server a second is refused at once;
    // an answer of another transaction is not its answer.
    InUi([] { ooc_send1(EditorApp_object(), EDITOR_CLEAR_TEXT, 0); });
    SetCreate(CreateAnswer::Nothing);
    Type("0456");
    CallKey();
    requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::uint8_t waiting = requests[0][0];
    CallKey();
    EXPECT_TRUE(TakeRequests().empty()) << "nothing more sent";
    EXPECT_TRUE(SettleUntil([] { return DialResults().size() == 3; }));
    EXPECT_EQ(DialResults().back(), DIAL_GSM_REFUSED);
    Indicate(Initiated(static_cast<std::uint8_t>(waiting + 1), CreateRequest(0, "0456")));
    Indicate({0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 0x10, 0, 0});
    EXPECT_EQ(DialResults().size(), 3u);
    EXPECT_EQ(EditorText(), u"0456");
    Indicate(Initiated(waiting, CreateRequest(0, "0456")));
    EXPECT_TRUE(SettleUntil([] { return DialResults().size() == 4; }));
    EXPECT_EQ(DialResults().back(), DIAL_GSM_DIALLED);
    EXPECT_EQ(EditorText(), u"");
    // Answered once: the same indication again changes nothing.
    Indicate(Initiated(waiting, CreateRequest(0, "0456")));
    EXPECT_EQ(DialResults().size(), 4u);

    // A request with a name (as a page's call link makes it) carries the
    // network defaults and the name.
    InUi([] {
        static const ucs2_char number[] = {'0', '5', 0}, name[] = {'A', 'n', 'n', 0};
        const DIAL_GSM_CALL_REQ r{number, name, DIAL_GSM_TYPE_PAGE, 0};
        ooc_send(dial_gsm_common_object(), DIAL_GSM_CALL, ooc_ptr(&r), 0, ooc_ptr(dial_gsm_app_object()));
    });
    Settle();
    requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (Bytes{requests[0][0], CALL_CREATE_REQ, 2, 0, '0', 0, '5', DIAL_GSM_CALL_MODE, 2,
                                  CALL_SB_CREATE_INFO, 8, 0, 0, 0, 0, 0, 0,
                                  CALL_SB_NAME, 10, 0, 3, 0, 'A', 0, 'n', 0, 'n'}));
    Indicate(Initiated(requests[0][0], CreateRequest(0, "05")));
    EXPECT_TRUE(SettleUntil([] { return DialResults().size() == 5; }));
    EXPECT_EQ(DialResults().back(), DIAL_GSM_DIALLED);

    // Unregistered, the dialler is the test's scripted one again.
    InUi([] { dial_gsm_common_delete(); });
    Type("0789");
    CallKey();
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_TRUE(SettleUntil([] { return DialResults().size() == 6; }));
    EXPECT_EQ(DialResults().back(), DIAL_GSM_DIALLED);
    EXPECT_EQ(EditorText(), u"0789") << "the scripted dialler clears nothing";
}

TEST(CallApps, CallKeyDialsTheIdleEditorsText) { dialog_test::Run(DialFromIdle); }

}  // namespace
