// One input of the caller groups' fuzz target: a phonebook read reply whose
// record's caller-group fields (name, logo, logo flag, tone) are read as
// the settings list reads them, and the logo converted as the picture
// panel gets it. Used by the target and replayed by the tests.
#pragma once

#include <cstddef>
#include <cstdint>

int clig_fuzz_one(const std::uint8_t* data, std::size_t size);
