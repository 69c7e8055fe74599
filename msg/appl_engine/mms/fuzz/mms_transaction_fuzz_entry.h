// The fuzz entry of the MMS transactions' answers, shared by the libFuzzer
// target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses the transaction (send, retrieve, notification
// response, by its value modulo 3) and whether the bearer's status is
// success (below 0xF0) or the byte itself; the rest is the response body,
// handed to Complete in a phone memory block of exactly its size after the
// transaction has been prepared and sent. A result other than exactly one
// callback of the transaction's kind, a held message not handed back, a
// retrieved message that is not an m-retrieve-conf or a status outside
// those the transaction may report aborts. Returns 0.
int mms_transaction_fuzz_one(const std::uint8_t* data, std::size_t size);
