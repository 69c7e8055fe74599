// Stand-in for the monitor server's message spy (the core device servers
// come later): the communication managers' trace callback, which hands each
// traced message to the monitor's spy trace, credentials of the HTTP loader's
// messages blanked.
#pragma once

#include <cstdint>

void mon_msg_spy(std::uint8_t kind, const std::uint8_t* header, const std::uint8_t* payload);
