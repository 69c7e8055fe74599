// The fuzz entry of the class-0 application's readers, shared by the
// libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a run of chunks {kind, length, bytes}: kind 0 a received-
// message indication, kind 1 a write answer of the SMS memory server (a
// chunk cut short takes what is left). Each is read as the application
// reads it: an indication that gives a class-0 deliver yields its copy,
// which is then decoded into a message as the announcement does; aborts
// when a copy is not the indication's sub-block or a status is read from an
// answer too short to carry one, or when blocks are left behind. Returns 0.
int sms_class0_fuzz_one(const std::uint8_t* data, std::size_t size);
