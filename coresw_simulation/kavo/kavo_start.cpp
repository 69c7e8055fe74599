/*
 * Builds the simulated phone in a fixed order and hands it to the phone software. simulation_start
 * goes through simulation_init_all, which installs the hooks, starts the device simulations and
 * has kavo_simulation_init create the tasks, ports and RPC routes once; later
 * kavo_target_main_task resets the registers and enters the kernel. Light changes, key presses and
 * network answers from host threads are packed into RPC arguments and unpacked by a matching run
 * function in phone context. A watch task, held back until the kernel has started, writes the
 * block pool figures to output ports.
 */
#include "kavo_start.h"

#include <cstdio>
#include <mutex>

#include "gdi.h"
#include "gpds_stub.h"
#include "kavo_capture.h"
#include "kavo_display_palette.h"
#include "kavo_vexo_trace.h"
#include "sim_simulator_if.h"
#include "sms_sim.h"
#include "kavo_common_sim.h"
#include "kavo_hook_states.h"
#include "em_charging.h"
#include "SimOS.h"
#include "asicsim.h"
#include "ext_simulation_if/kavo_rpc.h"
#include "ext_simulation_if/simulation_ext_if.h"
#include "host/fatal.h"
#include "hw_board.h"
#include "hw_light.h"
#include "kavo_kxp.h"
#include "kavo_lights.h"
#include "kavo_mm_simulation.h"
#include "kavo_interrupt.h"
#include "kavo_mm_router.h"
#include "kavo_ui_functionkeys.h"
#include "net_names.h"
#include "net_signal.h"
#include "rm_net.h"
#include "rm_sim.h"
#include "simulation.h"

// The phone software's own start (kernel start-up); never returns.
void phone_sw_start();

SimHandle target_main_task_handle;
SimHandle mcu_timer_task_handle;
// Indexed by key number; the same number travels as argument2 of the RPC message and selects the
// entry of kavo_function_key_table.
SimHandle FunctionKeyHandles[KAVO_FUNCTIONKEY_COUNT];
// Row n belongs to set n of os_block_set_table. Count and size are copied once by
// OSBlockTraces_init, so reordering that table afterwards would pair the rows with another set's
// figures.
KavoBlockTrace os_block_trace_table[OS_BLOCK_SET_COUNT];

namespace {
SimHandle block_watch_task_handle;
constexpr std::uint32_t kTaskStack = 16384;
constexpr std::uint32_t kBlockReportMs = 500;
}  // namespace

namespace {

// The light ports run on the thread that writes them; the light driver runs
// in phone context.
std::uint16_t display_light_run(KavoNOS_RPCMsg* message) {
    return hw_light_ratio_set(static_cast<std::uint8_t>(message->argument1));
}
std::uint16_t keyboard_light_run(KavoNOS_RPCMsg* message) {
    return hw_light_pwm_set(static_cast<std::uint8_t>(message->argument1));
}
void display_light_post(std::uint8_t ratio) { KavoNOS_RPC_post(display_light_run, ratio, 0, 0); }
void keyboard_light_post(std::uint8_t value) { KavoNOS_RPC_post(keyboard_light_run, value, 0, 0); }

// The RM module's network answers arrive on the router's thread and are
// handled on a phone task, one at a time, the router waiting meanwhile.
std::uint16_t rm_remote_call_run(KavoNOS_RPCMsg* message) {
    // argument1 carries the function's address, cast by RmRemoteCallRun, so SimWord has to be wide
    // enough for a pointer.
    reinterpret_cast<void (*)(SimWord)>(message->argument1)(message->argument2);
    return 0;
}
// Handed over by address in kavo_simulation_init, so it needs static storage.
const RmSignalReport kSignalReport = {net_signal_report_start, net_signal_sample};
// The function returns nothing, so the result tells just whether the RPC itself went through.
bool RmRemoteCallRun(void (*function)(SimWord), SimWord argument) {
    return KavoNOS_RPC(rm_remote_call_run, reinterpret_cast<SimWord>(function), argument, 0) != KAVO_RPC_FAILED;
}

// The palettes of the display types of up to 8 bits a pixel take the
// graphics library's colours.
const KavoDisplayColourSource kGdiColours = {gdi_color_to_rgb};

}  // namespace

SimWord simulation_start(SimWord) {
    simulation_block_table_sort();
    simulation_init_all();
    return 0;
}

void simulation_init_all() {
    // The light driver, colour source and hooks go in before the initialisers below, so whatever
    // those start finds them in place.
    kavo_lights_driver_set({display_light_post, keyboard_light_post});
    kavo_display_colour_source_set(&kGdiColours);
    kavo_capture_buttons_install();
    kavo_kxp_net_charge_set_hook(em_charging_net_charge_set);
    asicsim_init();
    kavo_hook_states_init();
    kavo_simulation_init();
    kavo_media_module_init();
    hw_vexo_trace_init();
    kavo_lights_init();
    simulation_access(ASIC_INIT, nullptr, 0);
}

void kavo_simulation_init() {
    // A repeated call creates no second set of tasks and ports, and a concurrent one waits until
    // the first has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        // The create calls stand inside HOST_ASSERT, so the macro must evaluate its argument in
        // every build.
        HOST_ASSERT(SIM_OK == OSTaskCreate("TargetMainTask", kavo_target_main_task, 1, kTaskStack,
                                           TASK_STATUS_READY, &target_main_task_handle));
        kavo_rpc_init();
        HOST_ASSERT(SIM_OK == OSTaskCreate("MCUTimersTask", kavo_mcu_timer_task, 8, kTaskStack, TASK_STATUS_READY,
                                           &mcu_timer_task_handle));
        // Created before the semaphore it waits on and before the rows it reports are filled. This
        // relies on created tasks not running until the task starter is woken.
        HOST_ASSERT(SIM_OK == OSTaskCreate("KavoOSBlockWatchTask", kavo_os_block_watch_task, 1, kTaskStack,
                                           TASK_STATUS_READY, &block_watch_task_handle));
        kavo_simulation_ports_init();
        // Starts unsignalled: the watch task's first wait lasts until the
        // kernel has started.
        OSSemCreate("os_block_watch_semaphore", SEM_TYPE_EXCL, &os_block_watch_semaphore);
        OSSemWaitExclSync(os_block_watch_semaphore, 0);  // a new exclusive semaphore is free
        kavo_threads_init();
        kavo_functionkey_buttons_init();
        kavo_common_sim_init();
        OSBlockTraces_init();
        kavo_common_sim_start();
        gpds_stub_rpc_post_set(KavoNOS_RPC_post);
        sms_sim_rpc_post_set(KavoNOS_RPC_post);
        sim_simulator_create();
        rm_sim_remote_call_set(RmRemoteCallRun);
        rm_net_name_source_set(net_rm_name_source());
        rm_sim_signal_report_set(&kSignalReport);
        kavo_mm_router_start();
        simulation_ext_if_init();
        kavo_ui_functionkeys_init();
    });
}

void kavo_single_cpu() {}

// phone_sw_start does not return, so the register reset, the timer mode and the system type all
// have to be set before it.
void kavo_target_main_task(SimWord) {
    simulation_access(ASIC_RESET, nullptr, 0);
    HOST_ASSERT(SIM_OK == OSSetTimerMode(KAVO_TIMER_MODE_ASYNCHRONIC));
    kavo_single_cpu();
    hw_system_type_set(1);
    phone_sw_start();
}

// Returns at once: the MCU timers are kept by kavo_idle_wait on the idle task's thread, which
// reads their commands from MCUTimerMailbox.
void kavo_mcu_timer_task(SimWord) {}

// After the one wait for the kernel it sleeps before each report, so the first comes no sooner
// than kBlockReportMs after the start.
void kavo_os_block_watch_task(SimWord) {
    HOST_ASSERT(SIM_OK == OSSemWaitExclSync(os_block_watch_semaphore, KAVO_FOREVER));
    for (;;) {
        OSTaskSleep(kBlockReportMs);
        OSBlockTraces_report();
    }
}

// ---- Function keys ----

void kavo_functionkey_buttons_init() {
    // One vector serves all the keys. It is attached and enabled before the first port is tied to
    // it.
    HOST_ASSERT(SIM_OK == IntVectorCreate(FUNCTIONKEY_BUTTONS_INTERRUPT_NUMBER));
    HOST_ASSERT(nullptr == IntVectorAttach(FUNCTIONKEY_BUTTONS_INTERRUPT_NUMBER, kavo_functionkey_button_interrupt));
    HOST_ASSERT(SIM_OK == IntVectorEnable(FUNCTIONKEY_BUTTONS_INTERRUPT_NUMBER));
    for (unsigned n = 0; n < KAVO_FUNCTIONKEY_COUNT; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "FunctionKey%02u", n);
        HOST_ASSERT(SIM_OK == HWCreate(name, "FunctionKey", KAVO_HW_DIRECTION_INPUT, 1, 1, KAVO_HW_NOT_BUFFERED, 0,
                                       nullptr, &FunctionKeyHandles[n]));
        // Any change raises the vector, so a press and a release both interrupt; the handler tells
        // them apart by the level.
        HOST_ASSERT(SIM_OK == HWSetInterruptVector(FunctionKeyHandles[n], FUNCTIONKEY_BUTTONS_INTERRUPT_NUMBER,
                                                   KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE));
    }
}

// Finds the key whose handle raised the vector. A level of 0 is a release and is ignored; a press
// is posted, so the key's function runs in phone context and not in the interrupt.
void kavo_functionkey_button_interrupt(SimWord port) {
    for (unsigned n = 0; n < KAVO_FUNCTIONKEY_COUNT; ++n) {
        if (FunctionKeyHandles[n] != port) continue;
        if (kavo_input_port_read(FunctionKeyHandles[n]) != 0) KavoNOS_RPC_post(kavo_functionkey_run, 0, n, 0);
    }
}

std::uint16_t kavo_functionkey_run(KavoNOS_RPCMsg* message) {
    const SimWord key = message->argument2;
    // An unassigned key has a null entry and does nothing.
    if (key < KAVO_FUNCTIONKEY_COUNT && kavo_function_key_table[key]) kavo_function_key_table[key]();
    return 1;
}

// ---- Block pool reports ----

void OSBlockTraces_init() {
    for (int n = 0; n < OS_BLOCK_SET_COUNT; ++n) {
        KavoBlockTrace& row = os_block_trace_table[n];
        row.count = os_block_set_table[n].count;
        row.size = os_block_set_table[n].size;
        char name[48];
        // Set 2 with blocks of 64 bytes becomes "BLOCK_2_64_bytes".
        std::snprintf(name, sizeof name, "BLOCK_%0d_%u_bytes", n, row.size);
        HOST_ASSERT(SIM_OK == HWCreate(name, "OSBlockTraces", KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
                                       KAVO_HW_NOT_BUFFERED, 0, nullptr, &row.port));
    }
}

int OSBlockTraces_format(char* out, std::size_t size, std::uint32_t count, std::uint8_t allocated,
                         std::uint8_t free) {
    // A count of 20 with 5 allocated and 12 free gives "15/12/20".
    return std::snprintf(out, size, "%d/%d/%d\n", static_cast<int>(count - allocated), free,
                         static_cast<int>(count));
}

void OSBlockTraces_report() {
    // The pool status is read in phone context (an interrupt run): not done
    // while no write to the report ports would reach anyone.
    bool observed = false;
    // One observed port is enough for all the sets to be reported; once it is found the others are
    // not asked.
    for (int n = 0; n < OS_BLOCK_SET_COUNT; ++n) observed = observed || HWOutputObserved(os_block_trace_table[n].port);
    if (!observed) return;
    std::uint8_t allocated[OS_BLOCK_SET_COUNT] = {};
    std::uint8_t free[OS_BLOCK_SET_COUNT] = {};
    simulation_os_if_block_status(allocated, free);
    SimResult result = SIM_OK;
    for (int n = 0; n < OS_BLOCK_SET_COUNT; ++n) {
        const KavoBlockTrace& row = os_block_trace_table[n];
        char text[48];
        const int length = OSBlockTraces_format(text, sizeof text, row.count, allocated[n], free[n]);
        result = HWOutput(row.port, static_cast<std::uint32_t>(length), text);
    }
    HOST_ASSERT(result == SIM_OK);
}
