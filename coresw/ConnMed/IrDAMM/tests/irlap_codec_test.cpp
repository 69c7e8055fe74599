// The IrLAP frame codec alone: classification of received frames, the built
// frames, parameters and negotiation, the discovery log, the transmit queue
// and the gate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "irda_hal.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "os.h"
#include "os_mem.h"

namespace irlap_codec_test {

using Bytes = std::vector<std::uint8_t>;

// Appends the value with its least significant byte first, the order the device addresses have in
// a frame: 0x11223344 is sent as 44 33 22 11.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The two addresses differ in each byte and neither repeats a byte, so a swapped field or a wrong
// byte order cannot match by chance.
constexpr std::uint32_t kOwn = 0x11223344;
constexpr std::uint32_t kPeer = 0x0A0B0C0D;
// The connection address as it stands in the frame's address byte, already shifted left by one:
// 0x54 is address 0x2A. Bit 0 is free for the direction, so kConn | 1 is a command and kConn a
// response.
constexpr std::uint8_t kConn = 0x54;

// The codec works on global records, so each test starts from the state SetUp() builds and gives
// its frames back in TearDown(). The gate stays closed between the two: a frame that is built
// waits there and can be read as bytes. A test that opens the gate has to close it again before it
// uses built().
class IrlapCodec : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The memory has to be set up before the first frame or nickname is allocated; once is
        // enough for the whole suite.
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
    void SetUp() override {
        irlap_link = irlap_link_record{};
        irlap_link.conn_address = kConn;
        irlap_own_address = kOwn;
        irlap_peer_address = kPeer;
        irlap_rx.peer = irlap_params{};
        irlap_count = irlap_counters{};
        // 0xFF selects no discovery entry, so an SNRM is built without regard to any nickname in
        // the log.
        irlap_connect_entry = 0xFF;
        irlap_discovery_log_clear();
        irlap_txq_flush();
        irlap_txq_init();
        irlap_params_default();
        // Keep built frames at the gate, where the test takes them.
        irda_hal_tx_gate_set(0);
        // The gate has room for one frame. One left there would make the next build count as
        // dropped, and built() would return the old bytes. Freeing null has to be harmless here,
        // since usually nothing waits.
        irlap_frame_free(irlap_waiting_frame_take());
    }
    void TearDown() override {
        irlap_frame_free(irlap_waiting_frame_take());
        irlap_txq_flush();
        irlap_discovery_log_clear();
    }
    // Besides the returned code, the result is in irlap_link (N(R), N(S)) and irlap_rx (addresses,
    // parameters, information), which the tests read afterwards.
    static std::uint16_t classify(const Bytes& f) {
        return irlap_frame_classify(f.data(), static_cast<std::uint16_t>(f.size()));
    }
    // Builds a frame of `kind` and returns its bytes.
    static Bytes built(std::uint8_t kind) {
        // With the gate closed, the built frame stays waiting, and taking it passes the ownership
        // to this helper. The bytes are therefore copied before the frame is freed. An empty
        // result means that nothing was built for this kind.
        irlap_frame_build(kind);
        irda_frame* f = irlap_waiting_frame_take();
        if (f == nullptr) return {};
        Bytes b(f->data, f->data + f->length);
        irlap_frame_free(f);
        return b;
    }
    // The result has 14 bytes: address, control, format, two addresses of four bytes, then three
    // single bytes. That is the shortest form the classifier accepts; the case "XID one byte
    // short" removes the last one.
    static Bytes xid_command(std::uint32_t source, std::uint32_t dest, std::uint8_t format, std::uint8_t slot) {
        Bytes b{0xFF, 0x3F, format};
        put32(b, source);
        put32(b, dest);
        b.push_back(0x01);
        b.push_back(slot);
        b.push_back(0x00);
        return b;
    }
    // The result has 11 bytes, the minimum for an SNRM outside a connection. The last byte is
    // given as sent, so proposing address 0x2A takes 0x54. Parameters may be appended after it.
    static Bytes snrm(std::uint32_t dest, std::uint8_t conn_byte) {
        Bytes b{0xFF, 0x93};
        put32(b, kPeer);
        put32(b, dest);
        b.push_back(conn_byte);
        return b;
    }
    // A discovery answer to our own address. The nickname goes in without a terminating zero: its
    // end is the end of the frame, so the receiver has to add the terminator to its copy.
    static Bytes xid_answer(std::uint8_t slot, std::uint32_t source, const std::string& nick) {
        Bytes b{0xFE, 0xBF, 0x01};
        put32(b, source);
        put32(b, kOwn);
        b.push_back(0x01);
        b.push_back(slot);
        b.push_back(0x00);
        b.push_back(0x84);  // hints, second byte follows
        b.push_back(0x20);
        b.push_back(0x00);  // character set
        b.insert(b.end(), nick.begin(), nick.end());
        return b;
    }
};

struct ClassifyCase {
    const char* name;
    Bytes frame;
    std::uint16_t code;
};

// The acceptance rules of supervisory, XID and SNRM frames: each ignored
// case beside the accepted frame it differs from.
TEST_F(IrlapCodec, AcceptanceRulesOfRrXidAndSnrm) {
    // In the control byte, 0x10 is the P/F bit, and bit 0 of the address byte tells a command from
    // a response. The proposed connection address is the SNRM's last byte shifted right by one:
    // 0xFC gives 0x7E, the highest accepted, while 0xFE and 0xFF both give 0x7F and 0x01 gives 0,
    // which are refused.
    const std::vector<ClassifyCase> cases = {
        {"RR command with P", {kConn | 1, 0x11}, IRLAP_C_RR_CMD},
        {"RR response with F", {kConn, 0x11}, IRLAP_C_RR_RSP},
        {"RR without P/F", {kConn | 1, 0x01}, IRLAP_C_NONE},
        {"RR on another connection address", {0x56 | 1, 0x11}, IRLAP_C_NONE},
        {"RNR command", {kConn | 1, 0x15}, IRLAP_C_RNR_CMD},
        {"SREJ response", {kConn, 0x1D}, IRLAP_C_SREJ_RSP},
        {"XID discovery command", xid_command(kPeer, 0xFFFFFFFF, 1, 2), IRLAP_C_XID_CMD},
        {"XID to our address", xid_command(kPeer, kOwn, 1, 2), IRLAP_C_XID_CMD},
        {"XID final slot", xid_command(kPeer, 0xFFFFFFFF, 1, 0xFF), IRLAP_C_XID_FINAL},
        {"XID from 0xFFFFFFFF", xid_command(0xFFFFFFFF, 0xFFFFFFFF, 1, 2), IRLAP_C_NONE},
        {"XID from 0", xid_command(0, 0xFFFFFFFF, 1, 2), IRLAP_C_NONE},
        {"XID to 0", xid_command(kPeer, 0, 1, 2), IRLAP_C_NONE},
        {"XID to another device", xid_command(kPeer, 0x55667788, 1, 2), IRLAP_C_NONE},
        {"XID of format 2", xid_command(kPeer, 0xFFFFFFFF, 2, 2), IRLAP_C_NONE},
        {"XID one byte short", [] { Bytes b = xid_command(kPeer, 0xFFFFFFFF, 1, 2); b.pop_back(); return b; }(),
         IRLAP_C_NONE},
        {"SNRM proposing 0x2A", snrm(kOwn, 0x54), IRLAP_C_SNRM},
        {"SNRM proposing 0x7E", snrm(kOwn, 0xFC), IRLAP_C_SNRM},
        {"SNRM proposing 0x7F (0xFE)", snrm(kOwn, 0xFE), IRLAP_C_NONE},
        {"SNRM proposing 0x7F (0xFF)", snrm(kOwn, 0xFF), IRLAP_C_NONE},
        {"SNRM proposing 0", snrm(kOwn, 0x01), IRLAP_C_NONE},
        {"SNRM to another device", snrm(0x55667788, 0x54), IRLAP_C_NONE},
        {"SNRM without P", [] { Bytes b = snrm(kOwn, 0x54); b[1] = 0x83; return b; }(), IRLAP_C_NONE},
        {"SNRM of 10 bytes", [] { Bytes b = snrm(kOwn, 0x54); b.pop_back(); return b; }(), IRLAP_C_NONE},
        {"SNRM as a response", [] { Bytes b = snrm(kOwn, 0x54); b[0] = 0xFE; return b; }(), IRLAP_C_RNRM},
        {"SNRM of 2 bytes on the connection", {kConn | 1, 0x93}, IRLAP_C_SNRM_CONN},
        {"DISC on the connection", {kConn | 1, 0x53}, IRLAP_C_DISC},
        {"DISC on another address", {0x22 | 1, 0x53}, IRLAP_C_NONE},
        {"RD response", {kConn, 0x53}, IRLAP_C_RD},
        {"FRMR of 4 bytes", {kConn, 0x97, 0, 0}, IRLAP_C_NONE},
        {"FRMR of 5 bytes", {kConn, 0x97, 0, 0, 0}, IRLAP_C_FRMR},
        {"I-frame command with P", {kConn | 1, 0x30, 1, 2, 3}, IRLAP_C_I_CMD},
        {"I-frame response without F, LM control", {kConn, 0x20, 0x80, 0x01, 0x40}, IRLAP_C_I_RSP},
        {"I-frame without P and marks", {kConn | 1, 0x20, 0x81, 0x01, 0x01}, IRLAP_C_NONE},
        {"I-frame on another address", {0x22 | 1, 0x30, 1, 2}, IRLAP_C_NONE},
        {"unknown U command", {kConn | 1, 0xB3}, IRLAP_C_U_CMD},
        {"broadcast TEST of 10 bytes", [] { Bytes b{0xFF, 0xF3}; put32(b, kPeer); put32(b, kOwn); return b; }(),
         IRLAP_C_TEST_CMD},
        {"broadcast TEST of 9 bytes", [] { Bytes b{0xFF, 0xF3}; put32(b, kPeer); put32(b, kOwn); b.pop_back(); return b; }(),
         IRLAP_C_NONE},
        {"broadcast TEST to another device", [] { Bytes b{0xFF, 0xF3}; put32(b, kPeer); put32(b, 7); return b; }(),
         IRLAP_C_NONE},
        {"TEST response", {0xFE, 0xF3, 1}, IRLAP_C_TEST_RSP},
        {"TEST on the connection", {kConn, 0xF3, 1}, IRLAP_C_TEST_CONN},
        {"one byte", {0xFF}, IRLAP_C_NONE},
    };
    // The cases share one state and run in order. The SNRM proposing 0x7E is accepted before the
    // frames on kConn are tried, so these also show that a proposal alone does not change the
    // connection address in use.
    for (const auto& c : cases) EXPECT_EQ(classify(c.frame), c.code) << c.name;
}

TEST_F(IrlapCodec, ClassifierRecordsTheFrameFields) {
    // N(R) is the top three bits of the control byte: 0xB1 is 101 1 0001, which gives 5 with P/F
    // set.
    EXPECT_EQ(classify({kConn, 0xB1}), IRLAP_C_RR_RSP);  // N(R) 5
    EXPECT_EQ(irlap_link.nr, 5);
    // 0x7A is 011 1 101 0: N(R) 3, P/F set, N(S) 5, and the final 0 marks an I-frame. The
    // information is what follows the address and control bytes, here two bytes.
    const Bytes i{kConn, 0x7A, 9, 8};
    EXPECT_EQ(classify(i), IRLAP_C_I_RSP);  // N(R) 3, N(S) 5, P/F set
    EXPECT_EQ(irlap_link.nr, 3);
    EXPECT_EQ(irlap_link.ns, 5);
    ASSERT_EQ(irlap_rx.info_length, 2);
    EXPECT_EQ(irlap_rx.info[0], 9);

    // The proposal arrives as 0x55 and is recorded as 0x54: bit 0 is not part of the address.
    Bytes s = snrm(kOwn, 0x55);
    // Each parameter is an identifier, a length and its value. A two-byte value has its low byte
    // first, so 0x3E, 0x00 is the baud mask 0x003E.
    s.insert(s.end(), {0x01, 0x02, 0x3E, 0x00, 0x83, 0x01, 0x3F, 0x08, 0x01, 0x07});
    EXPECT_EQ(classify(s), IRLAP_C_SNRM);
    EXPECT_EQ(irlap_rx.peer_address, kPeer);
    EXPECT_EQ(irlap_rx.proposed_conn, 0x54);
    EXPECT_EQ(irlap_rx.peer.baud, 0x003E);
    EXPECT_EQ(irlap_rx.peer.data_size, 0x3F);
    EXPECT_EQ(irlap_rx.peer.disconnect_threshold, 0x07);

    Bytes f = xid_command(kPeer, 0xFFFFFFFF, 1, 0xFF);
    // The hints are read with the first byte on top, unlike the addresses: 0x82, 0x04 gives
    // 0x8204. The length 5 covers the two hint bytes, the character set and "PC", so the nickname
    // starts at offset 3.
    f.insert(f.end(), {0x82, 0x04, 0x00, 'P', 'C'});
    EXPECT_EQ(classify(f), IRLAP_C_XID_FINAL);
    EXPECT_EQ(irlap_rx.hints, 0x8204);
    EXPECT_EQ(irlap_rx.disc_info_length, 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(irlap_rx.disc_info + 3), "PC");
}

// A parameter whose length runs past the frame ends the walk before it.
TEST_F(IrlapCodec, ParameterLengthsAreCheckedAgainstTheFrame) {
    irlap_rx.peer = irlap_params{};
    const std::uint8_t p[] = {0x01, 0x01, 0x02, 0x83, 0x01, 0x3F, 0x08, 0x05, 0x01};
    // The return value is the number of bytes used by whole parameters. Two of three bytes each
    // make 6; the third claims five bytes where one is left, so its value is not taken and the
    // threshold stays 0.
    EXPECT_EQ(irlap_params_parse(p, sizeof p), 6);
    EXPECT_EQ(irlap_rx.peer.baud, 0x02);
    EXPECT_EQ(irlap_rx.peer.data_size, 0x3F);
    EXPECT_EQ(irlap_rx.peer.disconnect_threshold, 0);
    // The same walk with the last parameter whole.
    const std::uint8_t q[] = {0x01, 0x02, 0x02, 0x01, 0x84, 0xFF, 0x08, 0x01, 0x01};
    irlap_rx.peer = irlap_params{};
    // Only five of the nine bytes are offered, so the walk sees the identifier 0x84 without its
    // length and stops at 4.
    EXPECT_EQ(irlap_params_parse(q, 5), 4);  // 0x84 cut: PL 0xFF runs past
    EXPECT_EQ(irlap_rx.peer.baud, 0x0102);
    EXPECT_EQ(irlap_rx.peer.window, 0);
    // The window value loses its top bit, 0xFF becoming 0x7F. The unknown identifier 0x99 with
    // length 0 is stepped over and still counted: 3 + 3 + 2 = 8.
    const std::uint8_t r[] = {0x84, 0x01, 0xFF, 0x08, 0x01, 0x01, 0x99, 0x00};
    EXPECT_EQ(irlap_params_parse(r, sizeof r), sizeof r);
    EXPECT_EQ(irlap_rx.peer.window, 0x7F);
    EXPECT_EQ(irlap_rx.peer.disconnect_threshold, 0x01);
}

TEST_F(IrlapCodec, SnrmOffersOnly9600ToADeskJet340) {
    // Byte 10 of the SNRM is this value unchanged, so the record holds the address in its shifted
    // form.
    irlap_link.conn_address = 0x2A;
    const Bytes usual = built(IRLAP_SNRM_CMD);
    ASSERT_GE(usual.size(), 14u);
    EXPECT_EQ(usual[0], 0xFF);
    EXPECT_EQ(usual[1], 0x93);
    EXPECT_EQ(usual[10], 0x2A);
    // The parameters start at offset 11, after two single bytes, two addresses and the connection
    // byte. The baud value is therefore byte 13, which the mask checks below read directly.
    EXPECT_EQ(Bytes(usual.begin() + 11, usual.begin() + 14), (Bytes{0x01, 0x01, 0xBE}));
    EXPECT_EQ(Bytes(usual.begin() + 14, usual.end()),
              (Bytes{0x82, 1, 0x07, 0x83, 1, 0x0F, 0x84, 1, 0x01, 0x85, 1, 0xFC, 0x86, 1, 0x07, 0x08, 1, 0x0F}));

    // The nickname has to match in full: one character less or one more gets the usual offer 0xBE,
    // and the exact name gets 0x02, which is 9600 alone.
    for (const auto& [nick, baud] : std::vector<std::pair<std::string, std::uint8_t>>{
             {"DeskJet 340", 0x02}, {"DeskJet 34", 0xBE}, {"DeskJet 3400", 0xBE}}) {
        irlap_discovery_log_clear();
        // The steps depend on each other: classifying fills irlap_rx, storing moves the answer
        // into the entry of its slot, and the connect entry 3 then points the SNRM at that entry.
        classify(xid_answer(3, kPeer, nick));
        irlap_discovery_log_store();
        irlap_connect_entry = 3;
        const Bytes b = built(IRLAP_SNRM_CMD);
        ASSERT_GE(b.size(), 14u);
        EXPECT_EQ(Bytes(b.begin() + 11, b.begin() + 14), (Bytes{0x01, 0x01, baud})) << nick;
    }
    // The baud mask: a cleared bit is not offered; a value above 0xFF takes two bytes.
    irlap_connect_entry = 0xFF;
    // 0xBE without 0x20 is 0x9E. Setting the bit again brings the full offer back.
    irlap_baud_mask_clear(0x20);
    EXPECT_EQ(built(IRLAP_SNRM_CMD)[13], 0x9E);
    irlap_baud_mask_set(0x20);
    EXPECT_EQ(built(IRLAP_SNRM_CMD)[13], 0xBE);
}

TEST_F(IrlapCodec, BuiltFrames) {
    irlap_vars.current_slot = 3;
    irlap_rx.proposed_conn = 0x7A;  // an SNRM seen later does not move the answers
    Bytes xid{0xFF, 0x3F, 0x01};
    put32(xid, kOwn);
    put32(xid, 0xFFFFFFFF);
    xid.insert(xid.end(), {0x01, 0x03, 0x00});
    Bytes ua{kConn, 0x73};
    put32(ua, kOwn);
    put32(ua, kPeer);
    Bytes test{0xFF, 0xF3};
    put32(test, kOwn);
    put32(test, 0xFFFFFFFF);
    test.insert(test.end(), {0xA5, 0x3C});
    // SetUp() resets the link record, so N(R) is 0 and the RR and RNR control bytes are plain 0x11
    // and 0x15. The last three kinds build nothing: an LM frame comes from the queue, and 0 and 18
    // are no kinds of the builder.
    const std::vector<std::pair<std::uint8_t, Bytes>> cases = {
        {IRLAP_XID_CMD, xid},          {IRLAP_RR_CMD, {kConn | 1, 0x11}}, {IRLAP_RR_RSP, {kConn, 0x11}},
        {IRLAP_RNR_CMD, {kConn | 1, 0x15}}, {IRLAP_RNR_RSP, {kConn, 0x15}},  {IRLAP_DISC_CMD, {kConn | 1, 0x53}},
        {IRLAP_UA_RSP, ua},            {IRLAP_RD_RSP, {kConn, 0x53}},      {IRLAP_TEST_CMD, test},
        {IRLAP_LM_FRAME, {}},          {0, {}},                           {18, {}},
    };
    for (const auto& [kind, bytes] : cases) EXPECT_EQ(built(kind), bytes) << int(kind);
}

// A TEST command's information comes back in the answer, cut to what a
// frame holds when the command carried more.
TEST_F(IrlapCodec, TestAnswerEchoesTheInformation) {
    // The sizes lie around the limit: 504 still fits whole, 505 is the first that is cut, and 510
    // is cut by more than one byte. With the 10 bytes before the information, the longest answer
    // has 514 bytes.
    for (const std::size_t n : {std::size_t{4}, std::size_t{504}, std::size_t{505}, std::size_t{510}}) {
        Bytes cmd{0xFF, 0xF3};
        put32(cmd, kPeer);
        put32(cmd, 0xFFFFFFFF);
        for (std::size_t i = 0; i < n; ++i) cmd.push_back(static_cast<std::uint8_t>(i));
        ASSERT_EQ(classify(cmd), IRLAP_C_TEST_CMD);
        // The received length is recorded uncut; the limit applies when the answer is built.
        EXPECT_EQ(irlap_rx.test_length, n);
        const Bytes b = built(IRLAP_TEST_RSP);
        const std::size_t echoed = n > 504 ? 504 : n;
        ASSERT_EQ(b.size(), 10 + echoed) << n;
        EXPECT_EQ(b[0], 0xFE);
        EXPECT_EQ(Bytes(b.begin() + 10, b.end()), Bytes(cmd.begin() + 10, cmd.begin() + 10 + echoed));
        // Building the answer uses up the stored information, and the cleared pointer shows that
        // it is not held any longer.
        EXPECT_EQ(irlap_rx.test_info, nullptr);
    }
    EXPECT_EQ(irlap_count.test_responses_sent, 4);
}

// Adds the blocks taken from the block sets and from the heap, so a copy is counted wherever it
// was allocated. Only differences between two calls mean something, as other allocations may be
// alive too.
std::uint32_t live_blocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// TEST commands that are never answered keep one copy of their information,
// the latest; the discovery log keeps one nickname per entry.
TEST_F(IrlapCodec, ReceivedCopiesAreReplacedNotPiledUp) {
    Bytes cmd{0xFF, 0xF3};
    put32(cmd, kPeer);
    put32(cmd, 0xFFFFFFFF);
    cmd.insert(cmd.end(), {1, 2, 3});
    const std::uint32_t before = live_blocks();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(classify(cmd), IRLAP_C_TEST_CMD);
    // Five commands add one block: each new copy has to release the one before it.
    EXPECT_EQ(live_blocks(), before + 1);
    for (int i = 0; i < 5; ++i) {
        classify(xid_answer(1, kPeer, "Same"));
        irlap_discovery_log_store();
    }
    // One block for the TEST information and one for the nickname of entry 1, although the answer
    // was stored five times.
    EXPECT_EQ(live_blocks(), before + 2);
    // 10 bytes of header and 3 of information. Building it releases the information, so after the
    // log is cleared the count has to be back where it began.
    EXPECT_EQ(built(IRLAP_TEST_RSP).size(), 13u);
    irlap_discovery_log_clear();
    EXPECT_EQ(live_blocks(), before);
}

TEST_F(IrlapCodec, DiscoveryLogKeepsSlotsZeroToFive) {
    for (const std::uint8_t slot : {0, 5, 6, 7, 0xFF}) {
        irlap_discovery_log_clear();
        ASSERT_EQ(classify(xid_answer(slot, kPeer, "Pal")), IRLAP_C_XID_RSP);
        irlap_discovery_log_store();
        // Slot 0xFF is stored in entry 0; the other slots are their own index. Slots 6 and 7 have
        // no entry, though their frames are still classified as answers.
        const std::uint8_t index = slot == 0xFF ? 0 : slot;
        if (index < IRLAP_DISCOVERY_ENTRIES) {
            EXPECT_EQ(irlap_discovery_last, index);
            EXPECT_EQ(irlap_discovery_log[index].address, kPeer);
            EXPECT_EQ(irlap_discovery_log[index].hints, 0x8420);
            ASSERT_NE(irlap_discovery_log[index].nickname, nullptr);
            EXPECT_STREQ(irlap_discovery_log[index].nickname, "Pal");
        } else {
            // The round before stored entry 5, so 0xFF also shows that the clear at the top of the
            // loop resets the last index.
            EXPECT_EQ(irlap_discovery_last, 0xFF) << int(slot);
            for (const auto& e : irlap_discovery_log) EXPECT_EQ(e.address, 0u) << int(slot);
        }
    }
}

TEST_F(IrlapCodec, DiscoveryLogCheck) {
    classify(xid_answer(1, kPeer, "A"));
    irlap_discovery_log_store();
    classify(xid_answer(2, 0x99, "B"));
    irlap_discovery_log_store();
    // The check gives 1 while the logged addresses differ from each other and from our own. Slot 4
    // then repeats the address of slot 1, which turns it to 0.
    EXPECT_EQ(irlap_discovery_log_check(), 1);
    classify(xid_answer(4, kPeer, "C"));
    irlap_discovery_log_store();
    EXPECT_EQ(irlap_discovery_log_check(), 0);
    // Without this clear the repeated address would still give 0, and the case of our own address
    // would prove nothing.
    irlap_discovery_log_clear();
    classify(xid_answer(0, kOwn, "Me"));
    irlap_discovery_log_store();
    EXPECT_EQ(irlap_discovery_log_check(), 0);
}

// The peer's baud mask has 16 bits because the parameter may take two bytes; the agreed values fit
// in 8.
struct NegotiateCase {
    std::uint16_t peer_baud;
    std::uint8_t role;
    std::uint8_t baud, data_size, max_turnaround;
};

// The baud result is the mask common to both sides: 0x0106 and our 0xBE give 0x06, and with
// nothing in common it falls back to 0x02. Other values come down to one bit: the peer's data size
// 0x0B becomes 0x08, or 0x08 << 6 = 512 bytes. Without the 115200 bit 0x20, the maximum turnaround
// is 1.
TEST_F(IrlapCodec, Negotiation) {
    const NegotiateCase cases[] = {
        {0x0001, IRLAP_ROLE_PRIMARY, 0x02, 0x08, 1},    // 2400 only: 9600
        {0x0040, IRLAP_ROLE_PRIMARY, 0x02, 0x08, 1},    // 576000 only: 9600
        {0x003E, IRLAP_ROLE_PRIMARY, 0x3E, 0x08, 0x04}, // up to 115200
        {0x003E, IRLAP_ROLE_SECONDARY, 0x3E, 0x08, 0x07},
        {0x0006, IRLAP_ROLE_SECONDARY, 0x06, 0x01, 1},  // no 38400 and up: 64 bytes
        {0x0106, IRLAP_ROLE_PRIMARY, 0x06, 0x08, 1},
    };
    for (const auto& c : cases) {
        // The role has to be set before negotiating: with the same peer mask 0x003E, the primary
        // ends with maximum turnaround 0x04 and the secondary with 0x07.
        irlap_link.role = c.role;
        const irlap_params peer{c.peer_baud, 0x05, 0x0B, 0x03, 0x81, 0x06, 0x00};
        irlap_params_negotiate(&peer);
        EXPECT_EQ(irlap_neg.p.baud, c.baud) << c.peer_baud;
        EXPECT_EQ(irlap_neg.p.data_size, c.data_size) << c.peer_baud;
        EXPECT_EQ(irlap_neg.max_info, c.data_size << 6) << c.peer_baud;
        EXPECT_EQ(irlap_neg.p.max_turnaround, c.max_turnaround) << c.peer_baud;
        EXPECT_EQ(irlap_neg.p.window, 0x02);
        EXPECT_EQ(irlap_neg.p.add_bofs, 0x80);
        EXPECT_EQ(irlap_neg.p.min_turnaround, 0x04);
        EXPECT_EQ(irlap_neg.p.disconnect_threshold, 0x80);
    }
}

struct ApplyCase {
    std::uint8_t baud, add_bofs, disconnect, max_turnaround;
    std::uint8_t bofs;
    std::uint16_t disconnect_ticks, disconnect_count, poll, turnaround;
};

TEST_F(IrlapCodec, AppliedValues) {
    // In IrLAP, threshold 0x01 is 3 s and turnaround 0x01 is 500 ms, so 600 and 100 ticks mean 5
    // ms each. The count is the threshold ticks divided by 100. For the BOFs, code 0x01 is 48 at
    // 115200, plus one makes 49; at 9600 it shrinks to 4 plus one. The two rows above 115200 give
    // 3 whatever their code.
    const ApplyCase cases[] = {
        {0x02, 0x01, 0x01, 0x01, 5, 600, 6, 96, 100},
        {0x02, 0x80, 0x80, 0x01, 1, 8000, 80, 96, 100},
        {0x3E, 0x01, 0x04, 0x04, 49, 2400, 24, 19, 20},
        {0x20, 0x20, 0x02, 0x08, 3, 1600, 16, 9, 10},
        {0x40, 0x10, 0x02, 0x08, 3, 1600, 16, 9, 10},
        {0x80, 0x01, 0x02, 0x08, 3, 1600, 16, 9, 10},
    };
    for (const auto& c : cases) {
        // The agreed values are written by hand, so applying them is tested without a negotiation
        // before it.
        irlap_neg.p.baud = c.baud;
        irlap_neg.p.add_bofs = c.add_bofs;
        irlap_neg.p.disconnect_threshold = c.disconnect;
        irlap_neg.p.max_turnaround = c.max_turnaround;
        irlap_neg.p.min_turnaround = 0x01;
        irlap_params_apply();
        EXPECT_EQ(irlap_neg.bof_count, c.bofs) << int(c.baud) << " " << int(c.add_bofs);
        EXPECT_EQ(irlap_neg.disconnect_ticks, c.disconnect_ticks);
        EXPECT_EQ(irlap_link.disconnect_count, c.disconnect_count);
        EXPECT_EQ(irlap_link.retry_limit, 6);
        EXPECT_EQ(irlap_neg.poll_ticks, c.poll);
        EXPECT_EQ(irlap_neg.turnaround_ticks, c.turnaround);
        EXPECT_EQ(irlap_vars.min_turnaround, 3);
    }
    // The defaults have to replace what the last row left behind, both the agreed masks and the
    // values derived from them.
    irlap_params_default();
    EXPECT_EQ(irlap_neg.bof_count, 11);
    EXPECT_EQ(irlap_neg.p.baud, 0xBE);
    EXPECT_EQ(irlap_neg.slot_code, 1);
}

TEST_F(IrlapCodec, TransmitQueueRefusesTheTwentyFirstFrame) {
    std::vector<irda_frame*> frames;
    for (unsigned i = 0; i < IRLAP_TXQ_SIZE; ++i) {
        irda_frame* f = irlap_frame_alloc();
        ASSERT_NE(f, nullptr);
        f->kind = IRLAP_LM_FRAME;
        f->length = 3;
        f->data[0] = kConn | 1;
        f->data[1] = 0x10;
        // Each frame carries its number, though the order is checked by pointer below.
        f->data[2] = static_cast<std::uint8_t>(i);
        irlap_frame_dispatch(f);
        frames.push_back(f);
    }
    EXPECT_EQ(irlap_txq_count(), 20);
    EXPECT_EQ(irlap_count.queue_refused, 0);
    irda_frame* extra = irlap_frame_alloc();
    ASSERT_NE(extra, nullptr);
    extra->kind = IRLAP_LM_FRAME;
    // A full queue refuses with 0, keeps its 20 frames and counts the refusal.
    EXPECT_EQ(irlap_txq_put(extra), 0);
    EXPECT_EQ(irlap_txq_count(), 20);
    EXPECT_EQ(irlap_count.queue_refused, 1);
    // First in, first out, across the ring's end.
    EXPECT_EQ(irlap_txq_peek(), frames[0]);
    // The frame taken out belongs to the caller, who frees it. That opens one place, and the next
    // put has to use it by wrapping round.
    irlap_frame_free(irlap_txq_get());
    irda_frame* again = irlap_frame_alloc();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(irlap_txq_put(again), 1);
    // Frames 1 to 19 come out before the late one, so the wrapped place is read last.
    for (unsigned i = 1; i < IRLAP_TXQ_SIZE; ++i) {
        irda_frame* f = irlap_txq_get();
        EXPECT_EQ(f, frames[i]);
        irlap_frame_free(f);
    }
    EXPECT_EQ(irlap_txq_get(), again);
    irlap_frame_free(again);
    EXPECT_EQ(irlap_txq_get(), nullptr);
    EXPECT_EQ(irlap_txq_peek(), nullptr);
}

TEST_F(IrlapCodec, GateHoldsOneFrameAndCountsTheRest) {
    irlap_frame_build(IRLAP_RR_CMD);
    irlap_frame_build(IRLAP_DISC_CMD);
    // The second frame does not replace the first: the held one still has the RR control byte
    // 0x11, not the 0x53 of the DISC.
    EXPECT_EQ(irlap_count.gate_dropped, 1);
    irda_frame* f = irlap_waiting_frame_take();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->data[1], 0x11);
    irlap_frame_free(f);
    // A queued frame released while held at the gate is not sent later.
    irda_frame* i = irlap_frame_alloc();
    ASSERT_NE(i, nullptr);
    i->kind = IRLAP_LM_FRAME;
    i->length = 2;
    irlap_frame_dispatch(i);
    // Transmitting a frame that was only peeked leaves it in the queue while it also waits at the
    // gate. The flush therefore has to withdraw it from both, or the gate would keep a pointer to
    // a freed frame.
    irlap_frame_transmit(irlap_txq_peek());
    irlap_txq_flush();
    EXPECT_EQ(irlap_waiting_frame_take(), nullptr);
}

// An open gate fills in N(R) and N(S): the I-frame stays queued for a
// retransmission and counts as outstanding.
TEST_F(IrlapCodec, OpenGateNumbersTheIFrame) {
    irlap_link.vr = 5;
    irlap_link.vs = 3;
    irda_frame* i = irlap_frame_alloc();
    ASSERT_NE(i, nullptr);
    i->kind = IRLAP_LM_FRAME;
    i->length = 3;
    i->data[0] = kConn | 1;
    // The control byte is queued with the P bit alone; the sequence numbers are put in when the
    // frame goes out.
    i->data[1] = 0x10;
    i->data[2] = 0x42;
    irlap_frame_dispatch(i);
    // The gate is open for this one transmission and closed again at once, so that the frame goes
    // straight out and later ones wait as usual.
    irda_hal_tx_gate_set(1);
    irlap_frame_transmit(irlap_txq_peek());
    irda_hal_tx_gate_set(0);
    EXPECT_EQ(irlap_txq_peek(), i);
    // 5 << 5 is 0xA0, P adds 0x10 and 3 << 1 adds 0x06, which makes 0xB6.
    EXPECT_EQ(i->data[1], 0xB6);  // N(R) 5, P, N(S) 3
    EXPECT_EQ(irlap_link.outstanding, 1);
    EXPECT_EQ(irlap_waiting_frame_take(), nullptr);
}

TEST_F(IrlapCodec, TestCounters) {
    irlap_test_counters_reset();
    // With nothing sent, the update has to leave the missed count at 0.
    irlap_test_missed_update();
    EXPECT_EQ(irlap_count.test_missed, 0);
    irlap_test_sent_count();
    irlap_test_missed_update();  // sent 1, nothing back: missed
    EXPECT_EQ(irlap_count.test_missed, 1);
    irlap_test_sent_count();
    irlap_test_answered_count();
    irlap_test_missed_update();  // (1 + 1) / 2 = 1
    EXPECT_EQ(irlap_count.test_missed, 1);
    // The update does not reset the totals: both commands and the one answer are still counted.
    EXPECT_EQ(irlap_count.test_sent, 2);
    EXPECT_EQ(irlap_count.test_answered, 1);
}

TEST_F(IrlapCodec, DeviceAddressesAndSlotCodes) {
    for (std::uint32_t seed = 1; seed < 200; ++seed) {
        irlap_random_seed(seed);
        // Starting from 0 makes the first check fail if no address is written.
        std::uint32_t a = 0;
        irlap_device_address_new(&a);
        // 0 and 0xFFFFFFFF are the source addresses the classifier refuses in an XID, so a device
        // using one would not be discovered.
        EXPECT_NE(a, 0u);
        EXPECT_NE(a, 0xFFFFFFFFu);
        EXPECT_LT(a, 0xFFFFu);
    }
    EXPECT_EQ(irlap_slot_code(6), 1);
    EXPECT_EQ(irlap_slot_code(8), 2);
    EXPECT_EQ(irlap_slot_code(16), 3);
    // One slot has the code 0, and a number without a code, such as 7, gives 0 as well.
    EXPECT_EQ(irlap_slot_code(1), 0);
    EXPECT_EQ(irlap_slot_code(7), 0);
}

}  // namespace irlap_codec_test
