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

}  // namespace wsd
