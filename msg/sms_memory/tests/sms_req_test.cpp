// The request framework: one request at a time from the queue, answers
// within the step and later, owners that delete their requests, handlers
// with their embedded requests, resolving a location of the combined
// numbering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os_mem.h"
#include "sms_memories.h"
#include "sms_req.h"

namespace sms_req_test {

namespace {

std::vector<std::string> g_log;

// A request that answers at once when `sync`, else waits for the test's
// answer; it logs its steps and its end.
struct TestReq {
    SMSReq req;
    int id;
    bool sync;
};
OocWord TestConstruct(void* obj, std::uint16_t ev, OocWord a1, OocWord a2, OocWord a3);
OocWord TestStep(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* t = static_cast<TestReq*>(obj);
    g_log.push_back("step " + std::to_string(t->id));
    if (t->sync) {
        t->req.state = RQ_STATE_DONE;
        t->req.result = 7;
        ooc_send0(obj, RQ_RESUME);
    }
    return 0;
}
OocWord TestFinalize(void* obj, std::uint16_t ev, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kTestEvents[] = {{OOC_CONSTRUCT, TestConstruct}, {RQ_STEP, TestStep}, {OOC_FINALIZE, TestFinalize},
                                {0, nullptr}};
const OocClass TestReq_Class = {&TestReq_Class, &SMSReq_Class, kTestEvents, 3, sizeof(TestReq), "TestReq"};
OocWord TestConstruct(void* obj, std::uint16_t ev, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&TestReq_Class, obj, ev, a1, a2, a3);
    static_cast<TestReq*>(obj)->id = static_cast<int>(a3);
    return ooc_ptr(obj);
}
OocWord TestFinalize(void* obj, std::uint16_t ev, OocWord a1, OocWord a2, OocWord a3) {
    g_log.push_back("gone " + std::to_string(static_cast<TestReq*>(obj)->id));
    return ooc_send_super(&TestReq_Class, obj, ev, a1, a2, a3);
}

// An owner that logs the end and deletes the request.
struct Owner {
    OocObject base;
    TestReq* req;
};
OocWord OwnerCompleted(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* o = static_cast<Owner*>(obj);
    g_log.push_back("done " + std::to_string(o->req->id) + " result " + std::to_string(a1));
    ooc_send0(o->req, OOC_DELETE);
    return 0;
}
const OocEvent kOwnerEvents[] = {{RQ_COMPLETED, OwnerCompleted}, {0, nullptr}};
const OocClass Owner_Class = {&Owner_Class, &Object_Class, kOwnerEvents, 1, sizeof(Owner), "TestOwner"};

// A handler class embedding a TestReq.
const OocEvent kNoEvents[] = {{0, nullptr}};
const SmsReqHClass TestReqH_Class = {
    {&TestReqH_Class.cls, &SMSReqH_Class.cls, kNoEvents, 0, sizeof(SMSReqH), "TestReqH"}, &TestReq_Class};

class SmsReqFramework : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    void TearDown() override { EXPECT_EQ(sms_req_queue_head(), nullptr); }
    static TestReq* New(void* owner, int id, bool sync) {
        auto* t = static_cast<TestReq*>(ooc_new(&TestReq_Class, nullptr, ooc_ptr(owner), id));
        t->sync = sync;
        return t;
    }
    static void Answer(TestReq* t) {
        t->req.state = RQ_STATE_DONE;
        ooc_send0(t, RQ_RESUME);
    }
};

TEST_F(SmsReqFramework, BackToBackRequestsRunOneAfterTheOther) {
    TestReq* first = New(nullptr, 1, false);
    TestReq* second = New(nullptr, 2, false);
    ooc_send0(first, RQ_RUN);
    ooc_send0(second, RQ_RUN);
    EXPECT_EQ(g_log, (std::vector<std::string>{"step 1"}));
    EXPECT_EQ(sms_req_queue_head(), &first->req);
    Answer(first);  // the first ends; the second starts at once
    EXPECT_EQ(g_log, (std::vector<std::string>{"step 1", "gone 1", "step 2"}));
    EXPECT_EQ(sms_req_queue_head(), &second->req);
    Answer(second);
    EXPECT_EQ(g_log, (std::vector<std::string>{"step 1", "gone 1", "step 2", "gone 2"}));
}

TEST_F(SmsReqFramework, AnAnswerInsideTheStepEndsTheRequestInOneRun) {
    Owner owner{{&Owner_Class}, nullptr};
    TestReq* t = New(&owner, 3, true);
    owner.req = t;
    ooc_send0(t, RQ_RUN);
    // One step; the owner is told and deletes it, the request does not.
    EXPECT_EQ(g_log, (std::vector<std::string>{"step 3", "done 3 result 7", "gone 3"}));
}

TEST_F(SmsReqFramework, AReferenceKeepsTheRequestUntilTheOwnerLetsGo) {
    Owner owner{{&Owner_Class}, nullptr};
    TestReq* t = New(&owner, 4, true);
    owner.req = t;
    ++t->req.refs;
    ooc_send0(t, RQ_RUN);
    EXPECT_EQ(g_log, (std::vector<std::string>{"step 4", "done 4 result 7"}));
    EXPECT_TRUE(os_block_known(t));
    std::uint8_t result = 0;
    ooc_send1(t, RQ_RESULT, ooc_ptr(&result));
    EXPECT_EQ(result, 7);
    ooc_send0(t, OOC_DELETE);
    EXPECT_FALSE(os_block_known(t));
}

TEST_F(SmsReqFramework, AHandlerOwnsItsEmbeddedRequest) {
    void* h = ooc_new(&TestReqH_Class.cls, nullptr, 0, 0);
    ASSERT_NE(h, nullptr);
    SMSReq* r = sms_reqh_request(h);
    EXPECT_EQ(ooc_class_of(r), &TestReq_Class);
    EXPECT_EQ(r->owner, h);
    EXPECT_EQ(ooc_send1(h, RQ_IS_KIND, ooc_ptr(&SMSReq_Class)), 1u);  // forwarded
    static_cast<TestReq*>(static_cast<void*>(r))->sync = true;
    static_cast<TestReq*>(static_cast<void*>(r))->id = 5;
    ooc_send0(h, RQ_RUN);
    // The completion deletes the handler and with it the block.
    EXPECT_EQ(g_log, (std::vector<std::string>{"step 5", "gone 5"}));
    EXPECT_FALSE(os_block_known(h));
}

TEST_F(SmsReqFramework, ResolvingALocationOfTheCombinedNumbering) {
    MessageMemory sim{}, phone{};
    sim.capacity = 255;
    phone.capacity = 150;
    ooc_new(&MessageMemory_Class, &sim, SMS_MEMORY_SIM, 0);
    ooc_new(&MessageMemory_Class, &phone, SMS_MEMORY_PHONE, 0);
    void* const list[] = {&sim, &phone, nullptr};
    mm_list_use(list);
    ooc_send1(&sim, MM_SET_PLACES, 10);
    ooc_send1(&sim, MM_SET_STATE, MM_STATE_READY);
    ooc_send1(&phone, MM_SET_PLACES, 150);
    ooc_send1(&phone, MM_SET_STATE, MM_STATE_READY);
    void* req = ooc_new(&SMSMemoryReq_Class, nullptr, 0, 0);
    const struct {
        SmsLocationRecord in, out;
    } cases[] = {
        {{10, 0, 0}, {10, SMS_MEMORY_SIM, 0}},   {{11, 0, 0}, {1, SMS_MEMORY_PHONE, 0}},
        {{5, 0, 4}, {5, SMS_MEMORY_PHONE, 4}},   {{5, 1, 2}, {5, SMS_MEMORY_SIM, 2}},
        {{3, 0, 3}, {3, SMS_MEMORY_SIM, 3}},     {{13, 0, 2}, {3, SMS_MEMORY_PHONE, 2}},
    };
    for (const auto& c : cases) {
        SmsLocationRecord rec = c.in;
        ooc_send1(req, MRQ_RESOLVE, ooc_ptr(&rec));
        EXPECT_EQ(rec.location, c.out.location) << c.in.location;
        EXPECT_EQ(rec.memory, c.out.memory) << c.in.location;
    }
    ooc_send0(req, OOC_DELETE);
    mm_list_use(nullptr);
}

}  // namespace

}  // namespace sms_req_test
