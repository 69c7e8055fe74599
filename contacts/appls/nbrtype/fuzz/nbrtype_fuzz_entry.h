// The number type dialog's reading of what comes from outside: byte 0
// chooses the type the save is to add (0 the name, 1 a number type, 2 a
// text field type, 3 a number type written as 10); the rest is the
// phonebook's read reply, whose entry is taken, named and given the field.
#pragma once

#include <cstddef>
#include <cstdint>

int nbrtype_fuzz_one(const std::uint8_t* data, std::size_t size);
