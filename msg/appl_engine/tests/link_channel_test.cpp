// The link channel: the KMF messages it builds (lengths, ids, the owner's
// sender object, the length field's limit), what it makes of received KMF
// messages whatever their length fields claim, sending through the link
// layer to a framework object and reading what arrived there back, and its
// registration with its owner. Besides: the pending table's cancel, the
// bound call and the engine's text helpers.
#include "link_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bound_call.h"
#include "engine_task_support.h"
#include "engine_test_support.h"
#include "engine_text.h"
#include "engine_trace.h"
#include "kmf_msg.h"
#include "pointer_map.h"
#include "task_dispatcher.h"

namespace link_channel_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using engine_test::DeletionLog;

class LinkChannelTest : public engine_test::EngineHeapCase {};

// An engine message that notes its deletion.
class CountedMessage : public EngineMessage {
public:
    CountedMessage(DeletionLog& log, std::uint32_t length, std::uint8_t* data, std::uint32_t id,
                   std::uint32_t transaction)
        : EngineMessage(length, data, data != nullptr, id, transaction), log_(log) {}
    ~CountedMessage() override { log_.note(this); }

private:
    DeletionLog& log_;
};

std::uint8_t* HeapBytes(const Bytes& bytes) {
    auto* block = static_cast<std::uint8_t*>(engine_alloc(bytes.size()));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

EngineMessage* Message(std::uint32_t id, std::uint32_t transaction, const Bytes& data) {
    if (data.empty()) return new EngineMessage(id, transaction);
    return new EngineMessage(static_cast<std::uint32_t>(data.size()), HeapBytes(data), true, id, transaction);
}

// A link header on the engine heap: to object `to` of this device, for the
// resource, with the given sender object byte and a length field that the
// channel must overwrite.
std::uint8_t* Header(std::uint8_t resource, std::uint8_t to, std::uint8_t sender_object = 0x5A) {
    return HeapBytes({0, 0, 0, resource, 0xAA, 0xBB, to, sender_object});
}

Bytes Built(std::uint8_t* kmf) {
    const Bytes out(kmf, kmf + zn_size(kmf));
    engine_free(kmf);
    return out;
}

std::uint16_t LengthField(const Bytes& m) {
    std::uint16_t v;
    std::memcpy(&v, m.data() + 4, sizeof v);
    return v;
}

TEST_F(LinkChannelTest, BuildWritesTheHeaderIdsPayloadAndLengthField) {
    struct Case {
        const char* name;
        bool ids;
        bool owner;
        std::uint32_t id, transaction;
        Bytes payload;
        Bytes want;  // the whole message, the length field in host order put in below
        std::uint16_t length;
    };
    const Case cases[] = {
        // Without ids the length field is the payload + 2.
        {"no ids", false, false, 0x28, 5, {'a', 'b', 'c'}, {0, 0, 0, 0x92, 0, 0, 0x22, 0x5A, 'a', 'b', 'c'}, 5},
        {"no ids, empty", false, false, 0x28, 5, {}, {0, 0, 0, 0x92, 0, 0, 0x22, 0x5A}, 2},
        // Ids and an empty payload: 10 bytes, length 4.
        {"ids, empty", true, false, 0x28, 5, {}, {0, 0, 0, 0x92, 0, 0, 0x22, 0x5A, 5, 0x28}, 4},
        // One byte of each id is written.
        {"ids, wide ids", true, false, 0x1234, 0x1FE, {9}, {0, 0, 0, 0x92, 0, 0, 0x22, 0x5A, 0xFE, 0x34, 9}, 5},
        // The owner's sender object number goes into byte 7.
        {"ids, owner", true, true, 0x28, 5, {1, 2}, {0, 0, 0, 0x92, 0, 0, 0x22, 0x21, 5, 0x28, 1, 2}, 6},
        {"no ids, owner", false, true, 0x28, 5, {1}, {0, 0, 0, 0x92, 0, 0, 0x22, 0x21, 1}, 3},
    };
    EngineEntity owner(0x21, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkChannel channel(c.owner ? &owner : nullptr, Header(0x92, 0x22), c.ids);
        Bytes want = c.want;
        std::memcpy(want.data() + 4, &c.length, sizeof c.length);
        const Bytes got = Built(channel.build(Message(c.id, c.transaction, c.payload), channel.header_template(),
                                              channel.header_length()));
        EXPECT_EQ(got, want);
        EXPECT_EQ(LengthField(got), c.length);
    }
}

TEST_F(LinkChannelTest, TheDefaultHeaderIsForResource0xFFAndAGivenOneIsTheChannels) {
    LinkChannel plain;
    EXPECT_FALSE(plain.carries_ids());
    EXPECT_EQ(plain.owner(), nullptr);
    EXPECT_EQ(plain.header_length(), 8u);
    const Bytes default_header(plain.header_template(), plain.header_template() + 8);
    EXPECT_EQ(default_header, (Bytes{0, 0, 0, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(Built(plain.build(Message(3, 4, {7}), plain.header_template(), plain.header_length())),
              (Bytes{0, 0, 0, 0xFF, 3, 0, 0, 0, 7}));

    std::uint8_t* header = Header(0x40, 0x31);
    LinkChannel given(nullptr, header, true);
    EXPECT_EQ(given.header_template(), header);  // freed with the channel (the fixture counts the blocks)
}

// The length field counts at most 0xFFFF: the longest payload gives exactly
// that, one byte more no message (the engine message deleted all the same).
TEST_F(LinkChannelTest, BuildStopsWhereTheLengthFieldEnds) {
    for (const bool ids : {false, true}) {
        SCOPED_TRACE(ids ? "ids" : "no ids");
        const std::uint32_t longest = 0xFFFF - 2 - (ids ? 2 : 0);
        LinkChannel channel(nullptr, nullptr, ids);
        // A log of each message's own: a later message may take a deleted
        // one's address.
        DeletionLog log, long_log, short_log;
        auto* fits = new CountedMessage(log, longest, HeapBytes(Bytes(longest, 0x33)), 1, 2);
        std::uint8_t* kmf = channel.build(fits, channel.header_template(), channel.header_length());
        ASSERT_NE(kmf, nullptr);
        EXPECT_EQ(zn_length(kmf), 0xFFFF);
        EXPECT_EQ(kmf[zn_size(kmf) - 1], 0x33);
        engine_free(kmf);
        EXPECT_EQ(log.of(fits), 1);

        auto* too_long = new CountedMessage(long_log, longest + 1, HeapBytes(Bytes(longest + 1, 0x33)), 1, 2);
        EXPECT_EQ(channel.build(too_long, channel.header_template(), channel.header_length()), nullptr);
        EXPECT_EQ(long_log.total(), 1);
        // A header shorter than a link header gives none either.
        auto* short_header = new CountedMessage(short_log, 0, nullptr, 1, 2);
        EXPECT_EQ(channel.build(short_header, channel.header_template(), 7), nullptr);
        EXPECT_EQ(short_log.total(), 1);
    }
}

// ---- The channel in a phone task ----

struct Got {
    Bytes header;  // as it arrived (a KMF message), or empty
    bool parsed;
    std::uint32_t id, transaction;
    bool has_buffer;
    Bytes data;
};

Got GotOf(EngineMessage* m) {
    Got g{{}, m != nullptr, 0, 0, false, {}};
    if (!m) return g;
    g.id = m->message_id();
    g.transaction = m->transaction_id();
    g.has_buffer = m->payload() != nullptr;
    if (m->payload_data()) g.data.assign(m->payload_data(), m->payload_data() + m->payload_length());
    delete m;
    return g;
}

class Recorder : public MessageReceiverBase {
public:
    int receive(EngineMessage* m) override {
        got.push_back(GotOf(m));
        return 7;
    }
    std::vector<Got> got;
};

constexpr std::uint8_t kWithIds = 0x92, kWithoutIds = 0x93;

// A channel reading for each of the two resources, and what the peer got.
LinkChannel* g_reader_ids;
LinkChannel* g_reader_plain;
std::vector<Got> g_arrived;
std::vector<std::string> g_trace;

void Arrive(fwt::TestObj*, void*, std::uint8_t* payload, std::uint16_t) {
    const std::uint8_t* h = payload - KMF_HEADER_SIZE;
    const Bytes header(h, h + KMF_HEADER_SIZE);
    LinkChannel* reader = zn_resource(h) == kWithIds ? g_reader_ids : g_reader_plain;
    Got g = GotOf(reader->convert(payload));
    g.header = header;
    g_arrived.push_back(std::move(g));
}

TEST(LinkChannelPhone, ParseReadsIdsAndDataInsideTheBlockWhateverTheLengthClaims) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj*) {
        struct Case {
            const char* name;
            bool ids;
            Bytes payload;
            int length;  // the length field, -1: the payload's own
            bool parsed;
            std::uint32_t id, transaction;
            Bytes data;
        };
        const Case cases[] = {
            // Without ids: the whole payload, the resource as message id.
            {"plain", false, {1, 2, 3}, -1, true, kWithoutIds, 0, {1, 2, 3}},
            {"plain, empty", false, {}, -1, true, kWithoutIds, 0, {}},
            {"plain, length 1", false, {1, 2, 3}, 1, true, kWithoutIds, 0, {}},
            {"plain, length 0", false, {1, 2, 3}, 0, true, kWithoutIds, 0, {}},
            {"plain, length past the block", false, {1, 2, 3}, 400, true, kWithoutIds, 0, {1, 2, 3}},
            // With ids: transaction id, message id, the rest as data.
            {"ids", true, {5, 0x28, 'a', 'b'}, -1, true, 0x28, 5, {'a', 'b'}},
            {"ids, nothing after them", true, {5, 0x28}, -1, true, 0x28, 5, {}},
            {"ids, one byte", true, {5}, -1, false, 0, 0, {}},
            {"ids, length claims one byte", true, {5, 0x28, 'a'}, 3, false, 0, 0, {}},
            {"ids, length claims less", true, {5, 0x28, 'a', 'b'}, 5, true, 0x28, 5, {'a'}},
            {"ids, length past the block", true, {5, 0x28, 'a'}, 0xFFFF, true, 0x28, 5, {'a'}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            LinkChannel channel(nullptr, nullptr, c.ids);
            const Got g = GotOf(channel.convert(
                engine_task::kmf(c.ids ? kWithIds : kWithoutIds, 0, 0x23, c.payload, c.length)));
            ASSERT_EQ(g.parsed, c.parsed);
            if (!c.parsed) continue;
            EXPECT_EQ(g.id, c.id);
            EXPECT_EQ(g.transaction, c.transaction);
            EXPECT_TRUE(g.has_buffer);  // an empty data part too
            EXPECT_EQ(g.data, c.data);
        }
        // (The run checks that every block went back.)
    }));
}

TEST(LinkChannelPhone, SendsThroughTheLinkLayerToAnObjectThatReadsItBack) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        auto* dispatcher = new TaskDispatcher(entity);
        auto* owner = new EngineEntity(dispatcher);
        EXPECT_EQ(owner->sender_object(), engine_task::kEntity);
        fwt::TestObj peer_memory;
        fwt::TestObj* peer = fwt::make_obj(&peer_memory, engine_task::kPeer, 0, nullptr);
        peer->hook = Arrive;
        CM_ComMgr_SetReady(peer);
        g_arrived.clear();
        g_reader_ids = new LinkChannel(nullptr, nullptr, true);
        g_reader_plain = new LinkChannel(nullptr, nullptr, false);
        auto* with_ids = new LinkChannel(owner, Header(kWithIds, engine_task::kPeer), true);
        auto* without_ids = new LinkChannel(owner, Header(kWithoutIds, engine_task::kPeer), false);

        // A message the length field cannot count goes nowhere, and is
        // deleted: the peer's first arrival is the message after it.
        DeletionLog log;
        auto* too_long = new CountedMessage(log, 0x10000, HeapBytes(Bytes(0x10000, 1)), 0x27, 4);
        g_trace.clear();
        engine_trace_hook_set([](const char*, const char* text) { g_trace.emplace_back(text); });
        with_ids->send(too_long);
        engine_trace_hook_set(nullptr);
        EXPECT_EQ(log.of(too_long), 1);
        EXPECT_EQ(g_trace, (std::vector<std::string>{
                               "ENGINE CHANNEL : message 0x27 of 65536 bytes too long for a KMF message\n",
                               "ENGINE CHANNEL : message 0x27 not sent\n"}));
        // One the link layer cannot route is logged with its result (its
        // buffer freed all the same; the undeliverable notice goes to the
        // owner, which ignores it).
        auto* nowhere = new LinkChannel(owner, Header(0x94, 0x50), true);
        g_trace.clear();
        engine_trace_hook_set([](const char*, const char* text) { g_trace.emplace_back(text); });
        nowhere->send(Message(0x26, 1, {1}));
        engine_trace_hook_set(nullptr);
        EXPECT_EQ(g_trace,
                  std::vector<std::string>{"ENGINE CHANNEL : message 0x26 to 0x0050 not sent (link result 6)\n"});
        delete nowhere;
        with_ids->send(Message(0x28, 5, {'h', 'e', 'l', 'l', 'o'}));
        with_ids->send(Message(0x29, 6, {}));
        without_ids->send(Message(0x77, 9, {1, 2, 3}));
        engine_task::run_until([] { return g_arrived.size() >= 3; });
        ASSERT_EQ(g_arrived.size(), 3u);

        // The header as sent: to the peer, the owner's object in byte 7, the
        // length field the payload + 2.
        const Bytes first_header = {0, 0, 0, kWithIds, 0, 0, engine_task::kPeer, engine_task::kEntity};
        Bytes want = first_header;
        const std::uint16_t lengths[] = {2 + 2 + 5, 2 + 2, 2 + 3};
        const std::uint8_t resources[] = {kWithIds, kWithIds, kWithoutIds};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            want[3] = resources[i];
            std::memcpy(want.data() + 4, &lengths[i], 2);
            EXPECT_EQ(g_arrived[i].header, want);
            ASSERT_TRUE(g_arrived[i].parsed);
            EXPECT_TRUE(g_arrived[i].has_buffer);
        }
        EXPECT_EQ(g_arrived[0].id, 0x28u);
        EXPECT_EQ(g_arrived[0].transaction, 5u);
        EXPECT_EQ(g_arrived[0].data, (Bytes{'h', 'e', 'l', 'l', 'o'}));
        EXPECT_EQ(g_arrived[1].id, 0x29u);
        EXPECT_EQ(g_arrived[1].transaction, 6u);
        EXPECT_EQ(g_arrived[1].data, Bytes{});
        // Without ids the message goes out bare: read back, its id is the
        // resource and its transaction 0.
        EXPECT_EQ(g_arrived[2].id, kWithoutIds);
        EXPECT_EQ(g_arrived[2].transaction, 0u);
        EXPECT_EQ(g_arrived[2].data, (Bytes{1, 2, 3}));

        // The channels hear their resources through the owner's dispatcher,
        // until they go.
        Recorder recorder;
        with_ids->attach(&recorder);
        without_ids->attach(&recorder);
        dispatcher->dispatch(engine_task::kmf(kWithIds, 0, engine_task::kOther, {7, 0x2A, 'x'}));
        dispatcher->dispatch(engine_task::kmf(kWithoutIds, 0, engine_task::kOther, {'a', 'b'}));
        ASSERT_EQ(recorder.got.size(), 2u);
        EXPECT_EQ(recorder.got[0].id, 0x2Au);
        EXPECT_EQ(recorder.got[0].transaction, 7u);
        EXPECT_EQ(recorder.got[0].data, Bytes{'x'});
        EXPECT_EQ(recorder.got[1].id, kWithoutIds);
        EXPECT_EQ(recorder.got[1].data, (Bytes{'a', 'b'}));
        delete with_ids;
        dispatcher->dispatch(engine_task::kmf(kWithIds, 0, engine_task::kOther, {8, 0x2A}));
        EXPECT_EQ(recorder.got.size(), 2u);

        delete without_ids;
        delete g_reader_ids;
        delete g_reader_plain;
        CM_ComMgr_Unregister(peer);
        delete owner;
        delete dispatcher;
    }));
}

// ---- Tables, calls and texts ----

TEST_F(LinkChannelTest, PendingCancelClearsTheOwnersAndKeepsTheEntries) {
    int a = 0, b = 0;
    PendingTable table;
    EXPECT_EQ(table.counter(), 0u);
    ASSERT_EQ(table.insert_owner(1, &a), PointerMap::kDone);
    ASSERT_EQ(table.insert_owner(2, &b), PointerMap::kDone);
    ASSERT_EQ(table.insert_owner(3, &a), PointerMap::kDone);
    EXPECT_EQ(table.insert_owner(3, &b), PointerMap::kRefused);  // the key is taken: nothing stored, nothing lost
    table.cancel(&a);
    EXPECT_EQ(table.count(), 3u);
    ASSERT_NE(table.entry(1), nullptr);
    ASSERT_NE(table.entry(3), nullptr);
    EXPECT_EQ(table.entry(1)->owner, nullptr);
    EXPECT_EQ(table.entry(3)->owner, nullptr);
    EXPECT_EQ(table.entry(2)->owner, &b);
    EXPECT_EQ(table.discard(1), PointerMap::kDone);
    EXPECT_EQ(table.discard(1), PointerMap::kNotFound);
    EXPECT_EQ(table.count(), 2u);
}

class Echo : public BoundCallTarget {
public:
    int call(void* argument) override {
        seen.push_back(argument);
        return 3;
    }
    std::vector<void*> seen;
};

class TestCall : public BoundCall {
public:
    explicit TestCall(BoundCallTarget* target) : BoundCall(target) {}
};

TEST_F(LinkChannelTest, ABoundCallCallsItsTargetWithTheArgumentAndWithoutOneNothing) {
    Echo echo;
    int argument = 0;
    TestCall call(&echo);
    call.set_argument(&argument);
    EXPECT_EQ(call.fire(), 3);
    EXPECT_EQ(echo.seen, std::vector<void*>{&argument});
    TestCall none(nullptr);
    none.set_argument(&argument);
    EXPECT_EQ(none.fire(), 0);
}

std::u16string Text(const ucs2_char* t) { return std::u16string(t, t + ucs2_strlen(t)); }

TEST(EngineText, FromIntegerGivesThePlainDigits) {
    const struct {
        std::uint32_t n;
        const char16_t* text;
    } cases[] = {{0, u"0"}, {7, u"7"}, {10, u"10"}, {100, u"100"}, {4294967295u, u"4294967295"}};
    for (const auto& c : cases) {
        ucs2_char out[11];
        EXPECT_EQ(Text(engine_text_from_integer(c.n, out)), c.text) << c.n;
    }
}

TEST(EngineText, NullTextsAreEmptyAndCopyNStopsAtN) {
    const ucs2_char abc[] = {'a', 'b', 'c', 0};
    ucs2_char out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 0};
    EXPECT_EQ(engine_text_length(nullptr), 0u);
    EXPECT_EQ(engine_text_length(abc), 3u);
    EXPECT_EQ(engine_text_copy(out, nullptr), nullptr);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(engine_text_copy(out, abc), out);
    EXPECT_EQ(Text(out), u"abc");
    engine_text_copy_n(out, abc, 0);
    EXPECT_EQ(out[0], 0);
    engine_text_copy_n(out, nullptr, 5);
    EXPECT_EQ(out[0], 0);
    out[2] = 'x';
    out[3] = 'x';
    engine_text_copy_n(out, abc, 2);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 'x');  // n units written, nothing after them
    EXPECT_EQ(engine_text_to_integer(nullptr), 0);
    const ucs2_char n[] = {'4', '2', 0};
    EXPECT_EQ(engine_text_to_integer(n), 42);
}

}  // namespace

}  // namespace link_channel_test
