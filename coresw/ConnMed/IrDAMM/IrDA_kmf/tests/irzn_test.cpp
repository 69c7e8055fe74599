// Link messages over IrDA without a running kernel: messages for the PC cut
// into SDUs, messages from the PC rebuilt from SDUs of any cut, the length
// field checked, the PC's device learnt, and the media module's request
// predicates.
#include <gtest/gtest.h>

#include <vector>

#include "irda_mgr.h"
#include "irda_tasks.h"
#include "irzn.h"
#include "link_edges_fake.h"

namespace irzn_test {

using edges_fake::Bytes;
using edges_fake::rec;

// Each test starts with no message under way and must end with as many memory blocks in use as it
// began with, so a leak fails the test that made it.
class Irzn : public ::testing::Test {
protected:
    // install() comes first because it sets up the block memory. irzn_forget() then drops what an
    // earlier test left, and only after that is the baseline counted.
    void SetUp() override {
        edges_fake::install();
        irzn_forget();
        blocks_ = edges_fake::live_blocks();
    }
    // irzn_reset() runs while the fake is still in place and releases messages a test left half
    // done; what remains above the baseline is a real leak.
    void TearDown() override {
        irzn_reset();
        edges_fake::uninstall();
        EXPECT_EQ(edges_fake::live_blocks(), blocks_) << "a block leaked";
    }
    std::uint32_t blocks_ = 0;
};

// A message of `total` bytes from device byte `sdev`, as it travels on the
// IrDA stream (length field big-endian).
Bytes stream_message(std::uint16_t total, std::uint8_t sdev = 0x1C) {
    // `total` must be at least 6, as the length field leaves out the first six bytes. For 24 bytes
    // it holds 18, stored as 0x00 0x12. The rising fill makes a lost or swapped piece visible in a
    // comparison.
    Bytes m(total);
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(0x30 + i);
    m[0] = 0;
    m[1] = 0;
    m[2] = sdev;
    m[3] = 0x22;
    const std::uint16_t length = static_cast<std::uint16_t>(total - 6);
    m[4] = static_cast<std::uint8_t>(length >> 8);
    m[5] = static_cast<std::uint8_t>(length);
    return m;
}

// The same message as the link layer gets it (length in host order).
Bytes host_message(Bytes m) {
    // The two bytes are joined by value and copied back as a native 16-bit number, so the helper
    // works on a host of either byte order.
    const std::uint16_t length = static_cast<std::uint16_t>(m[4] << 8 | m[5]);
    std::memcpy(&m[4], &length, 2);
    return m;
}

// Passes bytes [from, to) as one SDU. The length is cut to 16 bits, so a range may hold at most
// 0xFFFF bytes.
void feed(const Bytes& b, std::size_t from, std::size_t to) {
    irzn_rx(b.data() + from, static_cast<std::uint16_t>(to - from));
}

// Covers a message that fills one segment, one that is a byte longer, one far below the segment
// size and one with a remainder.
TEST_F(Irzn, SendCutsTheMessageIntoSegments) {
    struct Case {
        std::uint16_t total, segment;
        std::vector<std::uint16_t> pieces;
    } cases[] = {
        {40, 40, {40}},           // exactly one segment
        {41, 40, {40, 1}},        // one byte more: two
        {12, 100, {12}},
        {100, 33, {33, 33, 33, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        // A fresh record for each case, so that the joined pieces are those of this message alone.
        rec() = edges_fake::Record{};
        irzn_connected(c.segment);
        Bytes host = host_message(stream_message(c.total));
        // message() writes the size field itself, so only the other header bytes and the payload
        // from byte 8 on are taken from the host form.
        std::uint8_t* m = edges_fake::message(host[0], host[1], host[2], host[3], host[6], host[7],
                                              Bytes(host.begin() + 8, host.end()));
        // irzn_send() only takes the message and posts work to IRDA_TASK. The test then calls
        // irzn_send_segments() in the task's place.
        ASSERT_EQ(irzn_send(m), 1);
        EXPECT_EQ(rec().posts.back(), (std::pair<int, SimWord>{IRDA_TASK, IRDA_WORK_LINK_MSG}));
        irzn_send_segments();
        Bytes joined;
        std::vector<std::uint16_t> sizes;
        for (const Bytes& p : rec().ttp) {
            sizes.push_back(static_cast<std::uint16_t>(p.size()));
            joined.insert(joined.end(), p.begin(), p.end());
        }
        EXPECT_EQ(sizes, c.pieces);
        EXPECT_EQ(joined, stream_message(c.total)) << "length field big-endian on the stream";
        // A null tx shows that the message is finished; otherwise the next case's send would be
        // refused.
        EXPECT_EQ(irzn.tx, nullptr);
    }
}

// TinyTP's reset in the middle of a send and of a rebuild: both copies are
// the service's own and are released with it.
TEST_F(Irzn, ForgetReleasesTheMessagesUnderWay) {
    irzn_connected(10);
    // One refusal is enough to leave the whole message waiting in irzn.tx.
    rec().ttp_refusals = 1;
    Bytes host = host_message(stream_message(25));
    ASSERT_EQ(irzn_send(edges_fake::message(host[0], host[1], host[2], host[3], host[6], host[7],
                                            Bytes(host.begin() + 8, host.end()))),
              1);
    irzn_send_segments();
    ASSERT_NE(irzn.tx, nullptr) << "the send waits for credit";
    const Bytes in = stream_message(30);
    // 12 of the 30 bytes: past the header, so the total is known, but short of the end.
    feed(in, 0, 12);
    ASSERT_NE(irzn.rx, nullptr) << "a message half rebuilt";
    irzn_forget();
    EXPECT_EQ(irzn.tx, nullptr);
    EXPECT_EQ(irzn.rx, nullptr);
    // Checked here because TearDown calls irzn_reset(), which would release both messages and hide
    // a leak in irzn_forget().
    EXPECT_EQ(edges_fake::live_blocks(), blocks_);
}

// While one message waits for credit a second is refused, not queued, and the first still goes out
// whole afterwards.
TEST_F(Irzn, SendWaitsForCreditAndRefusesASecondMessage) {
    irzn_connected(10);
    rec().ttp_refusals = 1;
    Bytes host = host_message(stream_message(25));
    // Byte 1, the receiver device, is set to 0x28 so that the report of the refused message can be
    // recognised.
    auto make = [&] {
        return edges_fake::message(host[0], 0x28, host[2], host[3], host[6], host[7], Bytes(host.begin() + 8, host.end()));
    };
    ASSERT_EQ(irzn_send(make()), 1);
    irzn_send_segments();
    EXPECT_TRUE(rec().ttp.empty()) << "no credit: nothing sent yet";
    // The pointer is kept because a refused send leaves the block with the caller, who has to
    // release it.
    std::uint8_t* second = make();
    EXPECT_EQ(irzn_send(second), 0);
    ASSERT_EQ(rec().unreachable.size(), 1u);
    EXPECT_EQ(rec().unreachable[0][1], 0x28) << "its receiver device unregistered";
    os_block_dealloc(second);  // the caller's
    irzn_send_segments();      // credit came
    // 25 bytes in segments of 10 go out as 10, 10 and 5. The refused attempt is not recorded as
    // data, so nothing was skipped or sent twice.
    ASSERT_EQ(rec().ttp.size(), 3u);
    EXPECT_EQ(rec().ttp[2].size(), 5u);
}

// A nonzero answer from data_ready holds the message back without losing it; once the answer is 0,
// the next call sends it.
TEST_F(Irzn, SendRespectsTheManagersCheck) {
    irzn_connected(50);
    rec().ready = 1;
    Bytes host = host_message(stream_message(20));
    ASSERT_EQ(irzn_send(edges_fake::message(0, 0, 0x1C, 0x22, host[6], host[7], Bytes(host.begin() + 8, host.end()))), 1);
    irzn_send_segments();
    EXPECT_TRUE(rec().ttp.empty());
    // The manager is asked, for service 8, before anything is offered to TinyTP.
    EXPECT_EQ(rec().calls.front(), "data_ready 8");
    rec().ready = 0;
    irzn_send_segments();
    EXPECT_EQ(rec().ttp.size(), 1u);
}

// The same 24 bytes must give the same single message wherever the SDU boundaries fall, even
// inside the header or the length field.
TEST_F(Irzn, ReceiveRebuildsMessagesOfAnyCut) {
    const Bytes m = stream_message(24);
    struct Case {
        const char* name;
        std::vector<std::size_t> cuts;  // SDU boundaries
    } cases[] = {
        {"whole", {0, 24}},
        {"header split over two SDUs", {0, 3, 24}},
        {"header then body", {0, 6, 24}},
        {"byte by byte", {}},
        {"body in three", {0, 10, 17, 24}},
    };
    // Taken by copy, since the empty list of the byte-by-byte case is filled in here with the
    // boundaries 0 to 24, which make 24 SDUs of one byte.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        rec() = edges_fake::Record{};
        if (c.cuts.empty())
            for (std::size_t i = 0; i <= 24; ++i) c.cuts.push_back(i);
        for (std::size_t i = 0; i + 1 < c.cuts.size(); ++i) feed(m, c.cuts[i], c.cuts[i + 1]);
        ASSERT_EQ(rec().checked.size(), 1u);
        EXPECT_EQ(rec().checked[0], host_message(m)) << "0x00 0x12 on the stream: 24 bytes, host order inside";
    }
}

// The tail shares an SDU with the end of a message. Were it kept, 0xAA 0xBB 0xCC would become the
// first header bytes of the next message and spoil it.
TEST_F(Irzn, BytesPastTheMessageEndAreNotUsed) {
    Bytes two = stream_message(12);
    const Bytes tail = {0xAA, 0xBB, 0xCC};
    two.insert(two.end(), tail.begin(), tail.end());
    feed(two, 0, two.size());
    ASSERT_EQ(rec().checked.size(), 1u);
    EXPECT_EQ(rec().checked[0].size(), 12u);
    const Bytes next = stream_message(14);
    feed(next, 0, next.size());
    ASSERT_EQ(rec().checked.size(), 2u) << "the next SDU starts a message";
    EXPECT_EQ(rec().checked[1], host_message(next));
}

// The total is the field plus 6 and has to fit 16 bits: 6 gives the smallest message, 12 bytes,
// and 0xFFF9 gives 0xFFFF, while 0xFFFA would give 0x10000.
TEST_F(Irzn, LengthFieldOutsideItsRangeDropsTheMessage) {
    struct Case {
        std::uint16_t field;
        bool kept;
    } cases[] = {
        {0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {5, false},  // no room for the objects and ids
        {6, true},                                                               // the smallest message
        {0xFFF9, true},                                                          // total 0xFFFF
        {0xFFFA, false}, {0xFFFF, false},                                        // past the 16-bit total
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        rec() = edges_fake::Record{};
        // An accepted length gets exactly its number of bytes. A rejected one gets 16, enough for
        // the whole header to be read.
        Bytes m(c.kept ? c.field + 6u : 16u, 0x41);
        // A device other than the phone's own, so that a drop can only come from the length.
        m[2] = 0x1C;
        m[4] = static_cast<std::uint8_t>(c.field >> 8);
        m[5] = static_cast<std::uint8_t>(c.field);
        // Sent as one SDU when it fits a 16-bit SDU length, else in two.
        const std::size_t first = m.size() > 0xFFFF ? 0x8000 : m.size();
        feed(m, 0, first);
        if (first < m.size()) feed(m, first, m.size());
        EXPECT_EQ(rec().checked.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(rec().checked[0].size(), c.field + 6u);
        }
        // Resynchronised: the next SDU starts a good message.
        const Bytes good = stream_message(20);
        feed(good, 0, good.size());
        ASSERT_FALSE(rec().checked.empty());
        EXPECT_EQ(rec().checked.back(), host_message(good));
    }
}

// The device number sits above the two low object bits: 0x1C is device 7, while 0x03 is still
// device 0. The cases build on each other, as a refused message must leave the device learnt
// before it in place.
TEST_F(Irzn, ThePCsDeviceIsLearntAndOurOwnIsRefused) {
    EXPECT_EQ(irzn_peer_device(), 0xFF) << "none before the first message";
    struct Case {
        std::uint8_t sdev;
        bool delivered;
        std::uint8_t peer_after;
    } cases[] = {
        {0x1C, true, 0x1C},   // device 7
        {0x00, false, 0x1C},  // this phone's own device: dropped
        {0x03, false, 0x1C},  // own device with object bits
        {0x05, true, 0x05},   // device 1, object bit 8, as given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.sdev});
        rec() = edges_fake::Record{};
        const Bytes m = stream_message(16, c.sdev);
        feed(m, 0, m.size());
        EXPECT_EQ(rec().checked.size(), c.delivered ? 1u : 0u);
        if (c.delivered) EXPECT_EQ(rec().checked[0][2], c.sdev) << "byte 2 as given";
        EXPECT_EQ(irzn_peer_device(), c.peer_after);
    }
}

// With a nonzero result the fake keeps its hands off the block, as ownership has not passed on, so
// the receive side has to release it.
TEST_F(Irzn, ARefusedMessageIsReleased) {
    rec().checked_result = 10;
    const Bytes m = stream_message(16);
    feed(m, 0, m.size());
    EXPECT_EQ(rec().checked.size(), 1u);  // TearDown finds no block left
}

// One message is left partly received and another accepted but not yet cut into segments; the
// reset has to release both and forget the peer.
TEST_F(Irzn, ResetReleasesHalfBuiltMessages) {
    irzn_connected(8);
    const Bytes m = stream_message(30);
    feed(m, 0, 10);
    Bytes host = host_message(stream_message(20));
    ASSERT_EQ(irzn_send(edges_fake::message(0, 0, 0x1C, 0x22, 0, 0, Bytes(host.begin() + 8, host.end()))), 1);
    irzn_reset();
    EXPECT_EQ(irzn.rx, nullptr);
    EXPECT_EQ(irzn.tx, nullptr);
    EXPECT_EQ(irzn_peer_device(), 0xFF);
    // The whole message is sent again. Had the 10 earlier bytes survived, it would be joined to
    // them and come out wrong.
    feed(m, 0, m.size());
    EXPECT_EQ(rec().checked.size(), 1u) << "a fresh start after the reset";
}

// Either side may open the connection: both the incoming and the confirmed path must take over the
// segment size.
TEST_F(Irzn, ConnectionUpActivatesTheModule) {
    irzn_connected(99);
    EXPECT_EQ(irzn.segment, 99);
    EXPECT_EQ(rec().posts.back(), (std::pair<int, SimWord>{IRDA_MGR_TASK, IRDA_MGR_ZOLARI_IN}));
    irzn_connect_confirmed(77);
    EXPECT_EQ(irzn.segment, 77);
}

// One message matches; each of the others differs from it in a single field, so every field is
// shown to count by itself.
TEST_F(Irzn, RequestPredicates) {
    using Pred = std::uint8_t (*)(const std::uint8_t*);
    const std::pair<Pred, std::uint8_t> preds[] = {
        {irzn_is_request_c8, 0xC8}, {irzn_is_request_c9, 0xC9}, {irzn_is_request_ca, 0xCA},
        {irzn_is_request_cb, 0xCB}, {irzn_is_request_cc, 0xCC}, {irzn_is_request_cd, 0xCD},
        {irzn_is_request_ce, 0xCE}};
    struct Case {
        std::uint8_t media, resource, id, sb;
        bool match;
    } cases[] = {
        {2, 0xD7, 9, 20, true}, {0, 0xD7, 9, 20, false}, {2, 0xD9, 9, 20, false},
        {2, 0xD7, 10, 20, false}, {2, 0xD7, 9, 21, false},
    };
    for (const Case& c : cases) {
        for (const auto& [pred, code] : preds) {
            // The payload starts at byte 8, so the id is byte 9, the next field byte 10 and the
            // request code byte 11.
            std::uint8_t* m = edges_fake::message(c.media, 0, 0, c.resource, 0, 0, {0, c.id, c.sb, code});
            EXPECT_EQ(pred(m), c.match ? 1 : 0) << int{code};
            // One code higher is mostly the neighbouring predicate's code: the test for 0xC8 must
            // refuse 0xC9.
            m[11] = static_cast<std::uint8_t>(code + 1);
            EXPECT_EQ(pred(m), 0);
            os_block_dealloc(m);
        }
    }
    // Two payload bytes make a message of 10 bytes, so byte 11 lies outside it and the predicate
    // has to look at the size first.
    std::uint8_t* short_one = edges_fake::message(2, 0, 0, 0xD7, 0, 0, {0, 9});
    EXPECT_EQ(irzn_is_request_c9(short_one), 0) << "too short to hold the code";
    os_block_dealloc(short_one);
}

}  // namespace irzn_test
