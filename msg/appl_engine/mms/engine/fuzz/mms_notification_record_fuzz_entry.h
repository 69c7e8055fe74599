// The fuzz entry of a stored notification record as the engine's job,
// shared by the libFuzzer target and the replay test. (The store's slot
// lists over many records are the notification store's own fuzz target;
// this one takes a single record whose every byte is arbitrary.)
//
// Input: the first 364 bytes are the record of slot 1 (a shorter input is
// padded with 0); each pair of bytes after them is an operation on the
// entry through its job interface and an argument: set the phase, the
// status or the acknowledge flag, set a transaction id of the argument's
// length, write the record back, decide for it, then at the end finish it
// (kept when the last argument is odd). The entry's texts must stay inside
// their fields, its export must be the record as read with its texts cut
// at their first zero and the padding 0, its notification must carry its
// texts, each write must store exactly its export, and the finish must
// leave the record done or empty; anything else aborts. The engine heap
// blocks taken are all given back.
#pragma once

#include <cstddef>
#include <cstdint>

int mms_notification_record_fuzz_one(const std::uint8_t* data, std::size_t size);
