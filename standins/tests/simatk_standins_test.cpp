// What the SIM toolkit application meets: on a running UI task, the
// stand-in of the settings store's caller identity item; on the
// running phone with the SMS server (sms_server_fixture.h), the server's
// send answers as the application reads them, the network's result chosen
// on the simulation's command port.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SettingsChanged.h"
#include "ss_msg.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "simatk_app_actions.h"
#include "sms_server_fixture.h"
#include "sms_server_rx_phone.h"
#include "sms_sim.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- On the UI task ----

using namespace dialog_test;

std::mutex g_lock;
std::vector<std::pair<std::uint16_t, Bytes>> g_got;
ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.emplace_back(static_cast<std::uint16_t>(a3), Bytes(p, p + kmf_payload_available(p)));
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "TestClient"};

void* g_settings = nullptr;

// Hands a request from the client to a server object of the UI task (as
// its message-in with the request's key) and waits for its answer.
std::vector<std::pair<std::uint16_t, Bytes>> Ask(void** server, std::uint16_t key, const Bytes& b) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        ooc_send(*server, CL_MESSAGE_IN, ooc_ptr(&g_client), ooc_ptr(m), key);
    });
    EXPECT_TRUE(SettleUntil([] {
        std::lock_guard<std::mutex> lock(g_lock);
        return !g_got.empty();
    })) << "an answer";
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(g_got, {});
}

void CallerIdentity() {
    InUi([] {
        g_client = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, 0x7D, 0), 0);
        CM_ComMgr_SetReady(&g_client);
        g_settings = settings_changed_standin_create(0x41);
        ASSERT_NE(g_settings, nullptr);
    });
    settings_store_standin_reset();
    auto got = Ask(&g_settings, 0x7A02, {0x31, 0x02, 0x09});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, (Bytes{0x31, 0x03, 9, 0, 0})) << "a new phone's caller identity setting";
    settings_store_standin_item_set(GARBAGE_ITEM_CALLER_IDENTITY, {2});
    got = Ask(&g_settings, 0x7A02, {0x32, 0x02, 0x09});
    ASSERT_EQ(got.size(), 1u) << settings_store_standin_requests().size();
    EXPECT_EQ(got[0].second, (Bytes{0x32, 0x03, 9, 0, 2}));
    // The call applications' items: 0 on a new phone, then as written.
    struct Row {
        std::uint8_t item;
        Bytes fresh, written;
    };
    const Row rows[] = {{GARBAGE_RECORD_LINE, {0}, {1}},
                        {GARBAGE_RECORD_CUG, {0, 0}, {0x80, 0x00}},
                        {GARBAGE_RECORD_ALS, {0}, {1}}};
    for (const Row& r : rows) {
        got = Ask(&g_settings, 0x7A02, {0x35, 0x02, r.item});
        ASSERT_EQ(got.size(), 1u) << int(r.item);
        Bytes expected{0x35, 0x03, r.item, 0};
        expected.insert(expected.end(), r.fresh.begin(), r.fresh.end());
        EXPECT_EQ(got[0].second, expected) << int(r.item);
        Bytes write{0x36, 0x04, r.item};
        write.insert(write.end(), r.written.begin(), r.written.end());
        got = Ask(&g_settings, 0x7A04, write);
        ASSERT_EQ(got.size(), 1u) << int(r.item);
        EXPECT_EQ(got[0].second, (Bytes{0x36, 0x05, r.item, 0})) << int(r.item);
        EXPECT_EQ(settings_store_standin_item(r.item), r.written) << int(r.item);
    }

    InUi([] {
        settings_changed_standin_delete();
        CM_ComMgr_Unregister(&g_client);
    });
}

void Scenario() {
    CallerIdentity();
}

TEST(SimatkStandins, DialogsAndServersOnTheUiTask) { dialog_test::Run(Scenario); }

// ---- The SMS server's send answers ----

// SEND SHORT MESSAGE's SMS-SUBMIT as the card gives it (to 123, relative
// validity 0xAA, "Hi") and the message centre +447785, the address object's
// TON/NPI and digits after its length.
const Bytes kCardTpdu = {0x11, 0x00, 0x03, 0x81, 0x21, 0xF3, 0x00, 0x00, 0xAA, 0x02, 'H', 'i'};
const Bytes kCentre = {0x04, 0x91, 0x44, 0x77, 0x58};

// The application's request 0x02 for the card's message, built in the
// phone (its allocator), with transaction id `tid`.
Bytes ToolkitRequest(std::uint8_t tid) {
    Bytes request;
    sms_fx::InUi([&] {
        std::uint8_t* m = simatk_act_sms_request(kCardTpdu.data(), static_cast<std::uint32_t>(kCardTpdu.size()),
                                                 kCentre.data(), static_cast<std::uint32_t>(kCentre.size()), false);
        ASSERT_NE(m, nullptr);
        request.assign(m, m + kmf_payload_available(m));
        CM_KMFMes_Free(m);
    });
    if (!request.empty()) request[0] = tid;
    return request;
}

// Each message goes to the network, which answers with the result chosen
// on its command port (the steps from the one before): the server's send
// answer carries sub-block 12 at byte 4, its cause kind and cause at bytes
// 6 and 7, which the application turns into the TERMINAL RESPONSE's result
// pair. The network's acknowledgement: performed; congestion (RP cause 42,
// one of the SMS RP causes): 0x35 with the cause; memory capacity exceeded
// (RP cause 22, not one of them): the network unable, 0x80 | 22.
void SendAnswersBody() {
    rxp::Up();
    struct Case {
        const char* result;
        int steps;
        std::uint8_t kind, cause;
        Bytes pair;
    };
    const Case cases[] = {
        {"SMRL_NORMAL", 0, 0, 0, {0x00, 0x00}},
        {"SMRL_ERR_MEMORY_CAPACITY_EXC", 1, 1, 22, {0x21, 0x96}},
        {"SMRL_ERR_CONGESTION", 3, 1, 42, {0x35, 0x2A}},
    };
    std::uint8_t tid = 0x33;
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        for (int i = 0; i < c.steps; ++i) {
            const std::uint32_t next = 0;
            EXPECT_EQ(HWOutput(sms_sim_command_port, sizeof next, &next), SIM_OK);
        }
        ASSERT_STREQ(sms_sim_results[sms_sim_result_index()].name, c.result);
        const Bytes request = ToolkitRequest(tid);
        ASSERT_FALSE(request.empty());
        const std::size_t from = sms_fx::Kept().size();
        sms_fx::Send(request);
        // The SMS-SUBMIT the network took: the card's, with the server's
        // reference; its answer in a few ticks.
        ASSERT_TRUE(sms_fx::AwaitPrimitives(++sent, SMS_LL_SUBMIT_REQ));
        const sms_fx::Primitive submit = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).back();
        ASSERT_GE(submit.second.size(), 1u + kCardTpdu.size());
        Bytes tpdu(submit.second.begin() + 1, submit.second.begin() + 1 + submit.second[0]);
        ASSERT_EQ(tpdu.size(), kCardTpdu.size());
        tpdu[1] = 0;
        EXPECT_EQ(tpdu, kCardTpdu);
        EXPECT_TRUE(kt::wait_until([] { return sms_fx::NetworkSoon(2); }, sms_fx::kWaitMs));
        const auto got = sms_fx::Until(from, sms_fx::Key(SMS_SEND_RESULT), tid);
        const sms_fx::Got* answer = sms_fx::Find(got, sms_fx::Key(SMS_SEND_RESULT), tid);
        ASSERT_NE(answer, nullptr);
        ASSERT_GE(answer->bytes.size(), 8u);
        EXPECT_EQ(Bytes(answer->bytes.begin(), answer->bytes.begin() + 4), (Bytes{tid, 0x03, 0, 1}));
        EXPECT_EQ(answer->bytes[4], 12);
        EXPECT_EQ(answer->bytes[6], c.kind);
        EXPECT_EQ(answer->bytes[7], c.cause);
        std::uint8_t pair[2] = {0xEE, 0xEE};
        simatk_act_sms_result(answer->bytes.data(), static_cast<std::uint32_t>(answer->bytes.size()), pair);
        EXPECT_EQ(Bytes(pair, pair + 2), c.pair);
        ASSERT_TRUE(rxp::Idle());
        ++tid;
    }
    sms_fx::BlocksBack();
}

TEST(SimatkSmsAnswers, TheRealServersAnswersAsTheToolkitReadsThem) { EXPECT_EQ(sms_fx::Run(SendAnswersBody), 0); }

}  // namespace
