// What the WIM interface's operations and its queries share.
#pragma once

#include <cstdint>

#include "wimi_wm.h"
#include "wimi_wm_disp.h"

namespace wimi_iface {

// The server's table (every slot null when none was installed).
const WimiCallbacks& callbacks();
// An immediate return code of the card access as a status (0 stays 0).
std::uint8_t code_status(std::uint8_t code);
// The ended operation's result as a status.
std::uint8_t mapped_result(const WimiSlContext* context);
// Releases the request: what its holder owns (PIN copies wiped), its
// context (never the root context), the holder and the node.
void release(WimiReqNode* node);
// The end of a certificate read (actions 36 and 84).
void cert_read_ended(WimiReqNode* node, std::uint8_t action);

}  // namespace wimi_iface
