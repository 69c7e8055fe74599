// The fuzz entry of the delivery port and engine over arbitrary requests,
// shared by the libFuzzer target and the replay test. The engine imports
// into the inbox of a storage whose commands are kept, not run.
//
// Input: records while bytes remain: a selector byte (bits 0-1: 0 and 1
// request 7, 2 the status query 0xF012, 3 the selector byte itself as
// the id), a length byte n, then n bytes of the request's data (fewer when
// the input ends). Every answer must be one of the port's (8, 0xF001,
// 0xF003, 0xF013) with the bytes of its kind, no request may be answered
// twice, and every engine heap block taken must be given back once the
// engine and the storage are gone; anything else aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int delivery_port_fuzz_one(const std::uint8_t* data, std::size_t size);
