// The phone software's start and the idle task.
#include "hw_board.h"
#include "hw_kbd.h"
#include "mon_init.h"
#include "mtc.h"
#include "kavo_ports.h"
#include "os_startup.h"
#include "pmm.h"
#include "product_config.h"
#include "st_server.h"
#include "zn.h"
#include "irda_mm.h"
#include "kavo_rpc.h"
#include "host/thread.h"
#include "kavo_interrupt.h"
#include "os.h"
#include "os_cpu.h"
#include "os_mem.h"

namespace {

// The tasks that the idle task resumes at start, in this order.
constexpr os_task_id kStartResumeOrder[] = {
    12 /* ZN_TASK */,        3 /* RS232_TASK */,         11 /* TERMINAL_ADAPTER_TASK */, 2 /* YBUS_TASK */,
    5 /* MDI_SEND_TASK */,   4 /* MDI_RCV_TASK */,       7 /* STI_SEND_TASK */,          6 /* STI_RECEIVE_TASK */,
    8 /* IRDA_TASK */,       9 /* IRDA_MGR_TASK */,      10 /* IRDA_ZN_TASK */,          14 /* AUDIO_TASK */,
    23 /* ENERGY_TASK */,    17 /* CORE_HI_TASK */,      16 /* ACCESSORY_TASK */,        18 /* CORE_LO_TASK */,
    13 /* MONITOR_TASK */,   19 /* OBEX_TASK */,         20 /* VERSIT_TASK */,           25 /* PMM_WRITE_BACK_TASK */,
    21 /* FILE_TASK */,      22 /* MIDI_TASK */,         43 /* LCD_LIBRARY_TASK */,
};
constexpr os_task_id kMtcCtrlTask = 15;
constexpr os_task_id kPmmCleanUpTask = 24;
constexpr std::uint32_t kIdleStartDelayMs = 100;

}  // namespace

void phone_sw_start() {
    os_kernel_tables_use(&os_builtin_tables);
    hw_init(0);
    hw_startup_confirm();
    hw_delay_calibrate();
    mon_init();
    product_start_hook();
    os_init();
}

void os_idle_task() {
    host::sleep_ms(kIdleStartDelayMs);
    cpu_power_counters_clear();
    hw_irq_service_start();
    pmm_idle_erase_prepare();
    pmm_init();
    hw_power_key_poll_start();
    startup_mode_decide();
    hw_idle_task_hook();
    hw_init(1);
    os_timer_sleep_mode_set();
    irda_mm_register(KavoNOS_RPC);  // the IrDA media module joins the link layer's table
    zn_init();
    product_service_start();
    product_start_steps();
    for (os_task_id id : kStartResumeOrder) os_task_resume(id);
    product_tasks_start();
    os_task_resume(kMtcCtrlTask);
    os_task_resume(kPmmCleanUpTask);
    st_startup_run();
    os_idle_loop();
}

void os_idle_loop() {
    for (;;) {
        mtc_idle_task_alive_set();
        pmm_idle_erase_step();
        kavo_idle_wait();
        hw_idle_loop_hook();
    }
}
