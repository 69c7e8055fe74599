// CommPep: the phone's end point of a link pipe (resource 0xD9) to the
// terminal adapter. It answers pipe control, carries pipe data both ways
// and turns pipe status and control into adapter events and back.
// ircomm_msg_route is the entry for every such pipe message.
#pragma once

#include <cstdint>

#include "ooc.h"

struct TerminalAdapter;

constexpr unsigned COMMPEP_ROUTES = 20;

struct CommPep {
    OocObject object;
    TerminalAdapter* adapter;
    std::uint8_t mode;
    std::uint8_t pipe_handle;
    std::uint8_t enabled;
    std::uint8_t transaction;
    std::uint8_t media;
    std::uint8_t own_device;
    std::uint16_t own_object;
    std::uint8_t peer_device;
    std::uint16_t peer_object;
};
extern const OocClass CommPep_Class;

// Takes the link message: routed to its end point (event 0xC01E), or a
// connect (0x40) without one creates an end point and its adapter, which is
// returned; otherwise null.
TerminalAdapter* ircomm_msg_route(std::uint8_t* message);
TerminalAdapter* commpep_create(const std::uint8_t* request);
CommPep* commpep_route_entry(unsigned slot);  // null when empty
