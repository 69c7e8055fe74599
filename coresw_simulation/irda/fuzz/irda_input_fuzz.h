// One input of what reaches the IrDA media module from outside: the first
// byte picks the kind. Even: a text an outside tool wrote to the state port,
// searched for an indication. Odd: the connection record's state, service
// access point and hint (the next three bytes), then a link-service reply
// from the peer as it arrived, in a phone memory block of exactly its
// length. Runs in a phone task. No input may read past what arrived or
// leave the record in a state the module does not make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "IrdaStack.h"
#include "kavo_irda_mm_04.h"
#include "kavo_mm_simulation.h"
#include "kmf_msg.h"

// 1 when the input named an indication or moved the connection on.
inline int irda_input_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if ((data[0] & 1) == 0) {
        const int code = kavo_irda_indication_code(reinterpret_cast<const char*>(data + 1),
                                                   static_cast<std::uint32_t>(size - 1));
        if (code != -1 && !(code >= 0 && code <= 6) && code != 200) std::abort();
        return code >= 0 ? 1 : 0;
    }
    if (size < 4) return 0;
    static const std::uint8_t kStates[] = {IRDA_CONN_FREE, IRDA_CONN_CONNECTING, IRDA_CONN_REQUESTED,
                                           IRDA_CONN_CONNECTED, IRDA_CONN_CLOSING};
    irda_standin_clear();
    const std::uint8_t before = kStates[data[1] % sizeof kStates];
    irda_mm_connection.state = before;
    irda_mm_connection.sap = data[2];
    irda_mm_connection.hint = data[3];
    irda_mm_connection.slot = data[3] % (IRDA_MM_SLOTS + 2);
    irda_mm_connection.ns_request = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    const std::size_t n = size - 4;
    std::uint8_t* m = n ? kmf_block_alloc(static_cast<std::uint32_t>(n), true) : nullptr;
    if (m) std::memcpy(m, data + 4, n);
    kavo_irda_mm_frame_in(m);
    kmf_block_free(m);
    const std::uint8_t after = irda_mm_connection.state;
    const bool allowed = after == before || (before == IRDA_CONN_CONNECTING && after == IRDA_CONN_REQUESTED) ||
                         (before == IRDA_CONN_REQUESTED && (after == IRDA_CONN_CONNECTED || after == IRDA_CONN_FREE)) ||
                         (before == IRDA_CONN_CLOSING && after == IRDA_CONN_FREE);
    if (!allowed) std::abort();
    return after != before ? 1 : 0;
}
