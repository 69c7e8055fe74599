// The connection settings server against the real settings and bookmark
// stores, each test on a fresh data folder. The server runs outside a task:
// requests go straight to its message-in, answers and indications are
// recorded. The server in the UI task, reached by the loader delegate, is
// tested with the delegate (httploader_tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimTrace.h"
#include "bookmark_store.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "wap_conn_fuzz.h"
#include "wap_conn_server.h"
#include "wapsett_store.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One message as the server handed it out. The flag tells an indication, sent on the server's own
// account, from the answer to a request.
struct Out {
    Bytes bytes;
    bool indication;
};
// Global because Record is a plain function without a context argument. SetUp and each Send clear
// it, so it holds just what the latest request produced.
std::vector<Out> g_out;

// Copies the bytes, so a test can compare them after the callback has returned.
void Record(const std::uint8_t* p, std::uint32_t n, bool indication) { g_out.push_back({Bytes(p, p + n), indication}); }

// A text on the wire is a one-byte count of UTF-16 units, then each unit high byte first: "A"
// becomes 1, 0, 0x41. The count is in units, not bytes, so the text takes 1 + 2 * count bytes.
void Text(Bytes& b, const std::u16string& s) {
    b.push_back(static_cast<std::uint8_t>(s.size()));
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
}
// Fills the whole buffer with zeros to a multiple of four. The alignment is counted from the
// buffer's first byte, so the buffer must begin where the message or sub-block begins.
void Pad(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}
// Wraps a body in the four-byte sub-block header. The length goes in after the padding because it
// counts the header and the fill: a body of 5 bytes makes 9, padded to 12, so bytes 2 and 3 are 0
// and 12.
Bytes Sub(std::uint8_t kind, std::uint8_t second, const Bytes& body) {
    Bytes b{kind, second, 0, 0};
    b.insert(b.end(), body.begin(), body.end());
    Pad(b);
    b[2] = static_cast<std::uint8_t>(b.size() >> 8);
    b[3] = static_cast<std::uint8_t>(b.size());
    return b;
}
// Appends the texts to the fixed bytes with a zero byte between two texts and none after the last.
// An empty text still takes its count byte, so the positions of the later ones can be found.
Bytes Texts(Bytes head, std::initializer_list<std::u16string> texts) {
    bool first = true;
    for (const std::u16string& t : texts) {
        if (!first) head.push_back(0);
        first = false;
        Text(head, t);
    }
    return head;
}
// Three fixed bytes follow the four-byte header, so the first text's count is at offset 7, the
// offset the tests give SubTexts for a GPRS block.
Bytes Gprs(std::uint8_t login, const std::u16string& apn, const std::u16string& gateway, const std::u16string& user,
           const std::u16string& password) {
    return Sub(WAP_CONN_SB_GPRS, 0, Texts({1, 0, login}, {apn, gateway, user, password}));
}
// Five fixed bytes come before the texts here, which puts the first count at offset 9. The speed
// is the third of them; SetWriteRefusals uses 3 as a value the server must refuse.
Bytes DataCall(std::uint8_t speed) {
    return Sub(WAP_CONN_SB_DATA_CALL, 0, Texts({1, 1, speed, 2, 1}, {u"10.1.1.1", u"+4912", u"dial", u"dpw"}));
}
// One proxy entry. The address is 8-bit text, unlike the others, and its count is in bytes; the
// port is high byte first, so 8080 goes out as 0x1F, 0x90.
Bytes Proxies(const std::string& a, std::uint16_t port) {
    Bytes body{static_cast<std::uint8_t>(a.size()), 0, static_cast<std::uint8_t>(port >> 8),
               static_cast<std::uint8_t>(port), 0, 0};
    body.insert(body.end(), a.begin(), a.end());
    return Sub(WAP_CONN_SB_PROXIES, 1, body);
}
// A set write request: set index, name, home page, session mode, security,
// bearer, the sub-blocks.
Bytes SetWrite(std::uint8_t set, std::uint8_t bearer, const std::vector<Bytes>& subs, std::uint8_t session = 1,
               std::uint8_t security = 0, const std::u16string& name = u"Mine") {
    // The first byte is the request's own number, which the answers repeat; this is why the
    // answers to set writes start with 9.
    Bytes b{9, WAP_CONN_SETTING_SET_WRITE_REQ, set};
    Text(b, name);
    b.push_back(0);
    Text(b, u"http://home/");
    // The last of these four bytes is the number of sub-blocks that follow.
    b.insert(b.end(), {session, security, bearer, static_cast<std::uint8_t>(subs.size())});
    // The sub-blocks start on a four-byte boundary of the message. With the default name the head
    // is 3 + 9 + 1 + 25 + 4 = 42 bytes and is padded to 44. The sub-blocks are padded themselves,
    // so nothing is needed between them.
    Pad(b);
    for (const Bytes& s : subs) b.insert(b.end(), s.begin(), s.end());
    return b;
}

// A packed set of answer 16, read back.
struct Packed {
    // Stays false until the whole answer has been taken apart, so a test that checks it also
    // checks the framing.
    bool ok = false;
    std::u16string name, home;
    std::uint8_t session = 0, security = 0, bearer = 0, protectedSet = 0;
    std::vector<std::uint8_t> kinds;
    std::vector<Bytes> subs;
};
// Moves the position past the text, ready for what follows. The checked access throws on a text
// cut short, which fails the test instead of reading outside the vector.
std::u16string ReadText(const Bytes& b, std::size_t& at) {
    std::u16string s;
    const std::size_t n = b.at(at++);
    for (std::size_t i = 0; i < n; ++i, at += 2) s += static_cast<char16_t>(b.at(at) << 8 | b.at(at + 1));
    return s;
}
// The reverse of SetWrite, with one more byte in the head for the protection state. A failure
// answer has another message id and comes back with ok false and empty texts.
Packed Unpack(const Bytes& b) {
    Packed p;
    if (b.size() < 3 || b[1] != WAP_CONN_SETTING_SET_READ_OK_RESP) return p;
    std::size_t at = 3;
    p.name = ReadText(b, at);
    // Steps over the zero byte between the name and the home page.
    ++at;
    p.home = ReadText(b, at);
    p.session = b.at(at);
    p.security = b.at(at + 1);
    p.bearer = b.at(at + 2);
    p.protectedSet = b.at(at + 3);
    const std::uint8_t count = b.at(at + 4);
    // Past the five bytes just read, then up to the next multiple of four: from 35 this gives 40,
    // from 36 it gives 44.
    at = (at + 5 + 3) & ~std::size_t{3};
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t length = b.at(at + 2) << 8 | b.at(at + 3);
        // A length below 4 could not even hold its own header, and one that is not a multiple of
        // four would misplace the next block. Returning here leaves ok false.
        if (length % 4 || length < 4 || at + length > b.size()) return p;
        p.kinds.push_back(b[at]);
        p.subs.emplace_back(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + length));
        at += length;
    }
    // Bytes left over after the last sub-block also count as a wrong answer.
    p.ok = at == b.size();
    return p;
}
// The texts of a GPRS or data call sub-block, from its first count.
std::vector<std::u16string> SubTexts(const Bytes& sub, std::size_t first) {
    std::vector<std::u16string> out;
    // ReadText stops at the zero byte after a text, and the loop's own step skips it. The texts
    // come in the order in which Gprs or DataCall wrote them.
    for (std::size_t at = first; out.size() < 4; ++at) out.push_back(ReadText(sub, at));
    return out;
}

// Each test gets its own folder, stores and server, so a registration or a setting from one test
// cannot reach the next.
class Server : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the start of pmm, which has to find the new folder. The pointer is kept for
        // the log text that OtherDevicesAreDropped reads.
        folder_ = &pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        WapSett_Init();
        BookmarkStore_Init();
        WAP_CONNServer_InitDetached(&server_, Record);
        // Only fills the sender argument of the delivery; what the server answers is taken from
        // Record.
        CLProxy_Init(&sender_, &CLProxyBitBucket_Class, 0x40, 0, 0, 0);
        g_out.clear();
    }
    void TearDown() override { pmm_stop(); }

    // The answers to one message from a device (this one: 0).
    std::vector<Out> Send(const Bytes& payload, std::uint8_t device = 0, std::uint16_t key = 0) {
        g_out.clear();
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        std::copy(payload.begin(), payload.end(), m);
        // The message pointer is that of the payload; the header lies in front of it, and resource
        // and sender are set there.
        std::uint8_t* h = m - KMF_HEADER_SIZE;
        zn_resource_set(h, key ? static_cast<std::uint8_t>(key >> 8) : WAP_CONN_RESOURCE);
        // The device number sits above the two lowest bits of the address byte, so device 1
        // becomes 0x04, the value seen in the log line of the dropped requests.
        zn_sender_set(h, zn_address_make(static_cast<std::uint8_t>(device << 2), 0x40));
        // Without a key of its own a request is delivered under the server's resource and its
        // message id, the second payload byte: a set read, 0x15, becomes 0x3F15. A payload without
        // that byte gets id 0.
        if (!key) key = static_cast<std::uint16_t>(WAP_CONN_RESOURCE << 8 | (payload.size() > 1 ? payload[1] : 0));
        WAP_CONNServer_Deliver(&server_, &sender_, m, key);
        return g_out;
    }
    // Returns the first message alone, so an indication behind the answer goes unseen here; tests
    // that care about it use Send. With no answer the result is empty and a comparison in the
    // caller fails as well.
    Bytes One(const Bytes& payload) {
        const std::vector<Out> o = Send(payload);
        EXPECT_FALSE(o.empty()) << "no answer";
        return o.empty() ? Bytes{} : o[0].bytes;
    }
    // A fatal assertion in a helper leaves only the helper, so the test goes on after a failed
    // registration and its later requests fail too.
    void Register(std::uint8_t type) { ASSERT_EQ(One({1, WAP_CONN_REGISTER_REQ, type}), (Bytes{1, 1, 6})); }
    Packed Read(std::uint8_t set) { return Unpack(One({2, WAP_CONN_SETTING_SET_READ_REQ, set})); }
    // Reads the name from the store and not through the server, so it also works with nobody
    // registered and shows what a refused or dropped request left behind.
    std::u16string Name(std::uint8_t type, std::uint8_t set) {
        std::uint16_t* n = nullptr;
        WapSett_GetNameUcs2(type, set, &n);
        std::u16string s;
        for (std::uint16_t* c = n; c && *c; ++c) s += static_cast<char16_t>(*c);
        WapSett_Free(n);
        return s;
    }

    PmmTestFolder* folder_ = nullptr;
    WAP_CONNServer server_{};
    CLProxy sender_{};
};

// Registration, the states and the requests that need none.
TEST_F(Server, RegistrationAndStates) {
    // The steps share one server and run in this order, since each relies on the state left by
    // those before: the second registration is refused only because the first still holds, and the
    // active set read fails again once it is given up.
    const struct {
        const char* what;
        Bytes request;
        std::vector<Bytes> answers;
    } steps[] = {
        {"a set read before any registration", {1, 0x15, 0}, {{1, 0x17, 0}}},
        {"an active set write before it", {2, 0x12, 1}, {{2, 0x14, 0}}},
        {"the mode read has no failure answer", {3, 0x2D}, {}},
        {"an unregistration with nobody registered", {4, 0x03}, {{4, 0x05, 0}}},
        {"the info request", {5, 0x37}, {{5, 0x38, 0x00, 0x01, 0x0D, 0x00, 0x00, 0x08, 0x03, 0x01, 0x00, 0x00}}},
        {"the version request", {6, 0xF0, 2}, {}},  // checked below
        {"registration", {7, 0x00}, {{7, 0x01, 6}}},
        {"a second registration", {8, 0x00, 1}, {{8, 0x02, 6, 1}}},
        {"active set read of type 0", {9, 0x0F}, {{9, 0x10, 0}}},
        {"unregistration", {10, 0x03}, {{10, 0x04}}},
        {"a request after it", {11, 0x0F}, {{11, 0x11, 0}}},
        {"an unknown message id", {12, 0x50}, {}},
        {"a reserved request", {13, 0x1B}, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const std::vector<Out> out = Send(s.request);
        // Only the number, the id and the first content byte are compared; the rest of the version
        // answer is left open.
        if (s.request[1] == 0xF0) {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(Bytes(out[0].bytes.begin(), out[0].bytes.begin() + 3), (Bytes{6, 0xF0, 3}));
            continue;
        }
        // The whole list is compared, so an extra message or an indication fails the step just as
        // a wrong answer does.
        std::vector<Bytes> got;
        for (const Out& o : out) got.push_back(o.bytes);
        EXPECT_EQ(got, s.answers);
    }
    // Type 1 is chosen by the byte 1 alone.
    Register(1);
    // Set 0 exists under both types with different names, so its name tells which type the
    // registration chose.
    const Packed mms = Read(0);
    EXPECT_EQ(mms.name, u"Default MMS");
    // The server holds one registration at a time; without this the next Register would be
    // refused.
    ASSERT_EQ(One({3, 0x03}), (Bytes{3, 0x04}));
    Register(2);
    EXPECT_EQ(Read(0).name, u"Inactive") << "any other value is type 0";
}

TEST_F(Server, SetReads) {
    Register(0);
    // Set 9, one inside the count, is served; 10 is not.
    EXPECT_EQ(One({1, 0x15, 10}), (Bytes{1, 0x17, 2}));
    // Cause 5 is for a request whose form is wrong, cause 2 for a well-formed one that names a set
    // outside the range.
    EXPECT_EQ(One({1, 0x15}), (Bytes{1, 0x17, 5})) << "the index is missing";
    EXPECT_TRUE(Read(9).ok);
    const Packed p = Read(0);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.name, u"Inactive");
    EXPECT_EQ(p.home, u"http://");
    EXPECT_EQ(p.bearer, 1) << "selector 1: data call";
    // The order is fixed, and the indexes into subs below depend on it: the data call is at 0,
    // GPRS at 1, the proxies at 2 and kind 7 at 4.
    EXPECT_EQ(p.kinds, (std::vector<std::uint8_t>{1, 3, 6, 10, 7}));
    EXPECT_EQ(p.subs[4], (Bytes{7, 0, 0, 8, 0, 0, 0, 0}));
    // The gateway is the second text of a GPRS block but the first of a data call block, hence the
    // different indexes here and in the next line.
    EXPECT_EQ(SubTexts(p.subs[1], 7)[1], u"127.0.0.1") << "the GPRS gateway";
    EXPECT_EQ(SubTexts(p.subs[0], 9)[0], u"127.0.0.1") << "the data call gateway";
    EXPECT_EQ(p.subs[2][1], 0) << "no proxy in set 0";
    const Packed set4 = Read(4);
    EXPECT_EQ(set4.subs[2][1], 1) << "set 4 uses its proxies";
    // A stored session mode out of range.
    WapSettingSet* s = nullptr;
    // The bad value is planted through the store because a set write with session mode 2 is
    // refused. WapSett_WriteSet takes the block over, so it is not freed here.
    ASSERT_EQ(WapSett_ReadSet(0, 2, &s), 0);
    s->sessionMode = 2;
    ASSERT_EQ(WapSett_WriteSet(0, 2, s), 0);
    EXPECT_EQ(One({1, 0x15, 2}), (Bytes{1, 0x17, 3}));
    ASSERT_EQ(One({3, 0x03}), (Bytes{3, 0x04}));
    Register(1);
    const Packed mms = Read(0);
    // Type 1 has no data call block, so every other block moves down by one compared with type 0.
    EXPECT_EQ(mms.kinds, (std::vector<std::uint8_t>{3, 6, 10, 7}));
    EXPECT_EQ(mms.bearer, 3) << "selector 4: GPRS";
}

// A GPRS set with gateway, user name and password written and read back;
// the indication follows the answer.
TEST_F(Server, SetWriteRoundTrip) {
    Register(0);
    const std::vector<Out> out =
        Send(SetWrite(3, 3, {Gprs(1, u"internet", u"10.0.0.1", u"joe", u"s3cret"), Proxies("proxy.one", 8080)}));
    // The answer must come first and the indication second; the checks below rely on these
    // positions.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].bytes, (Bytes{9, 0x19}));
    EXPECT_TRUE(out[1].indication);
    const Packed p = Read(3);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.name, u"Mine");
    EXPECT_EQ(p.home, u"http://home/");
    EXPECT_EQ(p.bearer, 3);
    EXPECT_EQ(SubTexts(p.subs[1], 7), (std::vector<std::u16string>{u"internet", u"10.0.0.1", u"joe", u"s3cret"}));
    // Skips the sub-block header and stops before the padding: 4 + 6 fixed bytes + 9 characters
    // end at 19, while the block itself is 20 bytes long.
    EXPECT_EQ(Bytes(p.subs[2].begin() + 4, p.subs[2].begin() + 19),
              (Bytes{9, 0, 0x1F, 0x90, 0, 0, 'p', 'r', 'o', 'x', 'y', '.', 'o', 'n', 'e'}));
    bool defined = false;
    ASSERT_EQ(WapSett_IsDefined(0, 3, &defined), 0);
    EXPECT_TRUE(defined);
    // A data call on bearer 1.
    ASSERT_EQ(One(SetWrite(4, 1, {DataCall(2)})), (Bytes{9, 0x19}));
    // The data call texts start at 9, two bytes later than the GPRS ones.
    const Packed dc = Read(4);
    EXPECT_EQ(dc.bearer, 1);
    EXPECT_EQ(SubTexts(dc.subs[0], 9), (std::vector<std::u16string>{u"10.1.1.1", u"+4912", u"dial", u"dpw"}));
}

TEST_F(Server, SetWriteRefusals) {
    Register(0);
    // Set 5 has no name after the first start. With one written straight into its string, an
    // overwritten name would show at the end.
    WapSett_WriteString(WapSett_StringId(5, 1), "Five", WAPSETT_MAX_NAME);
    ASSERT_EQ(One({1, WAP_CONN_PROTECT_REQ, 5}), (Bytes{1, 0x28}));
    ASSERT_EQ(One({1, WAP_CONN_PROTECT_REQ, 5}), (Bytes{1, 0x28})) << "protected already: the same answer";
    // The complete answer is kept, so the comparison after the refusals covers every field that a
    // read shows and not just the name.
    const Bytes protectedSet = One({2, WAP_CONN_SETTING_SET_READ_REQ, 5});
    // A valid request for set 6. The malformed cases differ from it in one place each, and it is
    // sent unchanged later to prove that the place was the reason.
    const Bytes good = SetWrite(6, 3, {Gprs(1, u"a", u"", u"u", u"p")});
    struct Case {
        const char* what;
        Bytes request;
        std::uint8_t cause;
    };
    Bytes nameTooLong = good;
    // Byte 3 is the name's count, after the number, the id and the set. 200 units would need 400
    // bytes, far more than the message has.
    nameTooLong[3] = 200;  // the name's count runs past the message
    Bytes subTooLong = good;
    // The GPRS block is the last one, so the message size less the block's size is its start, and
    // 3 further is the low byte of its length. The block has 20 bytes and now claims 24.
    subTooLong[subTooLong.size() - Gprs(1, u"a", u"", u"u", u"p").size() + 3] += 4;
    // Three causes are told apart: 8 for protection, 2 for the session mode and 5 for whatever
    // else is wrong. Kind 7 does appear in read answers, yet a write may not contain it.
    const Case cases[] = {
        {"a protected set", SetWrite(5, 3, {Gprs(1, u"a", u"", u"u", u"p")}), 8},
        {"session mode 2", SetWrite(6, 3, {}, 2), 2},
        {"bearer 2", SetWrite(6, 2, {}), 5},
        {"a kind 7 sub-block", SetWrite(6, 3, {Sub(7, 0, {0, 0, 0, 0})}), 5},
        {"two proxy sub-blocks", SetWrite(6, 3, {Proxies("a", 1), Proxies("b", 2)}), 5},
        {"a call speed of 3", SetWrite(6, 1, {DataCall(3)}), 5},
        {"security 2", SetWrite(6, 3, {}, 1, 2), 5},
        {"a name count past the message", nameTooLong, 5},
        {"a sub-block length past the message", subTooLong, 5},
        {"the last byte missing", Bytes(good.begin(), good.end() - 1), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Out> out = Send(c.request);
        // A refused write changes nothing, so other parts of the phone must not be told of a
        // change either.
        ASSERT_EQ(out.size(), 1u) << "no indication";
        EXPECT_EQ(out[0].bytes, (Bytes{9, 0x1A, c.cause}));
    }
    EXPECT_EQ(Name(0, 5), u"Five") << "the protected set is untouched";
    EXPECT_EQ(One({2, WAP_CONN_SETTING_SET_READ_REQ, 5}), protectedSet) << "nothing of it written";
    EXPECT_EQ(Read(5).protectedSet, 1);
    // One byte inside: the request as it is.
    ASSERT_EQ(One(good), (Bytes{9, 0x19}));
    // The type belongs to the registration, so type 1 can be tried only after the first one is
    // given up.
    ASSERT_EQ(One({3, 0x03}), (Bytes{3, 0x04}));
    Register(1);
    // Type 1 is narrower than type 0: bearer 1 and the data call block, both taken in
    // SetWriteRoundTrip, are refused here.
    const struct {
        const char* what;
        Bytes request;
    } mms[] = {
        {"bearer 1 on type 1", SetWrite(1, 1, {})},
        {"a data call sub-block on type 1", SetWrite(1, 3, {DataCall(0)})},
        {"GPRS login byte 0 on type 1", SetWrite(1, 3, {Gprs(0, u"a", u"", u"", u"")})},
        {"security 1 on type 1", SetWrite(1, 3, {}, 1, 1)},
    };
    for (const auto& c : mms) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(One(c.request), (Bytes{9, 0x1A, 5}));
    }
    // The counterpart of the login case above: with login byte 1 the same kind of block is taken.
    EXPECT_EQ(One(SetWrite(1, 3, {Gprs(1, u"mms", u"", u"", u"")})), (Bytes{9, 0x19}));
}

TEST_F(Server, ActiveSetProtectionAndMode) {
    Register(0);
    // The order matters here as well. The read expects the 9 just written, which also shows that
    // the refused 10 left nothing behind, and set 7 is protected before it is released.
    const struct {
        const char* what;
        Bytes request;
        Bytes answer;
        bool indication;
    } cases[] = {
        {"active set 10", {1, 0x12, 10}, {1, 0x14, 2}, false},
        {"active set 9", {1, 0x12, 9}, {1, 0x13}, true},
        {"active set read", {1, 0x0F}, {1, 0x10, 9}, false},
        {"protect set 10", {1, 0x27, 10}, {1, 0x29, 2}, false},
        {"protect set 7", {1, 0x27, 7}, {1, 0x28}, false},
        {"unprotect set 10", {1, 0x2A, 10}, {1, 0x2C, 2}, false},
        {"unprotect set 7", {1, 0x2A, 7}, {1, 0x2B}, false},
        {"mode read", {1, 0x2D}, {1, 0x2E, 1}, false},
        {"mode write 0", {1, 0x30, 0}, {1, 0x32, 10}, false},
        {"mode write 2", {1, 0x30, 2}, {1, 0x32, 5}, false},
        {"mode write 1", {1, 0x30, 1}, {1, 0x31}, false},
        {"reserved 21", {1, 0x21, 0, 0}, {1, 0x23, 3}, false},
        {"reserved 24", {1, 0x24, 0, 0}, {1, 0x26, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Out> out = Send(c.request);
        ASSERT_EQ(out.size(), c.indication ? 2u : 1u);
        EXPECT_EQ(out[0].bytes, c.answer);
        // The indication starts with 0 and not with the request's number, since it answers no
        // request.
        if (c.indication) EXPECT_EQ(out[1].bytes, (Bytes{0, 0x36}));
    }
    // The release of set 7 must also be visible in a set read.
    EXPECT_EQ(Read(7).protectedSet, 0);
}

TEST_F(Server, Bookmarks) {
    Register(0);
    // The index goes high byte first. 0xFFFF asks for a new entry, any other value for the
    // replacement of the entry with that index.
    auto write = [](std::uint16_t index, const std::u16string& title, const std::u16string& url) {
        Bytes b{4, WAP_CONN_BOOKMARK_WRITE_REQ, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index), 0};
        Text(b, title);
        b.push_back(0);
        Text(b, url);
        b.push_back(0);
        Pad(b);
        return b;
    };
    EXPECT_EQ(One(write(0xFFFF, u"A", u"http://a/")), (Bytes{4, 0x0A, 0, 0, 0, 1}));
    // A read names a position in the list, while writes and deletes name the entry's index: this
    // entry has position 0 and index 1. The write answer carries both, position first.
    const Bytes read = One({5, 0x06, 0, 0});
    Bytes expected{5, 0x07, 0, 1, 0};
    Text(expected, u"A");
    expected.push_back(0);
    Text(expected, u"http://a/");
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(read, expected);
    EXPECT_EQ(One({5, 0x06, 0, 1}), (Bytes{5, 0x08, 2})) << "no entry at position 1";
    EXPECT_EQ(One(write(1, u"A2", u"http://a2/")), (Bytes{4, 0x0A, 0, 0, 0, 1})) << "replaced in place";
    EXPECT_EQ(One(write(77, u"X", u"http://x/")), (Bytes{4, 0x0B, 2}));
    EXPECT_EQ(One({6, 0x0C, 0, 77}), (Bytes{6, 0x0E, 2}));
    // Entries of other users do not count; they do take list positions.
    Bookmark* other = nullptr;
    // An entry that is not this user's own; it must not use up one of the 30 places that the
    // server counts.
    Bookmark_NewWithKind(&other, nullptr, nullptr, BOOKMARK_KIND_OTHER_USER);
    ASSERT_EQ(BookmarkStore_Append(other), BOOKMARK_STORE_DONE);  // index 2
    // 28 new entries, which take the indexes 3 to 30. Together with the first one the user now
    // owns 29. In the next answer the position is 30, because the first entry, the other user's
    // and these 28 fill 0 to 29.
    for (unsigned i = 1; i < 29; ++i) ASSERT_EQ(One(write(0xFFFF, u"B", u"http://b/"))[1], 0x0A);
    // The 30th is taken and answered with its real list position, the 31st
    // refused.
    EXPECT_EQ(One(write(0xFFFF, u"Last", u"http://l/")), (Bytes{4, 0x0A, 0, 30, 0, 31}));
    EXPECT_EQ(One(write(0xFFFF, u"Over", u"http://o/")), (Bytes{4, 0x0B, 4}));
    // Deleting one of the user's own entries brings the count down to 29, so the next write is
    // taken.
    EXPECT_EQ(One({6, 0x0C, 0, 1}), (Bytes{6, 0x0D}));
    EXPECT_EQ(One(write(0xFFFF, u"Again", u"http://o/"))[1], 0x0A) << "room again";
    Bytes cut = write(0xFFFF, u"T", u"http://t/");
    // Byte 5 is the title's count, after the four header bytes and a zero. 100 units need 200
    // bytes, more than the message holds.
    cut[5] = 100;
    EXPECT_EQ(One(cut), (Bytes{4, 0x0B, 5})) << "a title count past the message";
}

TEST_F(Server, BusyStores) {
    Register(0);
    // The test plays another user of the store. A set read does not touch bookmarks, yet it is
    // refused with cause 1 while this flag is taken.
    ASSERT_TRUE(BookmarkStore_Lock());
    EXPECT_EQ(One({1, 0x15, 0}), (Bytes{1, 0x17, 1}));
    // Fails because the test still holds the flag. A server that cleared it on its way out of the
    // refused request would make this succeed.
    EXPECT_FALSE(BookmarkStore_Lock()) << "the other user's flag is not given back";
    BookmarkStore_Unlock();
    // Now the bookmark flag is free and the settings lock is the one taken, so a request can get
    // the first and still fail on the second.
    ASSERT_EQ(WapSett_Lock(), 1);
    EXPECT_EQ(One({1, 0x0F}), (Bytes{1, 0x11, 1}));
    EXPECT_TRUE(Send({1, 0x2D}).empty()) << "no failure answer to give";
    // Refused because somebody is registered already, not with the busy cause: this request does
    // not depend on the stores.
    EXPECT_EQ(One({1, 0x00}), (Bytes{1, 0x02, 6, 1})) << "registration is answered while busy";
    WapSett_Unlock();
    // Would fail if a request that was refused for the settings lock had left the bookmark flag
    // taken.
    EXPECT_TRUE(BookmarkStore_Lock()) << "the server gave its flag back";
    BookmarkStore_Unlock();
    EXPECT_EQ(One({1, 0x0F}), (Bytes{1, 0x10, 0}));
}

TEST_F(Server, FactoryReset) {
    Register(0);
    // Set 2 is the one that must outlive the reset; set 3 stays unprotected for comparison.
    ASSERT_EQ(One({1, WAP_CONN_PROTECT_REQ, 2}), (Bytes{1, 0x28}));
    Bookmark* e = nullptr;
    Bookmark_New(&e, nullptr, nullptr);
    ASSERT_EQ(BookmarkStore_Append(e), BOOKMARK_STORE_DONE);
    // The key is given explicitly, so the message arrives as the reset event and not as a request
    // under the server's own resource.
    EXPECT_TRUE(Send({0, 0x01, 1, 0}, 0, WAP_CONN_FACTORY_RESET_KEY).empty());
    EXPECT_EQ(Name(0, 3), u"Set 3") << "first field 1: nothing changes";
    std::uint16_t first = 0;
    // The bookmark must still be there too, as the event with first field 1 leaves both stores
    // alone.
    EXPECT_EQ(BookmarkStore_GetFirst(&first), BOOKMARK_STORE_DONE);
    EXPECT_TRUE(Send({0, 0x01, 0xFF, 0}, 0, WAP_CONN_FACTORY_RESET_KEY).empty());
    EXPECT_EQ(Name(0, 3), u"");
    EXPECT_EQ(Name(0, 2), u"Set 2") << "protected";
    // The reset empties the bookmark store along with the unprotected sets.
    EXPECT_EQ(BookmarkStore_GetFirst(&first), BOOKMARK_STORE_NOT_FOUND);
}

// Only this device is served: a request from device 1 is dropped with a
// log line, whatever it asks.
TEST_F(Server, OtherDevicesAreDropped) {
    SimLogEnable(true);
    // If this registration were accepted it would hold the single place, and device 0 would get
    // the refusal 0x02 further down.
    EXPECT_TRUE(Send({1, 0x00}, 1).empty());
    EXPECT_TRUE(Send({1, 0x15, 0}, 1).empty());
    EXPECT_TRUE(Send({0, 0x01, 0xFF, 0}, 1, WAP_CONN_FACTORY_RESET_KEY).empty());
    EXPECT_EQ(Name(0, 3), u"Set 3");
    EXPECT_EQ(One({1, 0x00}), (Bytes{1, 0x01, 6})) << "device 0 registers: nobody was registered";
    // Sent once device 0 is registered, so a missing registration cannot be the reason that
    // nothing is written.
    EXPECT_TRUE(Send(SetWrite(3, 3, {Gprs(1, u"evil", u"", u"", u"")}), 1).empty());
    EXPECT_EQ(Name(0, 3), u"Set 3");
    SimLogEnable(false);
    const std::string log = folder_->log_text();
    // Key, payload size and sender come from the second request above: 0x3F is the resource, 0x15
    // the id, and device 1 shows as its address byte 0x04.
    EXPECT_NE(log.find("WAP_CONN: message 0x3F15 (3 bytes) from device 0x04 dropped"), std::string::npos) << log;
}

// The fuzz target's seeds, each on the server outside a task.
TEST(ServerSeeds, Replay) {
    PmmTestFolder folder;
    std::vector<std::filesystem::path> seeds;
    for (const auto& e : std::filesystem::directory_iterator(R740_WAP_CONN_SEED_DIR)) seeds.push_back(e.path());
    // A directory is listed in no particular order; sorting makes each run replay the seeds in the
    // same one.
    std::sort(seeds.begin(), seeds.end());
    // A wrong or nearly empty seed folder must fail here and not pass as a short replay.
    ASSERT_GE(seeds.size(), 10u);
    unsigned answered = 0;
    for (const auto& path : seeds) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        const Bytes b{std::istreambuf_iterator<char>(in), {}};
        // A result above 1 is counted as an answered seed.
        if (wap_conn_fuzz_one(b.data(), b.size()) > 1) ++answered;
    }
    // One seed may stay without an answer; a second one means that the seeds no longer fit the
    // message format.
    EXPECT_GE(answered, seeds.size() - 1);
    pmm_stop();
}

}  // namespace
