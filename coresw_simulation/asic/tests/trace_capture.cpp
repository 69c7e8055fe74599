/*
 * Turns changes on the two trace ports into stored lines, through one simulated interrupt vector.
 * Starting hooks the ports once per process, then sets the shared sink; stopping only clears it,
 * so the handler stays attached and drops what arrives.
 */
#include "trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>

#include "SimOS.h"
#include "kavo_ports.h"
#include "kavo_trace.h"

namespace {

std::atomic<std::vector<TraceLine>*> sink{nullptr};

void capture(SimWord port) {
    if (std::vector<TraceLine>* lines = sink.load()) {
        lines->push_back({static_cast<SimHandle>(port), std::string(kavo_trace_message()), kavo_trace_length()});
    }
}

void watch_ports() {
    constexpr std::uint32_t kVector = 201;
    static bool done = false;
    if (done) return;
    done = true;
    kavo_simulation_ports_init();
    ASSERT_EQ(IntVectorCreate(kVector), SIM_OK);
    IntVectorAttach(kVector, capture);
    ASSERT_EQ(IntVectorEnable(kVector), SIM_OK);
    for (SimHandle port : {ASICTraceWrite, ASICTraceRead}) {
        // Both ports share the vector, so the handler tells them apart by its argument.
        ASSERT_EQ(HWSetInterruptVector(port, kVector, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE),
                  SIM_OK);
    }
}

}  // namespace

std::string TraceLine::brief() const {
    return (port == ASICTraceWrite ? "W:" : "R:") + text + ":" + std::to_string(length);
}

// The vector stays the caller's and must outlive the capture, until stop or another start replaces
// it.
void trace_capture_start(std::vector<TraceLine>* lines) {
    watch_ports();
    sink.store(lines);
}

void trace_capture_stop() { sink.store(nullptr); }

void trace_buttons_release() {
    for (unsigned i = 0; i < KAVO_TEST_BUTTON_COUNT; ++i) {
        // Buttons already at 0 get no release call.
        if (kavo_test_button_state(i) != 0) kavo_test_button_press(i, 0);
    }
}
