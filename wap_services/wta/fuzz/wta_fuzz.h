// The WTA server's fuzz inputs, shared by the libFuzzer targets and the
// replay of their seeds in the tests.
//
// URI: the bytes as UCS-2 (pairs in host byte order, an odd last byte
// dropped, a terminator added) parsed as a "wtai://" URI. Script list: the
// bytes as the payload of a WTAI_SCRIPT_REQ after its 8-byte head, read as
// its argument list. Each call checks what a result promises (components and
// arguments that fit the input, a name only with a list) and aborts when a
// promise is broken; everything it gets is freed.
#pragma once

#include <cstddef>
#include <cstdint>

// The phone memory once per process (the libFuzzer targets).
void wta_fuzz_memory_start();
// Whether the URI parsed (1) or not (0).
unsigned wta_fuzz_uri(const std::uint8_t* data, std::size_t size);
// Whether the argument list was read (1) or not (0).
unsigned wta_fuzz_script(const std::uint8_t* data, std::size_t size);
// The phone memory blocks in use.
std::uint32_t wta_fuzz_live_blocks();
