// The packet layer in the started phone OS with the real server: the test
// task plays the peer's pipe end point (OBEX packets as pipe data) and the
// local OBEX user (answering the server's indications).
#include <gtest/gtest.h>

#include <string>

#include "obex_harness.h"
#include "obex_stk.h"
#include "obex_stk_fake.h"

namespace obex_stk_os_test {

namespace {

using obh::Bytes;
using obh::Received;
using obh::Who;
using namespace obex_stk_fake;

bool is_status(const Received& r, std::uint8_t byte4, std::uint8_t byte7) {
    return r.key == 0xD960 && obh::pb(r.bytes, 3) == 5 && obh::pb(r.bytes, 4) == byte4 && obh::pb(r.bytes, 7) == byte7;
}
bool is_data(const Received& r) { return r.key == 0xD920; }

// A pipe made by the server to the peer's end point named `name`, enabled
// and with the flow released; the records of the peer cleared.
std::uint8_t open_pipe(std::uint32_t name) {
    EXPECT_TRUE(obh::peer_name_add(name));
    const auto query = obh::take(Who::Peer, [](const Received& r) { return r.key == 0xD960 && obh::pb(r.bytes, 4) == 1; });
    if (!query) {
        ADD_FAILURE() << "no frame size query";
        return 0xFF;
    }
    const std::uint8_t handle = obh::pb(query->bytes, 2);
    obh::peer_frame_size(handle, 1000);
    EXPECT_TRUE(obh::take(Who::Peer, [](const Received& r) { return is_status(r, 0, 2); })) << "flow released";
    obh::clear(Who::Peer);
    return handle;
}


// The user's record of `key`, its session id in byte 2.
std::optional<Received> user_got(std::uint16_t key) { return obh::take(Who::User, obh::key_is(key)); }

// Whether the user was told of a Get, Put or SetPath.
bool user_saw_request() {
    for (const Received& r : obh::received(Who::User)) {
        if (r.key == 0x361B || r.key == 0x3611 || r.key == 0x3613 || r.key == 0x3616 || r.key == 0x3624) return true;
    }
    return false;
}

// The peer's Connect answered by the user; the session id.
std::uint8_t connect(std::uint8_t handle, const Bytes& headers = {}) {
    obh::peer_data(handle, connect_packet(0x80, 0x0400, headers));
    const auto ind = user_got(0x3604);
    if (!ind) {
        ADD_FAILURE() << "no connect indication";
        return 0;
    }
    const std::uint8_t sid = obh::pb(ind->bytes, 2);
    obh::user_send({0x01, 0x05, sid, 0, 0, 0, 0, 0});
    const Bytes r = obh::peer_packet();
    EXPECT_FALSE(r.empty());
    if (!r.empty()) EXPECT_EQ(r[0], OBEX_RSP_OK);
    obh::clear(Who::Peer);
    return sid;
}

// What the peer received until (and with) the flow's release.
std::vector<Received> until_go() {
    for (int i = 0; i < 3000; ++i) {
        const std::vector<Received> got = obh::received(Who::Peer);
        for (const Received& r : got) {
            if (is_status(r, 0, 2)) {
                obh::clear(Who::Peer);
                return got;
            }
        }
        obh::take(Who::Peer, [](const Received&) { return false; }, 20);
    }
    ADD_FAILURE() << "the flow was not released";
    return obh::received(Who::Peer);
}

// Stop, the answer (`code`), go: in this order, nothing else.
void expect_stop_answer_go(const std::vector<Received>& got, std::uint8_t code) {
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(is_status(got[0], 0, 1)) << "stop first";
    ASSERT_TRUE(is_data(got[1]));
    EXPECT_EQ(obh::pb(got[1].bytes, 3), code);
    EXPECT_TRUE(is_status(got[2], 0, 2)) << "go after the answer";
}

// A Put of three packets: Continue after each but the last, the peer
// stopped after every packet and let go after every answer.
void PutFlowBody() {
    obh::start();
    const std::uint8_t h = open_pipe(obh::peer_name(0));
    const std::uint8_t sid = connect(h);

    // The first packet in pipe data blocks of 1, 1 and the rest.
    const Bytes first = packet(0x02, cat({text_header(0x01, u"telecom/x.vcf"), u32_header(0xC3, 6)}));
    obh::peer_data(h, {first[0]});
    obh::peer_data(h, {first[1]});
    obh::peer_data(h, Bytes(first.begin() + 2, first.end()));
    const auto put = user_got(0x3611);
    ASSERT_TRUE(put);
    EXPECT_EQ(obh::pb(put->bytes, 2), sid);
    obh::user_send({0x02, 0x12, sid, 0x00, 0, 0, 0, 0});
    expect_stop_answer_go(until_go(), OBEX_RSP_CONTINUE);

    obh::peer_data(h, packet(0x02, bytes_header(0x48, std::string("abc"))));
    const auto data1 = user_got(0x3613);
    ASSERT_TRUE(data1);
    EXPECT_EQ(obh::pb(data1->bytes, 3), 0) << "not the last part";
    obh::user_send({0x03, 0x14, sid, 0x73, 0, 0, 0, 0});
    expect_stop_answer_go(until_go(), OBEX_RSP_CONTINUE);

    obh::peer_data(h, packet(0x82, bytes_header(0x49, std::string("def"))));
    const auto data2 = user_got(0x3613);
    ASSERT_TRUE(data2);
    EXPECT_EQ(obh::pb(data2->bytes, 3), 1) << "the last part";
    obh::user_send({0x04, 0x14, sid, 0x73, 0, 0, 0, 0});
    expect_stop_answer_go(until_go(), OBEX_RSP_OK);
    EXPECT_TRUE(user_got(0x3615)) << "put done";
}

TEST(ObexStkOs, PutEndsInContinueUntilItsFinalPacketWithStopAndGo) { EXPECT_EQ(obh::run(PutFlowBody), 0); }

// The Connect check by the service kind of the peer's end-point name.
void ConnectCheckBody() {
    obh::start();
    const Bytes uuid(obex_folder_browsing_uuid, obex_folder_browsing_uuid + 16);
    struct Try {
        Bytes headers;
        bool accepted;
    };
    struct Kind {
        std::uint8_t service;
        std::vector<Try> tries;  // refusals first: an accepted Connect ends the tries
    };
    const Kind kinds[] = {
        {2, {{bytes_header(0x46, std::string("x")), false}, {{}, true}}},
        {3, {{{}, false}, {bytes_header(0x46, std::string("SYNCML-SYNC")), false}, {bytes_header(0x46, uuid), true}}},
        {4,
         {{bytes_header(0x46, std::string("SYNCML-SYNC12345")), false},  // 16 bytes: not SyncML
          {{}, false},
          {bytes_header(0x46, std::string("SYNCML-SYNC")), true}}},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(testing::Message() << "service kind " << int(k.service));
        const std::uint8_t h = open_pipe(obh::peer_name(k.service));
        for (const Try& t : k.tries) {
            obh::peer_data(h, connect_packet(0x80, 0x0400, t.headers));
            if (t.accepted) {
                EXPECT_TRUE(user_got(0x3604)) << "the user is told";
            } else {
                const Bytes r = obh::peer_packet();
                ASSERT_GE(r.size(), 7u);
                EXPECT_EQ(r[0], OBEX_RSP_PRECONDITION_FAILED);
                EXPECT_EQ(r.size(), 7u) << "a bare Connect response";
            }
        }
        obh::settle();
        for (const Received& r : obh::received(Who::User)) {
            EXPECT_NE(r.key, 0x3604) << "no connect indication for a refused Connect";
        }
        EXPECT_TRUE(obh::peer_name_remove(obh::peer_name(k.service)));
        obh::clear(Who::User);
        obh::clear(Who::Peer);
    }
}

TEST(ObexStkOs, ConnectCheckByServiceKind) { EXPECT_EQ(obh::run(ConnectCheckBody), 0); }

// A Get before any Connect is not answered; malformed packets after the
// Connect are answered Bad Request; a Name leaving the folder tree is
// refused before the user sees it.
void UnansweredAndRefusedBody() {
    obh::start();
    const std::uint8_t h = open_pipe(obh::peer_name(0));
    obh::peer_data(h, packet(0x83, text_header(0x01, u"telecom/pb.vcf")));
    obh::settle();
    const std::uint8_t sid = connect(h);  // its answer is the first the peer gets
    EXPECT_NE(sid, 0);
    obh::settle();
    EXPECT_FALSE(user_saw_request()) << "the Get reached nobody";

    struct Bad {
        Bytes data;
        std::uint8_t code;
    };
    const Bad bad[] = {
        {{0x83, 0x00, 0x02}, OBEX_RSP_BAD_REQUEST},
        {packet(0x83, {0x01, 0x00, 0x09, 0x00, 'a'}), OBEX_RSP_BAD_REQUEST},
        {packet(0x82, cat({text_header(0x01, u"../telecom"), bytes_header(0x49, std::string("x"))})),
         OBEX_RSP_FORBIDDEN},
        {packet(0x83, text_header(0x01, u"a/../../x")), OBEX_RSP_FORBIDDEN},
    };
    for (const Bad& b : bad) {
        obh::peer_data(h, b.data);
        const Bytes r = obh::peer_packet();
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0], b.code);
    }
    obh::settle();
    EXPECT_FALSE(user_saw_request()) << "no user saw the refused Names";

    // An unknown opcode before any Connect: Bad Request, and the pipe goes.
    EXPECT_TRUE(obh::peer_name_remove(obh::peer_name(0)));
    EXPECT_TRUE(obh::take(Who::Peer, obh::key_is(0xD942))) << "the first session's pipe disconnected";
    obh::clear(Who::Peer);
    const std::uint8_t h2 = open_pipe(obh::peer_name(1));
    obh::peer_data(h2, {0x06, 0x00, 0x03});
    const Bytes r = obh::peer_packet();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], OBEX_RSP_BAD_REQUEST);
    EXPECT_TRUE(obh::take(Who::Peer, obh::key_is(0xD942))) << "the pipe disconnected";
}

TEST(ObexStkOs, GetBeforeConnectUnansweredBadPacketsAndNamesRefused) {
    EXPECT_EQ(obh::run(UnansweredAndRefusedBody), 0);
}

}  // namespace

}  // namespace obex_stk_os_test
