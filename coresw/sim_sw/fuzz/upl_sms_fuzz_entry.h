// The short message record conversions' fuzz entry: card bytes decoded
// into an image, the 255-byte image of a store request encoded into a card
// record, the status rewrite and the SMS parameter records, as the fuzz
// target and the replay test feed them.
#pragma once

#include <cstddef>
#include <cstdint>

// Input byte 0 picks the conversion (bits 0 and 1) and the parameters'
// alpha length (the other bits); the rest are the record's or the image's
// bytes (padded with 0xFF, cut to their size). Every buffer has exactly its
// size, so that the sanitizer sees any access past it. Aborts when a
// result breaks its bounds; returns 0.
int upl_sms_fuzz_one(const std::uint8_t* data, std::size_t size);
