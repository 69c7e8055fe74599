// The fuzz entry of the WIM screens' UTF-8 label decoding (labels of
// certificates and PINs come from the card and the certificate store),
// shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the bytes as a label into a buffer of exactly the room callers
// give (one character per byte and a NUL) and aborts when the decoder
// writes past it, leaves the text unterminated, or when encoding the text
// again and decoding that does not give the same text back. Returns 0.
int wimui_label_fuzz_one(const std::uint8_t* data, std::size_t size);
