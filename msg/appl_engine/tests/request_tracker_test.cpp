// The request tracker: its two id ranges, completions reaching the right
// listener, and the indication listeners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "request_tracker.h"

namespace request_tracker_test {
namespace {

// Exercises a tracker that hands out request ids from two adjoining ranges and reports each
// completion to the listener stored with the request. The add calls return an id, and complete or
// cancel later finds the request by that id alone, choosing the range from its value. Recording
// listeners keep what they were told, so the tests can check who was called, in which order and
// with which arguments. A separate list of indication listeners is notified without regard to ids.
// The tracker only points to its listeners, so they are declared before it and outlive it.
class RequestTrackerTest : public engine_test::EngineHeapCase {};

struct Finished {
    void* source;
    std::uintptr_t kind;
    void* argument;
    bool operator==(const Finished&) const = default;
};

struct RequestListener : PushSubscriptionBaseA {
    void finished(void* source, std::uintptr_t kind, void* argument) override {
        calls.push_back({source, kind, argument});
    }
    std::vector<Finished> calls;
};

// Serves by address alone, as the source that the tracker must pass on to every listener.
int owner = 0;
int arg1 = 0, arg2 = 0;

TEST_F(RequestTrackerTest, TheBoundsSplitIntoTwoRanges) {
    struct Case {
        std::uint32_t a, b;
        std::uint32_t low1, high1, low2, high2;
    };
    // The lower range takes the middle: 10 to 12 splits at 10 + 2 / 2 = 11, giving 10..11 and
    // 12..12. Reversed bounds are put in order first, and equal ones are widened by one so that
    // neither range is empty.
    const Case cases[] = {
        {0, 127, 0, 63, 64, 127},
        {127, 0, 0, 63, 64, 127},  // swapped
        {5, 5, 5, 5, 6, 6},        // b := a + 1
        {10, 13, 10, 11, 12, 13},
        {10, 12, 10, 11, 12, 12},
        {0, 0xFFFFFFFF, 0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        RequestTracker tracker(&owner, c.a, c.b);
        EXPECT_EQ(tracker.range_1().low, c.low1);
        EXPECT_EQ(tracker.range_1().high, c.high1);
        EXPECT_EQ(tracker.range_2().low, c.low2);
        EXPECT_EQ(tracker.range_2().high, c.high2);
        EXPECT_EQ(tracker.add_request(1, nullptr, nullptr), c.low1);
        EXPECT_EQ(tracker.add_request_2(1, nullptr, nullptr), c.low2);
    }
}

TEST_F(RequestTrackerTest, IdsGoRoundTheRangeAndAnIdStillPendingKeepsItsFirstRequest) {
    RequestListener first, later, other;
    RequestTracker tracker(&owner, 0, 127);
    EXPECT_EQ(tracker.add_request(11, &first, &arg1), 0u);
    for (std::uint32_t id = 1; id <= 63; ++id) ASSERT_EQ(tracker.add_request(id, &other, nullptr), id);
    // The 65th comes back to 0, which is still pending.
    const std::uint64_t blocks = live_blocks_taken();
    // The id is returned as usual, but the earlier request keeps its place: the block count does
    // not move, and completing 0 tells first, not later.
    EXPECT_EQ(tracker.add_request(22, &later, &arg2), 0u);
    EXPECT_EQ(live_blocks_taken(), blocks);  // the new request is not kept
    EXPECT_EQ(tracker.count(), 64u);
    EXPECT_EQ(tracker.complete(0), 0u);
    EXPECT_EQ(first.calls, (std::vector<Finished>{{&owner, 11, &arg1}}));
    EXPECT_TRUE(later.calls.empty());
    // Once answered, the id is given again when its turn comes.
    for (std::uint32_t id = 1; id <= 63; ++id) ASSERT_EQ(tracker.complete(id), 0u);
    EXPECT_EQ(other.calls.size(), 63u);
    // The request that was not kept still used up its turn, so numbering goes on at 1 and comes
    // round to 0 after 63.
    for (std::uint32_t id = 1; id <= 63; ++id) ASSERT_EQ(tracker.add_request(id, nullptr, nullptr), id);
    EXPECT_EQ(tracker.add_request(44, &later, &arg2), 0u);
    EXPECT_EQ(tracker.complete(0), 0u);
    EXPECT_EQ(later.calls, (std::vector<Finished>{{&owner, 44, &arg2}}));
}

TEST_F(RequestTrackerTest, CompleteTellsTheListenerOfItsRangeOnce) {
    RequestListener listener;
    RequestTracker tracker(&owner, 0, 127);
    const std::uint32_t id1 = tracker.add_request(7, &listener, &arg1);
    // Comes from the second range, whose first id is 64. The kind is handed back unchanged, even
    // at the largest 32-bit value.
    const std::uint32_t id2 = tracker.add_request_2(0xFFFFFFFF, &listener, &arg2);
    EXPECT_EQ(id2, 64u);
    EXPECT_EQ(tracker.pending_2().count(), 1u);
    // Completed in reverse order of asking, so the recorded calls show that each id finds its own
    // request in its own range.
    EXPECT_EQ(tracker.complete(id2), 0u);
    EXPECT_EQ(tracker.complete(id1), 0u);
    EXPECT_EQ(listener.calls, (std::vector<Finished>{{&owner, 0xFFFFFFFF, &arg2}, {&owner, 7, &arg1}}));
    // Completed already, or never asked: 0 within the ranges, nothing told.
    EXPECT_EQ(tracker.complete(id1), 0u);
    EXPECT_EQ(tracker.complete(127), 0u);
    EXPECT_EQ(listener.calls.size(), 2u);
    // Outside both ranges: the id comes back.
    EXPECT_EQ(tracker.complete(200), 200u);
    EXPECT_EQ(tracker.complete(128), 128u);
    EXPECT_EQ(listener.calls.size(), 2u);
    // A request without listener is taken out all the same.
    tracker.add_request(1, nullptr, nullptr);
    // The first range gave 0 at the start of this test, so the request just added has id 1.
    EXPECT_EQ(tracker.complete(1), 0u);
    EXPECT_TRUE(tracker.is_empty());
}

TEST_F(RequestTrackerTest, OutsideTheRangesLimits) {
    RequestListener listener;
    RequestTracker tracker(&owner, 10, 19);  // [10, 14] and [15, 19]
    struct Case {
        std::uint32_t id;
        bool in_range;
    };
    const Case cases[] = {{9, false}, {10, true}, {14, true}, {15, true}, {19, true}, {20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(tracker.complete(c.id), c.in_range ? 0u : c.id);
        // By now complete has run on the same id and nothing is pending. Cancel still gives 0
        // inside the ranges and nonzero outside, so its result tells whether the id is in range,
        // not whether a request was found.
        EXPECT_EQ(tracker.cancel(c.id) == 0, c.in_range);
    }
}

TEST_F(RequestTrackerTest, CancelAndForgetTellNobody) {
    RequestListener listener, kept;
    RequestTracker tracker(&owner, 0, 127);
    const std::uint32_t cancelled = tracker.add_request(1, &listener, nullptr);
    const std::uint32_t forgotten = tracker.add_request(2, &listener, nullptr);
    const std::uint32_t stays = tracker.add_request(3, &kept, nullptr);
    const std::uint32_t forgotten2 = tracker.add_request_2(4, &listener, nullptr);
    const std::uint32_t other_range = tracker.add_request_2(5, &kept, nullptr);
    EXPECT_EQ(tracker.cancel(cancelled), 0u);
    // Two range-one requests remain of three. The two in the second range are pending as well but
    // are not part of this count.
    EXPECT_EQ(tracker.count(), 2u);
    EXPECT_NE(tracker.cancel(500), 0u);
    // Each range has its own call, and the listener has a request in both. Forgetting clears the
    // listener but keeps the record, so the id stays taken until it is completed.
    tracker.forget_listener_1(&listener);
    tracker.forget_listener_2(&listener);
    EXPECT_EQ(tracker.count(), 2u);  // the records stay until completed
    EXPECT_EQ(tracker.complete(forgotten), 0u);
    EXPECT_EQ(tracker.complete(forgotten2), 0u);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(tracker.complete(stays), 0u);
    EXPECT_EQ(tracker.complete(other_range), 0u);
    EXPECT_EQ(kept.calls, (std::vector<Finished>{{&owner, 3, nullptr}, {&owner, 5, nullptr}}));
}

TEST_F(RequestTrackerTest, PendingRequestsGoWithTheTracker) {
    RequestListener listener;
    {
        RequestTracker tracker(&owner, 0, 127);
        for (int i = 0; i < 10; ++i) {
            tracker.add_request(1, &listener, nullptr);
            tracker.add_request_2(2, &listener, nullptr);
        }
    }
    // Destroying the tracker drops the twenty pending requests without reporting them as finished.
    EXPECT_TRUE(listener.calls.empty());
}

struct IndicationListener : PushSubscriptionBaseB {
    IndicationListener(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void notified(void* source, std::uint32_t message_id) override {
        log.push_back(name + ":" + std::to_string(message_id) + (source == &owner ? "" : " (wrong source)"));
        // Leaves from inside the callback, so the tracker's list changes while notify is still
        // going through it.
        if (tracker_to_leave) tracker_to_leave->remove_listener(this);
    }
    std::string name;
    // A reference to the log shared by the listeners, which makes the order of calls between them
    // visible.
    std::vector<std::string>& log;
    RequestTracker* tracker_to_leave = nullptr;
};

TEST_F(RequestTrackerTest, NotifyTellsEveryListenerInOrderEvenOneThatLeavesOnTheWay) {
    std::vector<std::string> log;
    IndicationListener a("a", log), b("b", log), c("c", log);
    RequestTracker tracker(&owner, 0, 127);
    tracker.add_listener(&a);
    tracker.add_listener(&b);
    tracker.add_listener(&c);
    tracker.add_listener(&b);
    // b has two entries, before and after c. Its first call removes both, so "b:7" appears once,
    // while c, behind the removed entry, is still told. That leaves a and c, a count of 2.
    b.tracker_to_leave = &tracker;  // takes both its entries out when told
    tracker.notify(7);
    EXPECT_EQ(log, (std::vector<std::string>{"a:7", "b:7", "c:7"}));
    EXPECT_EQ(tracker.listener_count(), 2u);
    log.clear();
    tracker.remove_listener(&a);
    tracker.notify(8);
    EXPECT_EQ(log, (std::vector<std::string>{"c:8"}));
}

}  // namespace

}  // namespace request_tracker_test
