/*
 * Turns writes to simulated input ports into trace flag bytes that the OS hooks test. The start-up
 * ties each flag's port to the address of its byte, and one shared interrupt handler uses that
 * address to store 0 or 1. A second handler serves the command ports by comparing handles. Saving
 * reads the bytes directly, while loading and clearing write to the flag ports and leave the bytes
 * to the flag handler. The ports must therefore exist before a load or clear has an effect.
 */
#include "kavo_hook_states.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "kavo_block_account.h"
#include "SimOS.h"
#include "kavo_mm_simulation.h"
#include "kavo_os_hooks.h"

// The position is the flag number less one, so "MONITOR_ERROR" at index 8 is flag 9 and must agree
// with KavoTraceFlag. The settings file holds values without names, so moving an entry also
// changes the meaning of files already saved.
const char* const kavo_trace_flag_names[KAVO_TRACE_FLAG_COUNT] = {
    "MONITOR_IRQ_BEGIN", "MONITOR_IRQ_END", "MONITOR_FIQ_BEGIN", "MONITOR_FIQ_END", "MONITOR_INTERRUPT_ENABLE",
    "MONITOR_INTERRUPT_DISABLE", "MONITOR_COND_INT_ENABLE", "MONITOR_COND_INT_DISABLE", "MONITOR_ERROR",
    "MONITOR_WARNING", "MONITOR_INFO", "MONITOR_BLOCK_INIT", "MONITOR_IDLE", "MONITOR_MSG_INIT", "MONITOR_OS_INIT",
    "MONITOR_REG_EV_MODE_START", "MONITOR_RESOURCE_INIT", "MONITOR_TASK_INIT", "MONITOR_TIMER_INIT",
    "MONITOR_SCHEDULE", "MONITOR_START_TASK", "MONITOR_TASK_CHANGE_PRIOR", "MONITOR_TASK_LIST_INSERT",
    "MONITOR_TASK_LIST_REMOVE", "MONITOR_TASK_RESUME", "MONITOR_TASK_SUSPEND", "MONITOR_TIMERMSG_REMOVE",
    "MONITOR_TIMER_EXPIRED", "MONITOR_TIMER_LIST_INSERT", "MONITOR_TIMER_READ", "MONITOR_TIMER_START",
    "MONITOR_TIMER_STOP", "READ_TIMER_INT", "SET_TIMER_INT", "MONITOR_REG_EVENT_INT", "MONITOR_TIMER_INT",
    "MONITOR_FASTMSG_RECEIVE", "MONITOR_FASTMSG_SELECT", "MONITOR_FASTMSG_SEND_NO_WAIT",
    "MONITOR_FASTMSG_SEND_WAIT", "MONITOR_MSG_COUNT_READ", "MONITOR_MSG_RECEIVE", "MONITOR_MSG_SEND_NO_WAIT",
    "MONITOR_MSG_SEND_WAIT", "MONITOR_TIMERMSG_RECEIVE", "MONITOR_WAIT_IN_FASTMSG_SEND_WAIT",
    "MONITOR_WAIT_IN_MSG_RECEIVE", "MONITOR_WAIT_IN_MSG_SEND_WAIT", "MONITOR_BLOCK_ALLOC",
    "MONITOR_BLOCK_ALLOC_NO_WAIT", "MONITOR_BLOCK_DEALLOC", "MONITOR_BLOCK_COUNT_READ",
    "MONITOR_WAIT_IN_BLOCK_ALLOC", "MONITOR_RESOURCE_RESERVE", "MONITOR_RESOURCE_RELEASE",
    "MONITOR_WAIT_IN_RESOURCE_RESERVE", "MONITOR_BLOCK_ALLOC_ERROR_GET", "MONITOR_BLOCK_ALLOC_STATUS_GET",
    "MONITOR_MSGBUF_STATUS_GET", "MONITOR_TASK_LOADING_TRACE", "MONITOR_MSGBUF_STATUS", "MONITOR_POOL_STATUS",
    "MONITOR_READY_LIST_STATUS", "MONITOR_RESOURCE_STATUS", "MONITOR_TASK_ID_GET", "MONITOR_TASK_CREATE",
    "MONITOR_TASK_DELETE", "MONITOR_TASK_MODE_GET", "MONITOR_TIMER_ID_GET", "MONITOR_TIMER_CREATE",
    "MONITOR_TIMER_DELETE",
};

std::uint8_t kavo_trace_flags[KAVO_TRACE_FLAG_COUNT];

namespace {

// Same index as kavo_trace_flags. An entry is 0 until kavo_hook_states_init has created its port.
SimHandle g_flag_ports[KAVO_TRACE_FLAG_COUNT];
SimHandle g_save_port;
SimHandle g_load_port;
SimHandle g_clear_port;
SimHandle g_report_port;

// The largest settings file read: 71 values of 11 characters and a comma
// leave room for white space between them.
constexpr std::size_t kSettingsFileLimit = 64 * 1024;

// The handle starts at 0, so that is what the caller gets when HWCreate stores none.
SimHandle CreatePort(const char* name, const char* group) {
    SimHandle port = 0;
    HWCreate(name, group, KAVO_HW_DIRECTION_INPUT, 1, 1, 0, 0, nullptr, &port);
    return port;
}

// The vector is enabled last, when its handler is already attached, so no interrupt can arrive on
// it without a function to run.
void CreateVector(std::uint32_t vector, SimIntFunction function) {
    IntVectorCreate(vector);
    IntVectorSetClearType(vector, 1);
    IntVectorAttach(vector, function);
    IntVectorEnable(vector);
}

// Writes the bytes in flag order as "0,1,0," and so on. The comma after the last value does no
// harm, as the parser takes an optional comma after every number. Opening with "w" replaces the
// former file; if it cannot be opened, nothing is saved and nobody is told.
void SaveFlags() {
    std::FILE* file = std::fopen(KAVO_HOOK_SETTINGS_FILE, "w");
    if (!file) return;
    for (std::uint8_t flag : kavo_trace_flags) std::fprintf(file, "%d,", flag);
    std::fclose(file);
}

void LoadFlags() {
    std::FILE* file = std::fopen(KAVO_HOOK_SETTINGS_FILE, "r");
    if (!file) return;
    // Static to keep 64 KB off the handler's stack; calls share it, so two loads must not overlap.
    // The text gets no terminating zero, which is why the parser is given a length.
    static char text[kSettingsFileLimit];
    const std::size_t length = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
    // Only the first n entries are set by the parser, so the loop must not go beyond n. The low
    // byte of a value is what reaches the port: -1 is written as 0xFF, which the flag handler
    // stores as 1, and 256 is written as 0.
    int values[KAVO_TRACE_FLAG_COUNT];
    const std::size_t n = kavo_hook_settings_parse(text, length, values);
    // Flags whose values are missing or unreadable keep their state.
    for (std::size_t i = 0; i < n; ++i)
        kavo_port_write_byte(g_flag_ports[i], static_cast<std::uint8_t>(values[i] & 0xFF));
}

void ClearFlags() {
    for (SimHandle port : g_flag_ports) kavo_port_write_byte(port, 0);
}

}  // namespace

// For "1, 0,x" the loop reads 1, steps over the comma and the space, reads 0 and stops at x,
// returning 2. White space is skipped before a number but not before a comma, so "1 ,0" yields
// just the 1, and an empty field as in "1,,0" ends the reading too.
std::size_t kavo_hook_settings_parse(const char* text, std::size_t length, int values[KAVO_TRACE_FLAG_COUNT]) {
    std::size_t at = 0;
    std::size_t count = 0;
    while (count < KAVO_TRACE_FLAG_COUNT) {
        while (at < length && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        bool negative = false;
        if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
        if (at >= length || !std::isdigit(static_cast<unsigned char>(text[at]))) break;
        std::uint32_t value = 0;  // wraps like the low bits of a longer number
        while (at < length && std::isdigit(static_cast<unsigned char>(text[at])))
            value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
        // Negating as unsigned avoids signed overflow: "-1" becomes 0xFFFFFFFF here and -1 after
        // the cast.
        if (negative) value = 0u - value;
        values[count++] = static_cast<int>(value);
        if (at < length && text[at] == ',') ++at;
    }
    return count;
}

SimHandle kavo_trace_flag_port(unsigned flag) {
    return flag >= 1 && flag <= KAVO_TRACE_FLAG_COUNT ? g_flag_ports[flag - 1] : 0;
}

void kavo_hook_states_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::memset(kavo_trace_flags, 0, sizeof kavo_trace_flags);
        for (unsigned i = 0; i < KAVO_TRACE_FLAG_COUNT; ++i) {
            g_flag_ports[i] = CreatePort(kavo_trace_flag_names[i], "HOOK_STATES");
            // The parameter is how the shared handler gets from a port to its flag. It is set
            // before the port receives its vector below, since an interrupt without it would find
            // no flag.
            OSResourceSetParameter(SIM_RESOURCE_HW, g_flag_ports[i], reinterpret_cast<SimWord>(&kavo_trace_flags[i]));
        }
        CreateVector(KAVO_HOOK_STATES_VECTOR, kavo_hook_state_interrupt);
        for (SimHandle port : g_flag_ports) HWSetInterruptVector(port, KAVO_HOOK_STATES_VECTOR, 2, 0, 0, 0, 0, 1);
        g_save_port = CreatePort("SaveTraceFlags", "HOOK_STATES");
        g_load_port = CreatePort("LoadTraceFlags", "HOOK_STATES");
        g_clear_port = CreatePort("ClearTraceFlags", "HOOK_STATES");
        CreateVector(KAVO_TRACE_FLAGS_VECTOR, kavo_trace_flags_interrupt);
        for (SimHandle port : {g_save_port, g_load_port, g_clear_port})
            HWSetInterruptVector(port, KAVO_TRACE_FLAGS_VECTOR, 1, 1, 1, 1, 1, 1);
        g_report_port = CreatePort("MEMORY_TRACE_REPORT", "MEMORY_TRACE_REPORT");
        CreateVector(KAVO_MEMORY_TRACE_VECTOR, kavo_memory_trace_interrupt);
        HWSetInterruptVector(g_report_port, KAVO_MEMORY_TRACE_VECTOR, 2, 0, 0, 0, 0, 1);
        // Comes last, when the flags and ports are in place, and inside the call_once, so two
        // threads cannot run the hooks' start-up together through this function.
        kavo_os_hooks_init();
    });
}

void kavo_hook_state_interrupt(SimWord port_word) {
    const auto port = static_cast<SimHandle>(port_word);
    // Starts at 0, which lies below the flag array, so a query that stores nothing is turned away
    // by the range check.
    SimWord address = 0;
    OSResourceQueryParameter(SIM_RESOURCE_HW, port, &address);
    // Only a flag's own port carries a flag's address.
    const auto first = reinterpret_cast<SimWord>(&kavo_trace_flags[0]);
    if (address < first || address >= first + KAVO_TRACE_FLAG_COUNT) return;
    *reinterpret_cast<std::uint8_t*>(address) = kavo_port_byte_read(port) != 0 ? 1 : 0;
    OSResourceSetParameter(SIM_RESOURCE_HW, port, address);
}

// The value written to a command port is not read: the interrupt itself is the command. A port
// that is none of the three is ignored.
void kavo_trace_flags_interrupt(SimWord port_word) {
    const auto port = static_cast<SimHandle>(port_word);
    if (port == g_save_port) {
        SaveFlags();
    } else if (port == g_load_port) {
        LoadFlags();
    } else if (port == g_clear_port) {
        ClearFlags();
    }
}

// Writing 0 asks for nothing. The report is made before the handler returns, on the handler's own
// thread.
void kavo_memory_trace_interrupt(SimWord port_word) {
    if (kavo_port_byte_read(static_cast<SimHandle>(port_word)) != 0) kavo_os_block_report();
}
