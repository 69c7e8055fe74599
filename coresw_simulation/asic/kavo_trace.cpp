/*
 * Formats one register access as text in a static buffer and sends it to the write or read trace
 * port. The switch for that direction is checked first, so while it is off the buffer and length
 * keep the previous message. A failed output is reported, not retried.
 */
#include "kavo_trace.h"

#include <cstdio>

#include "kavo_ports.h"
#include "asic.h"
#include "SimOS.h"
#include "kavo_ports.h"
#include "host/fatal.h"

namespace {
// Room for the longest register name and the value part.
char trace_msg[80];
std::uint16_t Length;
}  // namespace

const char* kavo_trace_message() { return trace_msg; }
std::uint16_t kavo_trace_length() { return Length; }

void kavo_register_trace(std::uint32_t type, const char* name, const std::uint32_t* value) {
    if (type != ASIC_WRITE && type != ASIC_READ) {
        HOST_CHECK(0);
        return;
    }
    const bool write = type == ASIC_WRITE;
    if (kavo_test_button_state(write ? KAVO_TEST_BUTTON_TRACE_WRITES : KAVO_TEST_BUTTON_TRACE_READS) != 1) {
        return;
    }
    const int n = std::snprintf(trace_msg, sizeof trace_msg, "%s (=0x%x)", name ? name : "?",
                                static_cast<unsigned>(*value & 0xFFFFu));
    if (n < 0) return;
    // snprintf returns the uncut length without the zero: "PUPCR (=0x1)" gives 12, so Length is
    // 13. From 80 characters on the text is cut and Length is 80.
    Length = static_cast<std::uint16_t>(n < static_cast<int>(sizeof trace_msg) ? n + 1 : sizeof trace_msg);
    if (write) {
        if (HWOutput(ASICTraceWrite, Length, trace_msg) != SIM_OK) {
            host::assert_report("SIM_OK==HWOutput(ASICTraceWrite, &Length, trace_msg)", __FILE__, __LINE__);
        }
    } else if (HWOutput(ASICTraceRead, Length, trace_msg) != SIM_OK) {
        host::assert_report("SIM_OK==HWOutput(ASICTraceRead, &Length, trace_msg)", __FILE__, __LINE__);
    }
}
