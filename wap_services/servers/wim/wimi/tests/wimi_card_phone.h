// A phone for the card command layer's tests: APPL_PROT_TASK, where the WIM
// server and its card delegate run, hosting the simulated WIM card's reader
// (object 0x51, resource 0x4C), the real card delegate WIMSimDeleg, and the
// test script. The layer's commands go through the card-access table to
// the delegate as its sends, the delegate's data reports come back by
// request tag to the context that sent the command and are routed to the
// layer's handlers (wimi_sl_drive.h). The script's checks run in the
// phone's child process; run() answers 0 when all passed.
#pragma once

#include <cstdint>
#include <vector>

#include "wimi_sim_card.h"
#include "wimi_wm_sl.h"

namespace wcd {

int run(void (*script)());
// Delivers everything waiting in the task's local queue until it is empty.
void settle();
std::uint32_t live_blocks();

// The card path up: the reader serving `card`, the delegate with its channel
// open, the card-access table installed. False when the channel did not
// come up.
bool up(simwim::Card& card);
// The delegate closed, the reader gone, the table removed.
void down();

// A context whose answers come back to it (tag: its place in the list, from
// 1); `existing` as for wimi_sl_ctx_new. Its application index is 0.
WimiSlContext* context(WimiSlContext* existing = nullptr);
// The context leaves the list and is freed.
void release(WimiSlContext* context);
// The action codes the contexts' answers gave, in order, with the tag.
struct Action {
    std::uint8_t tag;
    std::uint8_t action;
};
std::vector<Action>& actions();
// Reader power-on and power-off calls.
int power_ons();
int power_offs();

// The WIM application opened on the context (operation 48 up to the
// selection of the token information file, then ended): true when the
// channel is open and the application selected.
bool open_app(WimiSlContext* context);

// Where the contexts' answers go (error, response data with the status
// word): wimi_sl_drive's routing unless another is set; null restores it.
using Router = std::uint8_t (*)(WimiSlContext* context, std::uint8_t error, const std::uint8_t* response,
                                std::uint16_t length);
void route(Router router);

// Answers routed by request tag alone, in place of the contexts' routing
// (for a card path that keeps its own tags): the transport code (0 when the
// card answered) and the response with its status word, whose block passes
// to the router. Null restores the contexts' routing.
using TagRouter = void (*)(std::uint8_t tag, std::uint8_t error, std::uint8_t* response, std::uint16_t length);
void route_tags(TagRouter router);
// A command to the card through the delegate, its answer coming back with
// `tag` (the bytes stay the caller's).
void send(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command);

}  // namespace wcd
