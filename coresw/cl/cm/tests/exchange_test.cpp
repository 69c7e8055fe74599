// Two test tasks X and Y exchange requests, replies and indications through
// the name service, the router and their communication managers.
#include <algorithm>

#include "fw_test_support.h"
#include "ybus_drv.h"

namespace exchange_test {

namespace {

using namespace fwt;

constexpr std::uint8_t kResB = 0x90, kResA = 0x91;  // not among the fixed names

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[8], rec_y[8];
TestObj a_mem, a2_mem, b_mem, c_mem, d_mem;
TestObj *A, *A2, *B, *C;
std::vector<Seen> seen_a, seen_a2, seen_b, seen_c, seen_d;
std::vector<std::uint32_t> events_a;
std::uint32_t live_before = 0, live_after = 0;
int unreachable_result = 0;
std::uint8_t lying_result = 0xEE, truthful_result = 0xEE;
bool got_reply = false, got_ind_seen = false;

void CreateD(std::uint16_t number) { make_obj(&d_mem, number, 0, &seen_d); }

const CM_StartEntry kStartX[] = {{0, 0, nullptr}};
const CM_StartEntry kStartY[] = {{0x33, 1, CreateD}, {0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kStartX, nullptr, "CM_X", 8, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kStartY, nullptr, "CM_Y", 8, 0, kCmY};
const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

const std::uint16_t kIndKeys[] = {0xFFFF, kResA << 8 | 0x01, 0};
const std::uint16_t* const kSubsC[] = {kIndKeys, nullptr};

void PhaseTwo() {
    // No task hosts object 0x08: the router answers, the send reports -6.
    unreachable_result = CM_ComMgr_SendToAddress(0x0008, A, 0x62, msg(0x05, 0));
    // Object 0x33 is created on demand in Y.
    CM_ComMgr_SendToAddress(0x0033, A, 0x63, msg(0x07, 0x77));
    // Three local messages, delivered in order at the drain.
    for (std::uint8_t i = 1; i <= 3; ++i) ConnLayer_SendRequest(A2, A, msg(static_cast<std::uint8_t>(0x20 + i), i));
    // A medium hands in a message from device 0x10 whose length runs past its block.
    std::uint8_t* p = CM_KMFMes_Alloc(4);
    std::uint8_t* h = p - KMF_HEADER_SIZE;
    h[0] = ZN_MEDIA_YBUS;
    h[1] = 0;
    h[6] = 0x31;
    h[2] = 0x10;
    h[7] = 0x05;
    h[3] = kResB;
    p[1] = 0x40;
    p[2] = 0xEE;
    zn_length_set(h, 200);
    lying_result = zn_send_checked(h);
    if (lying_result != ZN_OK) CM_KMFMes_Free(p);
    // The same message with a true length is delivered.
    p = CM_KMFMes_Alloc(4);
    h = p - KMF_HEADER_SIZE;
    h[0] = ZN_MEDIA_YBUS;
    h[1] = 0;
    h[6] = 0x31;
    h[2] = 0x10;
    h[7] = 0x05;
    h[3] = kResB;
    p[1] = 0x40;
    p[2] = 0x44;
    truthful_result = zn_send_checked(h);
    // Last in A's own queue: the checks.
    CM_ComMgr_SendToAddress(0x0021, A, 0x70, msg(0x03, 0));
}

void Check() {
    // B saw A's request with the sender proxy of A (resource 0: B's own).
    ASSERT_GE(seen_b.size(), 1u);
    EXPECT_EQ(seen_b[0].key, kResB << 8 | 0x10);
    EXPECT_EQ(seen_b[0].sender_object, 0x21);
    EXPECT_EQ(seen_b[0].sender_resource, 0);
    EXPECT_EQ(seen_b[0].sender_media, 0);
    EXPECT_EQ(seen_b[0].sender_device, 0);
    // A saw the reply key; its sender is B with B's resource.
    auto reply = std::find_if(seen_a.begin(), seen_a.end(), [](const Seen& s) { return s.key == (kResB << 8 | 0x11); });
    ASSERT_NE(reply, seen_a.end());
    EXPECT_EQ(reply->data, 0x55);
    EXPECT_EQ(reply->sender_object, 0x31);
    EXPECT_EQ(reply->sender_resource, kResB);
    // C in Y received A's indication.
    ASSERT_EQ(seen_c.size(), 1u);
    EXPECT_EQ(seen_c[0].key, kResA << 8 | 0x01);
    EXPECT_EQ(seen_c[0].data, 0x66);
    EXPECT_EQ(seen_c[0].sender_object, 0x21);
    // Nothing leaked and nothing was freed twice by the exchange.
    EXPECT_EQ(live_after, live_before);
    // The unreachable object: -6, and the router's notice with reason 1.
    EXPECT_EQ(unreachable_result, -6);
    EXPECT_EQ(events_a, (std::vector<std::uint32_t>{0xC0160000u | 1u << 16 | 0x6205u}));
    // The on-demand object got its message.
    ASSERT_EQ(seen_d.size(), 1u);
    EXPECT_EQ(seen_d[0].key, 0x6307);
    EXPECT_EQ(seen_d[0].data, 0x77);
    // The local queue in order.
    ASSERT_EQ(seen_a2.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seen_a2[i].data, i + 1);
    // The lying header was dropped; the true one came with the medium's sender.
    EXPECT_EQ(lying_result, ZN_FAIL_REFUSED);
    EXPECT_EQ(truthful_result, ZN_OK);
    EXPECT_EQ(std::count_if(seen_b.begin(), seen_b.end(), [](const Seen& s) { return s.data == 0xEE; }), 0);
    auto remote = std::find_if(seen_b.begin(), seen_b.end(), [](const Seen& s) { return s.data == 0x44; });
    ASSERT_NE(remote, seen_b.end());
    EXPECT_EQ(remote->sender_object, 0x05);
    EXPECT_EQ(remote->sender_device, 0x10);
    EXPECT_EQ(remote->sender_media, ZN_MEDIA_YBUS);
    EXPECT_EQ(remote->sender_resource, 0);
    // B's answer to device 0x10 left through the YBUS medium.
    const auto log = ybus_queue_log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::vector<std::uint8_t>& m) {
        return m[0] == ZN_MEDIA_YBUS && m[3] == kResB && m[9] == 0x41;
    }));
}

void HookA(TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    CM_KMFMes_Free(p);
    if (key == 0x7001) {  // go
        live_before = live_blocks();
        void* server = CM_ComMgr_FindServer(kResB);
        ASSERT_NE(server, nullptr);
        ConnLayer_SendRequest(server, A, msg(0x10, 0x55, 9));
        ooc_send0(server, CL_RELEASE);
        CM_ComMgr_SendInd(A, msg(0x01, 0x66));
    } else if (key == (kResB << 8 | 0x11)) {
        got_reply = true;
    } else if (key == 0x7002) {
        got_ind_seen = true;
    } else if (key == 0x7003) {
        // Once more through the mailbox, behind the router's notice.
        CLProxy self;
        CLProxy_Init(&self, &CLProxyAuto_Class, 0x21, 0x70, 0, ZN_DEV_OWN);
        ConnLayer_SendRequest(&self, A, msg(0x04, 0));
    } else if (key == 0x7004) {
        Check();
        kt::finish();
    }
    if ((key == 0x7002 || key == (kResB << 8 | 0x11)) && got_reply && got_ind_seen) {
        live_after = live_blocks();
        PhaseTwo();
    }
}

void HookB(TestObj*, void* sender, std::uint8_t* p, std::uint16_t) {
    if (p[1] == 0x10 || p[1] == 0x40) {
        p[1] = static_cast<std::uint8_t>(p[1] + 1);
        ConnLayer_SendResponse(sender, B, p);
    } else {
        CM_KMFMes_Free(p);
    }
}

void HookC(TestObj*, void*, std::uint8_t* p, std::uint16_t) {
    CM_KMFMes_Free(p);  // an indication: the manager frees it
    CM_ComMgr_SendToAddress(0x0021, C, 0x70, msg(0x02, 0));
}

void TaskX() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    A = make_obj(&a_mem, 0x21, kResA, &seen_a);
    A->hook = HookA;
    A->events = &events_a;
    A2 = make_obj(&a2_mem, 0x22, 0, &seen_a2);
    CM_ComMgr_SetReady(A);
    CM_ComMgr_SetReady(A2);
    for (;;) CM_TaskLoop_Handle(kLoopX, os_msg_receive());
}

void TaskY() {
    CM_TaskLoop_Init(kLoopY);
    B = make_obj(&b_mem, 0x31, kResB, &seen_b);
    B->hook = HookB;
    C = make_obj(&c_mem, 0x32, 0, &seen_c);
    C->hook = HookC;
    CM_ComMgr_SetSubscriptions(C, kSubsC);
    CM_ComMgr_SetReady(B);
    CM_ComMgr_SetReady(C);
    CM_ComMgr_UpdateSubscriptions();
    CM_ComMgr_SendToAddress(0x0021, B, 0x70, msg(0x01, 0));  // go
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

TEST(FrameworkExchange, RequestReplyIndicationUndeliverableOnDemandLocalOrderAndMedium) {
    kt::Tables t;
    t.task(kTaskX, "TASK_X", TaskX, 10, 32, 4);
    t.task(kTaskY, "TASK_Y", TaskY, 5, 32, 4);
    ybus_queue_add(t);
    kt::resume_order({OS_TASK_ID_YBUS, kTaskX, kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace exchange_test
