// The fuzz entry of the link channel's receive, shared by the libFuzzer
// target and the replay test. It runs in a phone task whose comm manager is
// set up.
//
// Input: byte 0 bit 0 chooses a channel with ids; then records, each
//   n, length field (2 bytes, low first; 0xFFFF: the payload's own),
//   resource byte, n payload bytes
// each one KMF message read by the channel. The engine message must hold
// exactly what the block held within the length field (ids and data, or
// the resource and the data), a message with ids too short for them must
// give none, and the message built again from it must carry the same
// bytes under the same length rule; anything else aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int link_channel_fuzz_one(const std::uint8_t* data, std::size_t size);
