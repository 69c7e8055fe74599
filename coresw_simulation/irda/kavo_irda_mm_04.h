// The IrDA media module's discovery in the emulator: with no infrared port,
// a discovery always finds the simulated peer and opens the connection for
// the service the stack asked for. Runs in the IrDA stack's task.
#pragma once

#include <cstdint>

// Discovery events.
constexpr int KAVO_IRDA_EVENT_RESET = 0;
constexpr int KAVO_IRDA_EVENT_RESULT = 1;
constexpr int KAVO_IRDA_EVENT_START = 4;

// OS messages to the stack's manager task.
constexpr std::uintptr_t KAVO_IRDA_MSG_SERVICE = 357;    // a hint-16 service was found
constexpr std::uintptr_t KAVO_IRDA_MSG_DISCOVERY = 359;  // continue the discovery

// Type (byte 10) of the media module's requests.
constexpr std::uint8_t KAVO_IRDA_REQUEST_TYPE = 20;
// Connections whose hint has a bit of this mask close when the stack asks
// while the module closes.
constexpr std::uint8_t KAVO_IRDA_CLOSE_MASK = 125;

// Trace ids of the media module's component (0x3E), one for every step.
enum kavo_irda_trace : std::uint32_t {
    KAVO_IRDA_TRACE_RESET = 0x3E0000,
    KAVO_IRDA_TRACE_START,
    KAVO_IRDA_TRACE_EVENT_IGNORED,
    KAVO_IRDA_TRACE_CONNECT_HINT4,
    KAVO_IRDA_TRACE_SERVICE_HINT16,
    KAVO_IRDA_TRACE_CONNECT_HINT64,
    KAVO_IRDA_TRACE_CONNECTION_BUSY,
    KAVO_IRDA_TRACE_RESULT,
    KAVO_IRDA_TRACE_REQUEST,
    KAVO_IRDA_TRACE_FRAME_SAP,
    KAVO_IRDA_TRACE_FRAME_CONNECTED,
    KAVO_IRDA_TRACE_FRAME_REFUSED,
    KAVO_IRDA_TRACE_FRAME_CLOSED,
    KAVO_IRDA_TRACE_FRAME_IGNORED,
    KAVO_IRDA_TRACE_TIMER,
};

// The discovery control state machine: events 0 reset, 1 deliver the
// result, 4 start.
void kavo_irda_mm_discovery(int event);
// A request of the stack: a new link message of `size` bytes from
// `message`, with `value` as its message id; the media module's state
// follows `new_state`.
void kavo_irda_mm_request(const std::uint8_t* message, std::uint8_t new_state, std::uint32_t size,
                          std::uint8_t value);
// A link-service reply for the connection (header pointer, an irda_mm_frame);
// the caller keeps it.
void kavo_irda_mm_frame_in(const std::uint8_t* message);
// A timer expiry of the media module: the value goes to the stack's link
// adapter task.
void kavo_irda_mm_timer(std::uintptr_t value);
