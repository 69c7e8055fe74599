// The message links on a real comm manager: requests from another object
// routed to the receiver under a route key and answered with the
// requester's own transaction id, the route keys' limits, two-byte ids,
// indications, the lengths a received message may claim, the endpoint keys
// of the address link, and what a link gives back when it goes.
#include "message_links.h"

#include <vector>

#include "engine_task_support.h"
#include "kmf_msg.h"
#include "task_dispatcher.h"

namespace message_links_test {
namespace {

using engine_task::arrivals;
using engine_task::kmf;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kRes = 0x92;
constexpr std::uint16_t kKey = 0xFF0F;

const MessageKindRow kRows[] = {
    {0x28, 0, kKindRequest}, {0x29, 0x28, kKindResponse}, {0x2A, 0, kKindIndication},
    {0x2B, 0, kKindIndication}, {0, 0, kKindEnd},
};

struct Got {
    std::uint32_t id;
    std::uint32_t transaction;
    bool has_buffer;
    Bytes data;
};

class Recorder : public MessageReceiverBase {
public:
    int receive(EngineMessage* m) override {
        const std::uint8_t* d = m->payload_data();
        got.push_back({m->message_id(), m->transaction_id(), m->payload() != nullptr,
                       d ? Bytes(d, d + m->payload_length()) : Bytes{}});
        delete m;
        return 0;
    }
    std::vector<Got> got;
};

EngineMessage* message(std::uint32_t id, std::uint32_t transaction, const Bytes& data = {}) {
    if (data.empty()) return new EngineMessage(id, transaction);
    auto* copy = static_cast<std::uint8_t*>(engine_alloc(data.size()));
    for (std::size_t i = 0; i < data.size(); ++i) copy[i] = data[i];
    return new EngineMessage(static_cast<std::uint32_t>(data.size()), copy, true, id, transaction);
}

// The scenario's pieces: the dispatcher over the entity, which hands it
// what reaches it; the server of kRes (kPeer) and another object (kOther)
// that sends requests.
struct Stage {
    explicit Stage(fwt::TestObj* entity) : entity(entity) {
        dispatcher = new TaskDispatcher(entity);
        entity->hook = [](fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t) {
            TaskDispatcher::current()->dispatch(p);
        };
        peer = engine_task::make_peer(&peer_mem, engine_task::kPeer, kRes);
        other = engine_task::make_peer(&other_mem, engine_task::kOther, 0x93);
    }
    ~Stage() {
        CM_ComMgr_DrainLocalQueue();
        CM_ComMgr_Unregister(peer);
        CM_ComMgr_Unregister(other);
        entity->hook = nullptr;
        delete dispatcher;
    }
    // `from` sends the payload to the entity with `resource` through the
    // comm manager; the dispatcher gets it when the queue is drained.
    void request_from_other(std::uint8_t resource, std::initializer_list<std::uint8_t> payload) {
        std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        std::size_t i = 0;
        for (std::uint8_t b : payload) p[i++] = b;
        ConnLayer_SendWithResource(entity, other, resource, p);
        CM_ComMgr_DrainLocalQueue();
    }

    fwt::TestObj* entity;
    TaskDispatcher* dispatcher;
    fwt::TestObj peer_mem{}, other_mem{};
    fwt::TestObj* peer;
    fwt::TestObj* other;
};

ResourceLink* resource_link(Stage& s, Recorder& r) {
    auto* link = new ResourceLink(new MessageKindTable(kRows), kRes, s.dispatcher);
    link->attach(&r);
    return link;
}

TEST(ResourceLink, ARequestIsRoutedUnderAKeyAndAnsweredWithTheRequestersTransaction) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        Recorder r;
        ResourceLink* link = resource_link(s, r);
        EXPECT_EQ(link->peer(), s.peer);
        s.request_from_other(kRes, {7, 0x28, 0x55});
        ASSERT_EQ(r.got.size(), 1u);
        const std::uint32_t k = r.got[0].transaction;
        EXPECT_EQ(k, 1u);
        EXPECT_EQ(r.got[0].id, 0x28u);
        EXPECT_EQ(r.got[0].data, Bytes{0x55});

        static_cast<MessageSink*>(link)->send(message(0x29, k, {0x66}));
        CM_ComMgr_DrainLocalQueue();
        ASSERT_EQ(arrivals().size(), 1u);
        EXPECT_EQ(arrivals()[0].to, engine_task::kOther);
        EXPECT_EQ(arrivals()[0].from, engine_task::kEntity);
        EXPECT_EQ(arrivals()[0].resource, kRes);
        EXPECT_EQ(arrivals()[0].payload, (Bytes{7, 0x29, 0x66}));
        // The route is gone: a second answer goes nowhere.
        EXPECT_EQ(link->routes()->count(), 0u);
        static_cast<MessageSink*>(link)->send(message(0x29, k, {0x67}));
        CM_ComMgr_DrainLocalQueue();
        EXPECT_EQ(arrivals().size(), 1u);

        // A request of the engine goes to the resource's server.
        static_cast<MessageSink*>(link)->send(message(0x28, 9, {1, 2}));
        static_cast<MessageSink*>(link)->send(message(0x77, 10));  // in no table: a request
        CM_ComMgr_DrainLocalQueue();
        ASSERT_EQ(arrivals().size(), 3u);
        EXPECT_EQ(arrivals()[1].to, engine_task::kPeer);
        EXPECT_EQ(arrivals()[1].payload, (Bytes{9, 0x28, 1, 2}));
        EXPECT_EQ(arrivals()[2].payload, (Bytes{10, 0x77}));
        delete link;
    }));
}

TEST(ResourceLink, TwoByteIdsBothWays) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        Recorder r;
        ResourceLink* link = resource_link(s, r);
        // 0xF002 from another object, answered with 0xF003.
        s.request_from_other(kRes, {3, 0xF0, 0x02});
        ASSERT_EQ(r.got.size(), 1u);
        EXPECT_EQ(r.got[0].id, 0xF002u);
        EXPECT_FALSE(r.got[0].has_buffer);
        static_cast<MessageSink*>(link)->send(message(0xF003, r.got[0].transaction, {0, 0, 0, 0, 1, 1, 0}));
        // 0xF003 received as a response: to the receiver unrouted.
        s.dispatcher->dispatch(kmf(kRes, 0, engine_task::kPeer, {5, 0xF0, 0x03, 0xAA}));
        CM_ComMgr_DrainLocalQueue();
        ASSERT_EQ(arrivals().size(), 1u);
        EXPECT_EQ(arrivals()[0].payload, (Bytes{3, 0xF0, 0x03, 0, 0, 0, 0, 1, 1, 0}));
        ASSERT_EQ(r.got.size(), 2u);
        EXPECT_EQ(r.got[1].id, 0xF003u);
        EXPECT_EQ(r.got[1].transaction, 5u);
        EXPECT_EQ(r.got[1].data, Bytes{0xAA});
        delete link;
    }));
}

// 1000 requests take the keys 1 to 1000; the next one takes key 1 again
// when it is free, and key 2 when key 1 still waits for its answer.
TEST(ResourceLink, TheRequestAfterTheThousandthReusesAFreeKey) {
    for (const bool key_one_answered : {true, false}) {
        engine_task::expect_passes(engine_task::run([key_one_answered](fwt::TestObj* entity) {
            Stage s(entity);
            Recorder r;
            ResourceLink* link = resource_link(s, r);
            for (unsigned i = 1; i <= 1000; ++i) {
                s.dispatcher->dispatch(kmf(kRes, 0, engine_task::kOther, {static_cast<std::uint8_t>(i), 0x28}));
            }
            ASSERT_EQ(r.got.size(), 1000u);
            for (unsigned i = 1; i <= 1000; ++i) {
                EXPECT_EQ(r.got[i - 1].transaction, i);
                if (i > 1 || key_one_answered) static_cast<MessageSink*>(link)->send(message(0x29, i));
                CM_ComMgr_DrainLocalQueue();
            }
            s.dispatcher->dispatch(kmf(kRes, 0, engine_task::kOther, {0xAB, 0x28}));
            ASSERT_EQ(r.got.size(), 1001u);
            EXPECT_EQ(r.got[1000].transaction, key_one_answered ? 1u : 2u);
            static_cast<MessageSink*>(link)->send(message(0x29, r.got[1000].transaction));
            if (!key_one_answered) static_cast<MessageSink*>(link)->send(message(0x29, 1));
            CM_ComMgr_DrainLocalQueue();
            ASSERT_EQ(arrivals().size(), 1001u);
            EXPECT_EQ(arrivals().back().payload[0], key_one_answered ? 0xAB : 1);
            EXPECT_EQ(link->routes()->count(), 0u);
            arrivals().clear();
            delete link;
        }));
    }
}

// With all 1000 keys waiting, a request is answered with the error
// response and reaches nobody; one- and two-byte ids.
TEST(ResourceLink, ARequestWithNoKeyFreeIsRefusedWithTheErrorResponse) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        Recorder r;
        ResourceLink* link = resource_link(s, r);
        for (unsigned i = 1; i <= 1000; ++i) s.dispatcher->dispatch(kmf(kRes, 0, engine_task::kOther, {1, 0x28}));
        ASSERT_EQ(r.got.size(), 1000u);
        s.dispatcher->dispatch(kmf(kRes, 0, engine_task::kOther, {0x33, 0x28, 9}));
        s.dispatcher->dispatch(kmf(kRes, 0, engine_task::kOther, {0x34, 0xF0, 0x02}));
        CM_ComMgr_DrainLocalQueue();
        EXPECT_EQ(r.got.size(), 1000u);
        ASSERT_EQ(arrivals().size(), 2u);
        EXPECT_EQ(arrivals()[0].to, engine_task::kOther);
        EXPECT_EQ(arrivals()[0].payload, (Bytes{0x33, 0xF0, 0x01, 0x28, 0, 0, 0, 0}));
        EXPECT_EQ(arrivals()[1].payload, (Bytes{0x34, 0xF0, 0x01, 0xF0, 1, 0x02, 0, 0}));
        EXPECT_EQ(link->routes()->count(), 1000u);
        delete link;  // the pending routes go with it
    }));
}

// What a received message may claim: the data are read inside its block
// only, and a message too short for its id bytes is dropped.
TEST(ResourceLink, ReceivedLengthsAreBoundedByTheBlock) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        Recorder r;
        ResourceLink* link = resource_link(s, r);
        const struct {
            Bytes payload;
            int length;  // header length field, -1: the payload's
            bool taken;
            Bytes data;
        } cases[] = {
            {{5, 0x29}, -1, true, {}},
            {{5, 0x29, 1, 2}, 200, true, {1, 2}},   // claims more than its block
            {{5, 0x29, 1, 2}, 4, true, {}},         // claims less: the claim
            {{5, 0x29, 1, 2}, 5, true, {1}},
            {{5}, -1, false, {}},
            {{5, 0x29}, 3, false, {}},              // only the transaction id claimed
            {{5, 0xF0}, -1, false, {}},
            {{5, 0xF0, 0x03}, -1, true, {}},
            {{5, 0xF0, 0x03, 7}, 300, true, {7}},
        };
        for (const auto& c : cases) {
            r.got.clear();
            s.dispatcher->dispatch(kmf(kRes, 0, engine_task::kPeer, c.payload, c.length));
            ASSERT_EQ(r.got.size(), c.taken ? 1u : 0u) << "payload size " << c.payload.size() << " length " << c.length;
            if (!c.taken) continue;
            EXPECT_EQ(r.got[0].data, c.data) << "payload size " << c.payload.size() << " length " << c.length;
            EXPECT_EQ(r.got[0].has_buffer, !c.data.empty());
        }
        delete link;
    }));
}

TEST(ResourceLink, IndicationsGoToTheResourcesSubscribers) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        Recorder r;
        ResourceLink* link = resource_link(s, r);
        EXPECT_EQ(s.dispatcher->update_subscriptions(), 2);
        const std::uint16_t want[] = {0xFFFF, kRes << 8 | 0x2A, kRes << 8 | 0x2B, 0};
        const std::uint16_t* const* lists = CM_ComMgr_Record(entity)->subscriptions;
        ASSERT_NE(lists, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(lists[0][i], want[i]);
        static const std::uint16_t keys[] = {0xFFFF, kRes << 8 | 0x2A, 0};
        static const std::uint16_t* const subs[] = {keys, nullptr};
        CM_ComMgr_SetSubscriptions(s.other, subs);
        CM_ComMgr_UpdateSubscriptions();
        // The entity's own resource is 0: the link's resource is the one sent.
        static_cast<MessageSink*>(link)->send(message(0x2A, 4, {1}));
        CM_ComMgr_DrainLocalQueue();
        ASSERT_EQ(arrivals().size(), 1u);
        EXPECT_EQ(arrivals()[0].to, engine_task::kOther);
        EXPECT_EQ(arrivals()[0].resource, kRes);
        EXPECT_EQ(arrivals()[0].payload, (Bytes{4, 0x2A, 1}));
        CM_ComMgr_SetSubscriptions(s.other, nullptr);
        delete link;
    }));
}

TEST(ResourceLink, WithoutServerOrReceiverMessagesAreDropped) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        auto* link = new ResourceLink(new MessageKindTable(kRows), 0x95, s.dispatcher);
        EXPECT_EQ(link->peer(), nullptr);
        static_cast<MessageSink*>(link)->send(message(0x28, 1, {1}));
        // No receiver attached: a request is dropped before it takes a route.
        s.dispatcher->dispatch(kmf(0x95, 0, engine_task::kOther, {1, 0x28}));
        EXPECT_EQ(link->routes()->count(), 0u);
        CM_ComMgr_DrainLocalQueue();
        EXPECT_TRUE(arrivals().empty());
        // Destroyed, the link hears nothing more (the message is freed).
        delete link;
        s.dispatcher->dispatch(kmf(0x95, 0, engine_task::kOther, {1, 0x28}));
    }));
}

// ---- AddressLink ----

AddressLink* address_link(Stage& s, Recorder& r, MessagePort*& port) {
    auto* link = new AddressLink(new MessageKindTable(kRows), engine_task::kPeer, s.dispatcher);
    port = new MessagePort(link, kKey);
    port->attach(&r);
    return link;
}

TEST(AddressLink, RequestsResponsesAndIndicationsCarryTheEndpointKey) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        Recorder r, second;
        MessagePort* port = nullptr;
        AddressLink* link = address_link(s, r, port);
        EXPECT_EQ(link->peer(), s.peer);
        EXPECT_EQ(link->indication_count(), 0);
        port->attach(&second);  // the key keeps its first receiver

        // An indication before any request goes nowhere.
        port->send(message(0x2A, 0, {1}));
        CM_ComMgr_DrainLocalQueue();
        EXPECT_TRUE(arrivals().empty());

        s.request_from_other(AddressLink::kResource, {7, 0x28, 0xFF, 0x0F, 0x55});
        ASSERT_EQ(r.got.size(), 1u);
        EXPECT_TRUE(second.got.empty());
        EXPECT_EQ(r.got[0].id, 0x28u);
        EXPECT_EQ(r.got[0].data, Bytes{0x55});
        EXPECT_NE(link->first_requester(), nullptr);
        port->send(message(0x29, r.got[0].transaction, {0x66}));
        port->send(message(0x2A, 3, {2}));
        port->send(message(0x28, 4));
        port->send(message(0xF003, 8));  // no route
        CM_ComMgr_DrainLocalQueue();
        ASSERT_EQ(arrivals().size(), 3u);
        EXPECT_EQ(arrivals()[0].to, engine_task::kOther);
        EXPECT_EQ(arrivals()[0].resource, AddressLink::kResource);
        EXPECT_EQ(arrivals()[0].payload, (Bytes{7, 0x29, 0xFF, 0x0F, 0x66}));
        EXPECT_EQ(arrivals()[1].to, engine_task::kOther);  // the first requester
        EXPECT_EQ(arrivals()[1].payload, (Bytes{3, 0x2A, 0xFF, 0x0F, 2}));
        EXPECT_EQ(arrivals()[2].to, engine_task::kPeer);
        EXPECT_EQ(arrivals()[2].payload, (Bytes{4, 0x28, 0xFF, 0x0F}));

        // The link's own sink sends nothing.
        static_cast<MessageSink*>(link)->attach(&second);
        static_cast<MessageSink*>(link)->send(message(0x28, 5));
        CM_ComMgr_DrainLocalQueue();
        EXPECT_EQ(arrivals().size(), 3u);
        delete port;
        delete link;
    }));
}

TEST(AddressLink, LengthsKeysAndTwoByteIds) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        Recorder r;
        MessagePort* port = nullptr;
        AddressLink* link = address_link(s, r, port);
        const struct {
            Bytes payload;
            int length;
            bool taken;
            std::uint32_t id;
            Bytes data;
        } cases[] = {
            {{5, 0x29, 0xFF, 0x0F}, 6, true, 0x29, {}},        // length 6: no buffer
            {{5, 0x29, 0xFF, 0x0F, 1, 2}, 8, true, 0x29, {1, 2}},
            {{5, 0x29, 0xFF, 0x0F, 1, 2}, 7, true, 0x29, {1}},
            {{5, 0x29, 0xFF, 0x0F, 1}, 400, true, 0x29, {1}},  // bounded by the block
            {{5, 0x29, 0xFF, 0x0F}, 5, false, 0, {}},          // no room for the key
            {{5, 0x29, 0xFF}, -1, false, 0, {}},
            {{5, 0x29, 0xFF, 0x0E}, -1, false, 0, {}},         // no receiver for the key
            {{5, 0xF0, 0xFF, 0x0F, 0x03, 9}, -1, true, 0xF003, {9}},
            {{5, 0xF0, 0xFF, 0x0F}, -1, false, 0, {}},         // no room for the low byte
        };
        for (const auto& c : cases) {
            r.got.clear();
            s.dispatcher->dispatch(kmf(AddressLink::kResource, 0, engine_task::kPeer, c.payload, c.length));
            ASSERT_EQ(r.got.size(), c.taken ? 1u : 0u) << "payload size " << c.payload.size() << " length " << c.length;
            if (!c.taken) continue;
            EXPECT_EQ(r.got[0].id, c.id);
            EXPECT_EQ(r.got[0].data, c.data) << "payload size " << c.payload.size() << " length " << c.length;
            EXPECT_EQ(r.got[0].has_buffer, !c.data.empty());
        }
        // Two-byte ids go out after the key.
        port->send(message(0xF002, 6, {1}));
        CM_ComMgr_DrainLocalQueue();
        ASSERT_EQ(arrivals().size(), 1u);
        EXPECT_EQ(arrivals()[0].payload, (Bytes{6, 0xF0, 0xFF, 0x0F, 0x02, 1}));
        delete port;
        delete link;
    }));
}

TEST(AddressLink, ARequestWithNoKeyFreeIsRefusedOnItsEndpoint) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        Recorder r;
        MessagePort* port = nullptr;
        AddressLink* link = address_link(s, r, port);
        for (unsigned i = 1; i <= 1000; ++i) {
            s.dispatcher->dispatch(kmf(AddressLink::kResource, 0, engine_task::kOther, {1, 0x28, 0xFF, 0x0F}));
        }
        s.dispatcher->dispatch(kmf(AddressLink::kResource, 0, engine_task::kOther, {0x44, 0x28, 0xFF, 0x0F}));
        CM_ComMgr_DrainLocalQueue();
        EXPECT_EQ(r.got.size(), 1000u);
        ASSERT_EQ(arrivals().size(), 1u);
        EXPECT_EQ(arrivals()[0].to, engine_task::kOther);
        EXPECT_EQ(arrivals()[0].payload, (Bytes{0x44, 0xF0, 0xFF, 0x0F, 0x01, 0x28, 0, 0, 0, 0}));
        delete port;
        delete link;
    }));
}

// A link to an object of another task holds a proxy, and its first
// requester from there another: both go back to the phone memory with the
// link (the scenario counts the blocks).
TEST(AddressLink, DestroyReleasesThePeerAndTheFirstRequester) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        Recorder r;
        auto* link = new AddressLink(new MessageKindTable(kRows), 0x31, s.dispatcher);  // an object of task Y
        ASSERT_NE(link->peer(), nullptr);
        EXPECT_TRUE(CL_IsProxy(link->peer()));
        auto* port = new MessagePort(link, kKey);
        port->attach(&r);
        s.dispatcher->dispatch(kmf(AddressLink::kResource, 0, 0x32, {1, 0x2A, 0xFF, 0x0F}));  // not a request
        EXPECT_EQ(link->first_requester(), nullptr);
        s.dispatcher->dispatch(kmf(AddressLink::kResource, 0, 0x32, {1, 0x28, 0xFF, 0x0F}));
        EXPECT_TRUE(CL_IsProxy(link->first_requester()));
        ASSERT_EQ(r.got.size(), 2u);
        EXPECT_EQ(link->routes()->count(), 1u);  // never answered: its proxy goes with the link
        delete port;
        delete link;
    }, /*check_blocks=*/true));
}

// A receiver deletes its port with itself: what arrives for the port's key
// afterwards reaches no one (not the receiver that is gone), and a new
// receiver can take the key.
TEST(AddressLink, ADeletedPortsKeyReachesNoOne) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        Stage s(entity);
        auto* gone = new Recorder;
        Recorder next;
        MessagePort* port = nullptr;
        AddressLink* link = address_link(s, *gone, port);
        delete port;
        delete gone;
        s.dispatcher->dispatch(kmf(AddressLink::kResource, 0, engine_task::kPeer, {5, 0x29, 0xFF, 0x0F, 1}));
        port = new MessagePort(link, kKey);
        port->attach(&next);
        s.dispatcher->dispatch(kmf(AddressLink::kResource, 0, engine_task::kPeer, {6, 0x29, 0xFF, 0x0F, 2}));
        ASSERT_EQ(next.got.size(), 1u);
        EXPECT_EQ(next.got[0].data, Bytes{2});
        delete port;
        delete link;
    }));
}

}  // namespace

}  // namespace message_links_test
