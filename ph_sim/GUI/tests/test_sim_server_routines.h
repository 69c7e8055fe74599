// What the window tests read of the phone's SIM server inside the booted
// phone: routines the tests run through the RPC gateway. Apart from the
// window test: the hardware simulation's headers and Qt's keywords do not
// mix.
#pragma once

#include <cstdint>

#include "kavo_rpc.h"

// The state byte of the phone's own SIM server (8 ready, 3 waiting for the
// PIN), read inside the phone.
std::uint16_t PhoneSimServerState(KavoNOS_RPCMsg*);
