// The answers of the PIN and signing commands routed the way the card-access
// dispatcher routes them: the PIN entry's path selected (step 204) leads to
// the PIN command, its answer to the PIN handler and the table changes,
// the security environment's restore and the signing commands to theirs.
// An operation ends with its last answer. For wsd::route_set.
#pragma once

#include <cstdint>

#include "wimi_wm_sl.h"

namespace wps {

bool route(WimiSlContext* context, const std::uint8_t* data, std::uint16_t length, std::uint16_t sw,
           std::uint8_t& action);

}  // namespace wps
