// A SIM server of the window tests' own inside the booted phone: routines
// the tests run through the RPC gateway (on KAVORPC_TASK, whose
// communication manager hosts it). It takes resource 9 over from the phone's
// SIM server, so that what the phone's applications send the SIM server
// reaches it; it keeps every request and answers the PIN verification with
// the status the test sets, and sends the indications the test asks for.
// Apart from the window test: the hardware simulation's headers and Qt's
// keywords do not mix.
#pragma once

#include <cstdint>
#include <vector>

#include "kavo_rpc.h"

// Registers the server (object 0x134) with resource 9 in place of the
// phone's; 1 on success.
std::uint16_t TestSimServerTakeOver(KavoNOS_RPCMsg*);
// Sends the indication {0, 0xEF, 5, 0x27, 3, 1}: the state change to "PIN
// required".
std::uint16_t TestSimServerIndicatePinRequired(KavoNOS_RPCMsg*);

// Any thread: the status of the answer 0x02 to the next PIN verifications
// (0x01 until set), and the requests received so far.
void TestSimServerVerifyStatusSet(std::uint8_t status);
std::vector<std::vector<std::uint8_t>> TestSimServerRequests();

// The state byte of the phone's own SIM server (8 ready, 3 waiting for the
// PIN), read inside the phone.
std::uint16_t PhoneSimServerState(KavoNOS_RPCMsg*);
