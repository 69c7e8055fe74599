// One input of what reaches IrCOMM from the peer: byte 0 the send credit,
// then steps {selector, length, payload}: selector 0 the connect with the
// payload as its user data, 1 a received SDU (ircomm_rx), 2 the payload as
// a control-parameter block (ircomm_params_parse), 3 the payload's bytes as
// IrCOMM events. Runs in a phone task with no terminal adapter attached.
// No input may read past what arrived or keep blocks after the reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ircomm.h"
#include "irda_fuzz_steps.h"
#include "os_mem.h"
#include "tinytp.h"

// 1 when the input ended with a connection up.
inline int ircomm_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    tinytp_init();
    tinytp.state = TINYTP_CONNECTED;
    tinytp.service = TINYTP_SVC_IRCOMM;
    tinytp.send_credit = data[0];
    tinytp.max_sdu = 64;
    ircomm_init();
    irda_fuzz_steps(
        data, size, 1,
        [&](std::uint8_t selector, std::uint8_t* p, std::uint16_t len) {
            switch (selector % 4) {
            case 0: {
                tinytp_capacity capacity{63};
                ircomm_connect(0x1234, 4, 4, &capacity, 0, p, len);
                ircomm_event('*');
                break;
            }
            case 1: ircomm_rx(p, len); break;
            case 2: ircomm_params_parse(static_cast<std::uint8_t>(len), p); break;
            default:
                for (std::uint16_t i = 0; i < len; ++i) ircomm_event(static_cast<char>(41 + p[i] % 11));
                break;
            }
        },
        [] {
            if (ircomm_state() > 2) std::abort();
        });
    const int up = ircomm_active() ? 1 : 0;
    ircomm_init();
    if (ircomm_fifo_entries(0) != 0 || ircomm_fifo_entries(1) != 0) std::abort();
    tinytp_init();
    irda_fuzz_lower_reset();
    return up;
}
