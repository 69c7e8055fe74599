// The engine's links: their kind tables, the storage router's ports, and
// the router's messages that carry an object of this device, taken only
// from this device and only for an address in flight.
#include "engine_links.h"

#include <cstring>
#include <thread>
#include <vector>

#include "engine_in_flight.h"
#include "engine_task_support.h"
#include "kmf_msg.h"
#include "task_dispatcher.h"

namespace engine_links_test {
namespace {

using engine_task::arrivals;
using engine_task::kmf;
using Bytes = std::vector<std::uint8_t>;

// Stands in for the engine's receivers. It owns each message it is given, so it notes the id and
// the carried pointer and then deletes the message; a message without payload is noted with a null
// object.
class Recorder : public MessageReceiverBase {
public:
    int receive(EngineMessage* m) override {
        got.push_back({m->message_id(), m->payload() ? m->payload()->as_pointer() : nullptr});
        delete m;
        return 0;
    }
    struct Got {
        std::uint32_t id;
        void* object;
    };
    std::vector<Got> got;
};

// Kinds of the tables, row by row, and the common ids after them.
TEST(EngineLinkTables, KindsAndIndicationIds) {
    // Expected kinds read 1 for a request, 2 for a response and 3 for an indication. Ids such as
    // 0xF002 and 0xF003 belong to the common rows, so finding them shows that the lookup goes on
    // past a link's own table.
    const struct {
        const MessageKindRow* rows;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> kinds;
        Bytes indications;
    } cases[] = {
        {engine_links::kStorageRouterKinds,
         {{1, 1}, {2, 2}, {3, 3}, {7, 3}, {8, 3}, {16, 1}, {17, 2}, {9, 1}, {0xF003, 2}, {0xF002, 1}},
         {3, 4, 5, 6, 7, 8}},
        {engine_links::kNetworkKinds, {{40, 1}, {41, 2}, {0, 1}, {1, 2}, {2, 3}, {12, 2}, {30, 3}}, {2, 30}},
        {engine_links::kWapConnKinds, {{0, 1}, {5, 2}, {17, 2}, {23, 2}, {2, 1}}, {}},
        {engine_links::kContentDispatchKinds, {{7, 3}, {8, 1}, {9, 2}, {4, 2}}, {7}},
        {engine_links::kDeliveryKinds,
         {{7, 1}, {8, 2}, {0x84, 2}, {0x82, 2}, {2, 2}, {4, 2}, {5, 1}, {3, 1}, {0xF001, 2}, {0xF014, 2}, {0xF0FF, 1}},
         {}},
    };
    for (const auto& c : cases) {
        MessageKindTable table(c.rows);
        for (const auto& [id, kind] : c.kinds) EXPECT_EQ(table.kind(id), kind) << "id " << id;
        ASSERT_EQ(table.indication_count(), c.indications.size());
        std::uint8_t* ids = table.indication_ids();
        // A null array is read as an empty list, so a table without indications may report them
        // either way.
        EXPECT_EQ(ids ? Bytes(ids, ids + c.indications.size()) : Bytes{}, c.indications);
        // The id array is a block of the engine heap that passes to the caller, so it has to be
        // freed here.
        engine_free(ids);
    }
    // Every response of the delivery table answers request 7.
    for (const MessageKindRow* r = engine_links::kDeliveryKinds; r->kind != kKindEnd; ++r) {
        if (r->kind == kKindResponse) EXPECT_EQ(r->related, 7u) << "id " << r->id;
    }
}

TEST(EngineLinkTables, TheCommonTableInItsOrder) {
    // The first two ids are responses that belong to no request. From index 2 on the rows come in
    // pairs, a request followed by its response.
    const std::uint32_t order[] = {0xF001, 0xF014, 0xF008, 0xF009, 0xF004, 0xF005, 0xF006, 0xF007, 0xF012,
                                   0xF013, 0xF00E, 0xF00F, 0xF010, 0xF011, 0xF00C, 0xF00D, 0xF002, 0xF003};
    const MessageKindRow* rows = MessageKindTable::common_rows();
    for (std::size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(rows[i].id, order[i]);
        // Even indices from 2 on are requests. Index 2 (0xF008) is a request related to 0; index 3
        // (0xF009) is a response related to 0xF008, the row before it.
        const bool request = i >= 2 && i % 2 == 0;
        EXPECT_EQ(rows[i].kind, request ? kKindRequest : kKindResponse) << std::hex << order[i];
        EXPECT_EQ(rows[i].related, i >= 2 && !request ? order[i - 1] : 0u) << std::hex << order[i];
    }
    // The end row must follow the 18 ids directly, since walks over the table stop at it.
    EXPECT_EQ(rows[std::size(order)].kind, kKindEnd);
}

TEST(EngineLinks, FactoriesMakeTheLinksOfTheirResources) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        auto* d = new TaskDispatcher(entity);
        AddressLink* router = make_storage_router(d);
        ASSERT_NE(router, nullptr);
        EXPECT_EQ(router->resource(), 0xE1);
        MessagePort* events = make_event_link(router);
        MessagePort* commands = make_command_link(router);
        EXPECT_EQ(events->link(), router);
        EXPECT_EQ(commands->link(), router);
        EXPECT_EQ(events->key(), 0xFF0E);
        EXPECT_EQ(commands->key(), 0xFF0F);
        EXPECT_EQ(make_event_link(nullptr), nullptr);
        MessageSink* network = make_network_channel(d);
        ResourceLink* wap = make_wap_conn_channel(d);
        ResourceLink* content = make_content_dispatcher_channel(d);
        MessageSink* delivery = make_delivery_channel(d);
        // The factory returns the bare sink interface, so the resource is reached by a downcast.
        // The cast is unchecked and holds only as long as the factory really makes a ResourceLink.
        EXPECT_EQ(static_cast<ResourceLink*>(network)->resource(), 0x0A);
        EXPECT_EQ(wap->resource(), 0x3F);
        EXPECT_EQ(content->resource(), 0x49);
        EXPECT_EQ(static_cast<ResourceLink*>(delivery)->resource(), 0x66);
        // Their indication ids make the task's subscriptions (0x0A: 2, 30;
        // 0x49: 7; the router none).
        EXPECT_EQ(d->update_subscriptions(), 3);
        // The ports go before the router they point to, and the dispatcher goes last because the
        // router and the channels were made on it.
        delete events;
        delete commands;
        delete router;
        delete static_cast<ResourceLink*>(network);
        delete wap;
        delete content;
        delete static_cast<ResourceLink*>(delivery);
        // With the channels gone none of the 3 subscriptions is left, so deleting a channel must
        // also withdraw its indication ids from the dispatcher.
        EXPECT_EQ(d->update_subscriptions(), 0);
        delete d;
    }));
}

TEST(ObjectsInFlight, EnterAndTakeAcrossThreads) {
    int objects[64];
    std::vector<std::thread> threads;
    // Each thread works on its own 16 addresses, thread 1 on 16 to 31 for instance, so a failed
    // take can only mean that the threads disturbed each other's entries in the shared table.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&objects, t] {
            for (int round = 0; round < 200; ++round) {
                // A failed assertion here leaves only the lambda: that thread ends early, while
                // the others and the test go on.
                for (int i = t * 16; i < t * 16 + 16; ++i) ASSERT_TRUE(engine_in_flight::enter(&objects[i]));
                for (int i = t * 16; i < t * 16 + 16; ++i) ASSERT_TRUE(engine_in_flight::take(&objects[i]));
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(engine_in_flight::count(), 0u);
    EXPECT_TRUE(engine_in_flight::enter(&objects[0]));
    // The same address may be in flight twice. Entries are counted rather than merged, so two
    // takes succeed and the third finds nothing.
    EXPECT_TRUE(engine_in_flight::enter(&objects[0]));
    EXPECT_TRUE(engine_in_flight::take(&objects[0]));
    EXPECT_TRUE(engine_in_flight::take(&objects[0]));
    EXPECT_FALSE(engine_in_flight::take(&objects[0]));
}

// Gives the bytes of the address itself, in the machine's own order and width, not those of the
// object it points to. This is the form in which an object travels in a payload.
Bytes pointer_bytes(const void* p) {
    Bytes b(sizeof p);
    std::memcpy(b.data(), &p, sizeof p);
    return b;
}

// The router's object messages as they arrive: request 1 with a pointer,
// from this device (device bits 0) or another (device 2, bits 0x08), with
// the pointer entered or not.
TEST(ObjectsInFlight, TheRouterTakesObjectsOnlyFromThisDeviceAndInFlight) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        auto* d = new TaskDispatcher(entity);
        AddressLink* router = make_storage_router(d);
        MessagePort* commands = make_command_link(router);
        Recorder r;
        commands->attach(&r);
        // Static so that the lambda without captures in the table below can name it. Only its
        // address matters.
        static int object;
        // Each case changes the id, the device, the in-flight entry or the data. The data has to
        // be exactly one pointer long: half a pointer and a pointer plus one byte are both
        // dropped. Without data the kind decides, as request 1 is dropped but response 2 is
        // delivered.
        const struct {
            const char* what;
            std::uint8_t id;
            std::uint8_t device;
            bool entered;
            Bytes data;
            bool taken;
        } cases[] = {
            {"request, own device, in flight", 1, 0x00, true, pointer_bytes(&object), true},
            {"request 16, own device, in flight", 16, 0x00, true, pointer_bytes(&object), true},
            {"response 17, own device, in flight", 17, 0x00, true, pointer_bytes(&object), true},
            {"indication 8, own device, in flight", 8, 0x00, true, pointer_bytes(&object), true},
            {"request, another device", 1, 0x08, true, pointer_bytes(&object), false},
            {"indication 3, another device", 3, 0x08, true, pointer_bytes(&object), false},
            {"request, not in flight", 1, 0x00, false, pointer_bytes(&object), false},
            {"request, half a pointer", 1, 0x00, true, Bytes(sizeof(void*) / 2, 0), false},
            {"request, a pointer and a byte", 1, 0x00, true, [] { Bytes b = pointer_bytes(&object); b.push_back(0); return b; }(), false},
            {"request, no data", 1, 0x00, true, {}, false},
            {"response 2, no data", 2, 0x00, false, {}, true},
        };
        for (const auto& c : cases) {
            r.got.clear();
            if (c.entered) ASSERT_TRUE(engine_in_flight::enter(&object));
            // Byte 0 is the transaction id, byte 1 the message id, and bytes 2 and 3 are the port
            // key, high byte first. 0xFF 0x0F is the command link's key, so the message reaches
            // the port that the recorder is attached to.
            Bytes payload = {4, c.id, 0xFF, 0x0F};
            payload.insert(payload.end(), c.data.begin(), c.data.end());
            d->dispatch(kmf(0xE1, c.device, 0x23, payload));
            ASSERT_EQ(r.got.size(), c.taken ? 1u : 0u) << c.what;
            if (c.taken && !c.data.empty()) EXPECT_EQ(r.got[0].object, &object) << c.what;
            // Taken: out of the table; dropped: left as it was.
            EXPECT_EQ(engine_in_flight::count(), c.entered && !c.taken ? 1u : 0u) << c.what;
            // A dropped message leaves its entry behind. Emptying the table here lets the next
            // case start from zero; otherwise its count would include this one's entry.
            while (engine_in_flight::take(&object)) {
            }
        }
        // Only the two requests taken have routes; the dropped ones none.
        EXPECT_EQ(router->routes()->count(), 2u);
        delete commands;
        delete router;
        delete d;
    }));
}

// The content dispatcher's indications name content parked in this
// process: its channel takes them only from this device. Other channels
// keep taking their peers' messages whatever the device.
TEST(EngineLinks, TheContentDispatcherChannelTakesOnlyThisDevicesMessages) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        auto* d = new TaskDispatcher(entity);
        ResourceLink* content = make_content_dispatcher_channel(d);
        ResourceLink* wap = make_wap_conn_channel(d);
        Recorder r;
        // Both channels feed the same recorder, so the resource and device of the message alone
        // decide whether something is recorded.
        content->attach(&r);
        wap->attach(&r);
        const struct {
            const char* what;
            std::uint8_t resource;
            std::uint8_t device;
            bool taken;
        } cases[] = {
            {"content dispatcher, own device", 0x49, 0x00, true},
            {"content dispatcher, another device", 0x49, 0x08, false},
            {"content dispatcher, the host's device", 0x49, 0x04, false},
            {"WAP settings, another device", 0x3F, 0x08, true},
        };
        for (const auto& c : cases) {
            r.got.clear();
            // The payload is the same in every case; its id 7 is the content dispatcher's
            // indication.
            d->dispatch(kmf(c.resource, c.device, 0x23, Bytes{0, 7, 1, 2, 3}));
            EXPECT_EQ(r.got.size(), c.taken ? 1u : 0u) << c.what;
        }
        delete content;
        delete wap;
        delete d;
    }));
}

// The sending side: the object's address goes out as the payload, entered
// in flight, and the same bytes come back in through the receiving side.
TEST(ObjectsInFlight, SendObjectEntersThePointerAndSendsIt) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        auto* d = new TaskDispatcher(entity);
        static fwt::TestObj peer_mem;
        // The peer is the registered object that the link sends to, so the outgoing message ends
        // up in arrivals.
        engine_task::make_peer(&peer_mem, engine_task::kPeer);
        // A table of one request. The list after it names id 1 as a message that carries an
        // object, which puts it under the in-flight check when it comes back.
        static const MessageKindRow rows[] = {{1, 0, kKindRequest}, {0, 0, kKindEnd}};
        static const std::uint32_t objects[] = {1};
        auto* link = new AddressLink(new MessageKindTable(rows, objects, 1), engine_task::kPeer, d);
        auto* port = new MessagePort(link, 0x0102);
        Recorder r;
        port->attach(&r);
        static int object;
        EXPECT_TRUE(send_object(port, 1, 9, &object));
        EXPECT_EQ(engine_in_flight::count(), 1u);
        // The message waits in the local queue until this call, so arrivals may be looked at only
        // afterwards.
        CM_ComMgr_DrainLocalQueue();
        ASSERT_EQ(arrivals().size(), 1u);
        // Transaction 9, message id 1, then the port key 0x0102 with its high byte first; the
        // object's address follows.
        Bytes want = {9, 1, 0x01, 0x02};
        const Bytes p = pointer_bytes(&object);
        want.insert(want.end(), p.begin(), p.end());
        EXPECT_EQ(arrivals()[0].payload, want);
        // Back in from this device: taken, once.
        d->dispatch(kmf(0xE1, 0, engine_task::kPeer, arrivals()[0].payload));
        // The same bytes once more: the first dispatch took the only entry, so this copy is
        // dropped and the recorder still holds one message.
        d->dispatch(kmf(0xE1, 0, engine_task::kPeer, arrivals()[0].payload));
        ASSERT_EQ(r.got.size(), 1u);
        EXPECT_EQ(r.got[0].object, &object);
        EXPECT_EQ(engine_in_flight::count(), 0u);
        // Without a port nothing can be sent, and the call reports it instead of failing.
        EXPECT_FALSE(send_object(nullptr, 1, 9, &object));
        delete port;
        delete link;
        // The peer lives in static memory and would otherwise stay registered after the test has
        // ended.
        CM_ComMgr_Unregister(&peer_mem);
        delete d;
    }));
}

}  // namespace

}  // namespace engine_links_test
