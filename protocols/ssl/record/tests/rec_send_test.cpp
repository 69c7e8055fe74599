// The record sender on the event harness, through the real flow control to
// the socket stub: blocks cut into records at 16384 content bytes, each
// sent after the former's answer, MAC and padding as libcrypto opens them,
// the write keys switched by the ChangeCipherSpec, and failures answered.
#include <gtest/gtest.h>

#include "rec_harness.h"
#include "record_oracle.h"

namespace rec_send_test {
namespace {

using rh::Bytes;
using rh::Harness;

// Byte i is seed + 13 * i, cut to 8 bits: Filled(11, 9) starts 9, 22, 35. The same arguments give
// the same bytes, so a test can call it again for the expected value.
Bytes Filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13);
    return b;
}

// The body length is big-endian in header bytes 3 and 4, so 0x40 0x00 is 16384. Anything shorter
// than the 5-byte header counts as 0 instead of being read past its end.
std::size_t BodyOf(const Bytes& r) { return r.size() < 5 ? 0 : static_cast<std::size_t>(r[3] << 8 | r[4]); }

TEST(RecordSend, FortyThousandBytesGoAsThreeRecordsEachAfterTheFormersAnswer) {
    Harness h;
    // With the automatic answers off a record stays unanswered until the test calls
    // sckt_send_resp, which makes the waiting visible.
    h.auto_send_ok = false;
    const Bytes data = Filled(40000, 1);
    h.rs_send(23, data);
    h.run();
    // 40000 = 16384 + 16384 + 7232.
    const std::size_t want[] = {16384, 16384, 7232};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto sent = h.records_sent();
        ASSERT_EQ(sent.size(), i + 1);  // the next only after this one's answer
        EXPECT_EQ(sent[i].size(), want[i] + 5);
        EXPECT_EQ(BodyOf(sent[i]), want[i]);
        EXPECT_EQ(sent[i][0], 23);
        // The client gets one answer for the whole block, so nothing may show up while records are
        // still outstanding.
        EXPECT_TRUE(h.take().empty());
        // The socket counts the header too: a full record is answered with 16389, not 16384.
        h.sckt_send_resp(0, static_cast<std::uint16_t>(sent[i].size()));
        h.run();
    }
    const auto got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, SSL_RS_SEND_RESP);
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(got[0].type, 23);
    // No keys were given, so the bodies are plain and, without their 5 header bytes, must join up
    // to the block.
    Bytes joined;
    for (const Bytes& r : h.records_sent()) joined.insert(joined.end(), r.begin() + 5, r.end());
    EXPECT_EQ(joined, data);
    // Records go by reference.
    EXPECT_EQ(h.requests[0].payload[3], 0x20);
}

TEST(RecordSend, RecordCountsAtTheFragmentLimit) {
    // An exact multiple of 16384 brings no empty record at the end, one byte more brings a record
    // of 1, and an empty block still goes out as one record with an empty body.
    const std::pair<std::size_t, std::vector<std::size_t>> cases[] = {
        {16384, {16384}}, {16385, {16384, 1}}, {32768, {16384, 16384}}, {0, {0}}, {1, {1}}};
    for (const auto& [n, bodies] : cases) {
        SCOPED_TRACE(n);
        Harness h;
        h.rs_send(22, Filled(n, 2), 0x0300);
        h.run();
        const auto sent = h.records_sent();
        ASSERT_EQ(sent.size(), bodies.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(BodyOf(sent[i]), bodies[i]);
            EXPECT_EQ(sent[i][1] << 8 | sent[i][2], 0x0300);  // the request's version
        }
        const auto got = h.take();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].status, 0);
    }
}

using rh::kSuites;
using rh::Suite;

// Key material sized by the suite. The three seeds differ, so a key, IV or MAC secret used in
// another's place would not open at the oracle.
struct Keys {
    Bytes key, iv, mac;
    explicit Keys(const Suite& s) : key(Filled(s.key, 0x21)), iv(Filled(s.iv, 0x61)), mac(Filled(20, 0xA1)) {}
};

// A plain handshake record, then the ChangeCipherSpec that makes the keys
// current: the next record is number 0.
void Install(Harness& h, const Suite& s, const Keys& k) {
    // Handing over the keys does not switch to them: both records below still go out in the clear.
    // They are sent[0] and sent[1] in the tests that call this, and the protected records start at
    // sent[2].
    h.rs_keys(s.code, k.key, k.iv, k.mac);
    h.rs_send(22, Filled(50, 4));
    h.rs_send(20, {1});
    h.run();
    // Takes the two answers away, so that a later take() holds just those of the test's own
    // requests.
    ASSERT_EQ(h.take().size(), 2u);
}

// 11 content bytes and 20 of MAC make 31. One byte of padding would fill the block, but the sender
// adds a whole block more: 17 bytes, 48 in all, each holding 16, the count without the length byte
// itself.
TEST(RecordSend, AesWithElevenBytesPadsWithSeventeenBytesOfSixteen) {
    Harness h;
    const Suite& s = kSuites[1];
    Keys k(s);
    Install(h, s, k);
    h.rs_send(23, Filled(11, 9));
    h.run();
    const auto sent = h.records_sent();
    ASSERT_EQ(sent.size(), 3u);
    // The ChangeCipherSpec itself is unprotected: a body of the single byte 1, under version 3.1.
    EXPECT_EQ(sent[1], (Bytes{20, 3, 1, 0, 1, 1}));
    EXPECT_EQ(BodyOf(sent[2]), 48u);
    // The receiving end: the sender's own keys, with encrypt false so that AES decrypts.
    oracle::Direction phone(s.code, k.key, k.iv, k.mac, false);
    Bytes content, padding;
    ASSERT_TRUE(phone.open(sent[2], &content, &padding));
    EXPECT_EQ(content, Filled(11, 9));
    EXPECT_EQ(padding, Bytes(17, 16));
}

TEST(RecordSend, FinishedAfterChangeCipherSpecUsesTheNewKeysFromSequenceZero) {
    for (const Suite& s : kSuites) {
        SCOPED_TRACE(s.name);
        Harness h;
        Keys k(s);
        Install(h, s, k);
        const Bytes finished = {20, 0, 0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        h.rs_send(22, finished);
        // Then application data of several records: the CBC state runs on.
        const Bytes data = Filled(20000, 5);
        h.rs_send(23, data);
        h.run();
        const auto sent = h.records_sent();
        // Two records from Install, one for the Finished and two for the data, as 20000 = 16384 +
        // 3616.
        ASSERT_EQ(sent.size(), 5u);
        oracle::Direction phone(s.code, k.key, k.iv, k.mac, false);  // its sequence starts at 0
        Bytes content;
        // The MAC covers the sequence number, so this opens only if the sender went back to 0
        // after the two plain records. The records have to be opened in the order sent, since the
        // oracle's cipher state and sequence move on with each.
        ASSERT_TRUE(phone.open(sent[2], &content));
        EXPECT_EQ(content, finished);
        Bytes joined;
        for (std::size_t i = 3; i < 5; ++i) {
            ASSERT_TRUE(phone.open(sent[i], &content));
            joined.insert(joined.end(), content.begin(), content.end());
        }
        EXPECT_EQ(joined, data);
        const auto got = h.take();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].type, 22);
        EXPECT_EQ(got[1].type, 23);
    }
}

// 20 bytes of MAC need 12 to reach 32, and the extra block makes that 28.
TEST(RecordSend, AnEmptyBlockUnderAesIsMacAndPaddingOnly) {
    Harness h;
    const Suite& s = kSuites[1];
    Keys k(s);
    Install(h, s, k);
    h.rs_send(23, {});
    h.run();
    const auto sent = h.records_sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(BodyOf(sent[2]), 48u);  // 20 MAC, 28 padding
    oracle::Direction phone(s.code, k.key, k.iv, k.mac, false);
    Bytes content;
    ASSERT_TRUE(phone.open(sent[2], &content));
    EXPECT_TRUE(content.empty());
}

TEST(RecordSend, AFailedSendEndsTheRequestAndTheStatusStays) {
    Harness h;
    h.auto_send_ok = false;
    h.rs_send(23, Filled(40000, 1));
    h.run();
    // The first record succeeds (16384 + 5 bytes), so the failure below hits the second of three.
    h.sckt_send_resp(0, 16389);
    h.run();
    ASSERT_EQ(h.records_sent().size(), 2u);
    h.sckt_send_resp(7, 0);  // the socket's 7 is the SSL status 10
    h.run();
    auto got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 10);
    // The 7232 bytes not yet sent are dropped with the request.
    EXPECT_EQ(h.rs.remaining, nullptr);
    // Every later request is answered at once with it; nothing more goes out.
    h.rs_send(21, {1, 0});
    h.run();
    got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 10);
    EXPECT_EQ(got[0].type, 21);
    EXPECT_EQ(h.records_sent().size(), 2u);
}

TEST(RecordSend, AFailureBuildingTheFirstRecordIsAnsweredWithItsStatus) {
    struct Case {
        const char* name;
        std::uint16_t suite;
        std::uint8_t status;
    };
    // 0x04 differs from the RC4 suite 0x05 in its MAC, while 0x0A has a SHA-1 MAC but another
    // cipher, so the two refusals come from different properties of the suite.
    const Case cases[] = {{"MD5 MAC", 0x04, 52}, {"3DES", 0x0A, 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.rs_keys(c.suite, Filled(16, 1), {}, Filled(20, 2));
        // This record is still built without the new keys and succeeds; the handshake block after
        // it is the first to need them, fails while being built and never reaches the socket.
        h.rs_send(20, {1});
        h.rs_send(22, Filled(10, 1));
        h.run();
        const auto got = h.take();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].status, 0);
        EXPECT_EQ(got[1].status, c.status);
        EXPECT_EQ(h.records_sent().size(), 1u);
    }
}

TEST(RecordSend, ASecondRequestWaitsForTheFirstsAnswer) {
    Harness h;
    h.auto_send_ok = false;
    h.rs_send(22, Filled(10, 1));
    h.rs_send(23, Filled(20, 2));
    h.run();
    EXPECT_EQ(h.records_sent().size(), 1u);
    // 10 content bytes and the header. Only this answer lets the second request's record out,
    // which is then answered with 20 + 5.
    h.sckt_send_resp(0, 15);
    h.run();
    EXPECT_EQ(h.records_sent().size(), 2u);
    h.sckt_send_resp(0, 25);
    h.run();
    const auto got = h.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, 22);
    EXPECT_EQ(got[1].type, 23);
}

TEST(RecordSend, Ssl30RecordsCarryTheSsl30Mac) {
    Harness h;
    const Suite& s = kSuites[0];
    Keys k(s);
    h.rs_keys(s.code, k.key, k.iv, k.mac);
    // Install is not used here because it sends with the default version; this ChangeCipherSpec is
    // sent[0] and the protected record sent[1].
    h.rs_send(20, {1}, 0x0300);
    h.rs_send(23, Filled(100, 3), 0x0300);
    h.run();
    const auto sent = h.records_sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][1] << 8 | sent[1][2], 0x0300);
    oracle::Direction phone(s.code, k.key, k.iv, k.mac, false);
    Bytes content;
    // The oracle picks the MAC construction from the version in the record's header, so 0x0300
    // there makes it check the SSL 3.0 one.
    ASSERT_TRUE(phone.open(sent[1], &content));
    EXPECT_EQ(content, Filled(100, 3));
}

}  // namespace
}  // namespace rec_send_test
