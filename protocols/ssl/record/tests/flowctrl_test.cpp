// Send flow control on the event harness: one socket send at a time, the
// answers to the requester's queue, flow control with and without bytes
// handed back, and the socket statuses as SSL statuses.
#include <gtest/gtest.h>

#include <cstring>

#include "kmf_msg.h"
#include "rec_harness.h"

namespace flowctrl_test {
namespace {

using rh::Bytes;
using rh::Harness;

// Neighbouring bytes differ by one and wrap after 255, so a part sent from the wrong offset shows
// up in the comparison.
Bytes Filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i);
    return b;
}

class FlowControlTest : public ::testing::Test {
protected:
    // Turns off the harness's own success answers, so each test decides when a send is answered
    // and with what.
    FlowControlTest() { h.auto_send_ok = false; }
    Harness h;
};

// Both requests are queued before the first run, yet one record is out until its answer arrives;
// that answer also releases the second.
TEST_F(FlowControlTest, TwoSendsGoOutInOrderEachAfterTheFormersAnswer) {
    h.fc_send(Filled(30, 1), 0);
    h.fc_send(Filled(5, 100), 0);
    h.run();
    ASSERT_EQ(h.records_sent().size(), 1u);
    EXPECT_EQ(h.records_sent()[0], Filled(30, 1));
    EXPECT_TRUE(h.take().empty());
    h.sckt_send_resp(0, 30);
    h.run();
    auto got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, SSL_FC_SEND_RESP);
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(got[0].sent, 30);
    ASSERT_EQ(h.records_sent().size(), 2u);
    EXPECT_EQ(h.records_sent()[1], Filled(5, 100));
    h.sckt_send_resp(0, 5);
    h.run();
    EXPECT_EQ(h.take().size(), 1u);
    // The requests as the socket server reads them: transaction ids from 1,
    // inline data after 8 bytes.
    EXPECT_EQ(h.requests[0].payload.size(), 38u);
    // The last two of the 8 bytes are the length, high byte first, here 0 and 30; byte 3 holds the
    // flags of the request, here 0.
    EXPECT_EQ(Bytes(h.requests[0].payload.begin(), h.requests[0].payload.begin() + 8),
              (Bytes{1, 0x18, 7, 0, 0, 0, 0, 30}));
    EXPECT_EQ(h.requests[1].payload[0], 2);
}

// By reference the payload is the 8-byte head plus a pointer, however long the data is. The length
// field still gives the data's size: 300 is 1 and 44.
TEST_F(FlowControlTest, DataByReferencePassesToTheSocketServer) {
    h.fc_send(Filled(300, 1), 0x60);
    h.run();
    ASSERT_EQ(h.requests.size(), 1u);
    const Bytes& p = h.requests[0].payload;
    EXPECT_EQ(p.size(), 8 + sizeof(void*));
    EXPECT_EQ(p[3], 0x60);
    EXPECT_EQ(p[6] << 8 | p[7], 300);
    EXPECT_EQ(h.requests[0].data, Filled(300, 1));  // the stub frees the block
}

// Status 26 with 10 of 10 bytes sent turns flow control on with nothing left over. The requester
// therefore gets its success first and the notification, status 1 for on, after it.
TEST_F(FlowControlTest, FlowControlWithNothingUnsentAnswersAtOnce) {
    h.fc_send(Filled(10, 1), 0);
    h.run();
    h.sckt_send_resp(26, 10);
    h.run();
    auto got = h.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, SSL_FC_SEND_RESP);
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(got[1].id, SSL_FC_STATUS_NTF);
    EXPECT_EQ(got[1].status, 1);
    // A send while flow control is on waits for its end.
    h.fc_send(Filled(4, 50), 0);
    h.run();
    EXPECT_EQ(h.records_sent().size(), 1u);
    // The end of flow control alone releases the waiting send; no new request is needed.
    h.sckt_flowcontrol_ntf();
    h.run();
    got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, SSL_FC_STATUS_NTF);
    EXPECT_EQ(got[0].status, 0);
    ASSERT_EQ(h.records_sent().size(), 2u);
    EXPECT_EQ(h.records_sent()[1], Filled(4, 50));
}

// The socket takes 30 of 40 bytes and hands the last 10 back, once inline and once by reference.
// The send counts as unfinished until those 10 are out too.
TEST_F(FlowControlTest, UnsentBytesAreSentAgainAfterFlowControlAndAnsweredToTheRequester) {
    for (bool by_ref : {false, true}) {
        SCOPED_TRACE(by_ref);
        Harness x;
        x.auto_send_ok = false;
        const Bytes data = Filled(40, 1);
        x.fc_send(data, 0x40);
        x.run();
        x.sckt_send_resp(49, 30, Bytes(data.begin() + 30, data.end()), 0x40, by_ref);
        x.run();
        auto got = x.take();
        // Just the flow control notification arrives; answering here would tell the requester its
        // data was sent while 10 bytes are still held.
        ASSERT_EQ(got.size(), 1u);  // no answer yet
        EXPECT_EQ(got[0].id, SSL_FC_STATUS_NTF);
        EXPECT_EQ(got[0].status, 1);
        x.sckt_flowcontrol_ntf();
        x.run();
        ASSERT_EQ(x.records_sent().size(), 2u);
        EXPECT_EQ(x.records_sent()[1], Bytes(data.begin() + 30, data.end()));
        // The repeat goes out the way the bytes came back: 0x20 is added to the flags when they
        // are held by reference.
        EXPECT_EQ(x.requests[1].payload[3], by_ref ? 0x60 : 0x40);
        x.sckt_send_resp(0, 10);
        x.run();
        got = x.take();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].id, SSL_FC_STATUS_NTF);
        EXPECT_EQ(got[0].status, 0);
        EXPECT_EQ(got[1].id, SSL_FC_SEND_RESP);  // to the first requester
        // The count is that of the last socket answer, 10, not the total of 40.
        EXPECT_EQ(got[1].sent, 10);
    }
}

// b is already queued when a comes back incomplete. Sending b before the last 10 bytes of a would
// put it in the middle of a's record.
TEST_F(FlowControlTest, UnsentBytesGoAheadOfASendThatWaitedBehindThem) {
    const Bytes a = Filled(40, 1), b = Filled(6, 200);
    h.fc_send(a, 0x40);
    h.fc_send(b, 0x40);
    h.run();
    h.sckt_send_resp(49, 30, Bytes(a.begin() + 30, a.end()), 0x40);
    h.run();
    h.sckt_flowcontrol_ntf();
    h.run();
    h.sckt_send_resp(0, 10);
    h.run();
    const auto sent = h.records_sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], Bytes(a.begin() + 30, a.end()));  // the stream keeps its order
    EXPECT_EQ(sent[2], b);
}

// The request's flags lack 0x40, so the bytes in the answer are not used even though they are
// there. The send fails with status 1, without a flow control notification, and the machine is
// idle again.
TEST_F(FlowControlTest, UnsentBytesTheAnswerDoesNotCarryFailTheSend) {
    h.fc_send(Filled(40, 1), 0);  // no bytes asked back
    h.run();
    h.sckt_send_resp(49, 30, Filled(10, 31), 0);
    h.run();
    const auto got = h.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, SSL_FC_SEND_RESP);
    EXPECT_EQ(got[0].status, 1);
    EXPECT_EQ(h.fc.state, SSL_FC_STATE_IDLE);
}

TEST_F(FlowControlTest, SocketStatusesMapToSslStatuses) {
    // Pairs of socket status and expected SSL status. Several socket statuses may share one
    // result, as 10 and 11 do with 8; 1 and 255 both give the general status 1.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0},   {6, 11},  {7, 10}, {10, 8}, {11, 8},  {12, 2},
                                                           {14, 13}, {18, 12}, {19, 9}, {20, 5}, {1, 1},   {255, 1}};
    for (const auto& [socket_status, ssl_status] : cases) {
        SCOPED_TRACE(socket_status);
        // A fresh harness per case keeps the last_status of one case out of the next.
        Harness x;
        x.auto_send_ok = false;
        x.fc_send(Filled(3, 1), 0);
        x.run();
        x.sckt_send_resp(socket_status, 0);
        x.run();
        const auto got = x.take();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].status, ssl_status);
        EXPECT_EQ(x.fc.state, SSL_FC_STATE_IDLE);
        EXPECT_EQ(x.fc.last_status, ssl_status);
    }
}

// Stray answers must neither reach a requester nor move the state, whether the machine is idle or
// waiting.
TEST_F(FlowControlTest, AnswersNoStateWaitsForAreDeleted) {
    h.sckt_send_resp(0, 3);  // nothing sent yet
    h.sckt_flowcontrol_ntf();
    h.sckt_send_resp(0, 3, Filled(3, 1), 0x40, true);  // its block freed with it
    h.run();
    EXPECT_TRUE(h.take().empty());
    EXPECT_EQ(h.fc.state, SSL_FC_STATE_IDLE);
    // A short answer while waiting is dropped too.
    h.fc_send(Filled(3, 1), 0);
    h.run();
    // Six zeroed bytes with just the message code set. The state must stay at waiting, so that a
    // proper answer can still complete the send.
    std::uint8_t* m = CM_KMFMes_Alloc(6);
    std::memset(m, 0, 6);
    m[1] = 0x19;
    h.post(ssl_event_new_msg(SSL_EV_SCKT_SEND_RESP, m));
    h.run();
    EXPECT_TRUE(h.take().empty());
    EXPECT_EQ(h.fc.state, SSL_FC_STATE_WAIT_SEND_RESP);
}

// The id is one byte: request 255 carries 255, request 256 carries 0 and request 257 carries 1
// again, which is why 257 sends are needed.
TEST_F(FlowControlTest, TransactionIdsCountUpAndWrap) {
    for (int i = 0; i < 257; ++i) {
        h.fc_send({1}, 0);
        h.run();
        h.sckt_send_resp(0, 1);
        h.run();
    }
    ASSERT_EQ(h.requests.size(), 257u);
    EXPECT_EQ(h.requests[0].payload[0], 1);
    EXPECT_EQ(h.requests[254].payload[0], 255);
    EXPECT_EQ(h.requests[255].payload[0], 0);
    EXPECT_EQ(h.requests[256].payload[0], 1);
}

}  // namespace
}  // namespace flowctrl_test
