// A double of the card-side delegate (WIMSimDeleg) for the server's tests
// that run outside any task, where no card reader answers: an open is
// answered at once with a channel result that means failure, card data to
// send is dropped, and a close reports the delegate closed and deletes it.
// A program that compiles it uses it in place of the real delegate of
// wim_card.
#pragma once

#include <cstdint>

#include "wim_simdeleg.h"

// The channel result of an open the card side refused: the reader's own
// answer to the open (0x42), which is neither "card gone" (3) nor "usable"
// (4).
constexpr std::uint8_t WIM_SIM_DELEG_REFUSED = 0x42;

// ---- Test view ----
// Delegates living now, and the card data blocks dropped since the reset.
int wim_sim_deleg_standin_alive();
int wim_sim_deleg_standin_dropped();
void wim_sim_deleg_standin_reset();
// The channel result an open is answered with from now on (the reset puts
// back WIM_SIM_DELEG_REFUSED; 4 is "usable").
void wim_sim_deleg_standin_channel(std::uint8_t result);
