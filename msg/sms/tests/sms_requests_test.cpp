// The requests' bytes and the SMS parameter record with its sub-block 0x0B.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "menu_server.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_test_util.h"

namespace sms_requests_test {

namespace {

using smst::Bytes;
using smst::S;

// The payload of a built message, freed.
Bytes Take(std::uint8_t* m) {
    if (!m) return {};
    Bytes out(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return out;
}

Bytes Zeros(std::size_t n, std::initializer_list<std::pair<std::size_t, std::uint8_t>> set) {
    Bytes b(n, 0);
    for (auto [i, v] : set) b[i] = v;
    return b;
}

TEST(SmsRequests, MemoryAndServerRequestBytes) {
    EXPECT_EQ(Take(sms_mem_req22_build(2, 0x0102, true)), Zeros(8, {{1, 0x22}, {3, 2}, {4, 1}, {5, 2}, {6, 1}}));
    EXPECT_EQ(Take(sms_mem_req22_build(3, 7, false)), Zeros(8, {{1, 0x22}, {3, 3}, {5, 7}}));
    EXPECT_EQ(Take(sms_mem_req12_build(0)), Zeros(4, {{1, 0x12}}));
    EXPECT_EQ(Take(sms_mem_req12_build(6)), Zeros(4, {{1, 0x12}, {2, 6}}));
    EXPECT_EQ(Take(sms_mem_req0e_build(5, 0x1234)), Zeros(8, {{1, 0x0E}, {3, 5}, {4, 0x12}, {5, 0x34}}));
    EXPECT_EQ(Take(sms_mem_req20_build(2, 0x03)), Zeros(8, {{1, 0x20}, {3, 2}, {4, 3}}));
    EXPECT_EQ(Take(sms_mem_req24_build(4, 300, 0x05)), Zeros(8, {{1, 0x24}, {3, 4}, {4, 1}, {5, 44}, {6, 5}}));
    EXPECT_EQ(Take(sms_srv_req14_build(3)), Zeros(4, {{1, 0x14}, {2, 3}}));
    EXPECT_EQ(Take(sms_srv_req1a_build(0, 5)), Zeros(4, {{1, 0x1A}, {3, 5}}));
    EXPECT_EQ(Take(sms_srv_req1a_build(1, 0)), Zeros(4, {{1, 0x1A}, {2, 1}}));
}

TEST(SmsRequests, RenameSendsAtMostFortyCharacters) {
    std::u16string name;
    for (int i = 0; i < 45; ++i) name.push_back(static_cast<char16_t>(0x0410 + i));
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{39}, std::size_t{40}, std::size_t{41},
                               std::size_t{45}}) {
        const std::u16string given = name.substr(0, length);
        const Bytes m = Take(sms_mem_req28_build(3, 0x0203, smst::T(given)));
        ASSERT_EQ(m.size(), 92u);
        EXPECT_EQ(m[1], 0x28);
        EXPECT_EQ(m[2], 0);
        EXPECT_EQ(m[3], 3);
        EXPECT_EQ(m[4], 2);
        EXPECT_EQ(m[5], 3);
        const std::size_t sent = length < 40 ? length : 40;
        for (std::size_t i = 0; i < 40; ++i) {
            const unsigned expected = i < sent ? name[i] : 0;
            ASSERT_EQ(m[6 + 2 * i] << 8 | m[7 + 2 * i], expected) << length << " at " << i;
        }
        EXPECT_EQ(m[86], 0);
        EXPECT_EQ(m[87], 0);
    }
    EXPECT_EQ(Take(sms_mem_req28_build(2, 1, nullptr)), Zeros(92, {{1, 0x28}, {3, 2}, {5, 1}}));
}

TEST(SmsRequests, MenuAndToneMessages) {
    EXPECT_EQ(Take(sms_menu_item_show_build(0x0886, 1)), Zeros(8, {{1, 0x05}, {2, 0x08}, {3, 0x86}, {4, 1}}));
    EXPECT_EQ(Take(sms_menu_item_show_build(0x0102, 7)), Zeros(8, {{1, 0x05}, {2, 1}, {3, 2}, {4, 7}}));
    static const std::uint8_t action[20] = {};
    const Bytes attr = Take(sms_menu_item_attr_build(0x0A0B, 9, action));
    ASSERT_EQ(attr.size(), sizeof(MENU_ITEM_VALUE_REQ));
    ASSERT_GT(attr.size(), 16u);  // a pointer-sized value and the byte after it
    EXPECT_EQ(attr[1], 0x03);
    EXPECT_EQ(attr[2], 0x0A);
    EXPECT_EQ(attr[3], 0x0B);
    EXPECT_EQ(attr[4], 9);
    OocWord value = 0;
    std::memcpy(&value, attr.data() + 8, sizeof value);
    EXPECT_EQ(value, reinterpret_cast<OocWord>(action));
    EXPECT_EQ(attr[8 + sizeof(OocWord)], 1);
    EXPECT_EQ(Take(sms_menu_req0c_build(0x0102, 0x0304)), Zeros(8, {{1, 0x0C}, {2, 3}, {3, 4}, {4, 1}, {5, 2}}));
    const Bytes title = Take(sms_menu_req0d_build(0x0506, 0x11223344));
    ASSERT_EQ(title.size(), MENU_TITLE_REQ_SIZE);
    EXPECT_EQ(title[1], 0x0D);
    EXPECT_EQ(title[2], 5);
    EXPECT_EQ(title[3], 6);
    std::memcpy(&value, title.data() + 4, sizeof value);
    EXPECT_EQ(value, OocWord{0x11223344});
    const Bytes tone = Take(sms_tone_play_build(44, 3));
    ASSERT_GE(tone.size(), 10u);
    EXPECT_EQ(tone[1], 0x01);
    EXPECT_EQ(tone[2] << 8 | tone[3], 44);
    EXPECT_EQ(tone[4], 3);
    EXPECT_EQ(tone[8], 0xFF);
    EXPECT_EQ(tone[9], 0);
}

SmsParams Params(const std::u16string& destination, const std::u16string& centre, const std::u16string& name,
                 std::uint8_t indicators) {
    SmsParams p{};
    std::memcpy(p.destination, destination.c_str(), 2 * destination.size());
    std::memcpy(p.sc_address, centre.c_str(), 2 * centre.size());
    std::memcpy(p.name, name.c_str(), 2 * name.size());
    p.set_info = 2;
    p.indicators = indicators;
    p.pid = 0x32;
    p.dcs = 0x08;
    p.validity = 167;
    return p;
}

Bytes Build(const SmsParams& p) {
    std::uint8_t* b = nullptr;
    std::uint32_t length = 0;
    EXPECT_TRUE(sms_params_build(&b, &length, &p));
    Bytes out(b, b + length);
    sms_buf_free(b);
    return out;
}

// Parses from an exact-size block, so a read past the sub-block is seen.
SmsParams* Parse(const Bytes& b, std::size_t size) {
    auto* block = new std::uint8_t[size ? size : 1];
    if (size) std::memcpy(block, b.data(), size);
    SmsParams* p = sms_params_parse(block, static_cast<std::uint32_t>(size));
    delete[] block;
    return p;
}

TEST(SmsParamsRecord, BuildInItsOrderAndParseBack) {
    const SmsParams p = Params(u"+35840123", u"+358405202000", u"Work", 0);
    const Bytes b = Build(p);
    const Bytes expected = {
        0x0B, 48, 2, 0, 0x32, 0x08, 167, 3,
        0x82, 12, 2, 8, 7, 0x91, 0x53, 0x48, 0x50, 0x02, 0x02, 0x00,  // the service centre first
        0x82, 12, 1, 6, 8, 0x91, 0x53, 0x48, 0x10, 0x32, 0, 0,        // then the destination
        0x81, 16, 10, 0, 0, 'W', 0, 'o', 0, 'r', 0, 'k', 0, 0, 0, 0,  // then the name
    };
    EXPECT_EQ(b, expected);
    SmsParams* back = Parse(b, b.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(S(back->destination), u"+35840123");
    EXPECT_EQ(S(back->sc_address), u"+358405202000");
    EXPECT_EQ(S(back->name), u"Work");
    EXPECT_EQ(back->set_info, 2);
    EXPECT_EQ(back->indicators, 0);
    EXPECT_EQ(back->pid, 0x32);
    EXPECT_EQ(back->dcs, 0x08);
    EXPECT_EQ(back->validity, 167);
    EXPECT_EQ(back->reserved, 0);
    sms_buf_free(back);
}

TEST(SmsParamsRecord, NameAloneAndOneCharacterName) {
    const Bytes b = Build(Params(u"", u"", u"A", SMS_PARAMS_NO_DESTINATION));
    EXPECT_EQ(b, (Bytes{0x0B, 16, 2, 1, 0x32, 0x08, 167, 1, 0x81, 8, 4, 0, 0, 'A', 0, 0}));
    SmsParams* back = Parse(b, b.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(S(back->name), u"A");
    sms_buf_free(back);
    // A sixteen-character name, the longest the record holds.
    const std::u16string longest(16, u'n');
    const Bytes c = Build(Params(u"", u"", longest, SMS_PARAMS_NO_DESTINATION));
    EXPECT_EQ(c[10], 34);
    back = Parse(c, c.size());
    EXPECT_EQ(S(back->name), longest);
    sms_buf_free(back);
    // An empty destination without the indicator still goes, empty.
    const Bytes d = Build(Params(u"", u"", u"", 0));
    EXPECT_EQ(d, (Bytes{0x0B, 20, 2, 0, 0x32, 0x08, 167, 2, 0x82, 4, 1, 0, 0x81, 8, 2, 0, 0, 0, 0, 0}));
}

TEST(SmsParamsRecord, IndicatorsUnknownSubBlocksAndDamagedInput) {
    const Bytes name = {0x81, 8, 4, 0, 0, 'A', 0, 0};
    const Bytes dest = {0x82, 12, 1, 6, 8, 0x91, 0x53, 0x48, 0x10, 0x32, 0, 0};
    const Bytes centre = {0x82, 12, 2, 8, 7, 0x91, 0x53, 0x48, 0x50, 0x02, 0x02, 0x00};
    const Bytes unknown = {0x99, 8, 1, 2, 3, 4, 5, 6};
    auto Block = [](std::uint8_t indicators, std::uint8_t count, std::initializer_list<Bytes> nested) {
        Bytes b = {0x0B, 0, 7, indicators, 0, 0, 0, count};
        for (const Bytes& n : nested) b.insert(b.end(), n.begin(), n.end());
        b[1] = static_cast<std::uint8_t>(b.size());
        return b;
    };
    struct Row {
        Bytes block;
        std::size_t size;
        bool parsed;
        std::u16string destination, centre, name;
    };
    const Bytes both = Block(0, 4, {unknown, dest, centre, name});
    Bytes cut_name = Block(0, 2, {dest, name});
    cut_name[8 + 12 + 1] = 12;  // the name says it runs past the sub-block
    Bytes long_name = Block(0, 1, {{0x81, 40, 36, 0}});
    long_name.resize(8 + 40, 0x41);
    long_name[1] = static_cast<std::uint8_t>(long_name.size());
    const Row rows[] = {
        {both, both.size(), true, u"+35840123", u"+358405202000", u"A"},
        {Block(SMS_PARAMS_NO_DESTINATION, 2, {dest, name}), 0, true, u"", u"", u"A"},  // the indicator wins
        {Block(SMS_PARAMS_NO_CENTRE, 1, {centre}), 0, true, u"", u"", u""},
        {Block(0, 9, {name}), 0, true, u"", u"", u"A"},                   // fewer nested than counted
        {cut_name, 0, true, u"+35840123", u"", u""},                      // the walk ends at the damaged one
        {Block(0, 2, {{0x81, 0, 4, 0}, name}), 0, true, u"", u"", u""},  // a zero length ends it too
        {Block(0, 1, {{0x81, 8, 4, 1, 0, 'A', 0, 0}}), 0, true, u"", u"", u""},  // byte 3 not 0: no name
        {long_name, 0, true, u"", u"", std::u16string(16, u'\u4141')},   // cut to the record's 16
        {Block(0, 1, {name}), 15, false, u"", u"", u""},                  // one byte short
        {Bytes{0x0C, 8, 0, 0, 0, 0, 0, 0}, 0, false, u"", u"", u""},      // not 0x0B
        {Bytes{0x0B, 4, 0, 0}, 0, false, u"", u"", u""},
        {Bytes{0x0B}, 0, false, u"", u"", u""},
    };
    for (const Row& r : rows) {
        SmsParams* p = Parse(r.block, r.size ? r.size : r.block.size());
        EXPECT_EQ(p != nullptr, r.parsed) << ::testing::PrintToString(r.block);
        if (!p) continue;
        EXPECT_EQ(S(p->destination), r.destination) << ::testing::PrintToString(r.block);
        EXPECT_EQ(S(p->sc_address), r.centre) << ::testing::PrintToString(r.block);
        EXPECT_EQ(S(p->name), r.name) << ::testing::PrintToString(r.block);
        EXPECT_EQ(p->set_info, 7);
        sms_buf_free(p);
    }
    EXPECT_EQ(sms_params_parse(nullptr, 10), nullptr);
}

TEST(SmsParamsRecord, SwapCopyBothWays) {
    const std::uint8_t be[] = {0x04, 0x16, 0x00, 0x41};
    ucs2_char host[2];
    sms_ucs2_swap_copy(host, be, 2);
    EXPECT_EQ(host[0], 0x0416);
    EXPECT_EQ(host[1], 0x0041);
    std::uint8_t back[4];
    sms_ucs2_swap_copy(back, host, 2);
    EXPECT_EQ(Bytes(back, back + 4), Bytes(be, be + 4));
}

}  // namespace

}  // namespace sms_requests_test
