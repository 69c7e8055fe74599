// Tests watch the monitor trace as a tool on the link would: the trace is
// made ready with its defaults, the bitmaps in force and the link media, and
// every trace indication handed to the link layer is taken apart here.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

struct MonCaptured {
    std::uint32_t id;
    std::vector<std::uint8_t> data;
    std::uint8_t sequence;
    std::uint16_t sub_block_length;
    std::vector<std::uint8_t> message;  // the whole indication
};

// The callback sees each trace as it is output; it may be null.
using MonCaptureHook = void (*)(std::uint32_t length, std::uint32_t id, const void* data);

void mon_capture_begin(MonCaptureHook hook = nullptr);
// Turns a component on or off in the point and data bitmaps.
void mon_capture_component(std::uint16_t component, bool point, bool data);
std::vector<MonCaptured> mon_capture_take();
// Back to the defaults (tracing off) with no sinks.
void mon_capture_end();
