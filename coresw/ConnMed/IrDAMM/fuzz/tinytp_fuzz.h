// One input of what reaches TinyTP from the peer: byte 0 picks the own LSAP
// of the connection (and flow stops), then steps {selector, length,
// payload}: selector 0 a connect indication with the payload as its PDU,
// 1 a data PDU, 2 a connect confirm after the phone's own connect request,
// 3 flow stop, 4 flow start with the drain, 5 a data request of the payload,
// 6 a disconnect indication. Runs in a phone task. No input may read past
// what arrived, overfill the receive queue or keep blocks after the reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "irda_fuzz_steps.h"
#include "os_mem.h"
#include "tinytp.h"

// 1 when the input ended with the connection up.
inline int tinytp_fuzz_one(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kLsaps[] = {2, 4, 5, 7, 9, 3};
    if (size == 0) return 0;
    tinytp_init();
    const std::uint8_t own = kLsaps[data[0] % sizeof kLsaps];
    irda_fuzz_steps(
        data, size, 1,
        [&](std::uint8_t selector, std::uint8_t* p, std::uint16_t len) {
            tinytp_capacity capacity{static_cast<std::uint16_t>(64 + data[0])};
            switch (selector % 7) {
            case 0: tinytp_connect_indication(0x1234, 3, own, &capacity, p, len); break;
            case 1: tinytp_data_indication(p, len); break;
            case 2:
                tinytp_connect_svc1(0x1234, 3, own, nullptr, 0);
                tinytp_connect_confirm(&capacity, p, len);
                break;
            case 3: tinytp_flow_stop(); break;
            case 4:
                tinytp_flow_start();
                tinytp_rxq_drain();
                break;
            case 5: tinytp_data_request(p, len); break;
            default: tinytp_disconnect_indication(p, len); break;
            }
        },
        [] {
            if (tinytp_rxq_count() > TINYTP_RXQ_SIZE) std::abort();
            if (tinytp.state > TINYTP_CONNECTED) std::abort();
        });
    const int up = tinytp.state == TINYTP_CONNECTED ? 1 : 0;
    tinytp_init();
    if (tinytp.parked || tinytp_rxq_count() != 0) std::abort();
    // What the layers below keep of the PDUs sent.
    irda_fuzz_lower_reset();
    return up;
}
