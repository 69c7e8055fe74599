#include "sim_drv.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "os.h"
#include "os_mem.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_simulator_if.h"

const sim_drv_event sim_drv_sent_event = {0, 0, 0, SIM_DRV_EV_SENT, {0}};

namespace {

constexpr std::uint8_t kTransmitData = 1;
constexpr std::uint8_t kTransmitControl = 3;
constexpr std::uint8_t kControlReset = 1;
constexpr std::uint8_t kNoFurtherGroup = 255;
constexpr std::size_t kBlockHead = 3;  // 16-bit count, kind

struct Driver {
    std::uint8_t state = SIM_DRV_IDLE;
    std::uint16_t waiting_time = 0;
    bool atr_mode = false;
    std::uint16_t expected = 0;
    std::uint16_t received = 0;
    std::uint8_t mode = SIM_DRV_MODE_RAW;
    std::uint8_t answer_class = 0;
    std::uint8_t rx[SIM_DRV_RX_MAX] = {};
    // Answer to reset: bytes still due, interface bytes left in the current
    // group (255: no further group), check byte due.
    std::uint8_t atr_due = 2;
    std::uint8_t atr_left = 1;
    std::uint8_t atr_check = 0;
    // {16-bit count, kind, bytes}: what goes to the card.
    std::uint8_t transmit[kBlockHead + 255] = {};
    const std::uint8_t* send_record = nullptr;  // the caller's {count, bytes}
    std::uint8_t send_position = 0;
    // {16-bit count, kind, bytes}: the last block of card bytes.
    std::uint8_t input[kBlockHead + SIM_DRV_INPUT_MAX] = {};
};

Driver g_drv;
sim_drv_transmit_fn g_transmit = nullptr;
sim_drv_event_fn g_event_sink = nullptr;

void EventSend(const sim_drv_event* event) {
    if (g_event_sink) return g_event_sink(const_cast<sim_drv_event*>(event));
    if (!os_fastmsg_send_no_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(event)) && event != &sim_drv_sent_event)
        os_block_dealloc(const_cast<sim_drv_event*>(event));
}

void Dropped(const char* what) {
    char line[120];
    std::snprintf(line, sizeof line, "SIM driver: %s dropped", what);
    SimTraceWriteFolded("sim driver input", line);
}

void Transmit(const std::uint8_t* record, std::uint32_t length) {
    if (g_transmit) {
        g_transmit(record, length);
    } else {
        sim_card_transmit(record, length);
    }
}

void Post(std::uint8_t kind) {
    const std::uint16_t count = g_drv.received;
    auto* event = static_cast<std::uint8_t*>(os_block_alloc(count + SIM_DRV_EVENT_HEAD));
    if (!event) return;
    event[0] = 0;
    std::memcpy(event + 2, &count, sizeof count);
    event[4] = kind;
    std::memcpy(event + SIM_DRV_EVENT_HEAD, g_drv.rx, count);
    EventSend(reinterpret_cast<sim_drv_event*>(event));
}

// The bytes of the caller's record from the send position on go to the card.
void TransmitRest() {
    Driver& d = g_drv;
    const std::uint8_t count = d.send_record[0];
    const std::uint16_t n = static_cast<std::uint16_t>(count - d.send_position);
    std::memcpy(d.transmit, &n, sizeof n);
    d.transmit[2] = kTransmitData;
    std::memcpy(d.transmit + kBlockHead, d.send_record + 1 + d.send_position, n);
    d.send_position = count;
    EventSend(&sim_drv_sent_event);
    Transmit(d.transmit, n + kBlockHead);
    d.state = SIM_DRV_WAITING;
    os_timer_start(SIM_LWL_TIMER, d.waiting_time);
}

// Follows the answer to reset's structure: T0 and each TDi announce the
// interface bytes of their group and whether a TD follows.
void AtrByte(std::uint8_t b) {
    Driver& d = g_drv;
    if (d.atr_due > 0) --d.atr_due;
    const bool announces = d.atr_left == 0;
    if (d.atr_left != kNoFurtherGroup && d.atr_left > 0) --d.atr_left;
    if (announces) {
        if (d.received == 1) {
            d.atr_due = b & 0x0F;  // T0: the historical bytes
        } else if ((b & 0x0F) != 0) {
            d.atr_check = 1;  // a protocol other than T=0: TCK ends the answer
        }
        const std::uint8_t group =
            static_cast<std::uint8_t>(((b >> 4) & 1) + ((b >> 5) & 1) + ((b >> 6) & 1));
        d.atr_left = group;
        d.atr_due = static_cast<std::uint8_t>(d.atr_due + group);
        if (b & 0x80) {
            ++d.atr_due;
        } else {
            d.atr_left = kNoFurtherGroup;
            d.atr_due = static_cast<std::uint8_t>(d.atr_due + d.atr_check);
        }
    }
    os_timer_start(SIM_LWL_TIMER, SIM_DRV_ATR_TICKS);
}

void Append(std::uint8_t b) {
    g_drv.rx[g_drv.received++] = b;
    --g_drv.expected;
}

}  // namespace

void sim_drv_idle() { g_drv.state = SIM_DRV_IDLE; }

void sim_drv_counters_reset() {
    g_drv.atr_check = 0;
    g_drv.atr_left = 1;
    g_drv.atr_due = 2;
    g_drv.state = SIM_DRV_DELIVERED;
}

int sim_drv_atr_start() {
    Driver& d = g_drv;
    const std::uint16_t one = 1;
    std::memcpy(d.transmit, &one, sizeof one);
    d.transmit[2] = kTransmitControl;
    d.transmit[3] = kControlReset;
    d.atr_mode = true;
    d.expected = SIM_DRV_ATR_MAX;
    d.received = 0;
    d.mode = SIM_DRV_MODE_RAW;
    // A card that stays silent ends the wait as a time-out, as a silent
    // byte of the answer does.
    os_timer_start(SIM_LWL_TIMER, SIM_DRV_ATR_TICKS);
    Transmit(d.transmit, kBlockHead + 1);
    return 1;
}

int sim_drv_send(const std::uint8_t* record, std::uint16_t expected, std::uint8_t mode) {
    if (!record || record[0] == 0 || expected == 0 || expected > SIM_DRV_RX_MAX ||
        (mode != SIM_DRV_MODE_RAW && mode != SIM_DRV_MODE_T0))
        return 0;
    Driver& d = g_drv;
    d.expected = expected;
    d.received = 0;
    d.mode = mode;
    d.atr_mode = false;
    d.send_record = record;
    d.send_position = 0;
    d.state = SIM_DRV_SENDING;
    os_timer_start(SIM_LWL_TIMER, d.waiting_time);
    TransmitRest();
    d.send_record = nullptr;
    return 1;
}

void sim_drv_wwt_set(std::uint16_t value) {
    if (value == 0) return;
    const std::uint32_t ticks = 16u * value;
    g_drv.waiting_time = static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks);
}

std::uint8_t sim_drv_state() { return g_drv.state; }

std::uint32_t sim_drv_receive(const std::uint8_t* block, std::uint32_t length) {
    if (!block || length < kBlockHead) return 0;
    std::uint16_t count;
    std::memcpy(&count, block, sizeof count);
    if (count > length - kBlockHead) {
        Dropped("a block shorter than its count");
        count = static_cast<std::uint16_t>(length - kBlockHead);
    }
    if (count > SIM_DRV_INPUT_MAX) {
        Dropped("the bytes past the input block");
        count = SIM_DRV_INPUT_MAX;
    }
    Driver& d = g_drv;
    std::memcpy(d.input, &count, sizeof count);
    d.input[2] = block[2];
    std::memcpy(d.input + kBlockHead, block + kBlockHead, count);
    sim_card_rx_set(d.input, static_cast<std::uint16_t>(count + kBlockHead));
    sim_card_captured(SIM_DIRECTION_TO_PHONE, d.input[2], d.input + kBlockHead, count);
    for (std::uint16_t i = 0; i < count; ++i) sim_drv_rx_byte(d.input[kBlockHead + i]);
    return count;
}

void sim_drv_rx_byte(std::uint8_t b) {
    Driver& d = g_drv;
    // No answer is being collected (the last one is complete, or nothing
    // was asked for): the byte has no place.
    if (d.expected == 0 || d.received >= SIM_DRV_RX_MAX) {
        Dropped("a card byte outside an answer");
        return;
    }
    if (d.atr_mode) AtrByte(b);
    if (d.mode == SIM_DRV_MODE_RAW || d.received > 0) {
        Append(b);
    } else if (b == 0x60) {
        os_timer_start(SIM_LWL_TIMER, d.waiting_time);  // NULL: the card asks for more time
    } else if ((b & 0xF0) == 0x60 || (b & 0xF0) == 0x90) {
        d.answer_class = SIM_DRV_EV_STATUS;
        Append(b);
        d.expected = 1;  // only SW2 follows
    } else if (b != 0) {
        d.answer_class = SIM_DRV_EV_PROCEDURE;
        Append(b);
    }
    if (d.expected > 0 && d.atr_due > 0) return;
    os_timer_stop(SIM_LWL_TIMER);
    std::uint8_t kind;
    if (d.atr_mode) {
        kind = SIM_DRV_EV_ATR;
        d.atr_mode = false;
        d.atr_due = 2;
    } else {
        kind = d.mode == SIM_DRV_MODE_RAW ? SIM_DRV_EV_RAW : d.answer_class;
    }
    // Bytes that come after a complete answer belong to no answer.
    d.expected = 0;
    Post(kind);
    d.state = SIM_DRV_DELIVERED;
}

void sim_drv_transmit_use(sim_drv_transmit_fn fn) { g_transmit = fn; }

void sim_drv_event_sink_use(sim_drv_event_fn fn) { g_event_sink = fn; }

void sim_drv_reset_for_test() { g_drv = Driver{}; }

std::uint16_t sim_drv_waiting_time() { return g_drv.waiting_time; }
