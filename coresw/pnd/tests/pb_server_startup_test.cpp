// Start-up with recovery, the recovery requests, and the outside
// indications of the SIM and security servers, with the senders' checks.
#include <gtest/gtest.h>

#include <algorithm>

#include "cm_connlayer.h"
#include "pb_permem.h"
#include "pb_server.h"
#include "pb_server_double.h"
#include "pb_server_fixture.h"

namespace pb_server_startup_test {
namespace {

using pbt::Key;

// Gives the prepare hook alone. Tests that need a memory's options or recovery record in place
// before start-up build their own options with a longer hook.
pbt::Options Opts() {
    pbt::Options o;
    o.prepare = [] { pbd::reset_and_register(); };
    return o;
}

// Hands out the live state of a memory. It is used inside pbt::in_server calls, or in a prepare
// hook directly after the memories were registered.
PbLogicalMemory& Mem(std::uint8_t id) { return pbd::memory(id)->base; }

// Waits about 400 ticks at most, in 100 polls of 4 ticks. Start-up counts as finished once list 17
// is ready and a security query was seen. The answer to that query may still be on its way, so
// tests that depend on it wait further.
void WaitStarted() {
    for (int i = 0; i < 100; ++i) {
        std::uint8_t access = 255;
        pbt::in_server([&] { access = pbd::memory(PB_MEM_SIM_LIST_17)->base.access; });
        if (access == PB_ACCESS_READY && pbt::security_queries() > 0) return;
        pbt::wait_ticks(4);
    }
    ADD_FAILURE() << "start-up did not finish";
}

// Waits (bounded) until `done` holds in the server's task.
bool WaitInServer(const std::function<bool()>& done) {
    // 200 polls with 4 ticks between give a limit of about 800 ticks. On time-out the result is
    // false and no failure is recorded, so each caller wraps the call in ASSERT_TRUE.
    for (int i = 0; i < 200; ++i) {
        bool d = false;
        // The condition runs in the server's task, so it may read the server's state directly. It
        // is called again on each poll and should change nothing.
        pbt::in_server([&] { d = done(); });
        if (d) return true;
        pbt::wait_ticks(4);
    }
    return false;
}

// The four-byte form names a list and an event code. The two-byte form {0, 0xED}, which names no
// list, is written out where it is needed.
pbt::Bytes SimEvent(std::uint8_t list, std::uint8_t event) { return {0, 0xEF, list, event}; }

// Returns PB_ACCESS_GRANTED on success and otherwise the status that explains the refusal, so
// callers compare with constants of both families.
std::uint8_t AcquireStatus(std::uint8_t id) {
    std::uint8_t status = 0;
    pbt::in_server([&] {
        PbLogicalMemory* m = nullptr;
        status = pb_mem_by_id(id, PB_ACCESS_ACQUIRE_SHARED, true, &m);
        // A hold is given back in the same call. If it stayed, the memory would be left acquired
        // shared and a later step that needs it exclusively would be refused.
        if (m) pb_mem_access(m, PB_ACCESS_RELEASE);
    });
    return status;
}

TEST(PbServerStartup, UnavailableSimContactsUntilTheirListChanges) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x24));
                      // An indication is handled in the server's task some time after it was sent,
                      // so the effect is waited for before the status is asked.
                      ASSERT_TRUE(WaitInServer([] { return (Mem(PB_MEM_SIM).options & PB_MEM_OPT_UNAVAILABLE) != 0; }));
                      EXPECT_EQ(AcquireStatus(PB_MEM_SIM), PB_STATUS_UNAVAILABLE);
                      // Another list's code marks nothing unavailable.
                      pbt::indicate(pbt::kSim, SimEvent(9, 0x24));
                      // The expected result is that nothing happens, so there is no condition to
                      // wait for. The fixed wait gives the server time to do the wrong thing.
                      pbt::wait_ticks(10);
                      EXPECT_EQ(AcquireStatus(PB_MEM_FDN), PB_ACCESS_GRANTED);
                      EXPECT_EQ(AcquireStatus(PB_MEM_SIM), PB_STATUS_UNAVAILABLE);
                      // The list changed: loaded again, available, announced.
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x0B));
                      // The first two messages are taken strictly in turn, without skipping
                      // others, which fixes the order: ready first, then the SIM's own
                      // announcement.
                      const pbt::Got ready = pbt::next_to(pbt::kSubscriber);
                      EXPECT_EQ(ready.key, Key(PB_READY_IND));
                      EXPECT_EQ(pbt::next_to(pbt::kSubscriber).key, Key(PB_SIM_LOADED_IND));
                      EXPECT_EQ(AcquireStatus(PB_MEM_SIM), PB_ACCESS_GRANTED);
                      pbt::in_server([] {
                          // Two initialisations are one from start-up and one from event 0x0B. The
                          // 0x24 events before it caused none.
                          EXPECT_EQ(pbd::calls(PB_MEM_SIM, PB_MEM_INIT), 2u) << "start-up and the change";
                          EXPECT_EQ(Mem(PB_MEM_SIM).access, PB_ACCESS_READY);
                          EXPECT_EQ(pb_server_data()->reinit_running, 0);
                      });
                      // 0x24 on a memory at 250 or above marks it not initialised; 0x4F
                      // makes it available and loads it again.
                      pbt::in_server([] { Mem(PB_MEM_SIM).access = PB_ACCESS_EXCLUSIVE; });
                      // The same event that set the unavailable option earlier now acts on the
                      // access state, since the memory is held exclusively.
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x24));
                      ASSERT_TRUE(WaitInServer([] { return Mem(PB_MEM_SIM).access == PB_ACCESS_NOT_INITIALISED; }));
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x4F));
                      // next_key looks for the given key, and the count two lines on shows that no
                      // second ready indication came with this load.
                      EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_SIM_LOADED_IND)).key, Key(PB_SIM_LOADED_IND));
                      EXPECT_EQ(AcquireStatus(PB_MEM_SIM), PB_ACCESS_GRANTED);
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_READY_IND)), 0u) << "ready once per activation";
                  },
                  Opts()),
              0);
}

TEST(PbServerStartup, ASimChangeDuringItsInitialisationLoadsItTwiceBeforeTheAnnouncement) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // The counters are cleared after start-up, so the totals at the end belong
                      // to this test's load alone. The hold makes the next initialisation of the
                      // SIM memory stop once, which opens a window for the second change.
                      pbt::in_server([] {
                          pbd::calls_clear();
                          pbd::memory(PB_MEM_SIM)->hold_event = PB_MEM_INIT;
                          pbd::memory(PB_MEM_SIM)->hold_count = 1;
                      });
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x0B));
                      // Returns once the load is stopped inside its initialisation. Sending the
                      // second change before that point could let it arrive too early to meet a
                      // running load.
                      ASSERT_TRUE(pbt::store_wait(1));
                      pbt::in_server([] { EXPECT_EQ(Mem(PB_MEM_SIM).access, PB_ACCESS_INITIALISING); });
                      // The change comes while the load waits.
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x0B));
                      // The second change starts no load of its own. It is noted in the access
                      // state, and the load that is already running picks it up.
                      ASSERT_TRUE(WaitInServer([] { return Mem(PB_MEM_SIM).access == PB_ACCESS_CHANGED_IN_INIT; }));
                      // Nothing may be announced while the contents are known to be out of date.
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_SIM_LOADED_IND)), 0u);
                      ASSERT_TRUE(pbt::store_release());
                      EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_READY_IND)).key, Key(PB_READY_IND));
                      EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_SIM_LOADED_IND)).key, Key(PB_SIM_LOADED_IND));
                      // The first announcement has been taken from the queue, so any that arrives
                      // during this wait would be one too many.
                      pbt::wait_ticks(10);
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_SIM_LOADED_IND)), 0u) << "announced once";
                      pbt::in_server([] {
                          // Two initialisations and two order list runs are the held load and its
                          // repeat for the change noted meanwhile. Both steps are repeated, not
                          // just the first.
                          EXPECT_EQ(pbd::calls(PB_MEM_SIM, PB_MEM_INIT), 2u);
                          EXPECT_EQ(pbd::calls(PB_MEM_SIM, PB_MEM_INIT_ORDER_LISTS), 2u);
                          EXPECT_EQ(Mem(PB_MEM_SIM).access, PB_ACCESS_READY);
                      });
                  },
                  Opts()),
              0);
}

// The subscriber's indications up to the next PB_SIM_LOADED_IND: the number
// of PB_READY_IND among them (-1 when the round did not end).
int ReadyInRound() {
    int ready = 0;
    // At most 20 messages are looked at, so a flood of other indications cannot keep the loop
    // running.
    for (int i = 0; i < 20; ++i) {
        const pbt::Got g = pbt::next_to(pbt::kSubscriber);
        if (g.key == Key(PB_READY_IND)) ++ready;
        if (g.key == Key(PB_SIM_LOADED_IND)) return ready;
        // Key 0 means that no message came. The round then never ended, and -1 keeps that apart
        // from a round that ended with 0 ready indications.
        if (g.key == 0) break;
    }
    return -1;
}

TEST(PbServerStartup, ReadyIsSentOncePerActivation) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x0B));
                      // The first loaded round after start-up carries the ready indication and the
                      // second one does not, so the results are 1 and then 0 for the same event.
                      EXPECT_EQ(ReadyInRound(), 1);
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x0B));
                      EXPECT_EQ(ReadyInRound(), 0);
                      // 0x09ED marks the two SIM lists changed: loaded, announced.
                      pbt::indicate(pbt::kSim, {0, 0xED});
                      EXPECT_EQ(ReadyInRound(), 0);
                      // The two lists marked by the short indication were initialised at start-up
                      // and once more now, which makes 2. List 0C stays at 1 and shows that the
                      // indication does not load every memory.
                      pbt::in_server([] {
                          EXPECT_EQ(pbd::calls(PB_MEM_SIM_LIST_13, PB_MEM_INIT), 2u);
                          EXPECT_EQ(pbd::calls(PB_MEM_SIM_LIST_17, PB_MEM_INIT), 2u);
                          EXPECT_EQ(pbd::calls(PB_MEM_SIM_LIST_0C, PB_MEM_INIT), 1u);
                      });
                      // A new activation sends it again.
                      pbt::in_server([] {
                          // The server is deactivated and started again in its own task. What must
                          // be reset with it is the note that ready was already sent, which the
                          // last round proves by returning 1.
                          ooc_send0(pb_wiring_server(), CL_DEACTIVATE);
                          pbt::start_server();
                      });
                      WaitStarted();
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x0B));
                      EXPECT_EQ(ReadyInRound(), 1);
                  },
                  Opts()),
              0);
}

// Outside indications are taken only from the registered servers of this
// device: the same indications from another object change nothing.
TEST(PbServerStartup, SimIndicationsOnlyFromTheSimServer) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // Another object's indication on resource 9, and a message to resource
                      // 3 that names resource 9.
                      pbt::indicate(pbt::kOther, SimEvent(7, 0x24), PB_SIM_RESOURCE);
                      // The message names the SIM resource although its sender is an ordinary
                      // client. The resource a message names must not be enough; the sender itself
                      // has to be the registered server.
                      pbt::send(pbt::kClientA, SimEvent(7, 0x24), PB_SIM_RESOURCE);
                      pbt::wait_ticks(20);
                      EXPECT_EQ(AcquireStatus(PB_MEM_SIM), PB_ACCESS_GRANTED);
                      // Event 0x0B would load and announce the memory, so the missing loaded
                      // indication shows that this event was dropped as well.
                      pbt::send(pbt::kClientA, SimEvent(7, 0x0B), PB_SIM_RESOURCE);
                      pbt::wait_ticks(20);
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_SIM_LOADED_IND)), 0u);
                      // The SIM server's own.
                      pbt::indicate(pbt::kSim, SimEvent(7, 0x24));
                      // The bytes that had no effect from the other senders work at once from the
                      // SIM server. This proves that the earlier silence came from the sender
                      // check and not from a malformed message.
                      ASSERT_TRUE(WaitInServer([] { return (Mem(PB_MEM_SIM).options & PB_MEM_OPT_UNAVAILABLE) != 0; }));
                  },
                  Opts()),
              0);
}

TEST(PbServerStartup, SecurityStateOnlyFromTheSecurityServer) {
    pbt::Options o;
    o.prepare = [] {
        pbd::reset_and_register();
        // The options are set before the server starts. Without the ON option a switchable memory
        // is switched off, which is the state this test begins with.
        Mem(PB_MEM_PHONE).options = PB_MEM_OPT_SWITCHABLE;
        Mem(PB_MEM_CALL_LOG_1).options = PB_MEM_OPT_SWITCHABLE;
    };
    o.security_setting = 1;  // locked: the answer to the start-up query switches nothing on
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // WaitStarted sees the query go out, not its answer handled. The extra ticks
                      // let the locked answer arrive before the memory is checked.
                      pbt::wait_ticks(10);
                      EXPECT_EQ(AcquireStatus(PB_MEM_PHONE), PB_STATUS_SWITCHED_OFF);
                      // The same bytes are sent by the wrong senders and then by the right one, so
                      // the sender is the only difference between no effect and an effect.
                      const pbt::Bytes unlocked = {0, 0x10, 2, 0, 0, 0, 0};
                      pbt::indicate(pbt::kOther, unlocked, PB_SECURITY_RESOURCE);
                      pbt::send(pbt::kClientA, unlocked, PB_SECURITY_RESOURCE);
                      pbt::send(pbt::kClientA, {0, 0x12, 0, 0, 0}, PB_SECURITY_RESOURCE);
                      pbt::wait_ticks(20);
                      EXPECT_EQ(AcquireStatus(PB_MEM_PHONE), PB_STATUS_SWITCHED_OFF);
                      pbt::indicate(pbt::kSecurity, unlocked);
                      ASSERT_TRUE(WaitInServer([] { return (Mem(PB_MEM_PHONE).options & PB_MEM_OPT_ON) != 0; }));
                      // One indication switches on both memories that the prepare hook made
                      // switchable, not just the phone memory the wait looked at.
                      EXPECT_EQ(AcquireStatus(PB_MEM_PHONE), PB_ACCESS_GRANTED);
                      EXPECT_EQ(AcquireStatus(PB_MEM_CALL_LOG_1), PB_ACCESS_GRANTED);
                      // State 5: the default memory follows byte 6.
                      pbt::indicate(pbt::kSecurity, {0, 0x10, 5, 0, 0, 0, 3});
                      // The last byte decides the default memory: 3 selects the SIM, and 2 in the
                      // next indication selects phone and SIM. The two values differ, so the
                      // second wait cannot be met by the first result.
                      ASSERT_TRUE(WaitInServer([] { return pb_default_memory_get() == PB_MEM_SIM; }));
                      pbt::indicate(pbt::kSecurity, {0, 0x10, 5, 0, 0, 0, 2});
                      ASSERT_TRUE(WaitInServer([] { return pb_default_memory_get() == PB_MEM_PHONE_AND_SIM; }));
                      // The sender's device counts: the security server's object number on
                      // another device is not this device's security server.
                      pbt::in_server([] {
                          CLProxy p;
                          // One proxy is initialised anew for each case. The first two cases
                          // differ only in the last argument, 0 for this device and 0x04 for
                          // another.
                          CLProxy_Init(&p, &CLProxy_Class, pbt::kSecurity, 0, 0, 0);
                          EXPECT_TRUE(pb_sender_is_server_of(&p, PB_SECURITY_RESOURCE));
                          CLProxy_Init(&p, &CLProxy_Class, pbt::kSecurity, 0, 0, 0x04);
                          EXPECT_FALSE(pb_sender_is_server_of(&p, PB_SECURITY_RESOURCE));
                          CLProxy_Init(&p, &CLProxy_Class, pbt::kOther, 0, 0, 0);
                          EXPECT_FALSE(pb_sender_is_server_of(&p, PB_SECURITY_RESOURCE));
                          CLProxy_Init(&p, &CLProxy_Class, pbt::kSim, 0, 0, 0);
                          EXPECT_TRUE(pb_sender_is_server_of(&p, PB_SIM_RESOURCE));
                          // Without a sender the check answers false, so an indication of unknown
                          // origin is never taken as a server's.
                          EXPECT_FALSE(pb_sender_is_server_of(nullptr, PB_SIM_RESOURCE));
                      });
                      // Too short: nothing.
                      pbt::indicate(pbt::kSecurity, {0, 0x10, 5, 0, 0, 0});
                      // The indication is one byte shorter than those above, so it ends before the
                      // byte that names the default memory. The phone memory must simply stay as
                      // it was.
                      pbt::wait_ticks(10);
                      EXPECT_EQ(AcquireStatus(PB_MEM_PHONE), PB_ACCESS_GRANTED);
                  },
                  o),
              0);
}

TEST(PbServerStartup, TheStartUpQueryAnswerUnlockedSwitchesOn) {
    pbt::Options o;
    o.prepare = [] {
        pbd::reset_and_register();
        Mem(PB_MEM_PHONE).options = PB_MEM_OPT_SWITCHABLE;
    };
    // This is the counterpart of setting 1 above. No indication is sent here, so the ON option can
    // come only from the answer to the query that the server itself makes at start-up.
    o.security_setting = 0;
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      ASSERT_TRUE(WaitInServer([] { return (Mem(PB_MEM_PHONE).options & PB_MEM_OPT_ON) != 0; }));
                  },
                  o),
              0);
}

TEST(PbServerStartup, RecoveryStateSetByAClient) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // Each call is a full exchange: one request, one answer, its status. The
                      // answer's key is checked but not its transaction id.
                      auto ask = [](const pbt::Bytes& request) {
                          pbt::send(pbt::kClientA, request);
                          const pbt::Got g = pbt::next_to(pbt::kClientA);
                          EXPECT_EQ(g.key, Key(PB_RECOVERY_STATE_SET_RESP));
                          return g.status();
                      };
                      // A request that parses but lists no memory gets END, while one cut off
                      // after its third byte gets BAD_REQUEST.
                      EXPECT_EQ(ask(pbt::recovery_set(1, PB_RECOVERY_WRITE, {})), PB_STATUS_END);
                      EXPECT_EQ(ask({2, PB_RECOVERY_STATE_SET_REQ, 1}), PB_STATUS_BAD_REQUEST);
                      // Id 0x04 belongs to no memory. It does not spoil the request: the entry for
                      // the phone memory is stored and the status is OK.
                      EXPECT_EQ(ask(pbt::recovery_set(3, PB_RECOVERY_WRITE, {{PB_MEM_PHONE, 3}, {0x04, 1}})),
                                PB_STATUS_OK);
                      pbt::in_server([] {
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.location, 3);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.operation, PB_RECOVERY_WRITE);
                          EXPECT_EQ(Mem(PB_MEM_PHONE).access, PB_ACCESS_READY) << "released";
                          // Every memory from index 0 up to the first that refuses.
                          pb_mem_access(&Mem(PB_MEM_SIM), PB_ACCESS_ACQUIRE_SHARED);
                          // The call counters restart here, so the single call expected below
                          // cannot stem from the request before.
                          pbd::calls_clear();
                      });
                      // The SIM memory is held shared and refuses, which ends the walk. The answer
                      // is still OK, so a client cannot tell from it that some memories were left
                      // out.
                      EXPECT_EQ(ask(pbt::recovery_set(4, PB_RECOVERY_ERASE, {{PB_MEM_ALL, 0xFFFF}})), PB_STATUS_OK);
                      pbt::in_server([] {
                          // The walk follows the table's order and not the ids: 0x10 is reached
                          // before the stop, while 0x06 is not.
                          for (std::uint8_t id : {0x05, 0x01, 0x02, 0x03, 0x0E, 0x09, 0x10})
                              EXPECT_EQ(pbd::calls(id, PB_MEM_SET_RECOVERY_STATE), 1u) << "memory " << +id;
                          for (std::uint8_t id : {0x06, 0x07, 0x13})
                              EXPECT_EQ(pbd::calls(id, PB_MEM_SET_RECOVERY_STATE), 0u) << "memory " << +id;
                          EXPECT_EQ(Mem(PB_MEM_PHONE).access, PB_ACCESS_READY);
                          // Gives back the shared hold taken before the request, which was left in
                          // place on purpose across the two calls.
                          pb_mem_access(&Mem(PB_MEM_SIM), PB_ACCESS_RELEASE);
                      });
                  },
                  Opts()),
              0);
}

TEST(PbServerStartup, AnInterruptedWriteIsRecoveredAtStartUp) {
    pbt::Options o;
    o.prepare = [] {
        pbd::reset_and_register();
        // The record is planted before the server starts, as if an earlier run had stopped while
        // writing location 17. Nothing in the test asks for the recovery; start-up has to find it.
        pbd::memory(PB_MEM_PHONE)->recovery = PbRecoveryState{17, PB_RECOVERY_WRITE};
    };
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // The recovery can follow after start-up looks finished. The call is awaited
                      // first and then the ready state, because the call is counted before the
                      // memory is given free again.
                      ASSERT_TRUE(WaitInServer([] { return pbd::calls(PB_MEM_PHONE, PB_MEM_RECOVER_WRITE) == 1; }));
                      ASSERT_TRUE(WaitInServer([] { return Mem(PB_MEM_PHONE).access == PB_ACCESS_READY; }));
                      pbt::in_server([] {
                          // A handled record goes back to no operation and any location. If it
                          // stayed, the next start would recover the same write again.
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.operation, PB_RECOVERY_NONE);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.location, PB_LOCATION_ANY);
                          // One initialisation in all: the recovery does not load the memory a
                          // second time.
                          EXPECT_EQ(pbd::calls(PB_MEM_PHONE, PB_MEM_INIT), 1u);
                      });
                  },
                  o),
              0);
}

TEST(PbServerStartup, RecoveryOperationsRunTheirEventsThenClearTheRecordAndMakeTheMemoryReady) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // Each row gives a stored record, the location manager's free_first value
                      // and the events that must follow. The expected number of sets is 1 for
                      // clearing the record at the end. For erase-all with location 7 it is 2,
                      // since 0xFFFF is stored before the work begins.
                      struct Row {
                          std::uint8_t operation;
                          std::uint16_t location;
                          std::uint8_t first_free;
                          std::vector<std::uint16_t> events;
                          unsigned sets;  // PB_MEM_SET_RECOVERY_STATE calls
                      } rows[] = {
                          {PB_RECOVERY_WRITE, 4, 1, {PB_MEM_RECOVER_WRITE}, 1},
                          {PB_RECOVERY_ERASE, 5, 1, {PB_MEM_RECOVER_ERASE}, 1},
                          {PB_RECOVERY_ERASE_ALL, 0xFFFF, 1, {PB_MEM_RECOVER_ALL, PB_MEM_RESORT_ALL}, 1},
                          // A location other than 0xFFFF is stored as 0xFFFF first.
                          {PB_RECOVERY_ERASE_ALL, 7, 1, {PB_MEM_RECOVER_ALL, PB_MEM_RESORT_ALL}, 2},
                          {PB_RECOVERY_RESERVATION, 0xFFFF, 1, {PB_MEM_RECOVER_ALL, PB_MEM_RESORT_ALL}, 1},
                          {PB_RECOVERY_RESERVATION, 0xFFFF, 0, {PB_MEM_RECOVER_ALL_ALT, PB_MEM_RESORT_ALL}, 1},
                          {PB_RECOVERY_FACTORY_SET, 0xFFFF, 1, {PB_MEM_FACTORY_SET}, 1},
                      };
                      // Lists all recovery events that occur in the rows, so that each row can
                      // also be checked for events that must not run.
                      const std::uint16_t all[] = {PB_MEM_RECOVER_WRITE, PB_MEM_RECOVER_ERASE, PB_MEM_RECOVER_ALL,
                                                   PB_MEM_RECOVER_ALL_ALT, PB_MEM_RESORT_ALL, PB_MEM_FACTORY_SET};
                      for (const Row& r : rows) {
                          pbt::in_server([&] {
                              pbd::calls_clear();
                              // The record is written into the memory directly and not through the
                              // set event, so the set counter starts at 0 for the row.
                              pbd::memory(PB_MEM_PHONE)->recovery = PbRecoveryState{r.location, r.operation};
                              // This value decides only between the two reservation rows: 1 leads
                              // to PB_MEM_RECOVER_ALL and 0 to PB_MEM_RECOVER_ALL_ALT. Both are
                              // followed by the resort.
                              pbd::location_mgr()->free_first = r.first_free;
                          });
                          pbt::self_request(pbt::recover_memory(PB_MEM_PHONE));
                          // Both conditions are needed. The memory is ready before the request is
                          // even handled, so readiness alone would be met too early. A set call
                          // alone may be the first of two, with the recovery still to come.
                          ASSERT_TRUE(WaitInServer([] { return pbd::calls(PB_MEM_PHONE, PB_MEM_SET_RECOVERY_STATE) > 0 &&
                                                              Mem(PB_MEM_PHONE).access == PB_ACCESS_READY; }))
                              << "operation " << +r.operation;
                          pbt::in_server([&] {
                              for (std::uint16_t e : all) {
                                  const bool expected = std::find(r.events.begin(), r.events.end(), e) != r.events.end();
                                  // Each event must run exactly once or not at all, so a recovery
                                  // event that ran twice fails here too.
                                  EXPECT_EQ(pbd::calls(PB_MEM_PHONE, e), expected ? 1u : 0u)
                                      << "operation " << +r.operation << " event " << std::hex << e;
                              }
                              EXPECT_EQ(pbd::calls(PB_MEM_PHONE, PB_MEM_SET_RECOVERY_STATE), r.sets);
                              EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.operation, PB_RECOVERY_NONE);
                              EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.location, PB_LOCATION_ANY);
                          });
                      }
                      // Without a location manager, erase-all and reservation recover nothing
                      // but still clear the record.
                      pbt::in_server([] {
                          pbd::calls_clear();
                          // The voice mailbox is the memory without a location manager. Its record
                          // asks for an erase-all, which needs one.
                          pbd::memory(PB_MEM_VOICE_MAILBOX)->recovery = PbRecoveryState{0xFFFF, PB_RECOVERY_ERASE_ALL};
                      });
                      pbt::self_request(pbt::recover_memory(PB_MEM_VOICE_MAILBOX));
                      // The one set call is the clearing of the record, and it is the only visible
                      // sign that the request was handled, as no recovery event runs.
                      ASSERT_TRUE(WaitInServer(
                          [] { return pbd::calls(PB_MEM_VOICE_MAILBOX, PB_MEM_SET_RECOVERY_STATE) == 1; }));
                      pbt::in_server([] {
                          EXPECT_EQ(pbd::calls(PB_MEM_VOICE_MAILBOX, PB_MEM_RECOVER_ALL), 0u);
                          EXPECT_EQ(pbd::memory(PB_MEM_VOICE_MAILBOX)->recovery.operation, PB_RECOVERY_NONE);
                      });
                  },
                  Opts()),
              0);
}

// The server's own requests from a client are dropped: no recovery, no
// second start-up, no time-out.
TEST(PbServerStartup, InternalRequestsOnlyFromTheServerItself) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // A's reservation gives the time-out something to release. Without it a
                      // dropped time-out and one that was wrongly accepted would look the same.
                      pbt::send(pbt::kClientA, pbt::reserve(1, PB_MEM_PHONE));
                      EXPECT_EQ(pbt::next_to(pbt::kClientA).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          // With the counters cleared, any initialisation seen later would be a
                          // second start-up.
                          pbd::calls_clear();
                          pbd::memory(PB_MEM_VOICE_MAILBOX)->recovery = PbRecoveryState{3, PB_RECOVERY_WRITE};
                      });
                      pbt::send(pbt::kClientB, pbt::recover_memory(PB_MEM_VOICE_MAILBOX));
                      pbt::send(pbt::kClientB, {0, PB_INIT_REQ, 0xFF, 0});
                      pbt::send(pbt::kClientB, {0, PB_RESERVE_TIMER_REQ});
                      pbt::wait_ticks(20);
                      pbt::in_server([] {
                          // Even the reading of the recovery record is absent, so the client's
                          // request was dropped before the memory was touched.
                          EXPECT_EQ(pbd::calls(PB_MEM_VOICE_MAILBOX, PB_MEM_GET_RECOVERY_STATE), 0u);
                          EXPECT_EQ(pbd::calls(PB_MEM_PHONE, PB_MEM_INIT), 0u);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->base.reserver, pbt::kClientA);
                      });
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND)), 0u);
                      // The same from the server itself.
                      pbt::self_request(pbt::recover_memory(PB_MEM_VOICE_MAILBOX));
                      // The same two messages now come from the server and take effect, which
                      // shows that they were well formed when the client sent them.
                      pbt::self_request({0, PB_RESERVE_TIMER_REQ});
                      // The indication must name the reserved memory in byte 2. The recover
                      // request was sent before the time-out, and its effect is checked only after
                      // this indication has arrived.
                      EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_MEMORY_RELEASED_IND)).bytes.at(2), PB_MEM_PHONE);
                      pbt::in_server([] {
                          EXPECT_EQ(pbd::calls(PB_MEM_VOICE_MAILBOX, PB_MEM_RECOVER_WRITE), 1u);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->base.reserver, 0);
                      });
                  },
                  Opts()),
              0);
}

TEST(PbServerStartup, ASecondRecoverRequestDuringARecoveryIsTakenByTheRunningHandler) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // The phone's recovery is made to stop once inside its write event, so the
                      // second request arrives while a handler is still running. The mailbox gets
                      // a valid record, so there would be work to do if the second request were
                      // carried out.
                      pbt::in_server([] {
                          pbd::calls_clear();
                          pbd::memory(PB_MEM_PHONE)->recovery = PbRecoveryState{2, PB_RECOVERY_WRITE};
                          pbd::memory(PB_MEM_PHONE)->hold_event = PB_MEM_RECOVER_WRITE;
                          pbd::memory(PB_MEM_PHONE)->hold_count = 1;
                          pbd::memory(PB_MEM_VOICE_MAILBOX)->recovery = PbRecoveryState{3, PB_RECOVERY_WRITE};
                      });
                      pbt::self_request(pbt::recover_memory(PB_MEM_PHONE));
                      // The second request may be sent only once the first is known to be stopped.
                      // Otherwise the first could already be finished and no overlap would take
                      // place.
                      ASSERT_TRUE(pbt::store_wait(1));
                      pbt::self_request(pbt::recover_memory(PB_MEM_VOICE_MAILBOX));
                      pbt::wait_ticks(20);
                      pbt::in_server([] {
                          // The phone memory is held exclusively for the whole recovery, even
                          // while the handler waits. The mailbox has not been touched, and not
                          // even its record has been read.
                          EXPECT_EQ(Mem(PB_MEM_PHONE).access, PB_ACCESS_EXCLUSIVE);
                          EXPECT_EQ(Mem(PB_MEM_VOICE_MAILBOX).access, PB_ACCESS_READY);
                          EXPECT_EQ(pbd::calls(PB_MEM_VOICE_MAILBOX, PB_MEM_GET_RECOVERY_STATE), 0u);
                      });
                      ASSERT_TRUE(pbt::store_release());
                      ASSERT_TRUE(WaitInServer([] { return Mem(PB_MEM_PHONE).access == PB_ACCESS_READY; }));
                      pbt::in_server([] {
                          // The held write event counts once although it was interrupted. The
                          // second request is used up without effect: the mailbox's write is not
                          // recovered later either, and its record still stands.
                          EXPECT_EQ(pbd::calls(PB_MEM_PHONE, PB_MEM_RECOVER_WRITE), 1u);
                          EXPECT_EQ(pbd::calls(PB_MEM_VOICE_MAILBOX, PB_MEM_RECOVER_WRITE), 0u);
                          EXPECT_EQ(pbd::memory(PB_MEM_VOICE_MAILBOX)->recovery.operation, PB_RECOVERY_WRITE);
                      });
                  },
                  Opts()),
              0);
}

}  // namespace
}  // namespace pb_server_startup_test

namespace pb_server_startup_test {
namespace {

// The security state indication's bytes: which switch the lockable
// memories on and which set the default memory.
TEST(PbServerStartup, SecurityStateIndicationTable) {
    pbt::Options o;
    o.prepare = [] {
        pbd::reset_and_register();
        Mem(PB_MEM_PHONE).options = PB_MEM_OPT_SWITCHABLE;
    };
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // State 2 switches on with byte 6 at 0 and not at 1. State 3 goes by byte 3
                      // instead: 1 switches on although byte 6 is 5. In state 5, 0x12 in byte 5
                      // switches on and leaves the default memory alone even with byte 6 at 3.
                      // Otherwise byte 6 sets the default for 0, 2 and 3, and only 0 switches on
                      // as well. The row with state 4 changes nothing.
                      struct Row {
                          pbt::Bytes ind;
                          bool on;
                          std::uint8_t default_memory;  // 0: unchanged (0x09 set before)
                      } rows[] = {
                          {{0, 0x10, 2, 0, 0, 0, 0}, true, 0},
                          {{0, 0x10, 2, 0, 0, 0, 1}, false, 0},
                          {{0, 0x10, 3, 1, 0, 0, 5}, true, 0},
                          {{0, 0x10, 3, 0, 0, 0, 0}, false, 0},
                          {{0, 0x10, 5, 0, 0, 0x12, 3}, true, 0},
                          {{0, 0x10, 5, 0, 0, 0, 0}, true, PB_MEM_PHONE_AND_SIM},
                          {{0, 0x10, 5, 0, 0, 0, 3}, false, PB_MEM_SIM},
                          {{0, 0x10, 5, 0, 0, 0, 2}, false, PB_MEM_PHONE_AND_SIM},
                          {{0, 0x10, 5, 0, 0, 0, 1}, false, 0},
                          {{0, 0x10, 4, 0, 0, 0, 0}, false, 0},
                      };
                      int i = 0;
                      for (const Row& r : rows) {
                          // Every row starts switched off and with the voice mailbox as default
                          // memory. Otherwise a row that expects no change would see what the row
                          // before it left behind. No row expects the mailbox as a new default, so
                          // an unchanged value can be told from a set one.
                          pbt::in_server([] {
                              Mem(PB_MEM_PHONE).options = PB_MEM_OPT_SWITCHABLE;
                              pb_default_memory_set(PB_MEM_VOICE_MAILBOX);
                          });
                          pbt::indicate(pbt::kSecurity, r.ind);
                          // The server's task takes the indication before the control
                          // message sent behind it from the same task.
                          pbt::in_server([&] {
                              EXPECT_EQ((Mem(PB_MEM_PHONE).options & PB_MEM_OPT_ON) != 0, r.on) << "row " << i;
                              EXPECT_EQ(pb_default_memory_get(), r.default_memory ? r.default_memory : PB_MEM_VOICE_MAILBOX)
                                  << "row " << i;
                          });
                          // The counter serves only to name the failing row in the messages, since
                          // a failed expectation does not end the loop.
                          ++i;
                      }
                  },
                  o),
              0);
}

}  // namespace
}  // namespace pb_server_startup_test
