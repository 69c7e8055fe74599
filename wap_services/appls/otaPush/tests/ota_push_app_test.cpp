// The host push application on a running UI task with the push handler's
// stand-in: the host's pushes (event 0x1B54 as the runtime posts it: the
// header record, the body, its length) become push indications for the
// push handler, an MMS goes to the message store, a push without a header
// or with one longer than the indication's 16-bit length is warned of and
// freed; the WSP server's indications and the settings replies are passed
// on, everything else is freed; the handler's notifications are answered.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "MessageStorage.h"
#include "OtaPushHandler.h"
#include "SimDevice.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kavo_phone_main.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ota_push_app.h"
#include "rzx_buffer.h"
#include "tasks.h"
#include "wsp_server.h"

namespace {

using namespace dialog_test;

constexpr std::uint16_t kHostPushWord = 0xDB54;  // three arguments, event 0x1B54

std::mutex g_lock;
std::vector<std::string> g_warnings;
void OnWarning(const char* text) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_warnings.emplace_back(text);
}
std::size_t Warnings() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_warnings.size();
}

// The message store: what it was handed.
class RecordingStore : public MessageStorage {
public:
    int Receive(int kind, const std::uint8_t* pdu, std::size_t length) override {
        std::lock_guard<std::mutex> guard(g_lock);
        received.push_back({kind, std::vector<std::uint8_t>(pdu, pdu + length)});
        return 7;
    }
    struct Got {
        int kind;
        std::vector<std::uint8_t> pdu;
    };
    std::vector<Got> received;
};

OtaPushApplication* App() { return OtaPushApp_Instance(); }

void Create() {
    OtaPushHandler_ClearSeen();
    InUi([] { OtaPushApp_Create(OTA_PUSH_APP_OBJECT); });
    ASSERT_NE(App(), nullptr);
    ASSERT_NE(App()->pushHandler, nullptr);
    EXPECT_EQ(OtaPushHandler_Alive(), 1u);
}

// Posts a host push as the runtime does (a buffer record on the browser
// heap, the body a memory block); `header` null: no record.
void HostPush(const std::vector<std::uint8_t>* header, const std::vector<std::uint8_t>& body) {
    InUi([&] {
        RZ_Buffer* record = nullptr;
        if (header) {
            record = RZ_Buffer_New(static_cast<RZ_Uint32>(header->size()));
            ASSERT_NE(record, nullptr);
            if (!header->empty()) std::memcpy(record->data, header->data(), header->size());
            record->length = static_cast<std::uint32_t>(header->size());
        }
        void* block = os_block_alloc(static_cast<std::uint32_t>(body.size()));
        std::memcpy(block, body.data(), body.size());
        EXPECT_EQ(ui_event_post(kHostPushWord, reinterpret_cast<SimWord>(record), reinterpret_cast<SimWord>(block),
                                body.size()),
                  1);
    });
    Settle();
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Every host push: handed on as a push indication (its header and body
// moved, the record freed), to the store, or warned of and freed; nothing
// is left behind.
void HostPushes() {
    kavo_phone_services_register();
    DeviceWarningSetHook(OnWarning);
    RecordingStore store;
    Create();
    const std::vector<std::uint8_t> sic = {0xAE, 0xAF, 0x84};  // the content type 0x2E, then Push-Flag 4
    std::vector<std::uint8_t> mms = Bytes(OTA_PUSH_MMS_TYPE);
    mms.push_back(0);
    const std::vector<std::uint8_t> mmsUnterminated = Bytes(OTA_PUSH_MMS_TYPE);
    const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t> longest(OTA_PUSH_HEADER_MAX, 0xAE);
    const std::vector<std::uint8_t> tooLong(OTA_PUSH_HEADER_MAX + 1, 0xAE);
    const std::vector<std::uint8_t> pdu = {0x8C, 0x80, 0x98, 'x'};
    enum class Goes { Handler, Store, Warned };
    const struct {
        const char* what;
        const std::vector<std::uint8_t>* header;  // null: no record at all
        std::vector<std::uint8_t> body;
        Goes goes;
    } cases[] = {
        {"a service indication", &sic, Bytes("<si>x</si>"), Goes::Handler},
        {"an MMS", &mms, pdu, Goes::Store},
        {"the MMS type without its terminator", &mmsUnterminated, pdu, Goes::Handler},
        {"an empty header", &none, {1, 2, 3}, Goes::Warned},
        {"no header record", nullptr, {1, 2, 3}, Goes::Warned},
        {"a header of 65535 bytes", &longest, {9}, Goes::Handler},
        {"a header of 65536 bytes", &tooLong, {9}, Goes::Warned},
    };
    for (const auto& c : cases) {
        OtaPushHandler_ClearSeen();
        const std::size_t warned = Warnings();
        const std::size_t stored = store.received.size();
        const unsigned blocks = LiveBlocks();
        HostPush(c.header, c.body);
        const std::vector<OtaPushHandlerSeen> seen = OtaPushHandler_Seen();
        EXPECT_EQ(LiveBlocks(), blocks) << c.what << ": every block freed";
        EXPECT_EQ(Warnings(), warned + (c.goes == Goes::Warned ? 1 : 0)) << c.what;
        if (c.goes == Goes::Warned) {
            std::lock_guard<std::mutex> guard(g_lock);
            EXPECT_EQ(g_warnings.back(), "Invalid Headers or Data") << c.what;
        }
        EXPECT_EQ(store.received.size(), stored + (c.goes == Goes::Store ? 1 : 0)) << c.what;
        if (c.goes == Goes::Store && store.received.size() == stored + 1) {
            EXPECT_EQ(store.received.back().kind, 32) << c.what;
            std::vector<std::uint8_t> retrieved = pdu;
            retrieved[1] = 0x84;  // stored as a retrieved message
            EXPECT_EQ(store.received.back().pdu, retrieved) << c.what;
        }
        ASSERT_EQ(seen.size(), c.goes == Goes::Handler ? 1u : 0u) << c.what;
        if (c.goes != Goes::Handler) continue;
        EXPECT_EQ(seen[0].event, OTA_PUSH_HANDLER_PUSH_IND) << c.what;
        EXPECT_EQ(seen[0].key, OTA_PUSH_KEY_WSP_PUSH_IND) << c.what;
        EXPECT_EQ(seen[0].sender, OTA_PUSH_APP_OBJECT) << c.what;
        EXPECT_EQ(seen[0].headerLength, c.header->size()) << c.what;
        EXPECT_EQ(seen[0].headers, *c.header) << c.what;
        EXPECT_EQ(seen[0].bodyLength, c.body.size()) << c.what;
        EXPECT_EQ(seen[0].body, c.body) << c.what;
    }
    DeviceWarningSetHook(nullptr);
}

std::uint8_t* Message(std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    std::memset(m, 0, 4);
    m[1] = id;
    return m;
}

// Messages: the WSP server's push indication and the settings replies go
// to the push handler, anything else is freed; the handler's notifications
// ask it for the held push, and a session initiation request it hands back
// is freed; finalising the application deletes the handler.
void MessagesAndNotifications() {
    Create();
    const unsigned blocks = LiveBlocks();
    const struct {
        std::uint16_t key;
        bool passed;
    } cases[] = {{0x0E54, true},  {0x3F01, true},  {0x3F02, true}, {0x3F03, false}, {0x3F04, true},
                 {0x3F05, true},  {0x3F10, true},  {0x3F11, true}, {0x3F13, true},  {0x3F14, true},
                 {0x3F16, true},  {0x3F17, true},  {0x3F18, false}, {0x4907, false}};
    for (const auto& c : cases) {
        OtaPushHandler_ClearSeen();
        InUi([&] { ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(Caller()), ooc_ptr(Message(c.key & 0xFF)), c.key); });
        const std::vector<OtaPushHandlerSeen> seen = OtaPushHandler_Seen();
        ASSERT_EQ(seen.size(), c.passed ? 1u : 0u) << std::hex << c.key;
        if (c.passed) {
            EXPECT_EQ(seen[0].event, CL_MESSAGE_IN);
            EXPECT_EQ(seen[0].key, c.key);
        }
        EXPECT_EQ(LiveBlocks(), blocks) << std::hex << c.key << ": the message freed";
    }

    // A push indication of the WSP server reaches the handler as it came.
    OtaPushHandler_ClearSeen();
    InUi([] {
        auto* header = static_cast<std::uint8_t*>(os_block_alloc(1));
        header[0] = 0xAE;
        auto* body = static_cast<std::uint8_t*>(os_block_alloc(2));
        body[0] = 'o', body[1] = 'k';
        WSPPushIndRecord r{1, header, 2, body};
        ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(Caller()), ooc_ptr(WSPPushInd::PACK(WSP_PUSH_IND, &r)),
                 OTA_PUSH_KEY_WSP_PUSH_IND);
        EXPECT_EQ(r.pHTTPHeader, nullptr);
        EXPECT_EQ(r.pBody, nullptr);
    });
    std::vector<OtaPushHandlerSeen> seen = OtaPushHandler_Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, OTA_PUSH_HANDLER_PUSH_IND);
    EXPECT_EQ(seen[0].headers, std::vector<std::uint8_t>{0xAE});
    EXPECT_EQ(seen[0].body, (std::vector<std::uint8_t>{'o', 'k'}));
    EXPECT_EQ(LiveBlocks(), blocks);

    // One from another device is dropped: its pointers mean nothing here.
    OtaPushHandler_ClearSeen();
    InUi([] {
        void* remote = CM_ComMgr_NewProxy(4, WSP_RESOURCE);
        ASSERT_NE(remote, nullptr);
        WSPPushIndRecord r{0, nullptr, 0, nullptr};
        ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(remote), ooc_ptr(WSPPushInd::PACK(WSP_PUSH_IND, &r)),
                 OTA_PUSH_KEY_WSP_PUSH_IND);
        ooc_send0(remote, CL_RELEASE);
    });
    EXPECT_TRUE(OtaPushHandler_Seen().empty());
    EXPECT_EQ(LiveBlocks(), blocks);

    // The held push: processed when the handler says so.
    OtaPushHandler_ClearSeen();
    InUi([] {
        ooc_send0(App(), OTA_PUSH_HANDLER_HELD);
        ooc_send0(App(), OTA_PUSH_HANDLER_HELD_AGAIN);
    });
    seen = OtaPushHandler_Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event, OTA_PUSH_HANDLER_PROCESS_HELD);
    EXPECT_EQ(seen[1].event, OTA_PUSH_HANDLER_PROCESS_HELD);

    // A session initiation request: the record with its header and body freed.
    InUi([] {
        auto* r = static_cast<WSPPushIndRecord*>(os_block_alloc(sizeof(WSPPushIndRecord)));
        *r = WSPPushIndRecord{1, static_cast<std::uint8_t*>(os_block_alloc(1)), 4,
                              static_cast<std::uint8_t*>(os_block_alloc(4))};
        ooc_send1(App(), OTA_PUSH_HANDLER_SIA, ooc_ptr(r));
    });
    EXPECT_EQ(LiveBlocks(), blocks);

    // A second creation keeps the application and its handler.
    void* handler = App()->pushHandler;
    InUi([] { OtaPushApp_Create(OTA_PUSH_APP_OBJECT); });
    EXPECT_EQ(App()->pushHandler, handler);
    EXPECT_EQ(OtaPushHandler_Alive(), 1u);

    InUi([] { ooc_send0(App(), OOC_FINALIZE); });
    EXPECT_EQ(OtaPushHandler_Alive(), 0u);
    EXPECT_EQ(App()->pushHandler, nullptr);
}

TEST(OtaPushApp, HostPushesAreHandedOnStoredOrWarnedOfAndFreed) { dialog_test::Run(HostPushes); }
TEST(OtaPushApp, MessagesAndNotificationsOfThePushHandler) { dialog_test::Run(MessagesAndNotifications); }

}  // namespace
