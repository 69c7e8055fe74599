// Indications inside one task: two subscribers share one block, freeing it
// does nothing, keeping it copies it, and an object registered during the
// fan-out gets only later indications.
#include <cstring>

#include "fw_test_support.h"

namespace indication_test {

namespace {

using namespace fwt;

constexpr std::uint8_t kRes = 0x92;
CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[6];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, nullptr, "CM_I", 6, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInst, nullptr, 0, nullptr, nullptr, nullptr};
const std::uint16_t kKeys[] = {0xFFFF, kRes << 8 | 0x01, 0};
const std::uint16_t* const kSubs[] = {kKeys, nullptr};

TestObj s1_mem, s2_mem, late_mem, sender_mem;
TestObj *s1, *s2, *late;
std::vector<Seen> seen1, seen2, seen_late;
std::uint8_t* kept = nullptr;

void Hook1(TestObj*, void*, std::uint8_t* p, std::uint16_t) {
    CM_KMFMes_Free(p);  // does nothing: the manager owns the indication
    if (!late) {
        late = make_obj(&late_mem, 0x23, 0, &seen_late);
        CM_ComMgr_SetSubscriptions(late, kSubs);
        CM_ComMgr_SetReady(late);
    }
}
void Hook2(TestObj*, void*, std::uint8_t* p, std::uint16_t) {
    kept = CM_KMFMes_Keep(p);
    EXPECT_NE(kept, p);
    EXPECT_EQ(std::memcmp(kept - KMF_HEADER_SIZE, p - KMF_HEADER_SIZE, KMF_HEADER_SIZE + 3), 0);
}

void Task() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    TestObj* sender = make_obj(&sender_mem, 0x21, kRes, nullptr);
    s1 = make_obj(&s1_mem, 0x22, 0, &seen1);
    s2 = make_obj(&s2_mem, 0x24, 0, &seen2);
    s1->hook = Hook1;
    s2->hook = Hook2;
    for (TestObj* o : {sender, s1, s2}) CM_ComMgr_SetReady(o);
    CM_ComMgr_SetSubscriptions(s1, kSubs);
    CM_ComMgr_SetSubscriptions(s2, kSubs);
    CM_ComMgr_UpdateSubscriptions();
    const std::uint32_t before = live_blocks();
    CM_ComMgr_SendInd(sender, msg(0x01, 0x31));
    EXPECT_EQ(CM_ComMgr_DrainLocalQueue(), 1u);
    CM_ComMgr_UpdateSubscriptions();
    ASSERT_EQ(seen1.size(), 1u);
    ASSERT_EQ(seen2.size(), 1u);
    EXPECT_EQ(seen1[0].payload, seen2[0].payload);  // one block for both
    EXPECT_TRUE(seen_late.empty());                 // registered during the fan-out
    // The object that registered meanwhile gets the next one.
    CM_ComMgr_SendInd(sender, msg(0x01, 0x32));
    CM_ComMgr_DrainLocalQueue();
    ASSERT_EQ(seen_late.size(), 1u);
    EXPECT_EQ(seen_late[0].data, 0x32);
    // Only the kept copies are left.
    EXPECT_EQ(CM_ComMgr_DrainLocalQueue(), 0u);
    EXPECT_EQ(live_blocks(), before + 2);
    kt::finish();
}

TEST(FrameworkIndications, SharedBlockKeepAndLateRegistration) {
    kt::Tables t;
    t.task(kTaskX, "TASK_I", Task, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace indication_test
