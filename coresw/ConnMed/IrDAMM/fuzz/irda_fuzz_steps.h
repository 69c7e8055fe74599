// The step form of the infrared fuzz inputs: after a target's own leading
// bytes, steps of {selector, length, payload}, the payload cut at the end
// of the input, and the clean-up of what the layers below TinyTP keep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "irlap_codec.h"
#include "irlmp.h"
#include "os_mem.h"

// Calls step(selector, payload, length) for every step from `at` on, the
// payload in a phone block of exactly its length (null when empty), which
// is freed after the step; check() runs after each step.
template <class Step, class Check>
void irda_fuzz_steps(const std::uint8_t* data, std::size_t size, std::size_t at, Step step, Check check) {
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at];
        std::size_t n = data[at + 1];
        at += 2;
        if (n > size - at) n = size - at;
        // The payload in a block of exactly its length, as the layer below
        // hands it.
        std::uint8_t* p = n ? static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n))) : nullptr;
        if (p) {
            for (std::size_t i = 0; i < n; ++i) p[i] = data[at + i];
        }
        step(selector, p, static_cast<std::uint16_t>(p ? n : 0));
        if (p) os_block_dealloc(p);
        at += n;
        check();
    }
}

// What IrLAP and IrLMP keep of the PDUs sent.
inline void irda_fuzz_lower_reset() {
    irlap_txq_flush();
    if (irda_frame* f = irlap_waiting_frame_take()) irlap_frame_free(f);
    if (irlmp_pending.data != nullptr) os_block_dealloc(irlmp_pending.data);
    irlmp_pending.data = nullptr;
    irlmp_pending.length = 0;
}
