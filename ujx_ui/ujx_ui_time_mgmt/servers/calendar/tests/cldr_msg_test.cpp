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
#include "cldr_payload_util.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace {

using cldr_test::Bytes;
using cldr_test::Payload;
using cldr_test::Take;

// Records are packed into payload bytes, checked against fixed offsets, unpacked and packed again,
// and damaged copies must be refused with the record left zeroed. A few tests look at the note
// layouts, the size limit, the icon table and the memory functions by name. The sweep instead
// takes its rows from Cases and finds each type's functions through the catalogue by message id.
// Source records borrow their arrays from g_arrays or from locals and are not cleaned; records
// filled by an unpack own their parts and are.
class CldrMsg : public ::testing::Test {
protected:
    // Repeated ahead of each test, so a single test can also be run alone and still find the
    // memory blocks ready for its payloads.
    void SetUp() override { os_mem_ready_once(); }
};

// Looks at raw bytes, so padding and pointers count as well. A record passes just when it was
// cleared as a whole, not when its named fields were reset one by one.
bool AllZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// Consecutive values make a unit that is shifted, swapped or repeated visible in a comparison.
// Units(3, 'x') gives x, y, z.
std::vector<ucs2_char> Units(std::size_t n, ucs2_char first) {
    std::vector<ucs2_char> u(n);
    for (std::size_t i = 0; i < n; ++i) u[i] = static_cast<ucs2_char>(first + i);
    return u;
}

// ---- The note layouts ----

TEST_F(CldrMsg, EmptyNoteIs52BytesInBothVariantsAndUnpacksToFourNullParts) {
    // With all four lengths at 0 the message is its fixed part alone. The note id is the single
    // nonzero field and shows that the two variants place it differently.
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
    // An invalid pointer is planted to show that unpack neither follows nor keeps what the record
    // held before; a part of length 0 must come out as null.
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
    // The parts follow the fixed 52 bytes without gaps, in the order text 1, subject, number,
    // block: 52 + 512 + 6000 + 96 + 1 = 6661. A length field counts units, so each text part takes
    // twice its length in bytes.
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
    // Compared in memory order against the source arrays, so this also proves that units sent high
    // byte first were turned back into native ones.
    EXPECT_EQ(std::memcmp(back->subject, subject.data(), 6000), 0);
    EXPECT_EQ(std::memcmp(back->text1, text1.data(), 512), 0);
    EXPECT_EQ(std::memcmp(back->number, number.data(), 96), 0);
    EXPECT_EQ(back->block[0], 0x5A);
    CM_KMFMes_Free(m);
    // Frees the parts and the record and sets the caller's pointer to null, which is why it takes
    // the pointer's address.
    cldr_note_write_req_free(&back);
    EXPECT_EQ(back, nullptr);
    cldr_note_write_req_free(&back);  // a second free sees null
    cldr_note_write_req_free(nullptr);
}

TEST_F(CldrMsg, LengthsLieDifferentlyInTheTwoVariants) {
    // The length 0x0102 has two different bytes, so a swapped order or a neighbouring offset
    // cannot pass unnoticed. The whole message is 52 + 2 x 263 = 578 bytes.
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
    // Three message ids share the read layout, so the id has to come from the argument and not
    // from the record type.
    for (const std::uint8_t id : {CLDR_NOTE_READ_RESP, CLDR_ALARM_IND, CLDR_NOTE_READ_AT_RESP}) {
        const Bytes b = Take(cldr_kmf_note_read_resp_pack(id, &r));
        ASSERT_EQ(b.size(), a.size());
        EXPECT_EQ(b[1], id);
        EXPECT_EQ(b[48], 0x01);
        EXPECT_EQ(b[49], 0x02);
        EXPECT_EQ(b[50], 0x05);
        // Byte 46 is where the write variant keeps the subject length. In the read variant text
        // 1's length is stored there, and it is 0 in this record.
        EXPECT_EQ(b[46], 0x00);
    }
}

TEST_F(CldrMsg, FailedReadReplyIs52BytesWithStatusIdAndType) {
    // A failed read still sends the full fixed part. The failure is told by the status at 2 and by
    // the type 0x0100 at 24, while the id asked for is repeated at 8.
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
    // The lengths cover an empty payload, one byte less than the fixed part, the fixed part
    // without its claimed parts, and a copy lacking just the block's last byte.
    for (std::size_t n : {std::size_t{0}, std::size_t{51}, std::size_t{52}, whole.size() - 1}) {
        std::uint8_t* m = Payload(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
        CldrNoteRead back{};
        // Filled with a pattern so that zeros afterwards can come from the refusal alone. The
        // pattern also puts invalid pointers into the record, which unpack must not try to
        // release.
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
    // The same record is reused for the refused copy below, so its parts are released here first.
    cldr_alarm_ind_clean(&back);
    CM_KMFMes_Free(m);
    // Byte 47 is the low byte of text 1's length. Four units would need 52 + 8 + 1 = 61 bytes, and
    // the payload has 59.
    claim[47] = 4;
    m = Payload(claim);
    EXPECT_FALSE(cldr_kmf_alarm_ind_unpack(m, &back));
    EXPECT_TRUE(AllZero(&back, sizeof back));
    CM_KMFMes_Free(m);

    // A null payload leaves the record as it is.
    CldrNoteRead kept{};
    // This differs from a payload that is too short: with no payload at all the record is not
    // cleared, so the 99 has to survive.
    kept.note_id = 99;
    EXPECT_FALSE(cldr_kmf_note_read_resp_unpack(nullptr, &kept));
    EXPECT_EQ(kept.note_id, 99u);
}

// ---- Every type through one table ----

struct At {
    // Counted from the start of the payload, so 0 is the transaction and 1 the message id.
    std::uint32_t offset;
    Bytes bytes;
};

struct Case {
    const char* what;
    std::uint8_t id;
    std::uint32_t length;            // the payload's
    // The 0xFF filling also reaches counts and pointers. For a type with arrays the function
    // therefore has to set each count and each pointer, null for an empty array, or pack would
    // follow an invalid address.
    std::function<void(void*)> fill; // over a record whose every byte is 0xFF
    At first, second;                // from the message's layout
    std::uint32_t count_at;          // a length field's payload offset (variable types)
    // Zero marks a message of fixed length, for which the sweep skips the over-claiming copy.
    std::uint8_t count_width;
};

// Element arrays the records point at.
struct Arrays {
    // 300 elements cover the largest case, the block of 300 bytes. The text parts start at units
    // 0, 100 and 200, so they do not overlap at the lengths used here.
    ucs2_char units[300];
    std::uint8_t bytes[300];
    std::uint16_t items[300];
    std::uint32_t ids[300];
    Arrays() {
        for (unsigned i = 0; i < 300; ++i) {
            units[i] = static_cast<ucs2_char>(0x4E00 + i);
            // The cast wraps beyond 0xFF: element 299 is 0xB0 + 299 = 475, stored as 0xDB.
            bytes[i] = static_cast<std::uint8_t>(0xB0 + i);
            items[i] = static_cast<std::uint16_t>(0x0A00 + i);
            // Each id has the top bit set and differs from its neighbours in three bytes. Element
            // 1 is 0x80010203, which shows byte order and element order at once.
            ids[i] = 0x80000000u + 0x10203 * i;
        }
    }
};
// Records point into this one instance during the whole run, so a record filled by a case must
// never be cleaned or freed.
Arrays g_arrays;

// Hides the record type behind a void pointer so that cases of all types fit in one vector. The
// parameter is a plain function pointer, so the lambdas passed in cannot capture, and R has to be
// named at the call because it is not deduced from a lambda.
template <typename R>
std::function<void(void*)> Fill(void (*f)(R&)) {
    return [f](void* p) { f(*static_cast<R*>(p)); };
}

// Fixed fields at their limits (every byte 0xFF) but the few set apart.
template <typename R>
Case Fixed(const char* what, std::uint8_t id, std::uint32_t length, void (*f)(R&), At first, At second) {
    // The trailing zeros leave the count offset and width unused, which marks the case as fixed in
    // length.
    return {what, id, length, Fill<R>(f), std::move(first), std::move(second), 0, 0};
}
// Length is the total expected for the counts that the function sets. Count offset and width name
// the one length field the sweep raises by one.
template <typename R>
Case Variable(const char* what, std::uint8_t id, std::uint32_t length, void (*f)(R&), At first, At second,
              std::uint32_t count_at, std::uint8_t count_width) {
    return {what, id, length, Fill<R>(f), std::move(first), std::move(second), count_at, count_width};
}

// Stands for four bytes the fill function left alone, and so proves that they are copied from the
// record and not zeroed by pack.
const Bytes kFF4 = {0xFF, 0xFF, 0xFF, 0xFF};

// Empty parts get a null pointer because the record arrives full of 0xFF. The three text parts
// begin with 0x4E00, 0x4E64 and 0x4EC8, so the bytes in a payload tell which part they belong to.
void WriteParts(CldrNote& r, std::uint16_t l1, std::uint16_t l2, std::uint8_t l3, std::uint8_t b) {
    r.text1_length = l1, r.subject_length = l2, r.number_length = l3, r.block_length = b;
    r.text1 = l1 ? g_arrays.units : nullptr;
    r.subject = l2 ? g_arrays.units + 100 : nullptr;
    r.number = l3 ? g_arrays.units + 200 : nullptr;
    r.block = b ? g_arrays.bytes : nullptr;
    r.note_id = 0x12345678;
}
// Same parts as in the write variant. The reserved field at 44 is set to 0 as well, because the
// expected bytes of the empty case start there.
void ReadParts(CldrNoteRead& r, std::uint16_t l1, std::uint16_t l2, std::uint8_t l3, std::uint8_t b) {
    r.text1_length = l1, r.subject_length = l2, r.number_length = l3, r.block_length = b;
    r.text1 = l1 ? g_arrays.units : nullptr;
    r.subject = l2 ? g_arrays.units + 100 : nullptr;
    r.number = l3 ? g_arrays.units + 200 : nullptr;
    r.block = b ? g_arrays.bytes : nullptr;
    r.note_id = 0x12345678;
    r.reserved44 = 0;
}

// Where a type has arrays, it appears with none, with one and with many elements. Fields not
// mentioned by a case are 0xFF in the payload, which is why the empty 0x65 case ends its fixed
// part with 0xFF 0xFF.
std::vector<Case> Cases() {
    std::vector<Case> c;
    // The note layouts.
    c.push_back(Variable<CldrNote>("0x65 empty", 0x65, 52, [](CldrNote& r) { WriteParts(r, 0, 0, 0, 0); },
                                   {4, {0x12, 0x34, 0x56, 0x78}}, {44, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}}, 44, 2));
    // The second check starts at 54, right behind text 1's single unit: subject 0x4E64, number
    // 0x4EC8 and block byte 0xB0 follow each other without padding.
    c.push_back(Variable<CldrNote>("0x65 one of each", 0x65, 52 + 6 + 1, [](CldrNote& r) { WriteParts(r, 1, 1, 1, 1); },
                                   {44, {0, 1, 0, 1, 1, 1}}, {54, {0x4E, 0x64, 0x4E, 0xC8, 0xB0}}, 44, 2));
    // Text 1 fills 52 to 57, the subject 58 to 67, the number 68 to 71 and the block 72 to 75.
    // Offset 70 is thus the number's second unit, 0x4EC9, with the block directly behind it.
    c.push_back(Variable<CldrNote>("0x65 many", 0x65, 52 + 2 * (3 + 5 + 2) + 4,
                                   [](CldrNote& r) { WriteParts(r, 3, 5, 2, 4); }, {24, {0xFF, 0xFF, 0xFF, 0xFF}},
                                   {70, {0x4E, 0xC9, 0xB0, 0xB1, 0xB2, 0xB3}}, 46, 2));
    for (const std::uint8_t id : {std::uint8_t{0x7E}, std::uint8_t{0x97}, std::uint8_t{0xB4}}) {
        c.push_back(Variable<CldrNoteRead>("read variant empty", id, 52, [](CldrNoteRead& r) { ReadParts(r, 0, 0, 0, 0); },
                                           {8, {0x12, 0x34, 0x56, 0x78}}, {44, {0, 0, 0, 0, 0, 0, 0, 0}}, 46, 2));
        c.push_back(Variable<CldrNoteRead>("read variant one of each", id, 59,
                                           [](CldrNoteRead& r) { ReadParts(r, 1, 1, 1, 1); }, {46, {0, 1, 0, 1, 1, 1}},
                                           {52, {0x4E, 0x00, 0x4E, 0x64}}, 48, 2));
        // The raised count is the one-byte number length at 50 here, whereas the two cases above
        // raise text 1's and the subject's two-byte lengths.
        c.push_back(Variable<CldrNoteRead>("read variant many", id, 52 + 20 + 4,
                                           [](CldrNoteRead& r) { ReadParts(r, 3, 5, 2, 4); }, {2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                                           {46, {0, 3, 0, 5, 2, 4, 0x4E, 0x00}}, 50, 1));
    }
    // Byte block, id list, u16 list, two parallel lists.
    c.push_back(Variable<cldr_data_block_resp>("0x6B empty", 0x6B, 16,
        [](cldr_data_block_resp& r) { r.status = 1, r.block_length = 0, r.block = nullptr; }, {3, {1}}, {12, {0, 0, 0, 0}}, 12, 4));
    c.push_back(Variable<cldr_data_block_resp>("0x6B one", 0x6B, 17,
        [](cldr_data_block_resp& r) { r.status = 1, r.block_length = 1, r.block = g_arrays.bytes; }, {12, {0, 0, 0, 1}}, {16, {0xB0}}, 12, 4));
    // The length is a 32-bit field: 300 appears as 0, 0, 0x01, 0x2C, so a pack that wrote a single
    // byte would fail. The second check looks at the last block byte, at 315.
    c.push_back(Variable<cldr_data_block_resp>("0x6B many", 0x6B, 16 + 300,
        [](cldr_data_block_resp& r) { r.status = 1, r.block_length = 300, r.block = g_arrays.bytes; }, {12, {0, 0, 0x01, 0x2C}},
        {16 + 299, {static_cast<std::uint8_t>(0xB0 + 299)}}, 12, 4));
    c.push_back(Variable<cldr_note_ids_resp>("0x9F empty", 0x9F, 8,
        [](cldr_note_ids_resp& r) { r.count = 0, r.status = 6, r.total = 0x01020304, r.ids = nullptr; }, {2, {0, 6}}, {4, {1, 2, 3, 4}}, 2, 1));
    c.push_back(Variable<cldr_note_ids_resp>("0x9F one", 0x9F, 12,
        [](cldr_note_ids_resp& r) { r.count = 1, r.status = 7, r.ids = g_arrays.ids; }, {2, {1, 7}}, {8, {0x80, 0, 0, 0}}, 2, 1));
    // Ids take four bytes each from offset 8, so offset 12 is the second one and proves the
    // stride. Fifty of them give 8 + 200 bytes.
    c.push_back(Variable<cldr_note_ids_resp>("0x9F fifty", 0x9F, 8 + 200,
        [](cldr_note_ids_resp& r) { r.count = 50, r.status = 0, r.ids = g_arrays.ids; }, {2, {50, 0}},
        {12, {0x80, 0x01, 0x02, 0x03}}, 2, 1));
    c.push_back(Variable<cldr_note_list_resp>("0xA9 empty", 0xA9, 10,
        [](cldr_note_list_resp& r) { r.count = 0, r.listed = 0x0102, r.items = nullptr; }, {2, {1, 2, 0, 0}}, {6, kFF4}, 4, 2));
    c.push_back(Variable<cldr_note_list_resp>("0xA9 one", 0xA9, 12,
        [](cldr_note_list_resp& r) { r.count = 1, r.items = g_arrays.items; }, {4, {0, 1}}, {10, {0x0A, 0x00}}, 4, 2));
    // The last of 100 two-byte items lies at 10 + 2 x 99 = 208 and holds 0x0A00 + 99.
    c.push_back(Variable<cldr_note_list_resp>("0xA9 hundred", 0xA9, 210,
        [](cldr_note_list_resp& r) { r.count = 100, r.position = 0x0203, r.status = 0, r.items = g_arrays.items; },
        {4, {0, 100, 2, 3, 0}}, {208, {0x0A, 99}}, 4, 2));
    c.push_back(Variable<cldr_day_notes_resp>("0xB0 empty", 0xB0, 8,
        [](cldr_day_notes_resp& r) { r.count = 0, r.status = 4, r.types = nullptr, r.icons = nullptr; }, {2, {0, 0, 4}}, {5, {0xFF, 0xFF, 0xFF}}, 2, 2));
    c.push_back(Variable<cldr_day_notes_resp>("0xB0 one", 0xB0, 14,
        [](cldr_day_notes_resp& r) { r.count = 1, r.types = g_arrays.items, r.icons = g_arrays.ids; }, {8, {0x0A, 0}},
        {10, {0x80, 0, 0, 0}}, 2, 2));
    // The two lists are stored one after the other and not as pairs. Seven types take 8 to 21, so
    // 20 is the last type and the icons begin at 22, giving 8 + 14 + 28 bytes.
    c.push_back(Variable<cldr_day_notes_resp>("0xB0 seven", 0xB0, 8 + 42,
        [](cldr_day_notes_resp& r) { r.count = 7, r.status = 0, r.types = g_arrays.items, r.icons = g_arrays.ids; },
        {20, {0x0A, 6}}, {22, {0x80, 0, 0, 0, 0x80, 0x01, 0x02, 0x03}}, 2, 2));

    // Fixed messages of the notes.
    c.push_back(Fixed<cldr_note_write_resp>("0x66", 0x66, 12, [](cldr_note_write_resp& r) { r.status = 3, r.note_id = 0x0A0B0C0D; },
                                            {2, {3}}, {4, {0x0A, 0x0B, 0x0C, 0x0D, 0xFF}}));
    c.push_back(Fixed<cldr_note_delete_req>("0x6F", 0x6F, 12, [](cldr_note_delete_req& r) { r.note_id = 0x0A0B0C0D; },
                                            {4, {0x0A, 0x0B, 0x0C, 0x0D}}, {8, kFF4}));
    c.push_back(Fixed<cldr_note_delete_resp>("0x70", 0x70, 12, [](cldr_note_delete_resp& r) { r.status = 6, r.note_id = 0; },
                                             {2, {6}}, {4, {0, 0, 0, 0}}));
    // Month and day keep their 0xFF while the year is set, which shows that the three date fields
    // are packed independently.
    c.push_back(Fixed<cldr_note_read_req>("0x7D", 0x7D, 12, [](cldr_note_read_req& r) { r.note_id = 0x0A0B0C0D, r.year = 0x07D4; },
                                          {4, {0x0A, 0x0B, 0x0C, 0x0D}}, {8, {0x07, 0xD4, 0xFF, 0xFF}}));
    c.push_back(Fixed<cldr_note_id_req>("0x95", 0x95, 3, [](cldr_note_id_req& r) { r.category = 1; }, {1, {0x95}}, {2, {1}}));
    c.push_back(Fixed<cldr_note_id_resp>("0x96", 0x96, 12, [](cldr_note_id_resp& r) { r.status = 0, r.note_id = 0xFFFFFFEF; },
                                         {2, {0}}, {4, {0xFF, 0xFF, 0xFF, 0xEF}}));
    c.push_back(Fixed<cldr_note_check_req>("0x98", 0x98, 8, [](cldr_note_check_req& r) { r.reserved2 = 0, r.note_id = 0x01000002; },
                                           {2, {0, 0}}, {4, {1, 0, 0, 2}}));
    c.push_back(Fixed<cldr_note_check_resp>("0x99", 0x99, 8, [](cldr_note_check_resp& r) { r.status = 2, r.reserved4 = 0; },
                                            {2, {2}}, {4, {0, 0, 0, 0}}));
    c.push_back(Fixed<cldr_alarm_done_req>("0x9A", 0x9A, 8, [](cldr_alarm_done_req& r) { r.note_id = 0x01000002; },
                                           {0, {0xFF, 0x9A}}, {4, {1, 0, 0, 2}}));
    c.push_back(Fixed<cldr_alarm_done_resp>("0x9B", 0x9B, 8, [](cldr_alarm_done_resp& r) { r.status = 11, r.note_id = 0x01000002; },
                                            {2, {11}}, {4, {1, 0, 0, 2}}));
    // Browse and query.
    c.push_back(Fixed<cldr_data_block_req>("0x6A", 0x6A, 3, [](cldr_data_block_req& r) { r.selector = 0x5A; }, {1, {0x6A}}, {2, {0x5A}}));
    c.push_back(Fixed<cldr_date_find_req>("0x73", 0x73, 10, [](cldr_date_find_req& r) { r.year = 0x07D2, r.type_mask = 0x037F, r.reserved8 = 0; },
                                          {2, {0x07, 0xD2, 0xFF, 0xFF}}, {6, {0x03, 0x7F, 0}}));
    c.push_back(Fixed<cldr_date_find_resp>("0x74", 0x74, 10, [](cldr_date_find_resp& r) { r.month = 12, r.day = 31, r.types = 0x0204, r.status = 7; },
                                           {4, {12, 31}}, {6, {0x02, 0x04, 7}}));
    c.push_back(Fixed<cldr_old_notes_delete_req>("0x8F", 0x8F, 12, [](cldr_old_notes_delete_req& r) { r.type_mask = 0x000F, r.days = 30, r.category = 1; },
                                                 {2, {0, 0x0F, 0xFF, 0xFF}}, {8, {30, 1}}));
    c.push_back(Fixed<cldr_old_notes_delete_resp>("0x90", 0x90, 8, [](cldr_old_notes_delete_resp& r) { r.status = 5; },
                                                  {2, {5}}, {4, kFF4}));
    c.push_back(Fixed<cldr_note_ids_req>("0x9E", 0x9E, 12, [](cldr_note_ids_req& r) { r.note_id = 0x01020304, r.category = 0; },
                                         {4, {1, 2, 3, 4}}, {8, {0}}));
    c.push_back(Fixed<cldr_todo_next_req>("0xA0", 0xA0, 8, [](cldr_todo_next_req& r) { r.note_id = 0x01020304; },
                                          {2, {0xFF, 0xFF}}, {4, {1, 2, 3, 4}}));
    c.push_back(Fixed<cldr_todo_next_resp>("0xA1", 0xA1, 12, [](cldr_todo_next_resp& r) { r.status = 7, r.note_id = 0x01020304, r.reserved8 = 0; },
                                           {2, {7}}, {4, {1, 2, 3, 4, 0, 0, 0, 0}}));
    c.push_back(Fixed<cldr_notes_delete_all_req>("0xA6", 0xA6, 12, [](cldr_notes_delete_all_req& r) { r.type_mask = 0xFFFF, r.category = 2; },
                                                 {2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, {8, {2}}));
    c.push_back(Fixed<cldr_notes_delete_all_resp>("0xA7", 0xA7, 8, [](cldr_notes_delete_all_resp& r) { r.status = 9, r.reserved4 = 0; },
                                                  {2, {9}}, {4, {0, 0, 0, 0}}));
    // The last date is 31 December 2101 (0x0835). Category comes before order in this message, at
    // 16 and 17; 0xB3 further down has them the other way round.
    c.push_back(Fixed<cldr_note_list_req>("0xA8", 0xA8, 20,
        [](cldr_note_list_req& r) { r.last_year = 0x0835, r.last_month = 12, r.last_day = 31, r.note_id = 0x01020304, r.category = 0, r.order = 1; },
        {6, {0x08, 0x35, 12, 31}}, {12, {1, 2, 3, 4, 0, 1}}));
    c.push_back(Fixed<cldr_day_notes_req>("0xAF", 0xAF, 8, [](cldr_day_notes_req& r) { r.year = 0x07D3, r.month = 5, r.day = 17, r.category = 1; },
                                          {2, {0x07, 0xD3, 5, 17}}, {6, {1}}));
    c.push_back(Fixed<cldr_occurrence_time_req>("0xB1", 0xB1, 12,
        [](cldr_occurrence_time_req& r) { r.year = 0x07D3, r.note_id = 0x01020304, r.month = 5, r.day = 17; },
        {2, {0x07, 0xD3, 1, 2, 3, 4}}, {8, {5, 17}}));
    // An odd length of 7: status and the four time bytes follow each other from offset 2 with no
    // padding at the end.
    c.push_back(Fixed<cldr_occurrence_time_resp>("0xB2", 0xB2, 7,
        [](cldr_occurrence_time_resp& r) { r.status = 0, r.first_hour = 2, r.first_minute = 0, r.last_hour = 18, r.last_minute = 0; },
        {2, {0, 2, 0}}, {5, {18, 0}}));
    c.push_back(Fixed<cldr_note_read_at_req>("0xB3", 0xB3, 10,
        [](cldr_note_read_at_req& r) { r.position = 0x0102, r.year = 0x07D4, r.order = 1, r.category = 0; },
        {2, {1, 2, 0x07, 0xD4}}, {8, {1, 0}}));
    // Settings and control.
    c.push_back(Fixed<cldr_auto_delete_set_req>("0x83", 0x83, 3, [](cldr_auto_delete_set_req& r) { r.days = 255; }, {1, {0x83}}, {2, {255}}));
    c.push_back(Fixed<cldr_auto_delete_set_resp>("0x84", 0x84, 3, [](cldr_auto_delete_set_resp& r) { r.status = 6; }, {1, {0x84}}, {2, {6}}));
    // Just the two header bytes exist in this kind of message, so the transaction and the id are
    // all there is to check.
    c.push_back(Fixed<cldr_auto_delete_get_req>("0x85", 0x85, 2, [](cldr_auto_delete_get_req& r) { r.transaction = 9; }, {0, {9}}, {1, {0x85}}));
    c.push_back(Fixed<cldr_auto_delete_get_resp>("0x86", 0x86, 4, [](cldr_auto_delete_get_resp& r) { r.days = 30, r.status = 0; }, {1, {0x86}}, {2, {30, 0}}));
    c.push_back(Fixed<cldr_date_format_set_req>("0x87", 0x87, 3, [](cldr_date_format_set_req& r) { r.format = 0x31; }, {1, {0x87}}, {2, {0x31}}));
    c.push_back(Fixed<cldr_date_format_set_resp>("0x88", 0x88, 3, [](cldr_date_format_set_resp& r) { r.status = 4; }, {1, {0x88}}, {2, {4}}));
    c.push_back(Fixed<cldr_date_format_get_req>("0x89", 0x89, 2, [](cldr_date_format_get_req& r) { r.transaction = 0; }, {0, {0}}, {1, {0x89}}));
    c.push_back(Fixed<cldr_date_format_get_resp>("0x8A", 0x8A, 4, [](cldr_date_format_get_resp& r) { r.format = 3, r.status = 1; }, {1, {0x8A}}, {2, {3, 1}}));
    c.push_back(Fixed<cldr_week_start_set_req>("0x8B", 0x8B, 3, [](cldr_week_start_set_req& r) { r.week_start = 4; }, {1, {0x8B}}, {2, {4}}));
    c.push_back(Fixed<cldr_week_start_set_resp>("0x8C", 0x8C, 3, [](cldr_week_start_set_resp& r) { r.status = 4; }, {1, {0x8C}}, {2, {4}}));
    c.push_back(Fixed<cldr_week_start_get_req>("0x8D", 0x8D, 2, [](cldr_week_start_get_req& r) { r.transaction = 1; }, {0, {1}}, {1, {0x8D}}));
    c.push_back(Fixed<cldr_week_start_get_resp>("0x8E", 0x8E, 4, [](cldr_week_start_get_resp& r) { r.week_start = 2, r.status = 6; }, {1, {0x8E}}, {2, {2, 6}}));
    c.push_back(Fixed<cldr_date_format_ind>("0xAA", 0xAA, 3, [](cldr_date_format_ind& r) { r.transaction = 0, r.format = 0x12; }, {0, {0, 0xAA}}, {2, {0x12}}));
    c.push_back(Fixed<cldr_alarm_hold_req>("0xAB", 0xAB, 2, [](cldr_alarm_hold_req& r) { r.transaction = 0x80; }, {0, {0x80}}, {1, {0xAB}}));
    c.push_back(Fixed<cldr_alarm_hold_resp>("0xAC", 0xAC, 3, [](cldr_alarm_hold_resp& r) { r.status = 0; }, {1, {0xAC}}, {2, {0}}));
    c.push_back(Fixed<cldr_alarm_release_req>("0xAD", 0xAD, 2, [](cldr_alarm_release_req& r) { r.transaction = 0x7F; }, {0, {0x7F}}, {1, {0xAD}}));
    c.push_back(Fixed<cldr_alarm_release_resp>("0xAE", 0xAE, 2, [](cldr_alarm_release_resp& r) { r.transaction = 0xFF; }, {0, {0xFF}}, {1, {0xAE}}));
    return c;
}

// The range is asserted before the slice is built, since iterators past the end would be
// undefined. A failed ASSERT leaves this helper alone, and the calling test goes on.
void ExpectAt(const Bytes& payload, const At& at, const char* what) {
    ASSERT_LE(at.offset + at.bytes.size(), payload.size()) << what;
    EXPECT_EQ(Bytes(payload.begin() + at.offset, payload.begin() + at.offset + static_cast<long>(at.bytes.size())), at.bytes)
        << what << " at " << at.offset;
}

TEST_F(CldrMsg, EveryTypePacksAtItsOffsetsAndRoundTripsAndRefusesShortCopies) {
    // Raw buffers serve records of all types in turn, so they are aligned for the strictest member
    // and the record size is checked against them before use.
    alignas(16) std::uint8_t record[512], back[512];
    std::vector<bool> seen(256, false);
    for (const Case& k : Cases()) {
        SCOPED_TRACE(k.what);
        const CldrMessageType* type = cldr_message_type(k.id);
        ASSERT_NE(type, nullptr);
        ASSERT_LE(type->record_size, sizeof record);
        seen[k.id] = true;
        // The order matters: filling with 0xFF must come first, because the case then overwrites
        // the fields it cares about.
        std::memset(record, 0xFF, sizeof record);
        k.fill(record);
        EXPECT_EQ(type->length(record), k.length);
        const Bytes payload = Take(type->pack(k.id, record));
        ASSERT_EQ(payload.size(), k.length);
        EXPECT_EQ(payload[1], k.id) << "byte 1 from the id given";
        ExpectAt(payload, k.first, k.what);
        ExpectAt(payload, k.second, k.what);

        // Unpacked and packed again: the same bytes.
        std::uint8_t* m = Payload(payload);
        ASSERT_TRUE(type->unpack(m, back));
        CM_KMFMes_Free(m);
        // The payload has already been freed, so packing again also proves that the unpacked
        // record holds its own copies. Comparing payloads covers fields and parts without knowing
        // the type.
        EXPECT_EQ(Take(type->pack(k.id, back)), payload);
        // The unpacked record alone is cleaned. The source record points into g_arrays and owns
        // nothing.
        type->clean(back);
        EXPECT_TRUE(AllZero(back, type->record_size));

        // One byte short, and (variable types) one element more claimed.
        std::vector<Bytes> refused = {Bytes(payload.begin(), payload.end() - 1)};
        if (k.count_width) {
            Bytes claim = payload;
            // Raises the low byte of a count stored high byte first. The counts used here never
            // have 0xFF in that byte, so no carry is needed: 0x012C becomes 0x012D.
            ++claim[k.count_at + k.count_width - 1];
            refused.push_back(claim);
        }
        for (const Bytes& r : refused) {
            m = Payload(r);
            // Overwritten with a pattern before each refused copy, since the clean above or the
            // previous refusal left zeros that would prove nothing.
            std::memset(back, 0xA5, sizeof back);
            EXPECT_FALSE(type->unpack(m, back)) << r.size() << " bytes";
            EXPECT_TRUE(AllZero(back, type->record_size));
            CM_KMFMes_Free(m);
        }
    }
    // The table covers the whole catalogue.
    unsigned count = 0;
    const CldrMessageType* types = cldr_message_types(&count);
    EXPECT_EQ(count, 50u);
    for (unsigned i = 0; i < count; ++i) {
        // Ties the cases to the catalogue: a message type added there without a case here fails at
        // this line. The next check wants strictly rising ids, which also rules out duplicates.
        EXPECT_TRUE(seen[types[i].id]) << types[i].name;
        if (i) EXPECT_LT(types[i - 1].id, types[i].id);
        EXPECT_TRUE(types[i].id >= 0x65 && types[i].id <= 0xB4);
    }
    EXPECT_EQ(cldr_message_type(0x20), nullptr);
    EXPECT_EQ(cldr_message_type(0x25), nullptr) << "the low range is not here";
}

TEST_F(CldrMsg, SettingsAndControlMessagesHaveTheirSizes) {
    // The sizes are written out a second time, independent of the sweep, and compared with the
    // catalogue's own fixed length. A parts count of 0 says that no array follows.
    const struct {
        std::uint8_t id;
        std::uint32_t bytes;
    } sizes[] = {{0x83, 3}, {0x84, 3}, {0x85, 2}, {0x86, 4}, {0x87, 3}, {0x88, 3}, {0x89, 2}, {0x8A, 4}, {0x8B, 3},
                 {0x8C, 3}, {0x8D, 2}, {0x8E, 4}, {0xAA, 3}, {0xAB, 2}, {0xAC, 3}, {0xAD, 2}, {0xAE, 2}};
    for (const auto& s : sizes) {
        const CldrMessageType* type = cldr_message_type(s.id);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->fixed_length, s.bytes) << std::hex << int{s.id};
        EXPECT_EQ(type->parts, 0u);
    }
    // A 4-byte reply read from exactly 4 bytes, refused from 3.
    std::uint8_t* m = Payload({1, 0x8A, 0x31, 0});
    cldr_date_format_get_resp r{};
    ASSERT_TRUE(cldr_kmf_date_format_get_resp_unpack(m, &r));
    EXPECT_EQ(r.format, 0x31);
    EXPECT_EQ(r.status, 0);
    CM_KMFMes_Free(m);
    m = Payload({1, 0x8A, 0x31});
    EXPECT_FALSE(cldr_kmf_date_format_get_resp_unpack(m, &r));
    // The record held 0x31 from the accepted copy, so the 0 shows that the refusal cleared it.
    EXPECT_EQ(r.format, 0);
    CM_KMFMes_Free(m);
    EXPECT_EQ(cldr_kmf_date_format_get_resp_pack(0x8A, nullptr), nullptr);
}

TEST_F(CldrMsg, PackRefusesPayloadsAbove65535Bytes) {
    // A note: 52 + 2 x 32614 + 255 = 65535 packs, one unit more does not.
    CldrNote w{};
    // Lengths are set while the part pointers stay null, which pack accepts, so no large arrays
    // are needed to reach the limit.
    w.text1_length = 32614, w.block_length = 255;
    EXPECT_EQ(cldr_note_write_req_length(&w), 65535u);
    const Bytes at = Take(cldr_kmf_note_write_req_pack(0x65, &w));
    EXPECT_EQ(at.size(), 65535u);
    w.text1_length = 32615;
    // A text unit is two bytes, so the total jumps from 65535 to 65537. The length function still
    // reports the true value; it is pack that refuses.
    EXPECT_EQ(cldr_note_write_req_length(&w), 65537u);
    EXPECT_EQ(cldr_kmf_note_write_req_pack(0x65, &w), nullptr);
    CldrNoteRead r{};
    r.subject_length = 0xFFFF;
    EXPECT_EQ(cldr_kmf_note_read_resp_pack(0x7E, &r), nullptr);
    // A byte block: 16 + 65519 packs, 16 + 65520 does not.
    cldr_data_block_resp b{};
    b.block_length = 65519;
    EXPECT_EQ(Take(cldr_kmf_data_block_resp_pack(0x6B, &b)).size(), 65535u);
    b.block_length = 65520;
    EXPECT_EQ(cldr_kmf_data_block_resp_pack(0x6B, &b), nullptr);
    // Adding the 16 fixed bytes to this length in 32 bits would wrap around to 15 and look small,
    // so the limit has to hold before or without that addition.
    b.block_length = 0xFFFFFFFF;
    EXPECT_EQ(cldr_kmf_data_block_resp_pack(0x6B, &b), nullptr);
}

TEST_F(CldrMsg, ReadNoteToWriteRequestFieldByField) {
    EXPECT_EQ(cldr_note_read_to_write_req(nullptr), nullptr);
    auto text1 = Units(2, 'a'), subject = Units(3, 'b'), number = Units(4, '0');
    std::uint8_t block[1] = {1};
    // The fields get mostly different values, so a value copied into a neighbouring field would be
    // noticed. Status and the reserved field at 44 have no counterpart checked in the save
    // request.
    CldrNoteRead r{};
    r.transaction = 0x11, r.message = 0x7E, r.status = 0, r.category = 1, r.reserved4 = 0xA4A4A4A4, r.note_id = 0x0BADF00D;
    r.alarm_lead = 15, r.icon = 0x8000005D, r.alarm_option = 0xFFFFFFFF, r.type = 2;
    r.start_year = 2004, r.start_month = 2, r.start_day = 29, r.start_hour = 10, r.start_minute = 30;
    r.end_year = 2004, r.end_month = 3, r.end_day = 1, r.end_hour = 11, r.end_minute = 45;
    r.repeat = 168, r.birth_year = 0xFFFF, r.priority = 0x30, r.todo_state = 1, r.reserved44 = 0x4444;
    r.text1_length = 2, r.subject_length = 3, r.number_length = 4, r.block_length = 1;
    r.text1 = text1.data(), r.subject = subject.data(), r.number = number.data(), r.block = block;
    CldrNote* w = cldr_note_read_to_write_req(&r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->transaction, 0x11);
    // The message id becomes that of the save request and is not carried over as 0x7E.
    EXPECT_EQ(w->message, 0x65);
    EXPECT_EQ(w->category, 1);
    EXPECT_EQ(w->reserved3, 0);
    EXPECT_EQ(w->note_id, 0x0BADF00Du);
    EXPECT_EQ(w->reserved8, 0xA4A4A4A4u) << "the read note's u32 at 4";
    EXPECT_EQ(w->alarm_lead, 15u);
    EXPECT_EQ(w->icon, 0x8000005Du);
    EXPECT_EQ(w->alarm_option, 0xFFFFFFFFu);
    EXPECT_EQ(w->type, 2);
    EXPECT_EQ(w->start_year, 2004);
    EXPECT_EQ(w->start_month, 2);
    EXPECT_EQ(w->start_day, 29);
    EXPECT_EQ(w->start_hour, 10);
    EXPECT_EQ(w->start_minute, 30);
    EXPECT_EQ(w->end_year, 2004);
    EXPECT_EQ(w->end_month, 3);
    EXPECT_EQ(w->end_day, 1);
    EXPECT_EQ(w->end_hour, 11);
    EXPECT_EQ(w->end_minute, 45);
    EXPECT_EQ(w->repeat, 168);
    EXPECT_EQ(w->birth_year, 0xFFFF);
    EXPECT_EQ(w->priority, 0x30);
    EXPECT_EQ(w->todo_state, 1);
    EXPECT_EQ(w->text1_length, 2);
    EXPECT_EQ(w->subject_length, 3);
    EXPECT_EQ(w->number_length, 4);
    EXPECT_EQ(w->block_length, 1);
    EXPECT_EQ(w->reserved50, 0);
    ASSERT_TRUE(w->text1 && w->subject && w->number && w->block);
    EXPECT_NE(w->subject, r.subject) << "fresh copies";
    EXPECT_EQ(std::memcmp(w->text1, text1.data(), 4), 0);
    EXPECT_EQ(std::memcmp(w->subject, subject.data(), 6), 0);
    EXPECT_EQ(std::memcmp(w->number, number.data(), 8), 0);
    EXPECT_EQ(w->block[0], 1);
    // The copy packs as a save request of the same note.
    const Bytes saved = Take(cldr_kmf_note_write_req_pack(0x65, w));
    // Two, three and four units are 18 bytes, plus one block byte. Category at 2 and the id's
    // first byte at 4 confirm that the write variant's offsets are in use.
    ASSERT_EQ(saved.size(), 52u + 18 + 1);
    EXPECT_EQ(saved[2], 1);
    EXPECT_EQ(saved[4], 0x0B);
    // Releases the copies alone. The read note's parts are vectors and a local array, so that
    // record is left as it is.
    cldr_note_write_req_free(&w);

    // Lengths without the parts: the lengths copied, no blocks.
    CldrNoteRead bare{};
    bare.subject_length = 5;
    w = cldr_note_read_to_write_req(&bare);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->subject_length, 5);
    EXPECT_EQ(w->subject, nullptr);
    cldr_note_write_req_free(&w);
}

TEST_F(CldrMsg, IconTableAndItsLookup) {
    // The table is shared by the whole process and an earlier test may have built it. Freeing it
    // first makes sure that the lookup below is the one that builds it.
    srvcldr_icon_table_free();
    EXPECT_EQ(cldr_icon_table, nullptr);
    // 255 as a result means not found, but 255 as an icon is a valid input that maps to index 0.
    // Its neighbours 254 and 256, and the values just outside the known icons, must not be found.
    const struct {
        std::uint32_t icon;
        std::uint8_t index;
    } cases[] = {{0x8000005E, 0}, {0x8000005D, 1}, {0x8000005C, 2}, {0x8000005F, 3}, {0x80000084, 4}, {255, 0},
                 {254, 255},      {256, 255},      {0, 255},          {0x8000005B, 255}, {0x80000085, 255}, {0xFFFFFFFF, 255}};
    for (const auto& k : cases) EXPECT_EQ(cldr_icon_index_get(k.icon), k.index) << std::hex << k.icon;
    ASSERT_NE(cldr_icon_table, nullptr) << "built on first use";
    const CldrIconEntry expected[] = {
        {0x8000005E, "icon_indi_cale_appointment", 1645, 1611, 1, 1},
        {0x8000005D, "icon_indi_cale_call", 1643, 1580, 2, 2},
        {0x8000005C, "icon_indi_cale_birthday", 1642, 1578, 4, 3},
        {0x8000005F, "icon_indi_cale_reminder", 1644, 1583, 8, 4},
        {0x80000084, "IKX_LIST_REMINDER_NOTE", 245, 242, 0x200, 5},
    };
    for (unsigned i = 0; i < CLDR_MAX_ICON_ENTRY_IDX; ++i) {
        const CldrIconEntry& e = cldr_icon_table[i];
        EXPECT_EQ(e.icon, expected[i].icon);
        EXPECT_STREQ(e.name, expected[i].name);
        EXPECT_EQ(e.text_id, expected[i].text_id);
        EXPECT_EQ(e.text_id_alt, expected[i].text_id_alt);
        EXPECT_EQ(e.type, expected[i].type);
        EXPECT_EQ(e.order, expected[i].order);
    }
    // A second build has to keep the same table, or pointers that callers already hold would
    // dangle.
    CldrIconEntry* before = cldr_icon_table;
    srvcldr_icon_table_build();
    EXPECT_EQ(cldr_icon_table, before) << "built once";
}

TEST_F(CldrMsg, NewInitCleanAndFreeOfEveryKind) {
    cldr_note_ids_resp* r = cldr_note_ids_resp_new();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(AllZero(r, sizeof *r));
    r->count = 2;
    // Comes from the block allocator because clean hands it back there; eight bytes hold the two
    // ids that the count announces.
    r->ids = static_cast<std::uint32_t*>(os_block_alloc(8));
    cldr_note_ids_resp_clean(r);
    EXPECT_TRUE(AllZero(r, sizeof *r));
    r->status = 7;
    // Clean has already dropped the ids, so the record has no parts at this point and init has
    // just the status to reset.
    cldr_note_ids_resp_init(r);
    EXPECT_EQ(r->status, 0);
    r->ids = static_cast<std::uint32_t*>(os_block_alloc(8));
    cldr_note_ids_resp_free(&r);
    EXPECT_EQ(r, nullptr);
    // After the first free the pointer is null, so calling again is harmless; a null address is
    // accepted too, by free, init and clean alike.
    cldr_note_ids_resp_free(&r);
    cldr_note_ids_resp_free(nullptr);
    cldr_note_ids_resp_init(nullptr);
    cldr_note_ids_resp_clean(nullptr);
    // The three names work on the same record type, so a note made by the alarm indication's
    // function can be released by any of them, its subject included.
    for (auto* f : {cldr_alarm_ind_free, cldr_note_read_at_resp_free, cldr_note_read_resp_free}) {
        CldrNoteRead* n = cldr_alarm_ind_new();
        ASSERT_NE(n, nullptr);
        n->subject = static_cast<ucs2_char*>(os_block_alloc(4));
        f(&n);
        EXPECT_EQ(n, nullptr);
        f(&n);
    }
}

}  // namespace
