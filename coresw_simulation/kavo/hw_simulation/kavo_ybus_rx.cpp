#include "kavo_ybus_rx.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "accif.h"
#include "ctsi.h"
#include "SimOS.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"

namespace {

constexpr std::uint16_t kWakeBit = 0x0004;  // source 21
constexpr std::uint16_t kRxBit = 0x0001;    // source 23
constexpr auto kValueWait = std::chrono::seconds(10);
constexpr auto kNudgeAfter = std::chrono::milliseconds(50);

constexpr std::uint16_t kFiqBacklog = 4;

std::mutex g_turn;
std::uint8_t g_buffer[YBUS_BUFFER_SIZE + 3];
unsigned g_number = 1;

}  // namespace

void kavo_ybus_rx_numbering_reset() {
    std::lock_guard<std::mutex> turn(g_turn);
    g_number = 1;
}

namespace {

// Raises the FIQ once fewer than a few raises wait in the FIQ line: the
// phone may serve several values in one dispatch, and each raise is one
// message to the line, which must never overflow.
bool RaiseFiq() {
    const auto deadline = std::chrono::steady_clock::now() + kValueWait;
    SimWord location;
    std::uint16_t length, priority, code, sender;
    std::uint32_t stamp;
    while (OSMboxPeek(FIQMailbox, kFiqBacklog, &location, &length, &stamp, &priority, &code, &sender) == SIM_OK) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    kavo_interrupt_raise(FIQInterruptHandle, 1);
    return true;
}

// Raises the wake-up source, then queues the bytes at the receiver, which
// presents them one value at a time as the phone takes them; returns once
// every byte has been presented. While the wake-up bit is still pending from
// an earlier frame (the awake phone masks it), no further FIQ is raised for
// it: a raise per frame would pile up in the FIQ line faster than the phone
// takes them. The receiver hands the phone a whole frame within one fast-
// interrupt dispatch, so a loaded host cannot stretch a frame past the
// phone's stuck-frame timer. The FIQ is raised again when the phone has
// taken nothing for a while (a dispatch that ran while the receive source
// was masked); the frame is given up when it has taken nothing for 10 s.
bool Feed(const std::uint8_t* bytes, unsigned n) {
    if (!(asic_cell_get(CTSIIIDR2) & kWakeBit)) {
        asic_cell_set_bits(CTSIIIDR2, kWakeBit);
        if (!RaiseFiq()) return false;
    }
    bool presented = false;
    if (!accif_ybus_rx_queue(bytes, n, &presented)) {
        std::fprintf(stderr, "ybus injection: %u bytes do not fit the receiver's line; frame given up\n", n);
        return false;
    }
    if (presented && !RaiseFiq()) {
        accif_ybus_rx_drop();
        return false;
    }
    auto last = std::chrono::steady_clock::now();
    auto nudged = last;
    unsigned waiting = accif_ybus_rx_waiting();
    while (waiting > 0) {
        std::this_thread::yield();
        const auto now = std::chrono::steady_clock::now();
        const unsigned left = accif_ybus_rx_waiting();
        if (left < waiting) {
            waiting = left;
            last = nudged = now;
            continue;
        }
        if (now - last > kValueWait) {
            accif_ybus_rx_drop();
            std::fprintf(stderr, "ybus injection: the phone took no byte for 10 s; frame given up\n");
            return false;
        }
        if (now - nudged > kNudgeAfter && (asic_cell_get(CTSIIIDR2) & kRxBit)) {
            if (!RaiseFiq()) {
                accif_ybus_rx_drop();
                return false;
            }
            nudged = now;
        }
    }
    return true;
}

}  // namespace

bool kavo_ybus_rx_bytes(const std::uint8_t* bytes, unsigned n) {
    std::lock_guard<std::mutex> turn(g_turn);
    return Feed(bytes, n);
}

bool kavo_ybus_rx_deliver(std::uint32_t, std::uint8_t* frame) {
    std::lock_guard<std::mutex> turn(g_turn);
    const unsigned n = static_cast<unsigned>(frame[4] << 8 | frame[5]);
    if (n > KAVO_YBUS_MAX_PAYLOAD) {
        std::fprintf(stderr, "ybus injection: payload of %u bytes refused (at most %u)\n", n, KAVO_YBUS_MAX_PAYLOAD);
        return false;
    }
    frame[0] = 0x1E;
    frame[6 + n] = 0x01;
    frame[7 + n] = static_cast<std::uint8_t>(0xC0 + g_number % 8);
    ++g_number;
    const unsigned length = n + 2;
    frame[4] = static_cast<std::uint8_t>(length >> 8);
    frame[5] = static_cast<std::uint8_t>(length);
    unsigned size = length + 6;
    std::copy(frame, frame + size, g_buffer);
    std::uint16_t sum = 0;
    for (unsigned i = 0; i < size; ++i) sum ^= static_cast<std::uint16_t>(i % 2 == 0 ? g_buffer[i] << 8 : g_buffer[i]);
    if (length & 1) g_buffer[size++] = 0;
    g_buffer[size] = static_cast<std::uint8_t>(sum >> 8);
    g_buffer[size + 1] = static_cast<std::uint8_t>(sum);
    return Feed(g_buffer, size + 2);
}
