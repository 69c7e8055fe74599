// One input for IrLMP's and the IAS's readers of what a peer sends: the
// first byte sets the machines up (bit 0 the station role, bits 1..3 the
// service LSAP machine's state, bits 4..5 the IAS client's, bit 6 the IAS
// server's, bit 7 link mode 1), then steps {selector, length, bytes}, each
// handed over in a block of exactly its length: selector 0 an LM-PDU as
// IrLAP's data indication on the connected link, 1 a UI frame's information
// as the connectionless data indication of the disconnected station (the
// segments of one input join into messages), 2 an IAS query to the lookup
// and its answer, 3 an IAS answer to the client's parser. Runs in a phone
// task; no input may crash or read past what arrived. What was answered or
// kept is released afterwards.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "irda_ias.h"
#include "irda_mm.h"
#include "ircomm.h"
#include "irdial.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "irlmp.h"
#include "tinytp.h"

// How many steps were read.
// The users the input reached back in their start state, so that what they
// hold (the media module's slot and held message, IrCOMM's and IrDIAL's
// buffers) goes with the input.
inline void irlmp_fuzz_users_release() {
    irda_mm_init();
    ircomm_init();
    irdial_reset();
}

inline unsigned irlmp_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::uint8_t kService[] = {1, 2, 3, 4, 5, 5, 5, 5};
    static const std::uint8_t kClient[] = {2, 3, 5, 5};
    const std::uint8_t setup = data[0];
    irlap_txq_init();
    irlap_link.conn_address = 0x42;
    irlap_link.role = (setup & 1) ? IRLAP_ROLE_PRIMARY : IRLAP_ROLE_SECONDARY;
    irlap_vars.link_mode = (setup & 0x80) ? 1 : 2;
    irlap_neg.p.data_size = 0x08;
    irlap_peer_address = 0x5EE12345;
    irlmp_state.service = kService[(setup >> 1) & 7];
    irlmp_state.ias_client = kClient[(setup >> 4) & 3];
    irlmp_state.ias_server = (setup & 0x40) ? 5 : 2;
    irlmp_pairs[IRLMP_PAIR_IAS] = {0x11, IRLMP_LSAP_IAS};
    irlmp_pairs[IRLMP_PAIR_SERVICE] = {0x12, IRLMP_LSAP_OBEX};
    irlmp_pairs[IRLMP_PAIR_CLIENT] = {0x13, IRLMP_LSAP_OBEX};
    tinytp_reset();

    unsigned steps = 0;
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at] & 3;
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        auto* block = static_cast<std::uint8_t*>(std::malloc(n ? n : 1));
        if (block == nullptr) break;
        if (n) std::memcpy(block, data + at + 2, n);
        at += 2 + n;
        ++steps;
        const auto length = static_cast<std::uint16_t>(n);
        irlap_rx.info = n ? block : nullptr;
        irlap_rx.info_length = length;
        switch (selector) {
            case 0:
                irlmp_state.station = IRLMP_ST_CONNECTED;
                irlmp_station_event(IRLMP_DATA_IND);
                break;
            case 1:
                irlmp_state.station = IRLMP_ST_DISCONNECTED;
                irlmp_station_event(IRLMP_UI_IND);
                break;
            case 2: {
                const std::uint8_t code = irda_ias_lookup(n ? block : nullptr, length);
                if (code != IAS_QUERY_MALFORMED) irda_ias_answer(code);
                break;
            }
            default:
                ias_answer_parse(n ? block : nullptr, length);
                break;
        }
        irlap_rx.info = nullptr;
        irlap_rx.info_length = 0;
        std::free(block);
        // Answers beyond the queue's 20 are refused; keep room.
        irlap_txq_flush();
    }

    if (irda_frame* waiting = irlap_waiting_frame_take()) irlap_frame_free(waiting);
    irlap_txq_flush();
    irlmp_connectionless_abort();
    irlmp_lsap_disconnect_request(0, nullptr, 0, 10);  // lets the pending user data go
    ias_value_release();
    tinytp_reset();
    irlmp_fuzz_users_release();
    return steps;
}
