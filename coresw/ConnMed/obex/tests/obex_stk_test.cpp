// The OBEX packet layer of one session, driven with pipe data blocks: what
// the session's machines are told and what goes to the pipe end point.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "obex_stk.h"
#include "obex_stk_fake.h"
#include "os_mem.h"

namespace obex_stk_test {

using namespace obex_stk_fake;

namespace {

// Gives each test one fresh session and fails it if phone memory is still held afterwards. A test
// may replace `s` in the middle: `make_unique` builds the new session before the assignment
// destroys the old one, so two exist for a moment, but the count in TearDown still balances.
class StkTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        // Counted before the session exists, so the session's own blocks are part of what TearDown
        // expects to be gone.
        blocks_ = os_live_blocks_for_test().size();
        s = std::make_unique<Session>();
    }
    void TearDown() override {
        // The session has to go before the count is compared, because the header set and instance
        // it holds would otherwise be reported as left behind.
        s.reset();
        EXPECT_EQ(os_live_blocks_for_test().size(), blocks_) << "phone memory left behind";
    }
    // Connected (procedure 2), optionally with the folder-browsing service.
    void connected(bool folder_browsing) {
        // Puts the layer straight into the connected state without a Connect packet, so no event
        // or answer is recorded. It can be called again on the same session to change the service.
        obex_stk_reset(s->stk(), OBEX_PROC_CONNECTED);
        s->stk()->folder_browsing = folder_browsing ? 1 : 0;
    }
    std::vector<std::uint16_t> event_ids() const {
        std::vector<std::uint16_t> ids;
        for (const Event& e : s->events) ids.push_back(e.id);
        return ids;
    }
    // The response codes sent, in order.
    std::vector<std::uint8_t> codes() const {
        std::vector<std::uint8_t> c;
        // An empty packet is shown as 0 instead of reading a first byte that is not there.
        for (const Bytes& p : s->sent) c.push_back(p.empty() ? 0 : p[0]);
        return c;
    }
    std::unique_ptr<Session> s;

private:
    std::size_t blocks_ = 0;
};

using Codes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint16_t>;

// ---- Opcode classes ----

TEST(ObexOpcodeClass, EveryFirstByte) {
    // The final bit (0x80) is masked off before the class is chosen, and only Put and Get keep it
    // apart: 0x02 gives 2 and 0x82 gives 130, while 0x00 and 0x80 both give 0. A response such as
    // 0x90 becomes 0x10 and 0xC3 becomes 0x43, both in the response class.
    for (unsigned b = 0; b < 256; ++b) {
        const std::uint8_t op = b & 0x7F;
        std::uint16_t want = OBEX_CLASS_UNKNOWN;
        if (op == 0) want = 0;
        else if (op == 1) want = 1;
        else if (op == 2) want = b == 2 ? 2 : 130;
        else if (op == 3) want = b == 3 ? 3 : 131;
        else if (op == 4) want = 4;
        else if (op == 5) want = 5;
        else if (op == 0x7F) want = 127;
        else if (op == 0x10 || (op >= 0x20 && op <= 0x26) || (op >= 0x30 && op <= 0x35) || (op >= 0x40 && op <= 0x55) ||
                 op == 0x60 || op == 0x61)
            want = OBEX_CLASS_RESPONSE;
        EXPECT_EQ(obex_opcode_class(static_cast<std::uint8_t>(b)), want) << b;
    }
}

// ---- Reassembly ----

TEST_F(StkTest, PacketInBlocksOfOneOneAndTheRest) {
    // The cuts fall after the opcode and between the two length bytes, so the layer cannot know
    // the packet's length until the third block. The packet is 14 bytes: 7 of fixed Connect fields
    // and a 7-byte Name header (3 + two UTF-16 units), which makes the blocks 1, 1 and 12 bytes.
    const Bytes connect = connect_packet(0x80, 0x0200, text_header(0x01, u"x"));
    s->receive({connect[0]});
    s->receive({connect[1]});
    EXPECT_TRUE(s->events.empty());
    s->receive(Bytes(connect.begin() + 2, connect.end()));
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_CONNECT_DONE});
    EXPECT_EQ(s->stk()->max_packet, 0x0200);
    EXPECT_TRUE(s->sent.empty());
}

TEST_F(StkTest, PacketInManySmallBlocksAndBytesPastItsEndDropped) {
    connected(false);
    const Bytes put = packet(0x82, cat({text_header(0x01, u"a.txt"), bytes_header(0x49, std::string("hello"))}));
    // Stops one byte short: the packet has 26 bytes (3 + 15 for the Name + 8 for the body), so 25
    // blocks go in and no event may come before the last byte.
    for (std::size_t i = 0; i + 1 < put.size(); ++i) s->receive({put[i]});
    EXPECT_TRUE(s->events.empty());
    // The last byte, and a second packet in the same block, which is dropped.
    s->receive(cat({{put.back()}, packet(0x83)}));
    // One event only, since the Get that shares the block with the last byte is never read. The
    // Name has been resolved against the current folder by now, hence the leading slash.
    ASSERT_EQ(event_ids(), Ids{OBEX_EV_PEER_PUT});
    EXPECT_EQ(text_of(s->set()->name), u"/a.txt");
    EXPECT_EQ(bytes_of(s->set()->body), "hello");
    EXPECT_EQ(s->kmf()->final, 1);
}

// ---- Put flow ----

TEST_F(StkTest, PutStopsThePeerAfterEveryPacketUntilItsFinalPacket) {
    connected(false);
    struct Step {
        Bytes packet;
        std::uint16_t event;
        std::uint8_t procedure;
        std::uint8_t final;
    };
    // The first packet moves the session from connected to the server's Put and raises a different
    // event from the later ones. The packet with the final bit (0x82) returns the procedure to
    // connected as soon as it is received, before any answer is sent.
    const Step steps[] = {
        {packet(0x02, cat({text_header(0x01, u"n.vcf"), u32_header(0xC3, 6), bytes_header(0x48, std::string("ab"))})),
         OBEX_EV_PEER_PUT, OBEX_PROC_SERVER_PUT, 0},
        {packet(0x02, bytes_header(0x48, std::string("cd"))), OBEX_EV_PEER_PUT_NEXT, OBEX_PROC_SERVER_PUT, 0},
        {packet(0x82, bytes_header(0x49, std::string("ef"))), OBEX_EV_PEER_PUT_NEXT, OBEX_PROC_CONNECTED, 1},
    };
    for (const Step& step : steps) {
        // Without clearing it here, the 1 left by the first packet would let the later steps pass
        // even if they did not set it.
        s->inst()->pep.release_after_send = 0;  // the end point clears it when the answer is out
        s->events.clear();
        s->receive(step.packet);
        EXPECT_EQ(s->inst()->pep.release_after_send, 1) << "go after the answer";
        EXPECT_EQ(event_ids(), Ids{step.event});
        EXPECT_EQ(s->kmf()->procedure, step.procedure);
        EXPECT_EQ(s->kmf()->final, step.final);
        obex_header_set_reset(s->set());  // the machine passes the headers on
    }
}

// ---- Get: capability object, device information ----

struct GetCase {
    const char* what;
    Bytes headers;
    std::u16string folder;
    Ids events;
    // The event's argument tells the two built-in objects apart, as they share one event: 1 for
    // the capability object, 0 for the device information. It is not checked when no event is
    // expected.
    OocWord arg;
    Codes answers;
};

TEST_F(StkTest, FinalGetOfTheServersOwnObjects) {
    // The 18 takes in the literal's terminating zero (17 characters + 1), so the Type value on the
    // wire ends with a zero byte.
    const Bytes cap = bytes_header(0x42, std::string("x-obex/capability", 18));
    // The device information is matched on the resolved path, not on the Name as sent.
    // "telecom/devinfo.txt" from "/" becomes "/telecom/devinfo.txt" and matches; from "/telecom"
    // it becomes "/telecom/telecom/devinfo.txt" and is an ordinary Get. A Name holding only its
    // terminator is refused with 0xA3 even though the capability Type would do without any Name.
    const GetCase cases[] = {
        {"capability without Name", cap, u"/", {OBEX_EV_PEER_DEVINFO}, 1, {}},
        {"capability with Name", cat({text_header(0x01, u"cap.xml"), cap}), u"/", {OBEX_EV_PEER_DEVINFO}, 1, {}},
        {"capability, Name only the terminator", cat({text_header(0x01, u""), cap}), u"/", {}, 0, {OBEX_RSP_A3}},
        {"devinfo at the root", text_header(0x01, u"/telecom/devinfo.txt"), u"/", {OBEX_EV_PEER_DEVINFO}, 0, {}},
        {"devinfo, relative", text_header(0x01, u"telecom/devinfo.txt"), u"/", {OBEX_EV_PEER_DEVINFO}, 0, {}},
        {"devinfo below another folder", text_header(0x01, u"telecom/devinfo.txt"), u"/telecom", {OBEX_EV_PEER_GET},
         0, {}},
        {"another object", text_header(0x01, u"telecom/pb.vcf"), u"/", {OBEX_EV_PEER_GET}, 0, {}},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each case, so events, answers and headers of one case cannot be
        // counted in the next.
        s = std::make_unique<Session>();
        connected(false);
        s->set_folder(c.folder);
        s->receive(packet(0x83, c.headers));
        EXPECT_EQ(event_ids(), c.events);
        EXPECT_EQ(codes(), c.answers);
        if (!c.events.empty()) EXPECT_EQ(s->events[0].a1, c.arg);
        // The device information leaves the procedure at connected, whereas the capability object
        // and an ordinary Get both start the server's Get procedure.
        if (!c.events.empty()) EXPECT_EQ(s->kmf()->procedure, c.events[0] == OBEX_EV_PEER_DEVINFO && c.arg == 0
                                                                   ? OBEX_PROC_CONNECTED
                                                                   : OBEX_PROC_SERVER_GET);
        if (c.arg == 1) EXPECT_EQ(s->set()->name, nullptr) << "the capability's Name is freed";
    }
}

TEST_F(StkTest, NonFinalGetAnsweredContinueThenTheFinalOneResolved) {
    connected(false);
    // A request may spread its headers over several packets, so the Name is only stored here, and
    // the layer itself asks for more with Continue without telling the machines.
    s->receive(packet(0x03, text_header(0x01, u"pb.vcf")));
    EXPECT_EQ(codes(), Codes{OBEX_RSP_CONTINUE});
    EXPECT_TRUE(s->events.empty());
    EXPECT_EQ(text_of(s->set()->name), u"pb.vcf") << "not resolved until the final Get";
    // This packet has no headers at all; the Name resolved below is the one kept from the first
    // packet.
    s->receive(packet(0x83));
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PEER_GET});
    EXPECT_EQ(text_of(s->set()->name), u"/pb.vcf");
}

TEST_F(StkTest, FolderListingNeedsTheFolderBrowsingService) {
    // 21 characters and the terminating zero, as with the capability Type.
    const Bytes listing = bytes_header(0x42, std::string("x-obex/folder-listing", 22));
    connected(false);
    s->receive(packet(0x83, listing));
    EXPECT_EQ(codes(), Codes{OBEX_RSP_PRECONDITION_FAILED});
    EXPECT_TRUE(s->events.empty());
    // The same session goes on after the refusal. The refused Get raised no event, so the single
    // event checked below belongs to the second Get.
    connected(true);
    s->set_folder(u"/telecom");
    s->receive(packet(0x83, listing));
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PEER_GET});
    EXPECT_EQ(text_of(s->set()->name), u"/telecom") << "no Name: the current folder";
}

// The current folder as the Name (an empty Name header, or only the
// terminator on a folder listing) only for a SetPath or a final Get of the
// folder-browsing service; else Not Implemented or 0xA3.
TEST_F(StkTest, CurrentFolderAsTheName) {
    const Bytes listing = bytes_header(0x42, std::string("x-obex/folder-listing", 22));
    // A header of length 3 has no value whatever, unlike `text_header(0x01, u"")`, whose value is
    // the two-byte terminator (length 5). The cases depend on the difference: a Put gets Not
    // Implemented for the first and 0xA3 for the second.
    const Bytes empty_name{0x01, 0x00, 0x03};
    struct Case {
        const char* what;
        bool folder_browsing;
        Bytes packet;
        Ids events;
        Codes answers;
        std::u16string name;
    };
    // The name u"<null>" is expected where the set is left without a Name, which here goes with
    // every refused request.
    const Case cases[] = {
        {"listing, only the terminator", true, packet(0x83, cat({text_header(0x01, u""), listing})), {OBEX_EV_PEER_GET},
         {}, u"/telecom"},
        {"listing, empty Name", true, packet(0x83, cat({empty_name, listing})), {OBEX_EV_PEER_GET}, {}, u"/telecom"},
        {"Get, empty Name", false, packet(0x83, empty_name), {}, {OBEX_RSP_NOT_IMPLEMENTED}, u"<null>"},
        {"Put, empty Name", true, packet(0x82, empty_name), {}, {OBEX_RSP_NOT_IMPLEMENTED}, u"<null>"},
        {"Put, only the terminator", true, packet(0x82, text_header(0x01, u"")), {}, {OBEX_RSP_A3}, u"<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s = std::make_unique<Session>();
        connected(c.folder_browsing);
        s->set_folder(u"/telecom");
        s->receive(c.packet);
        EXPECT_EQ(event_ids(), c.events);
        EXPECT_EQ(codes(), c.answers);
        EXPECT_EQ(text_of(s->set()->name), c.name);
    }
}

// ---- SetPath ----

struct SetPathCase {
    const char* what;
    bool folder_browsing;
    std::u16string folder;
    Bytes packet;
    Ids events;
    Codes answers;
    std::u16string name;
};

TEST_F(StkTest, SetPathResolution) {
    // Bit 0 of the flags means one level up, taken before the Name is appended: 0x03 with "cal"
    // from "/telecom" goes to "/" and then to "/cal". With bit 0 clear, an empty Name means the
    // root, while no Name at all asks for nothing and gets 0xA3. Going up from "/" is Forbidden,
    // not held at the root.
    const SetPathCase cases[] = {
        {"down from the root", true, u"/", setpath_packet(0x02, text_header(0x01, u"telecom")), {OBEX_EV_PEER_SETPATH},
         {}, u"/telecom"},
        {"one up and one word down", true, u"/telecom", setpath_packet(0x03, text_header(0x01, u"cal")),
         {OBEX_EV_PEER_SETPATH}, {}, u"/cal"},
        {"one up without a Name", true, u"/telecom/pb", setpath_packet(0x03), {OBEX_EV_PEER_SETPATH}, {}, u"/telecom"},
        {"to the root (empty Name)", true, u"/telecom", setpath_packet(0x02, Bytes{0x01, 0x00, 0x03}),
         {OBEX_EV_PEER_SETPATH}, {}, u"/"},
        {"nothing asked", true, u"/telecom", setpath_packet(0x00), {}, {OBEX_RSP_A3}, u"<null>"},
        {"without folder browsing", false, u"/", setpath_packet(0x02, text_header(0x01, u"telecom")), {},
         {OBEX_RSP_PRECONDITION_FAILED}, u"<null>"},
        {"up from the root", true, u"/", setpath_packet(0x03), {}, {OBEX_RSP_FORBIDDEN}, u"<null>"},
        {"a \"..\" segment", true, u"/telecom", setpath_packet(0x02, text_header(0x01, u"..")), {},
         {OBEX_RSP_FORBIDDEN}, u"<null>"},
    };
    for (const SetPathCase& c : cases) {
        SCOPED_TRACE(c.what);
        s = std::make_unique<Session>();
        connected(c.folder_browsing);
        s->set_folder(c.folder);
        s->receive(c.packet);
        EXPECT_EQ(event_ids(), c.events);
        EXPECT_EQ(codes(), c.answers);
        EXPECT_EQ(text_of(s->set()->name), c.name);
    }
}

// ---- Names leaving the folder tree (refused before any user sees them) ----

TEST_F(StkTest, DotDotNamesRefused) {
    // A ".." segment is refused for being there, wherever the path would end: from "/telecom",
    // "../telecom" would come back to "/telecom" and "a/../../x" would end at "/x". A backslash
    // separates segments too, as the last case shows.
    const Bytes cases[] = {
        packet(0x82, cat({text_header(0x01, u"../telecom"), bytes_header(0x49, std::string("x"))})),
        packet(0x02, text_header(0x01, u"a/../../x")),
        packet(0x83, text_header(0x01, u"..\\secret")),
    };
    for (const Bytes& p : cases) {
        s = std::make_unique<Session>();
        connected(true);
        s->set_folder(u"/telecom");
        s->receive(p);
        EXPECT_TRUE(s->events.empty());
        EXPECT_EQ(codes(), Codes{OBEX_RSP_FORBIDDEN});
        ASSERT_EQ(s->sent[0].size(), 3u) << "no headers with the refusal";
        // The second case is a Put without the final bit, which would normally start the Put
        // procedure; a refused first packet must not leave the session in it.
        EXPECT_EQ(s->kmf()->procedure, OBEX_PROC_CONNECTED);
        EXPECT_EQ(s->set()->name, nullptr);
    }
}

TEST_F(StkTest, LaterPutPacketRenamingOutOfTheTreeEndsThePut) {
    connected(false);
    // Not final, so a Put is running when the bad Name arrives. That is why the refusal takes the
    // form of an abort event for the machine, not an answer sent by the layer itself.
    s->receive(packet(0x02, text_header(0x01, u"a.txt")));
    // Does what the machine would do after taking the headers, so that the null Name checked at
    // the end can only concern the second packet.
    obex_header_set_reset(s->set());
    s->events.clear();
    s->receive(packet(0x02, text_header(0x01, u"../b.txt")));
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PEER_ABORT});
    // The code may be held without the final bit, so the bit is added before comparing: 0x43 |
    // 0x80 = 0xC3.
    EXPECT_EQ(s->set()->code | 0x80, OBEX_RSP_FORBIDDEN) << "the machine's abort answers 0xC3";
    EXPECT_EQ(s->set()->name, nullptr);
}

TEST_F(StkTest, PutWithoutConnectionNamedOutOfTheTreeRefused) {
    // `connected` is not called, so this Put arrives on a session that has seen no Connect. Unlike
    // the accepted Put in the next test, it is answered, and the event is still raised.
    s->receive(packet(0x82, text_header(0x01, u"../x")));
    EXPECT_EQ(codes(), Codes{OBEX_RSP_FORBIDDEN});
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PUT_NO_CONNECTION});
    EXPECT_EQ(s->set()->name, nullptr);
}

// ---- Before any Connect ----

TEST_F(StkTest, PutWithoutConnectionIndicatedWithAllItsHeaders) {
    s->receive(packet(0x82, cat({text_header(0x01, u"a.txt"), bytes_header(0x49, std::string("hi"))})));
    EXPECT_TRUE(s->sent.empty()) << "not answered";
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PUT_NO_CONNECTION});
    ASSERT_EQ(s->indications.size(), 1u);
    // The indication begins with an 8-byte head whose last byte is the number of items. The size
    // is asserted first because the bytes up to index 7 are read directly.
    const Bytes& ind = s->indications[0];
    ASSERT_GE(ind.size(), 8u);
    EXPECT_EQ(ind[0], OBEX_IND_TRANSACTION);
    EXPECT_EQ(ind[1], 0x16);
    EXPECT_EQ(ind[3], 1);
    EXPECT_EQ(ind[7], 3) << "Name twice (0x01, 0x08) and the body";
    // Unpacking hands the items over to the caller. They have to be released with
    // `obex_items_free` below, with the same count, or TearDown finds phone memory left behind.
    ObexStdRec rec{};
    ASSERT_TRUE(obex_std_unpack(ind.data(), static_cast<std::uint32_t>(ind.size()), &rec));
    std::vector<std::uint8_t> ids;
    for (unsigned i = 0; i < rec.head[7]; ++i) ids.push_back(rec.items[i].id);
    // The body came in as an End-of-Body header (0x49) but is indicated under 0x48.
    EXPECT_EQ(ids, (std::vector<std::uint8_t>{0x01, 0x08, 0x48}));
    obex_items_free(rec.items, rec.head[7]);
    EXPECT_EQ(s->set()->name, nullptr) << "the header set is reset";
}

TEST_F(StkTest, RequestsBeforeConnectAreNotAnswered) {
    // All three requests go to the same session with no reset in between, so a header or event
    // kept from one would show up in the next. Even the non-final Get, which a connected session
    // answers with Continue, stays without an answer.
    for (const Bytes& p : {packet(0x83, text_header(0x01, u"pb.vcf")), packet(0x03), setpath_packet(0x02)}) {
        s->receive(p);
        EXPECT_TRUE(s->sent.empty());
        EXPECT_TRUE(s->events.empty());
        EXPECT_EQ(s->set()->name, nullptr) << "the header set is reset";
    }
}

// ---- Malformed packets ----

struct BadCase {
    const char* what;
    Bytes data;
    Codes answers;
};

TEST_F(StkTest, MalformedPacketsAnsweredBadRequestAndDropped) {
    // Each length is wrong by a small amount: the 0x42 header claims 6 bytes where 5 are left, the
    // four-byte header has 4 of its 5 bytes, the one-byte header 1 of 2, and the SetPath packet 4
    // of at least 5. A declared packet length below 3 cannot even cover the opcode and the length
    // field.
    const BadCase cases[] = {
        {"length 2", {0x83, 0x00, 0x02}, {OBEX_RSP_BAD_REQUEST}},
        {"length 0", {0x83, 0x00, 0x00, 0x01, 0x00}, {OBEX_RSP_BAD_REQUEST}},
        {"header length 2", packet(0x83, {0x01, 0x00, 0x02}), {OBEX_RSP_BAD_REQUEST}},
        {"header one byte past the end", packet(0x83, {0x42, 0x00, 0x06, 'a', 'b'}), {OBEX_RSP_BAD_REQUEST}},
        {"header's length field cut", packet(0x83, {0x42, 0x00}), {OBEX_RSP_BAD_REQUEST}},
        {"four-byte header cut", packet(0x83, {0xC3, 0x00, 0x00, 0x01}), {OBEX_RSP_BAD_REQUEST}},
        {"one-byte header cut", packet(0x83, {0x8F}), {OBEX_RSP_BAD_REQUEST}},
        {"SetPath without its fields", packet(0x85, {0x02}), {OBEX_RSP_BAD_REQUEST}},
        {"unknown header group", packet(0x83, {0x30, 0x00, 0x03}), {}},  // dropped without an answer
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        s = std::make_unique<Session>();
        connected(true);
        s->receive(c.data);
        EXPECT_TRUE(s->events.empty());
        EXPECT_EQ(codes(), c.answers);
        // The refusal is opcode and length only; headers read before the fault are neither sent
        // back nor kept in the set.
        for (const Bytes& p : s->sent) EXPECT_EQ(p.size(), 3u);
        EXPECT_EQ(s->set()->name, nullptr);
        EXPECT_EQ(s->set()->type, nullptr);
        EXPECT_EQ(s->kmf()->procedure, OBEX_PROC_CONNECTED);
        // The next packet is read from its own first byte.
        s->sent.clear();
        // A Continue here shows that reassembly started afresh. In the "length 0" case the two
        // bytes after the length field must be gone too, or they would be taken as the start of
        // this packet.
        s->receive(packet(0x03));
        EXPECT_EQ(codes(), Codes{OBEX_RSP_CONTINUE});
    }
}

// A header that ends exactly at the packet's end is read; one byte more is
// refused; a header of length 3 is an empty value.
TEST_F(StkTest, HeaderLengthLimits) {
    connected(false);
    // The header's 5 bytes and the 3 in front of them make exactly the packet's 8.
    s->receive(packet(0x03, {0x42, 0x00, 0x05, 'a', 'b'}));
    EXPECT_EQ(codes(), Codes{OBEX_RSP_CONTINUE});
    EXPECT_EQ(bytes_of(s->set()->type), "ab");
    s->receive(packet(0x03, {0x4A, 0x00, 0x03}));
    EXPECT_EQ(bytes_of(s->set()->who), "");
    s->sent.clear();
    // Claims 4 bytes where only 3 are left, so the whole packet is refused.
    s->receive(packet(0x03, {0x4A, 0x00, 0x04}));
    EXPECT_EQ(codes(), Codes{OBEX_RSP_BAD_REQUEST});
}

TEST_F(StkTest, ConnectWithoutItsFieldsAnsweredBadRequest) {
    // Six bytes, one short of the seven a Connect needs: the maximum packet length has only its
    // first byte. The session's maximum must stay at its starting 1024 and not be built from that
    // half.
    s->receive(packet(0x80, {0x10, 0x00, 0x04}));
    EXPECT_EQ(codes(), Codes{OBEX_RSP_BAD_REQUEST});
    EXPECT_TRUE(s->events.empty());
    EXPECT_EQ(s->stk()->max_packet, 1024);
}

TEST_F(StkTest, UnknownOpcode) {
    connected(false);
    s->receive({0x06, 0x00, 0x03});
    EXPECT_EQ(codes(), Codes{OBEX_RSP_BAD_REQUEST});
    EXPECT_EQ(s->kmf()->procedure, OBEX_PROC_CONNECTED);
    s = std::make_unique<Session>();
    // An active machine other than the idle one is chosen so that the change is visible. On a
    // connected session the unknown opcode costs only an answer, but here the layer also gives up
    // the connection attempt and returns the active machine to `OBEX_SM_KMF_STATE`.
    s->activate(OBEX_SM_SVR_CON);
    s->receive({0x06, 0x00, 0x03});
    EXPECT_EQ(codes(), Codes{OBEX_RSP_BAD_REQUEST});
    EXPECT_EQ(s->kmf()->active, &s->kmf()->machines[OBEX_SM_KMF_STATE]);
    EXPECT_EQ(s->kmf()->procedure, OBEX_PROC_NONE);
}

// ---- Abort, Disconnect, unexpected requests ----

TEST_F(StkTest, AbortDisconnectAndUnexpectedPackets) {
    connected(true);
    // Set directly to stand for a running Put. The machines only record the abort event and do not
    // act on it, so the procedure still holds for the Get that follows.
    s->kmf()->procedure = OBEX_PROC_SERVER_PUT;
    s->receive(packet(0xFF));
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PEER_ABORT});
    // The code is left for the machine's answer without the final bit: 0x20 is success for an
    // Abort the peer asked for, and 0x40 below is Bad Request for a packet that does not fit the
    // procedure.
    EXPECT_EQ(s->set()->code, 0x20);
    s->events.clear();
    s->receive(packet(0x83));  // a Get while a Put runs
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PEER_ABORT});
    EXPECT_EQ(s->set()->code, 0x40);
    s->events.clear();
    s->receive(packet(0x81));
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PEER_DISCONNECT});
    // The service belongs to the connection, so a later Connect must not inherit it.
    EXPECT_EQ(s->stk()->folder_browsing, 0);
}

// ---- Client side: responses by procedure ----

struct ClientCase {
    std::uint8_t procedure;
    std::uint8_t response;
    bool body;
    // Whether the user has handed over the last part of the object. With no body left, this
    // decides between closing the Put and asking the user for more.
    std::uint8_t final;
    Ids events;
    OocWord arg;
    Codes sent;
    std::uint8_t procedure_after;
};

TEST_F(StkTest, ResponsesToTheClientsRequests) {
    // In the body procedure a Continue has three outcomes. With body left, the next part goes out
    // as 0x02 and no event is raised; with none left and `final` set, an 0x82 packet closes the
    // Put; with none left and `final` clear, the user is asked through an event. A refusal ends
    // the Put even with body still in hand.
    const ClientCase cases[] = {
        {OBEX_PROC_PUT_HEADERS, 0x90, false, 0, {OBEX_EV_PEER_PUT_OK}, 100, {}, OBEX_PROC_PUT_HEADERS},
        {OBEX_PROC_PUT_HEADERS, 0xC3, false, 0, {OBEX_EV_PEER_PUT_REFUSED}, 109, {}, OBEX_PROC_CONNECTED},
        {OBEX_PROC_PUT_BODY, 0xCD, true, 0, {OBEX_EV_PEER_PUT_REFUSED}, 109, {}, OBEX_PROC_CONNECTED},
        {OBEX_PROC_PUT_BODY, 0x90, true, 0, {}, 0, {0x02}, OBEX_PROC_PUT_BODY},
        {OBEX_PROC_PUT_BODY, 0x90, false, 1, {}, 0, {0x82}, OBEX_PROC_PUT_FINAL},
        {OBEX_PROC_PUT_BODY, 0x90, false, 0, {OBEX_EV_PEER_PUT_OK}, 115, {}, OBEX_PROC_PUT_BODY},
        {OBEX_PROC_PUT_FINAL, 0xA0, false, 1, {OBEX_EV_PEER_PUT_FINAL_OK}, 115, {}, OBEX_PROC_CONNECTED},
        {OBEX_PROC_PUT_FINAL, 0xA0, false, 0, {OBEX_EV_PEER_PUT_OK}, 115, {}, OBEX_PROC_CONNECTED},
        {OBEX_PROC_DISCONNECT_SENT, 0xA0, false, 0, {OBEX_EV_DISCONNECT_RESP}, 0, {}, OBEX_PROC_NONE},
    };
    for (const ClientCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "procedure " << int(c.procedure) << " response " << int(c.response));
        s = std::make_unique<Session>();
        obex_stk_reset(s->stk(), c.procedure);
        s->kmf()->final = c.final;
        if (c.body) {
            s->set()->body = obex_bytes_new("0123456789", 10);
            // As if two of the ten bytes had already been sent, so eight are left, which fit into
            // one packet.
            s->kmf()->body_offset = 2;
        }
        s->receive(packet(c.response));
        EXPECT_EQ(event_ids(), c.events);
        if (!c.events.empty()) EXPECT_EQ(s->events[0].a1, c.arg);
        EXPECT_EQ(codes(), c.sent);
        EXPECT_EQ(s->kmf()->procedure, c.procedure_after);
    }
    // A request where a response is awaited is unexpected; in procedure 10
    // it is ignored.
    s = std::make_unique<Session>();
    obex_stk_reset(s->stk(), OBEX_PROC_CONNECT_SENT);
    s->receive(packet(0x83, {0x10, 0x00, 0x01, 0x00}));  // read with a Connect's fields
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PEER_ABORT});
    s = std::make_unique<Session>();
    obex_stk_reset(s->stk(), OBEX_PROC_DISCONNECT_SENT);
    s->receive(packet(0x83));
    EXPECT_TRUE(s->events.empty());
}

TEST_F(StkTest, ConnectResponseGivesThePeersMaximumAtLeast255) {
    // Values below 255 are raised to it (254 and 0 both give 255). 0x2000 is kept although it
    // exceeds the 1024 this side announces; the cap is applied when a Connect packet is sent, not
    // when one is received.
    for (const auto& [peer, kept] : {std::pair<std::uint16_t, std::uint16_t>{0x2000, 0x2000}, {255, 255}, {254, 255},
                                     {0, 255}}) {
        s = std::make_unique<Session>();
        obex_stk_reset(s->stk(), OBEX_PROC_CONNECT_SENT);
        s->receive(connect_packet(0xA0, peer));
        EXPECT_EQ(event_ids(), Ids{OBEX_EV_CONNECT_DONE});
        // The header set is cleared once the event has been raised, so the peer's maximum lives on
        // only in the layer's own `max_packet`.
        EXPECT_EQ(s->set()->max_packet, 0) << "reset after the event";
        EXPECT_EQ(s->stk()->max_packet, kept) << peer;
    }
}

// ---- Senders ----

TEST_F(StkTest, ConnectPackets) {
    s->set()->target = obex_bytes_new("T", 1);
    s->set()->count = 2;
    obex_send_connect_request(s->stk());
    ASSERT_EQ(s->sent.size(), 1u);
    // 1024 is the maximum this side announces. Target comes before Count, and sending empties the
    // set, as the null Target below shows.
    EXPECT_EQ(s->sent[0], connect_packet(0x80, 1024, cat({bytes_header(0x46, std::string("T")), u32_header(0xC0, 2)})));
    EXPECT_EQ(s->kmf()->procedure, OBEX_PROC_CONNECT_SENT);
    EXPECT_EQ(s->set()->target, nullptr);

    s->sent.clear();
    s->stk()->folder_browsing = 1;
    // Larger than the announced 1024, so that the lowering checked at the end is visible.
    s->stk()->max_packet = 0x8000;
    s->set()->code = OBEX_RSP_OK;
    obex_send_connect_response(s->stk());
    ASSERT_EQ(s->sent.size(), 1u);
    // Nothing put a Who into the set: the layer adds the service's UUID itself when folder
    // browsing is on.
    EXPECT_EQ(s->sent[0], connect_packet(0xA0, 1024,
                                         bytes_header(0x4A, Bytes(obex_folder_browsing_uuid, obex_folder_browsing_uuid + 16))))
        << "Who of the folder-browsing service (no session: no Connection Id)";
    EXPECT_EQ(s->stk()->max_packet, 1024) << "capped by a Connect packet";
}

TEST_F(StkTest, ResponseHeadersInTheirOrderAndLeftOutWhenTheyDoNotFit) {
    // Characters start at index 1 of the text, and the 2 counts 'a' and its terminator. On the
    // wire that gives a header of 3 + 2 * 2 = 7 bytes.
    s->set()->name = obex_text_new(nullptr, 2);
    s->set()->name[1] = 'a';
    s->set()->length = 1000;
    s->set()->type = obex_bytes_new("t", 1);
    s->set()->connection_id = 7;
    s->set()->body = obex_bytes_new("never in a response", 19);
    obex_send_response(s->stk(), OBEX_RSP_OK);
    ASSERT_EQ(s->sent.size(), 1u);
    // The order is the sender's own and not the order of filling: Type goes before Length although
    // it was set later. The body is left out, since only the Get response and the Put send it.
    EXPECT_EQ(s->sent[0], packet(0xA0, cat({{0x01, 0x00, 0x07, 0x00, 'a', 0x00, 0x00}, bytes_header(0x42, std::string("t")),
                                            u32_header(0xC3, 1000), u32_header(0xCB, 7)})));
    // A Type that does not fit into the packet is left out; the rest goes.
    s->sent.clear();
    obex_header_set_reset(s->set());
    s->stk()->max_packet = 255;
    // One byte too long: 3 for the packet, 3 for the header and 250 of value make 256 against a
    // limit of 255. The Length header after it must still go out.
    s->set()->type = obex_bytes_new(nullptr, 250);
    s->set()->length = 5;
    obex_send_response(s->stk(), OBEX_RSP_OK);
    EXPECT_EQ(s->sent[0], packet(0xA0, u32_header(0xC3, 5)));
}

// The body of a client Put goes out in packets of the peer's maximum, which
// is at least 255 however small the peer says it is.
TEST_F(StkTest, ClientPutCutsTheBodyAtTheMaximumPacketLength) {
    obex_stk_reset(s->stk(), OBEX_PROC_CONNECT_SENT);
    // The peer's 100 is raised to 255, which leaves 255 - 3 - 3 = 249 body bytes for each packet.
    s->receive(connect_packet(0xA0, 100));
    std::string body(600, '\0');
    // A changing pattern, so that a part sent twice, skipped or out of order shows in the
    // comparison with `got`.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i);
    s->kmf()->procedure = OBEX_PROC_PUT_HEADERS;
    s->set()->name = obex_text_new(nullptr, 2);
    s->set()->name[1] = 'p';
    obex_send_put(s->stk(), 0);
    obex_send_put(s->stk(), 1);
    // The two calls together produce a single packet, the one with the Name; no body has been
    // supplied yet.
    ASSERT_EQ(s->sent.size(), 1u);
    EXPECT_EQ(s->sent[0], packet(0x02, {0x01, 0x00, 0x07, 0x00, 'p', 0x00, 0x00}));
    s->set()->body = obex_bytes_new(body.data(), static_cast<std::uint16_t>(body.size()));
    s->kmf()->final = 1;
    obex_send_put(s->stk(), 2);
    // The call above sends bytes 0 to 248. The first Continue brings the next 249, the second the
    // last 102 (249 + 249 + 102 = 600), and the third the empty closing packet. With the header
    // packet that makes five.
    for (int i = 0; i < 3; ++i) s->receive(packet(0x90));
    ASSERT_EQ(s->sent.size(), 5u);
    std::string got;
    for (std::size_t i = 1; i <= 3; ++i) {
        const Bytes& p = s->sent[i];
        EXPECT_LE(p.size(), 255u);
        EXPECT_EQ(p[0], 0x02);
        EXPECT_EQ(p[3], 0x48);
        EXPECT_EQ((p[1] << 8 | p[2]), static_cast<int>(p.size()));
        // Skips the packet's opcode and length and the body header's id and length, 3 bytes each.
        got.append(p.begin() + 6, p.end());
    }
    EXPECT_EQ(s->sent[1].size(), 255u);
    EXPECT_EQ(got, body);
    // The last part of the body went out as an ordinary 0x48 part, so the end is marked by a
    // separate packet with the final bit and an empty End-of-Body header.
    EXPECT_EQ(s->sent[4], (Bytes{0x82, 0x00, 0x06, 0x49, 0x00, 0x03}));
    EXPECT_EQ(s->kmf()->procedure, OBEX_PROC_PUT_FINAL);
}

// The server's Get response: headers first, then the body in parts; a
// user's second body after a long first one starts at its own first byte.
TEST_F(StkTest, GetResponseInPartsAcrossTheUsersBodies) {
    connected(false);
    s->stk()->max_packet = 255;
    s->kmf()->procedure = OBEX_PROC_SERVER_GET;
    s->set()->length = 400;
    obex_send_get_response(s->stk());  // headers
    const std::string first(300, 'a'), second(100, 'b');
    // 300 bytes do not fit at once: 249 go with the next call and the other 51 with the peer's
    // next Get.
    s->set()->body = obex_bytes_new(first.data(), 300);
    obex_send_get_response(s->stk());  // 249 bytes
    s->receive(packet(0x83));          // the rest of the first body
    // The layer frees the body when its last part has gone, which makes room for the user's next
    // one.
    EXPECT_EQ(s->set()->body, nullptr);
    s->receive(packet(0x83));          // nothing left: the user is asked
    EXPECT_EQ(event_ids(), Ids{OBEX_EV_PEER_GET_FINAL});
    s->set()->body = obex_bytes_new(second.data(), 100);
    // Marks the second body as the last. Its 100 bytes fit into one packet, so they go directly as
    // End-of-Body with 0xA0; unlike the client's Put, no empty closing packet follows.
    s->kmf()->final = 1;
    obex_send_get_response(s->stk());
    ASSERT_EQ(s->sent.size(), 4u);
    EXPECT_EQ(s->sent[0], packet(0x90, u32_header(0xC3, 400)));
    EXPECT_EQ(s->sent[1], packet(0x90, bytes_header(0x48, first.substr(0, 249))));
    EXPECT_EQ(s->sent[2], packet(0x90, bytes_header(0x48, first.substr(249))));
    EXPECT_EQ(s->sent[3], packet(0xA0, bytes_header(0x49, second)));
    EXPECT_EQ(s->kmf()->procedure, OBEX_PROC_CONNECTED);
    // The offset has to return to 0 with each finished body, or the next one would be sent from
    // the position reached in the one before.
    EXPECT_EQ(s->kmf()->body_offset, 0);
    ASSERT_EQ(s->events.size(), 2u);
    // The end of the operation is reported to the idle machine, after the event that asked the
    // user for more.
    EXPECT_EQ(s->events[1].machine, OBEX_SM_KMF_STATE);
    EXPECT_EQ(s->events[1].id, OBEX_EV_OPERATION_END);
    EXPECT_EQ(s->events[1].a1, 1u);
}

TEST_F(StkTest, DisconnectAndAbortPackets) {
    // Both texts are set, but the Disconnect carries only the Description. The Name is not sent,
    // and it is cleared with the rest of the set.
    s->set()->description = obex_text_new(nullptr, 2);
    s->set()->description[1] = 'd';
    s->set()->name = obex_text_new(nullptr, 2);
    s->set()->name[1] = 'n';
    obex_send_disconnect(s->stk());
    EXPECT_EQ(s->sent.back(), packet(0x81, {0x05, 0x00, 0x07, 0x00, 'd', 0x00, 0x00}));
    EXPECT_EQ(s->kmf()->procedure, OBEX_PROC_DISCONNECT_SENT);
    EXPECT_EQ(s->set()->name, nullptr);
    // The response takes its code from the set, and its procedure ends at none, whereas the
    // request above still waits for an answer.
    s->set()->code = OBEX_RSP_OK;
    obex_send_disconnect_response(s->stk());
    EXPECT_EQ(s->sent.back(), packet(0xA0));
    EXPECT_EQ(s->kmf()->procedure, OBEX_PROC_NONE);
    s->set()->connection_id = 3;
    obex_send_abort(s->stk());
    EXPECT_EQ(s->sent.back(), packet(0xFF, u32_header(0xCB, 3)));
    // A Connection Id of 0 means there is none, so packets sent after this carry no such header
    // until it is set again.
    EXPECT_EQ(s->set()->connection_id, 0u);
}

}  // namespace

}  // namespace obex_stk_test
