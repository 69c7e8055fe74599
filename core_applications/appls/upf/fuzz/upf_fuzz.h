// One input for the profiles application's decoders of stored and outside
// bytes: a sequence of steps {selector, length, payload}. Selector 0 reads
// the payload as the stored timed-profile record, 1 as a read answer of
// the profile names, 2 as a read answer of settings; 3 and above hand it
// to the application's message-in under the key of the selector's row
// (the profile server's answers and indications, the time server's, the
// menu server's, the outside selection, the phonebook's caller-group name
// answers, also read by their decoder alone, and its indication), the
// application running on sinks.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many steps a decoder took, plus UPF_FUZZ_UNTERMINATED for
// each name a decoder left without its terminator (far above any count of
// steps that the replayed seeds reach together).
constexpr unsigned UPF_FUZZ_UNTERMINATED = 1u << 24;
unsigned upf_fuzz_one(const std::uint8_t* data, std::size_t size);
