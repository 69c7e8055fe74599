// The service numbers' reading of the SIM server's replies (service table,
// CPHS information, customer service profile) and of the phonebook's
// memory-in-use reply over arbitrary bytes: byte 0 chooses the reply, the
// rest is the payload, in a message of exactly those bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int sdn_fuzz_one(const std::uint8_t* data, std::size_t size);
