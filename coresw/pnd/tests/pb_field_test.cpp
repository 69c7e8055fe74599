// Fields: the definition table, every row to a sub-block (through a built
// and parsed message) and to an image and back, values and attributes,
// comparison, and received sub-blocks and images that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"

namespace pb_field_test {
namespace {

using namespace pb_records_test_support;
using Bytes = std::vector<std::uint8_t>;

class PbField : public BlockCheck {};

TEST_F(PbField, DefinitionTable) {
    const struct { std::uint8_t type, code, attrs; std::uint16_t max; std::uint8_t kind; std::uint16_t size; } kRows[] = {
        {7, 8, 0, 50, 5, 100},   {23, 9, 0, 50, 5, 100}, {11, 10, 2, 48, 5, 96},  {18, 11, 0, 4, 5, 8},
        {8, 11, 0, 60, 5, 120},  {9, 11, 0, 60, 5, 120}, {10, 11, 0, 60, 5, 120}, {44, 11, 0, 60, 5, 120},
        {12, 13, 0, 0, 3, 2},    {19, 14, 0, 8, 6, 8},   {25, 17, 0, 0, 2, 1},    {24, 12, 0, 0, 2, 1},
        {30, 12, 0, 0, 2, 1},    {55, 6, 0, 8, 6, 8},    {13, 16, 0, 0, 3, 2},    {4, 20, 0, 8, 6, 8},
        {26, 21, 0, 10, 6, 10},  {27, 22, 0, 131, 6, 131}, {28, 23, 0, 0, 1, 1},  {32, 24, 0, 3, 6, 3},
        {33, 12, 0, 0, 2, 1},    {34, 19, 1, 0, 4, 4},   {35, 13, 0, 0, 3, 2},    {36, 12, 0, 0, 2, 1},
        {37, 12, 0, 0, 2, 1},    {39, 6, 0, 3, 6, 3},    {49, 19, 0, 0, 4, 4},    {51, 6, 0, 8, 6, 8},
    };
    static_assert(std::size(kRows) == PB_FIELD_DEF_ROWS);
    for (int i = 0; i < PB_FIELD_DEF_ROWS; ++i) {
        const auto& want = kRows[i];
        const PbFieldDefRow& row = PbFieldDef[i];
        SCOPED_TRACE(::testing::Message() << "row " << i << " type " << int(want.type));
        EXPECT_EQ(row.type, want.type);
        EXPECT_EQ(row.code, want.code);
        EXPECT_EQ(row.attributes, want.attrs);
        EXPECT_EQ(row.maximum, want.max);
        EXPECT_EQ(pb_field_def_find(want.type), &row);
        EXPECT_EQ(pb_field_kind_get(want.type), want.kind);
        EXPECT_EQ(pb_field_code_get(want.type), want.code);
        EXPECT_EQ(pb_field_attr_count_get(want.type), want.attrs);
        EXPECT_EQ(pb_field_max_size_get(want.type), want.size);
    }
    EXPECT_EQ(PbFieldDef[PB_FIELD_DEF_ROWS].type, 0);
    for (std::uint8_t undefined : {0, 1, 40, 45, 255}) {
        EXPECT_FALSE(pb_field_type_is_defined(undefined));
        EXPECT_EQ(pb_field_kind_get(undefined), 25);
        EXPECT_EQ(pb_field_code_get(undefined), 25);
        EXPECT_EQ(pb_field_attr_count_get(undefined), 0);
        EXPECT_EQ(pb_field_max_size_get(undefined), 0);
    }
    EXPECT_TRUE(pb_field_same_text_class(PB_FT_EMAIL, PB_FT_URL));
    EXPECT_TRUE(pb_field_same_text_class(PB_FT_NOTE, PB_FT_POSTAL_ADDRESS));
    EXPECT_FALSE(pb_field_same_text_class(PB_FT_EMAIL, PB_FT_EMAIL));
    EXPECT_FALSE(pb_field_same_text_class(PB_FT_EMAIL, PB_FT_NAME));
    EXPECT_FALSE(pb_field_same_text_class(PB_FT_SHORT_TEXT, PB_FT_NOTE));
}

// A field of the row's type holding its widest value.
Field* Widest(const PbFieldDefRow& row) {
    const std::uint8_t kind = pb_field_kind_get(row.type);
    Field* f = nullptr;
    if (row.type == PB_FT_NUMBER) {
        std::u16string digits;
        for (int i = 0; i < row.maximum; ++i) digits.push_back(u"+1234567890*#pw"[i % 15]);
        f = Text(row.type, 3, digits);
    } else if (kind == PB_KIND_TEXT) {
        std::u16string text;
        for (int i = 0; i < row.maximum; ++i) text.push_back(static_cast<char16_t>(i % 3 ? u'a' + i % 26 : 0x05D0 + i));
        f = Text(row.type, 3, text);
    } else if (kind == PB_KIND_BYTES) {
        Bytes bytes(row.maximum);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
        f = pb_field_create(row.type, 3, ooc_ptr(bytes.data()), 0);
    } else {
        const std::uint32_t v = kind == PB_KIND_32BIT ? 0xDEADBEEF : kind == PB_KIND_16BIT ? 0xBEEF : 0xA5;
        f = pb_field_create(row.type, 3, v, 0);
    }
    ooc_send2(f, FIELD_ATTR_SET, 0x1F2, 1);
    return f;
}

void ExpectSameValue(const Field* a, const Field* b) {
    const std::uint8_t kind = pb_field_kind_get(a->type);
    ASSERT_EQ(a->type, b->type);
    if (kind == PB_KIND_TEXT) {
        EXPECT_EQ(S(pb_field_text(a)), S(pb_field_text(b)));
    } else if (kind == PB_KIND_BYTES) {
        ASSERT_NE(b->value, 0u);
        EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(a->value), reinterpret_cast<void*>(b->value),
                              pb_field_max_size_get(a->type)),
                  0);
    } else {
        EXPECT_EQ(a->value, b->value);
    }
}

// Where the value lies in the sub-block of a type (0: no sending form).
unsigned ValueAt(std::uint8_t type) {
    switch (type) {
    case 7: case 8: case 9: case 10: case 18: case 23: case 44: return 6;
    case 11: return 10;
    case 4: case 26: case 24: case 25: case 28: case 30: case 33: case 36: case 37: return 5;
    case 12: case 13: case 35: case 19: return 6;
    case 34: case 51: case 55: return 8;
    case 32: return 4;
    default: return 0;
    }
}

TEST_F(PbField, EveryRowToSubBlockAndImageAndBack) {
    for (int i = 0; i < PB_FIELD_DEF_ROWS; ++i) {
        const PbFieldDefRow& row = PbFieldDef[i];
        SCOPED_TRACE(::testing::Message() << "type " << int(row.type));
        Field* f = Widest(row);
        ASSERT_NE(f, nullptr);
        const std::uint8_t kind = pb_field_kind_get(row.type);

        // Sub-block: built into a message, parsed, read back.
        auto* sb = reinterpret_cast<kmf_sb_node*>(ooc_send0(f, FIELD_TO_SB));
        const unsigned at = ValueAt(row.type);
        if (at == 0) {
            EXPECT_EQ(sb, nullptr);
        } else {
            ASSERT_NE(sb, nullptr);
            kmf_msg_node* msg = kmf_msg_node_new(PB_FIELD_READ_RESP);
            kmf_sb_append(msg, sb);
            std::uint8_t* payload = nullptr;
            ASSERT_EQ(kmf_msg_build(msg, &payload), 1);
            const std::uint8_t* b = payload + 4;
            EXPECT_EQ(b[0], row.type);
            EXPECT_EQ(pb_get16(b + 2) % 4, 0);
            if (row.type != PB_FT_BYTES3_32) EXPECT_EQ(b[4], 3);
            if (kind == PB_KIND_TEXT) {
                const unsigned length_at = at - 1;
                EXPECT_EQ(b[length_at], row.maximum * 2 + 2);
                std::vector<ucs2_char> units(row.maximum + 1);
                std::memcpy(units.data(), b + at, units.size() * 2);
                EXPECT_EQ(S(units.data()), S(pb_field_text(f)));
                EXPECT_EQ(units.back(), 0);
            } else if (kind == PB_KIND_BYTES) {
                EXPECT_EQ(std::memcmp(b + at, reinterpret_cast<void*>(f->value), row.maximum), 0);
            } else {
                const std::uint8_t width = kind == PB_KIND_32BIT ? 4 : kind == PB_KIND_16BIT ? 2 : 1;
                std::uint32_t v = 0;
                std::memcpy(&v, b + at, width);
                EXPECT_EQ(v, f->value);
            }
            if (row.type == PB_FT_NUMBER) EXPECT_EQ(b[5], 0xF2);
            if (row.type == PB_FT_DWORD_34) EXPECT_EQ(pb_get16(b + 6), 0xF2);
            std::vector<std::uint8_t> exact(KMF_HEADER_SIZE + CM_KMFMes_GetLength(payload));
            std::memcpy(exact.data(), payload - KMF_HEADER_SIZE, exact.size());
            CM_KMFMes_Free(payload);
            kmf_msg_node_free(msg);
            kmf_msg_node* back = nullptr;
            ASSERT_EQ(kmf_msg_parse(exact.data() + KMF_HEADER_SIZE, &back), 1);
            ASSERT_NE(back->first, nullptr);
            auto* g = reinterpret_cast<Field*>(
                ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(back->first)));
            ASSERT_NE(g, nullptr);
            ExpectSameValue(f, g);
            EXPECT_EQ(g->id, row.type == PB_FT_BYTES3_32 ? 0 : 3);
            if (row.type == PB_FT_NUMBER || row.type == PB_FT_DWORD_34) EXPECT_EQ(g->attr[0], 0xF2);
            pb_field_delete(g);
            kmf_msg_node_free(back);
        }

        // Image and back.
        std::uint16_t total = 0;
        auto* image = reinterpret_cast<std::uint8_t*>(ooc_send1(f, FIELD_IMAGE_GET, ooc_ptr(&total)));
        ASSERT_NE(image, nullptr);
        const std::uint16_t L = pb_get16(image);
        EXPECT_EQ(total, L + 4);
        EXPECT_EQ(image[2], row.type);
        EXPECT_EQ(image[3], 3);
        if (row.type == PB_FT_NUMBER) EXPECT_EQ(L, 3 + 24);
        else if (kind == PB_KIND_TEXT) EXPECT_EQ(L, row.maximum * 2);
        else EXPECT_EQ(L, pb_field_max_size_get(row.type));
        const Bytes exact(image, image + total);
        os_block_dealloc(image);
        std::size_t used = 0;
        Field* h = pb_field_from_image(exact.data(), exact.size(), &used);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(used, total);
        ExpectSameValue(f, h);
        EXPECT_EQ(h->id, 3);
        if (row.type == PB_FT_NUMBER) EXPECT_EQ(h->attr[0], 0x1F2);
        pb_field_delete(h);
        pb_field_delete(f);
    }
}

TEST_F(PbField, NumberImageIsPackedDigits) {
    Field* f = Text(PB_FT_NUMBER, 9, u"+123");
    ooc_send2(f, FIELD_ATTR_SET, 2, 1);
    std::uint16_t total = 0;
    auto* image = reinterpret_cast<std::uint8_t*>(ooc_send1(f, FIELD_IMAGE_GET, ooc_ptr(&total)));
    ASSERT_EQ(total, 9);
    EXPECT_EQ(Bytes(image, image + total), (Bytes{0x05, 0x00, 0x0B, 9, 0x02, 0x00, 0x04, 0xF1, 0x23}));
    os_block_dealloc(image);
    pb_field_delete(f);
}

// A 60-character name: limited size 102, so image and sub-block carry 50.
TEST_F(PbField, LongNameIsCutToFifty) {
    const std::u16string sixty(60, u'n');
    Field* f = Text(PB_FT_NAME, 1, sixty);
    EXPECT_EQ(ooc_send1(f, FIELD_SIZE_GET, 1), 102u);
    EXPECT_EQ(ooc_send1(f, FIELD_SIZE_GET, 0), 122u);
    std::uint16_t total = 0;
    auto* image = reinterpret_cast<std::uint8_t*>(ooc_send1(f, FIELD_IMAGE_GET, ooc_ptr(&total)));
    EXPECT_EQ(pb_get16(image), 100);
    Field* back = pb_field_from_image(image, total);
    EXPECT_EQ(S(pb_field_text(back)), sixty.substr(0, 50));
    os_block_dealloc(image);
    auto* sb = reinterpret_cast<kmf_sb_node*>(ooc_send0(f, FIELD_TO_SB));
    EXPECT_EQ(kmf_sb_bytes(sb)[5], 102);
    EXPECT_EQ(kmf_sb_size_get(sb), 108);
    Field* g = reinterpret_cast<Field*>(ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(sb)));
    EXPECT_EQ(S(pb_field_text(g)), sixty.substr(0, 50));
    kmf_sb_free(sb);
    pb_field_delete(g);
    pb_field_delete(back);
    pb_field_delete(f);
}

TEST_F(PbField, ValuesAndSizes) {
    // Text with a length: n / 2 characters, the terminator included.
    const auto abc = U(u"abcdef");
    Field* t = pb_field_create(PB_FT_EMAIL, 1, ooc_ptr(abc.data()), 6);
    EXPECT_EQ(S(pb_field_text(t)), u"abc");
    EXPECT_EQ(ooc_send1(t, FIELD_SIZE_GET, 0), 8u);
    // A length past the source's terminator copies only up to it.
    ooc_send2(t, FIELD_VALUE_SET, ooc_ptr(abc.data()), 40);
    EXPECT_EQ(S(pb_field_text(t)), u"abcdef");
    // Its own value set again.
    ooc_send2(t, FIELD_VALUE_SET, t->value, 0);
    EXPECT_EQ(S(pb_field_text(t)), u"abcdef");
    // Value get with a shorter length, and without a buffer.
    std::uint8_t out[16] = {};
    std::uint16_t n = 4;
    EXPECT_EQ(ooc_send2(t, FIELD_VALUE_GET, ooc_ptr(out), ooc_ptr(&n)), t->value);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{'a', 0, 'b', 0, 0, 0}));
    n = 100;
    ooc_send2(t, FIELD_VALUE_GET, 0, ooc_ptr(&n));
    EXPECT_EQ(n, 0);
    // NULL and the all-ones words are stored as given; the 32-bit no-value
    // word becomes the all-ones word.
    ooc_send2(t, FIELD_VALUE_SET, PB_FIELD_NO_BLOCK, 0);
    EXPECT_EQ(t->value, PB_FIELD_NO_BLOCK);
    EXPECT_EQ(ooc_send1(t, FIELD_SIZE_GET, 1), 0u);
    ooc_send2(t, FIELD_VALUE_SET, PB_FIELD_NO_VALUE, 0);
    EXPECT_EQ(t->value, PB_FIELD_NO_BLOCK);
    ooc_send2(t, FIELD_VALUE_SET, 0, 0);
    EXPECT_EQ(t->value, 0u);
    pb_field_delete(t);

    // Numbers keep 32 bits; value get writes their width.
    Field* w = pb_field_create(PB_FT_WORD_35, 1, 0x12345678, 0);
    EXPECT_EQ(w->value, 0x12345678u);
    n = 0;
    std::memset(out, 0xEE, sizeof out);
    ooc_send2(w, FIELD_VALUE_GET, ooc_ptr(out), ooc_ptr(&n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x78, 0x56, 0xEE}));
    ooc_send2(w, FIELD_VALUE_SET, PB_FIELD_NO_BLOCK, 0);
    EXPECT_EQ(w->value, PB_FIELD_NO_VALUE);
    EXPECT_EQ(ooc_send1(w, FIELD_SIZE_GET, 0), 2u);
    pb_field_delete(w);

    // A type without a row keeps its word and has size 0.
    Field* u = pb_field_create(40, 1, 7, 0);
    EXPECT_EQ(u->value, 7u);
    EXPECT_EQ(ooc_send1(u, FIELD_SIZE_GET, 1), 0u);
    pb_field_delete(u);
}

TEST_F(PbField, KeysAttributesAndDuplicate) {
    Field* f = Text(PB_FT_NUMBER, 6, u"0401");
    EXPECT_EQ(ooc_send1(f, FIELD_KEY_GET, 1), 6u);
    EXPECT_EQ(ooc_send1(f, FIELD_KEY_GET, 2), PB_FT_NUMBER);
    EXPECT_EQ(ooc_send1(f, FIELD_KEY_GET, 3), 0u);
    EXPECT_EQ(f->attr[0], 0);
    EXPECT_EQ(ooc_send2(f, FIELD_ATTR_SET, 4, 0), 0u);  // 0 means 1
    EXPECT_EQ(ooc_send2(f, FIELD_ATTR_SET, 9, 3), 0u);
    EXPECT_EQ(ooc_send2(f, FIELD_ATTR_SET, 9, 4), 3u);
    EXPECT_EQ(ooc_send1(f, FIELD_ATTR_GET, 0), 4u);
    EXPECT_EQ(ooc_send1(f, FIELD_ATTR_GET, 3), 9u);
    EXPECT_EQ(ooc_send1(f, FIELD_ATTR_GET, 4), 0u);

    // Into a target of another type: its block is freed, text copied.
    Bytes ref(8, 0x11);
    Field* target = pb_field_create(PB_FT_RECORD_REF, 2, ooc_ptr(ref.data()), 0);
    EXPECT_EQ(ooc_send1(f, FIELD_DUPLICATE, ooc_ptr(target)), ooc_ptr(target));
    EXPECT_EQ(target->type, PB_FT_NUMBER);
    EXPECT_EQ(target->id, 6);
    EXPECT_EQ(S(pb_field_text(target)), u"0401");
    EXPECT_NE(target->value, f->value);
    EXPECT_EQ(target->attr[2], 9);
    auto* copy = reinterpret_cast<Field*>(ooc_send1(f, FIELD_DUPLICATE, 0));
    EXPECT_EQ(S(pb_field_text(copy)), u"0401");
    EXPECT_EQ(copy->attr[0], 4);
    EXPECT_EQ(ooc_send1(f, FIELD_DUPLICATE, ooc_ptr(f)), ooc_ptr(f));
    EXPECT_EQ(S(pb_field_text(f)), u"0401");

    // Attribute comparison: the other's against this one's.
    ooc_send2(copy, FIELD_ATTR_SET, 7, 2);
    ooc_send2(f, FIELD_ATTR_SET, 5, 2);
    EXPECT_EQ(ooc_send2(f, FIELD_ATTR_COMPARE, ooc_ptr(copy), 2), PB_FCMP_AFTER);
    EXPECT_EQ(ooc_send2(copy, FIELD_ATTR_COMPARE, ooc_ptr(f), 2), PB_FCMP_BEFORE);
    ooc_send2(copy, FIELD_ATTR_SET, PB_ATTR_UNSET, 2);
    EXPECT_EQ(ooc_send2(f, FIELD_ATTR_COMPARE, ooc_ptr(copy), 2), PB_FCMP_EQUAL);
    EXPECT_EQ(ooc_send0(f, FIELD_RESERVED), 0u);
    pb_field_delete(copy);
    pb_field_delete(target);
    pb_field_delete(f);
}

TEST_F(PbField, Compare) {
    RecordingManager manager{&RecordingManager_Class, nullptr, nullptr, 0, 0};
    Field* name = Text(PB_FT_NAME, 1, u"Ann");
    Field* name2 = Text(PB_FT_NAME_2, 2, u"Bo");
    Field* number = Text(PB_FT_NUMBER, 3, u"123");
    Field* email = Text(PB_FT_EMAIL, 4, u"a@b");
    Field* note = Text(PB_FT_NOTE, 5, u"x");

    // Name against number: not comparable unless mode 10.
    EXPECT_EQ(ooc_send(name, FIELD_COMPARE, ooc_ptr(number), ooc_ptr(&manager), 0), PB_FCMP_NONE);
    EXPECT_EQ(manager.calls, 0);
    EXPECT_EQ(ooc_send(name, FIELD_COMPARE, ooc_ptr(number), ooc_ptr(&manager), 10), 3u);
    EXPECT_EQ(S(manager.first), u"123");  // the other's text first
    EXPECT_EQ(S(manager.second), u"Ann");
    EXPECT_EQ(manager.kind, 4u);
    EXPECT_EQ(ooc_send(name, FIELD_COMPARE, ooc_ptr(number), 0, 10), PB_FCMP_NONE);
    // Kinds by value code; name and second name differ in code.
    EXPECT_EQ(ooc_send(name, FIELD_COMPARE, ooc_ptr(name2), ooc_ptr(&manager), 0), PB_FCMP_NONE);
    const struct { Field* a; Field* b; OocWord kind; } kKinds[] = {{name, name, 2}, {name2, name2, 2},
                                                                  {number, number, 3}, {email, note, 4}};
    for (const auto& k : kKinds) {
        EXPECT_EQ(ooc_send(k.a, FIELD_COMPARE, ooc_ptr(k.b), ooc_ptr(&manager), 0), 3u);
        EXPECT_EQ(manager.kind, k.kind);
    }
    EXPECT_EQ(ooc_send(email, FIELD_COMPARE, ooc_ptr(note), 0, 0), PB_FCMP_NONE);
    // Numbers in mode 5 by attribute 2.
    Field* other = Text(PB_FT_NUMBER, 6, u"999");
    ooc_send2(number, FIELD_ATTR_SET, 3, 2);
    ooc_send2(other, FIELD_ATTR_SET, 1, 2);
    EXPECT_EQ(ooc_send(number, FIELD_COMPARE, ooc_ptr(other), 0, 5), PB_FCMP_BEFORE);
    // A text field without a block reaches the manager as NULL.
    ooc_send2(note, FIELD_VALUE_SET, PB_FIELD_NO_BLOCK, 0);
    EXPECT_EQ(ooc_send(email, FIELD_COMPARE, ooc_ptr(note), ooc_ptr(&manager), 0), 3u);
    EXPECT_EQ(manager.first, nullptr);

    // Numeric kinds: unsigned, the no-value word matches.
    Field* a = pb_field_create(PB_FT_DWORD_34, 1, 0x80000000u, 0);
    Field* b = pb_field_create(PB_FT_DWORD_34, 2, 5, 0);
    EXPECT_EQ(ooc_send(a, FIELD_COMPARE, ooc_ptr(b), 0, 0), PB_FCMP_BEFORE);
    EXPECT_EQ(ooc_send(b, FIELD_COMPARE, ooc_ptr(a), 0, 0), PB_FCMP_AFTER);
    ooc_send2(b, FIELD_VALUE_SET, PB_FIELD_NO_VALUE, 0);
    EXPECT_EQ(ooc_send(a, FIELD_COMPARE, ooc_ptr(b), 0, 0), PB_FCMP_EQUAL);
    Field* c = pb_field_create(PB_FT_DWORD_49, 1, 5, 0);  // same code 19
    EXPECT_EQ(ooc_send(c, FIELD_COMPARE, ooc_ptr(a), 0, 0), PB_FCMP_AFTER);
    // Byte strings by their bytes.
    Bytes lo(8, 1), hi(8, 2);
    Field* x = pb_field_create(PB_FT_CALL_TIME, 1, ooc_ptr(lo.data()), 0);
    Field* y = pb_field_create(PB_FT_CALL_TIME, 2, ooc_ptr(hi.data()), 0);
    EXPECT_EQ(ooc_send(x, FIELD_COMPARE, ooc_ptr(y), 0, 0), PB_FCMP_AFTER);
    EXPECT_EQ(ooc_send(y, FIELD_COMPARE, ooc_ptr(x), 0, 0), PB_FCMP_BEFORE);
    ooc_send2(y, FIELD_VALUE_SET, ooc_ptr(lo.data()), 0);
    EXPECT_EQ(ooc_send(x, FIELD_COMPARE, ooc_ptr(y), 0, 0), PB_FCMP_EQUAL);
    for (Field* f : {name, name2, number, email, note, other, a, b, c, x, y}) pb_field_delete(f);
}

// A received sub-block in a message: each kind read from its place, the
// id of 32, 45 and 49 is 0, and 39 or an unknown id gives no value.
TEST_F(PbField, ReceivedSubBlocks) {
    auto from = [](const Bytes& sb) {
        Bytes payload = {1, PB_FIELD_READ_RESP, 0, 1};
        payload.insert(payload.end(), sb.begin(), sb.end());
        Bytes block(KMF_HEADER_SIZE + payload.size());
        std::memcpy(block.data() + KMF_HEADER_SIZE, payload.data(), payload.size());
        CM_KMFMes_SetLength(block.data() + KMF_HEADER_SIZE, static_cast<std::uint16_t>(payload.size()));
        kmf_msg_node* msg = nullptr;
        EXPECT_EQ(kmf_msg_parse(block.data() + KMF_HEADER_SIZE, &msg), 1);
        Field* f = msg && msg->first ? reinterpret_cast<Field*>(ooc_send1(const_cast<OocClass*>(&Field_Class),
                                                                         FIELD_FROM_SB, ooc_ptr(msg->first)))
                                     : nullptr;
        kmf_msg_node_free(msg);
        return f;
    };
    Field* g = from({30, 0, 8, 0, 7, 3, 9, 0});
    EXPECT_EQ(g->id, 7);
    EXPECT_EQ(g->value, 3u);
    EXPECT_EQ(g->attr[0], 9);
    pb_field_delete(g);
    g = from({49, 0, 12, 0, 4, 5, 0, 0, 0x34, 0x12, 0, 0});
    EXPECT_EQ(g->id, 0);
    EXPECT_EQ(g->attr[0], 0x1234);
    EXPECT_EQ(g->attr[1], 4);
    EXPECT_EQ(g->attr[2], 5);
    EXPECT_EQ(g->value, 0u);
    pb_field_delete(g);
    g = from({32, 0, 8, 0, 0xA, 0xB, 0xC, 0});
    EXPECT_EQ(g->id, 0);
    EXPECT_EQ(Bytes(reinterpret_cast<std::uint8_t*>(g->value), reinterpret_cast<std::uint8_t*>(g->value) + 3),
              (Bytes{0xA, 0xB, 0xC}));
    pb_field_delete(g);
    g = from({45, 0, 12, 0, 9, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(g->id, 0);
    pb_field_delete(g);
    g = from({39, 0, 8, 0, 9, 1, 2, 3});
    EXPECT_EQ(g->id, 9);
    EXPECT_EQ(g->value, 0u);
    pb_field_delete(g);
    g = from({40, 0, 8, 0, 2, 0x66, 0, 0});
    EXPECT_EQ(g->value, 0x66u);
    EXPECT_EQ(g->id, 2);
    pb_field_delete(g);
    // The picture does not travel: a received one has no value.
    g = from({27, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(g->type, PB_FT_GROUP_LOGO);
    EXPECT_EQ(g->value, 0u);
    pb_field_delete(g);

    // A name whose length byte claims far more than its node holds: at most
    // the 50 characters the node keeps are read.
    Bytes name = {7, 0, 108, 0, 1, 0xFE};
    for (int i = 0; i < 51; ++i) name.insert(name.end(), {'x', 0});
    g = from(name);
    EXPECT_EQ(S(pb_field_text(g)), std::u16string(50, u'x'));
    pb_field_delete(g);
    // A number likewise: at most 48 characters.
    Bytes number = {11, 0, 108, 0, 1, 2, 0, 0, 0, 0xFE};
    for (int i = 0; i < 49; ++i) number.insert(number.end(), {'5', 0});
    g = from(number);
    EXPECT_EQ(S(pb_field_text(g)), std::u16string(48, u'5'));
    EXPECT_EQ(g->attr[0], 2);
    pb_field_delete(g);
    // Length byte 0: up to the terminator.
    g = from({8, 0, 12, 0, 1, 0, 'h', 0, 'i', 0, 0, 0});
    EXPECT_EQ(S(pb_field_text(g)), u"hi");
    pb_field_delete(g);
}

// Images read from stored bytes: each check one step inside and outside.
TEST_F(PbField, ImagesThatDoNotFit) {
    const Bytes word = {2, 0, PB_FT_WORD_35, 1, 0x34, 0x12};
    Field* f = pb_field_from_image(word.data(), word.size());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->value, 0x1234u);
    pb_field_delete(f);
    EXPECT_EQ(pb_field_from_image(word.data(), word.size() - 1), nullptr);  // L past the bytes
    EXPECT_EQ(pb_field_from_image(word.data(), 3), nullptr);               // no whole header
    EXPECT_EQ(pb_field_from_image(nullptr, 10), nullptr);
    const Bytes short_word = {1, 0, PB_FT_WORD_35, 1, 0x34};
    EXPECT_EQ(pb_field_from_image(short_word.data(), short_word.size()), nullptr);
    // Number: 3 digits need 2 packed bytes.
    const Bytes digits = {5, 0, PB_FT_NUMBER, 1, 1, 0, 3, 0x12, 0x30};
    f = pb_field_from_image(digits.data(), digits.size());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(S(pb_field_text(f)), u"123");
    pb_field_delete(f);
    const Bytes too_many = {5, 0, PB_FT_NUMBER, 1, 1, 0, 5, 0x12, 0x30};
    EXPECT_EQ(pb_field_from_image(too_many.data(), too_many.size()), nullptr);
    const Bytes no_count = {2, 0, PB_FT_NUMBER, 1, 1, 0};
    EXPECT_EQ(pb_field_from_image(no_count.data(), no_count.size()), nullptr);
    // A digit count above 50 reads no more than 50 digits.
    Bytes many = {28, 0, PB_FT_NUMBER, 1, 0, 0, 200};
    many.insert(many.end(), 25, 0x99);
    f = pb_field_from_image(many.data(), many.size());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(S(pb_field_text(f)), std::u16string(50, u'9'));
    pb_field_delete(f);
    // Byte strings need their maximum.
    Bytes ref = {8, 0, PB_FT_RECORD_REF, 1, 1, 2, 3, 4, 5, 6, 7, 8};
    f = pb_field_from_image(ref.data(), ref.size());
    ASSERT_NE(f, nullptr);
    pb_field_delete(f);
    ref[0] = 7;
    EXPECT_EQ(pb_field_from_image(ref.data(), ref.size() - 1), nullptr);
    // Texts: L / 2 characters, at most 127.
    Bytes text = {5, 0, PB_FT_NOTE, 1, 'a', 0, 'b', 0, 'c'};
    f = pb_field_from_image(text.data(), text.size());
    EXPECT_EQ(S(pb_field_text(f)), u"ab");
    pb_field_delete(f);
    Bytes wide = {0, 1, PB_FT_NOTE, 1};
    wide.insert(wide.end(), 256, 'z');
    f = pb_field_from_image(wide.data(), wide.size());
    EXPECT_EQ(ucs2_strlen(pb_field_text(f)), 127u);
    pb_field_delete(f);
    // A type without a row: no value, the bytes skipped.
    const Bytes unknown = {3, 0, 40, 1, 9, 9, 9};
    std::size_t used = 0;
    f = pb_field_from_image(unknown.data(), unknown.size(), &used);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(used, 7u);
    EXPECT_EQ(f->value, 0u);
    pb_field_delete(f);
}

}  // namespace
}  // namespace pb_field_test
