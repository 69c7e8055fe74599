// The delivery port over a sink that keeps what it sends: how request 7 is
// unpacked (and refused when it is shorter than its header or the piece it
// announces), the answers' bytes, the status query; the delivery engine's
// reports, the end of its pending deliveries, and the pieces it hands to
// its import session over the inbox of a storage whose commands a test
// executor keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "delivery_engine.h"
#include "delivery_port.h"
#include "engine_contexts.h"
#include "engine_runner.h"
#include "engine_tasks.h"
#include "engine_test_support.h"
#include "message_import.h"
#include "message_storage.h"
#include "mms_pdu_samples.h"
#include "os_mem.h"
#include "request_test_sink.h"
#include "storage_commands.h"

namespace delivery_test {
namespace {

using engine_test::SentMessage;
using engine_test::SinkLog;
using engine_test::TestSink;
using Bytes = std::vector<std::uint8_t>;

// Request 7's data: the header with P, Q, R and S, twelve bytes the port
// does not read, then the data.
Bytes Piece(std::uint16_t p, std::uint32_t q, std::uint16_t r, std::uint16_t s, const Bytes& data) {
    Bytes out = {static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
                 static_cast<std::uint8_t>(q >> 24), static_cast<std::uint8_t>(q >> 16),
                 static_cast<std::uint8_t>(q >> 8), static_cast<std::uint8_t>(q),
                 static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r),
                 static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s)};
    for (int i = 0; i < 12; ++i) out.push_back(static_cast<std::uint8_t>(0xA0 + i));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

struct Delivered {
    DeliveryPortBase* port;
    const std::uint8_t* data;
    Bytes bytes;  // the P bytes at data
    std::uint16_t p;
    std::uint32_t q;
    std::uint16_t r, s;
};
// A handler that keeps the pieces and answers nothing.
class Handler : public DeliveryEngineBase {
public:
    void deliver(DeliveryPortBase* port, const std::uint8_t* data, std::uint16_t p, std::uint32_t q,
                 std::uint16_t r, std::uint16_t s) override {
        got.push_back({port, data, Bytes(data, data + p), p, q, r, s});
    }
    std::vector<Delivered> got;
};

class DeliveryPortTest : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        sink = new TestSink(log);
        port = new DeliveryPort(sink);
        port->set_handler(&handler);
    }
    void TearDown() override {
        delete port;
        EngineHeapCase::TearDown();
    }
    SinkLog log;
    TestSink* sink = nullptr;
    DeliveryPort* port = nullptr;
    Handler handler;
};

// The piece's data are read in place, 22 bytes into the request's data.
TEST_F(DeliveryPortTest, APieceReachesTheHandlerWithItsValuesAndItsData) {
    const Bytes data = Piece(0x0102, 100000, 3, 2, Pattern(0x0102));
    auto* block = engine_test::HeapCopy(data);
    port->receive(new EngineMessage(static_cast<std::uint32_t>(data.size()), block, false, 7, 9));
    ASSERT_EQ(handler.got.size(), 1u);
    const Delivered& d = handler.got[0];
    EXPECT_EQ(d.port, static_cast<DeliveryPortBase*>(port));
    EXPECT_EQ(d.data, block + 22);
    EXPECT_EQ(d.bytes, Pattern(0x0102));
    EXPECT_EQ(d.p, 0x0102);
    EXPECT_EQ(d.q, 100000u);
    EXPECT_EQ(d.r, 3);
    EXPECT_EQ(d.s, 2);
    // It waits for its answer.
    EXPECT_TRUE(log.sent.empty());
    EXPECT_TRUE(port->is_pending(9));
    engine_free(block);
}

// Only what lies inside the request is a piece: a request shorter than its
// header or than the P bytes it announces is refused, as is any id but 7;
// the status query is answered with 1 and 1.
TEST_F(DeliveryPortTest, RequestsRefusedOrDelivered) {
    const SentMessage refused7 = {kErrorResponse, 0, {7, 0, 0, 0, 0}};
    const struct {
        const char* what;
        std::uint32_t id;
        Bytes data;
        bool delivered;
        std::vector<SentMessage> sent;  // transaction ids filled in below
    } cases[] = {
        {"P bytes present", 7, Piece(16, 16, 1, 1, Pattern(16)), true, {}},
        {"one byte short of P", 7, Piece(16, 16, 1, 1, Pattern(15)), false, {refused7}},
        {"more than P", 7, Piece(16, 40, 1, 1, Pattern(17)), true, {}},
        {"header only, P 0", 7, Piece(0, 0, 1, 1, {}), true, {}},
        {"header only, P 1", 7, Piece(1, 1, 1, 1, {}), false, {refused7}},
        {"P 0xFFFF", 7, Piece(0xFFFF, 0xFFFF, 1, 1, Pattern(100)), false, {refused7}},
        {"21 bytes", 7, Bytes(21, 0), false, {refused7}},
        {"no data", 7, {}, false, {refused7}},
        {"id 5", 5, Piece(16, 16, 1, 1, Pattern(16)), false, {{kErrorResponse, 0, {5, 0, 0, 0, 0}}}},
        {"response 8", 8, {}, false, {{kErrorResponse, 0, {8, 0, 0, 0, 0}}}},
        {"status query", 0xF012, {}, false, {{0xF013, 0, {1, 1, 0, 0, 0}}}},
    };
    std::uint32_t transaction = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.sent.clear();
        handler.got.clear();
        ++transaction;
        sink->feed(c.id, transaction, c.data);
        ASSERT_EQ(handler.got.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(handler.got[0].bytes, Bytes(c.data.begin() + 22, c.data.begin() + 22 + handler.got[0].p));
            // Answered now, for the oldest pending: this one.
            port->answer_c(0);
        }
        std::vector<SentMessage> expected = c.sent;
        for (SentMessage& m : expected) m.transaction_id = transaction;
        if (c.delivered) expected = {{DELIVERY_ANSWER_C, transaction, {0, 0, 0, 0, 0, 0}}};
        EXPECT_EQ(log.sent, expected);
        EXPECT_EQ(port->pending_count(), 0u);
    }
}

// Without a handler a piece has nobody to go to: refused.
TEST_F(DeliveryPortTest, WithoutAHandlerAPieceIsRefused) {
    port->set_handler(nullptr);
    sink->feed(7, 3, Piece(4, 4, 1, 1, Pattern(4)));
    EXPECT_EQ(log.sent, (std::vector<SentMessage>{{kErrorResponse, 3, {7, 0, 0, 0, 0}}}));
}

// A refusal answers the request refused, not an older one still waiting.
TEST_F(DeliveryPortTest, ARefusalAnswersItsOwnRequest) {
    sink->feed(7, 1, Piece(4, 8, 2, 1, Pattern(4)));
    sink->feed(7, 2, Piece(9, 8, 2, 2, Pattern(4)));
    EXPECT_EQ(log.sent, (std::vector<SentMessage>{{kErrorResponse, 2, {7, 0, 0, 0, 0}}}));
    EXPECT_TRUE(port->is_pending(1));
}

// Each answer for the oldest pending request, in its bytes; the data an
// answer is given are copied and freed.
TEST_F(DeliveryPortTest, TheAnswers) {
    for (std::uint32_t t = 1; t <= 9; ++t) sink->feed(7, t, Piece(0, 0, 1, 1, {}));
    ASSERT_EQ(handler.got.size(), 9u);
    port->answer_a(0x11223344);
    port->answer_b(2);
    port->answer_data(1, 0, nullptr);
    port->answer_data(0x01020304, 3, engine_test::HeapCopy({9, 8, 7}));
    port->answer_value(0x0A0B0C0D);
    port->answer_block(0, nullptr);
    port->answer_block(2, engine_test::HeapCopy({5, 6}));
    port->answer_c(0x00010203);
    port->import_result(IMPORT_STORED);
    const std::vector<SentMessage> expected = {
        {0x84, 1, {0x44, 0x33, 0x22, 0x11}},
        {0x82, 2, {2, 0, 0, 0}},
        {2, 3, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {2, 4, {0, 0, 1, 2, 3, 4, 0, 0, 0, 3, 9, 8, 7}},
        {4, 5, {0, 0, 0x0A, 0x0B, 0x0C, 0x0D}},
        {4, 6, {0, 0, 0, 0, 0, 0}},
        {4, 7, {0, 0, 0, 0, 0, 2, 5, 6}},
        {8, 8, {0, 0, 0, 1, 2, 3}},
        {8, 9, {0, 0, 0, 0, 0, 1}},
    };
    EXPECT_EQ(log.sent, expected);
    // With nothing pending an answer goes out with transaction 0.
    port->answer_value(1);
    EXPECT_EQ(log.sent.back(), (SentMessage{4, 0, {0, 0, 0, 0, 0, 1}}));
}

// ---- The engine ----

// Keeps the commands it is given, runs none.
class KeepingExecutor : public StorageCommandExecutor {
public:
    ~KeepingExecutor() override {
        for (StorageCommand* c : commands) delete c;
    }
    int execute(StorageReplyTarget*, StorageCommand* command) override {
        commands.push_back(command);
        return 0;
    }
    std::vector<StorageCommand*> commands;
};

struct Waiter : DeliveryWaiter {
    void deliveries_ended(std::uint32_t flag) override { told.push_back(flag); }
    std::vector<std::uint32_t> told;
};

class DeliveryEngineTest : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        // The phone's memory for the importer's and the codec's blocks.
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        sink = new TestSink(log);
        engine = delivery_engine_new(sink, engine_delivery_storage_lookup());
        ASSERT_NE(engine, nullptr);
        port = engine->port_owner()->port();
    }
    void TearDown() override {
        delete engine;
        EXPECT_TRUE(log.deleted);
        delete storage_context;
        EXPECT_EQ(engine_globals().storage_context, nullptr);
        EngineHeapCase::TearDown();
    }
    // A storage engine context whose message storage hands its commands to
    // a keeping executor.
    KeepingExecutor* UseStorage() {
        storage_context = new StorageEngineContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto* storage = new MessageStorage;
        auto* executor = new KeepingExecutor;
        MessageStorage_Init(storage, executor);
        storage_context->set_message_storage(storage);
        engine_globals().storage_context = storage_context;
        return executor;
    }
    // The import results answered, in order.
    std::vector<std::uint8_t> Codes() const {
        std::vector<std::uint8_t> codes;
        for (const SentMessage& m : log.sent) {
            EXPECT_EQ(m.message_id, DELIVERY_ANSWER_C);
            if (m.data.size() == 6) codes.push_back(m.data[5]);
        }
        return codes;
    }
    SinkLog log;
    TestSink* sink = nullptr;
    DeliveryEngine* engine = nullptr;
    DeliveryPort* port = nullptr;
    StorageEngineContext* storage_context = nullptr;
};

TEST_F(DeliveryEngineTest, IsThePortsHandlerAndTheServersStarter) {
    EXPECT_EQ(port->handler(), engine);
    EngineStarter* starter = engine;
    starter->activated();
    EXPECT_EQ(engine->importer(), nullptr);
    EXPECT_EQ(engine->pending_count(), 0u);
}

TEST_F(DeliveryEngineTest, TheReportsAnswerThePort) {
    // Nothing pending: transaction 0; the buffer of report value freed.
    engine->report_b(port, 0);
    engine->report_data(port);
    engine->report_value(port, 0, engine_test::HeapCopy({1, 2, 3}));
    engine->report_block(port);
    const std::vector<SentMessage> expected = {
        {0x82, 0, {2, 0, 0, 0}},
        {2, 0, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {4, 0, {0, 0, 0, 0, 0, 1}},
        {4, 0, {0, 0, 0, 0, 0, 0}},
    };
    EXPECT_EQ(log.sent, expected);
}

// Import done counts the pending deliveries down, answering A(0) each
// time; the last one clears the waiting flag and tells the waiting objects
// 1. The end of the listing (flag 0) ends every pending delivery and tells
// the waiting objects 0; another flag does nothing.
TEST_F(DeliveryEngineTest, PendingDeliveriesAndTheObjectsWaitingForTheirEnd) {
    Waiter first, second;
    engine->import_done(port);
    EXPECT_TRUE(log.sent.empty());

    engine->add_pending();
    engine->add_pending();
    engine->set_waiting_flag(1);
    engine->add_waiter(&first);
    engine->add_waiter(&second);
    engine->import_done(port);
    EXPECT_EQ(engine->pending_count(), 1u);
    EXPECT_TRUE(first.told.empty());
    engine->import_done(port);
    EXPECT_EQ(engine->pending_count(), 0u);
    EXPECT_EQ(engine->waiting_flag(), 0u);
    EXPECT_EQ(first.told, std::vector<std::uint32_t>{1});
    EXPECT_EQ(second.told, std::vector<std::uint32_t>{1});
    EXPECT_EQ(engine->waiting_count(), 0u);
    EXPECT_EQ(log.sent, (std::vector<SentMessage>{{0x84, 0, {0, 0, 0, 0}}, {0x84, 0, {0, 0, 0, 0}}}));

    // Without the flag the waiting objects stay.
    engine->add_pending();
    engine->add_waiter(&first);
    engine->import_done(port);
    EXPECT_EQ(first.told, std::vector<std::uint32_t>{1});
    EXPECT_EQ(engine->waiting_count(), 1u);

    engine->add_pending();
    StorageListingObserver* completion = engine;
    EXPECT_EQ(completion->event1(1), 0);
    EXPECT_EQ(engine->pending_count(), 1u);
    EXPECT_EQ(completion->event1(0), 0);
    EXPECT_EQ(engine->pending_count(), 0u);
    EXPECT_EQ(first.told, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(engine->waiting_count(), 0u);
}

// Without a storage engine there is no inbox: the piece is answered as a
// failed store and no importer is made.
TEST_F(DeliveryEngineTest, WithoutAStorageAPieceFailsAsAStore) {
    sink->feed(7, 5, Piece(4, 4, 1, 1, Pattern(4)));
    EXPECT_EQ(log.sent, (std::vector<SentMessage>{{8, 5, {0, 0, 0, 0, 0, IMPORT_STORE_FAILED}}}));
    EXPECT_EQ(engine->importer(), nullptr);
}

// The pieces go to one importer over the inbox, made on the first, which
// answers each through the port: the piece of the edge case (100000
// bytes, piece 2 of 3) is not the one expected; a message of two pieces
// whose second disagrees with the first; one whose collected bytes are no
// PDU; a valid PDU in two pieces, whose store goes to the storage and is
// answered when it ends.
TEST_F(DeliveryEngineTest, PiecesGoToTheInboxImporter) {
    KeepingExecutor* executor = UseStorage();
    sink->feed(7, 1, Piece(0x0102, 100000, 3, 2, Pattern(0x0102)));
    ASSERT_NE(engine->importer(), nullptr);
    MessageImportSession* importer = engine->importer();
    EXPECT_EQ(importer->folder()->folder_id(), 2u);
    EXPECT_EQ(Codes(), std::vector<std::uint8_t>{IMPORT_WRONG_PIECE});

    log.sent.clear();
    sink->feed(7, 2, Piece(10, 20, 2, 1, Pattern(10)));
    sink->feed(7, 3, Piece(10, 21, 2, 2, Pattern(10)));
    sink->feed(7, 4, Piece(10, 20, 2, 1, Pattern(10)));
    sink->feed(7, 5, Piece(10, 20, 3, 2, Pattern(10)));
    sink->feed(7, 6, Piece(10, 20, 2, 1, Pattern(10)));
    sink->feed(7, 7, Piece(10, 20, 2, 2, Pattern(10)));
    sink->feed(7, 8, Piece(1, 46081, 2, 1, Pattern(1)));
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{IMPORT_PIECE_ACCEPTED, IMPORT_OTHER_TOTAL, IMPORT_PIECE_ACCEPTED,
                                                  IMPORT_OTHER_COUNT, IMPORT_PIECE_ACCEPTED, IMPORT_NOT_A_PDU,
                                                  IMPORT_TOO_LONG}));
    EXPECT_EQ(engine->importer(), importer);
    EXPECT_TRUE(executor->commands.empty());

    std::unique_ptr<MmsMessage> message(mms_samples::RetrieveConf(true, 1, 40));
    const mms_samples::Encoded pdu = mms_samples::Encode(*message, false);
    ASSERT_EQ(pdu.result, MMS_OK);
    const auto total = static_cast<std::uint32_t>(pdu.octets.size());
    const std::uint16_t half = static_cast<std::uint16_t>(total / 2);
    log.sent.clear();
    sink->feed(7, 9, Piece(half, total, 2, 1, Bytes(pdu.octets.begin(), pdu.octets.begin() + half)));
    sink->feed(7, 10, Piece(static_cast<std::uint16_t>(total - half), total, 2, 2,
                            Bytes(pdu.octets.begin() + half, pdu.octets.end())));
    EXPECT_EQ(Codes(), std::vector<std::uint8_t>{IMPORT_PIECE_ACCEPTED});
    EXPECT_EQ(executor->commands.size(), 1u);
    EXPECT_TRUE(importer->storing());
    EXPECT_TRUE(port->is_pending(10));
}

}  // namespace

}  // namespace delivery_test
