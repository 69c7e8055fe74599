// Observer call objects: each calls its observer operation with what it
// captured; the reference calls rebind the captured reference to the
// receiving side's transaction manager first; the request calls hand the
// observer the context's interface of their operation, none for none.
#include "observer_calls.h"

#include <functional>
#include <memory>

#include "ports_test_support.h"

namespace ports_observer_calls_test {
namespace {

using namespace ports_test;

class ObserverCalls : public PortsCase {};

// A source of request and listing observers, standing for the event port.
struct TestSource : StorageEventSource {
    int event1(ReferenceBinding*, OocWord) override { return 0; }
    int event2() override { return 0; }
    int event3(OocWord, OocWord) override { return 0; }
    int event4(OocWord) override { return 0; }
    int event1(OocWord) override { return 0; }
    void attach(StorageEvents*, StorageTransactionSource*) override {}
};

TEST_F(ObserverCalls, EachIndicationCallRunsItsOperation) {
    Observers o;
    int there = 0;
    TestStorage storage(manager_at(there));
    const struct {
        std::function<ObserverCall*()> make;
        std::uint32_t message;
        Noted want;
    } cases[] = {
        {[] { return new Indication3Event1; }, 3, {3, 1}},
        {[] { return new Indication3Event3(11, 12); }, 3, {3, 3, 11, 12}},
        {[] { return new Indication4Event1; }, 4, {4, 1}},
        {[] { return new Indication4Event2; }, 4, {4, 2}},
        {[] { return new Indication5Event1; }, 5, {5, 1}},
        {[] { return new Indication6Event1; }, 6, {6, 1}},
        {[] { return new Indication6Event2; }, 6, {6, 2}},
        {[] { return new Indication7Event2; }, 7, {7, 2}},
        {[] { return new Indication7Event3(21, 22); }, 7, {7, 3, 21, 22}},
        {[] { return new Indication7Event4(31); }, 7, {7, 4, 31}},
        {[] { return new Indication8Event1(41); }, 8, {8, 1, 41}},
    };
    for (const auto& c : cases) {
        o.log.clear();
        ObserverCall* call = c.make();
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->message_id(), c.message);
        int result = 0;
        if (auto* k = observer_call_as<Indication3Call>(call)) result = k->invoke(&o.o3, &storage);
        if (auto* k = observer_call_as<Indication4Call>(call)) result = k->invoke(&o.o4);
        if (auto* k = observer_call_as<Indication5Call>(call)) result = k->invoke(&o.o5);
        if (auto* k = observer_call_as<Indication6Call>(call)) result = k->invoke(&o.o6);
        if (auto* k = observer_call_as<Indication7Call>(call)) result = k->invoke(&o.o7, &storage);
        if (auto* k = observer_call_as<Indication8Call>(call)) result = k->invoke(&o.o8);
        EXPECT_EQ(o.log, NoteLog{c.want}) << "message " << c.message;
        EXPECT_EQ(result, 1) << "the observer's result";
        delete call;
    }
}

TEST_F(ObserverCalls, EachRequestCallRunsItsStorageEvent) {
    TestSource source;
    StorageEventSource* c = &source;
    const OocWord requests = W(static_cast<StorageRequestObserver*>(c));
    const OocWord listing = W(static_cast<StorageListingObserver*>(c));
    // The listing observer is the context's second interface: another
    // address than the context's own.
    ASSERT_NE(listing, W(c));
    const struct {
        std::function<StorageEventsCall*()> make;
        Noted want;
    } cases[] = {
        {[] { return new RequestACall; }, {1, 5}},
        {[] { return new StartListingCall; }, {1, 6, listing}},
        {[] { return new ContinueListingCall; }, {1, 7, listing}},
        {[] { return new RequestBCall; }, {1, 8}},
        {[] { return new RequestCCall; }, {1, 9}},
        {[] { return new RequestDCall(0x1234); }, {1, 10, requests, 0x1234}},
    };
    for (const auto& k : cases) {
        TestEvents events;
        StorageEventsCall* call = k.make();
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->message_id(), 1u);
        call->invoke(&events, c, nullptr);
        EXPECT_EQ(events.log, NoteLog{k.want});
        delete call;
    }
}

// A call whose context is null hands null on, not an adjusted null.
TEST_F(ObserverCalls, ANullContextGivesTheObserverNone) {
    for (auto* call : {static_cast<StorageEventsCall*>(new StartListingCall),
                       static_cast<StorageEventsCall*>(new ContinueListingCall),
                       static_cast<StorageEventsCall*>(new RequestDCall(5))}) {
        TestEvents events;
        call->invoke(&events, nullptr, nullptr);
        ASSERT_EQ(events.log.size(), 1u);
        EXPECT_EQ(events.log[0].a, 0u) << "slot " << events.log[0].operation;
        delete call;
    }
}

// The reference made in the sending task reaches the observer itself,
// bound to the receiving side's transaction manager by then; it is not
// deleted with the call.
TEST_F(ObserverCalls, TheReferenceIsReboundToTheReceivingSide) {
    int here = 0, there = 0;
    TestReference reference;
    reference.set_transaction_manager(manager_at(here));
    TestStorage storage(manager_at(there));

    Observers o;
    auto* c3 = new Indication3Event2(&reference);
    EXPECT_EQ(c3->invoke(&o.o3, &storage), 1);
    delete c3;
    EXPECT_EQ(o.log, (NoteLog{{3, 2, W(&reference), W(manager_at(there))}}));

    reference.set_transaction_manager(manager_at(here));
    o.log.clear();
    auto* c7 = new Indication7Event1(&reference, 9);
    EXPECT_EQ(c7->invoke(&o.o7, &storage), 1);
    delete c7;
    EXPECT_EQ(o.log, (NoteLog{{7, 1, W(&reference), 9}}));
    EXPECT_EQ(o.o7.bound, manager_at(there));

    reference.set_transaction_manager(manager_at(here));
    TestSource source;
    TestEvents events;
    auto* ce = new RequestECall(&reference);
    ce->invoke(&events, &source, &storage);
    delete ce;
    EXPECT_EQ(events.log,
              (NoteLog{{1, 11, W(static_cast<StorageRequestObserver*>(&source)), W(&reference)}}));
    EXPECT_EQ(events.bound, manager_at(there));
    EXPECT_EQ(reference.bound, manager_at(there));
}

// Without an observer (the port before it is attached) nothing runs; a
// call of one group is none of another.
TEST_F(ObserverCalls, NoObserverRunsNothingAndGroupsStayApart) {
    int there = 0;
    TestStorage storage(manager_at(there));
    TestReference reference;
    auto* c3 = new Indication3Event2(&reference);
    EXPECT_EQ(c3->invoke(nullptr, &storage), 0);
    EXPECT_EQ(reference.bound, nullptr);
    auto* request = new RequestECall(&reference);
    request->invoke(nullptr, nullptr, &storage);
    EXPECT_EQ(reference.bound, nullptr);
    EXPECT_EQ(lines_with("without an observer"), 2);

    EXPECT_EQ(observer_call_as<Indication4Call>(c3), nullptr);
    EXPECT_EQ(observer_call_as<StorageEventsCall>(c3), nullptr);
    EXPECT_EQ(observer_call_as<Indication3Call>(c3), c3);
    EXPECT_EQ(observer_call_as<Indication3Call>(nullptr), nullptr);
    delete c3;
    delete request;
}

}  // namespace

}  // namespace ports_observer_calls_test
