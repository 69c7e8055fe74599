// The stand-ins the SIM toolkit application meets, on a running UI task:
// the message-centre-number application with the answers a test sets, the
// settings store's caller identity item and the SMS server's send answer
// with its cause sub-block.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ScnumApp.h"
#include "SettingsChanged.h"
#include "SmsServer.h"
#include "ss_msg.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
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
void* g_sms = nullptr;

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

void MessageCentreNumber() {
    for (std::uint16_t event : {SCNUM_BACK, SCNUM_CANCEL, SCNUM_NUMBER}) {
        scnum_standin_reset();
        scnum_standin_script_answer(event, event == SCNUM_NUMBER ? u"+4412345" : u"");
        ClearResults();
        std::u16string number;
        OnResult([&](const Result& r) {
            if (r.event == SCNUM_NUMBER) number = reinterpret_cast<const char16_t*>(r.a1);
        });
        InUi([] {
            static const ScnumRequest request{0, 1};
            void* app = scnumApplication_create(0, Caller());
            ASSERT_NE(app, nullptr);
            ooc_send1(app, SCNUM_START, ooc_ptr(&request));
        });
        OnResult(nullptr);
        EXPECT_EQ(Events(), std::vector<std::uint16_t>{event});
        if (event == SCNUM_NUMBER) EXPECT_EQ(number, u"+4412345");
        EXPECT_EQ(scnum_standin_seen().request.second, 1u);
    }
    scnum_standin_reset();
}

void CallerIdentityAndSmsAnswers() {
    InUi([] {
        g_client = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, 0x7D, 0), 0);
        CM_ComMgr_SetReady(&g_client);
        g_settings = settings_changed_standin_create(0x41);
        ASSERT_NE(g_settings, nullptr);
        sms_server_standin_create(0x50);
        g_sms = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, 0x50));
        ASSERT_NE(g_sms, nullptr);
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

    // The send answer: sub-block 12 {12, 4, kind, cause} at byte 4.
    sms_standin_seen().clear();
    sms_standin_fail_next(1, 1, 21);
    got = Ask(&g_sms, 0x0202, {0x33, 0x02, 0, 0});
    ASSERT_EQ(got.size(), 1u);
    ASSERT_GE(got[0].second.size(), 8u);
    EXPECT_EQ(Bytes(got[0].second.begin(), got[0].second.begin() + 8), (Bytes{0x33, 0x03, 0, 1, 12, 4, 1, 21}));
    got = Ask(&g_sms, 0x0202, {0x34, 0x02, 0, 0});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Bytes(got[0].second.begin(), got[0].second.begin() + 8), (Bytes{0x34, 0x03, 0, 1, 12, 4, 0, 0}));
    ASSERT_EQ(sms_standin_seen().size(), 2u);
    EXPECT_EQ(sms_standin_seen()[0].bytes, (Bytes{0x33, 0x02, 0, 0})) << "the requests recorded";
    InUi([] {
        settings_changed_standin_delete();
        CM_ComMgr_Unregister(&g_client);
    });
}

void Scenario() {
    MessageCentreNumber();
    CallerIdentityAndSmsAnswers();
}

TEST(SimatkStandins, DialogsAndServersOnTheUiTask) { dialog_test::Run(Scenario); }

}  // namespace
