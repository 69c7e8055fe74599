// The server object: creation and a second creation, start-up through its
// own PB_INIT_REQ, the version block, deactivation, the memory lookups and
// the default memory over the tests' table, and a persistent handler that
// serves two requests.
#include <gtest/gtest.h>

#include "cm_connlayer.h"
#include "pb_permem.h"
#include "pb_server.h"
#include "pb_server_double.h"
#include "pb_server_fixture.h"

namespace pb_server_dispatch_test {
namespace {

using pbt::Key;

// Gives a run fresh doubles: records, call counts, holds and recovery states left by an earlier
// test are wiped before the tables are registered again.
void Prepare() { pbd::reset_and_register(); }

// Serves the tests that need no special memory state. A test that must change a double before
// start-up supplies its own prepare function, because reset_and_register overwrites whatever was
// set earlier.
pbt::Options Opts() {
    pbt::Options o;
    o.prepare = Prepare;
    return o;
}

// Waits until start-up has made the phone contacts ready.
void WaitStarted() {
    // Polls at most 100 times with 4 ticks in between, so about 400 ticks of waiting pass before
    // start-up counts as failed.
    for (int i = 0; i < 100; ++i) {
        // The initial value is only a placeholder that the in_server call overwrites. The access
        // state belongs to the server, so it is read there and not from the test's own context.
        std::uint8_t access = 255;
        unsigned queries = 0;
        pbt::in_server([&] { access = pbd::memory(PB_MEM_PHONE)->base.access; });
        queries = pbt::security_queries();
        // Both signs are needed. With the phone memory ready but no security query seen yet, a
        // test that expects exactly one query would depend on timing.
        if (access == PB_ACCESS_READY && queries > 0) return;
        pbt::wait_ticks(4);
    }
    // ADD_FAILURE marks the test as failed without ending it, so the caller carries on and its
    // later expectations may fail as a consequence.
    ADD_FAILURE() << "start-up did not finish";
}

// Counts the persistent handlers of one class by walking the server's pending list. It must run
// inside in_server, because the server changes that list while it works.
unsigned PersistentOf(const OocClass* cls) {
    unsigned n = 0;
    auto* s = static_cast<ISBC*>(pb_wiring_server());
    for (SbcListNode* node = s->pending; node; node = node->next) {
        auto* p = static_cast<SbcPending*>(node->data);
        // The kind is only a part of the flags, hence the mask. The owner is tested before
        // ooc_class_of, so an entry without an owner is passed over.
        if ((p->flags & SBC_KIND_MASK) == SBC_KIND_PERSISTENT && p->owner && ooc_class_of(p->owner) == cls) ++n;
    }
    return n;
}

// The exact counts hold because the prepare step cleared the call counters: an initialisation step
// run twice for a memory would show as 2 and fail here.
TEST(PbServer, StartUpMakesEveryMemoryReadyAndAsksTheSecurityServerOnce) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          for (std::uint8_t id : PB_MEMORY_IDS) {
                              const pbd::TestMemory* m = pbd::memory(id);
                              EXPECT_EQ(m->base.access, PB_ACCESS_READY) << "memory " << +id;
                              EXPECT_EQ(pbd::calls(id, PB_MEM_INIT), 1u) << "memory " << +id;
                              EXPECT_EQ(pbd::calls(id, PB_MEM_INIT_ORDER_LISTS), 1u) << "memory " << +id;
                              EXPECT_EQ(pbd::calls(id, PB_MEM_GET_RECOVERY_STATE), 1u) << "memory " << +id;
                          }
                          // No stored setting: 0x15 (effective 0x05).
                          EXPECT_EQ(pb_default_memory_get(), PB_MEM_PHONE_AND_SIM);
                          EXPECT_EQ(pb_default_memory_effective(), PB_MEM_PHONE);
                      });
                      // WaitStarted returns as soon as one query is seen. This expectation adds
                      // that there was no more than one.
                      EXPECT_EQ(pbt::security_queries(), 1u);
                      // PB_INIT_REQ has no answer and sends no indication.
                      pbt::wait_ticks(20);
                      // The wait before this gives a stray indication time to arrive; an empty
                      // queue checked at once would prove little.
                      EXPECT_TRUE(pbt::drain(pbt::kSubscriber).empty());
                  },
                  Opts()),
              0);
}

// The absent memory must end its own start-up after PB_MEM_INIT, and the other memories must still
// be started.
TEST(PbServer, AMemoryThatIsNotPresentIsLeftOutOfTheStartUp) {
    pbt::Options o;
    o.prepare = [] {
        pbd::reset_and_register();
        // Must come after the reset, which puts PB_STATUS_OK into every memory's init_status. Set
        // before it, the value would be lost and the memory would start normally.
        pbd::memory(PB_MEM_FDN)->init_status = PB_STATUS_NOT_PRESENT;
    };
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          EXPECT_EQ(pbd::memory(PB_MEM_FDN)->base.access, PB_ACCESS_NOT_INITIALISED);
                          // Zero calls show that the sequence for this memory stopped at the
                          // refused initialisation and did not merely end in the wrong access
                          // state.
                          EXPECT_EQ(pbd::calls(PB_MEM_FDN, PB_MEM_INIT_ORDER_LISTS), 0u);
                          // A different memory is checked as well, so that a start-up which gives
                          // up at the first absent memory fails the test.
                          EXPECT_EQ(pbd::memory(PB_MEM_SIM_LIST_13)->base.access, PB_ACCESS_READY);
                      });
                  },
                  o),
              0);
}

TEST(PbServer, ASecondCreationConstructsTheSameInstanceAgainWithItsVersion) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // Both pointers are kept outside the lambda, so that the comparison can be
                      // made once the server context has been left.
                      void* first = nullptr;
                      void* second = nullptr;
                      pbt::in_server([&] {
                          first = pb_wiring_server();
                          // The task's end and its next start.
                          ooc_send0(first, OOC_DELETE);
                          // Creation and CM_ComMgr_SetReady are done in the same in_server step,
                          // so the test does not send to an instance that has been constructed but
                          // not yet made ready.
                          second = Phonebook_create(PB_SERVER_OBJECT);
                          CM_ComMgr_SetReady(second);
                      });
                      EXPECT_NE(first, nullptr);
                      // Equal addresses show that the object is constructed again in its own place
                      // and not allocated anew.
                      EXPECT_EQ(first, second);
                      // Constructed again without a delete in between: still the one instance.
                      void* third = nullptr;
                      pbt::in_server([&] {
                          third = Phonebook_create(PB_SERVER_OBJECT);
                          CM_ComMgr_SetReady(third);
                      });
                      // The same holds when construction runs over an instance that was not
                      // deleted first.
                      EXPECT_EQ(third, first);
                      // It serves requests on resource 3 and reports its version block.
                      pbt::send(pbt::kClientA, pbt::reserve(0x41, PB_MEM_PHONE));
                      // An answer to an ordinary request proves more than the equal pointers do:
                      // the object constructed for the third time is still reachable and working.
                      const pbt::Got g = pbt::next_to(pbt::kClientA);
                      EXPECT_EQ(g.key, Key(PB_MEMORY_RESERVE_RESP));
                      EXPECT_EQ(g.status(), PB_STATUS_OK);
                      // Written out byte by byte instead of through a helper. The first byte,
                      // 0x42, is the request's own number, in the same position as the 0x41 given
                      // to reserve above.
                      pbt::send(pbt::kClientA, {0x42, 0xF0, 0x02, 0});
                      const pbt::Got v = pbt::next_to(pbt::kClientA);
                      // Guards the iterator arithmetic below, which reaches up to offset 25. A
                      // shorter answer ends the lambda here instead of reading past the vector.
                      ASSERT_GE(v.bytes.size(), 25u);
                      EXPECT_EQ(pbt::Bytes(v.bytes.begin() + 3, v.bytes.begin() + 9), (pbt::Bytes{2, 2, 1, 1, 9, 19}));
                      // The text is 15 characters long and starts at offset 10, so it fills
                      // offsets 10 to 24. The six version numbers fill offsets 3 to 8.
                      EXPECT_EQ(std::string(v.bytes.begin() + 10, v.bytes.begin() + 25), "Initial version");
                  },
                  Opts()),
              0);
}

// The lookups run in one in_server call because several of them change access states that the
// following ones depend on.
TEST(PbServer, LookupsByIdIndexPhoneAndSimReferenceAndPhysicalMemory) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          PbLogicalMemory* m = nullptr;
                          // 0xFE with the default setting 0x15: the phone's contacts, and
                          // the phone-and-SIM lookup gives both of the selector's memories.
                          EXPECT_EQ(pb_default_memory_get(), PB_MEM_PHONE_AND_SIM);
                          // With false as the third argument the memory is looked up without being
                          // acquired, so nothing has to be released afterwards.
                          EXPECT_EQ(pb_mem_by_id(PB_MEM_DEFAULT, 0, false, &m), PB_STATUS_OK);
                          EXPECT_EQ(m, &pbd::memory(PB_MEM_PHONE)->base);
                          EXPECT_EQ(pb_mem_phone_sim_by_index(0, PB_MEM_QUERY, &m), PB_STATUS_OK);
                          EXPECT_EQ(m, &pbd::memory(PB_MEM_PHONE)->base);
                          EXPECT_EQ(pb_mem_phone_sim_by_index(1, PB_MEM_QUERY, &m), PB_STATUS_OK);
                          EXPECT_EQ(m, &pbd::memory(PB_MEM_SIM)->base);
                          // The phone-and-SIM table holds two memories, at index 0 and 1. Index 2
                          // is its closing entry, which gives PB_STATUS_END and resets the output
                          // pointer to null.
                          EXPECT_EQ(pb_mem_phone_sim_by_index(2, PB_MEM_QUERY, &m), PB_STATUS_END);
                          EXPECT_EQ(m, nullptr);
                          EXPECT_EQ(pb_mem_reference_by_index(0, PB_MEM_QUERY, &m), PB_STATUS_OK);
                          EXPECT_EQ(m, &pbd::memory(PB_MEM_SPEED_DIAL)->base);
                          // The reference table holds just the speed dial memory, so its end is
                          // already reached at index 1.
                          EXPECT_EQ(pb_mem_reference_by_index(1, PB_MEM_QUERY, &m), PB_STATUS_END);
                          // An id outside the table, and the table's end.
                          EXPECT_EQ(pb_mem_by_id(0x04, 1, true, &m), PB_STATUS_END);
                          // An unknown id ends the search in the same way whether or not the
                          // caller wanted to acquire the memory.
                          EXPECT_EQ(pb_mem_by_id(0x04, 0, false, &m), PB_STATUS_END);
                          // The twelve memories have the indexes 0 to 11, so 11 is the last one
                          // and 12 is the closing entry.
                          EXPECT_EQ(pb_mem_by_index(11, PB_MEM_QUERY, &m), PB_STATUS_OK);
                          EXPECT_EQ(m->id, PB_MEM_SIM_LIST_17);
                          EXPECT_EQ(pb_mem_by_index(12, PB_MEM_QUERY, &m), PB_STATUS_END);
                          // A query visits every memory whatever its state.
                          pbd::memory(PB_MEM_FDN)->base.access = PB_ACCESS_NOT_INITIALISED;
                          unsigned visited = 0;
                          // Stops at the first status other than PB_STATUS_OK. A query that
                          // refused the memory put out of service above would end the loop early,
                          // and the count would fall short of 12.
                          for (std::uint8_t i = 0; pb_mem_by_index(i, PB_MEM_QUERY, &m) == PB_STATUS_OK; ++i)
                              ++visited;
                          EXPECT_EQ(visited, 12u);
                          // Acquiring: granted only when the memory answers 1; refused
                          // acquisitions give the memory's answer and no memory.
                          EXPECT_EQ(pb_mem_by_id(PB_MEM_FDN, PB_ACCESS_ACQUIRE_SHARED, true, &m),
                                    PB_STATUS_NOT_INITIALISED);
                          // The pointer still held a memory or null from the calls before. Null
                          // after a refusal means that a caller cannot go on with a memory it was
                          // not given.
                          EXPECT_EQ(m, nullptr);
                          // Made ready again, since the next two acquisitions are about sharing
                          // and not about initialisation.
                          pbd::memory(PB_MEM_FDN)->base.access = PB_ACCESS_READY;
                          EXPECT_EQ(pb_mem_by_id(PB_MEM_FDN, PB_ACCESS_ACQUIRE_EXCLUSIVE, true, &m),
                                    PB_ACCESS_GRANTED);
                          // The exclusive hold from the previous call is still in force, so even a
                          // shared request is refused.
                          EXPECT_EQ(pb_mem_by_id(PB_MEM_FDN, PB_ACCESS_ACQUIRE_SHARED, true, &m), PB_STATUS_RESERVED);
                          // Gives back the exclusive hold, which would otherwise outlast this test
                          // step.
                          pb_mem_access(&pbd::memory(PB_MEM_FDN)->base, PB_ACCESS_RELEASE);
                          // Physical memories by id.
                          EXPECT_EQ(pb_phys_by_id(PB_PHYS_PMM), &pbd::pmm()->base);
                          EXPECT_NE(pb_phys_by_id(PB_PHYS_SIM), nullptr);
                          // Only two physical memories are registered, so an id outside their
                          // table gives null.
                          EXPECT_EQ(pb_phys_by_id(3), nullptr);
                      });
                  },
                  Opts()),
              0);
}

// Follows the setting and the value derived from it separately: 0x15 is kept as the setting, while
// its effective memory is 0x05. For a single memory such as 0x09 both are the same.
TEST(PbServer, TheDefaultMemoryTakesATableIdOr0x15AndIsStoredAndLoaded) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          // Reads what the physical memory double really holds. A missing key
                          // gives an empty vector, which differs from any one-byte value, so a
                          // write that did not happen is noticed.
                          auto stored = [] {
                              const auto& d = *pbd::pmm()->data;
                              const auto f = d.find(PB_DEFAULT_MEMORY_KEY);
                              return f == d.end() ? std::vector<std::uint8_t>{} : f->second;
                          };
                          // The rows build on each other and must stay in this order. A refused
                          // value is expected to leave the previous setting in place: 0x00 and
                          // 0xFE both follow the accepted 0x09, so both still show 0x09.
                          struct Row {
                              std::uint8_t value;
                              bool accepted;
                              std::uint8_t setting, effective;
                          } rows[] = {
                              {0x04, false, 0x15, 0x05}, {0x09, true, 0x09, 0x09}, {0x00, false, 0x09, 0x09},
                              {0xFE, false, 0x09, 0x09}, {0x15, true, 0x15, 0x05}, {0x06, true, 0x06, 0x06},
                          };
                          for (const Row& r : rows) {
                              // A refused value must change neither the setting nor the effective
                              // memory, which is why both are checked for every row and not only
                              // for the accepted ones.
                              EXPECT_EQ(pb_default_memory_set(r.value), r.accepted) << "value " << +r.value;
                              EXPECT_EQ(pb_default_memory_get(), r.setting) << "value " << +r.value;
                              EXPECT_EQ(pb_default_memory_effective(), r.effective) << "value " << +r.value;
                              if (r.accepted) EXPECT_EQ(stored(), std::vector<std::uint8_t>{r.value});
                          }
                          // One write for each accepted value, namely 0x09, 0x15 and 0x06. A
                          // refused value that reached the store would raise the count.
                          EXPECT_EQ(pbd::pmm()->writes, 3u);
                          // The lookup of 0xFE follows the effective value.
                          PbLogicalMemory* m = nullptr;
                          EXPECT_EQ(pb_mem_by_id(PB_MEM_DEFAULT, 0, false, &m), PB_STATUS_OK);
                          // The last accepted row was 0x06, so the default id now leads to the SIM
                          // memory instead of the phone's.
                          EXPECT_EQ(m->id, PB_MEM_SIM);
                          // Loading: the stored byte, or 0x15 when the read fails.
                          pb_default_memory_set(PB_MEM_PHONE_AND_SIM);
                          (*pbd::pmm()->data)[PB_DEFAULT_MEMORY_KEY] = {0x09};
                          // The setting was 0x15 and the byte 0x09 was put straight into the
                          // store, so a result of 0x09 can only have come from loading.
                          pb_default_memory_load();
                          EXPECT_EQ(pb_default_memory_get(), 0x09);
                          EXPECT_EQ(pb_default_memory_effective(), 0x09);
                          // The stored 0x09 stays where it is and only the read fails. Getting
                          // 0x15 afterwards therefore shows the fallback and not a value that was
                          // kept or read.
                          pbd::pmm()->fail_reads = 1;
                          pb_default_memory_load();
                          EXPECT_EQ(pb_default_memory_get(), PB_MEM_PHONE_AND_SIM);
                          EXPECT_EQ(pb_default_memory_effective(), PB_MEM_PHONE);
                          pbd::pmm()->fail_reads = 0;
                      });
                  },
                  Opts()),
              0);
}

// A reservation is made first, so that deactivation has a reserver and a timer owner to clear.
TEST(PbServer, DeactivationLeavesEveryMemoryNotInitialisedUntilTheNextStart) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::send(pbt::kClientA, pbt::reserve(0x11, PB_MEM_VOICE_MAILBOX));
                      EXPECT_EQ(pbt::next_to(pbt::kClientA).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          // The reservation has made client A the timer owner. Without this check
                          // the later expectation of 0 could hold without anything having been
                          // cleared.
                          EXPECT_EQ(pb_server_data()->timer_owner, pbt::kClientA);
                          // Set by hand, so that the 0 expected after deactivation is a visible
                          // change.
                          pb_server_data()->ready_sent = 1;
                          ooc_send0(pb_wiring_server(), CL_DEACTIVATE);
                          for (std::uint8_t id : PB_MEMORY_IDS) {
                              const PbLogicalMemory& m = pbd::memory(id)->base;
                              // The access state alone is not enough: a reserver left behind would
                              // keep other clients out after the next start.
                              EXPECT_EQ(m.access, PB_ACCESS_NOT_INITIALISED) << "memory " << +id;
                              EXPECT_EQ(m.reserver, 0) << "memory " << +id;
                          }
                          EXPECT_EQ(pb_server_data()->timer_owner, 0);
                          EXPECT_EQ(pb_server_data()->ready_sent, 0);
                      });
                      // Refused until the next start: the memory is not initialised.
                      pbt::send(pbt::kClientA, pbt::reserve(0x12, PB_MEM_PHONE));
                      // The request is still answered, with a refusal, so a client does not wait
                      // in vain while the memories are out of service.
                      EXPECT_EQ(pbt::next_to(pbt::kClientA).status(), PB_STATUS_NOT_INITIALISED);
                      pbt::in_server([] { pbt::start_server(); });
                      // Deactivation took the phone memory out of the ready state, so this really
                      // waits for the second start and does not return on the result of the first.
                      WaitStarted();
                      pbt::send(pbt::kClientA, pbt::reserve(0x13, PB_MEM_PHONE));
                      EXPECT_EQ(pbt::next_to(pbt::kClientA).status(), PB_STATUS_OK);
                  },
                  Opts()),
              0);
}

// Keeps the handler busy with one reserve while a second arrives, then checks that the second is
// served by the same handler and only after the first.
TEST(PbServer, OnePersistentHandlerServesTwoReservesInArrivalOrder) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          pbd::TestMemory* m = pbd::memory(PB_MEM_PHONE);
                          // Makes the next PB_MEM_SET_RECOVERY_STATE call on the phone memory
                          // answer pending once. The handler then stays in the middle of client
                          // A's request until the store is released.
                          m->hold_event = PB_MEM_SET_RECOVERY_STATE;
                          m->hold_count = 1;
                      });
                      pbt::send(pbt::kClientA, pbt::reserve(0x21, PB_MEM_PHONE));
                      // Client B's request may only go out once the first one is really being
                      // held; sent earlier, it would not show any queueing.
                      ASSERT_TRUE(pbt::store_wait(1));
                      // Asks for a different memory on purpose. The memory itself is free, so B
                      // can only be waiting for the handler.
                      pbt::send(pbt::kClientB, pbt::reserve(0x22, PB_MEM_VOICE_MAILBOX));
                      pbt::wait_ticks(20);
                      EXPECT_EQ(pbt::count(pbt::kClientA, Key(PB_MEMORY_RESERVE_RESP)), 0u);
                      EXPECT_EQ(pbt::count(pbt::kClientB, Key(PB_MEMORY_RESERVE_RESP)), 0u);
                      // One handler with two requests outstanding: the second request was not
                      // given a handler of its own.
                      pbt::in_server([] { EXPECT_EQ(PersistentOf(&PbHandlerMemoryReserve_Class), 1u); });
                      // Lets the held call be repeated. It then goes through, because the hold was
                      // set for one call only.
                      ASSERT_TRUE(pbt::store_release());
                      const pbt::Got a = pbt::next_to(pbt::kClientA);
                      EXPECT_EQ(a.key, Key(PB_MEMORY_RESERVE_RESP));
                      EXPECT_EQ(a.bytes[0], 0x21);
                      EXPECT_EQ(a.status(), PB_STATUS_OK);
                      const pbt::Got b = pbt::next_to(pbt::kClientB);
                      EXPECT_EQ(b.bytes[0], 0x22);
                      EXPECT_EQ(b.status(), PB_STATUS_OK);
                      // Not strictly less, since both answers may fall into the same millisecond.
                      EXPECT_LE(a.at_ms, b.at_ms);
                      pbt::in_server([] {
                          // With both requests answered the handler has left the pending list, so
                          // persistent does not mean that it stays for good.
                          EXPECT_EQ(PersistentOf(&PbHandlerMemoryReserve_Class), 0u);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->base.reserver, pbt::kClientA);
                          EXPECT_EQ(pbd::memory(PB_MEM_VOICE_MAILBOX)->base.reserver, pbt::kClientB);
                          // The double keeps the arguments of the last recovery call. They show
                          // that the reservation was recorded for the memory as a whole, with
                          // PB_LOCATION_ANY, and not for one location.
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->last_set_operation, PB_RECOVERY_RESERVATION);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->last_set_location, PB_LOCATION_ANY);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->last_set_flag, 1);
                      });
                  },
                  Opts()),
              0);
}

}  // namespace
}  // namespace pb_server_dispatch_test

namespace pb_server_dispatch_test {
namespace {

// Every message id of the protocol with arbitrary bytes behind it, from a
// client: whatever is routed answers or drops it, nothing stays held or
// reserved, no phone memory stays taken, and the server serves a request
// afterwards.
TEST(PbServer, EveryMessageIdWithArbitraryBytesLeavesNothingHeld) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // Settle the start-up's own messages first.
                      pbt::wait_ticks(20);
                      // Taken after start-up has settled, so that blocks still on their way then
                      // do not distort the comparison at the end.
                      const std::uint32_t before = pbt::live_blocks();
                      // A fixed seed gives the same messages in every run, so a failure can be
                      // repeated.
                      std::uint32_t seed = 0x5EED;
                      auto next = [&seed] {
                          seed = seed * 1103515245u + 12345u;
                          // Takes bits 16 to 23 of the state. The lowest bits of such a generator
                          // repeat after very few steps and would give poor bytes.
                          return static_cast<std::uint8_t>(seed >> 16);
                      };
                      for (int round = 0; round < 4; ++round) {
                          for (std::uint8_t id : PB_MESSAGE_IDS) {
                              // Internal requests and indications are the server's own business.
                              if (id == PB_INIT_REQ || id == PB_PROPERTY_SET_REQ) continue;
                              // The first byte differs for each round, 0x80 to 0x83, and the
                              // second is the message id. Only what follows is arbitrary.
                              pbt::Bytes b = {static_cast<std::uint8_t>(0x80 + round), id};
                              // Between 0 and 39 extra bytes, so a message is 2 to 41 bytes long
                              // and bodies too short for their message id occur as well.
                              const std::size_t n = next() % 40;
                              for (std::size_t i = 0; i < n; ++i) b.push_back(next());
                              // A plausible sub-block header now and then.
                              if (b.size() > 8 && round % 2) {
                                  // Only in odd rounds. A message of 9 to 12 bytes gets the header
                                  // at offset 4 and a longer one at offset 8, so the offset lies
                                  // inside the message in both cases.
                                  b[b.size() > 12 ? 8 : 4] = PB_SB_RESERVATION_KEY;
                              }
                              pbt::send(pbt::kClientB, b);
                          }
                          // Gives the server time to work through one round before the next one is
                          // sent.
                          pbt::wait_ticks(20);
                      }
                      pbt::drain(pbt::kClientB);
                      pbt::drain(pbt::kSubscriber);
                      pbt::in_server([] {
                          for (std::uint8_t id : PB_MEMORY_IDS) {
                              const PbLogicalMemory& m = pbd::memory(id)->base;
                              EXPECT_EQ(m.access, PB_ACCESS_READY) << "memory " << +id;
                              // A reserve among the bytes may have reserved a memory for B:
                              // give it back.
                              if (m.reserver != 0) EXPECT_EQ(m.reserver, pbt::kClientB) << "memory " << +id;
                          }
                      });
                      // Sends a release for every memory without regard to which ones the bytes
                      // had reserved, so the test need not track that. Each release is expected to
                      // be answered with PB_STATUS_OK.
                      for (std::uint8_t id : PB_MEMORY_IDS) pbt::send(pbt::kClientB, pbt::release(0x70, id));
                      for (std::size_t i = 0; i < std::size(PB_MEMORY_IDS); ++i)
                          EXPECT_EQ(pbt::next_key(pbt::kClientB, Key(PB_MEMORY_RELEASE_RESP)).status(), PB_STATUS_OK);
                      pbt::wait_ticks(20);
                      // Releasing can send indications as well. They are taken out before the
                      // blocks are counted, so that an unread message is not mistaken for a leak.
                      pbt::drain(pbt::kSubscriber);
                      pbt::in_server([] {
                          // No timer owner and an empty pending list together mean that no request
                          // is still half done.
                          EXPECT_EQ(pb_server_data()->timer_owner, 0);
                          auto* s = static_cast<ISBC*>(pb_wiring_server());
                          EXPECT_EQ(s->pending, nullptr) << "a handler still waits";
                      });
                      // Comparing with the count from before the messages catches blocks that were
                      // neither answered nor freed.
                      EXPECT_EQ(pbt::live_blocks(), before);
                      pbt::send(pbt::kClientA, pbt::reserve(0x41, PB_MEM_PHONE));
                      EXPECT_EQ(pbt::next_to(pbt::kClientA).status(), PB_STATUS_OK);
                  },
                  Opts()),
              0);
}

}  // namespace
}  // namespace pb_server_dispatch_test

namespace pb_server_dispatch_test {
namespace {

TEST(PbServer, TheRecordChangedAndReleasedIndicationsReachTheSubscribers) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // Empties the queue first, so that the next two messages are the ones sent
                      // below.
                      pbt::drain(pbt::kSubscriber);
                      pbt::in_server([] {
                          EXPECT_TRUE(pb_record_changed_send(0x02, PB_MEM_PHONE, 0x12345678u, 7, PB_WRITE_REQ));
                          EXPECT_TRUE(pb_memory_released_send(PB_MEM_SIM));
                      });
                      const pbt::Got c = pbt::next_to(pbt::kSubscriber);
                      EXPECT_EQ(c.key, Key(PB_RECORD_CHANGED_IND));
                      // The 32-bit value is expected with its low byte first, 0x12345678 as 78 56
                      // 34 12, and the 7 is followed by a zero byte. The leading byte is 0 because
                      // an indication answers no request.
                      EXPECT_EQ(c.bytes, (pbt::Bytes{0, PB_RECORD_CHANGED_IND, 0x02, PB_MEM_PHONE, 0x78, 0x56, 0x34,
                                                     0x12, 7, 0, PB_WRITE_REQ, 0}));
                      const pbt::Got r = pbt::next_to(pbt::kSubscriber);
                      EXPECT_EQ(r.key, Key(PB_MEMORY_RELEASED_IND));
                      // Protects the access to offset 2 in the next line.
                      ASSERT_GE(r.bytes.size(), 3u);
                      EXPECT_EQ(r.bytes[2], PB_MEM_SIM);
                  },
                  Opts()),
              0);
}

}  // namespace
}  // namespace pb_server_dispatch_test

namespace pb_server_dispatch_test {
namespace {

// The tests' memory keeps records by location for the request handlers'
// tests.
TEST(PbServer, TheTestMemoryStoresRecordsByLocation) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          PbLogicalMemory* m = &pbd::memory(PB_MEM_VOICE_MAILBOX)->base;
                          // Write and read put their status into the second byte, and a write also
                          // puts its kind into the third: 2 for a new entry and 3 for a replaced
                          // one.
                          std::uint8_t st[3] = {};
                          Record* r = pb_record_new(PB_RECORD_SLOTS, PB_MEM_VOICE_MAILBOX);
                          r->location = PB_LOCATION_ANY;
                          EXPECT_EQ(ooc_send2(m, PB_MEM_WRITE_RECORD, ooc_ptr(r), ooc_ptr(st)), PB_MEM_DONE);
                          EXPECT_EQ(st[1], PB_STATUS_OK);
                          EXPECT_EQ(st[2], 2);
                          // The memory was empty, so PB_LOCATION_ANY becomes location 1, and the
                          // choice is written back into the caller's record.
                          EXPECT_EQ(r->location, 1);
                          // The same record now carries location 1, so this second write replaces
                          // the entry. That is why the number of used locations stays at 1.
                          ooc_send2(m, PB_MEM_WRITE_RECORD, ooc_ptr(r), ooc_ptr(st));
                          EXPECT_EQ(st[2], 3);
                          EXPECT_EQ(m->used, 1);
                          EXPECT_NE(pbd::stored(PB_MEM_VOICE_MAILBOX, 1), nullptr);
                          PbIterator* it = pb_iterator_new(m, 1);
                          it->location = 1;
                          Record* out = pb_record_new(PB_RECORD_SLOTS, 0);
                          ooc_send(m, PB_MEM_READ_RECORD, ooc_ptr(it), ooc_ptr(out), ooc_ptr(st));
                          EXPECT_EQ(st[1], PB_STATUS_OK);
                          EXPECT_EQ(out->location, 1);
                          // Location 2 was not written, so reading it reports a free location.
                          it->location = 2;
                          ooc_send(m, PB_MEM_READ_RECORD, ooc_ptr(it), ooc_ptr(out), ooc_ptr(st));
                          EXPECT_EQ(st[1], PB_STATUS_LOCATION_FREE);
                          std::uint8_t status = 0;
                          // Unlike write and read, erasing takes the location as a plain number
                          // and writes its status into a single byte.
                          ooc_send(m, PB_MEM_ERASE_RECORD, 1, ooc_ptr(&status), 0);
                          EXPECT_EQ(status, PB_STATUS_OK);
                          ooc_send(m, PB_MEM_ERASE_RECORD, 1, ooc_ptr(&status), 0);
                          EXPECT_EQ(status, PB_STATUS_LOCATION_FREE);
                          ooc_send2(m, PB_MEM_ERASE_ALL, ooc_ptr(&status), 0);
                          // The erase above removed the only record, so there is nothing left to
                          // erase and the answer is PB_STATUS_EMPTY instead of OK.
                          EXPECT_EQ(status, PB_STATUS_EMPTY);
                          EXPECT_EQ(m->used, 0);
                          pb_iterator_delete(it);
                          pb_record_delete(out);
                          // The memory stored a clone, so the record created here still belongs to
                          // the test and has to be deleted by it.
                          pb_record_delete(r);
                      });
                  },
                  Opts()),
              0);
}

}  // namespace
}  // namespace pb_server_dispatch_test
