// The content dispatcher stand-in with a client object in its own task:
// subscriptions and is-supported requests carry their layout and get the
// answers the test sets; an offer travels as a parked RAM source that the
// client unpacks with its type, headers, data and name, and its verdict is
// acknowledged; a dispatch request over a source the client made is read
// back from that source; held answers come when released; every source and
// copy is freed again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ContentDispatcher.h"
#include "RamSource.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "zn.h"

namespace {

using namespace fwt;

constexpr std::uint16_t kClient = 0x31;

CM_ComMgrDyn dyn_y;
CM_ComMgrRecord rec_y[6];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNoStart, nullptr, "CM_Y", 6, 0, kCmY};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

TestObj client;
std::vector<Seen> seen;
struct Answered {
    std::uint16_t key;
    std::uint8_t tid;
    std::uint32_t status;
};
std::vector<Answered> answers;
std::vector<std::string> unpacked;

std::uint32_t Status(const std::uint8_t* p) {
    std::uint32_t v = 0;
    if (kmf_payload_available(p) >= 8) std::memcpy(&v, p + 4, 4);
    return v;
}

// Answers, and offers: unpacked, checked against the type and answered 0.
void Hook(TestObj* self, void*, std::uint8_t* p, std::uint16_t key) {
    if (key == CONTDISP_DISPATCH_IND) {
        ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(p);
        if (ind) {
            std::string name;
            for (const RZ_Ucs2* c = ind->name; c && *c; ++c) name.push_back(static_cast<char>(*c));
            unpacked.push_back(std::string(ind->mimeType ? ind->mimeType : "-") + "|" +
                               std::string(reinterpret_cast<char*>(ind->data), ind->dataLength) + "|" +
                               std::string(reinterpret_cast<char*>(ind->headers), ind->headerLength) + "|" + name +
                               "|" + std::to_string(ind->charset) + "|" +
                               std::to_string(ContDisp_ContentTypeMatches(ind, "x/none", ind->binaryType,
                                                                          ind->binaryTypeLength)) +
                               std::to_string(ContDisp_ContentTypeMatches(ind, "x/none", nullptr, 0)));
            ContDisp_DispatchResp(self, ind->key, CONT_DISP_SUCCESS);
            ContDisp_FreeDispatchInd(ind);
        }
    }
    answers.push_back({key, p[0], Status(p)});
    CM_KMFMes_Free(p);
}

// Handles the task's messages until `done` holds.
template <class Pred>
void Pump(Pred done) {
    for (;;) {
        CM_ComMgr_DrainLocalQueue();
        if (done()) return;
        CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    }
}
void PumpAnswers(std::size_t n) {
    Pump([n] { return answers.size() >= n; });
}

void FreeBlock(void* b) {
    if (b) os_block_dealloc(b);
}

void Scenario() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoopY);
    const std::uint32_t before = live_blocks();
    ContDisp_Requests().clear();
    ContDisp_StartServer(CONT_DISP_SUCCESS);
    make_obj(&client, kClient, 0, &seen);
    client.hook = Hook;
    CM_ComMgr_SetReady(&client);

    // Subscriptions: the mask by the type, the answer as set.
    const std::uint8_t sic = 0x2E;
    ASSERT_TRUE(ContDisp_SubscribeReq(1, &client, "application/vnd.wap.sic", &sic, 1));
    ASSERT_TRUE(ContDisp_SubscribeReq(2, &client, "image/vnd-vlt-camera-snap", nullptr, 0));
    EXPECT_FALSE(ContDisp_SubscribeReq(3, &client, nullptr, nullptr, 0));
    PumpAnswers(2);
    ContDisp_SetSubscribeAnswer(CONT_DISP_ALREADY_SUBSCRIBED);
    ASSERT_TRUE(ContDisp_SubscribeReq(4, &client, "text/x-co-desc", nullptr, 0));
    PumpAnswers(3);
    std::vector<ContDispRequest> subs = ContDisp_RequestsOf(CONT_DISP_SUBSCRIBE_REQ);
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[0].mimeType, "application/vnd.wap.sic");
    EXPECT_EQ(subs[0].binaryType, std::vector<std::uint8_t>{0x2E});
    EXPECT_EQ(subs[0].mask, CONTDISP_DEFAULT_MASK);
    EXPECT_EQ(subs[0].sender, kClient);
    EXPECT_EQ(subs[1].mask, CONTDISP_CAMERA_MASK);
    EXPECT_EQ(answers[0].key, CONTDISP_SUBSCRIBE_RESP);
    EXPECT_EQ(answers[0].tid, 1);
    EXPECT_EQ(answers[0].status, 0u);
    EXPECT_EQ(answers[2].status, CONT_DISP_ALREADY_SUBSCRIBED);
    EXPECT_EQ(ContDisp_SubscriberOf("application/vnd.wap.sic"), kClient);
    EXPECT_EQ(ContDisp_SubscriberOf("text/x-co-desc"), 0);

    // Is-supported: by type, else the answer for every type, else 4.
    ContDisp_SetSupported("image/png", CONT_DISP_SUCCESS);
    ASSERT_TRUE(ContDisp_IsSupportedReq(2, &client, "image/png", nullptr, 0));
    ASSERT_TRUE(ContDisp_IsSupportedReq(2, &client, "audio/x-none", nullptr, 0));
    PumpAnswers(5);
    EXPECT_EQ(answers[3].key, CONTDISP_IS_SUPPORTED_RESP);
    EXPECT_EQ(answers[3].status, 0u);
    EXPECT_EQ(answers[4].status, CONT_DISP_NO_SUBSCRIBER);

    // An offer: unpacked by the client, its verdict recorded and acknowledged.
    ContDispOffer offer;
    offer.key = 30;
    offer.mimeType = "application/vnd.oma.drm.message";
    offer.binaryType = {0x2E};
    offer.headers = "H1";
    offer.data = std::string("body\0bytes", 10);
    offer.name = "http://h/m.dm";
    offer.charset = 106;
    ASSERT_TRUE(ContDisp_Offer(kClient, offer));
    Pump([] { return answers.size() >= 7; });  // the offer, then the acknowledgement
    ASSERT_EQ(unpacked.size(), 1u);
    const char expected[] = "application/vnd.oma.drm.message|body\0bytes|H1|http://h/m.dm|106|10";
    EXPECT_EQ(unpacked[0], std::string(expected, sizeof expected - 1));
    EXPECT_EQ(answers[5].key, CONTDISP_DISPATCH_IND);
    EXPECT_EQ(answers[6].key, CONTDISP_DISPATCH_IND_ACK);
    EXPECT_EQ(answers[6].tid, 30);
    std::vector<ContDispRequest> verdicts = ContDisp_RequestsOf(CONT_DISP_DISPATCH_IND_RESP);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].transactionId, 30u);
    EXPECT_EQ(verdicts[0].status, 0u);

    // A dispatch over a source of the client's: read back from the source;
    // a held answer comes when released, with the status then set.
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(5));
    std::memcpy(data, "plain", 5);
    const CM_SourceId described = RAM_Source_describe_buffer(data, 5, FreeBlock);
    CM_Source* s = CM_Source_Create(&described);
    ASSERT_NE(s, nullptr);
    auto* mime = static_cast<char*>(os_block_alloc(10));
    std::strcpy(mime, "image/gif");
    CM_Source_PostRequest(s, CONTDISP_KEY_MIME, reinterpret_cast<SimWord>(mime));
    auto* name = static_cast<RZ_Ucs2*>(os_block_alloc(4 * sizeof(RZ_Ucs2)));
    name[0] = 'p', name[1] = '.', name[2] = 'g', name[3] = 0;
    CM_Source_PostRequest(s, CONTDISP_KEY_NAME, reinterpret_cast<SimWord>(name));
    const CM_SourceId id = *CM_Source_Park(s);
    std::uint8_t* req = CM_KMFMes_Alloc(CONTDISP_DISPATCH_FIXED);
    std::memset(req, 0, CONTDISP_DISPATCH_FIXED);
    req[0] = 1;
    req[1] = CONT_DISP_DISPATCH_REQ;
    std::memcpy(req + 4, &id.number, 4);
    std::memcpy(req + 8, &id.category, 4);
    ContDisp_HoldAnswers(true);
    ASSERT_EQ(CM_ComMgr_SendToResource(CONTDISP_RESOURCE, &client, req), 0);
    Pump([] { return !ContDisp_RequestsOf(CONT_DISP_DISPATCH_REQ).empty(); });
    std::vector<ContDispRequest> dispatched = ContDisp_RequestsOf(CONT_DISP_DISPATCH_REQ);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_TRUE(dispatched[0].viaSource);
    EXPECT_EQ(dispatched[0].mimeType, "image/gif");
    EXPECT_EQ(dispatched[0].data, "plain");
    EXPECT_EQ(dispatched[0].name, "p.g");
    EXPECT_EQ(answers.size(), 7u);
    ContDisp_SetAnswer(CONT_DISP_UNSPECIFIED_FAILURE);
    ContDisp_HoldAnswers(false);
    PumpAnswers(8);
    EXPECT_EQ(answers[7].key, CONTDISP_DISPATCH_RESP);
    EXPECT_EQ(answers[7].tid, 1);
    EXPECT_EQ(answers[7].status, CONT_DISP_UNSPECIFIED_FAILURE);

    // Stopped: nothing goes out.
    ContDisp_StopServer();
    EXPECT_FALSE(ContDisp_SubscribeReq(1, &client, "text/plain", nullptr, 0));
    EXPECT_FALSE(ContDisp_Offer(kClient, offer));
    CM_ComMgr_Unregister(&client);
    CM_Source_ParkedTableFree();  // empty again: the sources were all taken back
    EXPECT_EQ(live_blocks(), before);
    kt::finish();
}

TEST(ContentDispatcherStandin, RecordsRequestsOffersAsParkedSourcesAndAnswersAsSet) {
    kt::Tables t;
    t.task(kTaskY, "TASK_Y", Scenario, 10, 16, 4);
    kt::resume_order({kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
