// What the register trace writes to its two ports, caught as it is written:
// the port, the shared message and the length sent.
#pragma once

#include <string>
#include <vector>

#include "SimTypes.h"

struct TraceLine {
    SimHandle port;
    std::string text;
    std::uint16_t length;
    // "W:" or "R:", the text, ":" and the length sent.
    std::string brief() const;
};

// Creates the runtime's trace ports (once) and watches them; from then on
// every line goes to `lines` while it is set.
void trace_capture_start(std::vector<TraceLine>* lines);
void trace_capture_stop();

// Releases all test buttons (both trace switches off).
void trace_buttons_release();
