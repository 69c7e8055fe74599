// Stand-in for the WIM server's service layer until the WIM server is
// built: the memory and time that the WIM interface's decoders and tables
// use, over phone memory blocks and the phone clock.
#pragma once

#include <cstdint>

// ---- Memory ----
// Blocks above this size are refused.
constexpr std::uint32_t WIM_PEMBA_MAX_BLOCK = 50000;

// A phone memory block, or null when none can be had or `size` is above
// WIM_PEMBA_MAX_BLOCK.
void* wim_pemba_malloc(std::uint32_t size);
// The same, zero-filled.
void* wim_pemba_calloc(std::uint32_t size);
// A new block holding a copy of `length` bytes; null for a missing or empty
// input.
void* wim_pemba_memdup(const void* data, std::uint32_t length);
// Frees the block; null is accepted.
void wim_pemba_free(void* block);
// Frees the block `*blockPointer` holds, if any, and clears the pointer.
void wim_pemba_free_ptr(void* blockPointer);

// ---- Time ----
// Seconds from 1970-01-01 to 2002-01-01, where the phone clock starts.
constexpr std::uint32_t WIM_PEMBA_EPOCH_OFFSET = 1009843200u;

// The current time in seconds since 1970-01-01 (only the epoch offset when
// the clock cannot be read), also stored in `*out` when one is given.
std::uint32_t wim_pemba_time_get(std::uint32_t* out);
// Seconds since 1970-01-01 00:00:00 of the given date and time.
std::uint32_t wim_pemba_time_from_date(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                                       std::uint8_t minute, std::uint8_t second);

// ---- Record freers ----
struct WimiCertInfo;
struct WimiPublicKey;
// Frees a decoded-certificate record with its ten owned pointers; null is
// accepted.
void wim_pemba_free_record(WimiCertInfo* record);
// Frees the owned parts of a public key record (the signature and, for key
// type 2, modulus and exponent) and clears them; the record itself stays.
void wim_pemba_free_typed_record(WimiPublicKey* key);
// Frees the record `*recordPointer` holds (a 16-bit length, then three owned
// buffers) with its buffers, and clears the pointer.
void wim_pemba_free_sub_record(void* recordPointer);

// ---- Identities ----
// True when both are given and have the same type byte (byte 1), the same
// length byte (byte 0) and the same data over that length (at most 20).
bool wim_pemba_identity_equal(const std::uint8_t* a, const std::uint8_t* b);
