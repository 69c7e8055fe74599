// The fuzz entry of the MMS client's pushes, shared by the libFuzzer target
// and the replay test: the input, copied into a phone memory block, is
// pushed to the client in each of its transfer states, with a listener
// that checks what reaches it (at most one message per push, of the status
// its version and type give) and takes it. A push must leave the client's
// state and data as they were and every engine heap block given back;
// anything else aborts. Returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

int mms_push_fuzz_one(const std::uint8_t* data, std::size_t size);
