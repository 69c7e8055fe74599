// One input of the WIM interface's fuzzing (wimi_wm_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The interface starts (no usable reader) and gets tables of one open
// application with two PINs, two keys and two certificates. Then, while
// input is left: one byte chooses an operation (modulo 11: verify, change,
// unblock, disable, enable, PIN status for purposes 1 to 3, signature,
// certificate read by identifier, by index, signText with a nonce), the
// next its PIN index or key; then every command sent gets the next answer
// of the input, a length byte (below 2: a transport error of the next
// byte's value) and that many bytes (response data and status word), until
// no command waits. Every request completes once, nothing is left after the
// stop, everything is freed; aborts on a broken rule; returns 0.
int wimi_wm_fuzz_one(const std::uint8_t* data, std::size_t size);

// Callbacks the last input's requests made.
std::size_t wimi_wm_fuzz_callbacks();
