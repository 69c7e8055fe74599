// The fuzz entry of the MMS folder dialog's reading of phonebook answers:
// the bytes as one received answer, whose name is taken. Returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

int mms_folder_fuzz_one(const std::uint8_t* data, std::size_t size);
