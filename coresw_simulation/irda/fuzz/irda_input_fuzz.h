// One input of what reaches the IrDA media module from outside: the first
// byte picks the kind. Even: a text an outside tool wrote to the state port,
// searched for an indication. Odd with bit 1 clear: the connection slot's
// state, device key and object type (the next three bytes), then a
// link-service answer as it arrived, in a phone memory block of exactly its
// length, given to the discovery control's answer handling. Odd with bit 1
// set: the module's state (the next byte), then a link message as it
// arrived, dispatched by the module. Runs in a phone task; what the module
// sends is dropped. No input may read past what arrived or leave the slot in
// a state the module does not make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "irlap_codec.h"
#include "os_mem.h"
#include "kavo_irda_mm_04.h"
#include "kavo_mm_simulation.h"
#include "kmf_msg.h"

inline void irda_input_fuzz_drop(std::uint8_t* m, bool) { kmf_block_free(m); }

// The module, its slot and the discovery log back to their start.
inline void irda_input_fuzz_clear() {
    irda_mm_clear_for_test();
    for (auto& e : irlap_discovery_log) {
        if (e.nickname) os_block_dealloc(e.nickname);
        e = {};
    }
    kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESET);
}

// 1 when the input named an indication or moved the slot on.
inline int irda_input_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if ((data[0] & 1) == 0) {
        const int code = kavo_irda_indication_code(reinterpret_cast<const char*>(data + 1),
                                                   static_cast<std::uint32_t>(size - 1));
        if (code != -1 && !(code >= 0 && code <= 6) && code != 200) std::abort();
        return code >= 0 ? 1 : 0;
    }
    irda_mm_output_capture(irda_input_fuzz_drop);
    irda_input_fuzz_clear();
    if (data[0] & 2) {
        // Not the field test's state: the field test takes its own messages.
        static const std::uint8_t kStates[] = {IRDA_MM_IDLE,     IRDA_MM_START_PENDING, IRDA_MM_STARTED,
                                               IRDA_MM_DISCOVERY, IRDA_MM_ACTIVE,       IRDA_MM_STOPPING,
                                               IRDA_MM_CLOSING};
        if (size < 2) return 0;
        irda_mm.state = kStates[data[1] % sizeof kStates];
        const std::size_t n = size - 2;
        std::uint8_t* m = n ? kmf_block_alloc(static_cast<std::uint32_t>(n), true) : nullptr;
        if (m) std::memcpy(m, data + 2, n);
        // The infrared port's loop-back test drives the hardware for seconds.
        if (m && n > KMF_HEADER_SIZE + 3 && m[3] == 0xD7 && m[KMF_HEADER_SIZE + 1] == 0x09 &&
            m[KMF_HEADER_SIZE + 3] == 16) {
            kmf_block_free(m);
            m = nullptr;
        }
        irda_mm_dispatch(m);
        irda_input_fuzz_clear();
        irda_mm_output_capture(nullptr);
        return 0;
    }
    if (size < 4) return 0;
    static const std::uint8_t kStates[] = {IRDA_SLOT_FREE,       IRDA_SLOT_REGISTERING, IRDA_SLOT_EP_REQUESTED,
                                           IRDA_SLOT_EP_CREATED, IRDA_SLOT_CLOSING,     IRDA_SLOT_CLOSING_ENDED};
    const std::uint8_t before = kStates[data[1] % sizeof kStates];
    irda_mm_slot& s = irda_mm.slot;
    if (before != IRDA_SLOT_FREE && irda_mm_slot_alloc() != 0) std::abort();
    s.state = before;
    s.own_device = data[2];
    s.object_type = data[3];
    s.reg_id = static_cast<std::uint16_t>(data[2] | data[3] << 8);
    s.device = data[3] % (IRDA_MGR_DEVICES + 2);
    const std::size_t n = size - 4;
    std::uint8_t* m = n ? kmf_block_alloc(static_cast<std::uint32_t>(n), true) : nullptr;
    if (m) std::memcpy(m, data + 4, n);
    kavo_irda_mm_frame_in(m);
    kmf_block_free(m);
    const std::uint8_t after = s.state;
    const bool allowed = after == before ||
                         (before == IRDA_SLOT_REGISTERING && after == IRDA_SLOT_EP_REQUESTED) ||
                         (before == IRDA_SLOT_EP_REQUESTED && (after == IRDA_SLOT_EP_CREATED || after == IRDA_SLOT_FREE)) ||
                         ((before == IRDA_SLOT_CLOSING || before == IRDA_SLOT_CLOSING_ENDED) && after == IRDA_SLOT_FREE);
    if (!allowed) std::abort();
    irda_input_fuzz_clear();
    irda_mm_output_capture(nullptr);
    return after != before ? 1 : 0;
}
