// Routines the toolkit's input scenarios run inside the phone through the
// RPC gateway: where the toolkit application's dialog stands.
#pragma once

#include <cstdint>

#include "kavo_rpc.h"

// The application's state in the low byte and its panel state in the high
// byte (0xFFFF when the application is not there).
std::uint16_t ToolkitDialogStates(KavoNOS_RPCMsg*);
// The application's PLAY TONE duration in ticks.
std::uint16_t ToolkitToneTicks(KavoNOS_RPCMsg*);
// The application's display status bits (SIMATK_DS_*).
std::uint16_t ToolkitDisplayBits(KavoNOS_RPCMsg*);
// The text the application's editor last reported: its length in the high
// byte, its first character in the low byte (0 when empty).
std::uint16_t ToolkitEditorText(KavoNOS_RPCMsg*);
