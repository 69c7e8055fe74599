// Creating an object in another task through its communication manager:
// created, not registered (deleted again), unreachable manager, and a
// request from another device that is refused.
#include "fw_test_support.h"
#include "cm_group.h"

#include <cstring>

namespace remote_create_test {

namespace {

using namespace fwt;

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[4], rec_y[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kNoStart, nullptr, "CM_X", 4, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNoStart, nullptr, "CM_Y", 4, 0, kCmY};
const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

// The class created remotely: registers under the construction argument
// unless it is 0. Records the requester proxy it was given.
struct Made {
    ConnLayer cl;
};
extern const OocClass Made_Class;
int made_constructed = 0;
std::uint16_t made_requester = 0xFFFF;
OocWord MadeConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&Made_Class, o, id, a1, a2, a3);
    ++made_constructed;
    made_requester = static_cast<CLProxy*>(ooc_as<void>(a2))->object;
    static_cast<Made*>(o)->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    if (a3 != 0) CM_ComMgr_Register(o, static_cast<std::uint16_t>(a3), 0);
    return ooc_ptr(o);
}
const OocEvent kMadeEvents[] = {{OOC_CONSTRUCT, MadeConstruct}, {0, nullptr}};
const OocClass Made_Class = {&Made_Class, &ConnLayer_Class, kMadeEvents, 1, sizeof(Made), "Made"};

// The requester: the test object with a 0xC015 handler.
struct Answer {
    OocWord result;
    void* object;
};
std::vector<Answer> answers;
std::uint32_t live_before = 0;
OocWord Created(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    answers.push_back({a1, ooc_as<void>(a2)});
    if (answers.size() == 3) os_msg_send_no_wait(kTaskX, 1000);
    return 0;
}
const OocEvent kReqEvents[] = {{CL_REMOTE_CREATED, Created}, {0, nullptr}};
const OocClass Requester_Class = {&Requester_Class, &TestObj_Class, kReqEvents, 1, sizeof(TestObj), "Requester"};

TestObj a_mem;

// A 0x89 request for the same class as it would come from device 0x10 over YBUS.
void ForeignRequest(void* requester) {
    std::uint8_t* p = CM_KMFMes_Alloc(4 + 2 * sizeof(void*) + 4);
    std::uint8_t* h = p - KMF_HEADER_SIZE;
    h[0] = ZN_MEDIA_YBUS;
    h[1] = 0;
    h[6] = kCmY;
    h[2] = 0x10;
    h[7] = 0x05;
    h[3] = ZN_RES_COMMGR;
    p[0] = 0;
    p[1] = 0x89;
    const OocClass* cls = &Made_Class;
    const std::uint32_t arg = 0x36;
    std::memcpy(p + 4, &requester, sizeof requester);
    std::memcpy(p + 4 + sizeof(void*), &cls, sizeof cls);
    std::memcpy(p + 4 + 2 * sizeof(void*), &arg, sizeof arg);
    if (zn_send_checked(h) != ZN_OK) CM_KMFMes_Free(p);
}

void TaskX() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    auto* a = static_cast<TestObj*>(ooc_new(&Requester_Class, &a_mem, 0x21, 0));
    CM_ComMgr_SetReady(a);
    live_before = live_blocks();
    // No task hosts manager 0x08: answered at once with result 0.
    CM_ComMgr_RemoteCreate(a, &Made_Class, 0x35, 0x08);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, 0u);
    EXPECT_EQ(answers[0].object, nullptr);
    // Refused in Y before the next two are handled there.
    ForeignRequest(a);
    CM_ComMgr_RemoteCreate(a, &Made_Class, 0x35, kCmY);
    CM_ComMgr_RemoteCreate(a, &Made_Class, 0, kCmY);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == 1000) {
            ASSERT_EQ(answers.size(), 3u);
            EXPECT_EQ(answers[1].result, 1u);
            ASSERT_NE(answers[1].object, nullptr);
            ASSERT_TRUE(CL_IsProxy(answers[1].object));
            EXPECT_EQ(static_cast<CLProxy*>(answers[1].object)->object, 0x35);
            ooc_send0(answers[1].object, CL_RELEASE);
            EXPECT_EQ(answers[2].result, 0u);  // did not register: deleted again
            EXPECT_EQ(answers[2].object, nullptr);
            // The foreign request created nothing; the two local ones ran.
            EXPECT_EQ(made_constructed, 2);
            EXPECT_EQ(made_requester, 0x21);
            EXPECT_EQ(rec_y[0].object, 0x35);
            EXPECT_EQ(rec_y[1].appl, nullptr);
            // Only the object made in Y (heap) is still live.
            EXPECT_EQ(live_blocks(), live_before + 1);
            kt::finish();
        }
        CM_TaskLoop_Handle(kLoopX, w);
    }
}

void TaskY() { CM_TaskLoop_Run(kLoopY); }

TEST(FrameworkRemoteCreate, CreatedDeletedUnreachableAndForeignRefused) {
    kt::Tables t;
    t.task(kTaskX, "TASK_X", TaskX, 10, 16, 4);
    t.task(kTaskY, "TASK_Y", TaskY, 5, 16, 4);
    kt::resume_order({kTaskX, kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace remote_create_test
