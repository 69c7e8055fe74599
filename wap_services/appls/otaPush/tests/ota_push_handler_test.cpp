// The OTA push handler on a running UI task, with the real content
// dispatcher in the same task, a subscriber that answers as the test says,
// an owner that records the handler's notifications and the dispatcher's
// answers, and a WSP server of the test that records the registrations.
// A table of pushes: what reaches the subscriber (type, headers, body),
// what the owner hears, and that every block is freed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_source.h"
#include "cont_disp.h"
#include "dialog_harness.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_server.h"
#include "ota_push_handler.h"
#include "wsp_server.h"
#include "zn.h"

namespace ota_push_handler_test {

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

// The dispatcher and the test's WSP server by their own numbers (which the
// phone's names of resources 0x49 and 0x29 give), routed to the UI task;
// the owner and the subscriber by dynamic numbers (0: taken at
// registration).
constexpr std::uint16_t kDispatcherObject = CONTDISP_SERVER_OBJECT;
constexpr std::uint16_t kWspObject = WSP_SERVER_OBJECT;
constexpr std::uint16_t kOwnerObject = 0;
constexpr std::uint16_t kSubscriberObject = 0;

// The harness's routes, with the dispatcher and the WSP server in the UI
// task (where the test runs them).
std::uint8_t g_routes[0x140];
void RouteServersToUi() {
    for (std::uint16_t o = 0; o < sizeof g_routes; ++o) g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    const std::uint8_t ui = g_routes[PANEL_SERVER_OBJECT];
    g_routes[kDispatcherObject] = ui;
    g_routes[kWspObject] = ui;
    zn_object_table_use(g_routes, sizeof g_routes);
}

// ---- The objects of the test (all in the UI task) ----

struct Offer {
    std::string mime;  // "" for none
    Bytes binary;
    Bytes headers;
    Bytes data;
};
std::vector<Offer> g_offers;
std::uint32_t g_verdict = CONT_DISP_SUCCESS;

struct Heard {
    std::uint16_t what;  // an event of the handler, or a message key
    std::uint32_t status;  // of a dispatcher's answer
    Bytes headers;       // of a session initiation request
    Bytes body;
};
std::vector<Heard> g_owner;
std::vector<Bytes> g_registrations;  // payloads that reached the WSP server
std::vector<std::uint16_t> g_registrationSenders;

fwt::TestObj g_ownerObj, g_subscriberObj, g_wspObj;
void* g_handler = nullptr;

Bytes Copy(const std::uint8_t* p, std::size_t n) { return p ? Bytes(p, p + n) : Bytes{}; }

void SubscriberIn(fwt::TestObj* self, void*, std::uint8_t* payload, std::uint16_t key) {
    if (key == CONTDISP_DISPATCH_IND) {
        if (ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(payload)) {
            g_offers.push_back({ind->mimeType ? ind->mimeType : "", Copy(ind->binaryType, ind->binaryTypeLength),
                                Copy(ind->headers, ind->headerLength), Copy(ind->data, ind->dataLength)});
            ContDisp_DispatchResp(self, ind->key, g_verdict);
            ContDisp_FreeDispatchInd(ind);
        }
    }
    CM_KMFMes_Free(payload);
}

void OwnerIn(fwt::TestObj*, void*, std::uint8_t* payload, std::uint16_t key) {
    Heard h{key, 0, {}, {}};
    ContDispStatusMsg status{};
    if (key == CONTDISP_DISPATCH_RESP && ContDisp_UnpackStatusMsg(payload, &status)) h.status = status.status;
    g_owner.push_back(h);
    CM_KMFMes_Free(payload);
}

void WspIn(fwt::TestObj*, void* sender, std::uint8_t* payload, std::uint16_t key) {
    if (key == WSP_INIT_PUSH_RECEIVE_REQ_KEY) {
        g_registrations.push_back(Copy(payload, kmf_payload_available(payload)));
        g_registrationSenders.push_back(CL_IsProxy(sender) ? 0 : static_cast<ConnLayer*>(sender)->object);
    }
    CM_KMFMes_Free(payload);
}

// The owner's answers to the handler's notifications are the test's to give;
// a session initiation request is recorded and freed.
OocWord OwnerHeld(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_owner.push_back({OTA_PUSH_HANDLER_HELD, 0, {}, {}});
    return 0;
}
OocWord OwnerSia(void*, std::uint16_t, OocWord recordWord, OocWord, OocWord) {
    auto* r = ooc_as<WSPPushIndRecord>(recordWord);
    g_owner.push_back({OTA_PUSH_HANDLER_SIA, 0, Copy(r->pHTTPHeader, r->headerLength), Copy(r->pBody, r->bodyLength)});
    WSPPushInd_FreeContent(r);
    os_block_dealloc(r);
    return 0;
}
const OocEvent kOwnerEvents[] = {
    {OTA_PUSH_HANDLER_HELD, OwnerHeld}, {OTA_PUSH_HANDLER_SIA, OwnerSia}, {0, nullptr}};
const OocClass PushOwner_Class = {&PushOwner_Class, &fwt::TestObj_Class, kOwnerEvents, 2, sizeof(fwt::TestObj),
                                  "Push Test Owner"};

void Subscribe(const char* mime, const Bytes& binary) {
    ASSERT_TRUE(ContDisp_SubscribeReq(1, &g_subscriberObj, mime, binary.empty() ? nullptr : binary.data(),
                                      static_cast<std::uint8_t>(binary.size())));
}

void StartObjects(bool subscribe) {
    InUi([] {
        RouteServersToUi();
        ContDisp_Create(kDispatcherObject);
        fwt::make_obj(&g_wspObj, kWspObject, WSP_RESOURCE, nullptr)->hook = WspIn;
        fwt::make_obj(&g_subscriberObj, kSubscriberObject, 0, nullptr)->hook = SubscriberIn;
        ooc_new(&PushOwner_Class, &g_ownerObj, kOwnerObject, 0);
        g_ownerObj.seen = nullptr;
        g_ownerObj.hook = OwnerIn;
        for (void* o : {ContDisp_Instance(), static_cast<void*>(&g_wspObj), static_cast<void*>(&g_subscriberObj),
                        static_cast<void*>(&g_ownerObj)}) {
            CM_ComMgr_SetReady(o);
        }
    });
    if (!subscribe) return;
    InUi([] {
        Subscribe("application/vnd.wap.sic", {0x2E});
        Subscribe(ota_settings_media_type_string, {});
        Subscribe("application/x-test-long", {0x14, 0x01});
    });
}

void StopObjects() {
    InUi([] {
        if (g_handler) ooc_send0(g_handler, OOC_DELETE);
        g_handler = nullptr;
        CM_ComMgr_Unregister(&g_ownerObj);
        CM_ComMgr_Unregister(&g_subscriberObj);
        CM_ComMgr_Unregister(&g_wspObj);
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

// A push indication from the owner, as the host push application hands it on.
void Push(const Bytes* header, const Bytes& body) {
    InUi([&] {
        WSPPushIndRecord r{0, nullptr, 0, nullptr};
        if (header) {
            r.headerLength = static_cast<std::uint16_t>(header->size());
            r.pHTTPHeader = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(header->size())));
            std::memcpy(r.pHTTPHeader, header->data(), header->size());
        }
        r.bodyLength = static_cast<std::uint32_t>(body.size());
        r.pBody = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(body.size())));
        std::memcpy(r.pBody, body.data(), body.size());
        std::uint8_t* m = WSPPushInd::PACK(WSP_PUSH_IND, &r);
        ooc_send(g_handler, OTA_PUSH_HANDLER_PUSH_IND, ooc_ptr(&g_ownerObj), ooc_ptr(m), OTA_PUSH_KEY_WSP_PUSH_IND);
    });
}

void ProcessHeld() {
    InUi([] { ooc_send0(g_handler, OTA_PUSH_HANDLER_PROCESS_HELD); });
}

void Clear() {
    g_offers.clear();
    g_owner.clear();
    g_verdict = CONT_DISP_SUCCESS;
}

Bytes Text(const char* s) {
    Bytes b(s, s + std::strlen(s));
    b.push_back(0);
    return b;
}

// ---- Scenarios ----

// Construction registers the two push ports with the WSP server in the
// owner's name, 2948 first.
void Registration() {
    g_registrations.clear();
    g_registrationSenders.clear();
    StartObjects(false);
    InUi([] {
        g_handler = OtaPushHandler_Create(&g_ownerObj); });
    ASSERT_NE(g_handler, nullptr);
    EXPECT_EQ(g_registrations, (std::vector<Bytes>{{0, 0x40, 0x84, 0x0B}, {0, 0x40, 0x4F, 0xC3}}));
    const std::uint16_t owner = g_ownerObj.cl.object;
    EXPECT_NE(owner, 0);
    EXPECT_EQ(g_registrationSenders, (std::vector<std::uint16_t>{owner, owner}));
    StopObjects();
}

TEST(OtaPushHandler, RegistersBothPushPortsInTheOwnersName) { dialog_test::Run(Registration); }

enum class Road { Dispatched, Sia, Nothing };

void Pushes() {
    const unsigned initial = LiveBlocks();
    StartObjects(true);
    InUi([] { g_handler = OtaPushHandler_Create(&g_ownerObj); });
    const Bytes body = {'<', 's', 'i', '>'};
    Bytes siaText = Text("application/vnd.wap.sia");
    siaText.insert(siaText.end(), {0xB4, 0x81});
    const struct {
        const char* what;
        Bytes header;
        std::uint32_t verdict;
        Road road;
        std::string mime;   // as the subscriber sees it
        Bytes binary;
        std::uint32_t status;  // the dispatcher's answer to the owner
    } cases[] = {
        {"binary 0xAE: dispatched as 0x2E", {0xAE}, CONT_DISP_SUCCESS, Road::Dispatched, "", {0x2E}, 0},
        {"the subscriber's failure reaches the owner", {0xAE}, CONT_DISP_UNSPECIFIED_FAILURE, Road::Dispatched, "",
         {0x2E}, CONT_DISP_UNSPECIFIED_FAILURE},
        {"0x94: the browser settings' name", {0x94, 0xAF, 0x82}, CONT_DISP_SUCCESS, Road::Dispatched,
         ota_settings_media_type_string, {}, 0},
        {"a long integer beginning with 0x14 unchanged", {0x03, 0x02, 0x14, 0x01}, CONT_DISP_SUCCESS,
         Road::Dispatched, "", {0x14, 0x01}, 0},
        {"Push-Flag 0x81 at once", {0xAE, 0xB4, 0x81}, CONT_DISP_SUCCESS, Road::Dispatched, "", {0x2E}, 0},
        {"Push-Flag 0x82 at once", {0xAE, 0xB4, 0x82}, CONT_DISP_SUCCESS, Road::Dispatched, "", {0x2E}, 0},
        {"SIA as text to the owner", siaText, CONT_DISP_SUCCESS, Road::Sia, "", {}, 0},
        {"SIA as binary 0x34 to the owner", {0xB4}, CONT_DISP_SUCCESS, Road::Sia, "", {}, 0},
        {"a type nobody subscribed", Text("text/x-nobody"), CONT_DISP_SUCCESS, Road::Nothing, "", {},
         CONT_DISP_NO_SUBSCRIBER},
        {"no content type: dropped", {0x1F}, CONT_DISP_SUCCESS, Road::Nothing, "", {}, 0},
        {"an unterminated text type: dropped", {'t', 'e', 'x', 't'}, CONT_DISP_SUCCESS, Road::Nothing, "", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        g_verdict = c.verdict;
        const unsigned blocks = Blocks();
        Push(&c.header, body);
        EXPECT_EQ(Blocks(), blocks) << "every block freed";
        if (c.road == Road::Dispatched) {
            ASSERT_EQ(g_offers.size(), 1u);
            EXPECT_EQ(g_offers[0].mime, c.mime);
            EXPECT_EQ(g_offers[0].binary, c.binary);
            EXPECT_EQ(g_offers[0].headers, c.header);
            EXPECT_EQ(g_offers[0].data, body);
        } else {
            EXPECT_TRUE(g_offers.empty());
        }
        if (c.road == Road::Sia) {
            ASSERT_EQ(g_owner.size(), 1u);
            EXPECT_EQ(g_owner[0].what, OTA_PUSH_HANDLER_SIA);
            EXPECT_EQ(g_owner[0].headers, c.header);
            EXPECT_EQ(g_owner[0].body, body);
        } else if (c.road == Road::Dispatched || c.status != 0) {
            ASSERT_EQ(g_owner.size(), 1u);
            EXPECT_EQ(g_owner[0].what, CONTDISP_DISPATCH_RESP);
            EXPECT_EQ(g_owner[0].status, c.status);
        } else {
            EXPECT_TRUE(g_owner.empty());
        }
    }

    // A null header block: freed, nothing dispatched, nothing heard.
    Clear();
    unsigned blocks = Blocks();
    Push(nullptr, body);
    EXPECT_TRUE(g_offers.empty());
    EXPECT_TRUE(g_owner.empty());
    EXPECT_EQ(Blocks(), blocks);

    // Push-Flag 0x84 (the last push message) waits for the owner's 0x7617.
    Clear();
    blocks = Blocks();
    const Bytes last = {0xAE, 0xB4, 0x84};
    Push(&last, body);
    EXPECT_TRUE(g_offers.empty());
    ASSERT_EQ(g_owner.size(), 1u);
    EXPECT_EQ(g_owner[0].what, OTA_PUSH_HANDLER_HELD);
    // A second one while the first is held goes at once.
    Push(&last, {'2'});
    ASSERT_EQ(g_offers.size(), 1u);
    EXPECT_EQ(g_offers[0].data, Bytes{'2'});
    ProcessHeld();
    ASSERT_EQ(g_offers.size(), 2u);
    EXPECT_EQ(g_offers[1].binary, Bytes{0x2E});
    EXPECT_EQ(g_offers[1].headers, last);
    EXPECT_EQ(g_offers[1].data, body);
    // Asking again finds nothing held.
    ProcessHeld();
    EXPECT_EQ(g_offers.size(), 2u);
    EXPECT_EQ(Blocks(), blocks);

    // A held push is freed with the handler.
    Clear();
    Push(&last, body);
    ASSERT_EQ(g_owner.size(), 1u);
    StopObjects();
    EXPECT_TRUE(g_offers.empty());
    EXPECT_EQ(LiveBlocks(), initial);
}

TEST(OtaPushHandler, PushesReachTheSubscriberOrTheOwner) { dialog_test::Run(Pushes); }

}  // namespace

}  // namespace ota_push_handler_test
