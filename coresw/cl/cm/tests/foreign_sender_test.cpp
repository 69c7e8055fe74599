// A send made in one task on behalf of an object registered in another (a
// hook of a server that runs in its caller's task): the receiver hears the
// true sender, not the object of its own task that holds the same
// registration index.
#include "fw_test_support.h"

namespace foreign_sender_test {

namespace {

using namespace fwt;

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[4], rec_y[4];
TestObj a_mem, b_mem, c_mem;
TestObj *A, *B, *C;
std::vector<Seen> seen_c;

const CM_StartEntry kNone[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kNone, nullptr, "CM_X", 4, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNone, nullptr, "CM_Y", 4, 0, kCmY};
const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

const Seen* SeenWith(std::uint8_t data) {
    for (const Seen& s : seen_c)
        if (s.data == data) return &s;
    return nullptr;
}

void HookC(TestObj*, void*, std::uint8_t* p, std::uint16_t) {
    CM_KMFMes_Free(p);
    if (seen_c.size() < 3) return;
    // B's own message through the local queue; A's, sent from here, with
    // A's address although B holds A's index in this task.
    const Seen* own = SeenWith(1);
    const Seen* foreign = SeenWith(2);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(own->sender_object, 0x31);
    EXPECT_EQ(foreign->sender_object, 0x21);
    EXPECT_EQ(foreign->sender_device, 0);
    kt::finish();
}

void TaskX() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    A = make_obj(&a_mem, 0x21, 0, nullptr);  // index 0 of X
    CM_ComMgr_SetReady(A);
    for (;;) CM_TaskLoop_Handle(kLoopX, os_msg_receive());
}

void TaskY() {
    CM_TaskLoop_Init(kLoopY);
    B = make_obj(&b_mem, 0x31, 0, nullptr);  // index 0 of Y, as A's in X
    C = make_obj(&c_mem, 0x32, 0, &seen_c);
    C->hook = HookC;
    CM_ComMgr_SetReady(B);
    CM_ComMgr_SetReady(C);
    EXPECT_EQ(A->cl.app_index, B->cl.app_index);
    CM_ComMgr_SendToAddress(0x0032, B, 0x70, msg(0x01, 1));
    EXPECT_EQ(CM_ComMgr_SendToAddress(0x0032, A, 0x70, msg(0x01, 2)), 0);
    // And one through Y's mailbox, which wakes the loop.
    CLProxy c;
    CLProxy_Init(&c, &CLProxyAuto_Class, 0x32, 0x70, 0, ZN_DEV_OWN);
    ConnLayer_SendRequest(&c, B, msg(0x01, 3));
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

TEST(FrameworkForeignSender, SendOnBehalfOfAnotherTasksObjectNamesThatObject) {
    kt::Tables t;
    t.task(kTaskX, "TASK_X", TaskX, 10, 32, 4);
    t.task(kTaskY, "TASK_Y", TaskY, 5, 32, 4);
    kt::resume_order({kTaskX, kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace foreign_sender_test
