// The fuzz entry of the SMS memory server's message in, shared by the
// libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The input is a run of chunks {tag, length, bytes}: by tag % 5 a request
// of resource 0x14 (the bytes as the message, its byte 1 the id), the SIM
// server's answer to the card request in progress (byte 0 its code, the
// rest a read's record image), the SIM server's record count and state
// (bytes 0 and 1), a message of another server (byte 0 picks the SIM
// server's state, the security server's event, the state-control server's
// indication or the factory reset), or a stored record of arbitrary bytes
// (byte 0 picks one of the store's groups, byte 1 the record; the
// memories then start again on what is stored). The store's groups are
// emptied first. Each runs to its replies; then every
// card request left is answered with a failure and a factory reset empties
// the phone's memories. The store must be set up first (once per process):
// the permanent memory running. Returns 0.
int sms_memory_server_fuzz_one(const std::uint8_t* data, std::size_t size);
