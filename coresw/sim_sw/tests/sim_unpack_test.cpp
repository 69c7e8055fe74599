// The SIM server's message unpacking and packing: the sub-block kinds in
// both directions, the walk's stopping rules, the message-specific
// converters, and the image and node operations.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_unpack_msg.h"

namespace sim_unpack_test {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

class SimUnpack : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
    void TearDown() override {
        for (std::uint8_t* i : images_) sim_msg_image_free(i);
        for (std::uint8_t* m : messages_) CM_KMFMes_Free(m);
    }
    std::uint8_t* Message(const Bytes& b) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        if (!b.empty()) std::memcpy(m, b.data(), b.size());
        messages_.push_back(m);
        return m;
    }
    std::uint8_t* Unpack(const Bytes& b) {
        std::uint8_t* img = nullptr;
        EXPECT_EQ(sim_msg_unpack(Message(b), &img), 1);
        if (img) images_.push_back(img);
        return img;
    }
    Bytes Pack(const std::uint8_t* img) {
        std::uint8_t* m = nullptr;
        EXPECT_EQ(sim_msg_pack(img, &m), 1);
        if (!m) return {};
        messages_.push_back(m);
        return Bytes(m, m + CM_KMFMes_GetLength(m));
    }
    std::vector<std::uint8_t*> images_;
    std::vector<std::uint8_t*> messages_;
};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A UCS-2 string big-endian with its terminator.
Bytes Be(const char* s) {
    Bytes out;
    for (; *s; ++s) out.insert(out.end(), {0, static_cast<std::uint8_t>(*s)});
    out.insert(out.end(), {0, 0});
    return out;
}
std::u16string HostString(const std::uint8_t* p) {
    std::u16string s;
    for (;; p += 2) {
        const std::uint16_t u = sim_get16(p);
        if (!u) return s;
        s.push_back(static_cast<char16_t>(u));
    }
}
Bytes Sb(std::uint16_t id, Bytes body) {
    const std::size_t len = body.size() + 4;
    return Cat({{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(len >> 8),
                 static_cast<std::uint8_t>(len)},
                body});
}

// Each kind: its wire sub-block, and a check of the host form.
struct KindCase {
    const char* name;
    Bytes wire;
    void (*check)(const std::uint8_t* node);
};

TEST_F(SimUnpack, EveryKindRoundTripsThroughTheGenericConverters) {
    const KindCase cases[] = {
        {"two strings", Sb(0xC8, Cat({{0x12, 0x34, 3, 2}, Be("ab"), Be("c"), Bytes(2, 0)})),
         [](const std::uint8_t* n) {
             EXPECT_EQ(sim_get16(n + 4), 0x1234);
             EXPECT_EQ(n[6], 3);
             EXPECT_EQ(n[7], 2);
             EXPECT_EQ(HostString(n + 8), u"ab");
             EXPECT_EQ(HostString(n + 110), u"c");
         }},
        {"one string", Sb(0xDD, Cat({{0x00, 0x07, 4, 0}, Be("xyz")})),
         [](const std::uint8_t* n) {
             EXPECT_EQ(sim_get16(n + 4), 7);
             EXPECT_EQ(HostString(n + 8), u"xyz");
         }},
        {"one 16-bit", Sb(0xC9, {0xAB, 0xCD, 0, 0}), [](const std::uint8_t* n) { EXPECT_EQ(sim_get16(n + 4), 0xABCD); }},
        {"two 16-bit", Sb(0xFE, {0x01, 0x02, 0x03, 0x04}),
         [](const std::uint8_t* n) {
             EXPECT_EQ(sim_get16(n + 4), 0x0102);
             EXPECT_EQ(sim_get16(n + 6), 0x0304);
         }},
        {"one 32-bit", Sb(0xF1, {0x11, 0x22, 0x33, 0x44}),
         [](const std::uint8_t* n) { EXPECT_EQ(sim_get32(n + 4), 0x11223344u); }},
        {"record of 24", Sb(0xD7, {1, 2, 3, 4, 5, 0, 0x0A, 0x0B, 0x0C, 0x0D, 6, 7, 8, 0, 0x0E, 0x0F, 0x10, 0x11, 9, 0}),
         [](const std::uint8_t* n) {
             EXPECT_EQ(n[8], 5);
             EXPECT_EQ(sim_get16(n + 10), 0x0A0B);
             EXPECT_EQ(sim_get16(n + 20), 0x1011);
             EXPECT_EQ(n[22], 9);
         }},
        {"eleven 16-bit", Sb(0xE2, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 0}),
         [](const std::uint8_t* n) {
             EXPECT_EQ(sim_get16(n + 4), 1);
             EXPECT_EQ(sim_get16(n + 24), 11);
         }},
        {"counted list", Sb(0xE4, {3, 0, 0, 1, 0, 2, 0x80, 3}),
         [](const std::uint8_t* n) {
             EXPECT_EQ(n[4], 3);
             EXPECT_EQ(sim_get16(n + 10), 0x8003);
         }},
        {"variable block", Sb(0x69, {9, 9, 0x12, 0x34, 1, 2, 3, 4}),
         [](const std::uint8_t* n) {
             EXPECT_EQ(sim_get16(n + 2), 12);  // the size became the wire length
             EXPECT_EQ(sim_get16(n + 6), 0x1234);
             EXPECT_EQ(n[8], 1);
         }},
        {"string with two bytes", Sb(0xB4, Cat({{7, 8, 0, 0}, Be("hi"), Bytes(2, 0)})),
         [](const std::uint8_t* n) {
             EXPECT_EQ(n[4], 7);
             EXPECT_EQ(n[5], 8);
             EXPECT_EQ(HostString(n + 8), u"hi");
         }},
        {"fixed raw", Sb(0x160, {1, 2, 3, 4, 5, 6, 7, 8}), [](const std::uint8_t* n) { EXPECT_EQ(n[11], 8); }},
        {"raw", Sb(0xCD, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
         [](const std::uint8_t* n) { EXPECT_EQ(n[19], 16); }},
        {"unknown id kept raw", Sb(0x4321, {0xAA, 0xBB, 0xCC, 0xDD}),
         [](const std::uint8_t* n) {
             EXPECT_EQ(sim_get16(n), 0x4321);
             EXPECT_EQ(n[7], 0xDD);
         }},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes wire = Cat({{5, 0xDC, 0, 0}, c.wire});
        std::uint8_t* img = Unpack(wire);
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(sim_msg_sb_count(img), 1);
        c.check(sim_sb_first(img));
        const Bytes packed = Pack(img);
        Bytes want = wire;
        want[3] = 1;  // the count byte was 0: the pack writes the count
        EXPECT_EQ(packed, want);
    }
}

TEST_F(SimUnpack, EmptySubBlockAreaAndCountByte) {
    // No sub-blocks: an empty chain, the fixed part alone, the count stays 0.
    std::uint8_t* img = Unpack({1, 0xDC, 2, 0});
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(sim_sb_first(img), nullptr);
    EXPECT_EQ(Pack(img), (Bytes{1, 0xDC, 2, 0}));
    // A count byte that holds a value already is left as it is.
    img = Unpack(Cat({{1, 0xDC, 2, 9}, Sb(0xC9, {0, 1, 0, 0})}));
    EXPECT_EQ(Pack(img)[3], 9);
    // The count of 0x69 lies at byte 7 of its 8-byte fixed part.
    img = Unpack(Cat({{1, 0x69, 2, 0, 0, 0, 0, 0}, Sb(0xC9, {0, 1, 0, 0}), Sb(0xCC, {0, 2, 0, 0})}));
    EXPECT_EQ(Pack(img)[7], 2);
}

TEST_F(SimUnpack, LengthsNotOfFourArePaddedAndFixedIdsStepByTheirLength) {
    // A raw sub-block of 6 bytes comes back as 8 with zero padding.
    std::uint8_t* img = Unpack(Cat({{1, 0xDC, 0, 0}, Sb(0xD5, {0x77, 0x88})}));
    EXPECT_EQ(Pack(img), Cat({{1, 0xDC, 0, 1}, {0x00, 0xD5, 0x00, 0x08, 0x77, 0x88, 0, 0}}));
    // 0x15E takes 16 bytes whatever its length field says (here 4): the
    // next sub-block is found 16 bytes on.
    const Bytes wire = Cat({{1, 0xDC, 0, 0}, {0x01, 0x5E, 0x00, 0x04}, Bytes(12, 0x55), Sb(0xC9, {0x12, 0x34, 0, 0})});
    img = Unpack(wire);
    ASSERT_EQ(sim_msg_sb_count(img), 2);
    EXPECT_EQ(sim_get16(sim_sb_first(img)), 0x15E);
    EXPECT_EQ(sim_sb_first(img)[15], 0x55);
    ASSERT_NE(sim_sb_find(img, 0xC9), nullptr);
    EXPECT_EQ(sim_get16(sim_sb_find(img, 0xC9) + 4), 0x1234);
    // Packed, 0x15E carries its own size (16) as the length.
    const Bytes packed = Pack(img);
    EXPECT_EQ(packed[6], 0x00);
    EXPECT_EQ(packed[7], 0x10);
}

TEST_F(SimUnpack, TwoStringsWithAnEmptyFirstString) {
    // The second string follows the first terminator on the wire and sits at
    // 110 in the host form.
    const Bytes wire = Cat({{1, 0xDC, 0, 0}, Sb(0xF5, Cat({{0, 0, 1, 3}, Be(""), Be("de"), Bytes(2, 0)}))});
    std::uint8_t* img = Unpack(wire);
    const std::uint8_t* n = sim_sb_first(img);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(HostString(n + 8), u"");
    EXPECT_EQ(HostString(n + 110), u"de");
    const Bytes packed = Pack(img);
    // Wire: header 4, value, lengths 1 and 3, "\0", "de\0".
    EXPECT_EQ(Bytes(packed.begin() + 4, packed.begin() + 20),
              (Bytes{0x00, 0xF5, 0x00, 0x10, 0, 0, 1, 3, 0, 0, 0, 'd', 0, 'e', 0, 0}));
}

TEST_F(SimUnpack, TheWalkStopsAtABadLengthAndKeepsWhatCameBefore) {
    struct Case {
        const char* name;
        Bytes tail;
        std::uint16_t nodes;
    } cases[] = {
        {"length 3", {0x00, 0xC9, 0x00, 0x03, 0, 0, 0, 0}, 1},
        {"length 4 is the smallest", {0x00, 0xF0, 0x00, 0x04}, 2},
        {"past the end by one", {0x00, 0xC9, 0x00, 0x09, 0, 0, 0, 0}, 1},
        {"exactly to the end", {0x00, 0xC9, 0x00, 0x08, 0, 0, 0, 0}, 2},
        {"three bytes left over", {0x00, 0xC9, 0x00}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t* img = Unpack(Cat({{1, 0xDC, 0, 0}, Sb(0xCC, {0, 1, 0, 0}), c.tail}));
        EXPECT_EQ(sim_msg_sb_count(img), c.nodes);
    }
}

TEST_F(SimUnpack, ShortPayloadsAreCopiedPlainly) {
    // Shorter than 3 bytes, or than the fixed part: a plain copy, no chain.
    for (const Bytes& b : {Bytes{7, 0xDC}, Bytes{7, 0xD7, 0, 0, 0}}) {
        std::uint8_t* img = Unpack(b);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(sim_msg_fixed_size(img), b.size());
        EXPECT_EQ(sim_sb_first(img), nullptr);
        EXPECT_EQ(Pack(img), b);
    }
}

TEST_F(SimUnpack, AFixedPartOfZeroIsAFailedAssertion) {
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(sim_msg_unpack_generic(Message({1, 0xDC, 0, 0}), 0), nullptr);
    EXPECT_EQ(host::assert_report_count(), before + 1);
}

TEST_F(SimUnpack, MessageSpecificConverters) {
    struct Case {
        const char* name;
        Bytes wire;
        Bytes host;    // the image's bytes
        Bytes packed;  // empty: the wire again
    } cases[] = {
        // Packed back as 4 + 2 x count bytes.
        {"0xD4 counted values", {1, 0xD4, 0, 2, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},
         {1, 0xD4, 0, 2, 0x34, 0x12, 0x78, 0x56, 0x9A, 0xBC}, {1, 0xD4, 0, 2, 0x12, 0x34, 0x56, 0x78}},
        {"0xDE every value from 8", {1, 0xDE, 0, 0, 1, 2, 3, 4, 0x00, 0x01, 0x02, 0x03},
         {1, 0xDE, 0, 0, 1, 2, 3, 4, 0x01, 0x00, 0x03, 0x02}, {}},
        {"0x15 type 0x12 swaps 32 bits", {1, 0x15, 0x12, 0, 1, 2, 3, 4}, {1, 0x15, 0x12, 0, 4, 3, 2, 1}, {}},
        {"0x15 type 0x11 does not", {1, 0x15, 0x11, 0, 1, 2, 3, 4}, {1, 0x15, 0x11, 0, 1, 2, 3, 4}, {}},
        {"0x15 under 8 bytes does not", {1, 0x15, 0x12, 0, 1, 2, 3}, {1, 0x15, 0x12, 0, 1, 2, 3}, {}},
        {"0x16 type 0x16", {1, 0x16, 0x16, 0, 1, 2, 3, 4}, {1, 0x16, 0x16, 0, 4, 3, 2, 1}, {}},
        {"0x17 type 0x13", {1, 0x17, 0x13, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0x12, 0x34, 9},
         {1, 0x17, 0x13, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12, 9}, {}},
        {"0x22 type 0x2C", {1, 0x22, 0x2C, 0, 0, 'z', 0, 0}, {1, 0x22, 0x2C, 0, 'z', 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t* img = Unpack(c.wire);
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(sim_msg_fixed_size(img), c.host.size());
        EXPECT_EQ(Bytes(img, img + c.host.size()), c.host);
        EXPECT_EQ(Pack(img), c.packed.empty() ? c.wire : c.packed);
    }
}

TEST_F(SimUnpack, TheStringOfMessage0xBCIsSwappedAtSeventyBytes) {
    Bytes wire(70, 0);
    wire[1] = 0xBC;
    wire[2] = 0x53;
    wire[36] = 0;
    wire[37] = 'Q';
    std::uint8_t* img = Unpack(wire);
    EXPECT_EQ(img[36], 'Q');
    EXPECT_EQ(img[37], 0);
    // The pack writes the unit count with the terminator into byte 32.
    Bytes want = wire;
    want[32] = 2;
    EXPECT_EQ(Pack(img), want);
    // One byte short: not swapped.
    wire.pop_back();
    img = Unpack(wire);
    EXPECT_EQ(img[36], 0);
    EXPECT_EQ(img[37], 'Q');
}

TEST_F(SimUnpack, KeyedTableAndImagesByMessageId) {
    std::uint8_t* img = nullptr;
    const Bytes wire = Cat({{3, 0x77, 0, 0, 0, 0, 0, 0}, Sb(0xC9, {0, 5, 0, 0})});
    EXPECT_EQ(sim_msg_unpack_keyed(Message(wire), &img, 0xEB), 1);
    ASSERT_NE(img, nullptr);
    images_.push_back(img);
    EXPECT_EQ(sim_msg_sb_count(img), 1);
    std::uint8_t* packed = nullptr;
    sim_msg_pack_keyed(img, &packed, 0xEB);
    ASSERT_NE(packed, nullptr);
    messages_.push_back(packed);
    EXPECT_EQ(packed[7], 1);
    // An unknown key copies plainly.
    std::uint8_t* plain = nullptr;
    sim_msg_unpack_keyed(Message(wire), &plain, 0x1234);
    images_.push_back(plain);
    EXPECT_EQ(sim_msg_fixed_size(plain), wire.size());
    // A new image takes its size from the row; rows without one give none.
    std::uint8_t* fresh = sim_msg_image_new(0xD7);
    images_.push_back(fresh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(sim_msg_fixed_size(fresh), 8);
    EXPECT_EQ(fresh[1], 0xD7);
    EXPECT_EQ(sim_msg_image_new(0xBC), nullptr);
    EXPECT_EQ(sim_msg_image_alloc(0), nullptr);
    EXPECT_EQ(sim_sb_alloc(0), nullptr);
}

TEST_F(SimUnpack, ChainOperations) {
    std::uint8_t* img = sim_msg_image_alloc(4);
    images_.push_back(img);
    img[1] = 0xDC;
    std::uint8_t* a = sim_sb_new_by_id(0xC9);
    std::uint8_t* b = sim_sb_new_by_id(0xCC);
    std::uint8_t* c = sim_sb_alloc(5);
    sim_put16(c, 0xF0);
    EXPECT_EQ(sim_get16(c + 2), 8);  // rounded up to 4
    EXPECT_EQ(sim_msg_header(c)->size, SIM_SB_INDEX_UNKNOWN);
    // A chain of a and b joined, then appended whole, then c.
    EXPECT_EQ(sim_sb_chain_join(nullptr, a), a);
    sim_sb_chain_join(a, b);
    sim_msg_append(img, a);
    sim_msg_append(img, c);
    EXPECT_EQ(sim_msg_append(nullptr, c), nullptr);
    EXPECT_EQ(sim_msg_sb_count(img), 3);
    EXPECT_EQ(sim_msg_sb_bytes(img), 8u + 8u + 8u);
    EXPECT_EQ(sim_msg_header(b)->linked, 1);
    // Unlinking the last node moves the image's last pointer back: the
    // next append goes after b.
    sim_sb_unlink(nullptr, c);
    EXPECT_EQ(sim_msg_header(c)->linked, 0);
    EXPECT_EQ(sim_msg_sb_count(img), 2);
    sim_msg_append(img, c);
    EXPECT_EQ(sim_sb_next(b), c);
    // Freeing a middle node keeps the rest.
    sim_sb_free(b);
    EXPECT_EQ(sim_sb_next(a), c);
    EXPECT_EQ(sim_sb_find(img, 0xCC), nullptr);
    EXPECT_EQ(sim_sb_find_id(img, 0xF0), c);
    // A joined chain in an image moves the image's last pointer along.
    std::uint8_t* d = sim_sb_new_by_id(0xDB);
    sim_sb_chain_join(a, d);
    std::uint8_t* e = sim_sb_new_by_id(0xE0);
    sim_msg_append(img, e);
    EXPECT_EQ(sim_msg_sb_count(img), 4);
    EXPECT_EQ(sim_sb_next(d), e);
    EXPECT_EQ(sim_msg_header(d)->linked, 1);
    // The packed message lists them in chain order.
    const Bytes packed = Pack(img);
    ASSERT_EQ(packed.size(), 4u + 4 * 8);
    EXPECT_EQ(packed[5], 0xC9);
    EXPECT_EQ(packed[13], 0xF0);
    EXPECT_EQ(packed[21], 0xDB);
    EXPECT_EQ(packed[29], 0xE0);
}

TEST_F(SimUnpack, UcsCopiesWithSwap) {
    const std::uint16_t src[] = {0x4100, 0x0042, 0};
    std::uint16_t dst[3] = {1, 1, 1};
    EXPECT_EQ(ucs2_copy_swapped(dst, src), 2);
    EXPECT_EQ(dst[0], 0x0041);
    EXPECT_EQ(dst[1], 0x4200);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(ucs2_copy_swapped_count(dst, src), 3);
}

// Structured payloads for the fuzz entry: a message id of the table and a
// run of sub-blocks of known and unknown ids with lengths near the edges.
TEST_F(SimUnpack, FuzzEntryOnStructuredPayloads) {
    std::mt19937 random(94);
    const std::uint16_t ids[] = {0xC8, 0xCA, 0xC9, 0xDC, 0xF1, 0xD7, 0xE2, 0xE4, 0x69, 0x7F, 0xB4,
                                 0x15E, 0x15F, 0x162, 0xCD, 0xD5, 0xF0, 0x1234};
    for (int i = 0; i < 3000; ++i) {
        Bytes in = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), 0,
                    static_cast<std::uint8_t>(random() % 4), 0, 0, 0, 0, 0};
        const int blocks = static_cast<int>(random() % 5);
        for (int k = 0; k < blocks; ++k) {
            const std::uint16_t id = ids[random() % (sizeof ids / sizeof ids[0])];
            const std::size_t len = random() % 3 == 0 ? random() % 8 : 4 + random() % 220;
            Bytes sb = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id),
                        static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)};
            for (std::size_t j = 4; j < len; ++j) sb.push_back(static_cast<std::uint8_t>(random() % 3 ? random() : 0));
            in.insert(in.end(), sb.begin(), sb.end());
        }
        if (random() % 4 == 0 && in.size() > 3) in.resize(random() % in.size());
        EXPECT_EQ(LLVMFuzzerTestOneInput(in.data(), in.size()), 0);
    }
}

}  // namespace

}  // namespace sim_unpack_test
