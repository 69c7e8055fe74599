// Routines the window tests run inside the phone through the RPC gateway to
// see the SIM toolkit application and its card menu.
#pragma once

#include <cstdint>
#include <vector>

#include "kavo_rpc.h"

struct ujx2_simatkApplication;

// The toolkit application's base, or nullptr while it is not there (its
// task only).
ujx2_simatkApplication* ToolkitApp();

// 1 when the toolkit application is registered with the toolkit server
// (registration mark 2) and idle (state 2), else 0.
std::uint16_t ToolkitRegistered(KavoNOS_RPCMsg*);
// 1 while the application waits for its registration (state 38), else 0.
std::uint16_t ToolkitRegistering(KavoNOS_RPCMsg*);
// The number of card items installed under node 862, numbered 863 on (0
// while its template child is there).
std::uint16_t CardMenuItems(KavoNOS_RPCMsg*);
// 1 when the confirmation setting has been read (on) and item 980 shows
// text 2547, else 0.
std::uint16_t ConfirmationSettingOn(KavoNOS_RPCMsg*);

// The data of the last menu selection ENVELOPE the card took, and how many
// it has taken (any thread).
std::vector<std::uint8_t> CardMenuSelection();
unsigned CardMenuSelections();
// 1 when the confirmation setting has been read (off) and item 980 shows
// text 2545, else 0.
std::uint16_t ConfirmationSettingOff(KavoNOS_RPCMsg*);
