// ZN_TASK on a booted kernel with a test task in the place of MONITOR_TASK:
// the tables, message bytes and queue helpers the link-task scenarios share.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "fw_test_support.h"
#include "kmf_msg.h"
#include "ybus_drv.h"
#include "zn.h"

namespace lt {

// The length field is in host order; these expectations write it low byte first.
static_assert(std::endian::native == std::endian::little);

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kZnTask = 12;
constexpr os_task_id kMonitorTask = 13;  // hosts objects 0x09 and 0x1A
constexpr os_task_id kJavaTask = 47;     // hosts objects 0x13A to 0x13E, the last of the table
constexpr std::uint8_t kSelf = 0x09;
constexpr std::uint32_t kLimitMs = 60000;

// The phone's rows for ZN_TASK and its ten pipe timers, a test task, and
// the YBUS queue task in YBUS_TASK's place.
inline void PhoneTables(kt::Tables& t, void (*test)(), std::uint8_t test_priority = 55) {
    const os_kernel_tables& phone = os_builtin_tables;
    const unsigned zn = kZnTask - OS_FIRST_STATIC_TASK;
    t.tasks[zn] = phone.tasks[zn];
    t.task_names[zn] = phone.task_names[zn];
    for (os_timer_id id = 56; id <= 65; ++id) {
        const unsigned i = id - OS_FIRST_STATIC_TIMER;
        t.timers[i] = phone.timers[i];
        t.timer_names[i] = phone.timer_names[i];
    }
    t.task(kMonitorTask, "MONITOR_TASK", test, test_priority, 32, 5);
    fwt::ybus_queue_add(t);
    kt::resume_order({OS_TASK_ID_YBUS, kZnTask, kMonitorTask});
}

inline std::uint8_t* Block(const Bytes& bytes) {
    std::uint8_t* m = kmf_block_alloc(static_cast<std::uint32_t>(bytes.size()), true);
    std::memcpy(m, bytes.data(), bytes.size());
    return m;
}

// A message of the test object: header {media, receiver device, sender
// device, resource, length, receiver object, sender object} and the payload.
inline Bytes Msg(std::uint8_t media, std::uint8_t rdev, std::uint8_t sdev, std::uint8_t resource, std::uint8_t robj,
          std::uint8_t sobj, std::initializer_list<std::uint8_t> payload) {
    const auto length = static_cast<std::uint16_t>(payload.size() + 2);
    Bytes m = {media, rdev, sdev, resource, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
               robj, sobj};
    m.insert(m.end(), payload);
    return m;
}

inline std::uint8_t Send(const Bytes& bytes) {
    std::uint8_t* m = Block(bytes);
    const std::uint8_t cc = zn_send(m);
    if (cc != ZN_OK) kmf_block_free(m);
    return cc;
}

// What a medium's driver hands to the link layer.
inline std::uint8_t Arrive(const Bytes& bytes) {
    std::uint8_t* m = Block(bytes);
    const std::uint8_t cc = zn_send_checked(m);
    if (cc != ZN_OK) kmf_block_free(m);
    return cc;
}

// The next message in the test task's queue, as bytes.
inline Bytes Receive() {
    auto* r = reinterpret_cast<std::uint8_t*>(os_msg_receive());
    std::uint16_t length;
    std::memcpy(&length, r + 4, 2);
    Bytes b(r, r + length + 6);
    kmf_block_free(r);
    return b;
}

inline Bytes NameQuery(std::uint8_t tid, std::uint32_t name, std::uint32_t mask) {
    return Msg(0, 0, 0, 0xDB, 0, kSelf,
               {tid, 1, 0, 0, static_cast<std::uint8_t>(name >> 24), static_cast<std::uint8_t>(name >> 16),
                static_cast<std::uint8_t>(name >> 8), static_cast<std::uint8_t>(name),
                static_cast<std::uint8_t>(mask >> 24), static_cast<std::uint8_t>(mask >> 16),
                static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask)});
}

// ZN_TASK answers in the order it takes its normal queue: once this query's
// answer is here, everything sent before it has been served.
inline void Barrier(std::uint8_t tid) {
    ASSERT_EQ(Send(NameQuery(tid, 0x15, 0xFFFFFFFF)), ZN_OK);
    const Bytes r = Receive();
    ASSERT_GE(r.size(), 10u);
    EXPECT_EQ(r[3], 0xDB) << "something else arrived before the barrier";
    EXPECT_EQ(r[8], tid);
}

// A task in MONITOR_TASK's place that records every message reaching it
// (object 0x09) and frees it; the record is read and cleared from any task.
struct Recording {
    std::mutex lock;
    std::vector<Bytes> messages;
};
inline Recording& Recorded() {
    static Recording r;
    return r;
}
inline void RecorderTask() {
    for (;;) {
        auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        {
            std::lock_guard<std::mutex> g(Recorded().lock);
            Recorded().messages.emplace_back(m, m + zn_size(m));
        }
        kmf_block_free(m);
    }
}
inline std::vector<Bytes> RecordedMessages() {
    std::lock_guard<std::mutex> g(Recorded().lock);
    return Recorded().messages;
}
inline std::size_t RecordedCount() {
    std::lock_guard<std::mutex> g(Recorded().lock);
    return Recorded().messages.size();
}
inline void RecordedClear() {
    std::lock_guard<std::mutex> g(Recorded().lock);
    Recorded().messages.clear();
}

}  // namespace lt
