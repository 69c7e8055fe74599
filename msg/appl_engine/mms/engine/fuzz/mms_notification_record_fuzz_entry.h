// The fuzz entry, shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

int mms_notification_record_fuzz_one(const std::uint8_t* data, std::size_t size);
