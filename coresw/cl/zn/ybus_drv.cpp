#include "ybus_drv.h"

#include <cstring>

#include "accif.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_accif.h"
#include "hw_irq.h"
#include "hw_kxp.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_fiqueue.h"
#include "pup.h"
#include "simulation.h"

std::atomic<bool> ybus_tx_pending{false};

namespace {

constexpr int kWakeSlot = 6, kRxSlot = 7, kTxSlot = 8;
constexpr std::uint16_t kMaskRx = 1, kMaskTx = 2, kMaskWake = 4;
constexpr std::uint8_t kFrameStart = 0x1E, kIdleFill = 0x55, kAckType = 0x7F;
constexpr unsigned kMaxLength = YBUS_MSG_DATA_LENGTH + YBUS_FOOTER_SIZE;
constexpr unsigned kHeaderBytes = 6;
constexpr SimWord kGood = 1, kBad = 2;

using accif_uart::kClockSelect;
using accif_uart::kControl;
using accif_uart::kLineControl;
using accif_uart::kLineStatus;

void Mask(std::uint16_t bits) { simulation_reg_write16(CTSIMCUIMSR2, bits); }
void Unmask(std::uint16_t bits) { simulation_reg_write16(CTSIMCUIMCR2, bits); }
void Acknowledge(std::uint16_t bits) { simulation_reg_write16(CTSIIIDR2, bits); }
void Post(SimWord message) { fiqueue_msg_put(OS_TASK_ID_YBUS, message); }

// ---- Receive side ----

std::uint8_t* rx_ring = nullptr;
unsigned rx_write = 0;
std::atomic<unsigned> rx_read{0};
std::atomic<unsigned> rx_used{0};   // bytes stored and not yet delivered or skipped
std::atomic<unsigned> rx_good{0};   // good frames waiting in the ring
unsigned rx_frame_start = 0;        // write pointer at the frame's first byte
std::uint8_t rx_state = 1;
std::uint16_t rx_checksum = 0;
std::uint16_t rx_word = 0;
unsigned rx_length = 0;
unsigned rx_to_come = 0;
unsigned rx_deliver_size = 0;
bool rx_ack = false;
bool rx_line_error = false;
bool first_receive = true;

// ---- Transmit side ----

std::uint8_t* tx_ring = nullptr;
unsigned tx_write = 0;
std::atomic<unsigned> tx_read{0};
std::atomic<unsigned> tx_frames{0};
unsigned tx_words_left = 0;
std::uint8_t tx_state = 1;
bool first_transmit = true;
std::atomic<bool> asleep{true};

std::atomic<std::uint8_t> errors_a{0}, errors_b{0}, errors_checksum{0};
std::atomic<std::uint32_t> dropped{0};

void Store(std::uint8_t b) {
    rx_ring[rx_write] = b;
    rx_write = (rx_write + 1) % YBUS_RX_RING_SIZE;
    rx_used.fetch_add(1);
}

// Drops the frame being received: its stored bytes are given back.
void DropFrame() {
    const unsigned stored = (rx_write + YBUS_RX_RING_SIZE - rx_frame_start) % YBUS_RX_RING_SIZE;
    rx_write = rx_frame_start;
    rx_used.fetch_sub(stored);
    dropped.fetch_add(1);
}

void AssembleHigh(std::uint8_t b) { rx_word = static_cast<std::uint16_t>(b << 8); }
void AssembleLow(std::uint8_t b) {
    rx_word = static_cast<std::uint16_t>(rx_word | b);
    rx_checksum ^= rx_word;
}

void FrameEnd(SimWord status) {
    if (status == kGood) rx_good.fetch_add(1);
    if (!fiqueue_func_put(ybus_rx_frame_deliver, rx_deliver_size, status, 0, 0)) {
        // Nobody would ever skip it: the frame is given up at once.
        if (status == kGood) rx_good.fetch_sub(1);
        DropFrame();
    }
    Post(YBUS_MSG_FRAME_END);
    ybus_drv_init(YBUS_RX_INIT);
}

void RxByte(std::uint8_t b) {
    switch (rx_state) {
        case 1:
            rx_line_error = false;
            if (b != kFrameStart) return;
            // A frame needs at least its header's room; with less the byte is dropped.
            if (YBUS_RX_RING_SIZE - rx_used.load() < 8) {
                dropped.fetch_add(1);
                return;
            }
            Post(YBUS_MSG_FRAME_START);
            rx_frame_start = rx_write;
            rx_checksum = static_cast<std::uint16_t>(kFrameStart << 8);
            Store(b);
            rx_state = 2;
            return;
        case 2:
            rx_checksum = static_cast<std::uint16_t>((rx_checksum & 0xFF00) | b);
            Store(b);
            rx_state = 3;
            return;
        case 3:
            AssembleHigh(b);
            Store(b);
            rx_state = 4;
            return;
        case 4:
            AssembleLow(b);
            Store(b);
            rx_state = 5;
            if (b == kAckType) {
                rx_to_come = 4;
                rx_deliver_size = 8;
                rx_ack = true;
            }
            return;
        case 5:
            AssembleHigh(b);
            Store(static_cast<std::uint8_t>(b | 0x80));
            rx_state = 6;
            return;
        case 6: {
            AssembleLow(b);
            // The length goes in host order (low byte first) with the mark.
            const unsigned prev = (rx_write + YBUS_RX_RING_SIZE - 1) % YBUS_RX_RING_SIZE;
            const std::uint8_t high = rx_ring[prev];
            rx_ring[prev] = b;
            Store(high);
            rx_state = 7;
            rx_length = rx_word;
            if (rx_length > kMaxLength) rx_state = 8;
            if (rx_ack) {
                rx_ack = false;
            } else {
                rx_deliver_size = rx_length + (rx_length & 1) + kHeaderBytes;
                rx_to_come = rx_length + (rx_length & 1) + 2;
            }
            // A frame the ring cannot hold is read to its end and discarded.
            if (rx_state == 7 && rx_used.load() - kHeaderBytes + rx_deliver_size > YBUS_RX_RING_SIZE) rx_state = 8;
            if (rx_state == 8) DropFrame();
            return;
        }
        case 7:
            --rx_to_come;
            if (rx_to_come >= 2) {
                Store(b);
                if (rx_to_come & 1) {
                    AssembleHigh(b);
                } else {
                    AssembleLow(b);
                }
            } else if (rx_to_come == 1) {
                AssembleHigh(b);
            } else {
                rx_word = static_cast<std::uint16_t>(rx_word | b);
                SimWord status = kGood;
                if (rx_word != rx_checksum || rx_line_error) {
                    status = kBad;
                    if (!rx_line_error) errors_checksum.fetch_add(1);
                    rx_line_error = false;
                }
                FrameEnd(status);
            }
            return;
        case 8:
            // Discarding: nothing of the frame is kept.
            if (rx_to_come > 0) --rx_to_come;
            if (rx_to_come == 0) {
                Post(YBUS_MSG_FRAME_END);
                ybus_drv_init(YBUS_RX_INIT);
            }
            return;
        default: HOST_ASSERT(0 && "rx_state"); return;
    }
}

// ---- Transmit ring ----

void TxPut(std::uint16_t word) {
    tx_ring[tx_write] = static_cast<std::uint8_t>(word >> 8);
    tx_ring[tx_write + 1] = static_cast<std::uint8_t>(word);
    tx_write += 2;
    if (tx_write >= YBUS_TX_RING_SIZE) tx_write = 0;
    HOST_ASSERT(tx_write != tx_read.load());
}

std::uint16_t TxWordAt(unsigned at) {
    at %= YBUS_TX_RING_SIZE;
    return static_cast<std::uint16_t>(tx_ring[at] << 8 | tx_ring[at + 1]);
}

std::uint16_t TxTake() {
    const unsigned r = tx_read.load();
    const std::uint16_t w = TxWordAt(r);
    tx_read.store((r + 2) % YBUS_TX_RING_SIZE);
    --tx_words_left;
    return w;
}

unsigned FrameWords(unsigned at) {
    if ((TxWordAt(at + 2) & 0xFF) == kAckType) return 5;
    const unsigned length = TxWordAt(at + 4);
    return (length + (length & 1) + 8) / 2;
}

}  // namespace

void ybus_drv_rings_set(std::uint8_t* rx, std::uint8_t* tx) {
    rx_ring = rx;
    tx_ring = tx;
}

void ybus_drv_init(std::uint8_t reason) {
    HOST_ASSERT(reason == YBUS_RX_INIT || reason == YBUS_TX_INIT || reason == YBUS_RX_RESET_INIT ||
                reason == YBUS_TX_RESET_INIT);
    if (reason == YBUS_RX_INIT || reason == YBUS_RX_RESET_INIT) {
        rx_state = 1;
        rx_to_come = 0;
        rx_checksum = 0;
        rx_deliver_size = 0;
        rx_ack = false;
        rx_line_error = false;
        first_receive = true;
        if (reason == YBUS_RX_RESET_INIT) {
            rx_good.store(0);
            rx_used.store(0);
            rx_write = 0;
            rx_read.store(0);
        }
    } else {
        tx_state = 1;
        tx_words_left = 0;
        first_transmit = true;
        if (reason == YBUS_TX_RESET_INIT) {
            tx_frames.store(0);
            tx_write = 0;
            tx_read.store(0);
        }
    }
}

void ybus_uart_setup() {
    simulation_reg_write16(kLineStatus, 1);
    simulation_reg_write16(kLineControl, 10);
    if ((simulation_reg_read16(kControl[3]) & 6) == 6) {
        simulation_reg_write16(kControl[4], 2);
        simulation_reg_write16(kControl[3], 4);
    }
    simulation_reg_write16(kLineControl, 8);
    simulation_reg_write16(pup::PUPGENIOPSR1, 0x200);
    simulation_reg_write16(kControl[5], 0);
    simulation_reg_write16(kControl[6], static_cast<std::uint16_t>(simulation_reg_read16(kControl[6]) & ~1u));
    hw_kxp_bits_write(0xC0080, 1);
    hw_kxp_bits_write(0xC0080, 0);
    hw_kxp_bits_write(0xC0040, 0);
    hw_irq_clear(HW_YBUS_RX_SOURCE);
    hw_irq_clear(HW_YBUS_TX_SOURCE);
    hw_irq_clear(HW_YBUS_WAKE_SOURCE);
    uart_speed_set(0, 115200);
}

void ybus_wake_mode() {
    simulation_reg_write16(kClockSelect, 16);
    Mask(kMaskWake);
    Unmask(kMaskRx | kMaskTx);
}

void ybus_drv_start() {
    ybus_drv_init(YBUS_RX_RESET_INIT);
    ybus_drv_init(YBUS_TX_RESET_INIT);
    asleep.store(true);
    ybus_uart_setup();
    hw_fiq_handler_register(kWakeSlot, ybus_wake_isr, HW_YBUS_WAKE_SOURCE);
    hw_fiq_handler_register(kTxSlot, ybus_tx_isr, HW_YBUS_TX_SOURCE);
    hw_fiq_handler_register(kRxSlot, ybus_rx_isr, HW_YBUS_RX_SOURCE);
    Mask(kMaskRx | kMaskTx);
    simulation_reg_write16(kControl[2], 16);
    Unmask(kMaskWake);
}

void ybus_frame_write(std::uint8_t* frame) {
    HOST_ASSERT(frame[0] != 0 || frame[1] != 0);
    tx_state = 2;
    Mask(kMaskTx);
    const bool was_empty = tx_frames.load() == 0;
    const unsigned start = tx_write;
    std::uint16_t checksum = 0;
    auto put = [&checksum](std::uint16_t w) {
        checksum ^= w;
        TxPut(w);
    };
    put(static_cast<std::uint16_t>(frame[0] << 8 | frame[1]));
    put(static_cast<std::uint16_t>(frame[2] << 8 | frame[3]));
    const unsigned length = static_cast<unsigned>(frame[4] << 8 | frame[5]);
    HOST_ASSERT(length <= YBUS_MSG_DATA_LENGTH + YBUS_FOOTER_SIZE);
    put(static_cast<std::uint16_t>(length));
    for (unsigned i = 0; i < (length + (length & 1)) / 2; ++i) {
        put(static_cast<std::uint16_t>(frame[6 + 2 * i] << 8 | frame[7 + 2 * i]));
    }
    TxPut(checksum);
    kmf_block_free(frame);
    if (was_empty) {
        tx_words_left = FrameWords(start);
        std::uint8_t status = hw_ybus_status_get();
        for (int i = 0; i < 1000 && !(status & HW_YBUS_TX_READY); ++i) status = hw_ybus_status_get();
        HOST_ASSERT(status & HW_YBUS_TX_BUFF_EMPTY);
        if (asleep.load()) {
            hw_ybus_tx_byte_put(0x5555);
            asleep.store(false);
            ybus_wake_mode();
        } else {
            hw_ybus_tx_byte_put(TxTake());
        }
    }
    tx_frames.fetch_add(1);
    tx_state = 1;
    Unmask(kMaskTx);
}

bool ybus_tx_room(unsigned bytes) {
    Mask(kMaskTx);
    const unsigned read = tx_read.load();
    unsigned end = tx_write + (bytes & ~1u);
    if (tx_write >= read) end -= YBUS_TX_RING_SIZE;
    // An empty ring (pointers equal, no frame) has the whole ring.
    const bool room = static_cast<int>(end) < static_cast<int>(read) ||
                      (tx_frames.load() == 0 && (bytes & ~1u) < YBUS_TX_RING_SIZE);
    Unmask(kMaskTx);
    return room;
}

void ybus_tx_isr(int) {
    Acknowledge(kMaskTx);
    if (first_transmit) {
        Post(YBUS_MSG_ACTIVITY);
        first_transmit = false;
    }
    HOST_ASSERT(hw_ybus_status_get() & HW_YBUS_TX_BUFF_EMPTY);
    if (tx_frames.load() == 0) return;  // nothing in flight
    if (tx_words_left == 0) {
        const unsigned left = tx_frames.fetch_sub(1) - 1;
        if (left == 0 && ybus_tx_pending.exchange(false)) Post(YBUS_MSG_TX_EMPTY);
        if (left == 0) return;
        tx_words_left = FrameWords(tx_read.load());
    }
    hw_ybus_tx_byte_put(TxTake());
}

void ybus_rx_isr(int) {
    if (first_receive) {
        Post(YBUS_MSG_ACTIVITY);
        first_receive = false;
    }
    const std::uint8_t b = hw_ybus_rx_byte_get();
    Acknowledge(kMaskRx);
    const std::uint8_t status = hw_ybus_status_get();
    if (status & HW_YBUS_LINE_ERROR_A) {
        errors_a.fetch_add(1);
        rx_line_error = true;
    }
    if (status & HW_YBUS_LINE_ERROR_B) {
        errors_b.fetch_add(1);
        rx_line_error = true;
    }
    if (!rx_ring) return;
    RxByte(b);
}

void ybus_rx_frame_deliver(SimWord size_word, SimWord status, SimWord, SimWord) {
    const auto size = static_cast<unsigned>(size_word);
    const unsigned read = rx_read.load();
    auto skip = [&] {
        rx_read.store((read + size) % YBUS_RX_RING_SIZE);
        rx_used.fetch_sub(size);
    };
    if (status != kGood) {
        skip();
        return;
    }
    std::uint8_t* block = kmf_block_alloc(size, false);
    if (block) {
        for (unsigned i = 0; i < size; ++i) block[i] = rx_ring[(read + i) % YBUS_RX_RING_SIZE];
    }
    skip();
    rx_good.fetch_sub(1);
    if (block && !os_msg_send_no_wait(OS_TASK_ID_YBUS, reinterpret_cast<SimWord>(block))) kmf_block_free(block);
}

void ybus_drv_sleep(std::uint8_t reason) {
    HOST_ASSERT(reason == YBUS_NORMAL_SLEEP || reason == YBUS_DEACTIVATE_SLEEP);
    asleep.store(true);
    first_receive = true;
    first_transmit = true;
    if (reason == YBUS_NORMAL_SLEEP) {
        Mask(kMaskTx);
        Mask(kMaskRx);
        if (rx_state == 1 && tx_state == 1 && rx_good.load() == 0 && tx_frames.load() == 0) {
            hw_ybus_sleep(HW_YBUS_NORMAL_SLEEP);
            HOST_ASSERT(rx_write == rx_read.load());
            HOST_ASSERT(tx_write == tx_read.load());
        } else {
            Unmask(kMaskRx);
            Unmask(kMaskTx);
        }
        return;
    }
    hw_ybus_sleep(HW_YBUS_DEACTIVATE_SLEEP);
    hw_fiq_handler_register(kWakeSlot, nullptr, -1);
    hw_fiq_handler_register(kTxSlot, nullptr, -1);
    hw_fiq_handler_register(kRxSlot, nullptr, -1);
}

bool ybus_drv_idle() {
    return rx_state == 1 && tx_state == 1 && asleep.load() && rx_good.load() == 0 && tx_frames.load() == 0;
}

void ybus_wake_isr(int) {
    asleep.store(false);
    if (first_transmit) {
        Post(YBUS_MSG_ACTIVITY);
        first_transmit = false;
    }
    Acknowledge(kMaskWake);
    simulation_reg_write16(kClockSelect, 16);
    Mask(kMaskWake);
    Unmask(kMaskRx | kMaskTx);
}

ybus_drv_counters ybus_drv_counters_get() {
    return {errors_a.load(), errors_b.load(), errors_checksum.load(), dropped.load()};
}

void ybus_drv_counters_clear() {
    errors_a.store(0);
    errors_b.store(0);
    errors_checksum.store(0);
    dropped.store(0);
}
