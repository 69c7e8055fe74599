// Registration at the communication manager's limits: the last free record
// and the last dynamic object number are taken, one more is refused, and a
// refused registration keeps nothing.
#include "host/fatal.h"
#include "fw_test_support.h"

namespace registration_test {

namespace {

using namespace fwt;

constexpr std::uint16_t kMax = 3;
CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[kMax];
std::uint16_t numbers[] = {0x24, 0x25, 0};
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, numbers, "CM_R", kMax, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInst, nullptr, 0, nullptr, nullptr, nullptr};

TestObj mem[5];

bool Registered(TestObj* o) { return o->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX && CM_ComMgr_Record(o); }

// Registers `o` under `number` (0: from the dynamic numbers); the number it
// got, 0 when refused. A refusal is reported as a failed check.
std::uint16_t Register(TestObj* o, std::uint16_t number, bool refused) {
    const unsigned long reports = host::assert_report_count();
    const std::uint16_t got = CM_ComMgr_Register(o, number, 0);
    EXPECT_EQ(host::assert_report_count(), reports + (refused ? 1 : 0)) << number;
    EXPECT_EQ(Registered(o), !refused) << number;
    return got;
}

void RegisterTask() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    TestObj* o[5];
    for (int i = 0; i < 5; ++i) {
        o[i] = &mem[i];
        o[i]->cl = ConnLayer{&TestObj_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        o[i]->seen = nullptr;
        o[i]->hook = nullptr;
        o[i]->events = nullptr;
    }
    // The last record is taken; one more registration is refused.
    EXPECT_EQ(Register(o[0], 0x21, false), 0x21);
    EXPECT_EQ(Register(o[1], 0, false), 0x24);
    EXPECT_EQ(Register(o[2], 0x22, false), 0x22);
    EXPECT_EQ(dyn.ComMgr_Count, kMax);
    EXPECT_EQ(Register(o[3], 0x23, true), 0);
    // Refused with a dynamic number: the number is not kept from others.
    EXPECT_EQ(Register(o[3], 0, true), 0);
    EXPECT_EQ(dyn.ComMgr_Count, kMax);
    EXPECT_EQ(CM_ComMgr_Unregister(o[2]), 0);
    EXPECT_EQ(Register(o[3], 0, false), 0x25);  // the last dynamic number
    // No dynamic number left, though a record is free after this.
    EXPECT_EQ(CM_ComMgr_Unregister(o[0]), 0);
    EXPECT_EQ(CM_ComMgr_Register(o[4], 0, 0), 0);
    EXPECT_FALSE(Registered(o[4]));
    // A released number comes back.
    EXPECT_EQ(CM_ComMgr_Unregister(o[1]), 0);
    EXPECT_EQ(Register(o[4], 0, false), 0x24);
    // A number already registered is refused.
    EXPECT_EQ(Register(o[0], 0x25, true), 0);
    EXPECT_EQ(dyn.ComMgr_Count, 2);
    for (TestObj* r : {o[3], o[4]}) CM_ComMgr_Unregister(r);
    EXPECT_EQ(dyn.ComMgr_Count, 0);
    EXPECT_EQ(numbers[0], 0x24);
    EXPECT_EQ(numbers[1], 0x25);
    kt::finish();
}

TEST(FrameworkRegistration, LastRecordAndLastDynamicNumber) {
    kt::Tables t;
    t.task(kTaskX, "TASK_R", RegisterTask, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace registration_test
