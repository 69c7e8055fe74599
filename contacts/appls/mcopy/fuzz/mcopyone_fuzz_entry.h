// The copy delegate's reading of the phonebook's replies: byte 0 chooses
// how the rest is read (0 an entry read reply, 1 a name search reply
// against a fixed name and number, 2 a field-limits reply, 3 the status of
// a write or field-erase reply); the rest is the reply's payload.
#pragma once

#include <cstddef>
#include <cstdint>

int mcopyone_fuzz_one(const std::uint8_t* data, std::size_t size);
