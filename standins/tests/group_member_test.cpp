// The generic group member under the kernel: a group of two such members in
// one task is created and activated by the state-control task without a
// wait on them; a message sent to one comes back to its sender as the
// notice of an object that is not there; once the group is stopped and
// deleted the members are gone, and the same group starts again.
#include <gtest/gtest.h>

#include "GroupMember.h"
#include "cm_group.h"
#include "fw_test_support.h"

namespace {

using namespace fwt;

constexpr std::uint16_t kMemberA = 0x21, kMemberB = 0x22, kSender = 0x31;
constexpr std::uint8_t kResource = 0x70, kMessageId = 0x05;
constexpr SimWord kSendNow = 1000, kNoticeSeen = 1001;

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[4], rec_y[4];
const CM_StartEntry kStartX[] = {group_member_standin_entry(kMemberA), group_member_standin_entry(kMemberB),
                                 {0, 0, nullptr}};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kStartX, nullptr, "CM_X", 4, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNoStart, nullptr, "CM_Y", 4, 0, kCmY};
const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

const std::uint16_t kMembers[] = {kMemberA, kMemberB};
const CM_GroupCm kCms[] = {{kCmX, kMembers, 2}};
const CM_GroupInfo kInfo = {0, kCms, 1, "TEST_MEMBERS"};
const CM_GroupInfo* const kGroups[] = {&kInfo};

TestObj sender;
std::vector<Seen> sender_seen;
std::vector<std::uint32_t> sender_events;

void TaskX() {
    use_test_routes();
    zn_init();
    CM_Group_TableUse(kGroups, 1);
    CM_TaskLoop_Run(kLoopX);
}

// Sends one message to member A when told, and tells the state-control
// task when the notice has come back.
void TaskY() {
    CM_TaskLoop_Init(kLoopY);
    make_obj(&sender, kSender, 0, &sender_seen);
    CM_ComMgr_SetReady(&sender);
    sender.events = &sender_events;
    bool told = false;
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == kSendNow) {
            CM_ComMgr_SendToAddress(kMemberA, &sender, kResource, msg(kMessageId, 0));
        } else {
            CM_TaskLoop_Handle(kLoopY, w);
        }
        if (!told && !sender_events.empty()) {
            told = true;
            os_msg_send_no_wait(CM_MTC_TASK, kNoticeSeen);
        }
    }
}

bool BothRegistered() {
    return group_member_standin_registered(kMemberA) && group_member_standin_registered(kMemberB);
}

// The task's start message is no group answer.
int Foreign(SimWord w) { return w == OS_START_MSG; }

SimWord NextWord() {
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w != OS_START_MSG) return w;
    }
}

void StateControl() {
    CM_Group_SetForeignHandler(Foreign);
    CM_Group* g = CM_Group_Create(nullptr, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(BothRegistered());
    EXPECT_EQ(CM_Group_Activate(g), 0);
    EXPECT_EQ(rec_x[0].state, CM_ConnLayer_Active);
    EXPECT_EQ(rec_x[1].state, CM_ConnLayer_Active);

    os_msg_send_no_wait(kTaskY, kSendNow);
    EXPECT_EQ(NextWord(), kNoticeSeen);
    ASSERT_EQ(sender_events.size(), 1u);
    EXPECT_EQ(sender_events[0] & 0xFFFF, static_cast<std::uint32_t>(kResource << 8 | kMessageId));
    EXPECT_TRUE(sender_seen.empty());
    EXPECT_EQ(group_member_standin_messages(kMemberA), 1u);
    EXPECT_EQ(group_member_standin_messages(kMemberB), 0u);

    EXPECT_EQ(CM_Group_Deactivate(g), 0);
    EXPECT_EQ(CM_Group_Delete(g), 0);
    EXPECT_FALSE(group_member_standin_registered(kMemberA));
    EXPECT_FALSE(group_member_standin_registered(kMemberB));

    g = CM_Group_Create(nullptr, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CM_Group_Activate(g), 0);
    EXPECT_TRUE(BothRegistered());
    kt::finish();
}

TEST(GroupMemberStandin, StartsAtOnceAnswersAsAbsentAndStartsAgainAfterDelete) {
    kt::Tables t;
    t.task(kTaskX, "TASK_X", TaskX, 10, 16, 4);
    t.task(kTaskY, "TASK_Y", TaskY, 10, 16, 4);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", StateControl, 20, 16, 4);
    kt::resume_order({kTaskX, kTaskY, CM_MTC_TASK});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
