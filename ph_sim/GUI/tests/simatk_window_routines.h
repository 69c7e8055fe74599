// Routines run inside the phone (KavoNOS_RPC) for the SIM toolkit
// scenarios of the booted phone.
#pragma once

#include <cstdint>

#include "kavo_rpc.h"

// The ticks left of the time-out timer running on the toolkit
// application's open dialog panel, 0 when none runs.
std::uint16_t ToolkitDialogTimeOutTicks(KavoNOS_RPCMsg*);
// Steps that timer to its end: its expiry goes through the panel server's
// queue to the timer widget in the UI task (as a deferred expiry of the
// widget's own), which reports the end to its panel. 1 when sent, 0 when no
// time-out timer runs.
std::uint16_t ToolkitDialogTimeOutExpire(KavoNOS_RPCMsg*);
// The phone's kernel tick count (5 ms ticks), its low 16 bits.
std::uint16_t PhoneTicks(KavoNOS_RPCMsg*);
// The toolkit application's state, 255 without the application.
std::uint16_t ToolkitState(KavoNOS_RPCMsg*);
// 1 while the toolkit application has a panel open or opening.
std::uint16_t ToolkitPanelOpen(KavoNOS_RPCMsg*);
