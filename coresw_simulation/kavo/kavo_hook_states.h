// The 71 trace flags of the phone OS's monitor events, each an input port of
// group "HOOK_STATES" that a test tool sets; command ports save the flags to
// "HookSettings.log" in the working directory, load them back and clear them,
// and "MEMORY_TRACE_REPORT" asks for the block-set report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"

constexpr unsigned KAVO_TRACE_FLAG_COUNT = 71;

// Flag numbers (1-based, in the order of creation, save and load).
enum KavoTraceFlag : unsigned {
    MONITOR_ERROR = 9,
    MONITOR_SCHEDULE = 20,
    MONITOR_START_TASK = 21,
    MONITOR_TASK_CHANGE_PRIOR = 22,
    MONITOR_TASK_LIST_INSERT = 23,
    MONITOR_TASK_LIST_REMOVE = 24,
    MONITOR_TASK_RESUME = 25,
    MONITOR_TASK_SUSPEND = 26,
    MONITOR_TIMERMSG_REMOVE = 27,
    MONITOR_TIMER_EXPIRED = 28,
    MONITOR_TIMER_LIST_INSERT = 29,
    MONITOR_TIMER_READ = 30,
    MONITOR_TIMER_START = 31,
    MONITOR_TIMER_STOP = 32,
    MONITOR_FASTMSG_RECEIVE = 37,
    MONITOR_FASTMSG_SELECT = 38,
    MONITOR_FASTMSG_SEND_NO_WAIT = 39,
    MONITOR_FASTMSG_SEND_WAIT = 40,
    MONITOR_MSG_COUNT_READ = 41,
    MONITOR_MSG_RECEIVE = 42,
    MONITOR_MSG_SEND_NO_WAIT = 43,
    MONITOR_MSG_SEND_WAIT = 44,
    MONITOR_TIMERMSG_RECEIVE = 45,
    MONITOR_BLOCK_ALLOC = 49,
    MONITOR_BLOCK_ALLOC_NO_WAIT = 50,
    MONITOR_BLOCK_DEALLOC = 51,
    MONITOR_BLOCK_COUNT_READ = 52,
    MONITOR_BLOCK_ALLOC_STATUS_GET = 58,
};

// The flag names, in order (index = flag number - 1).
extern const char* const kavo_trace_flag_names[KAVO_TRACE_FLAG_COUNT];
// One byte per flag, 1 on and 0 off (index = flag number - 1).
extern std::uint8_t kavo_trace_flags[KAVO_TRACE_FLAG_COUNT];
inline bool kavo_trace_flag_on(unsigned flag) { return kavo_trace_flags[flag - 1] != 0; }

constexpr std::uint32_t KAVO_HOOK_STATES_VECTOR = 100;
constexpr std::uint32_t KAVO_TRACE_FLAGS_VECTOR = 110;
constexpr std::uint32_t KAVO_MEMORY_TRACE_VECTOR = 200;
constexpr const char* KAVO_HOOK_SETTINGS_FILE = "HookSettings.log";

// The start-up: flags off, their ports and the command ports, the vectors,
// then the hooks' own start-up. Runs once; later calls return at once.
void kavo_hook_states_init();
void kavo_hook_state_interrupt(SimWord port);
void kavo_trace_flags_interrupt(SimWord port);
void kavo_memory_trace_interrupt(SimWord port);

// A flag's port (flag number 1 to 71); 0 before the start-up.
SimHandle kavo_trace_flag_port(unsigned flag);

// Reads the settings file's text: up to 71 values, each a decimal number
// (leading white space and a sign allowed) followed by an optional comma. The
// first value that cannot be read ends the reading; returns how many values
// were read into `values`.
std::size_t kavo_hook_settings_parse(const char* text, std::size_t length, int values[KAVO_TRACE_FLAG_COUNT]);
