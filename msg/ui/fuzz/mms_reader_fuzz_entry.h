// The fuzz entry of the MMS message functions' readers over received
// messages, shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the bytes as a PDU from a phone memory block of exactly their
// size; a message that comes back is read through every reader of the
// message functions (texts, names, subject, class, addresses, dates, the
// parts and their parts, their headers and bodies), in encoded form and
// again after expansion. A text that is not terminated, a body outside its
// part or an engine heap block left behind aborts. Returns 0.
int mms_reader_fuzz_one(const std::uint8_t* data, std::size_t size);
