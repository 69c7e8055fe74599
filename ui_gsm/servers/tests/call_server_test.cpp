// The call server's table of calls, its requests on existing calls and its
// handling of the network's call events, through seams for the network and
// for what it sends: each case builds the calls it needs, hands the server
// requests and call events as the framework would, and checks what went to
// the subscribers, the requester, the network and the timers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "call_dtmf.h"
#include "call_server.h"
#include "call_server_test_support.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace call_server_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using CallServerTest = cst::Fixture;
using cst::NetCall;

// ---- The call table ----

TEST_F(CallServerTest, NinthAllocationFailsAndSetsTheRestrictionBit) {
    // On an empty table the id given, the index of the record and its sequence number run together
    // from 1 to 8; the cases below pull the id and the sequence number apart.
    for (std::uint8_t id = 1; id <= 8; ++id) {
        EXPECT_EQ(call_server_call_alloc(&s), id);
        EXPECT_EQ(s.calls[id]->sequence, id);
        EXPECT_EQ(s.calls[id]->state, CALL_STATE_NEW);
        EXPECT_EQ(s.calls[id]->active_flag, 1);
    }
    // A full table alone does not set the bit: it is still clear with all eight ids in use, and
    // the failed ninth allocation sets it.
    EXPECT_EQ(s.restriction & CALL_RESTRICT_NO_ID, 0);
    EXPECT_EQ(call_server_call_alloc(&s), 0);
    EXPECT_EQ(s.restriction & CALL_RESTRICT_NO_ID, CALL_RESTRICT_NO_ID);
    // Through the event the network simulation sends.
    EXPECT_EQ(ooc_send0(&s, CALL_SRV_EV_ALLOC), 0u);
}

TEST_F(CallServerTest, AllocationAfterId8TriesId1FirstAndSkipsIdsInUse) {
    // Fills the table so that the last id given is 8 and the next search has to wrap around.
    for (int i = 0; i < 8; ++i) call_server_call_alloc(&s);
    call_server_call_delete(&s, 3);
    call_server_call_delete(&s, 5);
    // The search starts after 8 and wraps: 1 and 2 are in use, so 3 is the first free id, although
    // 5 is free too.
    EXPECT_EQ(call_server_call_alloc(&s), 3);
    EXPECT_EQ(s.calls[3]->sequence, 3);  // the smallest number no other call has
    // The search goes on after the last id given, 3: 4 is in use, so the next is 5.
    EXPECT_EQ(call_server_call_alloc(&s), 5);
    call_server_call_delete(&s, 1);
    EXPECT_EQ(call_server_call_alloc(&s), 1);  // after 5: 6, 7, 8 in use, then 1
}

TEST_F(CallServerTest, SequenceNumberIsTheSmallestFreeOne) {
    const std::uint8_t a = call_server_call_alloc(&s), b = call_server_call_alloc(&s);
    // Frees id 1 and sequence number 1 together, yet the next call gets just one of them back: the
    // id search goes on after 2, while the sequence number is looked for from 1 again.
    call_server_call_delete(&s, a);
    const std::uint8_t c = call_server_call_alloc(&s);  // id 3, sequence 1
    EXPECT_EQ(c, 3);
    EXPECT_EQ(s.calls[c]->sequence, 1);
    // The remaining call keeps its number when an older one goes; sequence numbers are not closed
    // up.
    EXPECT_EQ(s.calls[b]->sequence, 2);
}

TEST_F(CallServerTest, DeletingTheLastCallResetsDtmfAndSendsServerStatus0) {
    const std::uint8_t a = Make(CALL_STATE_ACTIVE), b = Make(CALL_STATE_HELD);
    // Call b is still in the table, so this deletion stays silent: neither the server status nor
    // the DTMF reset goes out before the last record is gone.
    ooc_send1(&s, CALL_SRV_EV_DELETE, a);
    EXPECT_TRUE(Indications().empty());
    EXPECT_TRUE(dtmf_events.empty());
    ooc_send1(&s, CALL_SRV_EV_DELETE, b);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, CALL_SERVER_STATUS_IND, 0, 0}}));
    EXPECT_EQ(dtmf_events, (std::vector<std::uint16_t>{CALL_DTMF_EV_RESET}));
    EXPECT_EQ(ooc_send0(&s, CALL_SRV_EV_NO_CALLS), 1u);
}

TEST_F(CallServerTest, PseudoIdLookup) {
    const std::uint8_t a = Make(CALL_STATE_HELD), b = Make(CALL_STATE_ACTIVE), c = Make(CALL_STATE_ACTIVE);
    s.active_call = b;
    s.calls[c]->multiparty = 1;
    // Three pseudo ids, three ways to a record: call b comes from the active_call field, call c
    // from its multiparty mark, and call a is the first record of the table.
    EXPECT_EQ(call_server_call(&s, CALL_ID_ACTIVE), s.calls[b]);
    EXPECT_EQ(call_server_call(&s, CALL_ID_MPTY), s.calls[c]);
    EXPECT_EQ(call_server_call(&s, CALL_ID_ALL), s.calls[a]);
    // 9 and 0 lie just outside the ids 1 to 8 on either side; both have to end in a null pointer,
    // so a caller tests the result before using it.
    EXPECT_EQ(call_server_call(&s, 9), nullptr);
    EXPECT_EQ(call_server_call(&s, 0), nullptr);
    EXPECT_EQ(ooc_send0(&s, CALL_SRV_EV_FIRST_MEMBER), c);
    // With the mark gone there is no member to name, and the event answers CALL_SRV_NO_MEMBER; its
    // result has to be compared with that before it is used as a call id.
    s.calls[c]->multiparty = 0;
    EXPECT_EQ(ooc_send0(&s, CALL_SRV_EV_FIRST_MEMBER), CALL_SRV_NO_MEMBER);
}

TEST_F(CallServerTest, TransactionsAndDeferredRequests) {
    // One slot per request kind: a second request replaces the first's id.
    ooc_send2(&s, CALL_SRV_EV_TID_STORE, CALL_HOLD_REQ, 5);
    ooc_send2(&s, CALL_SRV_EV_TID_STORE, CALL_HOLD_REQ, 6);
    EXPECT_EQ(ooc_send1(&s, CALL_SRV_EV_TID_TAKE, CALL_HOLD_REQ), 6u);
    EXPECT_EQ(ooc_send1(&s, CALL_SRV_EV_TID_TAKE, CALL_HOLD_REQ), 0u);  // taking clears it
    call_server_tid_store(&s, 0x33, 9);  // no slot for it
    // A request kind without a slot reads as 0, just as an emptied slot does, so the caller cannot
    // tell the two apart.
    EXPECT_EQ(call_server_tid_take(&s, 0x33), 0);

    // The three bytes merely lend their addresses as distinct requesters, and no payload is
    // attached; the keys 1 to 3 are what shows the order later.
    std::uint8_t r1 = 0, r2 = 0, r3 = 0;
    const CallDeferredRequest a{&r1, nullptr, 1}, b{&r2, nullptr, 2}, c{&r3, nullptr, 3};
    ooc_send2(&s, CALL_SRV_EV_DEFER, 0, ooc_ptr(&a));
    ooc_send2(&s, CALL_SRV_EV_DEFER, 0, ooc_ptr(&b));
    // The first argument picks the end of the queue: 0 appends and 1 puts the request in front.
    // With keys 1 and 2 appended and 3 put in front, they come out as 3, 1, 2.
    ooc_send2(&s, CALL_SRV_EV_DEFER, 1, ooc_ptr(&c));
    std::vector<OocWord> order;
    CallDeferredRequest out{};
    while (ooc_send1(&s, CALL_SRV_EV_DEFER_TAKE, ooc_ptr(&out))) order.push_back(out.key);
    EXPECT_EQ(order, (std::vector<OocWord>{3, 1, 2}));
    // Taking the last entry leaves the queue's head null, which other code reads as "nothing is
    // waiting".
    EXPECT_EQ(s.deferred, nullptr);
}

TEST_F(CallServerTest, StateCopyToMultipartyMembersAndIdRepair) {
    const std::uint8_t a = Make(CALL_STATE_ACTIVE), b = Make(CALL_STATE_ACTIVE), c = Make(CALL_STATE_ACTIVE);
    for (std::uint8_t id : {a, b, c}) s.calls[id]->multiparty = 1;
    // Just call a is changed by hand; b and c have to get its state, sub-state and pending
    // operation through the copy event.
    s.calls[a]->state = CALL_STATE_HELD;
    s.calls[a]->sub_state = CALL_SUB_HELD_FOR_NEW;
    s.calls[a]->pending = CALL_OP_HOLD;
    s.held_call = 7;  // names a record that is gone
    s.active_call = 0;
    ooc_send1(&s, CALL_SRV_EV_STATE_COPY, a);
    for (std::uint8_t id : {b, c}) {
        EXPECT_EQ(s.calls[id]->state, CALL_STATE_HELD);
        // The member's old state is saved before the new one is written: active goes to
        // previous_state and held to state. In the other order the old state would be lost.
        EXPECT_EQ(s.calls[id]->previous_state, CALL_STATE_ACTIVE);
        EXPECT_EQ(s.calls[id]->sub_state, CALL_SUB_HELD_FOR_NEW);
        EXPECT_EQ(s.calls[id]->pending, CALL_OP_HOLD);
    }
    // No record has id 7, so the held id is repaired to call a, the held call whose state was
    // copied.
    EXPECT_EQ(s.held_call, a);
    EXPECT_EQ(s.active_call, 0);  // an id of 0 is left as it is
    // A member that finds no other member loses its mark.
    call_server_call_delete(&s, b);
    call_server_call_delete(&s, c);
    ooc_send1(&s, CALL_SRV_EV_STATE_COPY, a);
    EXPECT_EQ(s.calls[a]->multiparty, 0);
}

// ---- Release requests ----

struct CauseCase {
    // The cause asked for in byte 3 of the request, and what the indication then carries in its
    // bytes 3 and 4.
    std::uint8_t requested, cause, progress;
};
TEST_F(CallServerTest, ReleaseIndicationCauseAndProgressByTheRequestedCause) {
    // Four requested causes get a treatment of their own: 0x82 and 0x84 both come out as 0x82 with
    // progress 0x44, 0x98 shows in progress 0x11 alone, and 0xAB passes through. The other rows,
    // 0x00 among them, end as 0x85 with 0x10.
    const CauseCase cases[] = {{0x82, 0x82, 0x44}, {0x84, 0x82, 0x44}, {0x86, 0x85, 0x10},
                               {0x98, 0x85, 0x11}, {0xAB, 0xAB, 0x10}, {0x10, 0x85, 0x10},
                               {0x85, 0x85, 0x10}, {0x00, 0x85, 0x10}};
    for (const CauseCase& k : cases) {
        Reset();
        const std::uint8_t id = Make(CALL_STATE_ACTIVE);
        s.active_call = id;
        Request({7, CALL_RELEASE_REQ, id, k.requested});
        SCOPED_TRACE(testing::Message() << "cause 0x" << std::hex << int(k.requested));
        EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, CALL_RELEASE_IND, id, k.cause, k.progress, 0, 0, 0}}));
        EXPECT_EQ(net, (std::vector<NetCall>{{"clear", id, 0}}));
        // The record stays until the network answers. The pending release is what later turns the
        // network's event into the response to the user's request.
        EXPECT_EQ(s.calls[id]->pending, CALL_OP_RELEASE);
        EXPECT_EQ(TimerStarts(), (std::vector<std::uint16_t>{CALL_SRV_RELEASE_TICKS}));
        EXPECT_EQ(dtmf_events, (std::vector<std::uint16_t>{CALL_DTMF_EV_STOP}));  // the active call
        // The request's reference on its requester goes back exactly once and at once, although
        // the response is still to come; that one is matched by the stored transaction id.
        EXPECT_EQ(requester_releases, 1);
    }
}

struct PseudoCase {
    const char* name;
    // `phase` is written to the server before the request; in these rows the emergency phase
    // matters to the 0x7F release, which then leaves out the emergency call 5.
    std::uint8_t id, cause, phase;
    std::vector<std::uint8_t> released;  // the calls asked to be cleared, in order
    // The cause in the indications. It can differ from that of a single release: 0x82 sent to 0x7E
    // is indicated as 0x85, while a release of one id keeps 0x82.
    std::uint8_t ind_cause;
};
TEST_F(CallServerTest, ReleaseByPseudoIds) {
    // Calls: 1 waiting, 2 and 3 active multiparty members (2 is the active
    // call), 4 held, 5 outgoing emergency call (mode 11).
    const PseudoCase cases[] = {
        {"0x7C on a member releases every member", CALL_ID_ACTIVE, 0x10, 1, {2, 3}, 0x85},
        {"0x7E", CALL_ID_MPTY, 0x82, 1, {2, 3}, 0x85},
        {"0x7F spares the waiting call", CALL_ID_ALL, 0x10, 1, {2, 3, 4, 5}, 0x85},
        {"0x7F keeps 0x86", CALL_ID_ALL, 0x86, 1, {2, 3, 4, 5}, 0x85},
        {"0x7F for an emergency call spares it", CALL_ID_ALL, 0x86, CALL_PHASE_EMERGENCY, {2, 3, 4}, 0x85},
        {"one id", 4, 0xAB, 1, {4}, 0xAB},
        {"a missing id", 7, 0x10, 1, {}, 0},
        {"an id beyond 8", 9, 0x10, 1, {}, 0},
    };
    for (const PseudoCase& k : cases) {
        // Empties the table so that the calls made below get the ids 1 to 5 again; the rows name
        // calls by those ids, so the order of the Make lines matters.
        Reset();
        SCOPED_TRACE(k.name);
        Make(CALL_STATE_WAITING);
        Make(CALL_STATE_ACTIVE);
        Make(CALL_STATE_ACTIVE);
        Make(CALL_STATE_HELD);
        Make(CALL_STATE_OUTGOING, 11);
        s.calls[2]->multiparty = s.calls[3]->multiparty = 1;
        s.waiting_call = 1, s.active_call = 2, s.held_call = 4;
        s.phase = k.phase;
        Request({3, CALL_RELEASE_REQ, k.id, k.cause});
        std::vector<NetCall> want;
        std::vector<Bytes> inds;
        // Both lists are compared in order, so the calls have to be cleared by rising id, with one
        // indication for each. For the ids 7 and 9 both lists are empty: such a release is dropped
        // without a word to the subscribers or the network.
        for (std::uint8_t id : k.released) {
            want.push_back({"clear", id, 0});
            inds.push_back({0, CALL_RELEASE_IND, id, k.ind_cause, 0x10, 0, 0, 0});
        }
        EXPECT_EQ(net, want);
        EXPECT_EQ(Indications(), inds);
    }
    // 0x7C on a lone active call releases only it.
    Reset();
    Make(CALL_STATE_ACTIVE);
    Make(CALL_STATE_HELD);
    // Neither call has the multiparty mark, so 0x7C does not widen to other calls, and the held
    // call 2 is not cleared.
    s.active_call = 1, s.held_call = 2;
    Request({3, CALL_RELEASE_REQ, CALL_ID_ACTIVE, 0x10});
    EXPECT_EQ(net, (std::vector<NetCall>{{"clear", 1, 0}}));
}

TEST_F(CallServerTest, SecondReleaseWhileTheTimerRunsClearsOnceMoreAtExpiry) {
    const std::uint8_t id = Make(CALL_STATE_ACTIVE);
    s.active_call = id;
    Request({1, CALL_RELEASE_REQ, id, 0x10});
    // The id is kept because the same timer is started again at its first expiry; both Expire
    // calls below use it.
    const std::uint32_t timer = s.calls[id]->release_timer;
    ASSERT_NE(timer, 0u);
    Request({2, CALL_RELEASE_REQ, id, 0x10});
    EXPECT_EQ(net.size(), 1u);  // nothing more at once
    // A repeated request is merely counted while the timer runs. The count is spent at expiry,
    // where it decides between one more clear and the end of the timer.
    EXPECT_EQ(s.calls[id]->release_retries, 1);
    Expire(timer);
    EXPECT_EQ(net, (std::vector<NetCall>{{"clear", id, 0}, {"clear", id, 0}}));
    // Two starts of 400 ticks: one with the first request and one at the first expiry, which still
    // had a retry to spend. The second request started none.
    EXPECT_EQ(TimerStarts(), (std::vector<std::uint16_t>{400, 400}));
    Expire(timer);  // no retries left: the timer goes
    EXPECT_EQ(net.size(), 2u);
    EXPECT_EQ(s.calls[id]->release_timer, 0);
    EXPECT_EQ(timer_deleted, (std::vector<std::uint32_t>{timer}));
}

TEST_F(CallServerTest, ReleaseOfACallUnderTheGuardCompletesAtOnce) {
    const std::uint8_t id = Make(CALL_STATE_ACTIVE);
    s.active_call = id;
    // With the flag set, the network's release of a lone active call is held back under the guard
    // timer. That is the state this case needs.
    s.network_cause_flag = 1;
    Net(CS_CODE_RELEASED, id, cst::Released(id, 1));
    ASSERT_EQ(s.calls[id]->state, CALL_STATE_RELEASING);
    const std::uint32_t guard = s.guard_timer;
    ASSERT_NE(guard, 0u);
    // Drops the releasing indication sent so far, so that the checks below see just what the
    // request causes.
    sent.clear();
    Request({4, CALL_RELEASE_REQ, id, 0x10});
    EXPECT_EQ(s.calls[id], nullptr);
    EXPECT_EQ(s.guard_timer, 0);
    EXPECT_EQ(timer_deleted, (std::vector<std::uint32_t>{guard}));
    // The network has already let go of this call, so there is nothing to ask it for: the request
    // itself deletes the record and the guard timer.
    EXPECT_TRUE(net.empty());
    // The server status stands between the indication and the response because it comes with the
    // deletion of the last record, and the response follows that deletion. The response still
    // carries the request's transaction id, 4.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, CALL_RELEASE_IND, id, 0x85, 0x10, 0, 0, 0},
                                                 {0, CALL_SERVER_STATUS_IND, 0, 0},
                                                 {4, CALL_RELEASE_RESP, id, 0, 0, 0}}));
}

TEST_F(CallServerTest, ReleaseOfACallReleasedAtOnceAsksTheNetwork) {
    const std::uint8_t id = Make(CALL_STATE_RELEASING);
    s.calls[id]->sub_state = CALL_SUB_RELEASED_AT_ONCE;
    Request({4, CALL_RELEASE_REQ, id, 0x10});
    // The call is already releasing but no guard holds it, so the network is asked with "release"
    // instead of "clear", and the record waits for its answer with the release pending.
    EXPECT_EQ(net, (std::vector<NetCall>{{"release", id, 0}}));
    EXPECT_EQ(s.calls[id]->pending, CALL_OP_RELEASE);
}

TEST_F(CallServerTest, UserReleaseOfTheActiveCallRetrievesTheHeldCall) {
    // The helper gets the second call's state, the server field that names it, and two values for
    // the release; these two, 9 and 0x10, return in bytes 0 and 3 of the release response checked
    // below.
    ReleaseActiveBeside(CALL_STATE_HELD, &CallServer::held_call, 9, 0x10);
    EXPECT_EQ(s.active_call, 0);
    EXPECT_EQ(net, (std::vector<NetCall>{{"clear", 1, 0}, {"request", CALL_RETRIEVE_REQ, 2}}));
    // This retrieve is the server's own: no client asked for it. The held call stays held, marked
    // with the pending operation, until the network answers.
    EXPECT_EQ(s.calls[2]->pending, CALL_OP_RETRIEVE);
    EXPECT_EQ(Indications().back(), (Bytes{9, CALL_RELEASE_RESP, 1, 0x10, 0, 0}));
    // The network's answer makes it the active call.
    Net(CS_CODE_ANSWER_24, CS_CALL_ID_NONE);
    EXPECT_EQ(s.active_call, 2);
    EXPECT_EQ(s.held_call, 0);
    EXPECT_EQ(s.calls[2]->state, CALL_STATE_ACTIVE);
    // The transaction id is 0 here, as no client request stands behind the retrieve; the release
    // response above had its 9.
    EXPECT_EQ(Indications().back(), (Bytes{0, CALL_RETRIEVE_RESP, 2, 1}));
}

TEST_F(CallServerTest, ForcedReleaseRetrievesNothing) {
    Make(CALL_STATE_ACTIVE);
    Make(CALL_STATE_HELD);
    s.active_call = 1, s.held_call = 2;
    // 0x81 is call id 1 with the top bit set. The bit marks a forced release, and the rest still
    // names the call: the network is asked to clear call 1.
    Request({9, CALL_RELEASE_REQ, 0x81, 0x10});
    EXPECT_EQ(s.forced_release, 1);
    Net(CS_CODE_CLEARED, 1, cst::Cleared(1, 0));
    // Without the forced mark a retrieve of the held call 2 would follow here, as in the case
    // above.
    EXPECT_EQ(net, (std::vector<NetCall>{{"clear", 1, 0}}));
    // The mark belongs to one release and is cleared at its end; left set, it would also keep the
    // next release from retrieving a held call.
    EXPECT_EQ(s.forced_release, 0);
}

// ---- Releases by the network ----

TEST_F(CallServerTest, NetworkReleaseWithTheCauseFlagSetWaitsFiveSeconds) {
    const std::uint8_t id = Make(CALL_STATE_ACTIVE);
    s.active_call = id;
    // This flag chooses between the two ways a network release can end: at 1 the call waits under
    // the guard and its real cause is reported, at 0 it ends at once with a cause of the phone's.
    s.network_cause_flag = 1;
    Net(CS_CODE_RELEASED, id, cst::Released(id, 0x11));
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, CALL_RELEASING_IND, id, 0x11, 0, 0, 0}}));
    // The guard is a single timer of the server, kept in guard_timer, and not one per call like
    // release_timer.
    EXPECT_EQ(TimerStarts(), (std::vector<std::uint16_t>{CALL_SRV_GUARD_TICKS}));
    EXPECT_EQ(timers.back().user, CALL_SRV_GUARD_USER);
    EXPECT_EQ(s.calls[id]->sub_state, CALL_SUB_GUARDED);
    EXPECT_EQ(s.calls[id]->previous_state, CALL_STATE_ACTIVE);
    // The network's repetition while the guard runs is left alone.
    Net(CS_CODE_RELEASED, id, cst::Released(id, 0x22));
    EXPECT_EQ(Indications().size(), 1u);
    Expire(s.guard_timer);
    EXPECT_EQ(s.calls[id], nullptr);
    // The cause reported at the end is the first one, 0x11; the 0x22 of the repetition was not
    // taken over.
    EXPECT_EQ(Indications(),
              (std::vector<Bytes>{{0, CALL_RELEASING_IND, id, 0x11, 0, 0, 0},
                                  {0, CALL_SERVER_STATUS_IND, 0, 0},
                                  {0, CALL_TERMINATED_RESP, id, CALL_CAUSE_TYPE_NETWORK, 0x11, 0, 1,
                                   CALL_SB_DIAGNOSTIC, 4, 0, 0}}));
}

TEST_F(CallServerTest, NetworkReleaseWithTheCauseFlagClearTerminatesAtOnce) {
    const std::uint8_t id = Make(CALL_STATE_ACTIVE);
    s.active_call = id;
    s.network_cause_flag = 0;
    // The two last bytes are a diagnostic. It is sent along to show that it is held back together
    // with the cause when the flag is 0.
    Net(CS_CODE_RELEASED, id, cst::Released(id, 0x11, {0xAA, 0xBB}));
    EXPECT_EQ(s.calls[id], nullptr);
    EXPECT_EQ(s.guard_timer, 0);
    // Neither 0x11 nor the diagnostic reaches the subscribers: type and cause are the phone's own
    // pair, and the byte after them, the diagnostic's length, is 0.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, CALL_SERVER_STATUS_IND, 0, 0},
                                                 {0, CALL_TERMINATED_RESP, id, CALL_CAUSE_TYPE_PHONE,
                                                  CALL_CAUSE_HIDDEN, 0, 1, CALL_SB_DIAGNOSTIC, 4, 0, 0}}));
    EXPECT_EQ(s.saved_diagnostic, nullptr);
}

TEST_F(CallServerTest, NetworkReleaseCarriesTheDiagnosticWhenCausesAreReported) {
    const std::uint8_t id = Make(CALL_STATE_ACTIVE);
    s.active_call = id;
    s.network_cause_flag = 1;
    s.calls[id]->pending = CALL_OP_HOLD;  // not under the guard
    Net(CS_CODE_RELEASED, id, cst::Released(id, 0x11, {0xAA, 0xBB}));
    // The byte after the cause counts the diagnostic: 2, then 0xAA and 0xBB. The sub-block count
    // and the sub-block itself move back by those two bytes, so a reader has to step over the
    // diagnostic by its length.
    EXPECT_EQ(Indications().back(), (Bytes{0, CALL_TERMINATED_RESP, id, CALL_CAUSE_TYPE_NETWORK, 0x11, 2, 0xAA,
                                           0xBB, 1, CALL_SB_DIAGNOSTIC, 4, 0, 0}));
    EXPECT_EQ(s.saved_diagnostic, nullptr);
}

struct ComplexCase {
    const char* name;
    // Runs after the calls of the loop are made and may overwrite their states and the server's id
    // fields.
    void (*setup)(CallServer& s);
};
TEST_F(CallServerTest, NetworkReleaseInAComplexSituationTerminatesAtOnce) {
    // Call 1 is released by the network; the cause flag is set.
    const ComplexCase cases[] = {
        {"a pending operation", [](CallServer& s) { s.calls[1]->pending = CALL_OP_SWAP; }},
        {"a waiting call", [](CallServer& s) { s.waiting_call = 2; }},
        {"a multiparty member", [](CallServer& s) { s.calls[1]->multiparty = s.calls[2]->multiparty = 1; }},
        {"incoming alerting", [](CallServer& s) { s.calls[1]->state = CALL_STATE_INCOMING; }},
        {"held beside an outgoing call",
         [](CallServer& s) {
             // Call 1 was made active and named by active_call, so the id fields have to be
             // changed together with the states, or the server would still take call 1 for the
             // active call.
             s.calls[1]->state = CALL_STATE_HELD;
             s.calls[2]->state = CALL_STATE_OUTGOING;
             s.held_call = 1, s.active_call = 2;
         }},
    };
    for (const ComplexCase& k : cases) {
        Reset();
        SCOPED_TRACE(k.name);
        Make(CALL_STATE_ACTIVE);
        Make(CALL_STATE_WAITING);
        // Call 2 is in the waiting state but waiting_call is still 0; the "a waiting call" row
        // adds just that field, which is enough to keep the release off the guard.
        s.active_call = 1;
        s.network_cause_flag = 1;
        k.setup(s);
        Net(CS_CODE_RELEASED, 1, cst::Released(1, 0x1F));
        EXPECT_EQ(s.calls[1], nullptr);
        EXPECT_EQ(s.guard_timer, 0);
        ASSERT_FALSE(Indications().empty());
        // The terminated response comes first, so no releasing indication went out before it. No
        // server status precedes it either, as call 2 is still in the table.
        EXPECT_EQ(Indications().front()[1], CALL_TERMINATED_RESP);
        EXPECT_EQ(Indications().front()[3], CALL_CAUSE_TYPE_NETWORK);
    }
}

TEST_F(CallServerTest, NetworkReleaseOfAReleaseTheUserAskedForCompletesIt) {
    const std::uint8_t id = Make(CALL_STATE_ACTIVE);
    s.active_call = id;
    s.network_cause_flag = 1;
    Request({6, CALL_RELEASE_REQ, id, 0x10});
    sent.clear();
    Net(CS_CODE_RELEASED, id, cst::Released(id, 0x10));
    EXPECT_EQ(s.calls[id], nullptr);
    // The pending user release wins over the flag: there is no guard and no terminated response,
    // but the release response with transaction id 6. Its cause byte is 0 although the network
    // sent 0x10.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, CALL_SERVER_STATUS_IND, 0, 0},
                                                 {6, CALL_RELEASE_RESP, id, 0, 0, 0}}));
}

TEST_F(CallServerTest, NetworkReleaseOfTheActiveCallLeavesTheHeldCallHeld) {
    Make(CALL_STATE_ACTIVE);
    Make(CALL_STATE_HELD);
    s.active_call = 1, s.held_call = 2;
    s.network_cause_flag = 1;
    Net(CS_CODE_RELEASED, 1, cst::Released(1, 0x10));
    Expire(s.guard_timer);
    EXPECT_EQ(s.calls[1], nullptr);
    EXPECT_EQ(s.held_call, 2);
    EXPECT_EQ(s.calls[2]->state, CALL_STATE_HELD);
    // Unlike the user's release of the active call, the network's release leads to no retrieve:
    // the held call stays held until someone asks for it.
    EXPECT_TRUE(net.empty());
}

TEST_F(CallServerTest, ANewGuardedReleaseTerminatesTheOlderOne) {
    Make(CALL_STATE_ACTIVE);
    Make(CALL_STATE_HELD);
    s.active_call = 1, s.held_call = 2;
    s.network_cause_flag = 1;
    Net(CS_CODE_RELEASED, 1, cst::Released(1, 0x21));
    const std::uint32_t first = s.guard_timer;
    // There is one guard timer and one kept cause for the whole server, so call 1 has to be
    // finished with its 0x21 before call 2 can take them over with 0x22.
    Net(CS_CODE_RELEASED, 2, cst::Released(2, 0x22));
    EXPECT_EQ(s.calls[1], nullptr);  // terminated with the kept cause
    EXPECT_EQ(timer_deleted, (std::vector<std::uint32_t>{first}));
    ASSERT_NE(s.calls[2], nullptr);
    EXPECT_EQ(s.calls[2]->state, CALL_STATE_RELEASING);
    EXPECT_EQ(s.guard_cause, 0x22);
    const auto inds = Indications();
    // In order: call 1 releasing, call 1 terminated, call 2 releasing. There is no server status
    // between them, because call 2 keeps the table from being empty.
    ASSERT_EQ(inds.size(), 3u);
    EXPECT_EQ(inds[1], (Bytes{0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 0x21, 0, 1,
                              CALL_SB_DIAGNOSTIC, 4, 0, 0}));
    EXPECT_EQ(inds[2], (Bytes{0, CALL_RELEASING_IND, 2, 0x22, 0, 0, 0}));
}

struct DisconnectCase {
    const char* name;
    std::uint8_t state, pending;
    bool network_release, guard, releasing_ind;
    std::uint8_t sub_state, pending_after;
};
TEST_F(CallServerTest, NetworkDisconnect) {
    // The network is asked for the release in all three rows; what differs is how the call waits.
    // A lone active call gets the guard, an incoming one is indicated without it, and one with a
    // hold pending is not indicated, its hold being replaced by the disconnect operation.
    const DisconnectCase cases[] = {
        {"a lone active call", CALL_STATE_ACTIVE, 0, true, true, true, CALL_SUB_GUARDED, 0},
        {"incoming alerting", CALL_STATE_INCOMING, 0, true, false, true, CALL_SUB_RELEASED_AT_ONCE, 0},
        {"during a hold", CALL_STATE_ACTIVE, CALL_OP_HOLD, true, false, false, CALL_SUB_NONE, CALL_OP_DISCONNECT},
    };
    for (const DisconnectCase& k : cases) {
        Reset();
        SCOPED_TRACE(k.name);
        const std::uint8_t id = Make(k.state);
        s.active_call = id;
        s.calls[id]->pending = k.pending;
        // Set beforehand so that the check below shows the disconnect clearing it.
        s.calls[id]->audio_ready = 1;
        // The last argument is the progress flag, which comes out in byte 4 of the releasing
        // indication: 0 here, 1 in the case after the loop.
        Net(CS_CODE_DISCONNECT, id, cst::Disconnect(id, 0x10, 0));
        EXPECT_EQ(net, (std::vector<NetCall>{{"release", id, 0}}));
        EXPECT_EQ(s.calls[id]->audio_ready, 0);
        EXPECT_EQ(s.calls[id]->sub_state, k.sub_state);
        EXPECT_EQ(s.calls[id]->pending, k.pending_after);
        EXPECT_EQ(s.guard_timer != 0, k.guard);
        EXPECT_EQ(Indications().size(), k.releasing_ind ? 1u : 0u);
        if (k.releasing_ind) EXPECT_EQ(Indications()[0], (Bytes{0, CALL_RELEASING_IND, id, 0x10, 0, 0, 0}));
    }
    // With the progress flag set and nothing in the way, the call is
    // released at once when the network releases it.
    Reset();
    const std::uint8_t id = Make(CALL_STATE_ACTIVE);
    s.active_call = id;
    Net(CS_CODE_DISCONNECT, id, cst::Disconnect(id, 0x10, 1));
    EXPECT_TRUE(net.empty());
    EXPECT_EQ(s.calls[id]->sub_state, CALL_SUB_RELEASED_AT_ONCE);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, CALL_RELEASING_IND, id, 0x10, 1, 0, 0}}));
}

TEST_F(CallServerTest, DisconnectOfACallUnderTheGuardKeepsIt) {
    const std::uint8_t id = Make(CALL_STATE_ACTIVE);
    s.active_call = id;
    s.network_cause_flag = 1;
    Net(CS_CODE_RELEASED, id, cst::Released(id, 0x11));
    const std::uint32_t first = s.guard_timer;
    Net(CS_CODE_DISCONNECT, id, cst::Disconnect(id, 0x12, 0));
    ASSERT_NE(s.calls[id], nullptr);  // not taken for the older releasing call
    // A repeated release leaves the guard alone, but a disconnect renews it: the old timer is
    // deleted, another one started, and the cause 0x11 replaced by 0x12, which the final response
    // then reports.
    EXPECT_EQ(timer_deleted, (std::vector<std::uint32_t>{first}));
    EXPECT_NE(s.guard_timer, 0);
    EXPECT_EQ(s.guard_cause, 0x12);
    Expire(s.guard_timer);
    EXPECT_EQ(s.calls[id], nullptr);
    EXPECT_EQ(Indications().back(), (Bytes{0, CALL_TERMINATED_RESP, id, CALL_CAUSE_TYPE_NETWORK, 0x12, 0, 1,
                                           CALL_SB_DIAGNOSTIC, 4, 0, 0}));
}

TEST_F(CallServerTest, SlotIdleDeletesOnlyANewRecord) {
    Make(CALL_STATE_NEW);
    Make(CALL_STATE_ACTIVE);
    ooc_send1(&s, CALL_SRV_EV_SLOT_IDLE, 1);
    ooc_send1(&s, CALL_SRV_EV_SLOT_IDLE, 2);
    // 200 names no call; the event has to ignore it without touching the table.
    ooc_send1(&s, CALL_SRV_EV_SLOT_IDLE, 200);
    EXPECT_EQ(s.calls[1], nullptr);
    EXPECT_NE(s.calls[2], nullptr);
}

TEST_F(CallServerTest, AudioReady) {
    const std::uint8_t id = Make(CALL_STATE_ACTIVE);
    s.active_call = id;
    // The event carries no call id, so the server applies it to the call in active_call.
    ooc_send0(&s, CALL_SRV_EV_AUDIO);
    EXPECT_EQ(s.calls[id]->audio_ready, 1);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, CALL_AUDIO_IND, id, 0}}));
}

TEST_F(CallServerTest, TheWaitingCallBecomesTheActiveCallWhenTheOtherIsGone) {
    ReleaseActiveBeside(CALL_STATE_WAITING, &CallServer::waiting_call, 1, 0);
    EXPECT_EQ(s.active_call, 2);
    // With no other call left it is no longer waiting beside one, so its state turns from waiting
    // to incoming, that of a first call that alerts.
    EXPECT_EQ(s.calls[2]->state, CALL_STATE_INCOMING);
    // The id stays in this field too: while the call alerts, active_call and waiting_call both
    // name call 2, and code that compares one of them has to expect that.
    EXPECT_EQ(s.waiting_call, 2);
}

// ---- Operations ----

struct OpCase {
    const char* name;
    // Runs after call 1 was made active and call 2 held; a row sets the id fields itself, as Make
    // leaves them alone.
    void (*setup)(CallServer& s);
    // Byte 0 is the transaction id and byte 1 the request. The hold and retrieve rows send call id
    // 0 and still act on call 1 or 2: the server takes the call from active_call or held_call.
    Bytes request;
    Bytes reply;                 // empty: accepted
    std::vector<NetCall> net;
};
TEST_F(CallServerTest, OperationChecks) {
    // Calls 1 and 2 exist; 1 is active (mode 5), 2 held.
    auto both = [](CallServer& s) { s.active_call = 1, s.held_call = 2; };
    // The last byte of a refusal tells why: 0 when the calls do not allow the operation, 2 when a
    // call still has another operation pending. A hold with a swap pending thus gives 4,
    // CALL_HOLD_RESP, 1, 2.
    const OpCase cases[] = {
        {"hold", [](CallServer& s) { s.active_call = 1; s.calls[2]->state = CALL_STATE_WAITING; },
         {4, CALL_HOLD_REQ, 0, 0}, {}, {{"request", CALL_HOLD_REQ, 1}}},
        {"hold beside a releasing held call",
         [](CallServer& s) { s.active_call = 1, s.held_call = 2; s.calls[2]->state = CALL_STATE_RELEASING; },
         {4, CALL_HOLD_REQ, 0, 0}, {}, {{"request", CALL_HOLD_REQ, 1}}},
        {"hold beside a held call", both, {4, CALL_HOLD_REQ, 0, 0}, {4, CALL_HOLD_RESP, 1, 0}, {}},
        {"hold without an active call", [](CallServer&) {}, {4, CALL_HOLD_REQ, 0, 0}, {4, CALL_HOLD_RESP, 0, 0}, {}},
        {"hold of a data call", [](CallServer& s) { s.active_call = 1; s.calls[1]->call_mode = 1; },
         {4, CALL_HOLD_REQ, 0, 0}, {4, CALL_HOLD_RESP, 1, 0}, {}},
        {"hold of a line-2 call", [](CallServer& s) { s.active_call = 1; s.calls[1]->call_mode = 6; },
         {4, CALL_HOLD_REQ, 0, 0}, {}, {{"request", CALL_HOLD_REQ, 1}}},
        {"hold while busy", [](CallServer& s) { s.active_call = 1; s.calls[1]->pending = CALL_OP_SWAP; },
         {4, CALL_HOLD_REQ, 0, 0}, {4, CALL_HOLD_RESP, 1, 2}, {}},
        {"retrieve", [](CallServer& s) { s.held_call = 2; }, {5, CALL_RETRIEVE_REQ, 0, 0}, {},
         {{"request", CALL_RETRIEVE_REQ, 2}}},
        {"retrieve beside an active call", both, {5, CALL_RETRIEVE_REQ, 0, 0}, {5, CALL_RETRIEVE_RESP, 2, 0}, {}},
        {"retrieve while busy", [](CallServer& s) { s.held_call = 2; s.calls[2]->pending = CALL_OP_HOLD; },
         {5, CALL_RETRIEVE_REQ, 0, 0}, {5, CALL_RETRIEVE_RESP, 2, 2}, {}},
        {"swap", both, {6, CALL_SWAP_REQ}, {}, {{"request", CALL_SWAP_REQ, 1}}},
        {"swap without a held call", [](CallServer& s) { s.active_call = 1; }, {6, CALL_SWAP_REQ},
         {6, CALL_SWAP_RESP, 1, 0}, {}},
        {"swap while busy", [](CallServer& s) { s.active_call = 1, s.held_call = 2; s.calls[1]->pending = 12; },
         {6, CALL_SWAP_REQ}, {6, CALL_SWAP_RESP, 1, 2}, {}},
        {"conference", both, {7, CALL_CONFERENCE_REQ, 3, 0}, {}, {{"request", CALL_CONFERENCE_REQ, 1}}},
        {"conference without a held call", [](CallServer& s) { s.active_call = 1; },
         {7, CALL_CONFERENCE_REQ, 3, 0}, {7, CALL_CONFERENCE_RESP, 3, 0}, {}},
        {"split", [](CallServer& s) { s.active_call = 1; s.calls[1]->multiparty = s.calls[2]->multiparty = 1;
                                      // Make left call 2 held; as a member of the active
                                      // multiparty call it has to be active, so its state is
                                      // changed along with the mark.
                                      s.calls[2]->state = CALL_STATE_ACTIVE; },
         {8, CALL_SPLIT_REQ, 2, 0}, {}, {{"request", CALL_SPLIT_REQ, 2}}},
        {"split of a call not in the multiparty call", [](CallServer& s) { s.active_call = 1;
                                                                         s.calls[1]->multiparty = 1; },
         {8, CALL_SPLIT_REQ, 2, 0}, {8, CALL_SPLIT_RESP, 2, 0}, {}},
        {"split beside a held call", [](CallServer& s) { s.active_call = 1, s.held_call = 2;
                                                         // Both calls have the mark here, unlike in the row
                                                         // before, so a missing mark is not what refuses this
                                                         // split.
                                                         s.calls[1]->multiparty = s.calls[2]->multiparty = 1; },
         {8, CALL_SPLIT_REQ, 2, 0}, {8, CALL_SPLIT_RESP, 2, 0}, {}},
        {"transfer", both, {9, CALL_TRANSFER_REQ}, {}, {{"request", CALL_TRANSFER_REQ, 1}}},
        {"transfer of an alerting call", [](CallServer& s) { s.active_call = 1, s.held_call = 2;
                                                             // The active call may still be alerting for a
                                                             // transfer; the next row shows that an outgoing one
                                                             // is too early.
                                                             s.calls[1]->state = CALL_STATE_ALERTING; },
         {9, CALL_TRANSFER_REQ}, {}, {{"request", CALL_TRANSFER_REQ, 1}}},
        {"transfer of an outgoing call", [](CallServer& s) { s.active_call = 1, s.held_call = 2;
                                                             s.calls[1]->state = CALL_STATE_OUTGOING; },
         {9, CALL_TRANSFER_REQ}, {9, CALL_TRANSFER_RESP, 0, 0}, {}},
    };
    for (const OpCase& k : cases) {
        Reset();
        SCOPED_TRACE(k.name);
        Make(CALL_STATE_ACTIVE);
        Make(CALL_STATE_HELD);
        k.setup(s);
        Request(k.request);
        EXPECT_EQ(net, k.net);
        if (k.reply.empty()) {
            EXPECT_TRUE(Replies().empty());
            // An accepted request gets no reply yet. Its transaction id must be waiting in the
            // slot of its request kind, from where the response takes it once the network has
            // answered.
            EXPECT_EQ(call_server_tid_take(&s, k.request[1]), k.request[0]);
        } else {
            EXPECT_EQ(Replies(), (std::vector<Bytes>{k.reply}));
        }
        // A refusal goes to the requester alone; the other subscribers hear nothing of it.
        EXPECT_TRUE(Indications().empty());
        EXPECT_EQ(requester_releases, 1);
    }
}

TEST_F(CallServerTest, HoldSwapConferenceSplitAndTransferEndWithTheirResponses) {
    Make(CALL_STATE_ACTIVE);
    s.active_call = 1;
    Request({0x11, CALL_HOLD_REQ, 1, 0});
    EXPECT_EQ(s.calls[1]->pending, CALL_OP_HOLD);
    EXPECT_EQ(dtmf_events, (std::vector<std::uint16_t>{CALL_DTMF_EV_STOP}));
    // The network's answer names no call, so the server has to find call 1 from its own state. It
    // moves the call to held and responds with the transaction id stored at the request, 0x11.
    Net(CS_CODE_ANSWER_22, CS_CALL_ID_NONE);
    EXPECT_EQ(s.held_call, 1);
    EXPECT_EQ(s.active_call, 0);
    EXPECT_EQ(s.calls[1]->state, CALL_STATE_HELD);
    EXPECT_EQ(Indications().back(), (Bytes{0x11, CALL_HOLD_RESP, 1, 1}));

    // A second call becomes active; swap.
    Make(CALL_STATE_ACTIVE);
    // Make adds the record but does not name it the active call. Without this line the swap would
    // be refused for want of an active call.
    s.active_call = 2;
    Request({0x12, CALL_SWAP_REQ});
    EXPECT_EQ(s.calls[1]->pending, CALL_OP_SWAP);
    EXPECT_EQ(s.calls[2]->pending, CALL_OP_SWAP);
    Net(CS_CODE_ANSWER_26, CS_CALL_ID_NONE);
    EXPECT_EQ(s.active_call, 1);
    EXPECT_EQ(s.held_call, 2);
    EXPECT_EQ(s.calls[1]->state, CALL_STATE_ACTIVE);
    EXPECT_EQ(s.calls[2]->state, CALL_STATE_HELD);
    // The response names the call that is active after the swap: 1, although call 2 was active
    // when it was asked for.
    EXPECT_EQ(Indications().back(), (Bytes{0x12, CALL_SWAP_RESP, 1, 1}));

    Request({0x13, CALL_CONFERENCE_REQ, 1, 0});
    Net(CS_CODE_ANSWER_28, 1);
    // Both calls are now active members of one multiparty call, so no held call is left to name.
    EXPECT_EQ(s.held_call, 0);
    EXPECT_EQ(s.calls[1]->multiparty, 1);
    EXPECT_EQ(s.calls[2]->multiparty, 1);
    EXPECT_EQ(s.calls[2]->state, CALL_STATE_ACTIVE);
    EXPECT_EQ(Indications().back(), (Bytes{0x13, CALL_CONFERENCE_RESP, 1, 1}));

    Request({0x14, CALL_SPLIT_REQ, 2, 0});
    EXPECT_EQ(s.calls[2]->pending, CALL_OP_SPLIT);
    Net(CS_CODE_ANSWER_2A, 2);
    // The call split off becomes the active one and the rest of the multiparty call is held: 2
    // active, 1 held.
    EXPECT_EQ(s.active_call, 2);
    EXPECT_EQ(s.calls[2]->multiparty, 0);
    EXPECT_EQ(s.held_call, 1);
    EXPECT_EQ(s.calls[1]->state, CALL_STATE_HELD);
    EXPECT_EQ(s.calls[1]->multiparty, 0);  // no other member left
    EXPECT_EQ(Indications().back(), (Bytes{0x14, CALL_SPLIT_RESP, 2, 1}));

    Request({0x15, CALL_TRANSFER_REQ});
    EXPECT_EQ(s.calls[1]->pending, CALL_OP_TRANSFER);
    EXPECT_EQ(s.calls[2]->pending, CALL_OP_TRANSFER);
    Net(CS_CODE_ANSWER_2C, CS_CALL_ID_NONE);
    EXPECT_EQ(Indications().back(), (Bytes{0x15, CALL_TRANSFER_RESP, 2, 1}));
    // The network then releases both calls, at once as operations are pending.
    s.network_cause_flag = 1;
    Net(CS_CODE_RELEASED, 1, cst::Released(1, 133));
    Net(CS_CODE_RELEASED, 2, cst::Released(2, 133));
    // Both records are gone without a timer having expired, so neither release went under the
    // guard.
    EXPECT_EQ(call_server_call_count(&s), 0u);
}

struct FailCase {
    std::uint8_t pending;
    std::uint8_t req, resp;
    // True for the operations that are pending on the active and the held call together, where a
    // mark left on the second call would make the next operation fail as busy.
    bool clears_both;
};
TEST_F(CallServerTest, OperationFailedAnswersResult0) {
    const FailCase cases[] = {
        {CALL_OP_RETRIEVE, CALL_RETRIEVE_REQ, CALL_RETRIEVE_RESP, false},
        {CALL_OP_SWAP, CALL_SWAP_REQ, CALL_SWAP_RESP, true},
        {CALL_OP_CONFERENCE, CALL_CONFERENCE_REQ, CALL_CONFERENCE_RESP, true},
        {CALL_OP_SPLIT, CALL_SPLIT_REQ, CALL_SPLIT_RESP, false},
        {CALL_OP_HOLD, CALL_HOLD_REQ, CALL_HOLD_RESP, false},
        {CALL_OP_TRANSFER, CALL_TRANSFER_REQ, CALL_TRANSFER_RESP, true},
        {CALL_OP_ANSWER, 0, 0, false},
    };
    for (const FailCase& k : cases) {
        // The rejection may name call 1, call 0 or no call at all; all three must end at the
        // active call 1.
        for (std::uint8_t event_id : {std::uint8_t{1}, std::uint8_t{0}, CS_CALL_ID_NONE}) {
            Reset();
            SCOPED_TRACE(testing::Message() << "pending " << int(k.pending) << ", event id " << int(event_id));
            Make(CALL_STATE_ACTIVE);
            Make(CALL_STATE_HELD);
            s.active_call = 1, s.held_call = 2;
            // Both calls get the mark, even for operations of a single call, so that the last
            // check can tell whether the second one was cleared or left alone.
            s.calls[1]->pending = s.calls[2]->pending = k.pending;
            if (k.req) call_server_tid_store(&s, k.req, 0x42);
            Net(CS_CODE_REJECTED, event_id, cst::Rejected(event_id));
            // The answer row has no request of its own here: its pending mark is cleared, but no
            // response goes out.
            if (k.req) EXPECT_EQ(Indications(), (std::vector<Bytes>{{0x42, k.resp, 1, 0}}));
            else EXPECT_TRUE(Indications().empty());
            EXPECT_EQ(s.calls[1]->pending, 0);
            EXPECT_EQ(s.calls[2]->pending, k.clears_both ? 0 : k.pending);
        }
    }
}

TEST_F(CallServerTest, OperationRequestOnlyForTheActiveCall) {
    struct Case {
        // `op` is byte 3 of the request and returns unchanged in the indication; `value` is what
        // the network is handed for it.
        std::uint8_t op, value;
    };
    // Several requested operations share one network value: 1 and 8 give 2, while 3 and 0 give 5.
    const Case cases[] = {{1, 2}, {8, 2}, {5, 1}, {3, 5}, {0, 5}};
    for (const Case& k : cases) {
        Reset();
        Make(CALL_STATE_ACTIVE);
        Make(CALL_STATE_HELD);
        s.active_call = 1, s.held_call = 2;
        Request({0x21, CALL_OPERATION_REQ, CALL_ID_ACTIVE, k.op});
        EXPECT_EQ(net, (std::vector<NetCall>{{"operation", k.value, 0}}));
        // The request named the call as 0x7C, but the indication carries its real id, 1.
        EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, CALL_OPERATION_IND, 1, k.op}}));
        EXPECT_EQ(call_server_tid_take(&s, CALL_OPERATION_REQ), 0x21);
    }
    Reset();
    Make(CALL_STATE_ACTIVE);
    Make(CALL_STATE_HELD);
    s.active_call = 1, s.held_call = 2;
    Request({0x21, CALL_OPERATION_REQ, 2, 1});  // the held call
    Request({0x21, CALL_OPERATION_REQ, 1, 1});  // named by its id
    // One of the two reached the network: call 2 is not the active call, while id 1 names the
    // active call just as 0x7C does.
    EXPECT_EQ(net.size(), 1u);
    s.active_call = 0;
    Request({0x21, CALL_OPERATION_REQ, CALL_ID_ACTIVE, 1});  // no active call
    EXPECT_EQ(net.size(), 1u);
    // A request for another call, or without an active call, is dropped: the requester gets no
    // reply and cannot count on one.
    EXPECT_TRUE(Replies().empty());
}

// ---- Status ----

TEST_F(CallServerTest, StatusReplyHoldsOne212ByteSubBlockPerCall) {
    EXPECT_EQ(Replies(), std::vector<Bytes>{});
    Request({0x31, CALL_STATUS_REQ});
    // Without calls the reply is just its four-byte header, with the number of sub-blocks, 0, in
    // byte 2.
    EXPECT_EQ(Replies(), (std::vector<Bytes>{{0x31, CALL_STATUS_RESP, 0, 0xFF}}));
    EXPECT_EQ(requester_releases, 0);  // the status request holds no reference

    Reset();
    const std::uint8_t a = Make(CALL_STATE_ACTIVE), b = Make(CALL_STATE_WAITING);
    // Both texts are longer than the sub-block can hold, to show where each is cut: a name after
    // 49 characters, a number after 47.
    std::vector<ucs2_char> name(60, 'N'), number(50, '5');
    // Marks the two sides of the cut: index 48 is the last character kept, index 49 the first one
    // dropped, where a zero must stand instead.
    name[48] = 'x', name[49] = 'y';
    call_server_call_name_set(s.calls[a], name.data(), 60);
    call_server_call_number_set(s.calls[a], number.data(), 50);
    const ucs2_char n49[] = {'0', '1', '2'};
    call_server_call_number_set(s.calls[b], n49, 3);
    s.calls[a]->multiparty = 1, s.calls[a]->caller_number_attribute = 7, s.calls[a]->sub_state = 0x0E;
    s.calls[b]->from_network = 1, s.calls[b]->active_flag = 0, s.calls[b]->previous_state = 4;
    Request({0x32, CALL_STATUS_REQ});
    const auto r = Replies();
    ASSERT_EQ(r.size(), 1u);
    // A header of 4 bytes and two sub-blocks of 212 make 428 bytes; the second one starts at byte
    // 216.
    ASSERT_EQ(r[0].size(), 4u + 2 * 212);
    EXPECT_EQ(Bytes(r[0].begin(), r[0].begin() + 4), (Bytes{0x32, CALL_STATUS_RESP, 2, 0xFF}));
    CallSbStatus sa, sb;
    std::memcpy(&sa, r[0].data() + 4, 212);
    std::memcpy(&sb, r[0].data() + 4 + 212, 212);
    EXPECT_EQ(sa.id, CALL_SB_STATUS);
    EXPECT_EQ(sa.length, 212);
    EXPECT_EQ(sa.call_id, a);
    EXPECT_EQ(sa.sequence, 1);
    EXPECT_EQ(sa.state, CALL_STATE_ACTIVE);
    // The release code of the sub-block is the record's sub_state, set to 0x0E above.
    EXPECT_EQ(sa.release_code, 0x0E);
    EXPECT_EQ(sa.call_mode, 5);
    EXPECT_EQ(sa.multiparty, 1);
    EXPECT_EQ(sa.number_attribute, 7);
    EXPECT_EQ(sa.name_length, 49);
    EXPECT_EQ(sa.number_length, 47);
    EXPECT_EQ(sa.name[48], 'x');
    EXPECT_EQ(sa.name[49], 0);
    EXPECT_EQ(sa.number[46], '5');
    EXPECT_EQ(sa.number[47], 0);
    // Comes from the record's active_flag: 1 since the allocation for call a, set to 0 by hand for
    // call b.
    EXPECT_EQ(sa.record_flag, 1);
    EXPECT_EQ(sb.call_id, b);
    EXPECT_EQ(sb.state, CALL_STATE_WAITING);
    EXPECT_EQ(sb.previous_state, 4);
    EXPECT_EQ(sb.name_length, 0);
    EXPECT_EQ(sb.number_length, 3);
    EXPECT_EQ(sb.number[2], '2');
    EXPECT_EQ(sb.number[3], 0);
    EXPECT_EQ(sb.from_network, 1);
    EXPECT_EQ(sb.record_flag, 0);
}

// ---- The network server's status ----

TEST_F(CallServerTest, NetworkServerStatusSetsTheCauseFlagAndTheNetworkCode) {
    struct Case {
        const char* name;
        Bytes payload;
        std::uint8_t flag;
        Bytes code;
    };
    // What network_code holds as long as no network code was received.
    const Bytes none = {0xFF, 0xFF, 0xFF};
    // Byte 3 counts the sub-blocks, and each starts with its id and its whole length. The
    // network-code row has id 9 with length 11, whose bytes 8 to 10 are the code; the walk then
    // steps 11 bytes on to sub-block 0. A length of 12 overruns the message and a length of 1 is
    // less than the two header bytes: both end the walk, and the flag becomes 0.
    const Case cases[] = {
        {"registered", {0, 2, 0, 1, 0, 3, 0}, 1, none},
        {"value 1", {0, 2, 0, 1, 0, 3, 1}, 1, none},
        {"value 2", {0, 2, 0, 1, 0, 3, 2}, 0, none},
        {"no sub-block", {0, 2, 0, 0}, 0, none},
        {"network code", {0, 2, 0, 2, 9, 11, 0, 0, 0, 0, 0, 0, 0x42, 0xF0, 0x10, 0, 3, 0}, 1, {0x42, 0xF0, 0x10}},
        {"a sub-block beyond the message", {0, 2, 0, 2, 9, 12, 0, 0, 0, 0, 0, 0, 0x42, 0xF0, 0x10}, 0, none},
        {"a sub-block of length 1", {0, 2, 0, 2, 5, 1, 0, 3, 0}, 0, none},
        {"shorter than its header", {0, 2, 0}, 0, none},
    };
    for (const Case& k : cases) {
        Reset();
        SCOPED_TRACE(k.name);
        // Starts at 1 so that the rows expecting 0 prove that the flag was cleared and not just
        // left alone.
        s.network_cause_flag = 1;
        Deliver(k.payload, 0x0A02);
        EXPECT_EQ(s.network_cause_flag, k.flag);
        EXPECT_EQ(Bytes(s.network_code, s.network_code + 3), k.code);
        EXPECT_TRUE(sent.empty());
    }
}

// ---- What the server does not serve ----

TEST_F(CallServerTest, ShortOrUnknownRequestsGetTheNotSupportedReply) {
    struct Case {
        const char* name;
        Bytes request;
        // The resource the message is for in the high byte and its id in the low one: 0x0108 is a
        // release request to resource 0x01.
        std::uint16_t key;
        Bytes reply;  // empty: none
    };
    // The reply repeats the transaction id, 7, and gives the id not served in byte 3; for a common
    // message byte 5 adds its sub-id, as with the 5 below. A not-supported message gets no reply
    // itself, or two sides could go on answering each other without end.
    const Case cases[] = {
        {"a release without its cause", {7, CALL_RELEASE_REQ, 1}, 0x0108, {7, CALL_COMMON_MSG, 1, 0x08, 0, 0, 0, 0}},
        {"an operation without its value", {7, CALL_OPERATION_REQ, 1}, 0x0110,
         {7, CALL_COMMON_MSG, 1, 0x10, 0, 0, 0, 0}},
        {"a conference without its call id", {7, CALL_CONFERENCE_REQ}, 0x0128,
         {7, CALL_COMMON_MSG, 1, 0x28, 0, 0, 0, 0}},
        {"a split without its call id", {7, CALL_SPLIT_REQ}, 0x012A, {7, CALL_COMMON_MSG, 1, 0x2A, 0, 0, 0, 0}},
        {"an unknown id", {7, 0x99, 1, 2}, 0x0199, {7, CALL_COMMON_MSG, 1, 0x99, 0, 0, 0, 0}},
        {"an answer the base does not serve", {7, CALL_ANSWER_REQ}, 0x0106,
         {7, CALL_COMMON_MSG, 1, 0x06, 0, 0, 0, 0}},
        {"an unknown common message", {7, CALL_COMMON_MSG, 5}, 0x01F0, {7, CALL_COMMON_MSG, 1, 0xF0, 0, 5, 0, 0}},
        {"a not-supported reply itself", {7, CALL_COMMON_MSG, 1, 0x33}, 0x01F0, {}},
        {"another resource's indication", {0, 0x44, 1}, 0x0944, {}},
    };
    for (const Case& k : cases) {
        Reset();
        SCOPED_TRACE(k.name);
        Make(CALL_STATE_ACTIVE);
        s.active_call = 1;
        Deliver(k.request, k.key);
        if (k.reply.empty()) EXPECT_TRUE(Replies().empty());
        else EXPECT_EQ(Replies(), (std::vector<Bytes>{k.reply}));
        EXPECT_TRUE(net.empty());
        EXPECT_TRUE(Indications().empty());
        // A request cut short has to be refused before it changes the call, or the active call
        // would stay marked as busy.
        EXPECT_EQ(s.calls[1]->pending, CALL_OP_NONE);
    }
}

TEST_F(CallServerTest, ServerInformation) {
    Request({9, CALL_COMMON_MSG, CALL_COMMON_SERVER_INFO_REQ});
    const auto r = Replies();
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].size(), CALL_SERVER_INFO_RESP_SIZE);
    EXPECT_EQ(Bytes(r[0].begin(), r[0].begin() + 10), (Bytes{9, CALL_COMMON_MSG, 3, 0, 2, 0, 0, 0x0B, 9, 26}));
    // The name starts at byte 10, behind the values compared above; just its 17 characters are
    // checked, not what follows them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r[0].data() + 10), 17), "(GSM) Call server");
}

// ---- Internal dispatch ----

TEST_F(CallServerTest, ADeferredAnswerIsHandledWhenTheOtherCallIsGone) {
    UseDerived();
    Make(CALL_STATE_ACTIVE);
    Make(CALL_STATE_WAITING);
    s.active_call = 1, s.waiting_call = 2;
    std::uint8_t* answer = cst::Payload({0x51, CALL_ANSWER_REQ});
    // The key 0x0106 tells the server later which request was put off; it is compared when the
    // queue is looked at again.
    const CallDeferredRequest r{&requester, answer, 0x0100 | CALL_ANSWER_REQ};
    call_server_defer(&s, false, r);
    Request({1, CALL_RELEASE_REQ, 1, 0x10});
    // The end of call 1 is what makes the server look at the queue: the deferred answer can now go
    // to the derived class, as the base class does not serve it.
    Net(CS_CODE_CLEARED, 1, cst::Cleared(1, 0));
    EXPECT_EQ(derived_seen, (std::vector<cst::DerivedSeen>{{0x0106, 1}}));
    // Has to be back at 0 after the dispatch: while it is set, refusals go to the derived class
    // instead of the requester, as the next case shows.
    EXPECT_EQ(s.internal_dispatch, 0);
    EXPECT_EQ(s.deferred, nullptr);
    // Another kind of request goes back to the front.
    Reset();
    UseDerived();
    Make(CALL_STATE_ACTIVE);
    Make(CALL_STATE_WAITING);
    s.active_call = 1, s.waiting_call = 2;
    std::uint8_t* create = cst::Payload({0x52, CALL_CREATE_REQ});
    call_server_defer(&s, false, CallDeferredRequest{&requester, create, 0x0101});
    Request({1, CALL_RELEASE_REQ, 1, 0x10});
    Net(CS_CODE_CLEARED, 1, cst::Cleared(1, 0));
    EXPECT_TRUE(derived_seen.empty());
    ASSERT_NE(s.deferred, nullptr);
    // The very pointer that was deferred: the queue holds the payload itself and not a copy, so it
    // has to stay allocated as long as the entry waits.
    EXPECT_EQ(s.deferred->request, create);
    EXPECT_EQ(s.calls[2]->state, CALL_STATE_WAITING);  // a request waits: it stays waiting
}

TEST_F(CallServerTest, ARefusedInternalHoldGoesToTheDerivedClass) {
    UseDerived();
    s.internal_dispatch = 1;
    const Bytes hold = {0x61, CALL_HOLD_REQ, 0, 0};
    // There is no call to hold, so the request is refused. The payload lies in the test's own
    // vector, so the handler of this event must not free it.
    ooc_send2(&s, CALL_SRV_EV_HOLD, 0, ooc_ptr(hold.data()));
    EXPECT_EQ(derived_refusals, (std::vector<Bytes>{{0x61, CALL_HOLD_RESP, 0, 0}}));
    EXPECT_TRUE(Replies().empty());
}

TEST_F(CallServerTest, ARefusedAutomaticRetrieveEndsAtTheServer) {
    Make(CALL_STATE_ACTIVE);
    Make(CALL_STATE_HELD);
    s.active_call = 1, s.held_call = 2;
    s.calls[2]->state = CALL_STATE_RELEASING;  // not retrievable
    s.calls[2]->sub_state = CALL_SUB_NONE;
    Request({1, CALL_RELEASE_REQ, 1, 0x10});
    // Clearing the active call makes the server try to retrieve call 2 by itself, which is refused
    // because that call is releasing.
    Net(CS_CODE_CLEARED, 1, cst::Cleared(1, 0));
    EXPECT_TRUE(Replies().empty());
    // Just the clear of call 1 went out. The retrieve had no client behind it, so its refusal is
    // not sent to anyone.
    EXPECT_EQ(net.size(), 1u);
}

// ---- What the network hands over ----

TEST_F(CallServerTest, RecordsOfEveryCodeAreFreed) {
    const std::size_t before = cst::LiveBlocks();
    // Runs through the codes 0 to 24, including those that bring no record and for which a null
    // pointer is handed over.
    for (std::uint32_t code = 0; code <= 24; ++code) {
        void* record = nullptr;
        switch (code) {
        // The server owns a record once it is handed over. This one also carries a diagnostic of
        // two bytes, so that copy has to be given back as well.
        case CS_CODE_RELEASED: record = cst::Released(3, 1, {1, 2}); break;
        case CS_CODE_DISCONNECT: record = cst::Disconnect(3, 1, 0); break;
        case CS_CODE_CLEARED: record = cst::Cleared(3, 0); break;
        case CS_CODE_INCOMING: record = cst::Incoming(3); break;
        case CS_CODE_REJECTED: record = cst::Rejected(3); break;
        case CS_CODE_ALERTING:
        case CS_CODE_CYCLE:
        case CS_CODE_CYCLE_OTHER: record = os_block_alloc(16); break;
        default: break;
        }
        // With no call 3 in the table the handling ends early, and the record has to be freed on
        // that way out too.
        Net(code, 3, record);  // no call 3
    }
    // Compared once after all the codes: a single block kept by one of them makes the count
    // differ.
    EXPECT_EQ(cst::LiveBlocks(), before);
}

}  // namespace

}  // namespace call_server_test
