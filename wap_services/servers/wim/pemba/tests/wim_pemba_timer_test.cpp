// WIM timers in a test task of their own, with a test object as the WIM
// server that is their client: the ids they take, their ticks as the
// framework counts them (read at once, under a held clock; no expiry is
// waited for), the expiry calls the server hands on, and the limit.
#include <gtest/gtest.h>

#include <vector>

#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kernel_harness.h"
#include "ooc.h"
#include "wim_pemba.h"

namespace {

constexpr os_task_id kTask = 26;  // the phone leaves task 26 unused
constexpr os_timer_id kShort = 2, kMedium = 3, kLong = 4;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[4];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, nullptr, "CM_W", 4, 0, 2};

// The WIM server's place: an object that takes timer expiries.
OocWord Expiry(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
const OocEvent kServerEvents[] = {{CM_TIMER_EXPIRY, Expiry}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &Object_Class, kServerEvents, 0, sizeof(OocObject), "WimTimerClient"};
OocObject server{&kServerClass};

std::vector<void*> expired;  // the arguments the expiry functions got
void Record(void* argument) { expired.push_back(argument); }

void IdsAndTicks() {
    // No timer without the server as its client.
    wim_pemba_timer_client_set(nullptr);
    std::uint8_t none = 0xEE;
    EXPECT_EQ(wim_pemba_timer_create(&none, &server, Record), nullptr);
    EXPECT_EQ(wim_pemba_timer_holder_new(&server, Record), nullptr);
    EXPECT_EQ(none, 0xEE);
    wim_pemba_timer_client_set(&server);

    // Ids from 0; a freed id is taken again by the walk from the first
    // timer: the first gap, else after the last.
    struct IdCase {
        const char* what;
        std::vector<int> deleted;  // before the next creation
        int next;
    } const idCases[] = {
        {"the first", {}, 0},
        {"the second", {}, 1},
        {"the third", {}, 2},
        {"the second deleted", {1}, 1},
        {"after the last", {}, 3},
        {"the first deleted: no gap behind it", {0}, 4},
        {"two gaps: the first", {2, 3}, 2},
    };
    for (const IdCase& c : idCases) {
        for (int id : c.deleted) wim_pemba_timer_delete(static_cast<std::uint8_t>(id));
        std::uint8_t holder = 0xEE;
        EXPECT_EQ(wim_pemba_timer_create(&holder, &server, Record), &holder) << c.what;
        EXPECT_EQ(holder, c.next) << c.what;
        EXPECT_NE(wim_pemba_timer_handle_get(holder), 0u) << c.what;
    }
    EXPECT_EQ(wim_pemba_timer_create(nullptr, nullptr, Record), nullptr);
    wim_pemba_timer_release_all();
    for (int id = 0; id < 5; ++id) EXPECT_EQ(wim_pemba_timer_handle_get(static_cast<std::uint8_t>(id)), 0u) << id;

    // Milliseconds / 5 ticks, truncated; the framework counts 0 as 1.
    struct TickCase {
        std::uint32_t ms;
        std::uint32_t ticks;
    } const tickCases[] = {{5000, 1000}, {7, 1}, {9, 1}, {10, 2}, {4, 1}, {327675, 0xFFFF}, {400000, 0xFFFF}};
    std::uint8_t id = 0;
    ASSERT_NE(wim_pemba_timer_create_plain(&id, Record), nullptr);
    std::uint8_t* holder = wim_pemba_timer_holder_new(&server, Record);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(*holder, 1);
    for (const TickCase& c : tickCases) {
        kt::ClockHold hold;
        wim_pemba_timer_start(id, c.ms);
        wim_pemba_timer_holder_start(holder, c.ms);
        EXPECT_EQ(CM_Timer_Remaining(wim_pemba_timer_handle_get(id)), c.ticks) << c.ms << " ms";
        EXPECT_EQ(CM_Timer_Remaining(wim_pemba_timer_handle_get(*holder)), c.ticks) << c.ms << " ms, holder";
    }
    // Longer than the framework counts: armed in parts of at most 0xFFFF
    // ticks, the expiry only after the last part (the key-identifier
    // cache's 600000 ms run their whole length). At the limit one part;
    // one tick above, a second part of one tick.
    struct LongCase {
        std::uint32_t ms;
        std::vector<std::uint32_t> parts;
    } const longCases[] = {{327675, {0xFFFF}}, {327680, {0xFFFF, 1}}, {600000, {0xFFFF, 120000 - 0xFFFF}},
                           {700000, {0xFFFF, 0xFFFF, 140000 - 2 * 0xFFFF}}};
    for (const LongCase& c : longCases) {
        expired.clear();
        kt::ClockHold hold;
        wim_pemba_timer_start(id, c.ms);
        for (std::size_t part = 0; part < c.parts.size(); ++part) {
            EXPECT_EQ(CM_Timer_Remaining(wim_pemba_timer_handle_get(id)), c.parts[part]) << c.ms << " ms, part " << part;
            EXPECT_TRUE(expired.empty()) << c.ms << " ms: expired before part " << part;
            EXPECT_TRUE(wim_pemba_timer_expired(wim_pemba_timer_handle_get(id), id));
        }
        EXPECT_EQ(expired.size(), 1u) << c.ms << " ms";
    }
    // A stop drops what is left of a long time: the next start's expiry
    // comes after its own time.
    expired.clear();
    wim_pemba_timer_start(id, 600000);
    wim_pemba_timer_stop(id);
    {
        kt::ClockHold hold;
        wim_pemba_timer_start(id, 5000);
        EXPECT_EQ(CM_Timer_Remaining(wim_pemba_timer_handle_get(id)), 1000u);
    }
    EXPECT_TRUE(wim_pemba_timer_expired(wim_pemba_timer_handle_get(id), id));
    EXPECT_EQ(expired.size(), 1u);
    expired.clear();
    wim_pemba_timer_stop(id);
    EXPECT_EQ(CM_Timer_Remaining(wim_pemba_timer_handle_get(id)), 0u);
    EXPECT_NE(CM_Timer_Remaining(wim_pemba_timer_handle_get(*holder)), 0u);
    // An id without timer: start does nothing, stop and delete report.
    const unsigned long asserts = host::assert_report_count();
    wim_pemba_timer_start(77, 100);
    EXPECT_EQ(host::assert_report_count(), asserts);
    wim_pemba_timer_stop(77);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    wim_pemba_timer_delete(77);
    EXPECT_EQ(host::assert_report_count(), asserts + 2);

    // Expiries by framework handle: the user data, or a plain timer's id
    // (the holder's timer restarted with a time of one part).
    wim_pemba_timer_holder_start(holder, 5000);
    const std::uint32_t plainHandle = wim_pemba_timer_handle_get(id);
    const std::uint32_t holderHandle = wim_pemba_timer_handle_get(*holder);
    EXPECT_TRUE(wim_pemba_timer_expired(holderHandle, *holder));
    EXPECT_TRUE(wim_pemba_timer_expired(plainHandle, id));
    EXPECT_FALSE(wim_pemba_timer_expired(0xFFFF, 0));
    ASSERT_EQ(expired.size(), 2u);
    EXPECT_EQ(expired[0], &server);
    EXPECT_EQ(wim_pemba_timer_id_of(expired[1]), id);

    // The holder's timer goes with the holder; a null holder is nothing.
    wim_pemba_timer_holder_free(holder);
    wim_pemba_timer_holder_free(nullptr);
    EXPECT_FALSE(wim_pemba_timer_expired(holderHandle, 1));
    EXPECT_EQ(host::assert_report_count(), asserts + 2);
    wim_pemba_timer_delete(id);
    EXPECT_EQ(wim_pemba_timer_handle_get(id), 0u);

    // At most WIM_PEMBA_TIMER_MAX at once, ids 0 to 255; one more is refused.
    std::vector<std::uint8_t> ids(WIM_PEMBA_TIMER_MAX + 1, 0);
    for (unsigned i = 0; i < WIM_PEMBA_TIMER_MAX; ++i) {
        ASSERT_NE(wim_pemba_timer_create_plain(&ids[i], Record), nullptr) << i;
        ASSERT_EQ(ids[i], i);
    }
    EXPECT_EQ(wim_pemba_timer_create_plain(&ids[WIM_PEMBA_TIMER_MAX], Record), nullptr);
    // A gap in the middle is taken again.
    wim_pemba_timer_delete(100);
    std::uint8_t again = 0;
    EXPECT_NE(wim_pemba_timer_create_plain(&again, Record), nullptr);
    EXPECT_EQ(again, 100);
    wim_pemba_timer_release_all();
    std::uint8_t first = 0xEE;
    EXPECT_NE(wim_pemba_timer_create_plain(&first, Record), nullptr);
    EXPECT_EQ(first, 0);
    wim_pemba_timer_release_all();
}

void TimerTask() {
    static const CM_TimerPair pairs[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
    static const CM_TaskLoopConfig cfg = {&kInst, pairs, 3, nullptr, nullptr, nullptr};
    CM_TaskLoop_Init(cfg);
    wim_pemba_timer_client_set(&server);
    IdsAndTicks();
    wim_pemba_timer_client_set(nullptr);
    kt::finish();
}

TEST(WimPembaTimers, IdsTicksExpiriesAndTheLimit) {
    kt::Tables t;
    t.task(kTask, "TASK_W", TimerTask, 10, 16, 4);
    t.timer(kShort, "CM_W_SHORT", kTask);
    t.timer(kMedium, "CM_W_MEDIUM", kTask);
    t.timer(kLong, "CM_W_LONG", kTask);
    kt::resume_order({kTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
