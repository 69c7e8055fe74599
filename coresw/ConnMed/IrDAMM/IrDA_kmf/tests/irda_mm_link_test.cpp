// The IrDA media module with the real link layer: the module registered in
// the media table before the link layer starts, a slot's device registered
// with the link layer's device service and its end point entered into the
// name service, then removed and the device released, each answer coming
// back through IRDA_ZN_TASK as the link layer sends it.
#include <gtest/gtest.h>

#include "fw_test_support.h"
#include "ybus_drv.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "zn.h"

namespace {

constexpr os_task_id kZnTask = 12;
constexpr os_task_id kTest = 13;
constexpr os_timer_id kWait = 2;

void link_task() {
    irda_mm_register(nullptr);
    zn_init();
    // What the link layer keeps from its start is its own.
    const std::uint32_t blocks = kt::live_blocks();
    EXPECT_TRUE(zn_media_exists(ZN_MEDIA_IRDA));
    EXPECT_EQ(irda_mm.state, IRDA_MM_IDLE) << "the link layer ran the module's init";
    EXPECT_TRUE(zn_media_all_ready());

    irda_mm.state = IRDA_MM_STARTED;
    irda_mm_open_obex(1024, nullptr, 0);
    ASSERT_TRUE(kt::idle_until(kWait, [] { return irda_mm.slot.state == IRDA_SLOT_EP_CREATED; }));
    const std::uint8_t key = irda_mm.slot.own_device;
    EXPECT_GE(key, 0x80);
    EXPECT_EQ(irda_mgr_devices[irda_mm.slot.device].key, key);
    EXPECT_TRUE(zn_device_known(key));
    EXPECT_EQ(zn_name_query(0xD9050000u), zn_address_make(key, IRDA_OBJ_OBEX));
    EXPECT_EQ(irda_mm.state, IRDA_MM_ACTIVE);

    irda_mm_close_types(IRDA_OBJ_ALL);
    ASSERT_TRUE(kt::idle_until(kWait, [] { return irda_mm.slot.state == IRDA_SLOT_FREE; }));
    EXPECT_EQ(zn_name_query(0xD9050000u), 0);
    ASSERT_TRUE(kt::idle_until(kWait, [key] { return !zn_device_known(key); })) << "the device released";
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
    EXPECT_EQ(irda_mgr_devices[0].key, IRDA_KEY_NONE);
    irda_mm_clear_for_test();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrdaMmLink, RegistrationAndEndPointThroughTheLinkLayer) {
    kt::Tables t;
    const os_kernel_tables& phone = os_builtin_tables;
    for (const os_task_id id : {kZnTask, IRDA_ZN_TASK}) {
        const unsigned i = id - OS_FIRST_STATIC_TASK;
        t.tasks[i] = phone.tasks[i];
        t.task_names[i] = phone.task_names[i];
    }
    for (os_timer_id id = 56; id <= 65; ++id) {
        const unsigned i = id - OS_FIRST_STATIC_TIMER;
        t.timers[i] = phone.timers[i];
        t.timer_names[i] = phone.timer_names[i];
    }
    t.task(kTest, "MONITOR_TASK", link_task, 55, 32, 5);
    t.timer(kWait, "WAIT_TIMER", kTest);
    fwt::ybus_queue_add(t);
    kt::resume_order({OS_TASK_ID_YBUS, kZnTask, IRDA_ZN_TASK, kTest});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace
