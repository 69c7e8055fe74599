// The lower and outer edges of the pipe end points over IrDA, the link
// messages over IrDA and the field test: what they call in the media
// module, the link layer, TinyTP, the manager and the kernel. The table
// starts with the real functions; a unit test puts its own in place to see
// what the three send and post without the rest of the stack running.
#pragma once

#include <cstdint>

#include "SimTypes.h"

struct irda_link_edges {
    // irda_zn_msg_new and irda_zn_msg_free of the media module.
    std::uint8_t* (*msg_new)(const std::uint8_t* request, std::uint32_t size);
    void (*msg_send)(std::uint8_t* message);
    // The link layer's validating send (0 taken) and the removal of a
    // receiver device's host registration.
    std::uint8_t (*checked_send)(std::uint8_t* message);
    void (*device_unreachable)(std::uint8_t* message);
    // OS message posts and timers.
    bool (*post)(std::uint8_t task, SimWord value);
    void (*timer_start)(std::uint8_t timer, std::uint16_t ticks);
    void (*timer_stop)(std::uint8_t timer);
    // The manager's link check (0 may send) and TinyTP.
    std::uint8_t (*data_ready)(std::uint8_t service);
    std::uint8_t (*ttp_send)(const std::uint8_t* data, std::uint16_t length);  // 0 taken
    void (*ttp_flow_stop)();
    void (*ttp_flow_start)();
    std::uint8_t (*service_cancel)(std::uint8_t service);
    // IrLMP's station machine (the link test).
    void (*station_event)(std::uint8_t event);
};

extern irda_link_edges irda_edges;
// The table of the real functions.
irda_link_edges irda_link_edges_real();
