// The SIM toolkit server's stand-in in a task: a message sent
// to object 0x49 on resource 0x5A (the payload of the simulation's canned
// toolkit message row 0, the parameter response) reaches it and is kept
// byte for byte; the stand-in answers nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "SimToolkitServer.h"
#include "fw_test_support.h"
#include "kavo_cs_messages.h"
#include "kmf_msg.h"

namespace {

using namespace fwt;

constexpr std::uint16_t kSender = 0x31;

CM_ComMgrDyn dyn_x;
CM_ComMgrRecord rec_x[4];
const CM_StartEntry kStartX[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kStartX, nullptr, "CM_X", 4, 0, kCmX};
const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, nullptr, nullptr, nullptr};

TestObj sender;
std::vector<Seen> sender_seen;

// The test's object table with the toolkit server's object in task X.
void UseRoutes() {
    static const std::array<std::uint8_t, 128> table = [] {
        std::array<std::uint8_t, 128> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        t[kSender] = kTaskX;
        t[SIM_TOOLKIT_STANDIN_OBJECT] = kTaskX;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

// The server and a sender in one task: the message goes through the
// comm manager's local queue to the server's message-in.
void TaskX() {
    UseRoutes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    ASSERT_NE(sim_toolkit_standin_create(), nullptr);
    make_obj(&sender, kSender, 0, &sender_seen);
    CM_ComMgr_SetReady(&sender);
    const KavoAtkMessage& row = kavo_atk_messages[0];
    EXPECT_EQ(row.receiver, SIM_TOOLKIT_STANDIN_OBJECT);
    std::uint8_t* m = CM_KMFMes_Alloc(row.length);
    ASSERT_NE(m, nullptr);
    std::memcpy(m, row.payload, row.length);
    EXPECT_EQ(CM_ComMgr_SendToAddress(SIM_TOOLKIT_STANDIN_OBJECT, &sender, SIM_TOOLKIT_STANDIN_RESOURCE, m), 0);
    EXPECT_TRUE(sim_toolkit_standin_messages().empty());
    CM_ComMgr_DrainLocalQueue();
    const std::vector<std::vector<std::uint8_t>> seen = sim_toolkit_standin_messages();
    EXPECT_EQ(seen.size(), 1u);
    if (!seen.empty()) EXPECT_EQ(seen[0], std::vector<std::uint8_t>(row.payload, row.payload + row.length));
    // It answers nothing.
    EXPECT_TRUE(sender_seen.empty());
    kt::finish();
}

TEST(SimToolkitStandin, KeepsWhatReachesItsObject) {
    kt::Tables t;
    t.task(kTaskX, "TASK_X", TaskX, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
