// The SMS simulation's readers of outside input under a fuzzer, one input at
// a time. Each returns what it handled; a check that fails ends the process.
#pragma once

#include <cstddef>
#include <cstdint>

// The input as a test file through the ASCII reader, the binary reader and
// the cell broadcast reader: a message read has a TPDU within its 255
// octets and a service-centre address within its 12; a page is 88 octets.
// Returns the messages read.
int sms_file_fuzz_one(const std::uint8_t* data, std::size_t size);

// SMS_TASK's intake: a sequence of {selector, length, bytes} steps (cut at
// the end of the input). Selector bit 0 clear: a 0xC8C whose TPDU is the
// bytes (its first byte's low bits made an SMS-SUBMIT when selector bit 1
// is set); otherwise by selector >> 1 & 3 the timer's expiry, a 0xC8D with
// the first byte as value, a 0xC8E, or a block of the bytes themselves.
// Every primitive sent is checked against the blocks it names (a report
// within 255 octets and within its block, the address within its block)
// and freed. Returns the primitives sent.
int sms_task_fuzz_one(const std::uint8_t* data, std::size_t size);
