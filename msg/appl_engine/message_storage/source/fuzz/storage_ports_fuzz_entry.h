// The fuzz entry of the storage ports, shared by the libFuzzer target and
// the replay test. It runs in a phone task whose comm manager is set up and
// whose TaskDispatcher is current.
//
// Input: records, each
//   kind, n, length field (2 bytes, low first; 0xFFFF: the payload's own),
//   sender device byte, sender object byte, n payload bytes
// each dispatched as one KMF message to the storage router (object 0xD7)
// whose command and event keys hold a command port with its queue and an
// event port attached to a view bundle. Kind 1, 2 and 3 (modulo 4) append
// the address of a new engine object, entered in flight: a command, a call
// of request 1, a call of indication 3. After each record every request
// must have been answered and every object either taken over (run or
// refused) or still in flight (dropped by the router); anything else
// aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int storage_ports_fuzz_one(const std::uint8_t* data, std::size_t size);
