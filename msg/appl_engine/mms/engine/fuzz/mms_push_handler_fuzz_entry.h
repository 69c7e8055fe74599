// The fuzz entry, shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

int mms_push_handler_fuzz_one(const std::uint8_t* data, std::size_t size);
