// The SIM server's toolkit services behind the server: decoded command
// records played as the upper layer's events become the messages to the
// toolkit server (and the queries to the network, info and time servers),
// read back where the toolkit's own readers exist; the toolkit server's
// responses and the other servers' answers, played as KMF messages, become
// the internal messages to the upper layer, which a recording fake keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gsm_lib.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "mon_trace_capture.h"
#include "os_mem.h"
#include "sim_msg.h"
#include "srv_atk.h"
#include "srv_fuzz_support.h"
#include "srv_harness.h"
#include "srv_simatk_msg.h"
#include "upl_atk_decode.h"
#include "upl_atk_response.h"

namespace srv_atk_test {

namespace {

using srvt::Bytes;

// ---- What leaves the server ----

struct Sent {
    std::uint8_t resource;
    Bytes bytes;
};
// In the order sent. TakeSent removes the oldest entry, so a case can read a sequence of messages
// and then check that nothing is left.
std::vector<Sent> g_sent;
// A resource on which no server is registered: the communication manager
// frees what is sent to it and answers -6.
std::uint8_t g_unserved = 0;

// The message belongs to the port from the call on, and it is freed on both paths. Its bytes are
// copied first, up to the length the message states.
int PortToResource(std::uint8_t resource, void*, std::uint8_t* m) {
    if (g_unserved != 0 && resource == g_unserved) {
        CM_KMFMes_Free(m);
        return -6;
    }
    g_sent.push_back({resource, Bytes(m, m + kmf_payload_available(m))});
    CM_KMFMes_Free(m);
    return 0;
}
const SimSrvPorts kPorts = srv_fuzz_ports(nullptr, PortToResource);

// An internal message the upper layer got: its bytes (as far as the block
// goes) and the buffers it points to.
struct Upl {
    std::uint16_t id;
    // A raw copy made before the block is freed. Any pointers inside it are stale by the time a
    // case reads it, so buffers are compared through first and second instead.
    Bytes block;
    Bytes first, second;
    // Tell a null pointer from a buffer that was present, which the byte vectors alone could not
    // do if a buffer were empty.
    bool has_first = false, has_second = false;
};
std::vector<Upl> g_upl;

// The size comes from the allocator, so p must be the start of a block from os_block_alloc.
// Comparing the result with an expected vector therefore also checks how large the buffer was
// made.
Bytes BlockBytes(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return Bytes(b, b + os_block_requested_size(p));
}

// Plays the receiver that owns the message: it copies the block and the buffers behind it, then
// frees them all, so the block count in TearDown comes out even.
void UplTake(void* block) {
    Upl u{static_cast<sim_upl_msg*>(block)->id, BlockBytes(block), {}, {}};
    void* first = nullptr;
    void* second = nullptr;
    // The layout depends on the id. A further message with pointers needs its id here, or its
    // buffers are not recorded; ids not listed must not be read as if they held pointers.
    switch (u.id) {
    case SIM_UPL_TR_5D:
    case SIM_UPL_TR_61:
    case SIM_UPL_TR_62: first = static_cast<sim_upl_tr_pointer_req*>(block)->pointer; break;
    case SIM_UPL_TR_67:
    case SIM_UPL_TR_6C:
        first = static_cast<sim_upl_tr_two_pointer_req*>(block)->first;
        second = static_cast<sim_upl_tr_two_pointer_req*>(block)->second;
        break;
    default: break;
    }
    if (first) u.first = BlockBytes(first), u.has_first = true;
    if (second) u.second = BlockBytes(second), u.has_second = true;
    g_upl.push_back(u);
    // Has to come before the block is freed, since the pointers to the buffers are stored in the
    // block.
    upl_atk_request_buffers_free(block);
    os_block_dealloc(block);
}
// For messages that consist of an id alone: there is no block to record or to free.
void UplConst(std::uint16_t id) { g_upl.push_back({id, {}, {}, {}}); }
const SrvAtkUpl kUpl = {UplTake, UplConst};

// The phone's character table as identity: letters and digits have the
// same codes in both directions.
void AlphabetIdentity() {
    // Static, so the table stays valid after this function returns and until TearDown puts the
    // saved one back.
    static std::uint8_t table[512];
    // Two halves of 256 entries, one for each direction. Both map a code to itself, so an expected
    // text can be written with plain letters.
    for (unsigned i = 0; i < 256; ++i) table[i] = table[256 + i] = static_cast<std::uint8_t>(i);
    gsm_alphabet_table_set(table);
}

std::uint8_t* Block(const Bytes& b) {
    // An empty input still gives a block, of one byte, so the result is never a request for a
    // block of size 0. The server frees it together with the record that points to it.
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.empty() ? 1 : b.size())));
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    return p;
}
// An empty decoded command: every length is 0 and every pointer null until the case sets it. The
// case gives it away with Event and must not free it.
template <class T>
T* Record() {
    auto* r = static_cast<T*>(os_block_alloc(sizeof(T)));
    std::memset(r, 0, sizeof(T));
    return r;
}

// Writes each 16-bit unit high byte first, as the messages carry text: u"Hi" gives 00 48 00 69 and
// then 00 00 for the terminator. The toolkit server's answers carry no terminator, so the cases
// pass false for them.
Bytes Be(const std::u16string& s, bool terminator = true) {
    Bytes b;
    for (char16_t c : s) b.push_back(static_cast<std::uint8_t>(c >> 8)), b.push_back(static_cast<std::uint8_t>(c));
    if (terminator) b.push_back(0), b.push_back(0);
    return b;
}
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The framework's automatic proxy of a sender in another task: a release
// does nothing (counted here), a duplicate is a copy of its own.
struct AutoSender {
    // Must stay the first member: the object system sees this address as a connection layer
    // object, and Auto_Release casts the same address back to AutoSender.
    ConnLayer cl;
    int releases;
};
OocWord Auto_Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<AutoSender*>(o)->releases;
    return 0;
}
OocWord Auto_Duplicate(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    // Turns a reference that the server should not take into a test failure, where a plain stub
    // would let it pass unseen.
    ADD_FAILURE() << "a reference taken of a sender on resource 0x5A";
    return 0;
}
// The row with 0 ends the table. Without it the lookup of an event would run past the array.
const OocEvent kAutoEvents[] = {{CL_RELEASE, Auto_Release}, {CL_DUPLICATE, Auto_Duplicate}, {0, nullptr}};
const OocClass AutoSender_Class = {&AutoSender_Class, &ConnLayer_Class, kAutoEvents, 0, sizeof(AutoSender),
                                   "AutoSender"};

// Puts the toolkit services between two recording ends: g_sent keeps what goes to other servers,
// g_upl what goes to the upper layer. A case plays an event or a message on one side and reads the
// outcome on the other.
class SrvAtkTest : public srvt::SrvTest {
protected:
    void SetUp() override {
        SrvTest::SetUp();
        sim_srv_ports_set(&kPorts);
        srv_atk_install();
        srv_atk_upl_set(&kUpl);
        // Read before AlphabetIdentity replaces it, as the table is global and the tests after
        // this one need the old one.
        saved_table_ = gsm_alphabet_table();
        AlphabetIdentity();
        g_sent.clear();
        g_upl.clear();
        g_unserved = 0;
        Ready();
        // Counted after Ready, so the blocks that the running server holds belong to the baseline
        // and are not taken for leaks in TearDown.
        live_ = srvt::LiveBlocks();
    }
    void TearDown() override {
        // Nothing parked is left (every case takes its coding back) and no
        // block stays behind.
        EXPECT_EQ(ReqMsgQueue_Count(static_cast<Service*>(sim_srv_service(SimSrvSlot::ATKinf))->queue), 0u);
        // Catches a record, text buffer or parked coding that a handler failed to free, in
        // whichever case it happens, also where the case itself checks something else.
        EXPECT_EQ(srvt::LiveBlocks(), live_);
        srv_atk_upl_set(nullptr);
        gsm_alphabet_table_set(saved_table_);
        SrvTest::TearDown();
    }
    // Hands out the oldest message and removes it. With nothing recorded the case is marked as
    // failed and an empty value returned, since front() of an empty vector is undefined.
    Sent TakeSent() {
        EXPECT_FALSE(g_sent.empty());
        if (g_sent.empty()) return {};
        Sent s = g_sent.front();
        g_sent.erase(g_sent.begin());
        return s;
    }
    // The same for the upper layer's side: oldest first, and a failure with an empty value when no
    // message came.
    Upl TakeUpl() {
        EXPECT_FALSE(g_upl.empty());
        if (g_upl.empty()) return {};
        Upl u = g_upl.front();
        g_upl.erase(g_upl.begin());
        return u;
    }
    // A toolkit server message on resource 0x5A, from another task: the
    // server takes no reference of the framework's automatic proxy, whose
    // release does nothing.
    void Toolkit(const Bytes& b) {
        // Eight bytes more than the message needs, all 0xEE, while the stated length is the true
        // one. A handler that reads past the end gets 0xEE instead of a lucky 0, which the
        // response that is cut to three bytes relies on.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size() + 8));
        std::memset(m, 0xEE, b.size() + 8);
        if (!b.empty()) std::memcpy(m, b.data(), b.size());
        CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(b.size()));
        // The event's last argument joins the resource and the message id, so response 0x4B
        // arrives as 0x5A4B. A message too short to have an id is given 0.
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&auto_sender_), ooc_ptr(m),
                 static_cast<OocWord>(ZN_SIM_ATK << 8 | (b.size() > 1 ? b[1] : 0)));
    }
    // Starts at no releases in each case, because the framework builds the fixture anew for every
    // test.
    AutoSender auto_sender_{{&AutoSender_Class, 0x49, 0, 0}, 0};

    const std::uint8_t* saved_table_ = nullptr;
    std::uint32_t live_ = 0;
};

// ---- Codings ----

TEST(SrvAtkCoding, PendingCodingByCommandAndQualifier) {
    struct Row {
        std::uint16_t event;
        std::uint8_t qualifier, coding;
    };
    // Bit 0x02 asks for UCS-2 and wins over bit 0x08, so GET INPUT with 0x0A gives 0x08. Bit 0x08
    // alone means packed characters, coding 0x00, for GET INPUT; for GET INKEY it has no effect
    // and the coding stays 8-bit.
    const Row rows[] = {
        {UPL_ATK_EV_GET_INKEY, 0x02, 0x08}, {UPL_ATK_EV_GET_INKEY, 0x00, 0x04}, {UPL_ATK_EV_GET_INKEY, 0x08, 0x04},
        {UPL_ATK_EV_GET_INPUT, 0x02, 0x08}, {UPL_ATK_EV_GET_INPUT, 0x0A, 0x08}, {UPL_ATK_EV_GET_INPUT, 0x08, 0x00},
        {UPL_ATK_EV_GET_INPUT, 0x00, 0x04}, {UPL_ATK_EV_GET_INPUT, 0x01, 0x04},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(srv_atk_pending_coding(r.event, r.qualifier), r.coding) << std::hex << r.event << " " << +r.qualifier;
    }
}

TEST(SrvAtkCoding, CommandTextsDecodeToTerminatedUcs2) {
    AlphabetIdentity();
    struct Row {
        const char* what;
        std::uint8_t coding;
        Bytes raw;
        // An empty 8-bit text still gives its terminator and counts 1, while an empty UCS-2 text
        // and a reserved coding give 0.
        std::size_t chars;  // with the terminator
        std::u16string text;
    };
    // "ABCDEFG" packed in 7 bytes, its eighth septet a carriage return.
    const Bytes seven = {0x41, 0xE1, 0x90, 0x58, 0x34, 0x1E, 0x1B};
    // Fourteen "A"s plus a carriage return in the sixteenth septet.
    Bytes fifteen(14);
    {
        std::uint8_t codes[16];
        for (int i = 0; i < 15; ++i) codes[i] = 'A';
        codes[15] = 0x0D;
        // Sixteen septets are 16 * 7 = 112 bits, exactly 14 bytes. Fifteen letters would leave
        // seven spare bits, which read as one more character; the carriage return marks them as
        // filling and must not appear in the decoded text.
        ASSERT_EQ(gsm_pack_7bit(fifteen.data(), codes, 16), 14);
    }
    Bytes seven_cr(7);
    {
        // Seven letters and the carriage return make 56 bits, again a whole number of bytes. The
        // result expected below is 8: the seven letters and the terminator.
        std::uint8_t codes[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 0x0D};
        ASSERT_EQ(gsm_pack_7bit(seven_cr.data(), codes, 8), 7);
    }
    // In the row of three packed bytes the 24 bits hold three septets and three spare bits, too
    // few for another character, so no filling is needed: C8 74 08 is "Hi!". In the 8-bit row that
    // ends in 0 that byte is not counted besides the terminator, so the result is 3 and not 4.
    const Row rows[] = {
        {"8-bit", 0x04, {'H', 'i', '!'}, 4, u"Hi!"},
        {"8-bit ending in 0", 0x04, {'H', 'i', 0}, 3, u"Hi"},
        {"8-bit, class bits ignored", 0xF4, {'H'}, 2, u"H"},
        {"8-bit empty", 0x04, {}, 1, u""},
        {"UCS-2", 0x08, {0x04, 0x10, 0x00, 0x41}, 3, u"\u0410A"},
        {"UCS-2 empty", 0x08, {}, 0, u""},
        {"packed 7 bytes, CR in the 8th septet", 0x00, seven_cr, 8, u"ABCDEFG"},
        {"packed 14 bytes ending in CR", 0x00, fifteen, 16, u"AAAAAAAAAAAAAAA"},
        {"packed 3 bytes", 0x00, {0xC8, 0x74, 0x08}, 4, u"Hi!"},
        {"reserved coding", 0x0C, {'H', 'i'}, 0, u""},
    };
    (void)seven;
    for (const Row& r : rows) {
        // Allocated with the very size that srv_atk_text_size promises, as the caller in the
        // server depends on it being enough. The check at the end of the loop compares the result
        // with it.
        Bytes out(srv_atk_text_size(r.coding, r.raw.size()), 0xEE);
        const std::size_t chars = srv_atk_text_decode(r.coding, r.raw.data(), r.raw.size(), out.data());
        EXPECT_EQ(chars, r.chars) << r.what;
        // With 0 or 1 there is no character to compare. From 2 on the terminator is part of the
        // comparison, because Be appends one and the count includes it.
        if (chars > 1) {
            EXPECT_EQ(Bytes(out.begin(), out.begin() + 2 * chars), Be(r.text)) << r.what;
        }
        EXPECT_LE(2 * chars, out.size()) << r.what;
    }
}

TEST(SrvAtkCoding, AlphaIdentifiersDecodeAndTheirRoom) {
    AlphabetIdentity();
    struct Row {
        const char* what;
        Bytes raw;
        // Size is the room in bytes and chars the result with its terminator. For the default
        // alphabet the room is twice the field plus 4, so "Menu" gives 2 * 4 + 4 = 12. Padding
        // counts for the room although it is not decoded: "OK" with two 0xFF also gives 12.
        std::size_t size, chars;
        std::u16string text;
    };
    // For 0x80 the room is the field's length plus 4, so 7 bytes give 11. In the 0x82 row the base
    // stands in two bytes, 0x0400, and 0x90 adds its low seven bits to it: 0x0410. A byte below
    // 0x80, such as 'B', goes through the alphabet table instead.
    const Row rows[] = {
        {"none", {}, 0, 0, u""},
        {"default alphabet", {'M', 'e', 'n', 'u'}, 12, 5, u"Menu"},
        {"default, 0xFF padded", {'O', 'K', 0xFF, 0xFF}, 12, 3, u"OK"},
        {"0x80 UCS-2", {0x80, 0x04, 0x10, 0x00, 0x41, 0xFF, 0xFF}, 11, 3, u"\u0410A"},
        // 0x81: 3 characters on the base 0x0400 (0x08 << 7), the room from
        // the second byte however long the field.
        {"0x81", {0x81, 0x03, 0x08, 0x90, 0x91, 'A', 0xFF, 0xFF, 0xFF}, 10, 4, u"\u0410\u0411A"},
        {"0x82", {0x82, 0x02, 0x04, 0x00, 0x90, 'B'}, 8, 3, u"\u0410B"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(srv_atk_alpha_size(r.raw.data(), r.raw.size()), r.size) << r.what;
        // Two bytes over the size, so that even the row without a field has a buffer to pass. The
        // last check of the loop keeps the extra bytes from hiding a size that is too small.
        Bytes out(r.size + 2, 0xEE);
        const std::size_t chars = srv_atk_alpha_decode(r.raw.data(), r.raw.size(), out.data());
        EXPECT_EQ(chars, r.chars) << r.what;
        // A count of 0 means that nothing was written, not even a terminator, so the buffer is not
        // looked at.
        if (chars) EXPECT_EQ(Bytes(out.begin(), out.begin() + 2 * chars), Be(r.text)) << r.what;
        EXPECT_LE(2 * chars, r.size) << r.what;
    }
}

TEST(SrvAtkCoding, ResponseTextsCodedForTheCard) {
    AlphabetIdentity();
    struct Row {
        const char* what;
        std::u16string text;
        std::uint8_t coding;
        Bytes coded;
    };
    Bytes seven(7), eight(7);
    {
        std::uint8_t codes[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
        ASSERT_EQ(gsm_pack_7bit(eight.data(), codes, 8), 7);
        // Packs 49 bits, which end one bit into the seventh byte. The eight letters above need all
        // 56 bits and leave no room for filling, although both texts take 7 bytes.
        ASSERT_EQ(gsm_pack_7bit(seven.data(), codes, 7), 7);
        // The top seven bits of the last byte carry a carriage return.
        seven[6] = static_cast<std::uint8_t>((seven[6] & 1) | (0x0D << 1));
    }
    const Row rows[] = {
        {"8-bit", u"Hi", 0x04, {'H', 'i'}},
        {"UCS-2", u"\u0410A", 0x08, {0x04, 0x10, 0x00, 0x41}},
        {"packed 7, CR fill", u"ABCDEFG", 0x00, seven},
        {"packed 8, no fill", u"ABCDEFGH", 0x00, eight},
        {"packed 3", u"Hi!", 0x00, {0xC8, 0x74, 0x08}},
        {"packed none", u"", 0x00, {}},
        {"reserved", u"Hi", 0x0C, {}},
    };
    for (const Row& r : rows) {
        // Filled with 0xEE so that a byte the function did not write can be told from a 0 that it
        // did.
        Bytes out(2 * r.text.size() + 4, 0xEE);
        // Takes the length in characters and returns the length in bytes: two UCS-2 characters
        // come back as 4. A terminator is neither expected in the text nor written for the card.
        const std::size_t n = srv_atk_text_code(reinterpret_cast<const ucs2_char*>(r.text.data()), r.text.size(),
                                                r.coding, out.data());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), r.coded) << r.what;
        // The returned length is 0, yet the first byte is set to 0. A caller therefore needs room
        // for a byte even for an empty text.
        if (r.what == std::string("packed none")) EXPECT_EQ(out[0], 0);
    }
}

TEST(SrvAtkCoding, BcdDigitsToAscii) {
    struct Row {
        Bytes bcd;
        // 0x91 marks an international number. The '+' is written when both this and the flag
        // beside it ask for it, as the first three rows show.
        std::uint8_t ton_npi;
        bool plus;
        // Built with an explicit length so that the terminator, and the 0 that stands for digit E,
        // are part of the string: "+1234" has 5 characters and is given as 6.
        std::string text;  // with the terminator
    };
    // The low half of a byte is the first digit, so 0x21, 0x43 reads 1234. A is '*', B is '#', and
    // C to E stay the plain values 0x0C, 0x0D and 0. A half of F ends the number wherever it
    // stands: after 0xF1 the byte 0x22 is not read any more.
    const Row rows[] = {
        {{0x21, 0x43}, 0x91, true, std::string("+1234", 6)},
        {{0x21, 0x43}, 0x91, false, std::string("1234", 5)},
        {{0x21, 0x43}, 0x81, true, std::string("1234", 5)},
        {{0xBA, 0xF1}, 0x81, true, std::string("*#1", 4)},
        {{0xDC, 0xFE}, 0x81, true, std::string("\x0C\x0D\x00", 4)},
        {{0xF1, 0x22}, 0x81, true, std::string("1", 2)},
        {{}, 0x91, true, std::string("+", 2)},
    };
    for (const Row& r : rows) {
        // Room for two digits a byte, a leading '+' and the terminator, so the empty number still
        // has the 2 bytes that "+" needs.
        Bytes out(2 * r.bcd.size() + 2, 0xEE);
        const std::size_t n = srv_atk_bcd_to_ascii(r.bcd.data(), r.bcd.size(), r.ton_npi, r.plus, out.data());
        EXPECT_EQ(std::string(out.begin(), out.begin() + n), r.text);
    }
}

// ---- Routes ----

TEST_F(SrvAtkTest, EveryRouteToTheToolkitServicesReachesAHandler) {
    using S = SimSrvSlot;
    // The lookup of an event that is not in the class gives a fallback handler instead of null.
    // Finding it once with 0x4242 gives the value to compare with: a route that leads to it has no
    // handler of its own.
    const OocHandler none = ooc_method_find(sim_srv_service(S::Default), 0x4242);
    unsigned requests = 0, events = 0, answers = 0;
    // The route tables have no length; a row whose first field is 0 ends each of them.
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        if (r->service != S::ATKinf) continue;
        ++requests;
        EXPECT_NE(ooc_method_find(sim_srv_service(S::ATKinf), static_cast<std::uint16_t>(r->event)), none)
            << std::hex << +r->request;
    }
    for (const SimEvtRouteRow* r = SimEvtRoute; r->id != 0; ++r) {
        if (r->service != S::ATKCons) continue;
        ++events;
        EXPECT_NE(ooc_method_find(sim_srv_service(S::ATKCons), static_cast<std::uint16_t>(r->event)), none)
            << std::hex << r->id;
    }
    for (const SimResRouteRow* r = SimResRoute; r->key != 0; ++r) {
        if (r->target != S::ATKinf) continue;
        ++answers;
        // These answers go to the class and not to a service object, which is why the handler is
        // looked up in ATKinf_Class on the next line.
        EXPECT_TRUE(r->to_class);
        EXPECT_NE(ooc_method_find(&ATKinf_Class, static_cast<std::uint16_t>(r->event)), none) << std::hex << r->key;
    }
    // The loops above cannot notice a row that has disappeared. The counts do, and they have to be
    // changed together with the tables.
    EXPECT_EQ(requests, 13u);
    EXPECT_EQ(events, 14u);
    EXPECT_EQ(answers, 6u);
}

// ---- Consultations built from the decoded records ----

TEST_F(SrvAtkTest, DisplayTextAndSessionEnd) {
    auto* r = Record<ProactiveDisplayText>();
    r->qualifier = 0x81;
    r->text_coding = 0x04;
    r->text_length = 3;
    r->text = Block({'H', 'i', '!'});
    // The record and its text buffer pass to the server here. The pointer must not be used
    // afterwards, and TearDown fails if either of them is not freed.
    Event(UPL_ATK_EV_DISPLAY_TEXT, ooc_ptr(r));
    Sent s = TakeSent();
    EXPECT_EQ(s.resource, ZN_SIM_ATK);
    // Byte 3 is the qualifier and byte 4 the number of characters with the terminator, 3 + 1 = 4.
    // After the text come two spare bytes that are 0.
    EXPECT_EQ(s.bytes, Cat({0, 0x41, 0xFA, 0x81, 4, 0}, Cat(Be(u"Hi!"), Bytes(2, 0))));
    EXPECT_EQ(s.bytes.size(), 2 * 3 + 2 + 8u);
    // Needs no record and gives a message of the header alone. It must follow the text and not
    // overtake it.
    Event(SIM_EV_PROACTIVE_SESSION_END);
    EXPECT_EQ(TakeSent().bytes, (Bytes{0, 0x56, 0xFA}));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(SrvAtkTest, HeldBackUntilSendingIsEnabled) {
    Create();  // the server anew: not sending yet
    Event(SIM_EVT_INIT, UI_SIM_INIT_OK);
    auto* r = Record<ProactiveDisplayText>();
    r->text_coding = 0x08;
    Event(UPL_ATK_EV_DISPLAY_TEXT, ooc_ptr(r));
    Event(SIM_EV_PROACTIVE_SESSION_END);
    EXPECT_TRUE(g_sent.empty());
    // This message enables sending. The two messages held back go out during the call, in the
    // order in which their events came.
    Message(0x15, {0, 0xC0, 0, 4});
    ASSERT_EQ(g_sent.size(), 2u);
    // A UCS-2 text of no bytes: length 0, nothing written.
    EXPECT_EQ(TakeSent().bytes, (Bytes{0, 0x41, 0xFA, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(TakeSent().bytes, (Bytes{0, 0x56, 0xFA}));
}

TEST_F(SrvAtkTest, GetInputWithDefaultTextAndPackedAnswers) {
    auto* r = Record<ProactiveGetInput>();
    // Asks for a packed answer. The coding is parked when the command goes out, and the toolkit
    // server's response below is coded with it.
    r->qualifier = 0x08;
    r->text_coding = 0x04;
    r->text_length = 4;
    r->text = Block({'N', 'a', 'm', 'e'});
    r->response_min = 1;
    r->response_max = 8;
    r->default_text_coding = 0x08;
    r->default_text_length = 2;
    r->default_text = Block({0x00, 0x58});
    Event(UPL_ATK_EV_GET_INPUT, ooc_ptr(r));
    Sent s = TakeSent();
    // Bytes 4 and 5 are the shortest and longest answer; 6 and 7 count the characters of the
    // prompt and of the default text, both with terminator: "Name" is 5 and "X" is 2.
    const Bytes head = {0, 0x43, 0xFA, 0x08, 1, 8, 5, 2};
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 8), head);
    // The two texts follow each other without a gap, 10 bytes and 4 bytes. The default text came
    // as UCS-2 and the prompt as 8-bit, and both leave in the same form.
    EXPECT_EQ(Bytes(s.bytes.begin() + 8, s.bytes.begin() + 8 + 14), Cat(Be(u"Name"), Be(u"X")));
    // 10 + 4 + 10 = 24 bytes, two more than the header and the texts take up.
    EXPECT_EQ(s.bytes.size(), (2 * 4 + 2) + (2 + 2) + 10u);

    // Seven characters: seven packed bytes, the carriage return in the
    // spare bits of the last.
    Toolkit(Cat({0, 0x4D, 0xFA, 0x00, 0x00, 7}, Be(u"ABCDEFG", false)));
    Upl u = TakeUpl();
    ASSERT_EQ(u.id, SIM_UPL_TR_62);
    EXPECT_EQ(u.block[4], 0x00);  // general result
    EXPECT_EQ(u.block[6], 0x00);  // coding
    EXPECT_EQ(u.block[7], 7);     // coded length
    ASSERT_TRUE(u.has_first);
    // The buffer is made for the worst case, two bytes a character and a little more, so it has 16
    // bytes although the length in the block says that 7 of them count.
    EXPECT_EQ(u.first.size(), 2 * 7 + 2u);
    // The seventh byte has one bit of 'G' at the bottom and the carriage return above it, as the
    // card's own coding needs.
    EXPECT_EQ(u.first[6] >> 1, 0x0D);

    // A second GET INPUT and eight characters: seven bytes, no fill.
    r = Record<ProactiveGetInput>();
    // The first answer has used up the parked coding, so a new command is needed before a second
    // text can be accepted. The texts are left out, since this part is about the answer.
    r->qualifier = 0x08;
    Event(UPL_ATK_EV_GET_INPUT, ooc_ptr(r));
    TakeSent();
    Toolkit(Cat({0, 0x4D, 0xFA, 0x00, 0x00, 8}, Be(u"ABCDEFGH", false)));
    u = TakeUpl();
    // Eight characters also take 7 bytes, the same as seven characters with their filling, so the
    // bytes have to be compared as well as the length.
    EXPECT_EQ(u.block[7], 7);
    std::uint8_t codes[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    Bytes packed(7);
    gsm_pack_7bit(packed.data(), codes, 8);
    EXPECT_EQ(Bytes(u.first.begin(), u.first.begin() + 7), packed);
}

TEST_F(SrvAtkTest, GetInkeyCodingParkedAndTakenBack) {
    struct Row {
        std::uint8_t qualifier;
        Bytes answer;  // the key, big-endian
        std::uint8_t coding, length;
        // The whole buffer is compared: it has 4 bytes for a key of any coding, and those behind
        // the coded length must be 0.
        Bytes coded;
    };
    const Row rows[] = {
        {0x00, {0x00, 'y'}, 0x04, 1, {'y', 0, 0, 0}},
        {0x02, {0x04, 0x10}, 0x08, 2, {0x04, 0x10, 0, 0}},
    };
    for (const Row& row : rows) {
        auto* r = Record<ProactiveGetInkey>();
        r->qualifier = row.qualifier;
        r->text_coding = 0x04;
        r->text_length = 1;
        r->text = Block({'?'});
        Event(UPL_ATK_EV_GET_INKEY, ooc_ptr(r));
        EXPECT_EQ(TakeSent().bytes[1], SIMATK_GET_INKEY_CONS);
        // Seen before the answer arrives. Once it has been taken back, the queue is empty again,
        // which TearDown checks for the last row.
        EXPECT_EQ(ReqMsgQueue_Count(static_cast<Service*>(sim_srv_service(SimSrvSlot::ATKCons))->queue), 1u);
        Toolkit(Cat({0, 0x4C, 0xFA, 0x00, 0x00, 0}, row.answer));
        Upl u = TakeUpl();
        ASSERT_EQ(u.id, SIM_UPL_TR_61);
        EXPECT_EQ(u.block[6], row.coding);
        EXPECT_EQ(u.block[7], row.length);
        EXPECT_EQ(u.first, row.coded);
    }
}

TEST_F(SrvAtkTest, ACodingLeftByAnUnansweredCommandMakesWayForTheNext) {
    ReqMsgQueue* queue = static_cast<Service*>(sim_srv_service(SimSrvSlot::ATKCons))->queue;
    auto* first = Record<ProactiveGetInkey>();
    first->qualifier = 0x02;  // UCS-2, never answered
    // Parks coding 0x08. No answer follows, as when the user leaves the dialogue and the card goes
    // on to another command.
    Event(UPL_ATK_EV_GET_INKEY, ooc_ptr(first));
    auto* second = Record<ProactiveGetInkey>();
    Event(UPL_ATK_EV_GET_INKEY, ooc_ptr(second));
    // One entry and not two: the old coding was removed when the new one was parked. If both
    // stayed, the answer below would be coded as UCS-2 and one entry would remain for ever.
    EXPECT_EQ(ReqMsgQueue_Count(queue), 1u);
    g_sent.clear();
    Toolkit(Cat({0, 0x4C, 0xFA, 0x00, 0x00, 0}, {0, 'y'}));
    Upl u = TakeUpl();
    EXPECT_EQ(u.block[6], 0x04);  // the second command's coding
    EXPECT_EQ(ReqMsgQueue_Count(queue), 0u);
}

TEST_F(SrvAtkTest, EnteredTextWithoutParkedCodingIsDroppedWithATrace) {
    mon_capture_begin();
    // The upper half of the trace id names the component, so tracing is switched on for the one
    // that reports this drop.
    mon_capture_component(SRV_ATK_TRACE_NO_CODING >> 16, true, true);
    // No command has gone out in this case, so the coding for the card is unknown. A guess would
    // send the card a wrong text, so nothing goes to the upper layer.
    Toolkit(Cat({0, 0x4C, 0xFA, 0x00, 0x00, 0}, {0, 'y'}));
    Toolkit(Cat({0, 0x4D, 0xFA, 0x00, 0x00, 1}, {0, 'y'}));
    EXPECT_TRUE(g_upl.empty());
    std::vector<Bytes> dropped;
    for (const MonCaptured& c : mon_capture_take()) {
        // Other traces of the component may be captured as well, so the entries are filtered by id
        // before they are counted.
        if (c.id == SRV_ATK_TRACE_NO_CODING) dropped.push_back(c.data);
    }
    mon_capture_end();
    ASSERT_EQ(dropped.size(), 2u);
    // The trace data begins with the id of the response that was dropped, which tells the two
    // apart.
    EXPECT_EQ(dropped[0][0], 0x4C);
    EXPECT_EQ(dropped[1][0], 0x4D);
    // A GET INPUT's coding is not a GET INKEY's.
    auto* r = Record<ProactiveGetInput>();
    Event(UPL_ATK_EV_GET_INPUT, ooc_ptr(r));
    TakeSent();
    // Here a coding is parked, but for the other command. The response is dropped and the entry
    // stays where it is; the GET INPUT response that follows can still use it.
    Toolkit(Cat({0, 0x4C, 0xFA, 0x00, 0x00, 0}, {0, 'y'}));
    EXPECT_TRUE(g_upl.empty());
    Toolkit(Cat({0, 0x4D, 0xFA, 0x00, 0x00, 1}, {0, 'y'}));
    EXPECT_EQ(TakeUpl().id, SIM_UPL_TR_62);
}

TEST_F(SrvAtkTest, PlayToneSelectItemAndSetUpMenu) {
    auto* t = Record<ProactivePlayTone>();
    t->alpha_length = 2;
    t->alpha = Block({'B', 'p'});
    t->tone = 0x10;
    t->duration_unit = 1;
    t->duration_interval = 5;
    Event(UPL_ATK_EV_PLAY_TONE, ooc_ptr(t));
    Sent s = TakeSent();
    EXPECT_EQ(s.bytes.size(), 2 * 2 + 4 + 10u);
    // Tone, unit and interval are in bytes 3 to 5 and the character count, with terminator, in
    // byte 6. The comparison ends with the text at byte 14; the message itself is 4 bytes longer.
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 14), Cat({0, 0x44, 0xFA, 0x10, 1, 5, 3, 0}, Be(u"Bp")));

    // Two items, "One" and "Two", under the alpha "Pick".
    const Bytes items = {2, 1, 3, 'O', 'n', 'e', 2, 3, 'T', 'w', 'o'};
    // An item leaves as identifier, character count with terminator and UCS-2 text, so "One"
    // becomes 1, 4 and 8 bytes.
    const Bytes item_bytes = Cat(Cat({1, 4}, Be(u"One")), Cat({2, 4}, Be(u"Two")));
    auto* m = Record<ProactiveSelectItem>();
    m->qualifier = 0x80;
    m->default_item = 2;
    m->alpha_length = 4;
    m->alpha = Block({'P', 'i', 'c', 'k'});
    m->item_list = Block(items);
    Event(UPL_ATK_EV_SELECT_ITEM, ooc_ptr(m));
    s = TakeSent();
    // The size is 1 + 13 * 2 = 27 for the items, 12 for the alpha and 9 more, 48 in all. The
    // content takes 38 of them, so the comparison below uses the length of the expected bytes.
    EXPECT_EQ(s.bytes.size(), (1 + (2 * 3 + 4 + 3) * 2) + (2 * 4 + 4) + 9u);
    // Byte 5 counts the alpha's characters, byte 6 the items and byte 7 is the default item. The
    // last two are both 2 here; the menu below, which has no default item, ends its header with 2,
    // 0 and shows which is which.
    const Bytes select = Cat(Cat({0, 0x45, 0xFA, 0x80, 0, 5, 2, 2}, Be(u"Pick")), item_bytes);
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + select.size()), select);

    auto* u = Record<ProactiveSetUpMenu>();
    u->alpha_length = 4;
    u->alpha = Block({'M', 'e', 'n', 'u'});
    u->item_list = Block(items);
    Event(UPL_ATK_EV_SET_UP_MENU, ooc_ptr(u));
    s = TakeSent();
    const Bytes menu = Cat(Cat({0, 0x49, 0xFA, 0, 0, 5, 2, 0}, Be(u"Menu")), item_bytes);
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + menu.size()), menu);

    // A menu removed: no items, no alpha.
    Event(UPL_ATK_EV_SET_UP_MENU, ooc_ptr(Record<ProactiveSetUpMenu>()));
    EXPECT_EQ(TakeSent().bytes, (Bytes{0, 0x49, 0xFA, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SrvAtkTest, SendShortMessageAndRefresh) {
    auto* r = Record<ProactiveSendSms>();
    r->qualifier = 0x01;
    r->alpha_present = 1;
    r->alpha_length = 2;
    r->alpha = Block({'S', 'M'});
    r->ton_npi = 0x91;
    r->address_length = 2;
    r->address = Block({0x21, 0x43});
    r->tpdu_length = 3;
    r->tpdu = Block({0x01, 0x02, 0x03});
    Event(UPL_ATK_EV_SEND_SMS, ooc_ptr(r));
    Sent s = TakeSent();
    EXPECT_EQ(s.bytes.size(), (2 * 2 + 4) + 2 + 3 + 11u);
    // Bytes 6 to 8 are the lengths of the three parts: 3 characters with terminator, 2 bytes of
    // address, 3 bytes of message. The address stays in its packed digits, unlike the number of a
    // call, which is turned into text.
    const Bytes want = Cat(Cat({0, 0x46, 0xFA, 1, 1, 0x91, 3, 2, 3, 0}, Be(u"SM")), {0x21, 0x43, 1, 2, 3});
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + want.size()), want);

    // The argument is the qualifier itself and not a pointer to a record, so there is nothing to
    // free. It comes back in byte 3.
    Event(UPL_ATK_EV_REFRESH, 1);
    EXPECT_EQ(TakeSent().bytes, (Bytes{0, 0x4A, 0xFA, 1, 0, 0, 0, 0}));
    Event(UPL_ATK_EV_REFRESH, 0);
    EXPECT_EQ(TakeSent().bytes, (Bytes{0, 0x4A, 0xFA, 0, 0, 0, 0, 0}));
}

// The call-related requests read back with the toolkit server's readers.
TEST_F(SrvAtkTest, CallRelatedRequestsReadBackByTheToolkitReaders) {
    auto* c = Record<ProactiveSetUpCall>();
    c->qualifier = 0x00;
    c->alpha_length = 4;
    c->alpha = Block({'C', 'a', 'l', 'l'});
    c->ton_npi = 0x91;
    c->address_length = 3;
    c->address = Block({0x44, 0x21, 0xF3});
    c->duration_unit = 1;
    c->duration_interval = 10;
    c->capability_length = 2;
    c->capability = Block({0xA0, 0x04});
    Event(UPL_ATK_EV_SET_UP_CALL, ooc_ptr(c));
    Sent s = TakeSent();
    EXPECT_EQ(s.bytes.size(), (2 * 4 + 4) + 2 * 3 + 2 + 16u);
    // Byte 8 is the alpha's count, 5, and byte 9 the number's, 7: '+', five digits and the
    // terminator. Byte 11 is 3 because the capability goes out with its own length byte in front,
    // 1 + 2.
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 12), (Bytes{0, 0x48, 0xFA, 0, 0x91, 1, 10, 0x90, 5, 7, 0, 3}));
    // The number begins after the header and the alpha, 12 + 10 = 22. The bytes 44 21 F3 read low
    // half first as 4, 4, 1, 2, 3, and the F ends them.
    EXPECT_EQ(std::string(s.bytes.begin() + 22, s.bytes.begin() + 29), std::string("+44123", 7));
    EXPECT_EQ(Bytes(s.bytes.begin() + 29, s.bytes.begin() + 32), (Bytes{2, 0xA0, 0x04}));
    SimatkSetupCall call{};
    // The reader stores the text through this member, so it is set up before the call and given
    // back with tlv_text_free afterwards. Otherwise TearDown could count its memory as left
    // behind.
    tlv_text_init(&call.alpha);
    ASSERT_TRUE(simatk_setup_call_req_unpack(s.bytes.data(), static_cast<std::uint32_t>(s.bytes.size()), &call));
    EXPECT_EQ(call.number.ton_npi, 0x91);
    // The reader does not count the terminator: 6 here for the 7 bytes in the message.
    EXPECT_EQ(call.number.length, 6);
    EXPECT_EQ(call.duration_interval, 10);
    tlv_text_free(&call.alpha);

    auto* ss = Record<ProactiveSendSs>();
    ss->ton_npi = 0x91;
    ss->ss_length = 3;
    // Low half first: A, 1, 2, 1, B and a closing F, which is *121#. Although the type is 0x91, a
    // '+' in front would spoil the code, so this path converts without it.
    ss->ss = Block({0x1A, 0x12, 0xFB});
    Event(UPL_ATK_EV_SEND_SS, ooc_ptr(ss));
    s = TakeSent();
    EXPECT_EQ(s.bytes.size(), 2 * 3 + 10u);
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 8), (Bytes{0, 0x47, 0xFA, 0x91, 0, 6, 0, 0}));
    EXPECT_EQ(std::string(s.bytes.begin() + 8, s.bytes.begin() + 14), std::string("*121#", 6));  // no '+'
    SimatkSendSs req{};
    tlv_text_init(&req.alpha);
    ASSERT_TRUE(simatk_send_ss_req_unpack(s.bytes.data(), static_cast<std::uint32_t>(s.bytes.size()), &req));
    EXPECT_EQ(req.ss.length, 5);
    tlv_text_free(&req.alpha);

    auto* u = Record<ProactiveSendUssd>();
    u->alpha_present = 1;
    u->alpha_length = 1;
    u->alpha = Block({'U'});
    u->ussd_coding = 0x0F;
    u->ussd_length = 3;
    u->ussd = Block({0xAA, 0x18, 0x0C});
    Event(UPL_ATK_EV_SEND_USSD, ooc_ptr(u));
    s = TakeSent();
    EXPECT_EQ(s.bytes.size(), (2 + 4) + 3 + 9u);
    // The information bytes are passed on as they came, still packed, with their coding 0x0F in
    // byte 5. Only the alpha is turned into UCS-2. The three 0 bytes at the end are spare room.
    EXPECT_EQ(s.bytes, Cat(Cat({0, 0x67, 0xFA, 1, 2, 0x0F, 3, 0}, Be(u"U")), {0xAA, 0x18, 0x0C, 0, 0, 0}));
    SimatkSendUssd ussd{};
    tlv_text_init(&ussd.alpha);
    ASSERT_TRUE(simatk_send_ussd_req_unpack(s.bytes.data(), static_cast<std::uint32_t>(s.bytes.size()), &ussd));
    // The reader uses the same structure for numbers and for this text, so the coding turns up in
    // the member ton_npi.
    EXPECT_EQ(ussd.ussd.ton_npi, 0x0F);
    EXPECT_EQ(ussd.ussd.length, 3);
    tlv_text_free(&ussd.alpha);
}

// ---- Responses turned into internal messages ----

TEST_F(SrvAtkTest, ResponsesBecomeTheirInternalMessages) {
    struct Row {
        Bytes response;
        std::uint16_t id;
        // The first two bytes of a block are its id, which is checked on its own. Most responses
        // pass on two bytes, the result and what follows it; the one for 0x4F has a third.
        Bytes fields;  // from byte 2 of the block
    };
    const Row rows[] = {
        {{0, 0x4B, 0xFA, 0x20, 0x01}, SIM_UPL_TR_60, {0x20, 0x01}},
        {{0, 0x4E, 0xFA, 0x10, 0x00}, SIM_UPL_TR_5F, {0x10, 0x00}},
        {{0, 0x4F, 0xFA, 0x00, 0x02}, SIM_UPL_TR_63, {0x00, 0x02, 0x02}},
        {{0, 0x50, 0xFA, 0x20, 0x03}, SIM_UPL_TR_5E, {0x20, 0x03}},
        {{0, 0x52, 0xFA, 0x22, 0x00}, SIM_UPL_TR_5C, {0x22, 0x00}},
        {{0, 0x53, 0xFA, 0x00, 0x00}, SIM_UPL_TR_64, {0x00, 0x00}},
        {{0, 0x54, 0xFA, 0x01, 0x00}, SIM_UPL_TOOLKIT_1B, {0x01, 0x00}},
        {{0, 0x54, 0xFA, 0x00, 0x02}, SIM_UPL_TOOLKIT_1B, {0x00, 0x02}},
        // Short: the missing bytes read 0.
        {{0, 0x4B, 0xFA}, SIM_UPL_TR_60, {0x00, 0x00}},
    };
    for (const Row& r : rows) {
        // Toolkit puts 0xEE behind the message, so the last row gets its two zeros only if the
        // handler checks the length before it reads.
        Toolkit(r.response);
        Upl u = TakeUpl();
        EXPECT_EQ(u.id, r.id);
        EXPECT_EQ(Bytes(u.block.begin() + 2, u.block.begin() + 2 + r.fields.size()), r.fields) << std::hex << r.id;
    }
    EXPECT_EQ(requester.references, 0);
}

TEST_F(SrvAtkTest, ResponsesOnResourceNineLetTheServersDuplicateGo) {
    // Every response handler, sent on resource 9 as another task may: the
    // server's reference of the sender is let go (else a proxy copy a
    // message would be lost).
    for (std::uint8_t id : {0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x66}) {
        // The codings that 0x4C and 0x4D need are not parked here, so these two are dropped. The
        // sender must be let go on that path too.
        Request({0, id, 0xFA, 0, 0, 0, 0, 0});
        EXPECT_EQ(requester.references, 0) << std::hex << +id;
    }
    // What the responses turned into does not matter here. It is cleared so that TakeUpl at the
    // end finds the message of the last response.
    g_upl.clear();
    // On resource 0x5A the sender is let go once too (a release of an
    // automatic proxy does nothing).
    Toolkit({0, 0x4B, 0xFA, 0, 0});
    EXPECT_EQ(auto_sender_.releases, 1);
    TakeUpl();
}

TEST_F(SrvAtkTest, SendSsAndUssdResponsesCarryCopies) {
    Toolkit({0, 0x51, 0xFA, 0x00, 3, 0xA1, 0xA2, 0xA3});
    Upl u = TakeUpl();
    ASSERT_EQ(u.id, SIM_UPL_TR_5D);
    EXPECT_EQ(u.block[4], 0x00);
    // The result and the length stand in the block, the data in a buffer of its own: the message
    // is freed after handling, so a pointer into it would not last.
    EXPECT_EQ(u.block[5], 3);
    EXPECT_EQ(u.first, (Bytes{0xA1, 0xA2, 0xA3}));
    // A length beyond the message: only what it holds.
    Toolkit({0, 0x51, 0xFA, 0x00, 9, 0xA1});
    u = TakeUpl();
    // The length passed on is cut to 1 together with the copy. If it stayed 9, the receiver would
    // read past the buffer.
    EXPECT_EQ(u.block[5], 1);
    EXPECT_EQ(u.first, (Bytes{0xA1}));

    // Two characters coded 8-bit for the card, then 2 bytes of information.
    Toolkit(Cat(Cat({0, 0x66, 0xFA, 0x00, 2, 2, 0x04, 0}, Be(u"OK", false)), {0x55, 0x66}));
    u = TakeUpl();
    ASSERT_EQ(u.id, SIM_UPL_TR_67);
    // Reads the plain bytes of the recorded copy. The two pointers in it are already freed, so the
    // buffers are taken from first and second.
    const auto* m = reinterpret_cast<const sim_upl_tr_two_pointer_req*>(u.block.data());
    EXPECT_EQ(m->bytes[0], 0x00);
    EXPECT_EQ(m->bytes[1], 2);
    EXPECT_EQ(m->more[0], 0x04);
    EXPECT_EQ(m->more[1], 2);
    // The order turns round on the way: the message has the text before the information, the block
    // has the information first and the text second.
    EXPECT_EQ(u.first, (Bytes{0x55, 0x66}));
    // Compares the two coded bytes that more[1] counts, as the buffer may be larger than the text.
    EXPECT_EQ(Bytes(u.second.begin(), u.second.begin() + 2), (Bytes{'O', 'K'}));
    // No characters: no text.
    Toolkit({0, 0x66, 0xFA, 0x20, 0, 0, 0x04, 0});
    u = TakeUpl();
    m = reinterpret_cast<const sim_upl_tr_two_pointer_req*>(u.block.data());
    EXPECT_EQ(m->more[1], 0);
    // A length of 0 goes with a null pointer instead of an empty buffer, for the information as
    // well as for the text.
    EXPECT_FALSE(u.has_first);
    EXPECT_FALSE(u.has_second);
}

TEST_F(SrvAtkTest, MenuSelectionReleasesTheRequesterAnd55PassesNothing) {
    // Sent like an ordinary request, so the server holds a reference of the sender. No reply is
    // due, and the handler itself has to let the reference go, which the last line checks.
    Request({0, 0x57, 0xFA, 3, 1});
    Upl u = TakeUpl();
    EXPECT_EQ(u.id, SIM_UPL_TR_65);
    EXPECT_EQ(u.block[2], 3);
    EXPECT_EQ(u.block[3], 1);
    // Taken and dropped: neither the upper layer nor the sender hears of it.
    Request({0, 0x55, 0xFA, 1, 2, 3});
    EXPECT_TRUE(g_upl.empty());
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(requester.references, 0);
}

// ---- PROVIDE LOCAL INFORMATION ----

ProactiveLocalInfo* Qualifier(std::uint8_t q) {
    // The record of this command is its qualifier, so one byte is allocated. The server frees it,
    // also for a qualifier that it does not know.
    auto* b = static_cast<ProactiveLocalInfo*>(os_block_alloc(1));
    b->qualifier = q;
    return b;
}

TEST_F(SrvAtkTest, LocalInformationQueries) {
    struct Row {
        std::uint8_t qualifier, resource;
        Bytes query;
    };
    // The qualifier chooses both the server and the question: 0 and 2 go to the same resource with
    // different queries, 1 and 3 to a resource of their own.
    const Row rows[] = {
        {0, 0x0A, {0, 0x00}}, {1, 0x1B, {0, 0x00, 0x42}}, {2, 0x0A, {0, 0x1A, 0x01}}, {3, 0x19, {0, 0x1F, 0x02}}};
    for (const Row& r : rows) {
        Event(UPL_ATK_EV_LOCAL_INFO, ooc_ptr(Qualifier(r.qualifier)));
        Sent s = TakeSent();
        EXPECT_EQ(s.resource, r.resource);
        EXPECT_EQ(s.bytes, r.query);
    }
    // A qualifier past the table sends no query, and the block check in TearDown shows that its
    // record is freed all the same.
    Event(UPL_ATK_EV_LOCAL_INFO, ooc_ptr(Qualifier(4)));
    EXPECT_TRUE(g_sent.empty());
}

struct LocalAnswer {
    std::uint8_t result, length, info;
    Bytes data, second;
    bool has_data, has_second;
};
// Reads the message that all four kinds of information share: result, length and additional
// information from the block, the two buffers from their copies. The id is checked here so that
// the cases need not repeat it.
LocalAnswer Local(const Upl& u) {
    const auto* m = reinterpret_cast<const sim_upl_tr_two_pointer_req*>(u.block.data());
    EXPECT_EQ(u.id, SIM_UPL_TR_6C);
    return {m->bytes[0], m->bytes[1], m->bytes[2], u.first, u.second, u.has_first, u.has_second};
}

// A query that no server takes (none on its resource) is answered to the
// card at once with the item unavailable, as an answer that gives nothing:
// the card is not left waiting for its TERMINAL RESPONSE. Also when the
// query was held until the start-up's end.
TEST_F(SrvAtkTest, LocalInformationWithoutItsServerIsAnsweredUnavailable) {
    struct Row {
        std::uint8_t qualifier, resource, info;
        Bytes data;
    };
    // The additional information depends on the item: 0x04 for the two that the network server
    // gives, 0x00 for the others. Date and time also carry seven bytes of 0xFF, where the others
    // have no data.
    const Row rows[] = {{0, 0x0A, 0x04, {}}, {1, 0x1B, 0x00, {}}, {2, 0x0A, 0x04, {}},
                        {3, 0x19, 0x00, Bytes(7, 0xFF)}};
    for (bool held : {false, true}) {
        for (const Row& r : rows) {
            // Makes the port refuse this row's resource, so the query fails the way it does when
            // no server is registered there.
            g_unserved = r.resource;
            if (held) server->sending_enabled = 0;
            Event(UPL_ATK_EV_LOCAL_INFO, ooc_ptr(Qualifier(r.qualifier)));
            if (held) {
                // While the query is held back nobody knows yet that it will fail, so there must
                // be no answer. It comes when the message below enables sending and the query is
                // tried; that message also sets sending for the next row.
                EXPECT_TRUE(g_upl.empty()) << +r.qualifier;
                Message(0x15, {0, 0xC0, 0, 4});
            }
            EXPECT_TRUE(g_sent.empty()) << +r.qualifier;
            // Exactly one answer: a failure reported both by the sending and by the handler would
            // give the card two.
            ASSERT_EQ(g_upl.size(), 1u) << +r.qualifier << (held ? " held" : "");
            const LocalAnswer a = Local(TakeUpl());
            EXPECT_EQ(a.result, 0x20) << +r.qualifier;
            EXPECT_EQ(a.info, r.info) << +r.qualifier;
            EXPECT_EQ(a.has_data, !r.data.empty()) << +r.qualifier;
            EXPECT_EQ(a.data, r.data) << +r.qualifier;
        }
    }
}

TEST_F(SrvAtkTest, LocationInformation) {
    // Sub-block 9: LAC at 2, 3, cell identity at 6, 7, MCC and MNC at 8 to 10.
    const Bytes sb9a = {9, 11, 0x12, 0x34, 0, 0, 0x56, 0x78, 0x62, 0xF2, 0x10};
    const Bytes sb9b = {9, 12, 0xAB, 0xCD, 0, 0, 0x01, 0x02, 0x13, 0x00, 0x14, 0};
    // Byte 2 is the status and byte 3 the number of sub-blocks. The one between the two of
    // interest has another identifier and is stepped over by its length.
    Message(0x0A, Cat(Cat({0, 0x01, 0, 3}, sb9a), Cat({5, 4, 0, 0}, sb9b)));
    LocalAnswer a = Local(TakeUpl());
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.length, 7);
    // The card gets the bytes in another order than the network server sends them: 8 to 10, then 2
    // and 3, then 6 and 7.
    EXPECT_EQ(a.data, (Bytes{0x13, 0x00, 0x14, 0xAB, 0xCD, 0x01, 0x02}));  // the last wins
    struct Row {
        const char* what;
        Bytes answer;
    };
    // In "sub-block cut" the length says 11 while 4 bytes are left, so its fields must not be
    // read. In "zero length" a walk that trusted the length would never move on. "Empty" ends
    // before the status byte.
    const Row none[] = {
        {"status not 0", Cat({0, 0x01, 1, 1}, sb9a)},
        {"no sub-block 9", {0, 0x01, 0, 1, 5, 4, 0, 0}},
        {"sub-block cut", {0, 0x01, 0, 1, 9, 11, 0x12, 0x34}},
        {"zero length", {0, 0x01, 0, 2, 0, 0, 9, 11}},
        {"empty", {0, 0x01}},
    };
    for (const Row& r : none) {
        Message(0x0A, r.answer);
        a = Local(TakeUpl());
        EXPECT_EQ(a.result, 0x20) << r.what;
        EXPECT_EQ(a.info, 0x04) << r.what;
        EXPECT_FALSE(a.has_data) << r.what;
    }
    EXPECT_EQ(requester.references, 0);
}

TEST_F(SrvAtkTest, ImeiAtSixteenBytesAndShorter) {
    // The eight bytes wanted are the last ones, 8 to 15, so 16 is the shortest length that holds
    // them all.
    Bytes answer = {0, 0x01, 0, 0, 0, 0, 0, 0, 0x33, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45, 0x67};
    Message(0x1B, answer);
    LocalAnswer a = Local(TakeUpl());
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.length, 8);
    EXPECT_EQ(a.data, Bytes(answer.begin() + 8, answer.end()));
    // With 15 bytes the last one is missing. The item is then reported as unavailable as a whole,
    // not shortened to 7 bytes.
    answer.pop_back();
    Message(0x1B, answer);
    a = Local(TakeUpl());
    EXPECT_EQ(a.result, 0x20);
    EXPECT_EQ(a.info, 0x00);
    EXPECT_FALSE(a.has_data);
}

TEST_F(SrvAtkTest, NetworkMeasurementResults) {
    // Builds sub-block 14: identifier, length, 16 bytes of results, a 0, the number of channels in
    // byte 19 and two bytes for each channel. The length is 20 + 2 * 3 = 26 for three channels.
    const auto sb14 = [](std::vector<std::uint16_t> channels) {
        Bytes sb = {14, static_cast<std::uint8_t>(20 + 2 * channels.size())};
        for (int i = 0; i < 16; ++i) sb.push_back(static_cast<std::uint8_t>(0x40 + i));
        sb.push_back(0);
        sb.push_back(static_cast<std::uint8_t>(channels.size()));
        for (std::uint16_t c : channels) sb.push_back(static_cast<std::uint8_t>(c >> 8)), sb.push_back(c & 0xFF);
        return sb;
    };
    Bytes results;
    for (int i = 0; i < 16; ++i) results.push_back(static_cast<std::uint8_t>(0x40 + i));
    // 3 channels (1, 0x3FF, 0x155): 30 bits in 4 bytes.
    Message(0x0A, Cat({0, 0x1B, 0, 1}, sb14({0x001, 0x3FF, 0x155})));
    LocalAnswer a = Local(TakeUpl());
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.data, results);
    EXPECT_EQ(a.length, 16);
    // 0000000001 1111111111 0101010101 00
    EXPECT_EQ(a.second, (Bytes{0x00, 0x7F, 0xF5, 0x54}));
    Message(0x0A, Cat({0, 0x1B, 0, 1}, sb14({})));
    a = Local(TakeUpl());
    EXPECT_EQ(a.result, 0);
    // Without channels the results are still a good answer, and the second pointer stays null.
    EXPECT_FALSE(a.has_second);
    Message(0x0A, {0, 0x1B, 0, 0});
    a = Local(TakeUpl());
    EXPECT_EQ(a.result, 0x20);
    EXPECT_EQ(a.info, 0x04);
    // A count of channels beyond the sub-block: only those it holds.
    Bytes cut = sb14({0x001, 0x002});
    // Claims 200 channels while the sub-block holds two.
    cut[19] = 200;
    Message(0x0A, Cat({0, 0x1B, 0, 1}, cut));
    a = Local(TakeUpl());
    // Two channels make 20 bits, which round up to 3 bytes. The claimed 200 would have given 250
    // and read far past the message.
    EXPECT_EQ(a.second.size(), 3u);
}

TEST_F(SrvAtkTest, DateTimeAndTimeZone) {
    // 2026-12-28 15:04:59, zone +4 quarter hours (0x04 -> 0x40).
    const Bytes date = {1, 12, 1, 3, 0x07, 0xEA, 12, 28, 15, 4, 59, 0};
    const Bytes zone = {7, 4, 5, 0x04};
    // An unrelated sub-block stands between the date and the zone, so the reader has to look for
    // the two by their identifiers.
    Message(0x19, Cat(Cat({0, 0x20, 1, 3}, date), Cat({6, 4, 0, 0}, zone)));
    LocalAnswer a = Local(TakeUpl());
    EXPECT_EQ(a.result, 0);
    // Each number is written as two decimal digits with the halves swapped: 26 gives 0x62, 12
    // gives 0x21 and 4 gives 0x40. The century is dropped.
    EXPECT_EQ(a.data, (Bytes{0x62, 0x21, 0x82, 0x51, 0x40, 0x95, 0x40}));
    // The zone in the card's coding: quarter hours in swapped BCD, bit 3 west
    // of Greenwich; from ten quarter hours on the digits are not the byte's
    // nibbles.
    const std::pair<std::uint8_t, std::uint8_t> zones[] = {
        {0x00, 0x00}, {0x09, 0x90}, {0x0A, 0x01}, {0x0C, 0x21}, {0x16, 0x22}, {0x20, 0x23}, {0x38, 0x65},
        {0x84, 0x48}, {0x89, 0x98}, {0x8A, 0x09}, {0x94, 0x0A}, {0xB0, 0x8C}, {0xFF, 0xFF},
    };
    for (const auto& [server, card] : zones) {
        Message(0x19, Cat(Cat({0, 0x20, 1, 3}, date), Cat({6, 4, 0, 0}, {7, 4, 5, server})));
        a = Local(TakeUpl());
        EXPECT_EQ(a.result, 0) << std::hex << int(server);
        ASSERT_EQ(a.data.size(), 7u);
        EXPECT_EQ(a.data[6], card) << std::hex << int(server);
    }
    struct Row {
        const char* what;
        Bytes answer;
    };
    // Copies of the good date with one byte changed, so that each row fails for the reason it
    // names and for no other.
    Bytes not_current = date;
    not_current[2] = 2;
    Bytes time_only = date;
    time_only[3] = 1;
    // Date, time and zone are wanted together: if one of them is missing, none is passed on. In
    // the last row the zone is in the message, but the count says one sub-block, so it must not be
    // read.
    const Row unknown[] = {
        {"no zone", Cat({0, 0x20, 1, 1}, date)},
        {"status not 1", Cat(Cat({0, 0x20, 2, 2}, date), zone)},
        {"not the current time", Cat(Cat({0, 0x20, 1, 2}, not_current), zone)},
        {"time only", Cat(Cat({0, 0x20, 1, 2}, time_only), zone)},
        {"zone beyond the count", Cat(Cat({0, 0x20, 1, 1}, date), zone)},
    };
    for (const Row& r : unknown) {
        Message(0x19, r.answer);
        a = Local(TakeUpl());
        EXPECT_EQ(a.result, 0x20) << r.what;
        EXPECT_EQ(a.info, 0x00) << r.what;
        EXPECT_EQ(a.data, Bytes(7, 0xFF)) << r.what;
    }
}

// ---- The refresh step ----

TEST_F(SrvAtkTest, RefreshStepQueryAndAnswers) {
    // Mode 1 asks for step 0 and mode 2 for step 2. The other modes tried, 0 and 7, both fall back
    // to step 1.
    for (auto [mode, step] : {std::pair{1, 0}, {2, 2}, {0, 1}, {7, 1}}) {
        Event(UPL_ATK_EV_REFRESH_MODE, mode);
        Sent s = TakeSent();
        EXPECT_EQ(s.resource, 0x0A);
        EXPECT_EQ(s.bytes, (Bytes{0, 0x32, static_cast<std::uint8_t>(step)})) << mode;
    }
    struct Row {
        Bytes answer;
        std::vector<std::uint16_t> ids;
        std::uint8_t done;
    };
    // Byte 2 tells whether the step failed: if it is not 0, one message with 0 goes up and nothing
    // else. If it is 0, byte 3 chooses what follows: 1 and 2 the toolkit message, 0 a stop and
    // then a start, and a value outside these, such as 5, nothing further.
    const Row rows[] = {
        {{0, 0x33, 1, 0}, {SIM_UPL_TOOLKIT_BYTE}, 0},
        {{0, 0x33, 0, 1}, {SIM_UPL_TOOLKIT_BYTE, SIM_UPL_TOOLKIT}, 1},
        {{0, 0x33, 0, 2}, {SIM_UPL_TOOLKIT_BYTE, SIM_UPL_TOOLKIT}, 1},
        {{0, 0x33, 0, 0}, {SIM_UPL_TOOLKIT_BYTE, SIM_UPL_STOP, SIM_UPL_START}, 1},
        {{0, 0x33, 0, 5}, {SIM_UPL_TOOLKIT_BYTE}, 1},
    };
    for (const Row& r : rows) {
        Message(0x0A, r.answer);
        // Stops the case on a wrong count, because the loop and the lines below index the recorded
        // messages.
        ASSERT_EQ(g_upl.size(), r.ids.size());
        // The order is checked too. The message with the outcome comes first, and the stop has to
        // be there before the start.
        for (std::size_t i = 0; i < r.ids.size(); ++i) EXPECT_EQ(g_upl[i].id, r.ids[i]);
        EXPECT_EQ(g_upl[0].block[2], r.done);
        EXPECT_EQ(g_upl[0].block[3], 0);
        g_upl.clear();
    }
    // The refresh step query goes at once, also before sending is enabled.
    Create();
    Event(UPL_ATK_EV_REFRESH_MODE, 2);
    EXPECT_EQ(TakeSent().bytes, (Bytes{0, 0x32, 2}));
}

TEST_F(SrvAtkTest, PhonebookReadySends126F) {
    Message(0x03, {0, 0x3C, 0, 0});
    Upl u = TakeUpl();
    EXPECT_EQ(u.id, SIM_UPL_TR_6F);
    // The value 2 is not taken from the message, whose last two bytes are 0.
    EXPECT_EQ(reinterpret_cast<const sim_upl_byte_req*>(u.block.data())->value, 2);
}

}  // namespace

}  // namespace srv_atk_test
