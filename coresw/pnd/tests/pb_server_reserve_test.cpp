// Reservations: the reserve and release requests' outcomes, the check every
// request makes (keys, selectors, the server itself), and the time-out on
// the reservation timer 111 as the phone's clock runs.
#include <gtest/gtest.h>

#include "cm_connlayer.h"
#include "os_hw.h"
#include "pb_permem.h"
#include "pb_server.h"
#include "pb_server_double.h"
#include "pb_server_fixture.h"

namespace pb_server_reserve_test {
namespace {

using pbt::Key;

// Only the prepare hook is set here, so the fixture's defaults hold for everything else. A test
// that needs another value copies this object and changes one field, as the timer test does with
// timeout_ms.
pbt::Options Opts() {
    pbt::Options o;
    o.prepare = [] { pbd::reset_and_register(); };
    return o;
}

// Polls at most 100 times with 4 ticks between, so about 400 ticks in all. Both conditions must
// hold: list 17 ready and at least one security query seen. A time-out is only recorded as a
// failure and the function still returns, so the caller's steps run on.
void WaitStarted() {
    for (int i = 0; i < 100; ++i) {
        std::uint8_t access = 255;
        // The access state is read in the server's task and handed back through the captured
        // local, which is why the comparison stands after the call.
        pbt::in_server([&] { access = pbd::memory(PB_MEM_SIM_LIST_17)->base.access; });
        if (access == PB_ACCESS_READY && pbt::security_queries() > 0) return;
        pbt::wait_ticks(4);
    }
    ADD_FAILURE() << "start-up did not finish";
}

// Sends the request from `from` and answers the answer's status (0 when no
// answer of `answer_id` came).
std::uint8_t Ask(std::uint16_t from, const pbt::Bytes& request, std::uint8_t answer_id) {
    // One request is outstanding at a time. The next message to `from` is taken as its answer, so
    // a message left over from an earlier step would be mistaken for it.
    pbt::send(from, request);
    const pbt::Got g = pbt::next_to(from);
    EXPECT_EQ(g.key, Key(answer_id));
    // An empty answer counts as transaction id 0, which keeps the index in range. The requests
    // here therefore use ids from 1 upwards, so that a missing answer also fails this comparison.
    EXPECT_EQ(g.bytes.empty() ? 0 : g.bytes[0], request[0]) << "the answer carries the request's transaction id";
    return g.key == Key(answer_id) ? g.status() : 0;
}

std::uint8_t Reserve(std::uint16_t from, const pbt::Bytes& request) {
    return Ask(from, request, PB_MEMORY_RESERVE_RESP);
}
std::uint8_t Release(std::uint16_t from, const pbt::Bytes& request) {
    return Ask(from, request, PB_MEMORY_RELEASE_RESP);
}

// Refers to the live state the server works on, not to a copy. Every use in these tests stands
// inside a pbt::in_server call, so that it is read and written in the server's own task.
PbLogicalMemory& Mem(std::uint8_t id) { return pbd::memory(id)->base; }

// All steps share one boot and build on each other: the reservation made with request 6 is
// replaced by request 7 and ended by request 11. A step moved or removed changes what the later
// ones find.
TEST(PbServerReserve, ReserveAndReleaseOutcomes) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      using pbt::kClientA;
                      using pbt::kClientB;
                      // A read holds the memory shared: the reserve is refused.
                      pbt::in_server([] { pb_mem_access(&Mem(PB_MEM_PHONE), PB_ACCESS_ACQUIRE_SHARED); });
                      // The shared hold taken in the call before is still in place, as it is
                      // released only in the next call. The refused request must also leave no
                      // trace, so the reserver is still 0 afterwards.
                      EXPECT_EQ(Reserve(kClientA, pbt::reserve(1, PB_MEM_PHONE)), PB_STATUS_REFUSED);
                      pbt::in_server([] {
                          pb_mem_access(&Mem(PB_MEM_PHONE), PB_ACCESS_RELEASE);
                          EXPECT_EQ(Mem(PB_MEM_PHONE).reserver, 0);
                      });
                      // Unknown memory, memory not initialised, unparsable request.
                      EXPECT_EQ(Reserve(kClientA, pbt::reserve(2, 0x04)), PB_STATUS_END);
                      // The state is forced by hand to reach this outcome and put back to ready
                      // below, once both the reserve and the release have been answered with it.
                      pbt::in_server([] { Mem(PB_MEM_FDN).access = PB_ACCESS_NOT_INITIALISED; });
                      EXPECT_EQ(Reserve(kClientA, pbt::reserve(3, PB_MEM_FDN)), PB_STATUS_NOT_INITIALISED);
                      EXPECT_EQ(Release(kClientA, pbt::release(4, PB_MEM_FDN)), PB_STATUS_NOT_INITIALISED);
                      pbt::in_server([] {
                          EXPECT_EQ(Mem(PB_MEM_FDN).reserver, 0);
                          Mem(PB_MEM_FDN).access = PB_ACCESS_READY;
                      });
                      // Two bytes hold the transaction id and the message id and nothing that
                      // names a memory, so the request cannot be parsed. It is still answered,
                      // with the same transaction id.
                      EXPECT_EQ(Reserve(kClientA, {5, PB_MEMORY_RESERVE_REQ}), PB_STATUS_BAD_REQUEST);
                      // Reserved by A with key 7, quiet; again by A: key and flag replaced.
                      EXPECT_EQ(Reserve(kClientA, pbt::reserve_keyed(6, PB_MEM_PHONE, 7, 1)), PB_STATUS_OK);
                      // The first reservation also starts the timer, which shows in timer_owner
                      // naming the reserving client.
                      pbt::in_server([] {
                          EXPECT_EQ(Mem(PB_MEM_PHONE).reserver, pbt::kClientA);
                          EXPECT_EQ(Mem(PB_MEM_PHONE).reservation_key, 7);
                          EXPECT_TRUE(pb_memory_quiet(&Mem(PB_MEM_PHONE)));
                          EXPECT_EQ(pb_server_data()->timer_owner, pbt::kClientA);
                      });
                      // The same owner may reserve again without a release. From here key 7 is
                      // dead: B's release 10 with key 7 is turned down and release 11 with key 9
                      // goes through.
                      EXPECT_EQ(Reserve(kClientA, pbt::reserve_keyed(7, PB_MEM_PHONE, 9, 0)), PB_STATUS_OK);
                      pbt::in_server([] {
                          EXPECT_EQ(Mem(PB_MEM_PHONE).reservation_key, 9);
                          EXPECT_FALSE(pb_memory_quiet(&Mem(PB_MEM_PHONE)));
                      });
                      // B cannot reserve it; B's release needs the key.
                      EXPECT_EQ(Reserve(kClientB, pbt::reserve(8, PB_MEM_PHONE)), PB_STATUS_REFUSED);
                      // A reserve that meets another client's reservation answers REFUSED, while a
                      // release answers RESERVED. The two codes are not interchangeable.
                      EXPECT_EQ(Release(kClientB, pbt::release(9, PB_MEM_PHONE)), PB_STATUS_RESERVED);
                      EXPECT_EQ(Release(kClientB, pbt::release_keyed(10, PB_MEM_PHONE, 7)), PB_STATUS_RESERVED);
                      // Draining also empties the subscriber's queue, so the indication read after
                      // the next release can only stem from that release.
                      EXPECT_TRUE(pbt::drain(pbt::kSubscriber).empty()) << "a refused release indicates nothing";
                      EXPECT_EQ(Release(kClientB, pbt::release_keyed(11, PB_MEM_PHONE, 9)), PB_STATUS_OK);
                      const pbt::Got released = pbt::next_key(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND));
                      // Byte 2 names the memory. The assertion keeps the index in range, and on
                      // failure it leaves the whole lambda, so the remaining steps do not run.
                      ASSERT_GE(released.bytes.size(), 3u);
                      EXPECT_EQ(released.bytes[2], PB_MEM_PHONE);
                      pbt::in_server([] {
                          EXPECT_EQ(Mem(PB_MEM_PHONE).reserver, 0);
                          EXPECT_EQ(Mem(PB_MEM_PHONE).reservation_key, 0);
                          // The last reservation gone: the timer stopped.
                          EXPECT_EQ(pb_server_data()->timer_owner, 0);
                          // The last recovery operation set on the memory is none, so the ended
                          // reservation leaves nothing behind to be recovered.
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->last_set_operation, PB_RECOVERY_NONE);
                      });
                      // Releasing a memory nobody reserved succeeds and still indicates.
                      EXPECT_EQ(Release(kClientA, pbt::release(12, PB_MEM_VOICE_MAILBOX)), PB_STATUS_OK);
                      const pbt::Got again = pbt::next_key(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND));
                      ASSERT_GE(again.bytes.size(), 3u);
                      EXPECT_EQ(again.bytes[2], PB_MEM_VOICE_MAILBOX);
                  },
                  Opts()),
              0);
}

TEST(PbServerReserve, TheCheckLetsTheOwnerTheKeyAndTheServerPass) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // Only the phone memory is reserved while the table below runs. Its results
                      // rest on that, above all the row for phone and SIM, which passes because
                      // the SIM is still free.
                      EXPECT_EQ(Reserve(pbt::kClientA, pbt::reserve_keyed(1, PB_MEM_PHONE, 7, 0)), PB_STATUS_OK);
                      pbt::in_server([] {
                          // The two blocks differ in byte 4 alone, 7 against 8. The first matches
                          // the key given with the reserve, so a differing result can come only
                          // from the key value.
                          const std::uint8_t key7[8] = {PB_SB_RESERVATION_KEY, 0, 8, 0, 7, 0, 0, 0};
                          const std::uint8_t key8[8] = {PB_SB_RESERVATION_KEY, 0, 8, 0, 8, 0, 0, 0};
                          const std::uint16_t a = pbt::kClientA, b = pbt::kClientB;
                          // The check is called directly in the server's task, so no request is
                          // sent and no answer has to be collected. A null key stands for a
                          // request that carries none.
                          struct Row {
                              std::uint16_t requester;
                              std::uint8_t memory;
                              const std::uint8_t* key;
                              std::uint8_t result;
                          } rows[] = {
                              {b, PB_MEM_PHONE, key7, PB_STATUS_OK},
                              {b, PB_MEM_PHONE, nullptr, PB_STATUS_RESERVED},
                              {b, PB_MEM_PHONE, key8, PB_STATUS_RESERVED},
                              {a, PB_MEM_PHONE, nullptr, PB_STATUS_OK},
                              {PB_SERVER_OBJECT, PB_MEM_PHONE, nullptr, PB_STATUS_OK},
                              {b, PB_MEM_SIM, nullptr, PB_STATUS_OK},
                              // 0xFE: the effective default memory (0x05 for the setting 0x15).
                              {b, PB_MEM_DEFAULT, nullptr, PB_STATUS_RESERVED},
                              // Phone and SIM: refused only when both refuse.
                              {b, PB_MEM_PHONE_AND_SIM, nullptr, PB_STATUS_OK},
                              // Every memory: the first refusal refuses.
                              {b, PB_MEM_ALL, nullptr, PB_STATUS_RESERVED},
                              {b, PB_MEM_ALL, key7, PB_STATUS_OK},
                              // An id in no table entry passes.
                              {b, 0x04, nullptr, PB_STATUS_OK},
                          };
                          for (const Row& r : rows)
                              EXPECT_EQ(pb_reservation_check_requester(r.requester, r.memory, r.key), r.result)
                                  << "requester " << r.requester << " memory " << +r.memory;
                          // A sender proxy gives its object number.
                          CLProxy proxy;
                          // The proxy carries B's object number, so the results must match B's
                          // rows in the table: reserved without a key, passed with key 7.
                          CLProxy_Init(&proxy, &CLProxy_Class, b, 0, 0, 0);
                          EXPECT_EQ(pb_reservation_check(&proxy, PB_MEM_PHONE, nullptr), PB_STATUS_RESERVED);
                          EXPECT_EQ(pb_reservation_check(&proxy, PB_MEM_PHONE, key7), PB_STATUS_OK);
                          // A null sender is nobody's owner and is turned down without a key.
                          EXPECT_EQ(pb_reservation_check(nullptr, PB_MEM_PHONE, nullptr), PB_STATUS_RESERVED);
                      });
                      // The SIM too: now 0x15 refuses.
                      EXPECT_EQ(Reserve(pbt::kClientA, pbt::reserve(2, PB_MEM_SIM)), PB_STATUS_OK);
                      // With both memories reserved by A, B finds no half that lets it pass. A
                      // passes because it owns the reservations, without giving a key.
                      pbt::in_server([] {
                          EXPECT_EQ(pb_reservation_check_requester(pbt::kClientB, PB_MEM_PHONE_AND_SIM, nullptr),
                                    PB_STATUS_RESERVED);
                          EXPECT_EQ(pb_reservation_check_requester(pbt::kClientA, PB_MEM_PHONE_AND_SIM, nullptr),
                                    PB_STATUS_OK);
                      });
                  },
                  Opts()),
              0);
}

// A's reservation of the phone's contacts is touched after 2000 ticks: it
// is still there 4000 ticks after the reserve; 3000 ticks after the last
// touch timer 111 releases it (PB_MEMORY_RELEASED_IND naming 0x05), and the
// timer goes on for B's reservation.
TEST(PbServerReserve, TouchedEvery2000TicksItStays3000IdleTicksReleaseIt) {
    pbt::Options o = Opts();
    // The two waits of 2000 ticks alone take 20000 ms at 5 ms a tick, and the wait for the release
    // comes on top, so the run is given a wide limit.
    o.timeout_ms = 240000;
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      EXPECT_EQ(Reserve(pbt::kClientA, pbt::reserve(1, PB_MEM_PHONE)), PB_STATUS_OK);
                      // B reserves second, so the timer stays with A. B's reservation is the
                      // witness that an expiry ends only the timer owner's.
                      EXPECT_EQ(Reserve(pbt::kClientB, pbt::reserve(2, PB_MEM_VOICE_MAILBOX)), PB_STATUS_OK);
                      pbt::in_server([] { EXPECT_EQ(pb_server_data()->timer_owner, pbt::kClientA); });
                      pbt::wait_ticks(2000);
                      std::uint32_t touched_ms = 0;
                      pbt::in_server([&] {
                          // A check that the owner passes counts as use and starts the idle time
                          // anew. The time is noted right behind it in the same call, so
                          // touched_ms is never earlier than the touch.
                          EXPECT_EQ(pb_reservation_check_requester(pbt::kClientA, PB_MEM_PHONE, nullptr),
                                    PB_STATUS_OK);
                          touched_ms = os_hw_time_ms_get();
                      });
                      pbt::wait_ticks(2000);
                      // Now 4000 ticks have passed since the reserve but only 2000 since the
                      // touch. Without the touch the limit of 3000 would have been crossed during
                      // the second wait.
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND)), 0u)
                          << "released although touched";
                      pbt::in_server([] { EXPECT_EQ(Mem(PB_MEM_PHONE).reserver, pbt::kClientA); });
                      const pbt::Got g = pbt::next_key(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND), 3000);
                      ASSERT_GE(g.bytes.size(), 3u);
                      EXPECT_EQ(g.bytes[2], PB_MEM_PHONE);
                      // At 3000 ticks of 5 ms the release may come no sooner than 15000 ms after
                      // the touch. Only the lower bound is checked.
                      EXPECT_GE(g.at_ms, touched_ms + PB_RESERVE_TICKS * 5u);
                      // B's reservation is older than A's last touch and was never touched, yet it
                      // survives. The timer passes to B instead of ending both at once.
                      pbt::in_server([] {
                          EXPECT_EQ(Mem(PB_MEM_PHONE).reserver, 0);
                          EXPECT_EQ(Mem(PB_MEM_VOICE_MAILBOX).reserver, pbt::kClientB);
                          EXPECT_EQ(pb_server_data()->timer_owner, pbt::kClientB);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->last_set_operation, PB_RECOVERY_NONE);
                      });
                      // A few more ticks give a wrong second release time to show before the count
                      // is taken.
                      pbt::wait_ticks(10);
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND)), 0u)
                          << "only the timer owner's reservation ends";
                  },
                  o),
              0);
}

// A stray expiry after the last reservation ended releases nothing.
TEST(PbServerReserve, AnExpiryWithoutTimerOwnerReleasesNothing) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      EXPECT_EQ(Reserve(pbt::kClientA, pbt::reserve(1, PB_MEM_PHONE)), PB_STATUS_OK);
                      // The owner is cleared by hand while A's reservation stays, so an expiry
                      // that released without looking at the owner would have something to hit.
                      pbt::in_server([] { pb_server_data()->timer_owner = 0; });
                      // The expiry is sent as the server's own request, because the same message
                      // from a client would be dropped before it reached the case under test.
                      pbt::self_request({0, PB_RESERVE_TIMER_REQ});
                      pbt::wait_ticks(20);
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND)), 0u);
                      // A's reserve answer was already taken by Reserve, so anything still queued
                      // for A would be an answer to the time-out.
                      EXPECT_TRUE(pbt::drain(pbt::kClientA).empty()) << "the time-out is not answered";
                      pbt::in_server([] { EXPECT_EQ(Mem(PB_MEM_PHONE).reserver, pbt::kClientA); });
                  },
                  Opts()),
              0);
}

}  // namespace
}  // namespace pb_server_reserve_test
