// The start of the simulated phone inside the emulator process: the register
// file, the device simulations, and the runtime's phone-side tasks and ports.
// Nothing created here runs before the task starter is woken; the first task,
// "TargetMainTask", resets the registers and enters the phone software.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "kavo_ports.h"
#include "os_mem.h"

extern SimHandle target_main_task_handle;
extern SimHandle mcu_timer_task_handle;

// Called once through the phone's call-back table, on the simulation thread.
SimWord simulation_start(SimWord unused);
void simulation_init_all();
void kavo_simulation_init();

void kavo_target_main_task(SimWord);
void kavo_mcu_timer_task(SimWord);
void kavo_os_block_watch_task(SimWord);

// Does nothing: the host keeps every thread on any processor; the phone
// tasks still run one at a time.
void kavo_single_cpu();

// ---- Function keys ----

constexpr unsigned KAVO_FUNCTIONKEY_COUNT = 52;
constexpr std::uint32_t FUNCTIONKEY_BUTTONS_INTERRUPT_NUMBER = 14;
extern SimHandle FunctionKeyHandles[KAVO_FUNCTIONKEY_COUNT];
void kavo_functionkey_buttons_init();
void kavo_functionkey_button_interrupt(SimWord port);
struct KavoNOS_RPCMsg;
std::uint16_t kavo_functionkey_run(KavoNOS_RPCMsg* message);

// ---- Block pool reports ----

struct KavoBlockTrace {
    std::uint32_t count;
    std::uint32_t size;
    SimHandle port;
};
extern KavoBlockTrace os_block_trace_table[OS_BLOCK_SET_COUNT];
void OSBlockTraces_init();
void OSBlockTraces_report();
// One report line of a set: "<count - allocated>/<free>/<count>\n".
int OSBlockTraces_format(char* out, std::size_t size, std::uint32_t count, std::uint8_t allocated,
                         std::uint8_t free);
