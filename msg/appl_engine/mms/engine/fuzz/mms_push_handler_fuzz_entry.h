// The fuzz entry of pushed PDUs through the client listener, the push
// handler's decision and the notification store, shared by the libFuzzer
// target and the replay test. The store's slots and the settings record
// live in memory.
//
// Input: byte 0 the status that came with the push; byte 1 the settings
// (bits 0-1 item 1, bit 2 item 2, bit 3 item 3, bit 4 the network state
// reported as 2, bit 5 the network state known at once, bit 6 the store's
// writes failing); the rest is the pushed PDU, decoded as the client
// decodes it, handed to the listener twice. A notification must be stored
// exactly when it is an m-notification-ind whose content location and
// transaction id fit their fields and the rule does not drop it, with its
// texts, the status and the class code in its record; never twice; the
// receive service asked exactly for a notification stored while ready;
// anything else aborts. The engine heap and phone memory blocks taken are
// all given back.
#pragma once

#include <cstddef>
#include <cstdint>

int mms_push_handler_fuzz_one(const std::uint8_t* data, std::size_t size);
