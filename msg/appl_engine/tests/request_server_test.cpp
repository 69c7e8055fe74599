// The request server: answers in arrival order, the common queries, the
// refusals, and the request objects that answer one borrowed request.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine_test_support.h"
#include "request_server.h"
#include "request_test_sink.h"

namespace request_server_test {
namespace {

using engine_test::SentMessage;
using engine_test::SinkLog;
using engine_test::TestSink;

// Feeds messages to a request server through a fake sink and compares what the server sends back.
// A message classed as a request waits in the server until answer is called, and answers take the
// waiting transactions in arrival order; common queries and refusals are answered within the feed
// itself and leave that queue untouched. TestServer can also lend the request in hand to a second
// server object, which shares the sink, answers once and deletes itself. As the first server owns
// the sink, it has to outlive such an object, and the log has to outlive the server.
class RequestServerTest : public engine_test::EngineHeapCase {};

struct Handled {
    std::uint8_t message_id;
    std::vector<std::uint8_t> data;
    bool operator==(const Handled&) const = default;
};

// Ids 0x10 to 0x1F are requests, 0x20 a response, 0x30 an indication; the
// handler keeps the requests unanswered unless told to answer at once with
// id + 1.
class TestServer : public RequestServer {
public:
    explicit TestServer(MessageSink* sink) : RequestServer(sink) {}
    // Builds a request object from a live server: the base constructor takes over a waiting
    // request of other, if there is one, and uses its sink without owning it. The counter belongs
    // to the test because the object is gone by the time it is checked.
    TestServer(TestServer& other, int& deletions) : RequestServer(other), deletions_(&deletions) {}
    ~TestServer() override {
        if (deletions_) ++*deletions_;
    }

    std::vector<Handled> handled;
    bool answer_at_once = false;
    // Made in the handler for the request just received, when set.
    TestServer** borrow_into = nullptr;
    // Must be set whenever borrow_into is, since the handler dereferences it without a check.
    int* borrow_deletions = nullptr;
    // Other values than the base class's, when set.
    bool own_values = false;
    std::uint32_t info_count = 0;
    std::vector<std::uint8_t> info_data;
    // Pairs a null pointer with a nonzero count, to see how the server fills the bytes it has
    // announced.
    bool info_data_null = false;

protected:
    int classify(std::uint32_t message_id, std::uint32_t, const PayloadBuffer*) override {
        if (message_id >= 0x10 && message_id <= 0x1F) return kRequest;
        if (message_id == 0x20) return kResponse;
        if (message_id == 0x30) return kIndication;
        return 255;
    }
    void handle_request(std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length) override {
        handled.push_back({message_id, std::vector<std::uint8_t>(data, data + length)});
        // Lending has to happen inside the handler, while the request just received is the newest
        // one waiting. Nobody here deletes the new object; its own answer does.
        if (borrow_into) *borrow_into = new TestServer(*this, *borrow_deletions);
        // The answer goes to the oldest waiting request, which need not be the one being handled.
        if (answer_at_once) answer(message_id + 1u);
    }
    void status_info(std::uint8_t& a, std::uint8_t& b) override {
        if (!own_values) return RequestServer::status_info(a, b);
        a = 1;
        b = 1;
    }
    void server_info(std::uint8_t& i0, std::uint8_t& i1, std::uint8_t& i2, std::uint8_t& i3, std::uint8_t& f0,
                     std::uint8_t& f1, std::uint32_t& count, const std::uint8_t*& data) override {
        if (!own_values) return RequestServer::server_info(i0, i1, i2, i3, f0, f1, count, data);
        i0 = 0xA0;
        i1 = 0xA1;
        i2 = 0xA2;
        i3 = 0xA3;
        f0 = 0;
        f1 = 2;
        count = info_count;
        // Points into this object's own vector, so the bytes stay valid after the call for as long
        // as the test leaves info_data alone.
        data = info_data_null ? nullptr : info_data.data();
    }

private:
    int* deletions_ = nullptr;
};

// Destruction runs upwards: the server goes first and deletes the sink, whose destructor still
// writes to the log, so the log has to be declared first.
struct Served {
    SinkLog log;
    TestSink* sink = new TestSink(log);
    TestServer server{sink};
};

TEST_F(RequestServerTest, TheServerTakesTheSinkAndAttachesItself) {
    SinkLog log;
    {
        auto* sink = new TestSink(log);
        TestServer server(sink);
        EXPECT_EQ(sink->receiver(), &server);
        EXPECT_EQ(log.attaches, 1);
        EXPECT_FALSE(server.borrowed());
        EXPECT_FALSE(log.deleted);
    }
    EXPECT_TRUE(log.deleted);
}

TEST_F(RequestServerTest, CommonQueriesAndRefusalsAnswerTheirTransaction) {
    struct Case {
        std::uint32_t message_id;
        std::vector<SentMessage> answers;  // the transaction id is 9
    };
    // The 0xF003 answer holds the six base values 0 0 0 0 1 1 and a data count of 0. In a refusal
    // the second byte tells the two id widths apart: 0xFF gives FF 00 00 00 00, whereas 0x100
    // gives 01 01 00 00 00. Responses and indications are refused like unknown ids, as this server
    // takes requests alone.
    const Case cases[] = {
        {0xF002, {{0xF003, 9, {0, 0, 0, 0, 1, 1, 0}}}},
        {0xF012, {{0xF013, 9, {0, 0, 0, 0, 0}}}},
        {0xF00A, {{0xF001, 9, {0xF0, 1, 0x0A, 0, 0}}}},
        {0x33, {{0xF001, 9, {0x33, 0, 0, 0, 0}}}},
        {0xFF, {{0xF001, 9, {0xFF, 0, 0, 0, 0}}}},   // the largest one-byte id
        {0x100, {{0xF001, 9, {0x01, 1, 0x00, 0, 0}}}},  // the smallest two-byte id
        {0x20, {{0xF001, 9, {0x20, 0, 0, 0, 0}}}},   // a response is no request
        {0x30, {{0xF001, 9, {0x30, 0, 0, 0, 0}}}},   // nor an indication
        {0xF003, {{0xF001, 9, {0xF0, 1, 0x03, 0, 0}}}},
        {0xF013, {{0xF001, 9, {0xF0, 1, 0x13, 0, 0}}}},
        {0xF001, {}},  // responses themselves: nobody answers them
        {0xF014, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message_id);
        {
            Served s;
            EXPECT_EQ(s.sink->feed(c.message_id, 9, {1, 2, 3}), 0);
            EXPECT_EQ(s.log.sent, c.answers);
            EXPECT_TRUE(s.server.handled.empty());
            EXPECT_EQ(s.server.pending_count(), 0u);  // answered or dropped, never left waiting
        }
        EXPECT_EQ(live_blocks_taken(), 0u);
    }
}

TEST_F(RequestServerTest, ADerivedServersOwnStatusAndInformation) {
    // Longer than the 128 bytes the server sends at most, so the capped cases read within the
    // vector. Starting the values at 1 keeps real data distinct from the zeros expected for a null
    // pointer.
    std::vector<std::uint8_t> bytes(200);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    struct Case {
        std::uint32_t count;
        bool null_data;
        std::uint32_t sent_count;
    };
    // Counts above 128 are cut to 128, and the extreme 0xFFFFFFFF shows that the cap comes before
    // any use of the count as a length. Null data with a count of 4 keeps the count and sends four
    // zero bytes.
    const Case cases[] = {
        {0, false, 0}, {3, false, 3}, {128, false, 128}, {129, false, 128}, {0xFFFFFFFF, false, 128}, {4, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Served s;
        s.server.own_values = true;
        s.server.info_count = c.count;
        s.server.info_data = bytes;
        s.server.info_data_null = c.null_data;
        s.sink->feed(0xF002, 3);
        // Six values, then the count byte, then the data. A count of 3 gives A0 A1 A2 A3 00 02 03
        // 01 02 03.
        std::vector<std::uint8_t> expected = {0xA0, 0xA1, 0xA2, 0xA3, 0, 2, static_cast<std::uint8_t>(c.sent_count)};
        for (std::uint32_t i = 0; i < c.sent_count; ++i) expected.push_back(c.null_data ? 0 : bytes[i]);
        ASSERT_EQ(s.log.sent.size(), 1u);
        EXPECT_EQ(s.log.sent[0], (SentMessage{0xF003, 3, expected}));
    }
    Served s;
    s.server.own_values = true;
    s.sink->feed(0xF012, 4);
    // The two overridden status values lead the payload, and three zero bytes follow them.
    EXPECT_EQ(s.log.sent, (std::vector<SentMessage>{{0xF013, 4, {1, 1, 0, 0, 0}}}));
}

TEST_F(RequestServerTest, ARequestReachesTheHandlerWithItsIdByteAndData) {
    Served s;
    s.sink->feed(0x11, 1, {7, 8, 9});
    s.sink->feed(0x12, 2);
    EXPECT_EQ(s.server.handled, (std::vector<Handled>{{0x11, {7, 8, 9}}, {0x12, {}}}));
    EXPECT_TRUE(s.log.sent.empty());
    // Handling a request does not answer it: both stay waiting, and nothing is sent until answer
    // is called.
    EXPECT_EQ(s.server.pending_count(), 2u);
    EXPECT_TRUE(s.server.is_pending(1));
    EXPECT_TRUE(s.server.is_pending(2));
}

TEST_F(RequestServerTest, AnswersGoToTheRequestsInArrivalOrder) {
    Served s;
    s.sink->feed(0x10, 7);
    s.sink->feed(0x11, 3);
    s.sink->feed(0x12, 5);
    // Ids 7, 3 and 5 are out of numerical order on purpose, so the expected result proves that
    // answers follow arrival and not the size of the id.
    s.server.answer(0x21, engine_test::HeapCopy({1}), 1, true);
    s.server.answer(0x22);
    s.server.answer(0x23);
    // Nothing pending: transaction 0.
    s.server.answer(0x24);
    EXPECT_EQ(s.log.sent, (std::vector<SentMessage>{{0x21, 7, {1}}, {0x22, 3, {}}, {0x23, 5, {}}, {0x24, 0, {}}}));

    // The first answer carries the first transaction even when the second
    // request's handler answers.
    Served t;
    t.sink->feed(0x10, 1);
    t.server.answer_at_once = true;
    // The handler answers 0x14 at once with 0x15, but request 1 has waited longer and so receives
    // it. Request 2 is then left for the 0x11 sent below.
    t.sink->feed(0x14, 2);
    t.server.answer(0x11);
    EXPECT_EQ(t.log.sent, (std::vector<SentMessage>{{0x15, 1, {}}, {0x11, 2, {}}}));
}

TEST_F(RequestServerTest, TheServersOwnAnswersLeaveWaitingRequestsTheirTransactions) {
    struct Case {
        std::uint32_t message_id;
        std::vector<SentMessage> answers;  // to the message of transaction 8
    };
    const Case cases[] = {
        {0xF002, {{0xF003, 8, {0, 0, 0, 0, 1, 1, 0}}}},
        {0xF012, {{0xF013, 8, {0, 0, 0, 0, 0}}}},
        {0x44, {{0xF001, 8, {0x44, 0, 0, 0, 0}}}},
        {0xF001, {}},
        {0xF014, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message_id);
        {
            Served s;
            // Two requests wait, with ids 6 and 7, before the message of transaction 8 comes in.
            // If the server's own reply went through the waiting queue, it would carry 6 and every
            // later answer would be off by one request.
            s.sink->feed(0x10, 6);
            s.sink->feed(0x11, 7);
            s.sink->feed(c.message_id, 8);
            EXPECT_EQ(s.log.sent, c.answers);
            EXPECT_EQ(s.server.pending_count(), 2u);
            // Both requests can still be answered, in order, with their own ids, even where the
            // message in between was dropped without a reply.
            s.server.answer(0x20);
            s.server.answer(0x21);
            std::vector<SentMessage> all = c.answers;
            all.push_back({0x20, 6, {}});
            all.push_back({0x21, 7, {}});
            EXPECT_EQ(s.log.sent, all);
        }
        EXPECT_EQ(live_blocks_taken(), 0u);
    }
}

TEST_F(RequestServerTest, IndicationsGoWithTransactionZero) {
    Served s;
    s.sink->feed(0x10, 4);
    // Request 4 is waiting at this point, yet the indication goes out with 0 and leaves that
    // request in place.
    s.server.send_indication(0x30, engine_test::HeapCopy({5, 6}), 2, true);
    std::uint8_t lent[1] = {9};
    s.server.send_indication(0x31, lent, 1, false);
    EXPECT_EQ(s.log.sent, (std::vector<SentMessage>{{0x30, 0, {5, 6}}, {0x31, 0, {9}}}));
    EXPECT_EQ(s.server.pending_count(), 1u);  // an indication answers nothing
    EXPECT_EQ(lent[0], 9);
}

TEST_F(RequestServerTest, ARequestObjectAnswersTheBorrowedRequestOnceAndIsGone) {
    Served s;
    int deletions = 0;
    TestServer* request = nullptr;
    s.sink->feed(0x10, 21);
    s.server.borrow_into = &request;
    s.server.borrow_deletions = &deletions;
    s.sink->feed(0x11, 22);  // its handler lends it to a request object
    // Cleared so that a later request is not lent as well.
    s.server.borrow_into = nullptr;
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->borrowed());
    EXPECT_EQ(request->sink(), s.sink);
    EXPECT_EQ(request->pending_count(), 1u);
    EXPECT_TRUE(request->is_pending(22));
    // Lending moves the entry: 22 now waits in the request object alone, and 21 remains with the
    // server.
    EXPECT_EQ(s.server.pending_count(), 1u);
    EXPECT_FALSE(s.server.is_pending(22));
    EXPECT_EQ(s.sink->receiver(), &s.server);  // the sink stays attached to its server
    EXPECT_EQ(s.log.attaches, 1);

    // The object deletes itself in this call, so request must not be touched afterwards; the
    // outside counter is the evidence. The sink survives because the object only borrowed it.
    request->answer(0x12, engine_test::HeapCopy({4, 4}), 2, true);
    EXPECT_EQ(deletions, 1);  // gone, the sink with its owner
    EXPECT_FALSE(s.log.deleted);
    // The first server goes on with its own request.
    s.server.answer(0x11);
    EXPECT_EQ(s.log.sent, (std::vector<SentMessage>{{0x12, 22, {4, 4}}, {0x11, 21, {}}}));
    EXPECT_EQ(s.server.pending_count(), 0u);
}

TEST_F(RequestServerTest, ARequestObjectOfAServerWithNothingPendingAnswersTransactionZero) {
    Served s;
    int deletions = 0;
    // Has to come from new, because answer deletes the object; one on the stack would be destroyed
    // twice.
    auto* request = new TestServer(s.server, deletions);
    EXPECT_EQ(request->pending_count(), 0u);
    request->answer(0x13);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(s.log.sent, (std::vector<SentMessage>{{0x13, 0, {}}}));
}

TEST_F(RequestServerTest, PendingRequestsAndTheSinkGoWithTheServer) {
    SinkLog log;
    {
        auto* sink = new TestSink(log);
        TestServer server(sink);
        // Transaction ids start at 0 here, so 0 is also a valid id for a waiting request.
        // Destroying the server with fifty of them waiting frees them without sending a word, as
        // the empty log shows.
        for (std::uint32_t i = 0; i < 50; ++i) sink->feed(0x10, i, {1, 2});
        EXPECT_EQ(server.pending_count(), 50u);
    }
    EXPECT_TRUE(log.deleted);
    EXPECT_TRUE(log.sent.empty());
}

TEST_F(RequestServerTest, WithoutASinkNothingIsSentAndOwnedDataIsFreed) {
    TestServer server(nullptr);
    server.send_indication(0x30, engine_test::HeapCopy({1, 2}), 2, true);
    server.answer(0x11, engine_test::HeapCopy({3}), 1, true);
    // Checked while the server is still alive, so the two calls must have freed the blocks
    // themselves and not left them to the destructor.
    EXPECT_EQ(live_blocks_taken(), 0u);
}

TEST_F(RequestServerTest, TheErrorPayload) {
    struct Case {
        std::uint32_t id;
        std::vector<std::uint8_t> bytes;
    };
    // The width of the id decides the layout: up to 0xFF it fills the first byte and the second is
    // 0; from 0x100 on the bytes are high, 1, low. Thus 0xF0FF becomes F0 01 FF 00 00.
    const Case cases[] = {
        {0x00, {0, 0, 0, 0, 0}},
        {0xFF, {0xFF, 0, 0, 0, 0}},
        {0x100, {1, 1, 0, 0, 0}},
        {0xF0FF, {0xF0, 1, 0xFF, 0, 0}},
    };
    for (const Case& c : cases) {
        std::uint8_t* p = request_error_payload_new(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(p, p + kErrorPayloadLength), c.bytes) << std::hex << c.id;
        // The payload is an engine heap block that belongs to the caller, so it goes back through
        // engine_free.
        engine_free(p);
    }
}

}  // namespace

}  // namespace request_server_test
