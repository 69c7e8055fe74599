// Remote function calls (resource 0xD1 in, 0xD2 out): another device calls a
// function of the function-call table by number and gets its result back in
// the requested form.
#pragma once

#include <cstdint>

#include "SimTypes.h"

using zn_function = SimWord (*)(SimWord a1, SimWord a2);

struct zn_function_entry {
    zn_function function;
    // Where the result forms that read at the returned address may read: a
    // result outside [readable, readable + readable_length) is answered as a
    // null result.
    const void* readable;
    std::uint32_t readable_length;
    // The function hands over a memory block as its result, freed after the reply.
    bool result_is_block;
};

void zn_function_register(std::uint8_t number, const zn_function_entry& entry);
void zn_function_clear();
// Serves one request (ZN_TASK); takes the message over.
void zn_function_call(std::uint8_t* message);
