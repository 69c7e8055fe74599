// The fuzz entry of the messages application's readers, shared by the
// libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the reader (modulo 6): the new-message decision of
// an indication 0x04, of an indication 0x05, the folder table of a
// folder-read answer 0x13, the index list of a browse answer 0x21, the
// header of a header-read answer 0x0F, the message of a concatenated-read
// answer 0x23; the rest is the message (a copy of exactly that length).
// Aborts when a reader reads past it, a table or list holds more than its
// limit or a name is not terminated, or a decision names a notice for a
// sub-block type that gives none. Returns 0.
int sms_mt_fuzz_one(const std::uint8_t* data, std::size_t size);
