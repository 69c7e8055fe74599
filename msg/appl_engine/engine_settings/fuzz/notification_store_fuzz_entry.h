// The fuzz entry of the notification store over stored records, shared by
// the libFuzzer target and the replay test. The records live in a slot
// storage in memory.
//
// Input: for slots 1 to 30 in turn while bytes remain, a control byte c;
// when c bit 0 is set the slot holds a record: its 364 bytes filled with c,
// then sequence (2 bytes, host order), state and n, n bytes placed at the
// content location and n more at the transaction id (no terminator but
// the fill). What remains are operations, a byte each (and its argument
// byte): add, hand out and remove (kept or not), rescan, load and update a
// slot, writes failing or not. Used and free slots must always be the 30
// slots once each, the used ones in ascending sequence after a rescan, no
// live notification stored with sequence 0, and the entries' texts inside
// their fields; anything else aborts. The engine heap blocks taken are all
// given back.
#pragma once

#include <cstddef>
#include <cstdint>

int notification_store_fuzz_one(const std::uint8_t* data, std::size_t size);
