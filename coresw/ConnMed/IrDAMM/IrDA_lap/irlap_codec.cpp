// The IrLAP frame codec: frame records, the frames the link state machine
// builds, the transmit gate and the queue of frames waiting for
// acknowledgement. The received-frame classifier, the negotiation
// parameters and the discovery log are in irlap_classify.cpp.
#include "irlap_codec.h"

#include <cstring>

#include "SimTrace.h"
#include "irda_hal.h"
#include "irda_ias.h"
#include "irda_tasks.h"
#include "irlap.h"
#include "os.h"
#include "os_mem.h"

irlap_link_record irlap_link{};
irlap_negotiated irlap_neg{};
const irlap_params irlap_own_params{0x00BE, 0x07, 0x0F, 0x01, 0xFC, 0x07, 0x0F};
irlap_rx_record irlap_rx{};
irlap_discovery_entry irlap_discovery_log[IRLAP_DISCOVERY_ENTRIES]{};
std::uint8_t irlap_discovery_last = 0xFF;
std::uint32_t irlap_own_address{};
std::uint32_t irlap_peer_address{};
std::uint8_t irlap_connect_entry = 0xFF;
irlap_counters irlap_count{};
std::uint16_t irlap_last_hints{};
std::uint8_t irlap_new_address_flag{};

namespace {

std::uint16_t baud_mask = 0x01FF;

// The transmit queue: a ring with head and tail, both -1 when empty.
irda_frame* txq_ring[IRLAP_TXQ_SIZE];
std::uint8_t txq_size{};
int txq_head = -1;
int txq_tail = -1;

// The frame held back at the gate until the turnaround has passed.
irda_frame* waiting_frame{};

// Writes frame bytes at a cursor, never past the frame's buffer.
struct FrameWriter {
    irda_frame* f;
    std::uint16_t pos = 0;
    void u8(std::uint8_t v) {
        if (pos < IRLAP_FRAME_MAX) f->data[pos++] = v;
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void bytes(const std::uint8_t* p, std::uint16_t n) {
        for (std::uint16_t i = 0; i < n; ++i) u8(p[i]);
    }
    void param(std::uint8_t pi, std::uint8_t pv) {
        u8(pi);
        u8(1);
        u8(pv);
    }
    void baud(std::uint16_t value) {
        u8(0x01);
        if (value < 0x100) {
            u8(1);
            u8(static_cast<std::uint8_t>(value));
        } else {
            u8(2);
            u8(static_cast<std::uint8_t>(value));
            u8(static_cast<std::uint8_t>(value >> 8));
        }
    }
};

bool is_information(const irda_frame* f) { return f->length >= 2 && (f->data[1] & 0x01) == 0; }

// The device information of our XID answers: hint bytes, character set,
// nickname.
void device_info(FrameWriter& w) {
    const char* text = nullptr;
    const std::uint16_t n = irda_product_param_get(4, &text);
    if (text != nullptr) w.bytes(reinterpret_cast<const std::uint8_t*>(text), n);
}

// The stored TEST information, released once copied into a frame.
void test_info(FrameWriter& w) {
    if (irlap_rx.test_info != nullptr) {
        std::uint16_t n = irlap_rx.test_length;
        // A peer's TEST frame may carry more than our answer can echo.
        if (n > IRLAP_FRAME_MAX - w.pos) {
            SimTraceWritef("IrLAP: TEST information of %u bytes cut to %u", n, IRLAP_FRAME_MAX - w.pos);
            n = static_cast<std::uint16_t>(IRLAP_FRAME_MAX - w.pos);
        }
        w.bytes(irlap_rx.test_info, n);
        os_block_dealloc(irlap_rx.test_info);
    }
    irlap_rx.test_info = nullptr;
    irlap_rx.test_length = 0;
}

void xid_command(FrameWriter& w, std::uint8_t slot) {
    w.u8(0xFF);
    w.u8(0x3F);
    w.u8(0x01);
    w.u32(irlap_own_address);
    w.u32(irlap_new_address_flag ? irlap_peer_address : 0xFFFFFFFFu);
    w.u8(static_cast<std::uint8_t>((irlap_neg.slot_code & 3) | (irlap_new_address_flag ? 4 : 0)));
    w.u8(slot);
    w.u8(0x00);
}

bool chosen_peer_is_deskjet() {
    if (irlap_connect_entry >= IRLAP_DISCOVERY_ENTRIES) return false;
    const char* name = irlap_discovery_log[irlap_connect_entry].nickname;
    return name != nullptr && std::strcmp(name, "DeskJet 340") == 0;
}

// Fills the frame of `kind`; false for a kind that is not built here.
bool build(irda_frame* f, std::uint8_t kind) {
    FrameWriter w{f};
    const std::uint8_t conn = irlap_link.conn_address;
    switch (kind) {
        case IRLAP_XID_CMD:
            xid_command(w, irlap_vars.current_slot);
            break;
        case IRLAP_XID_RSP:
            w.u8(0xFE);
            w.u8(0xBF);
            w.u8(0x01);
            w.u32(irlap_own_address);
            w.u32(irlap_rx.peer_address);
            w.u8(irlap_rx.disc_flags);
            w.u8(irlap_rx.slot);
            w.u8(0x00);
            device_info(w);
            break;
        case IRLAP_XID_FINAL:
            xid_command(w, 0xFF);
            device_info(w);
            break;
        case IRLAP_RR_CMD:
            w.u8(conn | 1);
            w.u8(0x11);
            break;
        case IRLAP_RR_RSP:
            // On the link's address: a later SNRM of another station (ignored
            // while connected) leaves its own proposal in the received record.
            w.u8(conn);
            w.u8(0x11);
            break;
        case IRLAP_RNR_CMD:
            w.u8(conn | 1);
            w.u8(0x15);
            break;
        case IRLAP_RNR_RSP:
            w.u8(conn);
            w.u8(0x15);
            break;
        case IRLAP_DISC_CMD:
            w.u8(conn | 1);
            w.u8(0x53);
            break;
        case IRLAP_SNRM_CMD: {
            w.u8(0xFF);
            w.u8(0x93);
            w.u32(irlap_own_address);
            w.u32(irlap_peer_address);
            w.u8(conn);
            if (chosen_peer_is_deskjet()) {
                w.u8(0x01);
                w.u8(1);
                w.u8(0x02);
            } else {
                w.baud(irlap_own_params.baud & baud_mask);
            }
            w.param(0x82, irlap_own_params.max_turnaround);
            w.param(0x83, irlap_own_params.data_size);
            w.param(0x84, irlap_own_params.window);
            w.param(0x85, irlap_own_params.add_bofs);
            w.param(0x86, irlap_own_params.min_turnaround);
            w.param(0x08, irlap_own_params.disconnect_threshold);
            break;
        }
        case IRLAP_UA_PARAMS:
            w.u8(conn);
            w.u8(0x73);
            w.u32(irlap_own_address);
            w.u32(irlap_peer_address);
            w.baud(irlap_neg.p.baud);
            w.param(0x82, irlap_neg.p.max_turnaround);
            w.param(0x83, irlap_neg.p.data_size);
            w.param(0x84, 0x01);
            w.param(0x85, 0xFC);
            w.param(0x86, 0x07);
            w.param(0x08, irlap_neg.p.disconnect_threshold);
            break;
        case IRLAP_UA_RSP:
            w.u8(conn);
            w.u8(0x73);
            w.u32(irlap_own_address);
            w.u32(irlap_peer_address);
            break;
        case IRLAP_RD_RSP:
            w.u8(conn);
            w.u8(0x53);
            break;
        case IRLAP_TEST_RSP:
            w.u8(0xFE);
            w.u8(0xF3);
            w.u32(irlap_own_address);
            w.u32(irlap_rx.peer_address);
            test_info(w);
            ++irlap_count.test_responses_sent;
            break;
        case IRLAP_TEST_RSP_CONN:
            w.u8(conn);
            w.u8(0xF3);
            test_info(w);
            break;
        case IRLAP_TEST_CMD:
            w.u8(0xFF);
            w.u8(0xF3);
            w.u32(irlap_own_address);
            w.u32(0xFFFFFFFFu);
            w.u8(0xA5);
            w.u8(0x3C);
            break;
        default:
            return false;
    }
    f->kind = kind;
    f->length = w.pos;
    return true;
}

}  // namespace

irda_frame* irlap_frame_alloc() {
    auto* f = static_cast<irda_frame*>(os_block_alloc(IRLAP_FRAME_BLOCK));
    if (f == nullptr) return nullptr;
    f->kind = 0;
    f->bofs = irlap_neg.bof_count;
    f->start = 0;
    f->length = 0;
    return f;
}

void irlap_frame_free(irda_frame* frame) {
    if (frame == nullptr) return;
    // A frame released while it waits at the gate must not be sent later.
    if (frame == waiting_frame) waiting_frame = nullptr;
    os_block_dealloc(frame);
}

void irlap_frame_build(std::uint8_t kind) {
    os_sem_reserve(IRDA_SEM_FRAME);
    irda_frame* f = irlap_frame_alloc();
    if (f == nullptr) {
        os_sem_release(IRDA_SEM_FRAME);
        SimTraceWritef("IrLAP: no memory for frame kind %u", kind);
        return;
    }
    const bool built = build(f, kind);
    os_sem_release(IRDA_SEM_FRAME);
    if (!built) {
        irlap_frame_free(f);
        return;
    }
    irlap_frame_dispatch(f);
}

void irlap_baud_mask_clear(std::uint16_t bits) { baud_mask = static_cast<std::uint16_t>(baud_mask & ~bits); }
void irlap_baud_mask_set(std::uint16_t bits) { baud_mask = static_cast<std::uint16_t>(baud_mask | bits); }

// ---- Transmit queue ----

void irlap_txq_init() {
    for (auto& e : txq_ring) e = nullptr;
    txq_size = 0;
    txq_head = -1;
    txq_tail = -1;
}

std::uint8_t irlap_txq_put(irda_frame* frame) {
    if (frame == nullptr) return 0;
    if (txq_size >= IRLAP_TXQ_SIZE) {
        ++irlap_count.queue_refused;
        irlap_frame_free(frame);
        return 0;
    }
    txq_tail = (txq_tail + 1) % static_cast<int>(IRLAP_TXQ_SIZE);
    if (txq_size == 0) txq_head = txq_tail;
    txq_ring[txq_tail] = frame;
    ++txq_size;
    return 1;
}

irda_frame* irlap_txq_get() {
    if (txq_size == 0) return nullptr;
    irda_frame* f = txq_ring[txq_head];
    txq_ring[txq_head] = nullptr;
    --txq_size;
    if (txq_size == 0) {
        txq_head = -1;
        txq_tail = -1;
    } else {
        txq_head = (txq_head + 1) % static_cast<int>(IRLAP_TXQ_SIZE);
    }
    return f;
}

irda_frame* irlap_txq_peek() { return txq_size == 0 ? nullptr : txq_ring[txq_head]; }

void irlap_txq_flush() {
    while (irda_frame* f = irlap_txq_get()) irlap_frame_free(f);
}

std::uint8_t irlap_txq_count() { return txq_size; }

// ---- Transmit gate ----

void irlap_frame_transmit(irda_frame* frame) {
    if (frame == nullptr) return;
    const bool info = is_information(frame);
    if (irda_hal_tx_allowed()) {
        if (frame->length >= 2 && (frame->data[1] & 0x02) == 0) {
            const std::uint8_t c = frame->data[1];
            const auto vr = static_cast<std::uint8_t>((irlap_link.vr & 7) << 5);
            if (c & 0x01) {
                frame->data[1] = static_cast<std::uint8_t>(vr | (c & 0x1F));
            } else {
                frame->data[1] = static_cast<std::uint8_t>(vr | ((irlap_link.vs & 7) << 1) | (c & 0x11));
                irlap_link.outstanding = 1;
            }
        }
        if (frame == waiting_frame) waiting_frame = nullptr;
        irda_hal_tx(frame);
        if (!info) irlap_frame_free(frame);
        return;
    }
    if (waiting_frame == nullptr) {
        waiting_frame = frame;
        return;
    }
    if (waiting_frame == frame) return;
    ++irlap_count.gate_dropped;
    if (!info) irlap_frame_free(frame);
}

irda_frame* irlap_waiting_frame_take() {
    irda_frame* f = waiting_frame;
    waiting_frame = nullptr;
    return f;
}

// ---- TEST counters ----

void irlap_test_counters_reset() {
    irlap_count.test_sent = 0;
    irlap_count.test_answered = 0;
    irlap_count.test_missed = 0;
}
void irlap_test_sent_count() { ++irlap_count.test_sent; }
void irlap_test_answered_count() { ++irlap_count.test_answered; }
void irlap_test_missed_update() {
    if (irlap_count.test_sent == 0) return;
    const unsigned q = (static_cast<unsigned>(irlap_count.test_answered) + irlap_count.test_missed) /
                       irlap_count.test_sent;
    if (q != 1) ++irlap_count.test_missed;
}
