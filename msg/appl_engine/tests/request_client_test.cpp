// The request client: transaction ids in their range, responses to their
// requesters, indications to the subscribers, and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "request_client.h"
#include "request_test_sink.h"

namespace request_client_test {
namespace {

using engine_test::SentMessage;
using engine_test::SinkLog;
using engine_test::TestSink;

// Drives the request client from both sides through a fake sink. What send_request emits lands in
// the SinkLog, while messages fed to the sink pass through classify and, when they find a taker,
// reach the delivery overrides, which append to one list. The tests compare both records whole, so
// order counts as well as content. The transaction id joins the two directions: a response reaches
// its requester by carrying the id that send_request returned. The client owns the sink, so the
// log has to outlive the client, and the fixture base accounts for the engine heap blocks taken
// meanwhile.
class RequestClientTest : public engine_test::EngineHeapCase {};

struct Delivered {
    std::string what;  // "response" or "indication"
    std::vector<void*> to;
    std::uint8_t message_id;
    std::vector<std::uint8_t> data;
    std::uint32_t transaction_id;
    bool operator==(const Delivered&) const = default;
};

// Ids 0x01 to 0x0F are requests, 0x10 to 0x1F responses, 0x20 to 0x2F
// indications; everything else is unclassified.
class TestClient : public RequestClient {
public:
    using RequestClient::RequestClient;
    std::vector<Delivered> delivered;
    // Unsubscribed from the id while an indication is delivered, when set.
    void* leaves = nullptr;

protected:
    // Only the message id decides the class, so the tests are free to feed any payload and any
    // transaction id without changing where a message goes.
    int classify(std::uint32_t message_id, std::uint32_t, const PayloadBuffer*) override {
        if (message_id >= 0x01 && message_id <= 0x0F) return kRequest;
        if (message_id >= 0x10 && message_id <= 0x1F) return kResponse;
        if (message_id >= 0x20 && message_id <= 0x2F) return kIndication;
        return 255;
    }
    void deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t message_id,
                            const std::uint8_t* data, std::uint32_t length) override {
        // Leaving comes before the array is copied on purpose: the copy below then shows whether
        // the array handed over still holds the subscriber that has just been removed from the
        // list.
        if (leaves) unsubscribe(message_id, leaves);
        std::vector<void*> to(subscribers, subscribers + count);
        // The array carries a null entry after its last subscriber, beyond what count covers, so
        // an override may walk it either by count or up to the null.
        EXPECT_EQ(subscribers[count], nullptr);
        // An indication arrives here without its transaction id, so the record holds 0 whatever id
        // the message was fed with.
        delivered.push_back({"indication", to, message_id, std::vector<std::uint8_t>(data, data + length), 0});
    }
    void deliver_response(void* requester, std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length,
                          std::uint32_t transaction_id) override {
        delivered.push_back(
            {"response", {requester}, message_id, std::vector<std::uint8_t>(data, data + length), transaction_id});
    }
};

// Member order matters. The client is built from the sink, so the sink comes first, and the log
// precedes both because the sink writes to it when the client, destroyed first, deletes the sink.
struct Asking {
    explicit Asking(std::uint32_t lowest = RequestClient::kDefaultLowest,
                    std::uint32_t highest = RequestClient::kDefaultHighest)
        : client(sink, lowest, highest) {}
    SinkLog log;
    TestSink* sink = new TestSink(log);
    TestClient client;
};

// Only the addresses of these are used, as distinct requesters and subscribers; their values are
// never read.
int a = 0, b = 0, c = 0;

TEST_F(RequestClientTest, TheClientTakesTheSinkAndAttachesItself) {
    SinkLog log;
    {
        auto* sink = new TestSink(log);
        TestClient client(sink);
        EXPECT_EQ(sink->receiver(), &client);
        EXPECT_EQ(log.attaches, 1);
        EXPECT_EQ(client.lowest(), 1u);
        EXPECT_EQ(client.highest(), 200u);
        EXPECT_EQ(client.next_transaction(), 1u);
        client.subscribe(0x20, &a);
        client.subscribe(0x21, &b);
        client.send_request(&a, 1);
        // The final true gives the heap block to the client. This request and the one before it
        // are left unanswered so that destruction has pending entries to release.
        client.send_request(&b, 2, engine_test::HeapCopy({1, 2}), 2, true);
    }
    // The sink, the subscriber lists and the pending requests went with it
    // (the fixture sees every block back).
    EXPECT_TRUE(log.deleted);
}

TEST_F(RequestClientTest, RequestsGoOutWithTheirTransactionAndData) {
    Asking s;
    EXPECT_EQ(s.client.send_request(&a, 0x05, engine_test::HeapCopy({9, 8, 7}), 3, true), 1u);
    std::uint8_t lent[2] = {4, 5};
    // With false the bytes stay the caller's. They are on the stack here, so an attempt to free
    // them would be an error, and the check on lent[0] shows that they were not altered.
    EXPECT_EQ(s.client.send_request(&b, 0x06, lent, 2, false), 2u);
    // A request with neither requester nor data still takes an id and a pending entry, which is
    // why the count below is 3.
    EXPECT_EQ(s.client.send_request(nullptr, 0xFF), 3u);
    EXPECT_EQ(s.log.sent, (std::vector<SentMessage>{{0x05, 1, {9, 8, 7}}, {0x06, 2, {4, 5}}, {0xFF, 3, {}}}));
    EXPECT_EQ(s.client.pending_count(), 3u);
    EXPECT_EQ(lent[0], 4);
}

TEST_F(RequestClientTest, TransactionIdsRunThroughTheRangeAndWrap) {
    struct Case {
        std::uint32_t lowest, highest;
        std::vector<std::uint32_t> ids;
    };
    // After the highest id the next one is the lowest. With 5..7 the fourth request gets 5 again,
    // a range of one id repeats it, and a range ending at 0xFFFFFFFF returns to 0xFFFFFFFE instead
    // of overflowing to 0. Zero itself is an ordinary id when the range includes it.
    const Case cases[] = {
        {5, 7, {5, 6, 7, 5, 6}},
        {9, 9, {9, 9, 9}},
        {0xFFFFFFFE, 0xFFFFFFFF, {0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFE}},
        {0, 1, {0, 1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.lowest << ".." << k.highest);
        Asking s(k.lowest, k.highest);
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < k.ids.size(); ++i) ids.push_back(s.client.send_request(&a, 1));
        EXPECT_EQ(ids, k.ids);
    }
}

TEST_F(RequestClientTest, TheTwoHundredAndFirstRequestReusesIdOneAndReplacesItsPendingEntry) {
    Asking s;
    int requesters[201];
    for (int i = 0; i < 200; ++i) ASSERT_EQ(s.client.send_request(&requesters[i], 1), std::uint32_t(i + 1));
    EXPECT_EQ(s.client.pending_count(), 200u);
    // Ids 1 to 200 are all pending, so this request gets 1 and takes over that entry: the count
    // stays at 200 and the first requester is forgotten. The first response with id 1 therefore
    // goes to the last requester and lowers the count to 199; the second finds no entry.
    EXPECT_EQ(s.client.send_request(&requesters[200], 2), 1u);
    EXPECT_EQ(s.client.pending_count(), 200u);
    EXPECT_EQ(s.client.next_transaction(), 2u);
    s.sink->feed(0x11, 1, {3});
    s.sink->feed(0x11, 1, {4});  // the answer to the forgotten request: nobody waits
    EXPECT_EQ(s.client.delivered, (std::vector<Delivered>{{"response", {&requesters[200]}, 0x11, {3}, 1}}));
    EXPECT_EQ(s.client.pending_count(), 199u);
    EXPECT_EQ(s.log.sent.size(), 201u);  // requests only: responses are never refused
}

TEST_F(RequestClientTest, AResponseGoesToItsRequesterOnce) {
    Asking s;
    const std::uint32_t ta = s.client.send_request(&a, 1);
    // A null requester is a valid one: its response is still delivered, with null as the
    // requester, and is not mistaken for an unknown transaction.
    const std::uint32_t tn = s.client.send_request(nullptr, 2);  // on the client's own behalf
    const std::uint32_t tb = s.client.send_request(&b, 3);
    s.sink->feed(0x12, tb, {1, 2});
    s.sink->feed(0x10, tn);
    s.sink->feed(0x1F, ta, {5});
    s.sink->feed(0x12, tb, {1, 2});  // twice
    // 77 lies within the default range but was not given out, so the response is dropped, and the
    // sent count below shows that no refusal went out for it.
    s.sink->feed(0x12, 77);          // never asked
    EXPECT_EQ(s.client.delivered, (std::vector<Delivered>{{"response", {&b}, 0x12, {1, 2}, tb},
                                                          {"response", {nullptr}, 0x10, {}, tn},
                                                          {"response", {&a}, 0x1F, {5}, ta}}));
    EXPECT_EQ(s.client.pending_count(), 0u);
    EXPECT_EQ(s.log.sent.size(), 3u);
}

TEST_F(RequestClientTest, IndicationsGoToTheSubscribersNewestFirst) {
    Asking s;
    s.sink->feed(0x20, 0, {1});  // no subscribers yet
    s.client.subscribe(0x20, &a);
    s.client.subscribe(0x20, &b);
    s.client.subscribe(0x20, &a);  // already there
    s.client.subscribe(0x20, &c);
    s.client.subscribe(0x21, &a);
    // A null subscriber is ignored. Together with the repeated subscription of a, which neither
    // adds an entry nor moves the old one, this leaves c, b, a: three subscribers, newest first.
    s.client.subscribe(0x20, nullptr);
    EXPECT_EQ(s.client.subscriber_count(0x20), 3u);
    s.sink->feed(0x20, 0, {1});
    s.sink->feed(0x21, 4);
    s.client.unsubscribe(0x20, &b);
    s.client.unsubscribe(0x20, &b);  // gone already
    s.client.unsubscribe(0x22, &a);  // no such list
    s.client.unsubscribe(0x21, &a);
    s.sink->feed(0x20, 0, {2});
    s.sink->feed(0x21, 0);  // its list is empty
    EXPECT_EQ(s.client.delivered, (std::vector<Delivered>{{"indication", {&c, &b, &a}, 0x20, {1}, 0},
                                                          {"indication", {&a}, 0x21, {}, 0},
                                                          {"indication", {&c, &a}, 0x20, {2}, 0}}));
    EXPECT_TRUE(s.log.sent.empty());
}

TEST_F(RequestClientTest, ASubscriberLeavingDuringDeliveryStillHadItsTurn) {
    Asking s;
    s.client.subscribe(0x22, &a);
    s.client.subscribe(0x22, &b);
    // b leaves during the first delivery yet is still in that array; the second delivery lists a
    // alone. The second attempt to unsubscribe b finds nothing to remove.
    s.client.leaves = &b;
    s.sink->feed(0x22, 0);
    s.sink->feed(0x22, 0);
    EXPECT_EQ(s.client.delivered, (std::vector<Delivered>{{"indication", {&b, &a}, 0x22, {}, 0},
                                                          {"indication", {&a}, 0x22, {}, 0}}));
}

TEST_F(RequestClientTest, RequestsAndUnclassifiedMessagesAreRefused) {
    struct Case {
        std::uint32_t message_id;
        std::vector<SentMessage> answers;  // to transaction 6
    };
    // A refusal goes out as 0xF001 and names the refused id in its first bytes. A one-byte id
    // stands alone, as in 0x30 giving 30 00 00 00 00, while 0xF00A gives its high byte, a 1, then
    // its low byte: F0 01 0A 00 00. The last two ids get no answer.
    const Case cases[] = {
        {0x01, {{0xF001, 6, {0x01, 0, 0, 0, 0}}}},
        {0x0F, {{0xF001, 6, {0x0F, 0, 0, 0, 0}}}},
        {0x30, {{0xF001, 6, {0x30, 0, 0, 0, 0}}}},
        {0xF00A, {{0xF001, 6, {0xF0, 1, 0x0A, 0, 0}}}},
        {0xF002, {{0xF001, 6, {0xF0, 1, 0x02, 0, 0}}}},  // a client answers no queries
        {0xF001, {}},
        {0xF014, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.message_id);
        {
            Asking s;
            const std::uint32_t pending = s.client.send_request(&a, 1);
            // Drops the client's own request from the record, leaving just what the fed message
            // provokes.
            s.log.sent.clear();
            s.sink->feed(k.message_id, 6, {1, 2, 3});
            EXPECT_EQ(s.log.sent, k.answers);
            EXPECT_TRUE(s.client.delivered.empty());
            // The fed message carries transaction 6 while the waiting request has 1, and a refusal
            // must not use up that entry.
            EXPECT_TRUE(s.client.is_pending(pending));
        }
        // Counted after the inner scope has destroyed client and sink, so a block left behind is
        // traced to the case that took it.
        EXPECT_EQ(live_blocks_taken(), 0u);
    }
}

TEST_F(RequestClientTest, WithoutASinkNothingIsSentAndOwnedDataIsFreed) {
    {
        TestClient client(nullptr);
        // Without a sink the request still gets id 1 and a pending entry, and the client must
        // release the data it was given because no message carries it away.
        EXPECT_EQ(client.send_request(&a, 1, engine_test::HeapCopy({1, 2}), 2, true), 1u);
        EXPECT_TRUE(client.is_pending(1));
    }
    EXPECT_EQ(live_blocks_taken(), 0u);
}

}  // namespace

}  // namespace request_client_test
