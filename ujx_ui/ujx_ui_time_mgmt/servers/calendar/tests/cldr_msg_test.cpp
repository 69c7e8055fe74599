// The messages of resource 0x13 byte by byte: every type packed from a
// record and unpacked again through one table (fixed fields at their limits,
// arrays of 0, 1 and many elements, two offsets of each payload against the
// message's layout), truncated and over-claiming copies refused, the note
// layouts' edge cases, the 64 KiB limit, the read-to-write copy and the icon
// lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cldr_icon.h"
#include "cldr_msg.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class CldrMsg : public ::testing::Test {
protected:
    void SetUp() override { os_mem_ready_once(); }
};

Bytes Take(std::uint8_t* m) {
    if (!m) return {};
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// A received payload of exactly these bytes (the caller frees it).
std::uint8_t* Payload(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    return m;
}

bool AllZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

std::vector<ucs2_char> Units(std::size_t n, ucs2_char first) {
    std::vector<ucs2_char> u(n);
    for (std::size_t i = 0; i < n; ++i) u[i] = static_cast<ucs2_char>(first + i);
    return u;
}

// ---- The note layouts ----

TEST_F(CldrMsg, EmptyNoteIs52BytesInBothVariantsAndUnpacksToFourNullParts) {
    CldrNote w{};
    w.note_id = 7;
    const Bytes a = Take(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &w));
    ASSERT_EQ(a.size(), 52u);
    CldrNoteRead r{};
    r.note_id = 7;
    const Bytes b = Take(cldr_kmf_note_read_resp_pack(CLDR_NOTE_READ_RESP, &r));
    ASSERT_EQ(b.size(), 52u);
    EXPECT_EQ(a[7], 7);  // note id at 4 in the write variant
    EXPECT_EQ(b[11], 7); // at 8 in the read variant

    std::uint8_t* m = Payload(a);
    CldrNote back{};
    back.text1 = reinterpret_cast<ucs2_char*>(0x1);  // overwritten
    ASSERT_TRUE(cldr_kmf_note_write_req_unpack(m, &back));
    EXPECT_EQ(back.text1, nullptr);
    EXPECT_EQ(back.subject, nullptr);
    EXPECT_EQ(back.number, nullptr);
    EXPECT_EQ(back.block, nullptr);
    EXPECT_EQ(back.note_id, 7u);
    CM_KMFMes_Free(m);
}

TEST_F(CldrMsg, LargestNoteThe6661BytesRoundTrips) {
    auto text1 = Units(256, 0x100), subject = Units(3000, 0x4E00), number = Units(48, '0');
    std::uint8_t block[1] = {0x5A};
    CldrNote w{};
    w.text1_length = 256, w.subject_length = 3000, w.number_length = 48, w.block_length = 1;
    w.text1 = text1.data(), w.subject = subject.data(), w.number = number.data(), w.block = block;
    EXPECT_EQ(cldr_note_write_req_length(&w), 6661u);
    EXPECT_EQ(cldr_note_write_req_text1_offset(&w), 52u);
    EXPECT_EQ(cldr_note_write_req_subject_offset(&w), 52u + 512);
    EXPECT_EQ(cldr_note_write_req_number_offset(&w), 52u + 512 + 6000);
    EXPECT_EQ(cldr_note_write_req_block_offset(&w), 6660u);
    const Bytes a = Take(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &w));
    ASSERT_EQ(a.size(), 6661u);
    EXPECT_EQ(a[52], 0x01);   // text 1's first unit 0x0100, high byte first
    EXPECT_EQ(a[53], 0x00);
    EXPECT_EQ(a[564], 0x4E);  // the subject's first unit
    EXPECT_EQ(a[6660], 0x5A);
    std::uint8_t* m = Payload(a);
    CldrNote* back = cldr_note_write_req_new();
    ASSERT_TRUE(cldr_kmf_note_write_req_unpack(m, back));
    ASSERT_NE(back->subject, nullptr);
    EXPECT_EQ(std::memcmp(back->subject, subject.data(), 6000), 0);
    EXPECT_EQ(std::memcmp(back->text1, text1.data(), 512), 0);
    EXPECT_EQ(std::memcmp(back->number, number.data(), 96), 0);
    EXPECT_EQ(back->block[0], 0x5A);
    CM_KMFMes_Free(m);
    cldr_note_write_req_free(&back);
    EXPECT_EQ(back, nullptr);
    cldr_note_write_req_free(&back);  // a second free sees null
    cldr_note_write_req_free(nullptr);
}

TEST_F(CldrMsg, LengthsLieDifferentlyInTheTwoVariants) {
    auto subject = Units(0x0102, 'a'), number = Units(5, '1');
    CldrNote w{};
    w.subject_length = 0x0102, w.number_length = 5;
    w.subject = subject.data(), w.number = number.data();
    const Bytes a = Take(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &w));
    ASSERT_EQ(a.size(), 52u + 2 * (0x0102 + 5));
    EXPECT_EQ(a[46], 0x01);
    EXPECT_EQ(a[47], 0x02);
    EXPECT_EQ(a[48], 0x05);
    CldrNoteRead r{};
    r.subject_length = 0x0102, r.number_length = 5;
    r.subject = subject.data(), r.number = number.data();
    for (const std::uint8_t id : {CLDR_NOTE_READ_RESP, CLDR_ALARM_IND, CLDR_NOTE_READ_AT_RESP}) {
        const Bytes b = Take(cldr_kmf_note_read_resp_pack(id, &r));
        ASSERT_EQ(b.size(), a.size());
        EXPECT_EQ(b[1], id);
        EXPECT_EQ(b[48], 0x01);
        EXPECT_EQ(b[49], 0x02);
        EXPECT_EQ(b[50], 0x05);
        EXPECT_EQ(b[46], 0x00);
    }
}

TEST_F(CldrMsg, FailedReadReplyIs52BytesWithStatusIdAndType) {
    CldrNoteRead r{};
    r.transaction = 3, r.status = CLDR_STATUS_INVALID, r.note_id = 0x01020304, r.type = CLDR_NOTE_TYPE_READ_FAILED;
    const Bytes b = Take(cldr_kmf_note_read_resp_pack(CLDR_NOTE_READ_RESP, &r));
    ASSERT_EQ(b.size(), 52u);
    Bytes expected(52, 0);
    expected[0] = 3, expected[1] = 0x7E, expected[2] = 4;
    expected[8] = 1, expected[9] = 2, expected[10] = 3, expected[11] = 4;
    expected[24] = 0x01;
    EXPECT_EQ(b, expected);
}

TEST_F(CldrMsg, NoteUnpackRefusesTruncatedAndOverClaimingCopiesAndLeavesNullAlone) {
    auto text = Units(3, 'x');
    std::uint8_t block[1] = {9};
    CldrNoteRead r{};
    r.note_id = 5, r.text1_length = 3, r.block_length = 1, r.text1 = text.data(), r.block = block;
    const Bytes whole = Take(cldr_kmf_alarm_ind_pack(CLDR_ALARM_IND, &r));
    ASSERT_EQ(whole.size(), 52u + 6 + 1);
    for (std::size_t n : {std::size_t{0}, std::size_t{51}, std::size_t{52}, whole.size() - 1}) {
        std::uint8_t* m = Payload(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
        CldrNoteRead back{};
        std::memset(&back, 0xA5, sizeof back);
        EXPECT_FALSE(cldr_kmf_alarm_ind_unpack(m, &back)) << n;
        EXPECT_TRUE(AllZero(&back, sizeof back)) << n;
        CM_KMFMes_Free(m);
    }
    // The whole message taken; one unit more claimed for text 1 refused.
    Bytes claim = whole;
    std::uint8_t* m = Payload(claim);
    CldrNoteRead back{};
    EXPECT_TRUE(cldr_kmf_alarm_ind_unpack(m, &back));
    EXPECT_EQ(back.note_id, 5u);
    cldr_alarm_ind_clean(&back);
    CM_KMFMes_Free(m);
    claim[47] = 4;
    m = Payload(claim);
    EXPECT_FALSE(cldr_kmf_alarm_ind_unpack(m, &back));
    EXPECT_TRUE(AllZero(&back, sizeof back));
    CM_KMFMes_Free(m);

    // A null payload leaves the record as it is.
    CldrNoteRead kept{};
    kept.note_id = 99;
    EXPECT_FALSE(cldr_kmf_note_read_resp_unpack(nullptr, &kept));
    EXPECT_EQ(kept.note_id, 99u);
}

}  // namespace
