#include "AccessoryDriver.h"

#include <atomic>
#include <mutex>

#include "hw_kxp.h"
#include "rs232_drv.h"

namespace {
std::mutex g_lock;
std::vector<AccEventSeen> g_events;
std::atomic<unsigned long> g_polls{0};
std::atomic<unsigned long> g_interrupts{0};

constexpr std::uint8_t kInterruptSlot = 8;
constexpr std::uint32_t kInterruptBit = hw_kxp_field(21, 0x2000);
constexpr std::uint32_t kInterruptMask = hw_kxp_field(22, 0x2000);

void AccessoryInterrupt() {
    hw_kxp_bits_write(kInterruptMask, 1);
    hw_kxp_bits_write(kInterruptBit, 1);
    g_interrupts.fetch_add(1);
    if (void (*hook)() = rs232_accessory_callback_get()) hook();
    hw_kxp_bits_write(kInterruptMask, 0);
}

void Record(std::uint8_t kind, const void* block) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.push_back({kind, block});
}
}  // namespace

void acc_hook_poll() { g_polls.fetch_add(1); }

void acc_interrupt_install() {
    hw_kxp_bits_write(kInterruptMask, 1);
    hw_kxp_handler_register(kInterruptSlot, AccessoryInterrupt, kInterruptBit);
    hw_kxp_bits_write(kInterruptBit, 1);
    hw_kxp_bits_write(kInterruptMask, 0);
}

unsigned long acc_interrupt_count() { return g_interrupts.load(); }
void acc_thwk_event_2(void* block) { Record(2, block); }
void acc_thwk_event_3(void* block) { Record(3, block); }
void acc_thwk_event_4(void* block) { Record(4, block); }
void acc_thwk_event_5(void* block) { Record(5, block); }

std::vector<AccEventSeen> acc_events_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_events;
}

unsigned long acc_hook_poll_count() { return g_polls.load(); }

void acc_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.clear();
    g_polls.store(0);
}
