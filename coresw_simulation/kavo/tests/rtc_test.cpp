// The simulated real-time clock: its calls, its seconds with the events they
// raise (register bits and messages to the time server's resource), the
// display text, and RTC_TASK itself reaching a time-server object in
// another task.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "time_srv.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "kavo_kxp.h"
#include "kavo_rtc.h"
#include "kernel_harness.h"

namespace {

// ---- Calls without a running phone ----

TEST(RtcCalls, AlarmKeepsTheTimeOfDayInWholeMinutes) {
    const struct {
        std::int32_t value;
        std::uint32_t alarm;
    } cases[] = {
        {86400 + 3600 + 60 + 1, 3660},  // one day, hour, minute and second
        {0, 0},
        {59, 0},
        {86399, 23 * 3600 + 59 * 60},
        {3 * 86400 + 7 * 3600 + 30 * 60, 7 * 3600 + 30 * 60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kavo_rtc_alarm_set(c.value), 1);
        EXPECT_EQ(kavo_rtc_alarm_get(), c.alarm) << "value " << c.value;
    }
    // Switching the alarm off keeps its time.
    kavo_rtc_alarm_set(9 * 3600 + 15 * 60);
    EXPECT_EQ(kavo_rtc_alarm_set(RTC_ALARM_OFF), 1);
    EXPECT_EQ(kavo_rtc_alarm_get(), 9u * 3600 + 15 * 60);
}

TEST(RtcCalls, StatusCallsAndTheTimeServersPendingFlag) {
    EXPECT_EQ(kavo_rtc_seconds_set(-5), 1);
    EXPECT_EQ(kavo_rtc_seconds_get(), -5);
    kavo_rtc_seconds_set(0);
    EXPECT_EQ(kavo_rtc_setting_write(0x1234), 1);
    EXPECT_FALSE(kavo_rtc_flag_read());
    EXPECT_TRUE(kavo_rtc_ready_read());
    kavo_rtc_enable();
    EXPECT_EQ(kavo_rtc_enable_flag_get(), 1);
    kavo_rtc_disable();
    EXPECT_EQ(kavo_rtc_enable_flag_get(), 0);
    EXPECT_EQ(kavo_rtc_mask_set(0x0B), 0x0B);
    EXPECT_EQ(kavo_rtc_mask_get(), 0x0B);
    kavo_rtc_mask_set(0);
    // Dropping the days: only bit 0 of the time server's state flags is
    // cleared, and the counter keeps the seconds of its day.
    time_srv_state_flags = 0x83;
    kavo_rtc_events_clear(15);
    EXPECT_EQ(time_srv_state_flags, 0x83);
    kavo_rtc_seconds_set(2 * 86400 + 5);
    kavo_rtc_pending_clear();
    EXPECT_EQ(time_srv_state_flags, 0x82);
    EXPECT_EQ(kavo_rtc_seconds_get(), 5);
    kavo_rtc_pending_clear();
    EXPECT_EQ(kavo_rtc_seconds_get(), 5);
    kavo_rtc_seconds_set(0);
    time_srv_state_flags = 0;
}

// ---- On a running phone ----

// ---- A sink for the clock's messages on resource 0x19 ----
//
// Counts the clock's interrupt messages (0x21..0x24) in the order received
// and hands each id to an optional hook on its task.
constexpr std::uint16_t kSinkObject = 0x1D;
constexpr std::uint8_t kFirst = RTC_MSG_SECOND, kLast = RTC_MSG_ALARM;
std::array<std::atomic<unsigned>, kLast - kFirst + 1> sink_counts{};
std::atomic<void (*)(std::uint8_t)> sink_hook{nullptr};
std::mutex sink_lock;
std::vector<std::uint8_t> sink_log_ids;

struct ClockSink {
    ConnLayer cl;
};
extern const OocClass ClockSink_Class;

OocWord SinkMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    const auto resource = static_cast<std::uint8_t>(a3 >> 8);
    const auto id = static_cast<std::uint8_t>(a3);
    if (resource != RTC_RESOURCE || id < kFirst || id > kLast) return 0;
    sink_counts[id - kFirst].fetch_add(1);
    {
        std::lock_guard<std::mutex> g(sink_lock);
        sink_log_ids.push_back(id);
    }
    if (auto hook = sink_hook.load()) hook(id);
    return 0;
}
OocWord SinkConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ClockSink_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    return ooc_ptr(o);
}
const OocEvent kSinkEvents[] = {{OOC_CONSTRUCT, SinkConstruct}, {CL_MESSAGE_IN, SinkMessageIn}, {0, nullptr}};
const OocClass ClockSink_Class = {&ClockSink_Class, &ConnLayer_Class, kSinkEvents, 2, sizeof(ClockSink), "ClockSink"};

void sink_create(std::uint16_t object) {
    void* server = ooc_new(&ClockSink_Class, nullptr, object, RTC_RESOURCE);
    if (server && CM_ComMgr_Record(server)) CM_ComMgr_SetReady(server);
}
unsigned sink_count(std::uint8_t id) { return sink_counts[id - kFirst].load(); }
std::vector<std::uint8_t> sink_log() {
    std::lock_guard<std::mutex> g(sink_lock);
    return sink_log_ids;
}
void sink_clear() {
    for (auto& c : sink_counts) c.store(0);
    std::lock_guard<std::mutex> g(sink_lock);
    sink_log_ids.clear();
}

constexpr os_task_id kServerTask = 17;  // CORE_HI_TASK: the stand-in's route
constexpr std::uint8_t kServerCm = 0x0E;  // its comm-manager object

CM_ComMgrDyn server_dyn;
CM_ComMgrRecord server_recs[4];
const CM_StartEntry kServerStart[] = {{kSinkObject, 0, sink_create}, {0, 0, nullptr}};
const CM_ComMgrInstance kServerInst = {&server_dyn, server_recs, kServerStart, nullptr, "CM_CORE_HI", 4, 0, kServerCm};
const CM_TaskLoopConfig kServerLoop = {&kServerInst, nullptr, 0, nullptr, nullptr, nullptr};

// Runs before the clock's task: the link layer, and the stand-in time server
// created and made ready as the group activation would.
void (*server_ready)() = nullptr;

void ServerTask() {
    zn_init();
    CM_TaskLoop_Init(kServerLoop);
    sink_create(kSinkObject);
    void* server = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, kSinkObject));
    EXPECT_NE(server, nullptr);
    if (server) CM_ComMgr_SetReady(server);
    if (server_ready) server_ready();
    for (;;) CM_TaskLoop_Handle(kServerLoop, os_msg_receive());
}

// The energy-management ASIC's control-bus writes, as the simulated ASIC
// sees them.
struct BusWrite {
    std::uint8_t address;
    std::uint16_t data;
};
std::mutex bus_lock;
std::vector<BusWrite> bus_writes;

void OnBus(std::uint8_t address, std::uint16_t data, bool read) {
    if (read) return;
    std::lock_guard<std::mutex> lock(bus_lock);
    bus_writes.push_back({address, data});
}

std::vector<BusWrite> BusWrites() {
    std::lock_guard<std::mutex> lock(bus_lock);
    return bus_writes;
}

void BusClear() {
    std::lock_guard<std::mutex> lock(bus_lock);
    bus_writes.clear();
}

// The event bits latched in register 0x15 (each write carries the bit
// alone), in order.
std::vector<std::uint16_t> Latched() {
    std::vector<std::uint16_t> masks;
    for (const BusWrite& w : BusWrites()) {
        if (w.address == RTC_KXP_REG_LATCH) masks.push_back(w.data);
    }
    return masks;
}

void Reset() {
    kavo_rtc_alarm_set(RTC_ALARM_OFF);
    kavo_rtc_mask_set(0);
    time_srv_time_flags = 0;
    time_srv_clock_record = TimeClockRecord{};
    kavo_rtc_seconds_set(0);
    kavo_cbus_observer_set(OnBus);
    BusClear();
    sink_clear();
}

// The server task is the more urgent one: each message is handled before the
// clock's send returns.
void TickDriver() {
    Reset();

    // 60 seconds from 0: the minute comes once, with the 60th second.
    for (int i = 0; i < 60; ++i) kavo_rtc_tick();
    EXPECT_EQ(kavo_rtc_seconds_get(), 60);
    std::vector<std::uint16_t> latched = Latched();
    ASSERT_EQ(latched.size(), 61u);
    for (std::size_t i = 0; i < 60; ++i) EXPECT_EQ(latched[i], RTC_EVENT_SECOND) << "latch " << i;
    EXPECT_EQ(latched[60], RTC_EVENT_MINUTE);
    EXPECT_EQ(sink_count(RTC_MSG_SECOND), 60u);
    EXPECT_EQ(sink_count(RTC_MSG_MINUTE), 1u);
    const std::vector<std::uint8_t> log = sink_log();
    ASSERT_EQ(log.size(), 61u);
    EXPECT_EQ(log[59], RTC_MSG_SECOND);
    EXPECT_EQ(log[60], RTC_MSG_MINUTE);

    // One event's register steps: raise (register 0x16 keeps its other
    // bits), latch, send, lower.
    const std::vector<BusWrite> writes = BusWrites();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[0].address, 0x16);
    EXPECT_EQ(writes[0].data, 0x0001);
    EXPECT_EQ(writes[1].address, 0x15);
    EXPECT_EQ(writes[1].data, 0x0001);
    EXPECT_EQ(writes[2].address, 0x16);
    EXPECT_EQ(writes[2].data, 0x0000);

    // One second from a given counter, alarm and mask: the messages the time
    // server gets. An alarm always falls on a whole minute.
    constexpr std::int32_t kAlarm = 2 * 86400 + 3600 + 2 * 60 + 5;  // time of day 3720
    kavo_rtc_alarm_set(kAlarm);
    const struct {
        const char* name;
        std::int32_t counter;
        std::int32_t alarm;  // RTC_ALARM_OFF: off
        std::uint8_t mask;
        std::vector<std::uint8_t> messages;
    } cases[] = {
        {"midnight", 86399, RTC_ALARM_OFF, 0, {RTC_MSG_SECOND, RTC_MSG_MINUTE, RTC_MSG_DAY}},
        {"alarm", 3719, kAlarm, 0, {RTC_MSG_SECOND, RTC_MSG_MINUTE, RTC_MSG_ALARM}},
        {"alarm switched off", 3719, RTC_ALARM_OFF, 0, {RTC_MSG_SECOND, RTC_MSG_MINUTE}},
        {"second before the alarm", 3718, kAlarm, 0, {RTC_MSG_SECOND}},
        {"mask stops nothing", 59, RTC_ALARM_OFF, 0x0F, {RTC_MSG_SECOND, RTC_MSG_MINUTE}},
        {"mask stops no alarm", 3719, kAlarm, 0x0F, {RTC_MSG_SECOND, RTC_MSG_MINUTE, RTC_MSG_ALARM}},
        {"alarm on a counter holding a day", 86400 + 3719, kAlarm, 0, {RTC_MSG_SECOND, RTC_MSG_MINUTE, RTC_MSG_ALARM}},
    };
    for (const auto& c : cases) {
        kavo_rtc_alarm_set(c.alarm);
        EXPECT_EQ(kavo_rtc_alarm_get(), 3720u) << c.name;
        kavo_rtc_mask_set(c.mask);
        EXPECT_EQ(kavo_rtc_mask_get(), c.mask) << c.name;
        kavo_rtc_seconds_set(c.counter);
        BusClear();
        sink_clear();
        kavo_rtc_tick();
        EXPECT_EQ(sink_log(), c.messages) << c.name;
        std::vector<std::uint16_t> masks;
        for (std::uint8_t m : c.messages) masks.push_back(static_cast<std::uint16_t>(1u << (m - RTC_MSG_SECOND)));
        EXPECT_EQ(Latched(), masks) << c.name;
    }
    // A midnight alarm matches the counter reaching 86400.
    kavo_rtc_alarm_set(0);
    kavo_rtc_seconds_set(86399);
    sink_clear();
    kavo_rtc_tick();
    EXPECT_EQ(sink_log(), (std::vector<std::uint8_t>{RTC_MSG_SECOND, RTC_MSG_MINUTE, RTC_MSG_DAY, RTC_MSG_ALARM}));
    kavo_rtc_alarm_set(RTC_ALARM_OFF);
    kt::finish();
}

TEST(RtcPhone, EachSecondRaisesItsEventsAtTheTimeServer) {
    server_ready = nullptr;
    kt::Tables t;
    t.task(kServerTask, "CORE_HI_TASK", ServerTask, 10, 32, 4);
    t.task(RTC_TASK, "RTC_TASK", TickDriver, 100, 32, 4);
    kt::resume_order({kServerTask, RTC_TASK});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- The display text ----

std::vector<std::string> texts;
void OnText(const char* text, std::uint32_t length) { texts.emplace_back(text, length); }

void DisplayDriver() {
    Reset();
    zn_init();
    kavo_rtc_time_show("dropped", 0);  // no port yet
    kavo_rtc_display_port_init();
    EXPECT_NE(kavo_rtc_display_port_get(), 0);
    kavo_rtc_display_observer_set(OnText);
    kavo_rtc_tick();
    time_srv_clock_record.date = 365 * 86400;  // 2003-01-01
    kavo_rtc_seconds_set(3599);
    kavo_rtc_tick();
    kavo_rtc_display_observer_set(nullptr);
    EXPECT_EQ(texts, (std::vector<std::string>{"The time is now: 2002-01-01 00:00:01",
                                                "The time is now: 2003-01-01 01:00:00"}));
    kt::finish();
}

TEST(RtcPhone, ShowsTheCounterPlusTheBaseTime) {
    kt::Tables t;
    t.task(RTC_TASK, "RTC_TASK", DisplayDriver, 100, 32, 4);
    kt::resume_order({RTC_TASK});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- RTC_TASK end to end ----

void SetNearTheMinute() {
    Reset();
    EXPECT_EQ(kavo_rtc_seconds_set(59), 1);
    sink_hook.store([](std::uint8_t id) {
        if (id != RTC_MSG_MINUTE) return;
        EXPECT_EQ(kavo_rtc_seconds_get(), 60);
        EXPECT_EQ(sink_log(), (std::vector<std::uint8_t>{RTC_MSG_SECOND, RTC_MSG_MINUTE}));
        kt::finish();
    });
}

TEST(RtcPhone, TheClockTaskReachesTheTimeServerInAnotherTask) {
    server_ready = SetNearTheMinute;
    kt::Tables t;
    t.task(kServerTask, "CORE_HI_TASK", ServerTask, 10, 32, 4);
    t.task(RTC_TASK, "RTC_TASK", kavo_rtc_task, 100, 20, 0);
    t.timer(RTC_TIMER, "RTC_TIMER", RTC_TASK);
    kt::resume_order({kServerTask, RTC_TASK});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- The hold ----

constexpr os_task_id kWatchTask = 30;
constexpr os_timer_id kWatchTimer = 134;

// Three and a half of the clock task's seconds pass while the hold is set:
// nothing counts and nothing reaches the time server; a tick run inside the
// phone still counts; once the hold is gone, the task's seconds count again.
void HoldWatcher() {
    Reset();
    kavo_rtc_seconds_set(59);
    os_timer_start(kWatchTimer, 3 * RTC_TICKS_PER_SECOND + RTC_TICKS_PER_SECOND / 2);
    (void)os_msg_receive();
    EXPECT_TRUE(kavo_rtc_held());
    EXPECT_EQ(kavo_rtc_seconds_get(), 59);
    EXPECT_TRUE(sink_log().empty());
    kavo_rtc_tick();
    EXPECT_EQ(kavo_rtc_seconds_get(), 60);
    EXPECT_EQ(sink_log(), (std::vector<std::uint8_t>{RTC_MSG_SECOND, RTC_MSG_MINUTE}));
    sink_clear();
    sink_hook.store([](std::uint8_t id) {
        if (id != RTC_MSG_SECOND) return;
        EXPECT_EQ(kavo_rtc_seconds_get(), 61);
        kt::finish();
    });
    kavo_rtc_hold(false);
    for (;;) (void)os_msg_receive();
}

TEST(RtcPhone, TheHoldStopsTheClockTasksSecondsAndReleasesThem) {
    EXPECT_FALSE(kavo_rtc_held());
    kavo_rtc_hold(true);
    server_ready = nullptr;
    kt::Tables t;
    t.task(kServerTask, "CORE_HI_TASK", ServerTask, 10, 32, 4);
    t.task(kWatchTask, "WATCH_TASK", HoldWatcher, 50, 32, 4);
    t.task(RTC_TASK, "RTC_TASK", kavo_rtc_task, 100, 20, 0);
    t.timer(RTC_TIMER, "RTC_TIMER", RTC_TASK);
    t.timer(kWatchTimer, "WATCH_TIMER", kWatchTask);
    kt::resume_order({kServerTask, kWatchTask, RTC_TASK});
    EXPECT_EQ(kt::run_phone(t), 0);
    kavo_rtc_hold(false);
}

}  // namespace
