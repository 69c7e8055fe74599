// Groups: the stand-in state-control task (OS task 15) creates and activates
// two groups over two test tasks; one member defers its start until a timer
// of its own task.
#include <string>

#include "group_starter.h"
#include "cm_group.h"
#include "fw_test_support.h"

namespace group_test {

namespace {

using namespace fwt;

constexpr os_timer_id kTimerY = 5;

struct GroupObj {
    ConnLayer cl;
    std::uint8_t defer;
    std::uint8_t starts;
    std::uint8_t phases;  // bit 0 started, bit 1 activation complete
    std::uint32_t timer;
};

int acks_done = 0;      // deferred starts completed
int acks_at_done = -1;  // ... when the state-control task saw the activations end
std::vector<int> results;

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* g = static_cast<GroupObj*>(o);
    g->defer = static_cast<std::uint8_t>(a3);
    g->starts = g->phases = 0;
    g->timer = 0;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return ooc_ptr(o);
}
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord Lifecycle(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    static_cast<GroupObj*>(o)->phases |= static_cast<std::uint8_t>(1u << a1);
    return 0;
}
OocWord Expiry(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CM_ComMgr_StateAck(o, 0);
    ++acks_done;
    return 0;
}
const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {CL_START, Start},
                            {CL_LIFECYCLE, Lifecycle},
                            {CM_TIMER_EXPIRY, Expiry},
                            {0, nullptr}};
const OocClass GroupObj_Class = {&GroupObj_Class, &ConnLayer_Class, kEvents, 4, sizeof(GroupObj), "GroupObj"};

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* g = static_cast<GroupObj*>(o);
    ++g->starts;
    if (g->defer) {
        CM_ComMgr_StateAck(o, 2);  // finished later, from a timer of this task
        g->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, o);
        CM_Timer_Start(g->timer, 6);
    }
    return ooc_send_super(&GroupObj_Class, o, id, a1, a2, a3);
}

GroupObj x1, x2, y1, y2;
void MakeX1(std::uint16_t n) { ooc_new(&GroupObj_Class, &x1, n, 0); }
void MakeX2(std::uint16_t n) { ooc_new(&GroupObj_Class, &x2, n, 0); }
void MakeY1(std::uint16_t n) { ooc_new(&GroupObj_Class, &y1, n, 1); }
void MakeY2(std::uint16_t n) { ooc_new(&GroupObj_Class, &y2, n, 0); }

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[4], rec_y[4];
const CM_StartEntry kStartX[] = {{0x21, 0, MakeX1}, {0x22, 0, MakeX2}, {0, 0, nullptr}};
const CM_StartEntry kStartY[] = {{0x31, 0, MakeY1}, {0x32, 0, MakeY2}, {0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kStartX, nullptr, "CM_X", 4, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kStartY, nullptr, "CM_Y", 4, 0, kCmY};
const CM_TimerPair kPairsY[] = {{kTimerY, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, kPairsY, 1, nullptr, nullptr, nullptr};

const std::uint16_t kG0X[] = {0x21, 0x22};
const std::uint16_t kG0Y[] = {0x31};
const std::uint16_t kG1Y[] = {0x32};
const CM_GroupCm kG0[] = {{kCmX, kG0X, 2}, {kCmY, kG0Y, 1}};
const CM_GroupCm kG1[] = {{kCmY, kG1Y, 1}};
const CM_GroupInfo kInfo0 = {0, kG0, 2, "TEST_GROUP_0"};
const CM_GroupInfo kInfo1 = {1, kG1, 1, "TEST_GROUP_1"};
const CM_GroupInfo kInfo2 = {2, nullptr, 0, "TEST_EMPTY"};
const CM_GroupInfo* const kGroups[] = {&kInfo0, &kInfo1, &kInfo2};
const std::uint32_t kStartList[] = {0, 1, 2};

void Done(const int* r, unsigned n) {
    results.assign(r, r + n);
    acks_at_done = acks_done;
    // Let the tasks see the activation-complete requests, then check.
    os_msg_send_no_wait(kTaskX, 1000);
}

int Other(SimWord) { return 0; }

void TaskX() {
    use_test_routes();
    zn_init();
    CM_Group_TableUse(kGroups, 3);
    CM_TaskLoop_Init(kLoopX);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == 1000) {
            EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
            EXPECT_EQ(acks_at_done, 1);  // the activation waited for the deferred start
            EXPECT_EQ(CM_Group_Name(1), std::string("TEST_GROUP_1"));
            EXPECT_EQ(x1.starts, 1);
            EXPECT_EQ(x2.starts, 1);
            EXPECT_EQ(y1.starts, 1);
            EXPECT_EQ(y2.starts, 1);
            EXPECT_EQ(x1.phases, 3);  // started, then activation complete
            EXPECT_EQ(y1.phases, 3);
            EXPECT_EQ(rec_y[0].state, CM_ConnLayer_Active);
            kt::finish();
        }
        CM_TaskLoop_Handle(kLoopX, w);
    }
}

void TaskY() { CM_TaskLoop_Run(kLoopY); }

TEST(FrameworkGroups, TwoGroupsActivateAfterADeferredStart) {
    group_starter_configure({kStartList, 3, Done, Other});
    kt::Tables t;
    t.task(kTaskX, "TASK_X", TaskX, 10, 16, 4);
    t.task(kTaskY, "TASK_Y", TaskY, 10, 16, 4);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    t.timer(kTimerY, "Y_TIMER", kTaskY);
    kt::resume_order({kTaskX, kTaskY, CM_MTC_TASK});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace group_test
