// The simulated real-time clock.
#include "kavo_rtc.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "hw_kxp.h"
#include "SimOS.h"
#include "host/fatal.h"
#include "os.h"
#include "os_mem.h"
#include "time_lib.h"
#include "time_srv.h"
#include "zn.h"

namespace {

constexpr std::uint32_t kSecondsPerDay = 86400;

std::atomic<std::int32_t> g_seconds{0};
std::atomic<std::uint8_t> g_alarm_hours{0};
std::atomic<std::uint8_t> g_alarm_minutes{0};
std::atomic<std::uint8_t> g_alarm_enabled{0};
std::atomic<std::uint8_t> g_mask{0};
std::atomic<std::uint8_t> g_enabled{0};
std::atomic<bool> g_held{false};
std::atomic<SimHandle> g_display_port{0};
std::atomic<KavoRtcDisplayObserver> g_display_observer{nullptr};

// The interrupt's link message: media 0, receiver device 0, sender device 0,
// resource 0x19, length 4 (little-endian), receiver object 0 (the resource's
// server), sender object 0, transaction id 1, message id.
using RtcMessage = std::array<std::uint8_t, 10>;
constexpr RtcMessage RtcMessageOf(std::uint8_t id) { return {0, 0, 0, RTC_RESOURCE, 4, 0, 0, 0, 1, id}; }
constexpr RtcMessage kSecondMessage = RtcMessageOf(RTC_MSG_SECOND);
constexpr RtcMessage kMinuteMessage = RtcMessageOf(RTC_MSG_MINUTE);
constexpr RtcMessage kDayMessage = RtcMessageOf(RTC_MSG_DAY);
constexpr RtcMessage kAlarmMessage = RtcMessageOf(RTC_MSG_ALARM);

std::uint32_t KxpField(std::uint8_t reg, std::uint16_t mask) { return static_cast<std::uint32_t>(reg) << 16 | mask; }

void RaiseEvent(std::uint16_t bit, const RtcMessage& message) {
    hw_kxp_bits_write(KxpField(RTC_KXP_REG_EVENT, bit), 1);
    hw_kxp_bits_write(KxpField(RTC_KXP_REG_LATCH, bit), 1);
    // The router copies a message that is not a phone memory block before it
    // touches it; the constant record itself stays as it is.
    RtcMessage copy = message;
    zn_send(copy.data());
    hw_kxp_bits_write(KxpField(RTC_KXP_REG_EVENT, bit), 0);
}

}  // namespace

// ---- Calls of the time server ----

std::int32_t kavo_rtc_seconds_get() { return g_seconds.load(std::memory_order_relaxed); }

int kavo_rtc_seconds_set(std::int32_t seconds) {
    g_seconds.store(seconds, std::memory_order_relaxed);
    return 1;
}

std::uint32_t kavo_rtc_alarm_get() {
    return g_alarm_hours.load(std::memory_order_relaxed) * 3600u + g_alarm_minutes.load(std::memory_order_relaxed) * 60u;
}

int kavo_rtc_alarm_set(std::int32_t seconds) {
    if (seconds == RTC_ALARM_OFF) {
        g_alarm_enabled.store(0, std::memory_order_relaxed);
        return 1;
    }
    g_alarm_enabled.store(1, std::memory_order_relaxed);
    const std::int32_t rest = seconds % static_cast<std::int32_t>(kSecondsPerDay);
    const std::int32_t hours = rest / 3600;
    const std::int32_t minutes = (rest - hours * 3600) / 60;
    g_alarm_hours.store(static_cast<std::uint8_t>(hours), std::memory_order_relaxed);
    g_alarm_minutes.store(static_cast<std::uint8_t>(minutes), std::memory_order_relaxed);
    return 1;
}

std::uint8_t kavo_rtc_mask_get() { return g_mask.load(std::memory_order_relaxed); }

std::uint8_t kavo_rtc_mask_set(std::uint8_t mask) {
    g_mask.store(mask, std::memory_order_relaxed);
    return mask;
}

void kavo_rtc_enable() { g_enabled.store(1, std::memory_order_relaxed); }
void kavo_rtc_disable() { g_enabled.store(0, std::memory_order_relaxed); }

int kavo_rtc_setting_write(std::uint32_t) { return 1; }
bool kavo_rtc_flag_read() { return false; }
bool kavo_rtc_ready_read() { return true; }
void kavo_rtc_events_clear(std::uint8_t) {}

void kavo_rtc_pending_clear() {
    // The whole days leave the counter, so that a reader that has added them
    // to its date does not add them again.
    const auto counter = static_cast<std::uint32_t>(kavo_rtc_seconds_get());
    kavo_rtc_seconds_set(static_cast<std::int32_t>(counter % kSecondsPerDay));
    time_srv_state_flags = static_cast<std::uint8_t>(time_srv_state_flags & ~0x01u);
}

// ---- The clock ----

void kavo_rtc_second_event() { RaiseEvent(RTC_EVENT_SECOND, kSecondMessage); }
void kavo_rtc_minute_event() { RaiseEvent(RTC_EVENT_MINUTE, kMinuteMessage); }
void kavo_rtc_day_event() { RaiseEvent(RTC_EVENT_DAY, kDayMessage); }
void kavo_rtc_alarm_event() { RaiseEvent(RTC_EVENT_ALARM, kAlarmMessage); }

void kavo_rtc_tick() {
    // The counter wraps like the chip's register instead of overflowing.
    const auto counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(kavo_rtc_seconds_get()) + 1u);
    kavo_rtc_seconds_set(counter);
    kavo_rtc_second_event();
    kavo_rtc_time_show("The time is now",
                       static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(time_srv_base_seconds()));
    if (counter % 60 == 0) kavo_rtc_minute_event();
    if (counter % static_cast<std::int32_t>(kSecondsPerDay) == 0) kavo_rtc_day_event();
    if (g_alarm_enabled.load(std::memory_order_relaxed) == 1 &&
        static_cast<std::uint32_t>(counter) % kSecondsPerDay == kavo_rtc_alarm_get()) {
        // The alarm holds a time of day; the counter may already hold whole
        // days (midnight is 86400 until the days are dropped).
        kavo_rtc_alarm_event();
    }
}

void kavo_rtc_task() {
    for (;;) {
        os_timer_start(RTC_TIMER, RTC_TICKS_PER_SECOND);
        (void)os_msg_receive();
        if (!kavo_rtc_held()) kavo_rtc_tick();
    }
}

void kavo_rtc_time_show(const char* label, std::uint32_t seconds) {
    time_of_day time{};
    time_date date{};
    time_secs_to_date_time(seconds, &time, &date);
    const std::size_t size = std::strlen(label) + 50;
    auto* text = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(size)));
    if (!text) return;
    std::snprintf(text, size, "%s: %04d-%02d-%02d %02d:%02d:%02d", label, date.year, date.month, date.day,
                  time.hours, time.minutes, time.seconds);
    const SimHandle port = g_display_port.load(std::memory_order_acquire);
    if (port != 0) {
        const auto length = static_cast<std::uint32_t>(std::strlen(text));
        HWOutput(port, length, text);
        if (KavoRtcDisplayObserver observer = g_display_observer.load(std::memory_order_acquire)) {
            observer(text, length);
        }
    }
    os_block_dealloc(text);
}

void kavo_rtc_display_port_init() {
    SimHandle port = 0;
    const SimResult rc = HWCreate("COMMON_TIME_DISPLAY", "TestFunctionKeys", KAVO_HW_DIRECTION_INPUT, 8, 0,
                                  KAVO_HW_NOT_BUFFERED, 0, nullptr, &port);
    HOST_ASSERT(rc == SIM_OK);
    g_display_port.store(port, std::memory_order_release);
}

// ---- Test seams ----

void kavo_rtc_hold(bool on) { g_held.store(on, std::memory_order_release); }
bool kavo_rtc_held() { return g_held.load(std::memory_order_acquire); }
bool kavo_rtc_alarm_on() { return g_alarm_enabled.load(std::memory_order_relaxed) == 1; }
std::uint8_t kavo_rtc_enable_flag_get() { return g_enabled.load(std::memory_order_relaxed); }
SimHandle kavo_rtc_display_port_get() { return g_display_port.load(std::memory_order_acquire); }
void kavo_rtc_display_observer_set(KavoRtcDisplayObserver observer) {
    g_display_observer.store(observer, std::memory_order_release);
}
