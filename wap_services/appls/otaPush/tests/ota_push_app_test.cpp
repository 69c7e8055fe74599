// The host push application on a running UI task with its push handler:
// the host's pushes (event 0x1B54 as the runtime posts it: the header
// record, the body, its length) become push indications for the push
// handler, an MMS goes to the message store, a push without a header or
// with one longer than the indication's 16-bit length is warned of and
// freed; the WSP server's indications reach the handler, every other
// message is freed; the handler's notifications are answered (a held push
// is asked for at once, a session initiation request freed).
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "SimPhoneServices.h"
#include "cm_commgr.h"
#include "cm_source.h"
#include "cont_disp.h"
#include "dialog_harness.h"
#include "kavo_phone_main.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_server.h"
#include "ota_push_app.h"
#include "ota_push_handler.h"
#include "rzx_buffer.h"
#include "tasks.h"
#include "wsp_server.h"
#include "zn.h"

namespace ota_push_app_test {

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

// The message store as the phone-services table reaches it: what it was
// handed, over the phone's table (registered in place of it while it
// lives, the table before it back afterwards).
struct StoreGot {
    int kind;
    std::vector<std::uint8_t> pdu;
};
std::vector<StoreGot> g_store_received;
class RecordingStore {
public:
    RecordingStore() : before_(SimPhone()) {
        SimPhoneServices table = before_;
        table.messageStoreOpen = [] { return true; };
        table.messageStoreReceive = [](int kind, const std::uint8_t* pdu, std::size_t length) {
            std::lock_guard<std::mutex> guard(g_lock);
            g_store_received.push_back({kind, std::vector<std::uint8_t>(pdu, pdu + length)});
            return 7;
        };
        SimPhoneServicesRegister(&table);
    }
    ~RecordingStore() { SimPhoneServicesRegister(&before_); }
    std::vector<StoreGot>& received = g_store_received;

private:
    SimPhoneServices before_;
};

OtaPushApplication* App() { return OtaPushApp_Instance(); }

// The content dispatcher in the UI task under its own number (routed there
// for the test), so that what the handler dispatches is answered and freed.
std::uint8_t g_routes[0x140];
void StartDispatcher() {
    InUi([] {
        for (std::uint16_t o = 0; o < sizeof g_routes; ++o) {
            g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        }
        g_routes[CONTDISP_SERVER_OBJECT] = g_routes[PANEL_SERVER_OBJECT];
        zn_object_table_use(g_routes, sizeof g_routes);
        ContDisp_Create(CONTDISP_SERVER_OBJECT);
        CM_ComMgr_SetReady(ContDisp_Instance());
    });
}
void StopDispatcher() {
    InUi([] {
        ContDisp_Delete();
        CM_Source_ParkedTableFree();
    });
}
// Phone memory in use, the framework's table of parked sources (which
// grows on the first dispatch and stays) given back first when it is empty.
unsigned Blocks() {
    InUi([] { CM_Source_ParkedTableFree(); });
    return LiveBlocks();
}

void Create() {
    OtaPushHandler_RecordForTest(true);
    StartDispatcher();
    InUi([] { OtaPushApp_Create(OTA_PUSH_APP_OBJECT); });
    ASSERT_NE(App(), nullptr);
    ASSERT_NE(App()->pushHandler, nullptr);
}

std::vector<OtaPushHandlerTaken> Taken() { return OtaPushHandler_TakenForTest(); }
void ClearTaken() { OtaPushHandler_RecordForTest(true); }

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
    const std::vector<std::uint8_t> mmsCode = {OTA_PUSH_MMS_TYPE_CODE};
    const std::vector<std::uint8_t> mmsCodeAndMore = {OTA_PUSH_MMS_TYPE_CODE, 0xAF, 0x84};
    // The general form as the host's file pushes write it: 31, the length,
    // the text; one octet short of it, and with a parameter after it.
    std::vector<std::uint8_t> mmsGeneral = {31, static_cast<std::uint8_t>(sizeof OTA_PUSH_MMS_TYPE)};
    mmsGeneral.insert(mmsGeneral.end(), mms.begin(), mms.end());
    std::vector<std::uint8_t> mmsGeneralShort = mmsGeneral;
    mmsGeneralShort.pop_back();
    std::vector<std::uint8_t> mmsGeneralParameter = mmsGeneral;
    mmsGeneralParameter[1] += 2;
    mmsGeneralParameter.insert(mmsGeneralParameter.end(), {0x81, 0x83});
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
        {"the MMS type as its code", &mmsCode, pdu, Goes::Store},
        {"the MMS code with an application id", &mmsCodeAndMore, pdu, Goes::Handler},
        {"the MMS type in the general form", &mmsGeneral, pdu, Goes::Store},
        {"the general form one octet short", &mmsGeneralShort, pdu, Goes::Handler},
        {"the general form with a charset", &mmsGeneralParameter, pdu, Goes::Handler},
        {"an empty header", &none, {1, 2, 3}, Goes::Warned},
        {"no header record", nullptr, {1, 2, 3}, Goes::Warned},
        {"a header of 65535 bytes", &longest, {9}, Goes::Handler},
        {"a header of 65536 bytes", &tooLong, {9}, Goes::Warned},
    };
    for (const auto& c : cases) {
        ClearTaken();
        const std::size_t warned = Warnings();
        const std::size_t stored = store.received.size();
        const unsigned blocks = Blocks();
        HostPush(c.header, c.body);
        const std::vector<OtaPushHandlerTaken> seen = Taken();
        EXPECT_EQ(Blocks(), blocks) << c.what << ": every block freed";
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
        EXPECT_EQ(seen[0].headers, *c.header) << c.what;
        EXPECT_EQ(seen[0].body, c.body) << c.what;
    }
    DeviceWarningSetHook(nullptr);
    OtaPushHandler_RecordForTest(false);
    StopDispatcher();
}

std::uint8_t* Message(std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    std::memset(m, 0, 4);
    m[1] = id;
    return m;
}

// Messages: the WSP server's push indication goes to the push handler;
// every other message, the settings replies the application passes to the
// handler among them, is freed. The handler's notifications: a held push
// is asked for at once, a session initiation request is freed; finalising
// the application deletes the handler.
void MessagesAndNotifications() {
    Create();
    const unsigned blocks = Blocks();
    const std::uint16_t keys[] = {0x0E54, 0x3F01, 0x3F02, 0x3F03, 0x3F04, 0x3F05, 0x3F10,
                                  0x3F11, 0x3F13, 0x3F14, 0x3F16, 0x3F17, 0x3F18, 0x4907};
    for (const std::uint16_t key : keys) {
        ClearTaken();
        InUi([&] { ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(Caller()), ooc_ptr(Message(key & 0xFF)), key); });
        EXPECT_TRUE(Taken().empty()) << std::hex << key;
        EXPECT_EQ(Blocks(), blocks) << std::hex << key << ": the message freed";
    }

    // A push indication of the WSP server reaches the handler as it came.
    ClearTaken();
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
    std::vector<OtaPushHandlerTaken> seen = Taken();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers, std::vector<std::uint8_t>{0xAE});
    EXPECT_EQ(seen[0].body, (std::vector<std::uint8_t>{'o', 'k'}));
    EXPECT_EQ(Blocks(), blocks);

    // One from another device is dropped: its pointers mean nothing here.
    ClearTaken();
    InUi([] {
        void* remote = CM_ComMgr_NewProxy(4, WSP_RESOURCE);
        ASSERT_NE(remote, nullptr);
        WSPPushIndRecord r{0, nullptr, 0, nullptr};
        ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(remote), ooc_ptr(WSPPushInd::PACK(WSP_PUSH_IND, &r)),
                 OTA_PUSH_KEY_WSP_PUSH_IND);
        ooc_send0(remote, CL_RELEASE);
    });
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(Blocks(), blocks);

    // The last push message: held by the handler, asked for by the
    // application at once and processed.
    ClearTaken();
    const std::vector<std::uint8_t> last = {0xAE, 0xB4, 0x84};
    HostPush(&last, Bytes("<si/>"));
    seen = Taken();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].outcome, OtaPushOutcome::Held);
    EXPECT_NE(seen[1].outcome, OtaPushOutcome::Held);
    EXPECT_EQ(seen[1].binaryType, std::vector<std::uint8_t>{0x2E});
    EXPECT_EQ(Blocks(), blocks);
    // Notifications without a held push ask for nothing.
    ClearTaken();
    InUi([] {
        ooc_send0(App(), OTA_PUSH_HANDLER_HELD);
        ooc_send0(App(), OTA_PUSH_HANDLER_HELD_AGAIN);
    });
    EXPECT_TRUE(Taken().empty());

    // A session initiation request: handed back by the handler, freed by
    // the application with its header and body.
    ClearTaken();
    std::vector<std::uint8_t> sia = Bytes("application/vnd.wap.sia");
    sia.push_back(0);
    HostPush(&sia, Bytes("sia"));
    seen = Taken();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].outcome, OtaPushOutcome::SessionInitiation);
    EXPECT_EQ(Blocks(), blocks);
    InUi([] {
        auto* r = static_cast<WSPPushIndRecord*>(os_block_alloc(sizeof(WSPPushIndRecord)));
        *r = WSPPushIndRecord{1, static_cast<std::uint8_t*>(os_block_alloc(1)), 4,
                              static_cast<std::uint8_t*>(os_block_alloc(4))};
        ooc_send1(App(), OTA_PUSH_HANDLER_SIA, ooc_ptr(r));
    });
    EXPECT_EQ(Blocks(), blocks);

    // A second creation keeps the application and its handler.
    void* handler = App()->pushHandler;
    InUi([] { OtaPushApp_Create(OTA_PUSH_APP_OBJECT); });
    EXPECT_EQ(App()->pushHandler, handler);
    EXPECT_EQ(Blocks(), blocks);

    InUi([] { ooc_send0(App(), OOC_FINALIZE); });
    EXPECT_EQ(App()->pushHandler, nullptr);
    EXPECT_LT(Blocks(), blocks) << "the handler freed";
    OtaPushHandler_RecordForTest(false);
    StopDispatcher();
}

// The WSP server's place (object 0x35, routed to the UI task for the test,
// and the application's number with it):
// a recorder of the registrations that reach it. Until its group starts it
// (its record stopped) the framework returns what is sent to it as
// undeliverable, as on the booted phone, where the UI task makes the push
// application before the application-protocol task's groups have started.
struct WspPlace {
    ConnLayer cl;
    std::vector<std::uint16_t> ports;
};
WspPlace g_wsp;
OocWord WspPlaceIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (static_cast<std::uint16_t>(a3) == WSP_INIT_PUSH_RECEIVE_REQ_KEY) {
        std::uint16_t port = 0;
        WSPInitPushReceiveReq::UNPACK(p, &port);
        static_cast<WspPlace*>(o)->ports.push_back(port);
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kWspPlaceEvents[] = {{CL_MESSAGE_IN, WspPlaceIn}, {0, nullptr}};
const OocClass kWspPlaceClass = {&kWspPlaceClass, &ConnLayer_Class, kWspPlaceEvents, 1, sizeof(WspPlace), "WspPlace"};

std::vector<std::uint16_t> Registered() {
    std::vector<std::uint16_t> ports;
    InUi([&] { ports = g_wsp.ports; });
    return ports;
}

// The push handler's registrations, made as the application is created:
// those that came back undeliverable are made again at the application's
// next start, once; when they were taken, a start makes none.
void RegistrationsAfterTheWspServerStarts() {
    std::uint8_t routes[0x140];
    InUi([&] {
        for (std::uint16_t o = 0; o < sizeof routes; ++o) routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        // The UI task, where the application's undeliverable notices go too.
        routes[0x35] = routes[OTA_PUSH_APP_OBJECT] = routes[PANEL_SERVER_OBJECT];
        zn_object_table_use(routes, sizeof routes);
        g_wsp.ports.clear();
        ooc_new(&kWspPlaceClass, &g_wsp, 0, 0);
        ASSERT_EQ(CM_ComMgr_Register(&g_wsp, 0x35, 0), 0x35);
        g_wsp.cl.resource = WSP_RESOURCE;  // the server's own resource (its name is the fixed one)
    });
    const std::vector<std::uint16_t> both = {OTA_PUSH_PORT_WSP, OTA_PUSH_PORT_WSP_SECURE};

    // Made (anew: the UI task made one at its start) before the server's
    // group started: nothing reaches it.
    InUi([] {
        if (App() && CM_ComMgr_Record(App())) ooc_send0(App(), OOC_FINALIZE);
        OtaPushApp_Create(OTA_PUSH_APP_OBJECT);
    });
    ASSERT_NE(App(), nullptr);
    Settle();
    EXPECT_TRUE(Registered().empty());
    // The server started, then the application's group: both ports reach
    // it, once; a further start registers nothing.
    InUi([] { CM_ComMgr_SetReady(&g_wsp); });
    InUi([] { ooc_send0(App(), CL_START); });
    Settle();
    EXPECT_EQ(Registered(), both);
    InUi([] { ooc_send0(App(), CL_START); });
    Settle();
    EXPECT_EQ(Registered(), both);

    // Made again while the server runs: registered at once, and a start
    // adds nothing.
    InUi([] { ooc_send0(App(), OOC_FINALIZE); });
    InUi([] {
        g_wsp.ports.clear();
        OtaPushApp_Create(OTA_PUSH_APP_OBJECT);
    });
    Settle();
    EXPECT_EQ(Registered(), both);
    InUi([] { ooc_send0(App(), CL_START); });
    Settle();
    EXPECT_EQ(Registered(), both);

    InUi([] {
        ooc_send0(App(), OOC_FINALIZE);
        CM_ComMgr_Unregister(&g_wsp);
        zn_object_table_use(nullptr, 0);
    });
}

TEST(OtaPushApp, HostPushesAreHandedOnStoredOrWarnedOfAndFreed) { dialog_test::Run(HostPushes); }
TEST(OtaPushApp, MessagesAndNotificationsOfThePushHandler) { dialog_test::Run(MessagesAndNotifications); }
TEST(OtaPushApp, RegistrationsReturnedUndeliverableAreMadeAgainAtTheNextStart) {
    dialog_test::Run(RegistrationsAfterTheWspServerStarts);
}

}  // namespace

}  // namespace ota_push_app_test
