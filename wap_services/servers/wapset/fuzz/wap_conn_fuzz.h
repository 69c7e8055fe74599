// One input of the settings server's message-in fuzz target: byte 0 picks
// the settings type to register with (bit 0) and whether to register at all
// (bit 1 clear); the rest is a payload of resource 0x3F from this device,
// delivered to the server outside a task, followed by an unregistration.
// Answers are checked against the message rules (at least two bytes, the
// request's transaction id, a failure answer of three bytes).
#pragma once

#include <cstddef>
#include <cstdint>

// The phone memory, a permanent memory (on the data folder named already,
// else on a new one in the temporary folder) and both stores, once per
// process.
void wap_conn_fuzz_start();
// The answers the input produced; aborts when one breaks a rule.
unsigned wap_conn_fuzz_one(const std::uint8_t* data, std::size_t size);
