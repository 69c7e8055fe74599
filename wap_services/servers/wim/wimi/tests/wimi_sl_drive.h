// Card answers routed to the command layer's handlers the way the card-access
// dispatcher routes them for the phases of the channel open, the
// application selection and the file commands; an operation of the layer's
// own (selection, read, write) and a failed channel open or application
// selection are ended here.
#pragma once

#include <cstdint>

#include "wimi_wm_sl.h"

namespace wsd {

// `error` is the transport error (0: the card answered); `response` holds
// the response data and the status word. The action code.
std::uint8_t answer(WimiSlContext* context, std::uint8_t error, const std::uint8_t* response, std::uint16_t length);

// A router a test adds for the phases and steps of the layers above (PIN
// and signing commands, steps that continue a longer operation): asked
// first with every answer that came without a transport error; true when
// it took the answer, with the action code in `action` (it ends the
// operation itself). Null: none.
using Route = bool (*)(WimiSlContext* context, const std::uint8_t* data, std::uint16_t length, std::uint16_t sw,
                       std::uint8_t& action);
void route_set(Route route);

}  // namespace wsd
