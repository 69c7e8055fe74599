// What the stack hands to its users (the media module, its pipe end points,
// the link messages, the field test, IrCOMM and IrDIAL), watched as a tool
// on the link would: the monitor traces of the entries the stack calls are
// captured and turned into a call list, by name and numbers, and the bytes
// each data entry was handed, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace irda_users {

// The users by the code that emits their traces.
enum class User : std::uint8_t {
    media,  // the media module: status, link down, start, reset, opens, closes
    pipe,   // its pipe end points (the data handed up), the link messages, the field test
    serial,    // IrCOMM and IrDIAL
};

// Starts the capture (components 0x3E and 0x41, points and data) and drops
// what was captured so far. The first call in a process also asks each user
// once whether its entries trace yet (a call without effect: close no
// types, forget no device, reset the idle IrDIAL).
void clear();

// The users back in their start state, which frees what they hold while
// the tasks that would end their connections do not run: the media
// module's slot buffers and held message, IrCOMM's and IrDIAL's buffers.
void release();

// The calls since clear(), in order:
// "status_ind <s>", "link_down", "start_complete", "mm_reset", "idle_notice",
// "open_obex", "open_games", "open_ircomm", "open_irdial", "open_connless",
// "obex_enabled", "games_enabled", "obex_data_in <n>", "games_data_in <n>",
// "close_types <mask>", "release_types <mask>",
// "ircomm_connect", "ircomm_disconnect", "ircomm_rx <n>", "ircomm_event <e>",
// "ircomm_init", "irdial_connect", "irdial_rx <n>", "irdial_disconnect",
// "irdial_reset", "irzn_connected <s>", "irzn_connect_confirmed <s>",
// "irzn_rx <n>", "irzn_reset", "irzn_forget", "irzn_send_segments",
// "ftd_report".
std::vector<std::string> calls();

// The bytes the data entries were handed since clear(), all SDUs joined in
// order: "obex", "games", "ircomm", "irdial", "irzn".
std::vector<std::uint8_t> data(const std::string& entry);
// Waits (at most `ms`) until `entry` has been handed at least `bytes`.
bool wait_data(const std::string& entry, std::size_t bytes, unsigned ms);

// True when the user's entries emit their traces. While a user is still
// without its code, nothing of it can be seen, and expectations about it
// are left out (see expect()).
bool traced(User user);
// The user a call of the list above belongs to.
User owner(const std::string& call);
// The expected calls without those of users that do not trace yet.
std::vector<std::string> expect(std::vector<std::string> calls);
// The expected bytes of a data entry of `user`: none while it does not trace.
std::vector<std::uint8_t> expect_data(User user, std::vector<std::uint8_t> bytes);

}  // namespace irda_users
