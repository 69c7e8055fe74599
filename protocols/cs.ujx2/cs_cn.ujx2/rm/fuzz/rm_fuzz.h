// The RM side's intake of network answers under a fuzzer: the input is one
// message as the router reads it from "PORT_CR_IN"; a well-formed one goes
// through the RM module's handling, its blocks taken and freed. Returns 1
// when the message reached the handling.
#pragma once

#include <cstddef>
#include <cstdint>

int rm_intake_fuzz_one(const std::uint8_t* data, std::size_t size);
