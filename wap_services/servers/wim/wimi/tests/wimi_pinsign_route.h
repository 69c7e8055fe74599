// The answers of the PIN and signing commands handed to the card-access
// dispatcher with this layer's entries: the PIN entry's path selected
// (step 204), the PIN command's answer, the security environment's restore
// and the signing commands. For wsd::route_set.
#pragma once

#include <cstdint>

#include "wimi_wm_sl.h"

namespace wps {

bool route(WimiSlContext* context, const std::uint8_t* data, std::uint16_t length, std::uint16_t sw,
           std::uint8_t& action);

}  // namespace wps
