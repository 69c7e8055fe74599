// Routines run inside the phone (KavoNOS_RPC) for the SIM toolkit
// scenarios of the booted phone.
#pragma once

#include <cstdint>

#include "kavo_rpc.h"

// The toolkit application's panel reports the dialog's time-out (code 169):
// the panel server's notification message to the application. 1 when sent,
// 0 without the application or its panel.
std::uint16_t ToolkitDialogTimeOut(KavoNOS_RPCMsg*);
// The toolkit application's state, 255 without the application.
std::uint16_t ToolkitState(KavoNOS_RPCMsg*);
// 1 while the toolkit application has a panel open or opening.
std::uint16_t ToolkitPanelOpen(KavoNOS_RPCMsg*);
