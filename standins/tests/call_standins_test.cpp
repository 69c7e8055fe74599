// The servers the call applications keep their settings in and play their
// tunes with: the settings store (resource 0x7A) and the tone server
// (resource 0x1F); on a running UI task with a
// client of the test's own that sends the requests, subscribes to their
// indications and keeps everything that reaches it.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "server_messages.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;


// ---- The test's client ----

struct Got {
    std::uint16_t key;
    Bytes payload;
};
std::mutex g_lock;
std::vector<Got> g_got;
ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.push_back({static_cast<std::uint16_t>(a3), Bytes(p, p + kmf_payload_available(p))});
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "TestClient"};
const std::uint16_t kIndications[] = {0xFFFF, 0x0810, 0x0812, 0x033C, 0x7A01, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

std::vector<Got> Take() {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(g_got, {});
}

void StartClient() {
    InUi([] {
        g_client = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, 0x7D, 0), 0);
        CM_ComMgr_SetSubscriptions(&g_client, kSubscriptions);
        CM_ComMgr_SetReady(&g_client);
    });
    Take();
}

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// ---- Settings store ----

// The store made again in the UI task, which the test's requests reach
// through its message handler: what came back once the UI task is idle.
void* g_store = nullptr;
std::vector<Got> Store(const Bytes& request) {
    InUi([&] {
        ooc_send(g_store, CL_MESSAGE_IN, ooc_ptr(&g_client), ooc_ptr(Message(request)),
                 SETTINGS_STORE_RESOURCE << 8 | request[1]);
    });
    Settle();
    return Take();
}

void SettingsRecords() {
    StartClient();
    InUi([] {
        g_store = settings_changed_standin_create(0x41);
        ASSERT_NE(g_store, nullptr);
    });
    settings_store_standin_reset();
    const unsigned blocks = LiveBlocks();

    // Every record of the call applications (and the phonebook's list view,
    // 14) reads as zeros of its length at first, the start-up items 16 and
    // 37 as empty; records it does not keep are not answered.
    const struct {
        std::uint8_t record;
        std::size_t length;
    } kept[] = {{0, 1}, {4, 1}, {5, 1}, {6, 1}, {8, 2}, {9, 1}, {10, 1}, {11, 33}, {12, 4}, {13, 1}, {14, 1}, {17, 1}, {16, 0}, {37, 0}};
    std::uint8_t tid = 0x40;
    for (const auto& c : kept) {
        const std::vector<Got> got = Store({tid, 0x02, c.record});
        ASSERT_EQ(got.size(), 1u) << int(c.record);
        EXPECT_EQ(got[0].key, 0x7A03) << int(c.record);
        Bytes want{tid, 0x03, c.record, 0};
        want.resize(4 + c.length, 0);
        EXPECT_EQ(got[0].payload, want) << int(c.record);
        ++tid;
    }
    // The stored volume levels: one byte each, 4 at first.
    for (std::uint8_t record = 32; record <= 36; ++record) {
        const std::vector<Got> got = Store({tid, 0x02, record});
        ASSERT_EQ(got.size(), 1u) << int(record);
        EXPECT_EQ(got[0].payload, (Bytes{tid, 0x03, record, 0, 4})) << int(record);
        ++tid;
    }
    for (std::uint8_t record : {2, 3, 7, 15, 18, 31, 38}) {
        EXPECT_FALSE(settings_store_standin_keeps(record)) << int(record);
        EXPECT_TRUE(Store({tid, 0x02, record}).empty()) << int(record);
        EXPECT_TRUE(Store({tid, 0x04, record, 1}).empty()) << int(record);
    }
    EXPECT_TRUE(Store({tid, 0x02}).empty()) << "no record byte";

    // A write is answered, then indicated to every subscriber with the data
    // as written; a later read gives the data.
    const struct {
        std::uint8_t record;
        Bytes data;
    } writes[] = {{0, {1}}, {8, {0x80, 0x00}}, {17, {2}}, {12, {0, 0, 0x0E, 0x10}}, {11, Bytes(33, 7)}};
    for (const auto& c : writes) {
        Bytes request{0x51, 0x04, c.record};
        request.insert(request.end(), c.data.begin(), c.data.end());
        std::vector<Got> got = Store(request);
        ASSERT_EQ(got.size(), 2u) << int(c.record);
        EXPECT_EQ(got[0].key, 0x7A05) << int(c.record);
        EXPECT_EQ(got[0].payload, (Bytes{0x51, 0x05, c.record, 0})) << int(c.record);
        EXPECT_EQ(got[1].key, 0x7A01) << int(c.record) << ": after the answer";
        Bytes indication{0, 0x01, c.record};
        indication.insert(indication.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(got[1].payload, indication) << int(c.record);
        got = Store({0x52, 0x02, c.record});
        ASSERT_EQ(got.size(), 1u) << int(c.record);
        Bytes read{0x52, 0x03, c.record, 0};
        read.insert(read.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(got[0].payload, read) << int(c.record);
        EXPECT_EQ(settings_store_standin_item(c.record), c.data) << int(c.record);
    }
    EXPECT_EQ(settings_store_standin_indications().size(), std::size(writes));

    // A write the test makes fail keeps the record and indicates nothing.
    settings_store_standin_item_set(GARBAGE_RECORD_REDIAL, {1}, 3);
    std::vector<Got> got = Store({0x53, 0x04, GARBAGE_RECORD_REDIAL, 0});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{0x53, 0x05, GARBAGE_RECORD_REDIAL, 3}));
    EXPECT_EQ(settings_store_standin_item(GARBAGE_RECORD_REDIAL), (Bytes{1}));
    got = Store({0x54, 0x02, GARBAGE_RECORD_REDIAL});
    ASSERT_EQ(got.size(), 1u) << "no indication before it";
    EXPECT_EQ(got[0].payload, (Bytes{0x54, 0x03, GARBAGE_RECORD_REDIAL, 3, 1}));

    // A change made by the test, as another writer's.
    InUi([] {
        EXPECT_TRUE(settings_store_standin_item_change(GARBAGE_RECORD_ANY_KEY_ANSWER, {1}));
        EXPECT_FALSE(settings_store_standin_item_change(3, {1})) << "not kept";
    });
    Settle();
    got = Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, 0x7A01);
    EXPECT_EQ(got[0].payload, (Bytes{0, 0x01, GARBAGE_RECORD_ANY_KEY_ANSWER, 1}));
    EXPECT_EQ(LiveBlocks(), blocks);

    // Reset: zeros again.
    settings_store_standin_reset();
    EXPECT_EQ(settings_store_standin_item(GARBAGE_RECORD_CUG), (Bytes{0, 0}));
    EXPECT_EQ(settings_store_standin_item(GARBAGE_ITEM_TEXT), Bytes{});
    EXPECT_TRUE(settings_store_standin_requests().empty());
    EXPECT_TRUE(settings_store_standin_indications().empty());
    InUi([] {
        settings_changed_standin_delete();
        EXPECT_FALSE(settings_store_standin_item_change(GARBAGE_RECORD_LINE, {1})) << "gone";
    });
}

TEST(CallStandins, SettingsStoreKeepsTheCallRecordsAndIndicatesEveryWrite) { dialog_test::Run(SettingsRecords); }

}  // namespace
