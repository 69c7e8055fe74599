// Handshake-message reassembly on the event harness: messages cut out of
// one record or joined from several (through the real record receiver fed
// by the socket stub), incomplete and unknown messages, the unsolicited
// HelloRequest and the ChangeCipherSpec in its place in the stream.
#include <gtest/gtest.h>

#include "rec_harness.h"

namespace hs_msg_test {
namespace {

using rh::Bytes;
using rh::Got;
using rh::Harness;
using rh::hs_message;
using rh::record;

// Steps of 3 make a shifted or doubled byte visible when a joined message is compared.
Bytes Filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 3);
    return b;
}

// Makes one request and returns the answers it led to. An empty result means the handler is still
// waiting for data.
std::vector<Got> Ask(Harness& h) {
    h.hs_recv_req();
    h.run();
    return h.take();
}

// The record holds 74, 304 and 4 bytes of messages, each with its 4-byte header. The first request
// fetches the record; the other two must be served from what is left of it.
TEST(HandshakeMessages, ThreeMessagesInOneRecordAreAnsweredFromTheBuffer) {
    Harness h;
    const Bytes hello = hs_message(2, Filled(70, 1));
    const Bytes certificate = hs_message(11, Filled(300, 2));
    const Bytes done = hs_message(14, {});
    h.feed.push_back(record(22, 0x0301, rh::concat({hello, certificate, done})));
    for (const Bytes& want : {hello, certificate, done}) {
        const auto got = Ask(h);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].id, SSL_HS_MSG_RECV_RESP);
        EXPECT_EQ(got[0].status, 0);
        EXPECT_EQ(got[0].type, 22);
        EXPECT_EQ(got[0].data, want);  // the length covers one message
    }
    EXPECT_EQ(h.recv_reqs, 1);
    // One record request for three answers; the buffer is released once its last message has gone
    // out.
    EXPECT_EQ(h.routed(SSL_RP_RECV_REQ), 1);
    EXPECT_EQ(h.hs.buffered, 0u);
    EXPECT_EQ(h.hs.buffer, nullptr);
}

// The 1004 bytes are cut into 2, 598 and 404. The first cut falls inside the 4-byte header, so the
// message length is unknown until the second record is in.
TEST(HandshakeMessages, AMessageOverThreeRecordsAsksForRecordsTwiceMore) {
    Harness h;
    const Bytes certificate = hs_message(11, Filled(1000, 5));
    h.feed_bytes(rh::concat({record(22, 0x0301, Bytes(certificate.begin(), certificate.begin() + 2)),
                             record(22, 0x0301, Bytes(certificate.begin() + 2, certificate.begin() + 600)),
                             record(22, 0x0301, Bytes(certificate.begin() + 600, certificate.end()))}),
                 7);
    const auto got = Ask(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, certificate);
    EXPECT_EQ(h.routed(SSL_RP_RECV_REQ), 3);
}

// A header takes 4 bytes, so with 3 even types 3 and 0xFF, unknown to the handler, are not judged
// yet; the bytes stay buffered.
TEST(HandshakeMessages, ThreeBytesAreNeverComplete) {
    for (std::uint8_t type : {0, 2, 3, 11, 0xFF}) {
        SCOPED_TRACE(type);
        Harness h;
        EXPECT_TRUE(Ask(h).empty());  // waiting for data
        h.hs_ind(SSL_RP_HANDSHAKE_IND, {type, 0, 0});
        h.run();
        EXPECT_TRUE(h.take().empty());
        EXPECT_EQ(h.hs.state, SSL_HS_STATE_WAIT_FOR_DATA);
        EXPECT_EQ(h.hs.buffered, 3u);
    }
}

TEST(HandshakeMessages, TypesOutsideTheHandshakeAreDeliveredAtOnceAsErrors) {
    // Known: 0, 1, 2, 11 to 16 and 20; every other type is unexpected.
    for (int type = 0; type < 256; ++type) {
        const bool known = type == 0 || type == 1 || type == 2 || (type >= 11 && type <= 16) || type == 20;
        SCOPED_TRACE(type);
        Harness h;
        EXPECT_TRUE(Ask(h).empty());
        // The header announces 9 bytes and one follows. A known type has to wait for the other 8,
        // while an unknown one is answered from the header alone, with status 49 and no data.
        h.hs_ind(SSL_RP_HANDSHAKE_IND, {static_cast<std::uint8_t>(type), 0, 0, 9, 1});  // incomplete if known
        h.run();
        const auto got = h.take();
        if (known) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].status, 49);
            EXPECT_TRUE(got[0].data.empty());
        }
    }
}

TEST(HandshakeMessages, AnErrorStaysForEveryLaterAnswer) {
    Harness h;
    Ask(h);
    h.hs_ind(SSL_RP_HANDSHAKE_IND, {3, 0, 0, 0});
    h.run();
    ASSERT_EQ(h.take().at(0).status, 49);
    // A well-formed message after the failure must not bring the handler back to success.
    h.hs_ind(SSL_RP_HANDSHAKE_IND, hs_message(2, {1}));
    const auto got = Ask(h);
    ASSERT_FALSE(got.empty());
    // Looks at the last answer, as the message that came in unasked may have produced one of its
    // own before the request.
    EXPECT_EQ(got.back().status, 49);
}

// A HelloRequest is the one message accepted without a request: type 0 and length 0, four zero
// bytes. It arrives here in two halves, and the handler asks for another record by itself to
// complete it.
TEST(HandshakeMessages, AHelloRequestWhileIdleIsDeliveredOnceWhole) {
    Harness h;
    h.hs_ind(SSL_RP_HANDSHAKE_IND, {0, 0});
    h.run();
    EXPECT_TRUE(h.take().empty());  // asks for the rest
    EXPECT_EQ(h.routed(SSL_RP_RECV_REQ), 1);
    h.hs_ind(SSL_RP_HANDSHAKE_IND, {0, 0});
    h.run();
    const auto got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(got[0].status, 0);
}

// The message is complete and of a known type; it fails merely because nobody asked for it.
TEST(HandshakeMessages, OtherHandshakeDataWhileIdleIsUnexpected) {
    Harness h;
    h.hs_ind(SSL_RP_HANDSHAKE_IND, hs_message(2, {1, 2}));
    h.run();
    const auto got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 49);
    EXPECT_TRUE(got[0].data.empty());
}

// Each request gets the next item of the stream in order. The 20 in type is the record's content
// type for ChangeCipherSpec; the Finished message also starts with 20, but arrives under content
// type 22.
TEST(HandshakeMessages, AChangeCipherSpecComesInItsPlaceInTheStream) {
    Harness h;
    const Bytes done = hs_message(14, {});
    const Bytes finished = hs_message(20, Filled(12, 9));
    h.feed_bytes(rh::concat({record(22, 0x0301, done), record(20, 0x0301, {1}), record(22, 0x0301, finished)}));
    auto got = Ask(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, done);
    got = Ask(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 20);
    EXPECT_EQ(got[0].data, (Bytes{1}));
    EXPECT_EQ(got[0].status, 0);
    got = Ask(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 22);
    EXPECT_EQ(got[0].data, finished);
}

// Unlike handshake data, a ChangeCipherSpec that comes early is no error: it is held back and
// answers the next request.
TEST(HandshakeMessages, AChangeCipherSpecWhileIdleWaitsForTheNextRequest) {
    Harness h;
    h.hs_ind(SSL_RP_CCSP_IND, {1});
    h.run();
    EXPECT_TRUE(h.take().empty());
    const auto got = Ask(h);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 20);
}

// The header announces 12 bytes and 2 have arrived when the ChangeCipherSpec comes. The answer
// carries the ChangeCipherSpec's type and content together with the decode error, status 36.
TEST(HandshakeMessages, AChangeCipherSpecCuttingAMessageIsADecodeError) {
    Harness h;
    Ask(h);
    h.hs_ind(SSL_RP_HANDSHAKE_IND, {20, 0, 0, 12, 1, 2});
    h.hs_ind(SSL_RP_CCSP_IND, {1});
    h.run();
    const auto got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 36);
    EXPECT_EQ(got[0].type, 20);
    EXPECT_EQ(got[0].data, (Bytes{1}));
}

// Without the empty record the pieces would join to 2, 0, 0, 1, 7, a whole message. The empty one
// ends the request with status 52, and the bytes after it bring no second answer.
TEST(HandshakeMessages, AnEmptyRecordAfterBufferedBytesIsAnInternalError) {
    Harness h;
    Ask(h);
    h.hs_ind(SSL_RP_HANDSHAKE_IND, {2, 0});
    h.hs_ind(SSL_RP_HANDSHAKE_IND, {});
    h.hs_ind(SSL_RP_HANDSHAKE_IND, {0, 1, 7});
    h.run();
    const auto got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 52);
}

}  // namespace
}  // namespace hs_msg_test
