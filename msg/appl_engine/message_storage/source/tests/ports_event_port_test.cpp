// The event port: each observer callback goes out as the indication of its
// observer, carrying a call in flight that runs the same operation on the
// receiving side; request 1 runs its call on the view bundle and is
// answered with response 2 afterwards; bad requests are refused unrun.
#include "storage_event_port.h"

#include <functional>

#include "engine_in_flight.h"
#include "ports_test_support.h"
#include "request_test_sink.h"

namespace ports_event_port_test {
namespace {

using namespace ports_test;
using engine_test::SentMessage;
using engine_test::SinkLog;
using engine_test::TestSink;

class EventPort : public PortsCase {
protected:
    void SetUp() override {
        PortsCase::SetUp();
        sink_ = new TestSink(log_);
        port_ = new StorageEventPort(sink_);
    }
    void TearDown() override {
        delete port_;
        EXPECT_EQ(engine_in_flight::count(), 0u) << "calls left in flight";
        PortsCase::TearDown();
    }
    // The call of the one indication sent, taken out of flight, run on the
    // receiving side's observers and deleted; the id it came with.
    std::uint32_t Receive(Observers& o, StorageTransactionSource* storage) {
        EXPECT_EQ(log_.sent.size(), 1u);
        if (log_.sent.size() != 1) return 0;
        const SentMessage m = log_.sent[0];
        log_.sent.clear();
        EXPECT_EQ(m.transaction_id, 0u);
        auto* call = static_cast<ObserverCall*>(pointer_of(m.data));
        EXPECT_NE(call, nullptr);
        if (!call) return m.message_id;
        EXPECT_TRUE(engine_in_flight::take(call));
        EXPECT_EQ(call->message_id(), m.message_id);
        if (auto* k = observer_call_as<Indication3Call>(call)) k->invoke(&o.o3, storage);
        if (auto* k = observer_call_as<Indication4Call>(call)) k->invoke(&o.o4);
        if (auto* k = observer_call_as<Indication5Call>(call)) k->invoke(&o.o5);
        if (auto* k = observer_call_as<Indication6Call>(call)) k->invoke(&o.o6);
        if (auto* k = observer_call_as<Indication7Call>(call)) k->invoke(&o.o7, storage);
        if (auto* k = observer_call_as<Indication8Call>(call)) k->invoke(&o.o8);
        delete call;
        return m.message_id;
    }
    std::uint32_t FeedCall(std::uint32_t transaction, ObserverCall* call) {
        return sink_->feed(1, transaction, pointer_bytes(call));
    }

    SinkLog log_;
    TestSink* sink_ = nullptr;
    StorageEventPort* port_ = nullptr;
};

// Every callback of the port, as its indication arrives and runs.
TEST_F(EventPort, EachCallbackArrivesAsItsIndication) {
    int there = 0;
    TestStorage storage(manager_at(there));
    TestReference reference;
    StorageEventPort* p = port_;
    StorageRequestObserver* requests = p;
    StorageListingObserver* listing = p;
    const struct {
        const char* what;
        std::function<int()> call;
        std::uint32_t indication;
        Noted want;
    } cases[] = {
        {"request observer 1", [&] { return requests->event1(&reference, 2); }, 7, {7, 1, W(&reference), 2}},
        {"request observer 2", [&] { return requests->event2(); }, 7, {7, 2}},
        {"request observer 3", [&] { return requests->event3(3, 4); }, 7, {7, 3, 3, 4}},
        {"request observer 4", [&] { return requests->event4(5); }, 7, {7, 4, 5}},
        {"listing observer", [&] { return listing->event1(6); }, 8, {8, 1, 6}},
        {"observer 6, 1", [&] { return p->observer6()->event1(); }, 6, {6, 1}},
        {"observer 6, 2", [&] { return p->observer6()->event2(); }, 6, {6, 2}},
        {"observer 3, 1", [&] { return p->observer3()->event1(); }, 3, {3, 1}},
        {"observer 3, 2", [&] { return p->observer3()->event2(&reference); }, 3,
         {3, 2, W(&reference), W(manager_at(there))}},
        {"observer 3, 3", [&] { return p->observer3()->event3(0xA, 0xB); }, 3, {3, 3, 0xA, 0xB}},
        {"observer 4, 1", [&] { return p->observer4()->event1(); }, 4, {4, 1}},
        {"observer 4, 2", [&] { return p->observer4()->event2(); }, 4, {4, 2}},
        {"observer 5", [&] { return p->observer5()->event1(); }, 5, {5, 1}},
    };
    for (const auto& c : cases) {
        Observers o;
        EXPECT_EQ(c.call(), 1) << c.what;
        EXPECT_EQ(Receive(o, &storage), c.indication) << c.what;
        EXPECT_EQ(o.log, NoteLog{c.want}) << c.what;
    }
    EXPECT_EQ(reference.bound, manager_at(there));
}

// Attach keeps the bundle and the storage and subscribes the port's
// observers 3, 4, 5 and 6, in this order.
TEST_F(EventPort, AttachSubscribesTheObserversInOrder) {
    TestEvents bundle;
    int place = 0;
    TestStorage storage(manager_at(place));
    port_->attach(&bundle, &storage);
    EXPECT_EQ(port_->source(), &bundle);
    EXPECT_EQ(port_->storage(), &storage);
    EXPECT_EQ(bundle.log, (NoteLog{{1, 1, W(port_->observer3())},
                                   {1, 3, W(port_->observer4())},
                                   {1, 4, W(port_->observer5())},
                                   {1, 2, W(port_->observer6())}}));
}

// Request 1 runs its call on the bundle with the port's interfaces, then
// is answered with response 2 without data; the call is deleted.
TEST_F(EventPort, Request1IsAnswered2AfterItsCallRan) {
    struct Bundle : TestEvents {
        SinkLog* sent;
        std::size_t answers_then = 99;
        void request_d(StorageRequestObserver* o, OocWord v) override {
            answers_then = sent->sent.size();
            TestEvents::request_d(o, v);
        }
    } bundle;
    bundle.sent = &log_;
    int here = 0, there = 0;
    TestStorage storage(manager_at(there));
    port_->attach(&bundle, &storage);
    bundle.log.clear();
    FeedCall(9, new RequestDCall(77));
    EXPECT_EQ(bundle.answers_then, 0u) << "answered before the call ran";
    EXPECT_EQ(bundle.log, (NoteLog{{1, 10, W(static_cast<StorageRequestObserver*>(port_)), 77}}));
    EXPECT_EQ(log_.sent, (std::vector<SentMessage>{{2, 9, {}}}));

    // A reference of request E is bound to the storage side's manager.
    log_.sent.clear();
    bundle.log.clear();
    TestReference reference;
    reference.set_transaction_manager(manager_at(here));
    FeedCall(10, new RequestECall(&reference));
    EXPECT_EQ(bundle.bound, manager_at(there));
    EXPECT_EQ(log_.sent, (std::vector<SentMessage>{{2, 10, {}}}));

    // The listing calls get the port's listing observer.
    log_.sent.clear();
    bundle.log.clear();
    FeedCall(11, new StartListingCall);
    EXPECT_EQ(bundle.log, (NoteLog{{1, 6, W(static_cast<StorageListingObserver*>(port_))}}));
}

// Before attach the call runs on no bundle: nothing happens, the request
// is answered all the same.
TEST_F(EventPort, Request1BeforeAttachIsAnswered) {
    FeedCall(4, new RequestACall);
    EXPECT_EQ(log_.sent, (std::vector<SentMessage>{{2, 4, {}}}));
    EXPECT_EQ(lines_with("before attach"), 1);
}

// Requests without a call of request 1, and messages the port does not
// serve, are logged and refused with the error response; nothing runs.
TEST_F(EventPort, BadRequestsAreRefusedAndRunNothing) {
    TestEvents bundle;
    port_->attach(&bundle, nullptr);
    bundle.log.clear();
    // Each case's object has a log of its own (a later object may take a
    // deleted one's address).
    engine_test::DeletionLog* case_log = nullptr;
    EngineObject* made = nullptr;
    auto object = [&] {
        made = new engine_test::CountedItem(*case_log);
        return pointer_bytes(made);
    };
    auto* call = new RequestACall;
    Bytes longer = pointer_bytes(call);
    longer.push_back(0);
    // A message of the router's object ids that is refused gives its object
    // up (deleted); request 1 with an object that is no call of its own
    // kind deletes it as well.
    const struct {
        const char* what;
        std::uint32_t id;
        std::function<Bytes()> data;
        int deleted;
    } cases[] = {
        {"1 a byte short", 1, [] { return Bytes(sizeof(void*) - 1, 0x22); }, 0},
        {"1 a byte long", 1, [&] { return longer; }, 0},
        {"1 without data", 1, [] { return Bytes{}; }, 0},
        {"1 with a null address", 1, [] { return Bytes(sizeof(void*), 0); }, 0},
        {"1 with an indication's call", 1,
         [] { return pointer_bytes(static_cast<EngineObject*>(new Indication3Event1)); }, 0},
        {"1 with an engine object that is no call", 1, object, 1},
        {"2 arriving", 2, object, 0},
        {"indication 3 arriving", 3, object, 1},
        {"indication 8 arriving", 8, object, 1},
        {"the command request", 16, object, 1},
        {"an unknown id", 9, object, 0},
    };
    std::uint32_t transaction = 20;
    for (const auto& c : cases) {
        log_.sent.clear();
        const std::size_t logged = lines().size();
        engine_test::DeletionLog deletions;
        case_log = &deletions;
        made = nullptr;
        sink_->feed(c.id, transaction, c.data());
        const std::uint8_t refused = static_cast<std::uint8_t>(c.id);
        EXPECT_EQ(log_.sent, (std::vector<SentMessage>{{0xF001, transaction, {refused, 0, 0, 0, 0}}})) << c.what;
        EXPECT_GT(lines().size(), logged) << c.what << ": not logged";
        EXPECT_EQ(deletions.total(), c.deleted) << c.what;
        if (made && deletions.total() == 0) delete made;
        EXPECT_TRUE(bundle.log.empty()) << c.what;
        EXPECT_EQ(port_->pending_count(), 0u) << c.what;
        ++transaction;
    }
    // One step inside: exactly one address of a request call is run.
    log_.sent.clear();
    FeedCall(40, call);
    EXPECT_EQ(bundle.log, (NoteLog{{1, 5}}));
    EXPECT_EQ(log_.sent, (std::vector<SentMessage>{{2, 40, {}}}));
}

// A call that cannot be sent (the port has no link) is deleted.
TEST_F(EventPort, ACallThatCannotBeSentIsDeleted) {
    auto* alone = new StorageEventPort(nullptr);
    EXPECT_EQ(alone->observer3()->event3(1, 2), 0);
    EXPECT_EQ(static_cast<StorageListingObserver*>(alone)->event1(1), 0);
    EXPECT_EQ(engine_in_flight::count(), 0u);
    EXPECT_EQ(lines_with("not sent, call deleted"), 2);
    delete alone;
}

}  // namespace

}  // namespace ports_event_port_test
