// The WAP connection settings client over a sink that keeps what it sends:
// the run's requests in order, the answers that end it, and the set
// answer's second text read inside the answer whatever the first text's
// length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "request_test_sink.h"
#include "wap_conn_settings_client.h"

namespace wap_conn_settings_client_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using engine_test::SentMessage;
using engine_test::SinkLog;
using engine_test::TestSink;

// What an owner was told by one result call. has_text keeps a null pointer apart from an empty
// string, which the text alone could not show.
struct Result {
    bool has_text;
    std::u16string text;
    int ok;
    // Compares all three members, so a whole vector of results can be checked in one EXPECT_EQ.
    bool operator==(const Result&) const = default;
};

// Lets gtest print a mismatch readably. Each UTF-16 unit is narrowed to a char, which suits the
// ASCII texts used here.
std::ostream& operator<<(std::ostream& out, const Result& r) {
    out << "(" << (r.has_text ? "\"" + std::string(r.text.begin(), r.text.end()) + "\"" : "none") << ", " << r.ok
        << ")";
    return out;
}

struct Owner : WapConnSettingsOwner {
    std::vector<Result> results;
    void result(ucs2_char* text, std::uint8_t ok) override {
        // The pointer is tested for null here because the loop below gives an empty string for
        // null and for empty text alike.
        Result r{text != nullptr, {}, ok};
        for (const ucs2_char* c = text; c && *c; ++c) r.text.push_back(static_cast<char16_t>(*c));
        // The receiver owns the text, so it is freed here, after the copy. Without this the block
        // would stay on the engine heap.
        engine_free(text);
        results.push_back(r);
    }
};

// A set answer's data: byte 0, the first text, a separator, the second
// text, then `rest`.
Bytes SetData(const std::string& first, const std::string& second, const Bytes& rest = {0, 1, 3}) {
    // Counts are in characters and take one byte, so a text can have at most 255. Each character
    // takes two bytes, high byte first: "ab" becomes 2, 0, 'a', 0, 'b' after byte 0.
    Bytes d = {0, static_cast<std::uint8_t>(first.size())};
    for (char c : first) d.insert(d.end(), {0, static_cast<std::uint8_t>(c)});
    d.push_back(0);
    d.push_back(static_cast<std::uint8_t>(second.size()));
    for (char c : second) d.insert(d.end(), {0, static_cast<std::uint8_t>(c)});
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
}

Result Text(const char* s) { return {true, std::u16string(s, s + std::char_traits<char>::length(s)), 1}; }
// A run that succeeded but found an empty second text: the owner gets a null pointer with ok 1.
// Only ok tells this from kFailed.
const Result kNoneOk{false, {}, 1};
const Result kFailed{false, {}, 0};

class WapConnSettingsClientTest : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        // The client deletes the sink along with itself, so the fixture never deletes it and must
        // not use it once the client is gone.
        sink = new TestSink(log);
        client = new WapConnSettingsClient(sink);
        client->acquire(&owner);
    }
    void TearDown() override {
        // The client goes before the base class's TearDown, so that its memory is back when the
        // heap is checked. A test that deletes the client itself must set the pointer to null.
        delete client;
        EngineHeapCase::TearDown();
    }
    // Needs at least one message in the log. After a test clears the log, start() has to send its
    // request before this or answer() is used.
    const SentMessage& last() const { return log.sent.back(); }
    // The answer to the last request sent.
    void answer(std::uint8_t id, const Bytes& data = {}) { sink->feed(id, last().transaction_id, data); }
    // A run up to the set answer.
    void to_set_read(std::uint8_t set = 2) {
        client->start();
        answer(WapConnSettingsClient::kRegisterOk);
        answer(WapConnSettingsClient::kActiveSetOk, {set});
    }

    SinkLog log;
    TestSink* sink = nullptr;
    WapConnSettingsClient* client = nullptr;
    Owner owner;
};

TEST_F(WapConnSettingsClientTest, ARunRegistersReadsTheActiveSetAndUnregisters) {
    client->start();
    EXPECT_TRUE(client->active());
    answer(WapConnSettingsClient::kRegisterOk);
    answer(WapConnSettingsClient::kActiveSetOk, {7});
    answer(WapConnSettingsClient::kSetReadOk, SetData("MMS", "http://mmsc.example/"));
    ASSERT_EQ(log.sent.size(), 4u);
    // Each pair is a request's message id and its data. The 7 in the third is the index delivered
    // by the active set answer.
    const std::vector<std::pair<std::uint32_t, Bytes>> expected = {{0, {1}}, {15, {0}}, {21, {7}}, {3, {0}}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log.sent[i].message_id, expected[i].first) << i;
        EXPECT_EQ(log.sent[i].data, expected[i].second) << i;
    }
    EXPECT_EQ(owner.results, std::vector<Result>{Text("http://mmsc.example/")});
    EXPECT_FALSE(client->active());
    // The unregister answers change nothing.
    answer(WapConnSettingsClient::kUnregisterOk);
    EXPECT_EQ(log.sent.size(), 4u);
    EXPECT_EQ(owner.results.size(), 1u);
}

TEST_F(WapConnSettingsClientTest, AFailureAnswerEndsTheRunWithNoneAndUnregisters) {
    // The failure at each step: register, active set, set read.
    for (int step = 0; step < 3; ++step) {
        // The same client is used for all three steps, so this also shows that a new run can start
        // after a failed one.
        owner.results.clear();
        log.sent.clear();
        client->start();
        if (step >= 1) answer(WapConnSettingsClient::kRegisterOk);
        if (step >= 2) answer(WapConnSettingsClient::kActiveSetOk, {1});
        const std::uint8_t fail[] = {WapConnSettingsClient::kRegisterFail, WapConnSettingsClient::kActiveSetFail,
                                     WapConnSettingsClient::kSetReadFail};
        answer(fail[step], {5});
        EXPECT_EQ(owner.results, std::vector<Result>{kFailed}) << step;
        EXPECT_EQ(last().message_id, WapConnSettingsClient::kUnregisterRequest) << step;
        EXPECT_EQ(last().data, Bytes{0}) << step;
        // The requests sent up to the failing one, plus the unregister: a failed register leaves 2
        // messages, a failed set read 4.
        EXPECT_EQ(log.sent.size(), static_cast<std::size_t>(step + 2)) << step;
        EXPECT_FALSE(client->active());
    }
}

TEST_F(WapConnSettingsClientTest, TheSecondTextIsReadInsideTheAnswer) {
    // The first text starts at offset 2 and takes 2 * 127 = 254 bytes, so the second text's count
    // lies at offset 257, beyond what an 8-bit offset can hold.
    const std::string long_name(127, 'n');  // its text ends at byte 256
    // 14 bytes: the count 3 at offset 7 and "xyz" in bytes 8 to 13. Dropping the last byte cuts
    // the final character in half.
    Bytes exact = SetData("ab", "xyz", {});
    Bytes short_by_one(exact.begin(), exact.end() - 1);
    Bytes up_to_count = SetData("ab", "", {});  // the count the last byte
    Bytes without_count(up_to_count.begin(), up_to_count.end() - 1);
    struct Case {
        const char* what;
        Bytes data;
        Result expected;
    };
    const Case cases[] = {
        {"an empty second text", SetData("MMS", ""), kNoneOk},
        {"the answer ends with the second text", exact, Text("xyz")},
        {"one byte short of the second text", short_by_one, kFailed},
        {"the answer ends with the count", up_to_count, kNoneOk},
        {"the answer ends before the count", without_count, kFailed},
        {"only byte 0", Bytes{0}, kFailed},
        {"no data", Bytes{}, kFailed},
        {"a first text of 127 characters", SetData(long_name, "Z"), Text("Z")},
        {"a first text longer than the answer", Bytes{0, 200, 0, 'a'}, kFailed},
    };
    // No unregister answer is fed between cases, so each run starts with the previous unregister
    // still unanswered.
    for (const Case& c : cases) {
        owner.results.clear();
        to_set_read();
        answer(WapConnSettingsClient::kSetReadOk, c.data);
        EXPECT_EQ(owner.results, std::vector<Result>{c.expected}) << c.what;
        EXPECT_EQ(last().message_id, WapConnSettingsClient::kUnregisterRequest) << c.what;
    }
}

TEST_F(WapConnSettingsClientTest, AnActiveSetAnswerWithoutItsIndexEndsTheRun) {
    client->start();
    answer(WapConnSettingsClient::kRegisterOk);
    // The answer reports success but carries no index. It is handled like a failure, and the last
    // message is the unregister, not a set read.
    answer(WapConnSettingsClient::kActiveSetOk, {});
    EXPECT_EQ(owner.results, std::vector<Result>{kFailed});
    EXPECT_EQ(last().message_id, WapConnSettingsClient::kUnregisterRequest);
}

TEST_F(WapConnSettingsClientTest, OneOwnerAtATime) {
    Owner other;
    client->acquire(&other);  // held: nothing changes
    client->release(&other);  // not the owner: nothing changes
    EXPECT_EQ(client->owner(), &owner);
    to_set_read();
    answer(WapConnSettingsClient::kSetReadOk, SetData("a", "b"));
    EXPECT_EQ(owner.results.size(), 1u);
    EXPECT_TRUE(other.results.empty());
    // Released: a run's text goes to nobody and is freed (the fixture's
    // heap check).
    client->release(&owner);
    EXPECT_EQ(client->owner(), nullptr);
    to_set_read();
    answer(WapConnSettingsClient::kSetReadOk, SetData("a", "text nobody takes"));
    // Still 1 from the first run: the former owner hears nothing of the second.
    EXPECT_EQ(owner.results.size(), 1u);
    client->acquire(&other);
    EXPECT_EQ(client->owner(), &other);
}

// The log belongs to the fixture and outlives the client, so what the destructor sends can still
// be examined.
TEST_F(WapConnSettingsClientTest, DestroyedDuringARunItUnregisters) {
    client->start();
    answer(WapConnSettingsClient::kRegisterOk);
    const std::size_t before = log.sent.size();
    delete client;
    client = nullptr;
    ASSERT_EQ(log.sent.size(), before + 1);
    EXPECT_EQ(last().message_id, WapConnSettingsClient::kUnregisterRequest);
    EXPECT_TRUE(log.deleted);
    // Destruction ends the run silently: the owner gets no result, not even a failed one.
    EXPECT_TRUE(owner.results.empty());
    // Idle, it sends nothing when destroyed.
    SinkLog idle_log;
    delete new WapConnSettingsClient(new TestSink(idle_log));
    EXPECT_TRUE(idle_log.sent.empty());
}

}  // namespace

}  // namespace wap_conn_settings_client_test
