// The IrDA media module's discovery control in the emulator: the client's
// discovery asks the manager to discover, and the result opens the media
// module's slot for the service the client asked for on every device found
// with it. Works on the media module's records (irda_mm and its slot).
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
// The object types whose slots close when the module stops or closes
// its connections.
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

// The discovery control state machine: events 0 reset (the per-device
// table cleared), 1 deliver the result, 4 start (state 4, message 359 to
// the manager).
void kavo_irda_mm_discovery(int event);
// The reply to a stop (new state 8) or close (new state 9) request: a link
// message of `size` bytes answering `message`, with `value` as its message
// id, media 0x14, status 0. From state 6 it is held and the slots close;
// from state 4 the held reply goes first and the discovery resets; a close
// then returns to state 3 and answers at once, a stop holds it in state 8
// until the stack reset. A reply held already is sent first, never lost.
void kavo_irda_mm_request(const std::uint8_t* message, std::uint8_t new_state, std::uint32_t size,
                          std::uint8_t value);
// A link-layer answer for the slot (header pointer): the device service's
// registration answer (0xD0, our registration id in payload bytes 0 and 1,
// low byte first, the device key in byte 3) and the name service's end-point
// answers (0xDB 0x06 created, result in payload byte 2; 0x08 removed).
// The caller keeps it; one too short for its fields is dropped.
void kavo_irda_mm_frame_in(const std::uint8_t* message);
// A timer expiry of the media module: the value goes to the stack's link
// adapter task.
void kavo_irda_mm_timer(std::uintptr_t value);
