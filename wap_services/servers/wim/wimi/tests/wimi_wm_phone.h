// A phone for the WIM interface's tests: APPL_PROT_TASK hosting the
// simulated WIM card's reader (object 0x51, resource 0x4C) and the real
// card delegate WIMSimDeleg. The card access's commands go to the delegate
// under the request id of the pending request whose context sent them (as
// the WIM server tags them), and the delegate's data reports come back to
// wimi_card_answer under that id. WIM timers have a client here, and the
// test ends them itself. The script's checks run in the phone's child
// process; run() answers 0 when all passed.
#pragma once

#include <cstdint>
#include <vector>

#include "wimi_sim_card.h"

namespace wwp {

int run(void (*script)());
// Delivers everything waiting in the task's local queue until it is empty.
void settle();
std::uint32_t live_blocks();

// The card path up: the reader serving `card`, the delegate with its
// channel open, the card-access table installed. False when the channel
// did not come up.
bool up(simwim::Card& card);
// The delegate closed, the reader gone, the table removed.
void down();

// Reader status list requests the card access made (their tags).
std::vector<std::uint8_t>& reader_requests();
// Commands sent under each tag, in order.
std::vector<std::uint8_t>& sent_tags();
// Called with every command as the card access hands it over (null: none).
using SendHook = void (*)(std::uint8_t tag, const std::uint8_t* command, std::uint16_t length);
void on_send(SendHook hook);

}  // namespace wwp
