// CryptolibAppl: carries the crypto layer's random pool across power
// cycles. At construction it mixes the 32 bytes saved in permanent memory
// (group 217, record 0, kept in this phone's own store) into the pool; at
// finalise it saves 32 fresh random bytes for the next start. It exchanges
// no messages. One static instance, created from the UI task's start table.
#pragma once

#include <cstdint>

#include "ooc.h"

constexpr std::uint16_t CRYPTOLIB_APPL_OBJECT = 0x75;
constexpr std::uint8_t CRYPTOLIB_SEED_GROUP = 217;
constexpr std::uint16_t CRYPTOLIB_SEED_RECORD = 0;
constexpr std::uint16_t CRYPTOLIB_SEED_SIZE = 32;

extern const OocClass CryptolibAppl_Class;

// The start-table entry: constructs the static instance under the object
// number.
void CryptolibAppl_create(std::uint16_t object);
// The static instance (its finalise saves the seed).
void* CryptolibAppl_instance();
// True when the last construct mixed a saved seed into the pool.
bool CryptolibAppl_seed_mixed();
