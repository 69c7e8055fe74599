// Stand-in for the card-side delegate of the WIM server (WIMSimDeleg), until
// the WIM certificates and user interface bring the card reader delegate:
// the card reader server of this system refuses the WIM application, so an
// open is answered at once with a channel result that means failure, card
// data to send is dropped, and a close reports the delegate closed and
// deletes it.
#pragma once

#include <cstdint>

#include "ooc.h"

// Events from the client (the WIMSimDirDeleg).
constexpr std::uint16_t WIM_SIM_DELEG_OPEN = 0x6230;
constexpr std::uint16_t WIM_SIM_DELEG_SEND = 0x6231;   // (0, slot << 16 | length, data taken over)
constexpr std::uint16_t WIM_SIM_DELEG_CLOSE = 0x8460;
// Reports to the client, first argument the delegate.
constexpr std::uint16_t WIM_SIM_DELEG_CLOSED = 0x6220;
constexpr std::uint16_t WIM_SIM_DELEG_CHANNEL = 0x6221;  // (delegate, result)
constexpr std::uint16_t WIM_SIM_DELEG_DATA = 0x6222;     // (delegate, slot << 16 | length, data or code)
constexpr std::uint16_t WIM_SIM_DELEG_LOST = 0x6223;

// The channel result of an open the card reader refused: its own answer to
// the open (0x42), which is neither "card gone" (3) nor "usable" (4).
constexpr std::uint8_t WIM_SIM_DELEG_REFUSED = 0x42;

extern const OocClass WIMSimDeleg_Class;

// A delegate reporting to `client` on the card reader channel `readerId`;
// null when it cannot be made.
void* wim_sim_deleg_create(void* client, std::uint8_t readerId);

// ---- Test view ----
// Delegates living now, and the card data blocks dropped since the reset.
int wim_sim_deleg_standin_alive();
int wim_sim_deleg_standin_dropped();
void wim_sim_deleg_standin_reset();
