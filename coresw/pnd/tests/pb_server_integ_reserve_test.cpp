// The reservation of the real contacts memory and its end by the phone's
// timer 111, 3000 ticks after the reserve, with the phone's clock moved on
// by the test instead of waited for: the runtime clock the kernel's timers
// count on is the test's own, the real one plus an advance the script sets.
#include <gtest/gtest.h>

#include <atomic>

#include "SimOS.h"
#include "ctsi.h"
#include "os_hw.h"
#include "pb_server.h"
#include "pb_server_integ_support.h"
#include "pmm_test_folder.h"

namespace pb_server_integ_reserve_test {
namespace {

using pbt::Key;

constexpr std::uint32_t kTickMs = 5;
std::atomic<std::uint32_t> g_advance_ms{0};

std::uint32_t AdvancedClock() {
    std::uint32_t ms = 0;
    OSQueryCurrentTime(&ms);
    return ms + g_advance_ms.load();
}

// The phone's clock jumps `ticks` ahead at once.
void Advance(std::uint32_t ticks) { g_advance_ms.fetch_add(ticks * kTickMs); }

std::uint8_t Reserve(std::uint8_t tid, std::uint8_t memory) {
    pbt::send(pbt::kClientA, pbt::reserve(tid, memory));
    const pbt::Got g = pbt::next_to(pbt::kClientA, 20000);
    EXPECT_EQ(g.key, Key(PB_MEMORY_RESERVE_RESP));
    return g.status();
}

TEST(PbServerIntegReserve, TheContactsReservationEnds3000TicksAfterTheReserveWithoutWaitingForThem) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    pbt::Options o = pbi::real();
    const int rc = pbt::run(
        [] {
            ctsi_clocks_set(AdvancedClock, nullptr);
            pbi::wait_started();
            ASSERT_EQ(Reserve(1, PB_MEM_PHONE), PB_STATUS_OK);
            std::uint32_t reserved_ms = 0;
            pbt::in_server([&] {
                EXPECT_EQ(PbMemPhone.base.reserver, pbt::kClientA);
                EXPECT_EQ(pb_server_data()->timer_owner, pbt::kClientA);
                reserved_ms = os_hw_time_ms_get();
            });
            // One step short of the limit (the reserve's answer came some ticks
            // after the timer's start): nothing ends.
            Advance(PB_RESERVE_TICKS - 20);
            pbt::wait_ticks(10);
            EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND)), 0u) << "released too early";
            pbt::in_server([] { EXPECT_EQ(PbMemPhone.base.reserver, pbt::kClientA); });
            // Beyond it: the timer's expiry releases the contacts, long before the
            // ticks could pass of themselves.
            Advance(20);
            const pbt::Got g = pbt::next_key(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND), 400);
            ASSERT_GE(g.bytes.size(), 3u);
            EXPECT_EQ(g.bytes[2], PB_MEM_PHONE);
            EXPECT_GE(g.at_ms, reserved_ms + (PB_RESERVE_TICKS - 20) * kTickMs);
            pbt::in_server([] {
                EXPECT_EQ(PbMemPhone.base.reserver, 0);
                EXPECT_EQ(pb_server_data()->timer_owner, 0);
                EXPECT_EQ(PbMemPhone.base.access, PB_ACCESS_READY);
                EXPECT_EQ(pbi::stored_recovery(PB_MEM_PHONE).operation, PB_RECOVERY_NONE)
                    << "the reservation's recovery record cleared";
            });
            // Free again for another client.
            pbt::send(pbt::kClientB, pbt::reserve(2, PB_MEM_PHONE));
            EXPECT_EQ(pbt::next_to(pbt::kClientB, 20000).status(), PB_STATUS_OK);
        },
        o);
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace pb_server_integ_reserve_test
