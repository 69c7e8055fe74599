// The controller's ports for a test that boots the phone's groups: the
// phone's own ports with the test's group start and link send, the flash,
// keep-alive, flags and server address ports doing nothing. The controller
// is reset onto them with no system table, clear watchdog flags and the
// test's state lists.
#pragma once

#include <cstdint>

#include "mtc.h"

inline void MtcBootPortsUse(MtcCtrlPorts& ports, int (*activate)(CM_Group*), std::uint8_t (*link_send)(std::uint8_t*),
                            const std::uint16_t* const* state_lists) {
    ports = mtc_ctrl_phone_ports();
    ports.group_activate = activate;
    ports.link_send = link_send;
    ports.flush_request = [] {};
    ports.keep_alive = [](std::uint8_t) {};
    ports.flags_store = [](std::uint8_t) {};
    ports.server_address = [] { return std::uint16_t{0}; };
    mtc_ctrl_reset();
    mtc_ctrl_ports_set(&ports);
    mtc_system_use(nullptr);
    mtc_watchdog_flags_init(0);
    mtc_state_lists_use(state_lists);
}
