// The event client against the real event port, each over a test sink, with
// the messages carried between the two as the links carry them (objects
// taken out of flight on arrival): the storage events reach the storage
// side's bundle as the same operations, the indications reach the one
// subscriber of their id, indication 7 only once, and the listing observer
// hears at most two listing calls.
#include "storage_event_client.h"

#include <functional>

#include "engine_in_flight.h"
#include "observer_calls.h"
#include "ports_test_support.h"
#include "request_test_sink.h"
#include "sink_relay.h"
#include "storage_event_port.h"

namespace ports_event_client_test {
namespace {

using namespace ports_test;
using engine_test::SentMessage;
using engine_test::SinkLog;
using engine_test::TestSink;

// Joins a client and a port, each writing its messages to its own log, and lets Pump carry them
// across in both directions. A test calls the client or one of the port's observers, pumps, and
// then reads what the bundle or the observers noted. Nothing crosses before Pump, so a test can
// look at a message first or let several pile up. The two storages have different managers, which
// shows on which side a reference was bound.
class EventClient : public PortsCase {
protected:
    void SetUp() override {
        PortsCase::SetUp();
        client_sink_ = new TestSink(client_log_);
        client_ = new StorageEventClient(client_sink_, &ui_storage_);
        port_sink_ = new TestSink(port_log_);
        port_ = new StorageEventPort(port_sink_);
        port_->attach(&bundle_, &storage_side_);
        // Attaching notes the port's four subscriptions in the bundle; they are cleared so that a
        // test sees just what its own calls caused.
        bundle_.log.clear();
    }
    void TearDown() override {
        delete client_;
        delete port_;
        // Counted once both ends are gone: a call that was sent but not pumped across would show
        // up here.
        EXPECT_EQ(engine_in_flight::count(), 0u) << "objects left in flight";
        PortsCase::TearDown();
    }
    // Carries what each side sent to the other until both are quiet.
    void Pump() { sink_relay::pump(client_log_, client_sink_, port_log_, port_sink_); }

    // Declared ahead of the storages, since members are initialised in declaration order and the
    // managers are made from these two.
    int ui_place_ = 0, storage_place_ = 0;
    TestStorage ui_storage_{manager_at(ui_place_)};
    TestStorage storage_side_{manager_at(storage_place_)};
    TestEvents bundle_;
    Observers o_;
    SinkLog client_log_, port_log_;
    TestSink* client_sink_ = nullptr;
    TestSink* port_sink_ = nullptr;
    StorageEventClient* client_ = nullptr;
    StorageEventPort* port_ = nullptr;
};

TEST_F(EventClient, EachRequestRunsTheSameOperationOnTheStorageSide) {
    // The bundle is expected to get the port's own observers, not o_.o7 or o_.o8, which stay on
    // the client side. The casts pick the base subobject, whose address can differ from port_
    // itself.
    const OocWord requests = W(static_cast<StorageRequestObserver*>(port_));
    const OocWord listing = W(static_cast<StorageListingObserver*>(port_));
    TestReference reference;
    // Starts with the client side's manager, so that finding the storage side's one at the end
    // proves a rebinding.
    reference.set_transaction_manager(manager_at(ui_place_));
    const struct {
        const char* what;
        std::function<void()> call;
        Noted want;
    } cases[] = {
        {"A", [&] { client_->request_a(); }, {1, 5}},
        {"B", [&] { client_->request_b(); }, {1, 8}},
        {"C", [&] { client_->request_c(); }, {1, 9}},
        {"D", [&] { client_->request_d(&o_.o7, 77); }, {1, 10, requests, 77}},
        {"E", [&] { client_->request_e(&o_.o7, &reference); }, {1, 11, requests, W(&reference)}},
        {"start listing", [&] { client_->start_listing(&o_.o8); }, {1, 6, listing}},
    };
    for (const auto& c : cases) {
        bundle_.log.clear();
        c.call();
        // Exactly one message per case also shows that Pump emptied the log of the case before.
        ASSERT_EQ(client_log_.sent.size(), 1u) << c.what;
        EXPECT_EQ(client_log_.sent[0].message_id, 1u);
        EXPECT_EQ(client_log_.sent[0].data.size(), sizeof(void*)) << "one pointer-sized word";
        Pump();
        EXPECT_EQ(bundle_.log, NoteLog{c.want}) << c.what;
    }
    EXPECT_EQ(bundle_.bound, manager_at(storage_place_)) << "the reference rebound on the storage side";
}

TEST_F(EventClient, IndicationsReachTheOneSubscriberOfTheirId) {
    TestReference reference;
    client_->subscribe_3(&o_.o3);
    client_->subscribe_4(&o_.o4);
    client_->subscribe_5(&o_.o5);
    client_->subscribe_6(&o_.o6);
    port_->observer3()->event3(0xA, 0xB);
    port_->observer3()->event2(&reference);
    port_->observer4()->event2();
    port_->observer5()->event1();
    port_->observer6()->event1();
    Pump();
    // The five calls cross in one Pump and keep their order. An entry is observer, event,
    // arguments: {3, 3, 0xA, 0xB} is event3(0xA, 0xB) on observer 3. The reference ends up with
    // the client side's manager, the opposite direction to request E.
    EXPECT_EQ(o_.log, (NoteLog{{3, 3, 0xA, 0xB},
                               {3, 2, W(&reference), W(manager_at(ui_place_))},
                               {4, 2},
                               {5, 1},
                               {6, 1}}));
    // Two subscribers of 3: dropped (the call deleted).
    Observers more;
    // With a second subscriber neither is called, not even the one that was there first.
    client_->subscribe(3, static_cast<StorageObserver3*>(&more.o3));
    o_.log.clear();
    port_->observer3()->event1();
    Pump();
    EXPECT_TRUE(o_.log.empty());
    EXPECT_TRUE(more.log.empty());
    EXPECT_EQ(lines_with("subscribers, dropped"), 1);
}

TEST_F(EventClient, TheRequestObserverHearsIndication7Once) {
    client_->request_d(&o_.o7, 5);
    Pump();
    StorageRequestObserver* requests = port_;
    requests->event4(9);
    Pump();
    requests->event4(10);
    Pump();
    // Hearing 9 ended the subscription that request_d made, so 10 found nobody.
    EXPECT_EQ(o_.log, (NoteLog{{7, 4, 9}}));
    EXPECT_EQ(client_->subscriber_count(7), 0u);
    EXPECT_EQ(lines_with("without subscriber"), 1) << "the second call deleted";
}

TEST_F(EventClient, TheListingObserverHearsAtMostTwoListingCalls) {
    StorageListingObserver* listing = port_;
    // Before any listing: nobody hears it.
    listing->event1(1);
    Pump();
    EXPECT_TRUE(o_.log.empty());

    client_->start_listing(&o_.o8);
    Pump();
    EXPECT_EQ(client_->listing_counter(), 2u);
    bundle_.log.clear();
    client_->start_listing(&o_.o8);
    EXPECT_TRUE(client_log_.sent.empty()) << "a listing runs";
    Observers other;
    client_->continue_listing(&other.o8);
    EXPECT_TRUE(client_log_.sent.empty()) << "not the listing's observer";
    client_->continue_listing(&o_.o8);
    Pump();
    EXPECT_EQ(bundle_.log, (NoteLog{{1, 7, W(listing)}}));

    // All three are sent before one Pump, so the limit is applied on arrival: 2 and 3 use up the
    // counter of 2, and 4 reaches nobody. The continue_listing above did not raise the limit.
    listing->event1(2);
    listing->event1(3);
    listing->event1(4);
    Pump();
    EXPECT_EQ(o_.log, (NoteLog{{8, 1, 2}, {8, 1, 3}}));
    EXPECT_EQ(client_->listing_counter(), 0u);
    client_->continue_listing(&o_.o8);
    EXPECT_TRUE(client_log_.sent.empty()) << "the listing is over";
}

TEST_F(EventClient, AnIndicationWithoutACallIsDropped) {
    client_->subscribe_3(&o_.o3);
    // Fed straight to the client, first with three bytes, then with none. The subscriber is in
    // place, so the empty log comes from the missing call and not from a missing subscriber.
    client_sink_->feed(3, 0, {1, 2, 3});
    client_sink_->feed(3, 0);
    EXPECT_TRUE(o_.log.empty());
    EXPECT_EQ(lines_with("without a call"), 2);
}

}  // namespace

}  // namespace ports_event_client_test
