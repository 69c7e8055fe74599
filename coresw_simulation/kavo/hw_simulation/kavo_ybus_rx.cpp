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

constexpr std::uint16_t kFiqBacklog = 4;

std::mutex g_turn;
std::uint8_t g_buffer[YBUS_BUFFER_SIZE + 3];
unsigned g_number = 1;

// Waits until the phone has taken the previous value; false after 10 s.
bool PhoneTookValue() {
    const auto deadline = std::chrono::steady_clock::now() + kValueWait;
    while (asic_cell_get(CTSIIIDR2) & kRxBit) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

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

// Raises the wake-up source, then hands the bytes over one value per FIQ.
// While the wake-up bit is still pending from an earlier frame (the awake
// phone masks it), no further FIQ is raised for it: a raise per frame would
// pile up in the FIQ line faster than the phone takes them.
bool Feed(const std::uint8_t* bytes, unsigned n) {
    if (!(asic_cell_get(CTSIIIDR2) & kWakeBit)) {
        asic_cell_set_bits(CTSIIIDR2, kWakeBit);
        if (!RaiseFiq()) return false;
    }
    for (unsigned at = 0; at < n;) {
        if (!PhoneTookValue()) {
            std::fprintf(stderr, "ybus injection: the phone took no byte for 10 s; frame given up\n");
            return false;
        }
        std::uint16_t value = static_cast<std::uint16_t>(bytes[at++] << 8);
        if (!(asic_cell_get(accif::ACCIFFSSR) & accif::ACCIF_FSSR_RX_ONE_BYTE) && at < n) {
            value = static_cast<std::uint16_t>(value | bytes[at++]);
        }
        asic_cell_put(accif::ACCIFFRXR, value);
        asic_cell_set_bits(CTSIIIDR2, kRxBit);
        if (!RaiseFiq()) return false;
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
