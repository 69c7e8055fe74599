// The record receiver on the event harness: records cut out of the socket
// server's deliveries however they are split, the header checks at their
// limits, the version fixed by the first record, ChangeCipherSpec and the
// read keys, and real records of the null, RC4 and AES suites made by
// libcrypto itself, with the padding and MAC failures all reported alike.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "wap_trace_capture.h"
#include "rec_harness.h"
#include "record_oracle.h"
#include "ssl_cipher.h"

namespace rec_process_test {
namespace {

using rh::Bytes;
using rh::Got;
using rh::Harness;
using rh::record;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Byte i is seed + 7 * i, cut to 8 bits. Neighbouring bytes differ, so content that arrives
// shifted or with a piece missing does not compare equal.
Bytes Filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// One SSL_RP_RECV_REQ and what the connection or the handler got for it.
std::vector<Got> Request(Harness& h) {
    // run returns once nothing can move any more, so an empty result means that the receiver is
    // still waiting or has stopped for good.
    h.rp_recv_req();
    h.run();
    return h.take();
}

class RecordProcessTest : public ::testing::Test {
protected:
    // Without this the handshake handler would take the handshake and ChangeCipherSpec contents,
    // and the tests would not find them in got.
    RecordProcessTest() { h.hs_to_connection = true; }
    Harness h;
};

TEST_F(RecordProcessTest, TwoRecordsInOneDeliveryAreDeliveredOnePerRequest) {
    h.feed_bytes(rh::concat({record(23, 0x0301, Text("first")), record(21, 0x0301, {1, 0})}));
    auto got = Request(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, SSL_RP_APPL_DATA_IND);
    EXPECT_EQ(got[0].data, Text("first"));
    EXPECT_EQ(h.recv_reqs, 1);
    got = Request(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, SSL_RP_ALERT_IND);
    EXPECT_EQ(got[0].data, (Bytes{1, 0}));
    EXPECT_EQ(h.recv_reqs, 1);  // the second came from the buffer
    // The socket request as the socket server reads it.
    EXPECT_EQ(h.requests[0].payload, (Bytes{0, 0x15, 7, 0x22, 0, 0, 0xFE, 0xFF}));
}

// The 45-byte record comes as 3, 17 and 25 bytes. The first cut falls inside the header, before
// the length field, and the second inside the body.
TEST_F(RecordProcessTest, ARecordOverThreeDeliveriesAsksTheSocketThreeTimes) {
    const Bytes r = record(22, 0x0301, Filled(40, 1));
    h.feed.push_back(Bytes(r.begin(), r.begin() + 3));
    h.feed.push_back(Bytes(r.begin() + 3, r.begin() + 20));
    h.feed.push_back(Bytes(r.begin() + 20, r.end()));
    const auto got = Request(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, SSL_RP_HANDSHAKE_IND);
    EXPECT_EQ(got[0].data, Filled(40, 1));
    EXPECT_EQ(h.recv_reqs, 3);
    // Transaction ids of the socket requests count up from 0.
    EXPECT_EQ(h.requests[1].payload[0], 1);
    EXPECT_EQ(h.requests[2].payload[0], 2);
}

TEST_F(RecordProcessTest, AnEmptyBodyWaitsForASixthByteThenFailsWithDecodeError) {
    h.feed.push_back({23, 3, 1, 0, 0});
    EXPECT_TRUE(Request(h).empty());
    EXPECT_EQ(h.starved, 1);
    // The receive request from before is still open, so this delivery answers it and no new
    // request is needed. The byte only ends the wait; the failure is about the empty body before
    // it.
    h.rp_deliver({23});
    h.run();
    const auto got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, SSL_RP_FAIL_IND);
    EXPECT_EQ(got[0].status, 36);
}

// want picks the check: if it is not 0 the content must arrive under that id, otherwise a failure
// with status is expected.
struct HeaderCase {
    const char* name;
    Bytes first;       // a record delivered before (empty: none)
    std::uint16_t set_version;  // SSL_RP_SET_VERSION first (0: none)
    Bytes bytes;       // the record under test
    std::uint16_t want;  // the indication, or 0 with a failure
    std::uint8_t status;
};

TEST_F(RecordProcessTest, HeaderChecksTable) {
    // Two limits give status 34. A body of 0x4801 bytes is over the limit for bodies, while 0x4001
    // bytes pass that one and fail as content, which may have at most 0x4000.
    const HeaderCase cases[] = {
        {"content 0x4000 delivered", {}, 0, record(23, 0x0301, Bytes(0x4000, 'a')), SSL_RP_APPL_DATA_IND, 0},
        {"body 0x4801 overflows", {}, 0, record(23, 0x0301, Bytes(0x4801, 'a')), 0, 34},
        {"content above 0x4000 overflows", {}, 0, record(23, 0x0301, Bytes(0x4001, 'a')), 0, 34},
        {"SSL 3.0 fixed by the first record", {}, 0, record(23, 0x0300, Text("x")), SSL_RP_APPL_DATA_IND, 0},
        {"version 3.2 refused", {}, 0, record(23, 0x0302, Text("x")), 0, 41},
        {"version 2.0 refused", {}, 0, record(22, 0x0200, Text("x")), 0, 41},
        {"version fixed by the first record", record(23, 0x0301, Text("a")), 0, record(23, 0x0300, Text("b")), 0, 41},
        {"version set before", {}, 0x0300, record(23, 0x0301, Text("x")), 0, 41},
        {"version set before, same", {}, 0x0300, record(23, 0x0300, Text("x")), SSL_RP_APPL_DATA_IND, 0},
        {"content type 19", {}, 0, record(19, 0x0301, Text("x")), 0, 49},
        {"content type 24", {}, 0, record(24, 0x0301, Text("x")), 0, 49},
        {"ChangeCipherSpec of two bytes", {}, 0, record(20, 0x0301, {1, 1}), 0, 36},
        {"ChangeCipherSpec", {}, 0, record(20, 0x0301, {1}), SSL_RP_CCSP_IND, 0},
        {"alert", {}, 0, record(21, 0x0301, {2, 10}), SSL_RP_ALERT_IND, 0},
        {"handshake", {}, 0, record(22, 0x0301, {14, 0, 0, 0}), SSL_RP_HANDSHAKE_IND, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own receiver, because both a failure and the version fixed by a first
        // record would carry over to the next row.
        Harness x;
        x.hs_to_connection = true;
        if (c.set_version) x.rp_set_version(c.set_version);
        if (!c.first.empty()) {
            x.feed.push_back(c.first);
            ASSERT_EQ(Request(x).size(), 1u);
        }
        x.feed.push_back(c.bytes);
        const auto got = Request(x);
        ASSERT_EQ(got.size(), 1u);
        if (c.want) {
            EXPECT_EQ(got[0].id, c.want);
            // No keys are in force, so the content is the whole body after the 5 header bytes.
            EXPECT_EQ(got[0].data, Bytes(c.bytes.begin() + 5, c.bytes.end()));
        } else {
            EXPECT_EQ(got[0].id, SSL_RP_FAIL_IND);
            EXPECT_EQ(got[0].status, c.status);
        }
    }
}

// The good record "y" sits behind the bad one in the same delivery, so it has already reached the
// receiver when the failure comes and still must not be handed out.
TEST_F(RecordProcessTest, AFailureStaysAndNothingMoreIsDelivered) {
    h.feed_bytes(rh::concat({record(24, 0x0301, Text("x")), record(23, 0x0301, Text("y"))}));
    auto got = Request(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 49);
    // Later bytes are not kept and no record comes out.
    h.feed.push_back(record(23, 0x0301, Text("z")));
    got = Request(h);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(h.rp.buffered, 0u);
}

TEST_F(RecordProcessTest, EventsWaitingForTheirStateAreTakenLater) {
    // A process request while idle waits; a second receive request while
    // waiting for data waits too.
    h.rp_deliver(record(23, 0x0301, Text("early")));
    h.run();
    EXPECT_TRUE(h.take().empty());
    h.feed.push_back(record(23, 0x0301, Text("late")));
    h.rp_recv_req();
    // Two requests for two deliveries. The harness holds back the feed's answer until its queues
    // are idle, so the saved "early" is used before "late" comes in.
    h.rp_recv_req();
    h.run();
    const auto got = h.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].data, Text("early"));
    EXPECT_EQ(got[1].data, Text("late"));
}

// ---- Keys ----

using rh::kSuites;
using rh::Suite;

// Different seeds keep the three values apart, so a mix-up of key, IV and secret would show. The
// IV is empty for RC4; the 20-byte secret fits SHA-1, which all of kSuites use.
struct Keys {
    Bytes key, iv, mac;
    explicit Keys(const Suite& s) : key(Filled(s.key, 0x11)), iv(Filled(s.iv, 0x51)), mac(Filled(20, 0x91)) {}
};

// Installs the suite's read keys through a ChangeCipherSpec (after two
// plain handshake records, so that the sequence number must restart).
void Install(Harness& h, const Suite& s, const Keys& k) {
    // The keys are posted first but only wait as pending until the ChangeCipherSpec, so all three
    // records fed here are in the clear.
    h.rp_keys(s.code, k.key, k.iv, k.mac);
    h.feed_bytes(rh::concat({record(22, 0x0301, {14, 0, 0, 0}), record(22, 0x0301, {0, 0, 0, 0}),
                             record(20, 0x0301, {1})}));
    for (std::uint16_t want : {SSL_RP_HANDSHAKE_IND, SSL_RP_HANDSHAKE_IND, SSL_RP_CCSP_IND}) {
        const auto got = Request(h);
        // In a helper, a failed ASSERT returns from the helper alone; the calling test goes on.
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].id, want);
    }
}

TEST_F(RecordProcessTest, RealRecordsOfEachSuiteDecryptAfterChangeCipherSpec) {
    for (const Suite& s : kSuites) {
        SCOPED_TRACE(s.name);
        Harness x;
        x.hs_to_connection = true;
        Keys k(s);
        Install(x, s, k);
        // Starts with sequence number 0, like the receiver after Install. Records have to be
        // delivered in the order they are sealed, since the MAC covers the number and CBC in TLS
        // 1.0 chains from one record to the next.
        oracle::Direction server(s.code, k.key, k.iv, k.mac, true);
        // The lengths try the edges of AES padding. 27 bytes and the 20-byte MAC make 47, so the
        // length byte alone fills the third block; 16 bytes make 36 and need 12 bytes of padding.
        // 0x4000 is the largest content allowed.
        const std::size_t lengths[] = {1, 15, 16, 27, 100, 0x4000};
        Bytes stream;
        for (std::size_t n : lengths) stream = rh::concat({stream, server.seal(23, 0x0301, Filled(n, 3))});
        // Padding longer than needed is taken as well.
        oracle::Direction::Options longer;
        // For AES, 2 bytes of content and the MAC make 22, which needs 10 bytes of padding; three
        // more blocks raise that to 58.
        longer.extra_pad_blocks = 3;
        stream = rh::concat({stream, server.seal(21, 0x0301, {1, 0}, longer)});
        x.feed_bytes(stream, 1000);  // records cut across deliveries
        for (std::size_t n : lengths) {
            const auto got = Request(x);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].id, SSL_RP_APPL_DATA_IND);
            EXPECT_EQ(got[0].data, Filled(n, 3));
        }
        const auto got = Request(x);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].id, SSL_RP_ALERT_IND);
        EXPECT_EQ(got[0].data, (Bytes{1, 0}));
    }
}

// Twenty bytes is just the size of a SHA-1 MAC, so a receiver that took one off here would have no
// content left.
TEST_F(RecordProcessTest, WithoutKeysRecordsCarryNoMacAndNoPadding) {
    // The null suite before the first ChangeCipherSpec: the body is the content.
    h.feed.push_back(record(23, 0x0301, Bytes(20, 0)));
    const auto got = Request(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, Bytes(20, 0));
}

TEST_F(RecordProcessTest, EmptyApplicationAndHandshakeRecordsAreSkippedInTheSameStep) {
    const Suite& s = kSuites[1];
    Keys k(s);
    Install(h, s, k);
    oracle::Direction server(s.code, k.key, k.iv, k.mac, true);
    // A sealed empty record still has a body: 20 bytes of MAC and 12 of padding. That sets it
    // apart from a header with length 0, which fails.
    h.feed_bytes(rh::concat({server.seal(23, 0x0301, {}), server.seal(22, 0x0301, {}),
                             server.seal(23, 0x0301, Text("after"))}));
    const int before = h.recv_reqs;
    const auto got = Request(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, Text("after"));
    // All three records came in one delivery, so skipping the empty ones must not ask the socket
    // again.
    EXPECT_EQ(h.recv_reqs, before + 1);
}

TEST_F(RecordProcessTest, TheReadSequenceNumberRestartsAtEachChangeCipherSpec) {
    const Suite& s = kSuites[1];
    Keys k(s);
    Install(h, s, k);
    oracle::Direction server(s.code, k.key, k.iv, k.mac, true);
    h.feed_bytes(rh::concat({server.seal(23, 0x0301, Text("a")), server.seal(23, 0x0301, Text("b"))}));
    // at(0) throws when nothing arrived, where [0] would read past the end.
    EXPECT_EQ(Request(h).at(0).data, Text("a"));
    EXPECT_EQ(Request(h).at(0).data, Text("b"));
    // New keys: the next record after the second ChangeCipherSpec is number 0 again.
    Keys k2(kSuites[2]);
    // Posted while the first keys are still in force, which must go on working until the
    // ChangeCipherSpec arrives.
    h.rp_keys(kSuites[2].code, k2.key, k2.iv, k2.mac);
    oracle::Direction again(kSuites[2].code, k2.key, k2.iv, k2.mac, true);
    // The second ChangeCipherSpec is itself sealed with the old keys, as their record number 2.
    // Only the record after it uses the new ones.
    h.feed_bytes(rh::concat({server.seal(20, 0x0301, {1}), again.seal(23, 0x0301, Text("c"))}));
    EXPECT_EQ(Request(h).at(0).id, SSL_RP_CCSP_IND);
    const auto got = Request(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, SSL_RP_APPL_DATA_IND);
    EXPECT_EQ(got[0].data, Text("c"));
}

struct BadCase {
    const char* name;
    oracle::Direction::Options options;
    std::size_t content;
    std::uint8_t status;
};

TEST_F(RecordProcessTest, PaddingAndMacFailuresAllGiveBadRecordMac) {
    // With 11 bytes of content and the 20-byte MAC, one byte of padding would do; the extra block
    // makes it 17, so that index 0 and index 8 are the first and a middle byte.
    auto pad = [](int index) {
        oracle::Direction::Options o;
        o.extra_pad_blocks = 1;  // 17 padding bytes
        o.bad_pad_byte = index;
        return o;
    };
    oracle::Direction::Options bad_mac;
    bad_mac.bad_mac = true;
    oracle::Direction::Options long_pad;  // a length byte reaching before the MAC
    long_pad.pad_length_byte = 40;
    oracle::Direction::Options huge_pad;  // more padding than the body holds
    huge_pad.pad_length_byte = 255;
    const BadCase cases[] = {
        // With a right MAC but a wrong padding byte the record would pass
        // were the padding bytes not looked at.
        {"first padding byte wrong", pad(0), 11, 32},
        {"middle padding byte wrong", pad(8), 11, 32},
        {"padding length past the MAC", long_pad, 11, 32},
        {"padding length past the body", huge_pad, 11, 32},
        {"MAC wrong", bad_mac, 11, 32},
        {"MAC wrong, no content", bad_mac, 0, 32},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness x;
        x.hs_to_connection = true;
        const Suite& s = kSuites[1];
        Keys k(s);
        Install(x, s, k);
        oracle::Direction server(s.code, k.key, k.iv, k.mac, true);
        // The row without content matters because empty application records are skipped: its
        // failure shows that the MAC is checked before a record is dropped as empty.
        x.feed.push_back(server.seal(23, 0x0301, Filled(c.content, 9), c.options));
        const auto got = Request(x);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].id, SSL_RP_FAIL_IND);
        // The same status in every row, so the report does not tell a padding failure from a MAC
        // failure.
        EXPECT_EQ(got[0].status, c.status);
    }
}

TEST_F(RecordProcessTest, ABodyTooShortForTheMacIsABadRecordMac) {
    // One AES block: shorter than the 20-byte MAC with its padding.
    const Suite& s = kSuites[1];
    Keys k(s);
    Install(h, s, k);
    // 16 bytes are a whole AES block, so the body gets past the check that gives status 33 for
    // broken blocks and fails later.
    h.feed.push_back(record(23, 0x0301, Bytes(16, 0)));
    auto got = Request(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 32);
}

TEST_F(RecordProcessTest, CipherFailuresTable) {
    struct Case {
        const char* name;
        std::uint16_t suite;
        Bytes body;
        std::uint8_t status;
    };
    // 37 bytes are two blocks and 5 bytes over. 0x4800 is the largest body that the header check
    // lets through, one less than the 0x4801 refused in HeaderChecksTable.
    const Case cases[] = {
        {"AES body not whole blocks", 0x2F, Bytes(37, 0), 33},
        {"a body 0x4800 long gets to the padding check", 0x2F, Bytes(0x4800, 0), 32},
        {"an MD5 suite cannot be checked", 0x04, Bytes(40, 0), 52},
        {"a cipher the layer does not run", 0x0A, Bytes(40, 0), 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness x;
        x.hs_to_connection = true;
        // ssl_pending_keys_new has to accept these lengths for every suite in the table, or the
        // harness aborts. The suites with status 52 thus fail only at their first protected
        // record, after the ChangeCipherSpec has been taken.
        x.rp_keys(c.suite, Filled(16, 1), Filled(16, 2), Filled(20, 3));
        x.feed_bytes(rh::concat({record(20, 0x0301, {1}), record(23, 0x0301, c.body)}));
        ASSERT_EQ(Request(x).at(0).id, SSL_RP_CCSP_IND);
        const auto got = Request(x);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].id, SSL_RP_FAIL_IND);
        EXPECT_EQ(got[0].status, c.status);
    }
}

TEST_F(RecordProcessTest, PendingKeysAfterAFailureAreDroppedWithTheEvent) {
    h.feed.push_back(record(25, 0x0301, {1}));
    ASSERT_EQ(Request(h).at(0).status, 49);
    h.rp_keys(0x2F, Filled(16, 1), Filled(16, 2), Filled(20, 3));
    h.run();
    // Both pointers still null means that the stopped receiver did not take the keys over from the
    // event.
    EXPECT_EQ(h.rp.pending_cipher, nullptr);
    EXPECT_EQ(h.rp.pending_mac_secret, nullptr);
}

TEST_F(RecordProcessTest, Ssl30RecordsCarryTheSsl30Mac) {
    // RC4 with SHA-1 is offered for SSL 3.0 too: the version in force picks the MAC.
    const Suite& s = kSuites[0];
    Keys k(s);
    h.rp_keys(s.code, k.key, k.iv, k.mac);
    oracle::Direction server(s.code, k.key, k.iv, k.mac, true);
    // The first record fixes version 3.0, so no SSL_RP_SET_VERSION is needed here. Two sealed
    // records also show that the number in the SSL 3.0 MAC counts on.
    h.feed_bytes(rh::concat({record(20, 0x0300, {1}), server.seal(23, 0x0300, Text("three")),
                             server.seal(23, 0x0300, Text("zero"))}));
    EXPECT_EQ(Request(h).at(0).id, SSL_RP_CCSP_IND);
    EXPECT_EQ(Request(h).at(0).data, Text("three"));
    EXPECT_EQ(Request(h).at(0).data, Text("zero"));
    // A record MACed as TLS 1.0 under 3.0 fails.
    Harness x;
    x.hs_to_connection = true;
    x.rp_keys(s.code, k.key, k.iv, k.mac);
    oracle::Direction tls(s.code, k.key, k.iv, k.mac, true);
    x.rp_set_version(0x0300);
    // The MAC is made for TLS 1.0. Changing the version byte in the header afterwards gets the
    // record past the version check, which would give 41, so the 32 below comes from the MAC.
    Bytes r = tls.seal(23, 0x0301, Text("tls"));
    r[2] = 0;  // the header says 3.0
    x.feed_bytes(rh::concat({record(20, 0x0300, {1}), r}));
    EXPECT_EQ(Request(x).at(0).id, SSL_RP_CCSP_IND);
    EXPECT_EQ(Request(x).at(0).status, 32);
}

using wap_trace_test::Capture;
using wap_trace_test::g_trace;

// Lower case, two digits a byte and no separators; the search below finds a dump only in this
// form.
std::string Hex(const Bytes& b) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t x : b) {
        s += kDigits[x >> 4];
        s += kDigits[x & 15];
    }
    return s;
}

TEST_F(RecordProcessTest, TracesNameTheStepsAndShowNoKeyOrContent) {
    const WapTracePrint saved = wap_trace_print;
    wap_trace_print = Capture;
    g_trace.clear();
    {
        // The search below needs a suite with an IV: an empty string is found at position 0 of
        // every trace, so the empty IV of RC4 would fail the test.
        const Suite& s = kSuites[1];
        Keys k(s);
        Harness x;
        x.hs_to_connection = true;
        Install(x, s, k);
        oracle::Direction server(s.code, k.key, k.iv, k.mac, true);
        oracle::Direction::Options bad;
        bad.bad_mac = true;
        const Bytes secret_text = Text("a secret page");
        x.feed_bytes(rh::concat({server.seal(23, 0x0301, secret_text), server.seal(23, 0x0301, Text("x"), bad)}));
        EXPECT_EQ(Request(x).at(0).data, secret_text);
        EXPECT_EQ(Request(x).at(0).status, 32);
        x.rs_keys(s.code, k.key, k.iv, k.mac);
        // The ChangeCipherSpec puts the write keys in force, so the secret text after it goes
        // through sealing and the sender's traces are searched too.
        x.rs_send(20, {1});
        x.rs_send(23, secret_text);
        x.run();
        // The key material and the content in none of the usual renderings.
        for (const Bytes& b : {k.key, k.iv, k.mac, secret_text}) {
            EXPECT_EQ(g_trace.find(Hex(b)), std::string::npos);
            EXPECT_EQ(g_trace.find(std::string(b.begin(), b.end())), std::string::npos);
        }
    }
    // The print hook is global, so it is put back for the tests that follow. The harness is gone
    // by now, and its destructor still ran with the capture in place.
    wap_trace_print = saved;
    // The 7 is the harness's default socket number.
    EXPECT_NE(g_trace.find("SSL_Srv: 7 record Complete record received"), std::string::npos);
    EXPECT_NE(g_trace.find("SSL_Srv: 7 record Changing Receiving CipherSpec"), std::string::npos);
    EXPECT_NE(g_trace.find("SSL_Srv: 7 record MAC Failed"), std::string::npos);
    EXPECT_NE(g_trace.find("SSL_Srv: 7 record Sending Record"), std::string::npos);
    EXPECT_NE(g_trace.find("IDLE () --> Wait for data ()"), std::string::npos);
    EXPECT_NE(g_trace.find("} /* SSLServer_rec_process_verify_mac */"), std::string::npos);
}

}  // namespace
}  // namespace rec_process_test
