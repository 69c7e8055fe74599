// One input of the received-frame path of the infrared stack on a
// connected link: the first byte sets the link up (bit 0 the station role,
// bits 1..3 the service LSAP machine's state, bits 4..6 TinyTP's send
// credit, bit 7 the flow stopped), the rest is an IrLAP frame as the SIR
// decoder hands it on (without FCS), in a block of exactly its length. The
// frame goes through the classifier and, for information and UI frames, the
// IrLMP station with the IAS server and client and TinyTP above it, as
// IRDA_TASK runs them. Runs in a phone task; no input may crash or read
// past what arrived. What the layers sent in answer is released afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "irda_hal.h"
#include "irda_ias.h"
#include "irda_mm.h"
#include "ircomm.h"
#include "irdial.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "irlmp.h"
#include "os_mem.h"
#include "tinytp.h"

constexpr std::uint8_t IRDA_FUZZ_CONN = 0x42;
constexpr std::uint32_t IRDA_FUZZ_OWN = 0x11223344;
constexpr std::uint32_t IRDA_FUZZ_PEER = 0x5EE12345;

// The event code the classifier gave (0 ignored).
// The users the input reached back in their start state, so that what they
// hold (the media module's slot and held message, IrCOMM's and IrDIAL's
// buffers) goes with the input.
inline void irda_frame_fuzz_users_release() {
    irda_mm_init();
    ircomm_init();
    irdial_reset();
}

inline int irda_frame_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 + IRLAP_FRAME_MAX + 8) return 0;
    static const std::uint8_t kServiceStates[] = {1, 2, 3, 4, 5, 5, 5, 5};
    const std::uint8_t setup = data[0];

    // A connected link, set up directly: 115200 bit/s with 256-byte frames;
    // the transmit gate shut, so that answers wait there instead of going
    // to the port.
    irlap_params_default();
    irlap_neg.p.baud = 0x3E;
    irlap_neg.p.data_size = 0x04;
    irlap_neg.max_info = 256;
    irlap_neg.bof_count = 1;
    irda_hal_tx_gate_set(0);
    irlap_own_address = IRDA_FUZZ_OWN;
    irlap_peer_address = IRDA_FUZZ_PEER;
    irlap_link.conn_address = IRDA_FUZZ_CONN;
    irlap_link.role = (setup & 1) ? IRLAP_ROLE_PRIMARY : IRLAP_ROLE_SECONDARY;
    irlap_vars.link_mode = 2;
    irlmp_state.station = IRLMP_ST_CONNECTED;
    irlmp_state.service = kServiceStates[(setup >> 1) & 7];
    irlmp_state.ias_server = 5;
    irlmp_state.ias_client = 5;
    irlmp_pairs[IRLMP_PAIR_IAS] = {0x11, IRLMP_LSAP_IAS};
    irlmp_pairs[IRLMP_PAIR_SERVICE] = {0x12, IRLMP_LSAP_OBEX};
    irlmp_pairs[IRLMP_PAIR_CLIENT] = {0x13, IRLMP_LSAP_OBEX};
    tinytp_reset();
    tinytp.state = 3;
    tinytp.service = 1;
    tinytp.max_sdu = 254;
    tinytp.send_credit = static_cast<std::uint8_t>((setup >> 4) & 7);
    tinytp.flow_stopped = (setup & 0x80) ? 1 : 0;

    const std::size_t n = size - 1;
    auto* frame = static_cast<std::uint8_t*>(std::malloc(n ? n : 1));
    if (!frame) return 0;
    if (n) std::memcpy(frame, data + 1, n);
    const std::uint16_t code = irlap_frame_classify(frame, static_cast<std::uint16_t>(n));
    if (code == IRLAP_C_I_CMD || code == IRLAP_C_I_RSP) {
        irlmp_station_event(IRLMP_DATA_IND);
    } else if (code == IRLAP_C_UI_CMD) {
        irlmp_station_event(IRLMP_UI_IND);
    }
    irlap_rx.info = nullptr;
    irlap_rx.info_length = 0;
    std::free(frame);

    // Whatever was answered or kept is let go.
    if (irlap_rx.test_info) os_block_dealloc(irlap_rx.test_info);
    irlap_rx.test_info = nullptr;
    irlap_rx.test_length = 0;
    if (irda_frame* waiting = irlap_waiting_frame_take()) irlap_frame_free(waiting);
    irlap_txq_flush();
    irlmp_connectionless_abort();
    irlap_discovery_log_clear();
    ias_value_release();
    tinytp_reset();
    irda_frame_fuzz_users_release();
    return code != 0 ? 1 : 0;
}
