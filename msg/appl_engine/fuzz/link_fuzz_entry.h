// The fuzz entries of the message links, shared by the libFuzzer targets
// and the replay test. Each runs in a phone task whose comm manager is set
// up and whose TaskDispatcher is current.
//
// Input: byte 0 chooses the kind table (of the storage router and of the
// channels of 0x0A, 0x3F, 0x49 and 0x66); then records, each
//   n, length field (2 bytes, low first; 0xFFFF: the payload's own),
//   sender device byte, sender object byte, n payload bytes
// each dispatched as one KMF message to a new link of that table with a
// recording receiver (the AddressLink's on the endpoint keys 0xFF0E and
// 0xFF0F). What the receiver gets is checked against the bytes that were
// in the block: a difference, or data read from outside it, aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int resource_link_fuzz_one(const std::uint8_t* data, std::size_t size);
int address_link_fuzz_one(const std::uint8_t* data, std::size_t size);
