// The fuzz entry of the push receiver and its subscription, shared by the
// libFuzzer target and the replay test.
//
// Input: records, each
//   kind, n, n bytes
// kind & 3:
//   0  an answer of the content dispatcher (2 or 4 by bit 2) under the id
//      of the receiver's latest request (bit 3) or the record's kind;
//   1  dispatched content (7) of the bytes as they are;
//   2  content parked as the dispatcher parks it, of a type text (its
//      length the first byte), a binary type (its length the next byte)
//      and data (the rest), then dispatched under that source;
//   3  a subscribe (bit 2 clear) or unsubscribe by one of two owners (bit 3).
// Every dispatch is answered 0 once; the owner gets the data of parked MMS
// content exactly, nothing else; every message is taken. The engine heap
// blocks taken are all given back; anything else aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int push_receiver_fuzz_one(const std::uint8_t* data, std::size_t size);
