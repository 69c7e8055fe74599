// The network status client: the registration, service and signal values
// from the network server's responses and indications, the observers told
// at once or after the client's own request, the requesters answered, the
// country and network codes, and the server's malformed messages logged
// and dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "engine_trace.h"
#include "network_status_client.h"
#include "network_status_fuzz_entry.h"
#include "request_test_sink.h"

namespace network_status_client_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using engine_test::SentMessage;
using engine_test::SinkLog;
using engine_test::TestSink;

// A file-level global because the trace hook is a lambda without captures, which could not reach a
// fixture member.
std::vector<std::string> g_trace;

// Writes each callback down as one line of text, such as "status changed 1 4", so a single vector
// comparison checks which callbacks came, in what order and with what values.
struct Heard : NetworkStatusObserver {
    std::vector<std::string> calls;
    void status_changed(std::uint32_t r, std::uint32_t s) override { note("status changed", r, s); }
    void status_answer(std::uint32_t r, std::uint32_t s) override { note("status answer", r, s); }
    void signal_changed(std::uint8_t a, std::uint8_t b) override { note("signal changed", a, b); }
    void signal_answer(std::uint8_t a, std::uint8_t b) override { note("signal answer", a, b); }
    void operator_answer(std::uint32_t c, std::uint32_t n) override { note("operator answer", c, n); }
    // The signal values arrive as bytes and widen to 32 bits here, so to_string prints them as
    // numbers: 0x31 becomes "49".
    void note(const char* what, std::uint32_t x, std::uint32_t y) {
        calls.push_back(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y));
    }
};

// A sub-block: id, its length, the contents (from byte 2).
Bytes Block(std::uint8_t id, Bytes contents) {
    // The length byte counts the id and itself as well as the contents: Block(4, {0x31, 0x05})
    // gives 4, 4, 0x31, 0x05. Contents of more than 253 bytes would wrap it.
    Bytes b{id, static_cast<std::uint8_t>(contents.size() + 2)};
    b.insert(b.end(), contents.begin(), contents.end());
    return b;
}

// A status or signal message: status byte, sub-block count, the blocks.
Bytes Blocks(std::uint8_t status, std::vector<Bytes> blocks) {
    // The count always matches the blocks given, so messages with a wrong count are spelled out
    // byte by byte in the malformed cases instead.
    Bytes b{status, static_cast<std::uint8_t>(blocks.size())};
    for (const Bytes& block : blocks) b.insert(b.end(), block.begin(), block.end());
    return b;
}

// Response 41: status, four bytes, the count at byte 5, blocks from 6.
Bytes OperatorResponse(std::uint8_t status, std::vector<Bytes> blocks) {
    Bytes b{status, 0, 0, 0, 0, static_cast<std::uint8_t>(blocks.size())};
    for (const Bytes& block : blocks) b.insert(b.end(), block.begin(), block.end());
    return b;
}

// A cell sub-block whose byte 16 is given.
Bytes Cell(std::uint8_t byte16) {
    // Contents start at byte 2 of the block, so 14 zeros fill bytes 2 to 15 and the next one
    // pushed lands at byte 16. The whole block is 17 bytes long.
    Bytes contents(14, 0);  // bytes 2 to 15
    contents.push_back(byte16);
    return Block(NetworkStatusClient::kCellBlock, contents);
}

// Tests that follow one client through several messages call Make(). The table tests build a fresh
// client for every row, so that no row starts with values left by the one before.
class NetworkStatusClientTest : public engine_test::EngineHeapCase {
protected:
    void TearDown() override {
        // The client is deleted while the log its sink writes to is still alive, and before the
        // base class's own TearDown. It is null, and the delete harmless, in tests that never call
        // Make().
        delete client;
        // Clears the hook even when a failed ASSERT left a test before it could do so; otherwise
        // later tests would go on filling g_trace.
        engine_trace_hook_set(nullptr);
        g_trace.clear();
        EngineHeapCase::TearDown();
    }
    // The constructor already sends a request, so after this the log holds one message, with
    // transaction id 1.
    void Make() {
        sink = new TestSink(log);
        client = new NetworkStatusClient(sink);
    }
    // The transaction id of the latest request sent.
    std::uint32_t Latest() const { return log.sent.empty() ? 0 : log.sent.back().transaction_id; }
    // Answers the latest request only, so call it before another request goes out. Indications
    // answer nothing and are fed to the sink directly with transaction 0.
    void Respond(std::uint8_t id, const Bytes& data) { sink->feed(id, Latest(), data); }
    static void WatchTrace() {
        engine_trace_hook_set([](const char*, const char* text) { g_trace.emplace_back(text); });
    }

    SinkLog log;
    TestSink* sink = nullptr;
    NetworkStatusClient* client = nullptr;
};

TEST_F(NetworkStatusClientTest, ItAsksForTheStatusAtOnceAndStartsWithNothingKnown) {
    Make();
    // The fields are message id, transaction id and data: request 0 under transaction 1, without
    // data.
    EXPECT_EQ(log.sent, (std::vector<SentMessage>{{0, 1, {}}}));
    // 4 is the starting value of both; the two valid flags tell a value still unknown from a 4
    // that the server's message led to.
    EXPECT_EQ(client->registration(), 4u);
    EXPECT_EQ(client->service(), 4u);
    EXPECT_FALSE(client->status_valid());
    EXPECT_FALSE(client->signal_valid());
}

TEST_F(NetworkStatusClientTest, StatusSubBlocksGiveTheRegistrationAndServiceValues) {
    // Block 0 carries the registration state: 0 gives 1, 1 and 2 give 2, 7 gives 3. State 9 gives
    // 4 and also resets the service, which is why its row puts block 24 first: the service 1 from
    // that block must be gone afterwards. The service otherwise comes from block 24 (1) or a cell
    // block: 3 with byte 16 of 1, 2 when that byte is 0 or missing.
    struct Case {
        const char* what;
        std::vector<Bytes> blocks;
        std::uint32_t registration, service;
    } cases[] = {
        {"registered home", {Block(0, {0})}, 1, 4},
        {"searching (1)", {Block(0, {1})}, 2, 4},
        {"searching (2)", {Block(0, {2})}, 2, 4},
        {"limited (7)", {Block(0, {7})}, 3, 4},
        {"9: both to 4", {Block(24, {}), Block(0, {9})}, 4, 4},
        {"cell without byte 16 set", {Block(0, {0}), Cell(0)}, 1, 2},
        {"cell with byte 16 of 1", {Block(0, {0}), Cell(1)}, 1, 3},
        {"cell too short for byte 16", {Block(0, {0}), Block(9, {1, 1})}, 1, 2},
        {"packet service", {Block(0, {0}), Block(24, {})}, 1, 1},
        {"unknown block skipped", {Block(5, {0, 0, 0}), Block(0, {7})}, 3, 4},
    };
    for (const Case& c : cases) {
        // Declared before the client, so it is destroyed after it and the sink never writes to a
        // dead log.
        SinkLog local;
        auto* s = new TestSink(local);
        NetworkStatusClient fresh(s);
        Heard observer;
        fresh.add_status_observer(&observer);  // not yet valid: a second request
        ASSERT_EQ(local.sent.size(), 2u) << c.what;
        // Answers the second request; the constructor's first one stays open. The observer hears
        // "status changed" and not "status answer", because no requester was named in a query.
        s->feed(1, local.sent.back().transaction_id, Blocks(0, c.blocks));
        EXPECT_EQ(fresh.registration(), c.registration) << c.what;
        EXPECT_EQ(fresh.service(), c.service) << c.what;
        EXPECT_TRUE(fresh.status_valid()) << c.what;
        EXPECT_EQ(observer.calls, (std::vector<std::string>{"status changed " + std::to_string(c.registration) +
                                                            " " + std::to_string(c.service)}))
            << c.what;
    }
}

TEST_F(NetworkStatusClientTest, AnObserverAddedAfterTheFirstResponseIsToldAtOnceWithoutARequest) {
    Make();
    // State 0 and block 24 make both values 1, and this first good response makes the status
    // valid.
    Respond(1, Blocks(0, {Block(0, {0}), Block(24, {})}));
    Heard late;
    client->add_status_observer(&late);
    EXPECT_EQ(late.calls, (std::vector<std::string>{"status changed 1 1"}));
    EXPECT_EQ(log.sent.size(), 1u) << "no request";
    // Indication 2 reaches it; after removal no longer.
    sink->feed(2, 0, Blocks(0, {Block(0, {7})}));
    // The indication before this held only block 0 with state 7, so the registration went to 3 and
    // the service kept its 1. The next one moves the registration to 2, which the removed observer
    // must not hear.
    client->remove_status_observer(&late);
    sink->feed(2, 0, Blocks(0, {Block(0, {1})}));
    EXPECT_EQ(late.calls, (std::vector<std::string>{"status changed 1 1", "status changed 3 1"}));
    EXPECT_EQ(client->registration(), 2u) << "the values follow the indication without observers";
}

TEST_F(NetworkStatusClientTest, ARequesterGetsItsAnswerAndTheObserversHearNothing) {
    Make();
    Respond(1, Blocks(0, {Block(0, {0})}));
    Heard observer, asking;
    client->add_status_observer(&observer);
    client->query_status(&asking);
    // Transaction 2, since the constructor's request took 1.
    EXPECT_EQ(log.sent.back(), (SentMessage{0, 2, {}}));
    Respond(1, Blocks(0, {Block(0, {1})}));
    EXPECT_EQ(asking.calls, (std::vector<std::string>{"status answer 2 4"}));
    // The registration went from 1 to 2 with this answer, yet the observer still has only the call
    // it got when it was added.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"status changed 1 4"}));
    // A failed response leaves the values; the requester hears the old ones.
    client->query_status(&asking);
    // Status byte 3 marks a failure, so the block's state 7, which would give registration 3, is
    // not taken.
    Respond(1, Blocks(3, {Block(0, {7})}));
    EXPECT_EQ(asking.calls.back(), "status answer 2 4");
}

TEST_F(NetworkStatusClientTest, SignalValuesComeFromResponse12AndIndication30) {
    Make();
    Respond(1, Blocks(0, {Block(0, {0}), Block(24, {})}));  // service 1
    Heard observer, asking;
    client->add_signal_observer(&observer);
    // The first data byte follows the service value: 1 here with service 1, and 0 further down
    // once the service is 2.
    EXPECT_EQ(log.sent.back(), (SentMessage{11, 2, {1, 2, 0, 0, 0, 0, 0, 0}}));
    // Block 7 is passed over and block 4 supplies both values, 0x31 and 0x05, heard as 49 and 5.
    Respond(12, Blocks(0, {Block(7, {9, 9}), Block(4, {0x31, 0x05})}));
    EXPECT_TRUE(client->signal_valid());
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"signal changed 49 5"}));
    // Indication 30 is just the two values, without the status byte, count or sub-blocks of
    // response 12.
    sink->feed(30, 0, {0x20, 0x03});
    EXPECT_EQ(observer.calls.back(), "signal changed 32 3");
    // Told at once when the values are known.
    Heard late;
    // Counted before the observer is added, to show that known values are handed over without a
    // new request.
    const std::size_t sent = log.sent.size();
    client->add_signal_observer(&late);
    EXPECT_EQ(late.calls, (std::vector<std::string>{"signal changed 32 3"}));
    EXPECT_EQ(log.sent.size(), sent);
    // A query on behalf of a requester; a failed one gives the old values.
    sink->feed(2, 0, Blocks(0, {Block(0, {0}), Cell(0)}));  // service 2
    client->query_signal(&asking);
    EXPECT_EQ(log.sent.back().data, (Bytes{0, 2, 0, 0, 0, 0, 0, 0}));
    // Status 1 is a failure: the 1, 1 in the block is ignored and the requester hears the 32 and 3
    // of the last indication.
    Respond(12, Blocks(1, {Block(4, {1, 1})}));
    EXPECT_EQ(asking.calls, (std::vector<std::string>{"signal answer 32 3"}));
}

TEST_F(NetworkStatusClientTest, OperatorCodesAreReadFromTheBcdDigits) {
    // Digits are packed low nibble first. 0x21, 0xF3 give the country digits 1, 2, 3, and 0x54 the
    // network digits 4, 5, so 123 and 45. The high nibble of the second byte is the network's
    // hundreds: in 0x62, 0x32, 0x01 it is 3, which turns 10 into 310, while F adds nothing. The
    // codes are plain numbers, so 001/01 comes out as 1 and 1.
    struct Case {
        const char* what;
        Bytes response;
        std::uint32_t country, network;
    } cases[] = {
        {"two-digit network", OperatorResponse(0, {Block(12, {0x21, 0xF3, 0x54})}), 123, 45},
        {"001/01", OperatorResponse(0, {Block(12, {0x00, 0xF1, 0x10})}), 1, 1},
        {"three-digit network: its nibble as hundreds", OperatorResponse(0, {Block(12, {0x62, 0x32, 0x01})}), 262, 310},
        {"filler digits add nothing", OperatorResponse(0, {Block(12, {0xFF, 0xFF, 0xFF})}), 0, 0},
        {"other sub-blocks skipped", OperatorResponse(0, {Block(10, {1, 2, 3}), Block(12, {0x44, 0xF2, 0x02})}), 442,
         20},
        {"failed", OperatorResponse(1, {Block(12, {0x21, 0xF3, 0x54})}), 0, 0},
        {"no sub-block", OperatorResponse(0, {}), 0, 0},
    };
    for (const Case& c : cases) {
        SinkLog local;
        auto* s = new TestSink(local);
        NetworkStatusClient fresh(s);
        Heard asking;
        fresh.query_operator(&asking);
        ASSERT_EQ(local.sent.back(), (SentMessage{40, 2, {7, 0, 0, 0, 0, 0, 0, 0}})) << c.what;
        // The fixed transaction 2 is the operator query's; the constructor's status request,
        // transaction 1, is still unanswered and does not get in the way.
        s->feed(41, 2, c.response);
        EXPECT_EQ(asking.calls, (std::vector<std::string>{"operator answer " + std::to_string(c.country) + " " +
                                                          std::to_string(c.network)}))
            << c.what;
    }
}

// Short and malformed messages of the server: logged, their bad part
// dropped, nothing read outside the data (ASan) and no loop on a
// sub-block of length 0.
TEST_F(NetworkStatusClientTest, MalformedMessagesFromTheServerAreLoggedAndDropped) {
    // A message that lacks its count changes nothing and tells no observer. Once the count is
    // there, blocks are taken up to the first bad one and observers are told even if nothing
    // changed. In 0, 3, 0, 3, 7 the first block gives registration 3, and the block with index 1
    // is logged as missing.
    struct Case {
        const char* what;
        std::uint8_t id;
        bool response;
        Bytes data;
        const char* logged;
        std::uint32_t registration;  // after
        std::vector<std::string> observer;
    } cases[] = {
        {"indication 2 without its count", 2, false, {0}, "indication 2 of 1 bytes", 1, {}},
        {"indication 2 empty", 2, false, {}, "indication 2 of 0 bytes", 1, {}},
        {"a count beyond the data", 2, false, {0, 3, 0, 3, 7}, "sub-block 1 of 3 missing", 3, {"status changed 3 4"}},
        {"a sub-block longer than the data", 2, false, {0, 1, 0, 9, 7}, "does not fit", 1, {"status changed 1 4"}},
        {"a sub-block of length 0", 2, false, {0, 2, 0, 0, 0, 0}, "does not fit", 1, {"status changed 1 4"}},
        {"a registration block without its state", 2, false, {0, 1, 0, 2}, "without its state", 1,
         {"status changed 1 4"}},
        {"indication 30 with one byte", 30, false, {5}, "indication 30 of 1 bytes", 1, {}},
        {"response 1 empty", 1, true, {}, "status response failed or empty", 1, {}},
        {"response 1 without its count", 1, true, {0}, "without its sub-block count", 1, {}},
    };
    for (const Case& c : cases) {
        SinkLog local;
        auto* s = new TestSink(local);
        NetworkStatusClient fresh(s);
        // Answers the constructor's request, transaction 1, so every row starts from registration
        // 1 and service 4.
        s->feed(1, 1, Blocks(0, {Block(0, {0})}));
        Heard observer;
        fresh.add_status_observer(&observer);
        fresh.add_signal_observer(&observer);
        // Drops the "status changed 1 4" the observer got on being added, leaving only what the
        // malformed message causes.
        observer.calls.clear();
        std::uint32_t transaction = 0;
        // A response must match an open request or it would be dropped before its contents are
        // looked at, so these rows send a query first.
        if (c.response) {
            fresh.query_status(&observer);
            transaction = local.sent.back().transaction_id;
        }
        // Emptied just before the hook is set, so a line found below can only come from this
        // message or row, not from the setup.
        g_trace.clear();
        WatchTrace();
        s->feed(c.id, transaction, c.data);
        engine_trace_hook_set(nullptr);
        bool found = false;
        for (const std::string& line : g_trace) found = found || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << c.what;
        EXPECT_EQ(fresh.registration(), c.registration) << c.what;
        std::vector<std::string> expected = c.observer;
        // The requester is answered even when the response is unusable, with the values held
        // before. It is also a status observer here, but gets no "status changed" on top.
        if (c.response) expected = {"status answer 1 4"};
        EXPECT_EQ(observer.calls, expected) << c.what;
        // The signal request sent when the observer was added is never answered, and a one-byte
        // indication 30 must not count as known values.
        EXPECT_FALSE(fresh.signal_valid()) << c.what;
    }
}

TEST_F(NetworkStatusClientTest, RequestsAndUnknownIdsFromTheServerAreRefused) {
    Make();
    // 0, 11 and 40 are the ids of the client's own requests; it serves none, so they are refused
    // like the unknown 42 and 99.
    for (std::uint8_t id : {0, 11, 40, 42, 99}) {
        sink->feed(id, 77, {});
        EXPECT_EQ(log.sent.back().message_id, 0xF001u) << int(id);
    }
    // A response nobody waits for is dropped.
    const std::size_t sent = log.sent.size();
    // Transaction 150 was never issued. Unlike the requests above, a stray response gets no
    // refusal, and its state 7 must not make the status valid.
    sink->feed(1, 150, Blocks(0, {Block(0, {7})}));
    EXPECT_EQ(log.sent.size(), sent);
    EXPECT_FALSE(client->status_valid());
}

TEST_F(NetworkStatusClientTest, TheFuzzEntryRunsCleanOverSeeds) {
    const std::vector<Bytes> seeds = {
        {},
        {1, 5, 0, 1, 0, 3, 0},
        {0x22, 4, 0, 1, 4, 4},
        {2, 2, 0, 9},
        {2, 6, 0, 2, 0, 0, 0, 0},
        {30, 1, 7},
        {0xC4, 9, 0, 0, 0, 0, 0, 1, 12, 5, 0x21},
        {0xC4, 11, 0, 0, 0, 0, 0, 1, 12, 5, 0x21, 0x63, 0x54},
        {0x81, 3, 0, 1, 0xFF},
        {0x60, 0, 0xA3, 2, 1, 2},
    };
    // The seeds run unchanged first. For the empty one data() may be null, with size 0.
    for (const Bytes& seed : seeds) ASSERT_EQ(network_status_fuzz_one(seed.data(), seed.size()), 0);
    // A fixed start value makes every run produce the same inputs, so a failure can be repeated.
    // The unsigned arithmetic below wraps by definition.
    std::uint32_t state = 108;
    for (int i = 0; i < 3000; ++i) {
        // The ten seeds take turns, 300 altered copies each, with six changes per copy.
        Bytes b = seeds[i % seeds.size()];
        for (int k = 0; k < 6; ++k) {
            state = state * 1103515245u + 12345u;
            // The top bit chooses between appending a byte and overwriting one. An empty input
            // always gets the append, since the modulo by its size would divide by zero.
            if (state >> 31 || b.empty())
                b.push_back(static_cast<std::uint8_t>(state >> 16));
            else
                b[(state >> 8) % b.size()] = static_cast<std::uint8_t>(state >> 20);
        }
        ASSERT_EQ(network_status_fuzz_one(b.data(), b.size()), 0);
    }
}

}  // namespace

}  // namespace network_status_client_test
