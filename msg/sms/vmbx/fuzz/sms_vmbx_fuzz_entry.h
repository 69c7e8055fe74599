// The fuzz entry of the voice message indications' readers, shared by the
// libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a run of chunks {kind, length, bytes} (a chunk cut short
// takes what is left):
//   kind 0: an SMS server indication 0x05, read into its message and that
//           message's indication;
//   kind 1: a message of its own: byte 0 its coding, byte 1 its voice-mail
//           byte, byte 2 its kind and text (bit 7 a submit, bits 0-1: no
//           text, a single space, "Hi", an empty text), the rest its user
//           data header as received (UDHL first, which may lie);
//   kind 2: a flags file answer 0x2C, read and merged with the indication
//           of the last message for every SIM state of a small set.
// Aborts when a reader reads past its input (ASan), a count is set for a
// kind whose bit is clear, a flag stands outside its kind, the file's kept
// bytes pass twelve, a nibble of the merged file holds another value than
// 0xA or 0x5 where the merge wrote it, or blocks are left behind. Returns 0.
int sms_vmbx_fuzz_one(const std::uint8_t* data, std::size_t size);
