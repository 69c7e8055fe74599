// The SIM toolkit resource's messages and their records: every message
// packed byte for byte as its layout gives it and read back equal, every
// reader refusing a payload cut short at any length or whose counts exceed
// the record's room, the alpha notification's sub-blocks, the sub-block
// search and the text, address and UCS-2 helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gsm_dial_string.h"
#include "ss_msg.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sat_libtlv.h"
#include "srv_simatk_msg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The phone's memory blocks, for the texts and messages.
class PhoneMemory : public ::testing::Environment {
public:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
};
const auto* const g_memory = ::testing::AddGlobalTestEnvironment(new PhoneMemory);

// The payload of a packed message, freed; empty when none was packed.
Bytes Take(std::uint8_t* m) {
    if (!m) return {};
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Big-endian UCS-2 bytes of a text, without terminator.
Bytes W(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

Bytes Repeat(std::uint8_t v, std::size_t n) { return Bytes(n, v); }

// A text record holding `s` as the SIM card server delivers it (big-endian
// characters in memory).
void SetAlpha(SimatkText* t, const std::u16string& s) {
    const Bytes b = W(s);
    ASSERT_TRUE(tlv_text_set_bytes(t, true, b.data(), static_cast<std::uint32_t>(s.size())));
}

// The bytes of a text record's characters.
Bytes AlphaBytes(const SimatkText& t) {
    if (!t.text) return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(t.text);
    return Bytes(p, p + 2 * t.length);
}

void SetDest(SimatkDest* d, std::uint8_t ton, const std::string& chars) {
    tlv_dest_clear(d);
    d->ton_npi = ton;
    d->length = static_cast<std::uint8_t>(chars.size());
    std::memcpy(d->chars, chars.data(), chars.size());
}

std::string DestChars(const SimatkDest& d) { return std::string(reinterpret_cast<const char*>(d.chars), d.length); }

void SetBytes(std::uint8_t* out, std::uint8_t* length, const Bytes& b) {
    *length = static_cast<std::uint8_t>(b.size());
    if (!b.empty()) std::memcpy(out, b.data(), b.size());
}

Bytes Of(const std::uint8_t* p, std::size_t n) { return Bytes(p, p + n); }

// A payload in a block of exactly its size (so that the sanitizer sees any
// read past it), read by `read` at every length: refused below `needed`,
// taken from there on.
template <typename Read>
void ExpectCutShortRefused(const Bytes& payload, std::size_t needed, Read read) {
    for (std::size_t n = 0; n <= payload.size(); ++n) {
        std::vector<std::uint8_t> cut(payload.begin(), payload.begin() + n);
        cut.shrink_to_fit();
        EXPECT_EQ(read(cut.data(), static_cast<std::uint32_t>(n)), n >= needed) << "at length " << n;
    }
}

// ---- SET UP CALL ----

class SetupCall : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&call, 0, sizeof call);
        std::memset(&back, 0, sizeof back);
    }
    void TearDown() override {
        tlv_text_free(&call.alpha);
        tlv_text_free(&back.alpha);
    }
    bool Read(const Bytes& b) { return simatk_setup_call_req_unpack(b.data(), static_cast<std::uint32_t>(b.size()), &back); }
    SimatkSetupCall call, back;
};

TEST_F(SetupCall, PacksTheLayoutAndReadsBackEqual) {
    call.transaction = 0xB3;
    call.command = 0x02;
    call.call_mode = 5;
    SetAlpha(&call.alpha, u"Hi");
    call.duration_unit = 1;
    call.duration_interval = 30;
    SetDest(&call.number, 0x91, "12p3?4e");
    // CCP1 alone: tag 0x80; both: tag 0xC0 with the BC repeat indicator.
    struct Case {
        Bytes ccp1, ccp2;
        std::uint8_t repeat;
        Bytes block;
    };
    const std::vector<Case> cases = {
        {{}, {}, 0, {}},
        {{0xA1, 0xA2, 0xA3}, {}, 0, {0x80, 3, 0xA1, 0xA2, 0xA3}},
        {{0xA1}, {0xB1, 0xB2}, 2, {0xC0, 1, 0xA1, 2, 2, 0xB1, 0xB2}},
        {Repeat(0x11, 15), Repeat(0x22, 15), 1, Cat({{0xC0, 15}, Repeat(0x11, 15), {1, 15}, Repeat(0x22, 15)})},
    };
    for (const Case& c : cases) {
        tlv_bcc_clear(&call.bcc);
        SetBytes(call.bcc.ccp1, &call.bcc.ccp1_length, c.ccp1);
        SetBytes(call.bcc.ccp2, &call.bcc.ccp2_length, c.ccp2);
        call.bcc.bc_repeat = c.repeat;
        const Bytes wire = Cat({{0xB3, 0x48, 0xFA, 0x02, 0x91, 1, 30, 5, 3, 8, 0, static_cast<std::uint8_t>(c.block.size())},
                                W(u"Hi"), {0, 0},
                                {'1', '2', 0x0C, '3', 0x0D, '4', 0x0E, 0},
                                c.block});
        EXPECT_EQ(simatk_setup_call_req_size(&call), wire.size());
        EXPECT_EQ(Take(simatk_setup_call_req_pack(&call)), wire);
        ASSERT_TRUE(Read(wire));
        EXPECT_EQ(back.transaction, 0xB3);
        EXPECT_EQ(back.message_id, SIMATK_SETUP_CALL_REQ);
        EXPECT_EQ(back.command, 0x02);
        EXPECT_EQ(back.call_mode, 5);
        EXPECT_EQ(back.alpha.present, 1);
        EXPECT_EQ(AlphaBytes(back.alpha), W(u"Hi"));
        EXPECT_EQ(back.duration_unit, 1);
        EXPECT_EQ(back.duration_interval, 30);
        EXPECT_EQ(back.number.ton_npi, 0x91);
        EXPECT_EQ(DestChars(back.number), "12p3?4e");  // the extended digits come back as letters
        EXPECT_EQ(std::memcmp(&back.bcc, &call.bcc, sizeof call.bcc), 0);
        // The caller's record keeps its letters.
        EXPECT_EQ(DestChars(call.number), "12p3?4e");
    }
}

TEST_F(SetupCall, ReadsTheUntaggedBlockSkipsTheGapAndTakesNoAlpha) {
    // Byte 7 = 0x90: CCP1 without a tag, the call mode its low six bits; a
    // gap of two bytes after the digits.
    const Bytes wire = {0, 0x48, 0xFA, 9, 0x81, 0, 0, 0x90, 0, 3, 2, 6, '1', '2', 0, 0xEE, 0xEE, 5, 1, 2, 3, 4, 5};
    ASSERT_TRUE(Read(wire));
    EXPECT_EQ(back.call_mode, 0x10);
    EXPECT_EQ(back.alpha.present, 0);
    EXPECT_EQ(back.alpha.text, nullptr);
    EXPECT_EQ(DestChars(back.number), "12");
    EXPECT_EQ(back.bcc.ccp1_length, 5);
    EXPECT_EQ(Of(back.bcc.ccp1, 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(back.bcc.ccp2_length, 0);
    EXPECT_EQ(back.bcc.bc_repeat, 0);
    // Read back, the writer gives the tagged form; bits 7 and 6 of a call
    // mode are not written.
    back.call_mode = 0xD0;
    const Bytes again = Take(simatk_setup_call_req_pack(&back));
    EXPECT_EQ(again, (Bytes{0, 0x48, 0xFA, 9, 0x81, 0, 0, 0x10, 0, 3, 0, 7, '1', '2', 0, 0x80, 5, 1, 2, 3, 4, 5}));
}

TEST_F(SetupCall, RefusesCutShortUnknownTagsAndMoreThanTheRoom) {
    const Bytes wire = Cat({{0, 0x48, 0xFA, 0, 0x81, 0, 0, 1, 2, 3, 1, 7}, W(u"A"), {0, 0},
                            {'1', '2', 0, 0x77}, {0xC0, 1, 0xA1, 0, 2, 0xB1, 0xB2}});
    ExpectCutShortRefused(wire, wire.size(), [&](const std::uint8_t* p, std::uint32_t n) {
        return simatk_setup_call_req_unpack(p, n, &back);
    });

    // A block shorter than its CCP lengths say, an unknown tag.
    Bytes lying = wire;
    lying[11] = 4;  // the block ends inside CCP2's length
    EXPECT_FALSE(Read(Bytes(lying.begin(), lying.end() - 3)));
    Bytes tag = wire;
    tag[wire.size() - 7] = 0x40;
    ASSERT_TRUE(Read(wire));
    EXPECT_FALSE(Read(tag));
    EXPECT_EQ(back.alpha.text, nullptr);  // a refusal leaves no text

    // 100 digits at the limit, 101 over.
    for (std::size_t digits : {100u, 101u}) {
        const Bytes b = Cat({{0, 0x48, 0xFA, 0, 0x81, 0, 0, 1, 0, static_cast<std::uint8_t>(digits + 1), 0, 0},
                             Repeat('5', digits), {0}});
        EXPECT_EQ(Read(b), digits == 100) << digits;
        if (digits == 100) EXPECT_EQ(back.number.length, 100);
        call.number.length = static_cast<std::uint8_t>(digits);
        std::uint8_t* m = simatk_setup_call_req_pack(&call);
        EXPECT_EQ(m != nullptr, digits == 100) << digits;  // the writer too
        CM_KMFMes_Free(m);
    }
    call.number.length = 0;
    // 15 capability bytes at the limit, 16 over: tagged and untagged.
    for (std::size_t n : {15u, 16u}) {
        const Bytes tagged = Cat({{0, 0x48, 0xFA, 0, 0x81, 0, 0, 1, 0, 1, 0, static_cast<std::uint8_t>(n + 2), 0},
                                  {0x80, static_cast<std::uint8_t>(n)}, Repeat(0x33, n)});
        EXPECT_EQ(Read(tagged), n == 15) << n;
        const Bytes untagged = Cat({{0, 0x48, 0xFA, 0, 0x81, 0, 0, 0x90, 0, 1, 0, static_cast<std::uint8_t>(n + 1), 0},
                                    {static_cast<std::uint8_t>(n)}, Repeat(0x33, n)});
        EXPECT_EQ(Read(untagged), n == 15) << n;
        const Bytes second = Cat({{0, 0x48, 0xFA, 0, 0x81, 0, 0, 1, 0, 1, 0, static_cast<std::uint8_t>(n + 5), 0},
                                  {0xC0, 1, 0x01, 0, static_cast<std::uint8_t>(n)}, Repeat(0x44, n)});
        EXPECT_EQ(Read(second), n == 15) << n;
        call.bcc.ccp2_length = static_cast<std::uint8_t>(n);
        std::uint8_t* m = simatk_setup_call_req_pack(&call);
        EXPECT_EQ(m != nullptr, n == 15) << n;
        CM_KMFMes_Free(m);
    }
}

// ---- SET UP CALL, SEND SS and SEND USSD responses ----

TEST(SimatkResults, PackAndReadTheirLayouts) {
    SimatkResult r{}, back{};
    r.general = 0x21;
    r.add_info_length = 1;
    r.add_info[0] = 0x9C;
    const Bytes setup = {0, 0x52, 0xFA, 0x21, 0x9C};
    EXPECT_EQ(Take(simatk_setup_call_resp_pack(&r)), setup);
    ExpectCutShortRefused(setup, 5, [&](const std::uint8_t* p, std::uint32_t n) {
        return simatk_setup_call_resp_unpack(p, n, &back);
    });
    EXPECT_EQ(back.general, 0x21);
    EXPECT_EQ(back.add_info_length, 1);
    EXPECT_EQ(back.add_info[0], 0x9C);

    r.add_info_length = 3;
    r.add_info[1] = 1;
    r.add_info[2] = 2;
    const Bytes ss = {0, 0x51, 0xFA, 0x21, 3, 0x9C, 1, 2};
    EXPECT_EQ(Take(simatk_send_ss_resp_pack(&r)), ss);
    ExpectCutShortRefused(ss, ss.size(), [&](const std::uint8_t* p, std::uint32_t n) {
        return simatk_send_ss_resp_unpack(p, n, &back);
    });
    EXPECT_EQ(back.add_info_length, 3);
    EXPECT_EQ(Of(back.add_info, 3), (Bytes{0x9C, 1, 2}));

    // 254 bytes of additional information fit the record, 255 do not.
    for (std::size_t n : {254u, 255u}) {
        const Bytes b = Cat({{0, 0x51, 0xFA, 0, static_cast<std::uint8_t>(n)}, Repeat(7, n)});
        EXPECT_EQ(simatk_send_ss_resp_unpack(b.data(), static_cast<std::uint32_t>(b.size()), &back), n == 254) << n;
    }
    r.add_info_length = 255;
    EXPECT_EQ(simatk_send_ss_resp_pack(&r), nullptr);
}

TEST(SimatkResults, UssdResultCarriesTheTextBeforeTheInformation) {
    SimatkUssdResult r{}, back{};
    r.general = 0;
    r.dcs = 0x48;
    r.text_length = 6;  // L = 3
    std::memcpy(r.text, "\0a\0b\0c", 6);
    r.add_info_length = 2;
    r.add_info[0] = 0xE1;
    r.add_info[1] = 0xE2;
    const Bytes wire = {0, 0x66, 0xFA, 0, 2, 3, 0x48, 0, 0, 'a', 0, 'b', 0, 'c', 0xE1, 0xE2};
    EXPECT_EQ(Take(simatk_send_ussd_resp_pack(&r)), wire);
    EXPECT_EQ(wire[14], 0xE1);  // the information from byte 14
    ExpectCutShortRefused(wire, wire.size(), [&](const std::uint8_t* p, std::uint32_t n) {
        return simatk_send_ussd_resp_unpack(p, n, &back);
    });
    EXPECT_EQ(back.text_length, 6);
    EXPECT_EQ(Of(back.text, 6), Of(r.text, 6));
    EXPECT_EQ(back.add_info_length, 2);
    EXPECT_EQ(back.dcs, 0x48);

    // The largest message: 255 units of text (510 bytes, within the 512 of
    // the record) and 255 information bytes.
    const Bytes largest = Cat({{0, 0x66, 0xFA, 0, 255, 255, 0x48, 0}, Repeat(0x61, 510), Repeat(0x62, 255)});
    ASSERT_TRUE(simatk_send_ussd_resp_unpack(largest.data(), static_cast<std::uint32_t>(largest.size()), &back));
    EXPECT_EQ(back.text_length, 510);
    EXPECT_EQ(back.add_info_length, 255);
    EXPECT_EQ(Take(simatk_send_ussd_resp_pack(&back)), largest);
    r.text_length = 5;  // odd
    EXPECT_EQ(simatk_send_ussd_resp_pack(&r), nullptr);
    r.text_length = 512;  // more than a byte of units
    EXPECT_EQ(simatk_send_ussd_resp_pack(&r), nullptr);
}

// ---- SEND SS and SEND USSD ----

TEST(SimatkSendSs, PacksTheLayoutAndReadsBackEqual) {
    SimatkSendSs ss{}, back{};
    SetAlpha(&ss.alpha, u"Fwd");
    SetDest(&ss.ss, 0x81, "**21*123#");
    const Bytes wire = Cat({{0, 0x47, 0xFA, 0x81, 4, 10, 1, 0}, W(u"Fwd"), {0, 0}, {'*', '*', '2', '1', '*', '1', '2', '3', '#', 0}});
    EXPECT_EQ(simatk_send_ss_req_size(&ss), wire.size());
    EXPECT_EQ(Take(simatk_send_ss_req_pack(&ss)), wire);
    ExpectCutShortRefused(wire, wire.size(), [&](const std::uint8_t* p, std::uint32_t n) {
        return simatk_send_ss_req_unpack(p, n, &back);
    });
    EXPECT_EQ(AlphaBytes(back.alpha), W(u"Fwd"));
    EXPECT_EQ(back.ss.ton_npi, 0x81);
    EXPECT_EQ(DestChars(back.ss), "**21*123#");
    EXPECT_EQ(back.ss.chars[9], 0);

    // Without alpha.
    tlv_text_free(&ss.alpha);
    const Bytes bare = {0, 0x47, 0xFA, 0x81, 0, 3, 0, 0, '#', '#', 0};
    SetDest(&ss.ss, 0x81, "##");
    EXPECT_EQ(Take(simatk_send_ss_req_pack(&ss)), bare);
    ASSERT_TRUE(simatk_send_ss_req_unpack(bare.data(), static_cast<std::uint32_t>(bare.size()), &back));
    EXPECT_EQ(back.alpha.present, 0);
    EXPECT_EQ(back.alpha.text, nullptr);

    // 100 characters at the limit, 101 over.
    for (std::size_t n : {100u, 101u}) {
        const Bytes b = Cat({{0, 0x47, 0xFA, 0x81, 0, static_cast<std::uint8_t>(n + 1), 0, 0}, Repeat('*', n), {0}});
        EXPECT_EQ(simatk_send_ss_req_unpack(b.data(), static_cast<std::uint32_t>(b.size()), &back), n == 100) << n;
        ss.ss.length = static_cast<std::uint8_t>(n);
        std::uint8_t* m = simatk_send_ss_req_pack(&ss);
        EXPECT_EQ(m != nullptr, n == 100) << n;
        CM_KMFMes_Free(m);
    }
    tlv_text_free(&back.alpha);
}

TEST(SimatkSendUssd, PacksTheLayoutAndReadsBackEqual) {
    SimatkSendUssd u{}, back{};
    u.transaction = 0xB5;
    SetAlpha(&u.alpha, u"Bal");
    SetDest(&u.ussd, 0x0F, "\xAA\xBB\xCC\xDD");
    const Bytes wire = Cat({{0xB5, 0x67, 0xFA, 1, 4, 0x0F, 4, 0}, W(u"Bal"), {0, 0}, {0xAA, 0xBB, 0xCC, 0xDD}});
    EXPECT_EQ(simatk_send_ussd_req_size(&u), wire.size());
    EXPECT_EQ(Take(simatk_send_ussd_req_pack(&u)), wire);
    ExpectCutShortRefused(wire, wire.size(), [&](const std::uint8_t* p, std::uint32_t n) {
        return simatk_send_ussd_req_unpack(p, n, &back);
    });
    EXPECT_EQ(back.transaction, 0xB5);
    EXPECT_EQ(back.message_id, SIMATK_SEND_USSD_REQ);
    EXPECT_EQ(AlphaBytes(back.alpha), W(u"Bal"));
    EXPECT_EQ(back.ussd.ton_npi, 0x0F);
    EXPECT_EQ(DestChars(back.ussd), "\xAA\xBB\xCC\xDD");
    // The longest string its length byte carries.
    const Bytes longest = Cat({{0, 0x67, 0xFA, 0, 0, 0x0F, 255, 0}, Repeat(0x31, 255)});
    ASSERT_TRUE(simatk_send_ussd_req_unpack(longest.data(), static_cast<std::uint32_t>(longest.size()), &back));
    EXPECT_EQ(back.ussd.length, 255);
    tlv_text_free(&u.alpha);
    tlv_text_free(&back.alpha);
}

// ---- Call control ----

class CallControl : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&cc, 0, sizeof cc);
        std::memset(&back, 0, sizeof back);
    }
    SimatkCallControl cc, back;
};

TEST_F(CallControl, RequestsCarryOneSubBlockOfTheirKind) {
    struct Case {
        const char* name;
        std::function<void(SimatkCallControl&)> fill;
        Bytes wire;
    };
    const std::vector<Case> cases = {
        {"call",
         [](SimatkCallControl& c) {
             c.kind = SIMATK_CC_KIND_CALL;
             SetDest(&c.info.dest, SIMATK_TON_NPI_NONE, "0123");
             c.info.call_mode = 9;
             c.info.bcc.bc_repeat = 1;
             SetBytes(c.info.bcc.ccp1, &c.info.bcc.ccp1_length, {0xA1, 0xA2});
             SetBytes(c.info.bcc.ccp2, &c.info.bcc.ccp2_length, {0xB1});
         },
         {0x07, 0x04, 0xA0, 14, 4, 2, 1, 9, 1, '0', '1', '2', '3', 0xA1, 0xA2, 0xB1}},
        {"ss",
         [](SimatkCallControl& c) {
             c.kind = SIMATK_CC_KIND_SS;
             SetDest(&c.info.dest, SIMATK_TON_NPI_NONE, "*#21#");
         },
         {0x07, 0x04, 0xA1, 8, 5, '*', '#', '2', '1', '#'}},
        {"ussd",
         [](SimatkCallControl& c) {
             c.kind = SIMATK_CC_KIND_USSD;
             SetDest(&c.info.dest, 0x0F, "\x2A\x31");
         },
         {0x07, 0x04, 0xA2, 6, 0x0F, 2, 0x2A, 0x31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cc.transaction = 7;
        c.fill(cc);
        EXPECT_EQ(simatk_call_control_req_size(&cc), c.wire.size());
        EXPECT_EQ(Take(simatk_call_control_req_pack(&cc)), c.wire);
        ExpectCutShortRefused(c.wire, c.wire.size(), [&](const std::uint8_t* p, std::uint32_t n) {
            return simatk_call_control_req_unpack(p, n, &back);
        });
        EXPECT_EQ(back.transaction, 7);
        EXPECT_EQ(back.message_id, SIMATK_CALL_CONTROL_REQ);
        EXPECT_EQ(back.kind, cc.kind);
        EXPECT_EQ(std::memcmp(&back.info, &cc.info, sizeof cc.info), 0);
    }
    // A kind without a sub-block is not written.
    const unsigned long before = host::assert_report_count();
    cc.kind = SIMATK_CC_KIND_NONE;
    EXPECT_EQ(simatk_call_control_req_size(&cc), 0u);
    EXPECT_EQ(simatk_call_control_req_pack(&cc), nullptr);
    EXPECT_GT(host::assert_report_count(), before);
    // An unknown sub-block id is refused.
    const Bytes unknown = {0, 0x04, 0xA3, 2};
    EXPECT_FALSE(simatk_call_control_req_unpack(unknown.data(), 4, &back));
}

TEST_F(CallControl, ResponsesCarryTheSubBlockUnlessAllowedOrNotAllowed) {
    cc.transaction = 0xB1;
    cc.kind = SIMATK_CC_KIND_SS;
    SetDest(&cc.info.dest, SIMATK_TON_NPI_NONE, "*31#");
    const Bytes block = {0xA1, 7, 4, '*', '3', '1', '#'};
    struct Case {
        std::uint8_t result;
        bool with_block;
    };
    for (const Case c : {Case{1, false}, Case{4, false}, Case{0x14, true}, Case{2, true}, Case{0x13, true}}) {
        SCOPED_TRACE(int{c.result});
        cc.result = c.result;
        const Bytes wire = c.with_block ? Cat({{0xB1, 0x05, c.result, 1}, block}) : Bytes{0xB1, 0x05, c.result, 0};
        EXPECT_EQ(simatk_call_control_resp_size(&cc), wire.size());
        EXPECT_EQ(Take(simatk_call_control_resp_pack(&cc)), wire);
        ExpectCutShortRefused(wire, wire.size(), [&](const std::uint8_t* p, std::uint32_t n) {
            return simatk_call_control_resp_unpack(p, n, &back);
        });
        EXPECT_EQ(back.result, c.result);
        EXPECT_EQ(back.kind, c.with_block ? SIMATK_CC_KIND_SS : SIMATK_CC_KIND_NONE);
        if (c.with_block) EXPECT_EQ(DestChars(back.info.dest), "*31#");
    }
    // The server's own verdicts without a sub-block.
    cc.kind = SIMATK_CC_KIND_NONE;
    cc.result = SIMATK_CC_BARRED_FDN;
    EXPECT_EQ(Take(simatk_call_control_resp_pack(&cc)), (Bytes{0xB1, 0x05, 5, 0}));
    // A sub-block of another id.
    const Bytes other = {0, 0x05, 2, 1, 0xA4, 6, 0, 0, 0, 1};
    EXPECT_FALSE(simatk_call_control_resp_unpack(other.data(), static_cast<std::uint32_t>(other.size()), &back));
}

TEST_F(CallControl, SubBlocksKeepTheirRoomAndTheCallModeLimit) {
    auto call = [](std::uint8_t n, std::uint8_t c1, std::uint8_t c2, std::uint8_t mode) {
        return Cat({{0xA0, static_cast<std::uint8_t>(7 + n + c1 + c2), n, c1, c2, mode, 0}, Repeat('1', n),
                    Repeat(0xC1, c1), Repeat(0xC2, c2)});
    };
    auto read_call = [&](const Bytes& b) {
        return simatk_cc_call_info_unpack(b.data(), static_cast<std::uint32_t>(b.size()), &cc.info);
    };
    EXPECT_TRUE(read_call(call(100, 15, 15, 9)));
    EXPECT_EQ(cc.info.dest.length, 100);
    EXPECT_EQ(cc.info.bcc.ccp2_length, 15);
    EXPECT_FALSE(read_call(call(101, 0, 0, 0)));
    EXPECT_FALSE(read_call(call(0, 16, 0, 0)));
    EXPECT_FALSE(read_call(call(0, 0, 16, 0)));
    EXPECT_FALSE(read_call(call(1, 0, 0, 10)));  // a call mode above 9
    Bytes lying = call(3, 1, 0, 0);
    lying[1] = 10;  // shorter than its counts say
    EXPECT_FALSE(read_call(lying));
    lying[1] = 12;  // longer than the bytes there
    EXPECT_FALSE(read_call(lying));

    auto ss = [](std::size_t n) { return Cat({{0xA1, static_cast<std::uint8_t>(3 + n), static_cast<std::uint8_t>(n)}, Repeat('*', n)}); };
    for (std::size_t n : {100u, 101u}) {
        const Bytes b = ss(n);
        EXPECT_EQ(simatk_cc_ss_info_unpack(b.data(), static_cast<std::uint32_t>(b.size()), &cc.info), n == 100) << n;
    }
    // The USSD sub-block's length byte limits the string to 251 bytes.
    const Bytes ussd = Cat({{0xA2, 255, 0x0F, 251}, Repeat(0x41, 251)});
    ASSERT_TRUE(simatk_cc_ussd_info_unpack(ussd.data(), static_cast<std::uint32_t>(ussd.size()), &cc.info));
    std::uint8_t out[300];
    EXPECT_EQ(simatk_cc_ussd_info_pack(out, &cc.info), 255u);
    cc.info.dest.length = 252;
    EXPECT_EQ(simatk_cc_ussd_info_pack(out, &cc.info), 0u);

    // A reader given another sub-block asserts and refuses.
    const unsigned long before = host::assert_report_count();
    EXPECT_FALSE(simatk_cc_ss_info_unpack(ussd.data(), static_cast<std::uint32_t>(ussd.size()), &cc.info));
    EXPECT_EQ(host::assert_report_count(), before + 1);
}

// ---- Alpha and result notifications ----

class AlphaNtf : public ::testing::Test {
protected:
    void SetUp() override {
        ntf = SimatkAlphaNtf{};
        back = SimatkAlphaNtf{};
        ntf.transaction = 0xB2;
        ntf.kind = 4;
        ntf.byte6 = 1;
        SetAlpha(&ntf.alpha, u"Calling");
    }
    void TearDown() override {
        tlv_text_free(&ntf.alpha);
        tlv_text_free(&back.alpha);
    }
    bool Read(const Bytes& b) { return simatk_alpha_ntf_unpack(b.data(), static_cast<std::uint32_t>(b.size()), &back); }
    SimatkAlphaNtf ntf, back;
};

TEST_F(AlphaNtf, PacksHeaderAlphaDurationAndIconAndReadsBackEqual) {
    // Plain, with a duration (byte 6 = 7), with an icon (usage above 32),
    // with both.
    struct Case {
        std::uint8_t usage, byte6;
        Bytes tail;
    };
    ntf.duration = 0x00012345;
    ntf.icon = {2, 3, 8};  // 6 + 2 × 3 × 2 = 18
    const Bytes duration = {0xA4, 6, 0x00, 0x01, 0x23, 0x45};
    const Bytes icon = Cat({{0xA3, 0, 0, 18}, Repeat(0, 14)});
    for (const Case& c : {Case{32, 1, {}}, Case{1, 7, duration}, Case{33, 1, icon}, Case{40, 7, Cat({duration, icon})}}) {
        SCOPED_TRACE(int{c.usage});
        ntf.usage = c.usage;
        ntf.byte6 = c.byte6;
        const std::uint8_t count = static_cast<std::uint8_t>((c.byte6 == 7) + (c.usage > 32));
        const Bytes wire = Cat({{0xB2, 0x10, 4, 0, 0, c.usage, c.byte6, 0, 7, count}, W(u"Calling"), c.tail, {0, 0}});
        EXPECT_EQ(simatk_alpha_ntf_size(&ntf), wire.size());
        EXPECT_EQ(Take(simatk_alpha_ntf_pack(&ntf)), wire);
        // The two closing bytes are not needed.
        ExpectCutShortRefused(wire, wire.size() - 2, [&](const std::uint8_t* p, std::uint32_t n) {
            return simatk_alpha_ntf_unpack(p, n, &back);
        });
        EXPECT_EQ(back.transaction, 0xB2);
        EXPECT_EQ(back.kind, 4);
        EXPECT_EQ(back.usage, c.usage);
        EXPECT_EQ(back.byte6, c.byte6);
        EXPECT_EQ(back.alpha.present, 1);
        EXPECT_EQ(AlphaBytes(back.alpha), W(u"Calling"));
        EXPECT_EQ(back.duration, c.byte6 == 7 ? 0x00012345u : 0u);
    }
    // The writer wants an alpha.
    tlv_text_free(&ntf.alpha);
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(simatk_alpha_ntf_pack(&ntf), nullptr);
    EXPECT_EQ(host::assert_report_count(), before + 1);
}

TEST_F(AlphaNtf, RefusesSubBlocksTheHeaderDoesNotAllow) {
    const Bytes head = {0, 0x10, 4, 0, 0, 32, 1, 0, 1, 1, 0, 'X'};
    const Bytes icon = {0xA3, 0, 0, 4};
    const Bytes duration = {0xA4, 6, 0, 0, 0, 9};
    auto with = [&](std::uint8_t usage, std::uint8_t byte6, const Bytes& sb) {
        Bytes b = Cat({head, sb});
        b[5] = usage;
        b[6] = byte6;
        return b;
    };
    EXPECT_FALSE(Read(with(32, 1, icon)));  // an icon at usage 32
    EXPECT_TRUE(Read(with(33, 1, icon)));
    EXPECT_FALSE(Read(with(33, 6, duration)));  // a duration without byte 6 = 7
    EXPECT_TRUE(Read(with(33, 7, duration)));
    EXPECT_EQ(back.duration, 9u);
    // An icon whose length is shorter than its header or runs past the
    // payload; a duration sub-block shorter than its value.
    EXPECT_FALSE(Read(with(33, 1, {0xA3, 0, 0, 3})));
    EXPECT_FALSE(Read(with(33, 1, {0xA3, 0, 0, 5})));
    EXPECT_FALSE(Read(with(33, 7, {0xA4, 5, 0, 0, 0, 9})));
    // A sub-block of another id is not stepped over: the walk goes on at
    // the same place; a count beyond the payload is refused.
    Bytes other = with(33, 7, Cat({{0x99}, duration}));
    other[9] = 2;
    EXPECT_TRUE(Read(other));
    EXPECT_EQ(back.duration, 0u);  // both counts meet the 0x99: the duration is never reached
    Bytes stays = with(33, 7, Cat({duration}));
    stays[9] = 2;  // the second count finds the end of the payload
    EXPECT_FALSE(Read(stays));
    Bytes unknown = with(33, 7, {0x99, 0x99});
    unknown[9] = 3;  // every count meets the same unknown byte
    EXPECT_TRUE(Read(unknown));
    EXPECT_EQ(back.duration, 0u);
}

TEST(SimatkResultNtf, FiveBytesWithTheRecordsMessageId) {
    const SimatkResultNtf ntf{0xC0, SIMATK_RESULT_NTF, 1};
    const Bytes wire = {0xC0, 0x11, 1, 0, 0};
    EXPECT_EQ(Take(simatk_result_ntf_pack(&ntf)), wire);
    SimatkResultNtf back{};
    ExpectCutShortRefused(wire, 5, [&](const std::uint8_t* p, std::uint32_t n) {
        return simatk_result_ntf_unpack(p, n, &back);
    });
    EXPECT_EQ(back.transaction, 0xC0);
    EXPECT_EQ(back.result, 1);
}

TEST(SimatkMessages, EveryReaderRefusesAnotherMessageId) {
    // Each reader on a payload of another id, long enough for any layout.
    Bytes other(600, 0);
    other[1] = 0x99;
    const auto* p = other.data();
    const auto n = static_cast<std::uint32_t>(other.size());
    SimatkSetupCall call{};
    SimatkSendSs ss{};
    SimatkSendUssd ussd{};
    SimatkAlphaNtf alpha{};
    SimatkResult result{};
    SimatkUssdResult ussd_result{};
    SimatkCallControl cc{};
    SimatkResultNtf rn{};
    const std::vector<std::function<bool()>> readers = {
        [&] { return simatk_setup_call_req_unpack(p, n, &call); },
        [&] { return simatk_setup_call_resp_unpack(p, n, &result); },
        [&] { return simatk_send_ss_req_unpack(p, n, &ss); },
        [&] { return simatk_send_ss_resp_unpack(p, n, &result); },
        [&] { return simatk_send_ussd_req_unpack(p, n, &ussd); },
        [&] { return simatk_send_ussd_resp_unpack(p, n, &ussd_result); },
        [&] { return simatk_call_control_req_unpack(p, n, &cc); },
        [&] { return simatk_call_control_resp_unpack(p, n, &cc); },
        [&] { return simatk_alpha_ntf_unpack(p, n, &alpha); },
        [&] { return simatk_result_ntf_unpack(p, n, &rn); },
    };
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const unsigned long before = host::assert_report_count();
        EXPECT_FALSE(readers[i]()) << i;
        EXPECT_EQ(host::assert_report_count(), before + 1) << i;
    }
}

// ---- Sub-block search, duration and icon ----

TEST(SimatkSubBlocks, FindDurationAndIcon) {
    const Bytes sbs = {0x0F, 3, 1, 0x07, 4, 2, 2, 0x09, 2};
    const auto n = static_cast<std::uint32_t>(sbs.size());
    EXPECT_EQ(simatk_sb_find(sbs.data(), n, 3, 0x07), sbs.data() + 3);
    EXPECT_EQ(simatk_sb_find(sbs.data(), n, 3, 0x09), sbs.data() + 7);
    EXPECT_EQ(simatk_sb_find(sbs.data(), n, 2, 0x09), nullptr);  // beyond the count
    EXPECT_EQ(simatk_sb_find(sbs.data(), n, 3, 0x0E), nullptr);
    EXPECT_EQ(simatk_sb_find(sbs.data(), n - 1, 3, 0x09), nullptr);  // cut short
    const Bytes zero = {0x01, 0, 0x07, 2};
    EXPECT_EQ(simatk_sb_find(zero.data(), 4, 2, 0x07), nullptr);  // a length below 2 stops the walk
    const Bytes past = {0x07, 5, 0};
    EXPECT_EQ(simatk_sb_find(past.data(), 3, 1, 0x07), nullptr);

    std::uint8_t out[8] = {};
    EXPECT_EQ(simatk_duration_info_pack(out, 0x01020304), 6u);
    EXPECT_EQ(Of(out, 6), (Bytes{0xA4, 6, 1, 2, 3, 4}));
    std::uint32_t d = 0;
    ExpectCutShortRefused(Of(out, 6), 6, [&](const std::uint8_t* p, std::uint32_t len) {
        return simatk_duration_info_unpack(p, len, &d);
    });
    EXPECT_EQ(d, 0x01020304u);

    // 6 + w × h × (b / 8 + 1), kept to 16 bits.
    const SimatkIconInfo small{4, 4, 1}, wide{100, 100, 16}, wrap{65536, 1, 0};
    EXPECT_EQ(simatk_icon_info_size(&small), 22u);
    EXPECT_EQ(simatk_icon_info_size(&wide), (6u + 30000u) & 0xFFFF);
    EXPECT_EQ(simatk_icon_info_size(&wrap), 6u);
    EXPECT_EQ(simatk_icon_info_pack(out, &small), 22u);
    EXPECT_EQ(Of(out, 4), (Bytes{0xA3, 0, 0, 22}));
    EXPECT_TRUE(simatk_icon_info_check(out));
    EXPECT_FALSE(simatk_icon_info_check(sbs.data()));
    const SimatkIconInfo tiny{65535, 1, 0};  // 6 + 65535 gives 5 in 16 bits: room for the header
    EXPECT_EQ(simatk_icon_info_pack(out, &tiny), 5u);
    const SimatkIconInfo none{65534, 1, 0};  // 6 + 65534 gives 4
    EXPECT_EQ(simatk_icon_info_pack(out, &none), 4u);
    const SimatkIconInfo under{65533, 1, 0};  // 3: less than its header
    EXPECT_EQ(simatk_icon_info_pack(out, &under), 0u);
}

TEST(SimatkEmergencyCheck, SixCharactersBigEndianWithSearchMode1) {
    const Bytes digits = Cat({W(u"112"), {0, 0}, W(u"9"), {0, 0}});
    const Bytes wire = Cat({{0, 0x61, 6}, W(u"112"), Repeat(0, 6), {1}});
    EXPECT_EQ(Take(simatk_emerg_check_req_build(digits.data())), wire);
    const Bytes full = W(u"*31#12");
    EXPECT_EQ(Take(simatk_emerg_check_req_build(full.data())), Cat({{0, 0x61, 6}, full, {1}}));
}

// ---- Text, address and UCS-2 helpers ----

// A parsed SS string becomes the SS server's request with the id that
// passes call control by, carrying the caller's transaction and the
// parsed record field for field.
TEST(SimatkSsRequest, ParsedStringWithTheBypassIdAndTheTransaction) {
    SsRequest* parsed = nullptr;
    ASSERT_EQ(gsm_dial_string_parse("**21*0123#", &parsed), DIAL_STRING_SS);
    ASSERT_NE(parsed, nullptr);
    for (const std::uint8_t transaction : {std::uint8_t{0}, std::uint8_t{99}}) {
        std::uint8_t* m = simatk_ss_req_from_parsed(parsed, transaction);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m[0], transaction);
        EXPECT_EQ(m[1], SS_SAT_SERVICE_REQ);
        std::uint8_t read_transaction = 0xEE;
        SsRequest back{};
        EXPECT_TRUE(ss_msg_service_req_unpack(m, kmf_payload_available(m), &read_transaction, &back));
        EXPECT_EQ(read_transaction, transaction);
        EXPECT_EQ(back.operation, parsed->operation);
        EXPECT_EQ(back.ss_code, parsed->ss_code);
        EXPECT_EQ(0, std::memcmp(back.info, parsed->info, SS_INFO_SIZE));
        CM_KMFMes_Free(m);
    }
    EXPECT_EQ(simatk_ss_req_from_parsed(nullptr, 0), nullptr);
    os_block_dealloc(parsed);
}

TEST(SimatkText, SetAssignCopyAndFree) {
    SimatkText t, u;
    tlv_text_init(&t);
    tlv_text_init(&u);
    EXPECT_EQ(t.present, 0);
    EXPECT_EQ(t.text, nullptr);
    // At most n characters up to the first zero: the fourth is zero.
    const ucs2_char text[] = {'a', 'b', 'c', 0, 'd', 'e', 'f', 'g', 'h', 'i'};
    ASSERT_TRUE(tlv_text_set(&t, true, text, 10));
    EXPECT_EQ(t.present, 1);
    EXPECT_EQ(t.length, 3);
    EXPECT_EQ(t.text[3], 0);
    ASSERT_TRUE(tlv_text_set(&t, true, text + 4, 4));  // the old buffer is freed first
    EXPECT_EQ(t.length, 4);
    EXPECT_EQ(t.text[0], 'd');
    EXPECT_EQ(t.text[4], 0);
    ASSERT_TRUE(tlv_text_assign(&u, &t));
    EXPECT_NE(u.text, t.text);
    EXPECT_EQ(u.length, 4);
    EXPECT_EQ(std::memcmp(u.text, t.text, 5 * sizeof(ucs2_char)), 0);
    ucs2_char out[8] = {};
    EXPECT_EQ(tlv_text_copy_out(&u, out), out + 4);
    EXPECT_EQ(out[3], 'g');
    ASSERT_TRUE(tlv_text_set(&t, false, text, 10));
    EXPECT_EQ(t.present, 0);
    EXPECT_EQ(t.text, nullptr);
    EXPECT_EQ(tlv_text_copy_out(&t, out), out);  // nothing when not present
    ASSERT_TRUE(tlv_text_assign(&u, &t));
    EXPECT_EQ(u.present, 0);
    EXPECT_EQ(u.text, nullptr);
    // A present record without a buffer is caught.
    t.present = 1;
    t.length = 2;
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(tlv_text_copy_out(&t, out), out);
    EXPECT_EQ(host::assert_report_count(), before + 1);
    tlv_text_init(&t);
    tlv_text_free(&u);
}

TEST(SimatkText, Ucs2FromBigEndianStopsAfterTheFirstZero) {
    const Bytes be = {0x00, 0x41, 0x04, 0x10, 0x00, 0x00, 0x00, 0x42, 0x00, 0x43};
    ucs2_char out[6];
    std::memset(out, 0xEE, sizeof out);
    ucs2_from_be_bytes(out, be.data(), 5);
    EXPECT_EQ(out[0], 0x0041);
    EXPECT_EQ(out[1], 0x0410);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);  // filled, not read
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[5], 0xEEEE);  // beyond n
    const ucs2_char swapped[] = {0x4100, 0x1004, 0x4200};
    ucs2_from_be(out, swapped, 3);
    EXPECT_EQ(out[0], 0x0041);
    EXPECT_EQ(out[1], 0x0410);
    EXPECT_EQ(out[2], 0x0042);
}

TEST(SimatkText, AddressesToAndFromBigEndianUcs2) {
    text_code_table_set_for_test(nullptr);  // Latin-1
    SimatkDest d;
    SetDest(&d, 0x91, "+12*#p");
    ucs2_char out[8];
    ASSERT_EQ(tlv_addr_to_ucs2_be(&d, out), 6u);
    Bytes bytes(reinterpret_cast<std::uint8_t*>(out), reinterpret_cast<std::uint8_t*>(out) + 14);
    EXPECT_EQ(bytes, Cat({W(u"+12*#p"), {0, 0}}));

    // Back: the source turns to host order in place, the record takes the
    // count and the 8-bit characters with a terminator; TON/NPI stays.
    SimatkDest e;
    tlv_dest_clear(&e);
    e.ton_npi = 0x81;
    std::memset(e.chars, 0x55, 10);
    EXPECT_EQ(tlv_addr_from_ucs2_be(&e, out, 8), 6u);
    EXPECT_EQ(e.length, 6);
    EXPECT_EQ(e.ton_npi, 0x81);
    EXPECT_EQ(DestChars(e), "+12*#p");
    EXPECT_EQ(e.chars[6], 0);
    EXPECT_EQ(out[0], u'+');
    // At most n characters, and at most the record's 100.
    Bytes many = W(std::u16string(120, u'7'));
    std::vector<ucs2_char> text(121, 0);
    std::memcpy(text.data(), many.data(), many.size());
    EXPECT_EQ(tlv_addr_from_ucs2_be(&e, text.data(), 3), 3u);
    std::memcpy(text.data(), many.data(), many.size());
    EXPECT_EQ(tlv_addr_from_ucs2_be(&e, text.data(), 120), 100u);
    EXPECT_EQ(e.chars[99], '7');
    EXPECT_EQ(e.chars[100], 0);
    EXPECT_EQ(text[0], u'7');                                   // swapped in place
    EXPECT_EQ(std::memcmp(&text[100], many.data() + 200, 2), 0);  // the 101st left as it was
    tlv_dest_free(&e);

    SimatkBcc b;
    std::memset(&b, 0x5A, sizeof b);
    tlv_bcc_clear(&b);
    EXPECT_EQ(b.ccp1_length, 0);
    EXPECT_EQ(b.ccp2[14], 0);
    std::memset(&e, 0x5A, sizeof e);
    tlv_dest_clear(&e);
    EXPECT_EQ(e.chars[511], 0);
}

}  // namespace
