#include "sti_media.h"

#include <cstdio>
#include <cstring>

#include "hw_irq.h"
#include "hw_sti.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_cpu.h"
#include "os_fast_trace.h"
#include "os_mem.h"

namespace {

constexpr std::uint8_t kMedia = ZN_MEDIA_STI;
constexpr std::uint8_t kFrameStart = 0xC0, kFrameEnd = 0xC1, kEscape = 0x7D;
constexpr unsigned kHeaderBytes = 8;
constexpr unsigned kShortest = 10;  // frames of this many bytes or fewer are dropped

// The receiver's frame state: the interrupt handler's alone.
struct Receiver {
    bool in_frame = false;
    std::uint8_t escape = 0;
    std::uint16_t count = 0;
    std::uint8_t header[kHeaderBytes] = {};
    std::uint8_t* block = nullptr;
    unsigned size = 0;  // length + 6
};
Receiver rx;

struct Medium {
    bool active = false;
    bool awake = false;
};
Medium g;

void FrameEnd() {
    rx.in_frame = false;
    rx.count = 0;
    rx.escape = 0;
    hw_irq_enable(STI_RX_IRQ_SOURCE);
}

void FramePartFree() {
    if (rx.block) kmf_block_free(rx.block);
    rx.block = nullptr;
}

void FrameComplete() {
    std::uint8_t* m = rx.block;
    rx.block = nullptr;
    if (!m) return;
    // A frame that ends before its length field's bytes have come in is not
    // passed on half written.
    if (rx.count <= kShortest || rx.count < rx.size) {
        kmf_block_free(m);
        return;
    }
    if (!os_msg_send_no_wait(OS_TASK_ID_STI_RECEIVE, reinterpret_cast<SimWord>(m))) kmf_block_free(m);
}

// Stores one content byte of a frame.
void Store(std::uint8_t b) {
    if (rx.count < kHeaderBytes) {
        rx.header[rx.count++] = b;
        return;
    }
    if (rx.count == kHeaderBytes) {
        const unsigned length = static_cast<unsigned>(rx.header[4] << 8 | rx.header[5]);
        // The block must hold at least the header and this byte.
        if (length < 3) {
            FrameEnd();
            return;
        }
        rx.size = length + 6;
        rx.block = kmf_block_alloc(rx.size, false);
        if (!rx.block) {
            FrameEnd();
            return;
        }
        std::memcpy(rx.block, rx.header, kHeaderBytes);
        zn_length_set(rx.block, static_cast<std::uint16_t>(length));
        rx.block[kHeaderBytes] = b;
        ++rx.count;
        return;
    }
    if (rx.count < rx.size) rx.block[rx.count] = b;
    ++rx.count;
}

void Send(std::uint8_t* m) {
    if (zn_send(m) != ZN_OK) kmf_block_free(m);
}

void Respond(const std::uint8_t* r, std::uint8_t id, std::uint8_t status) {
    std::uint8_t* m = zn_mctrl_response(r, id, 14, false);
    if (!m) return;
    m[11] = status;
    Send(m);
}

void ReceptionStart() {
    hw_irq_handler_register(STI_RX_IRQ_SLOT, sti_rx_isr, STI_RX_IRQ_SOURCE);
    sti_buffers_init();
    sti_interrupts_enable();
}

void ReceptionStop() {
    hw_irq_disable(STI_RX_IRQ_SOURCE);
    hw_irq_handler_register(STI_RX_IRQ_SLOT, nullptr, STI_RX_IRQ_SOURCE);
}

// Request 9 with byte 11 = 0: the trace command from byte 11 on. Commands 18
// and 20 hand the trace link to the DSP, which hears of it through the
// request itself.
void Setup(std::uint8_t* r) {
    hw_sti_trace_command(r + 11, zn_size(r) - 11);
    if (r[12] != 0x12 && r[12] != 0x14) {
        kmf_block_free(r);
        return;
    }
    r[0] = ZN_MEDIA_MDI;
    zn_rdev_set(r, 0x7C);
    zn_sdev_set(r, 0);
    zn_resource_set(r, ZN_MEDIA_CONTROL);
    r[6] = 0;
    r[7] = 0;
    Send(r);
}

// A media-control request; frees it (or hands it on).
void Request(std::uint8_t* r) {
    if (zn_size(r) < 11 || kmf_block_size(r) < zn_size(r)) {
        kmf_block_free(r);
        return;
    }
    switch (zn_msg_id(r)) {
        case 3:
            if (g.active) {
                Respond(r, 4, 4);
            } else {
                Respond(r, 4, 0);
                ReceptionStart();
                g.active = true;
            }
            break;
        case 5:
            if (g.active) {
                Respond(r, 6, 0);
                ReceptionStop();
                g.active = false;
            } else {
                Respond(r, 6, 1);
            }
            break;
        case 7:
            ReceptionStart();
            Respond(r, 8, 0);
            break;
        case 9:
            if (zn_size(r) < 13 || r[11] != 0) {
                Respond(r, 10, 11);
                break;
            }
            Respond(r, 10, 0);
            Setup(r);
            return;
        default: break;
    }
    kmf_block_free(r);
}

}  // namespace

const zn_media_module zn_media_sti = {kMedia, 3, nullptr, zn_sti_send, nullptr, nullptr, nullptr, nullptr};

std::uint8_t zn_sti_send(std::uint8_t* m) {
    if (m[0] == ZN_MEDIA_CONTROL_BYTE && zn_resource(m) == ZN_MEDIA_CONTROL && zn_size(m) > 10 && m[10] == kMedia) {
        return os_msg_send_no_wait(OS_TASK_ID_STI_SEND, reinterpret_cast<SimWord>(m)) ? ZN_OK : ZN_FAIL_QUEUE_FULL;
    }
    // Everything else goes to the test tool through the monitor's message spy.
    const std::uint16_t length = zn_length(m);
    m[4] = static_cast<std::uint8_t>(length >> 8);
    m[5] = static_cast<std::uint8_t>(length);
    fast_mon_spy_trace(length + 6u, HW_VEXO_MSG_UJX_CL_SPY_DATA, m);
    kmf_block_free(m);
    return ZN_OK;
}

void sti_rx_isr() {
    hw_irq_disable(STI_RX_IRQ_SOURCE);
    hw_irq_clear(STI_RX_IRQ_SOURCE);
    os_msg_send_no_wait(OS_TASK_ID_STI_RECEIVE, STI_WAKE_MARKER);
    os_timer_start(STI_SLEEP_TIMER, STI_SLEEP_TICKS);
    for (;;) {
        const std::uint16_t status = sti_status_read();
        if (status & STI_STATUS_EMPTY) {
            hw_irq_enable(STI_RX_IRQ_SOURCE);
            return;
        }
        if ((status & STI_STATUS_ERROR) || rx.count == 0xFFFF) {
            sti_data_read();
            FramePartFree();
            FrameEnd();
            return;
        }
        std::uint8_t b = sti_data_read();
        if (b == kFrameStart) {
            rx.in_frame = true;
        } else if (b == kEscape) {
            rx.escape = 0x20;
        } else if (b == kFrameEnd) {
            FrameComplete();
            FrameEnd();
            return;
        } else {
            b ^= rx.escape;
            rx.escape = 0;
            if (rx.in_frame) Store(b);
        }
    }
}

void sti_send_task_msg(SimWord w) {
    if (w == OS_START_MSG) return;
    auto* m = reinterpret_cast<std::uint8_t*>(w);
    if (!os_block_known(m)) {
        std::fprintf(stderr, "sti: word 0x%lx in STI_SEND_TASK's queue is no message; dropped\n",
                     static_cast<unsigned long>(w));
        return;
    }
    Request(m);
}

void sti_receive_task_msg(SimWord w) {
    if (w == STI_WAKE_MARKER) {
        if (!g.awake) {
            sleep_forbid();
            g.awake = true;
        }
        return;
    }
    if (w == OS_TIMER_MSG_BASE + STI_SLEEP_TIMER) {
        if (g.awake) {
            sleep_allow();
            g.awake = false;
        }
        return;
    }
    if (w < OS_TIMER_MSG_BASE + OS_TIMER_AMOUNT) return;
    auto* m = reinterpret_cast<std::uint8_t*>(w);
    m[0] = kMedia;
    if (zn_send_checked(m) != ZN_OK) kmf_block_free(m);
}

void sti_send_task() {
    for (;;) sti_send_task_msg(os_msg_receive());
}

void sti_receive_task() {
    for (;;) sti_receive_task_msg(os_msg_receive());
}

sti_media_state sti_media_state_get() { return {g.active, g.awake, rx.in_frame, rx.count}; }

void sti_media_reset_for_test() {
    if (g.active) ReceptionStop();
    g = {};
    FramePartFree();
    rx = {};
}
