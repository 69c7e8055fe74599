// The fuzz entry of the SMS store handler's reading of the memory server's
// replies, shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 of `data` picks the reply (0x09 memory status, 0x0D browse, 0x23
// read, 0x2B reference number), the rest is the received reply (its byte 1
// set to that id). Checks what the readers promise and aborts when it
// breaks; returns 0.
int sms_store_handler_fuzz_one(const std::uint8_t* data, std::size_t size);
