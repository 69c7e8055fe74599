// Records: construction, field ids, finding, walking, adding and removing,
// promoting, copying, the field list, and record images at their limits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pb_protocol.h"
#include "pb_records_test_support.h"

namespace pb_record_test {
namespace {

using namespace pb_records_test_support;
using Bytes = std::vector<std::uint8_t>;

class PbRecord : public BlockCheck {
protected:
    void TearDown() override {
        pb_record_delete(r_);
        BlockCheck::TearDown();
    }
    Record* Fresh(std::uint8_t capacity = PB_RECORD_SLOTS) {
        r_ = pb_record_new(capacity, PB_MEM_PHONE);
        return r_;
    }
    OocWord Add(Field* f, bool dup = false, bool keep = false) {
        return ooc_send(r_, RECORD_FIELD_ADD, ooc_ptr(f), dup, keep);
    }
    Field* Find(std::uint8_t type, std::uint8_t id, std::uint8_t* slot = nullptr) {
        return reinterpret_cast<Field*>(ooc_send(r_, RECORD_FIELD_FIND, type, id, ooc_ptr(slot)));
    }
    Field* Ev(std::uint16_t ev, OocWord a = 0) { return reinterpret_cast<Field*>(ooc_send1(r_, ev, a)); }
    Record* r_ = nullptr;
};

TEST_F(PbRecord, EmptyRecord) {
    Fresh();
    EXPECT_EQ(r_->cls, &Record_Class);
    EXPECT_EQ(r_->capacity, 15);
    EXPECT_EQ(r_->memory, PB_MEM_PHONE);
    EXPECT_EQ(ooc_send0(r_, RECORD_LOCATION_GET), 0u);
    EXPECT_EQ(r_->key, 0u);
    EXPECT_EQ(Ev(RECORD_FIELD_FIRST), nullptr);
    EXPECT_EQ(Ev(RECORD_FIELD_NEXT), nullptr);
    EXPECT_EQ(Ev(RECORD_FIELD_DEFAULT_GET, PB_FT_NAME), nullptr);
    EXPECT_EQ(ooc_send0(r_, RECORD_FIELDS_GET), 0u);
    EXPECT_EQ(ooc_send0(r_, RECORD_FIELD_LIST_SB), 0u);
    EXPECT_EQ(ooc_send0(r_, RECORD_SIZE_CALC), 0u);
    EXPECT_EQ(ooc_send0(r_, RECORD_FIELD_COUNT_GET), 0u);
    EXPECT_EQ(ooc_send0(r_, RECORD_RESERVED), 0u);
    std::uint8_t image[PB_RECORD_IMAGE_MAX];
    std::uint16_t length = 0;
    ASSERT_EQ(pb_record_image_build(r_, image, &length), 1);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(image[0], 0);
    Record* back = pb_record_new(15, PB_MEM_PHONE);
    EXPECT_EQ(pb_record_image_read(image, length, back), 1);
    EXPECT_EQ(back->count, 0);
    pb_record_delete(back);
    // More than 15 slots asked for: 15.
    Record* big = pb_record_new(40, 1);
    EXPECT_EQ(big->capacity, 15);
    pb_record_delete(big);
}

TEST_F(PbRecord, FieldIds) {
    Fresh();
    // (0, 0) matches only a field of id 0.
    ASSERT_EQ(Add(Text(PB_FT_NAME, 1, u"a")), 1u);
    EXPECT_EQ(Find(0, 0), nullptr);
    // Id 200 without keep-id: the smallest free id.
    Field* f200 = Text(PB_FT_NUMBER, 200, u"1");
    ASSERT_EQ(Add(f200), 1u);
    EXPECT_EQ(f200->id, 2);
    // An id in use, of any type, is refused and stays the caller's.
    Field* dup = Text(PB_FT_EMAIL, 2, u"x@y");
    EXPECT_EQ(Add(dup), 0u);
    EXPECT_EQ(r_->count, 2);
    pb_field_delete(dup);
    // Keep-id keeps 0 and 128 while no other field has them.
    Field* zero = Text(PB_FT_NOTE, 0, u"n");
    ASSERT_EQ(Add(zero, false, true), 1u);
    EXPECT_EQ(zero->id, 0);
    std::uint8_t slot = 9;
    EXPECT_EQ(Find(0, 0, &slot), zero);
    EXPECT_EQ(slot, 2);
    Field* f128 = Text(PB_FT_NOTE, 128, u"m");
    ASSERT_EQ(Add(f128, false, true), 1u);
    EXPECT_EQ(f128->id, 128);
    Field* again128 = Text(PB_FT_URL, 128, u"u");
    EXPECT_EQ(Add(again128, false, true), 0u);
    // Without keep-id 128 is renumbered.
    ASSERT_EQ(Add(again128), 1u);
    EXPECT_EQ(again128->id, 1 + 2);
    // The same field twice is refused.
    EXPECT_EQ(Add(zero, false, false), 0u);
    // RECORD_FIELD_ID_NEW over {1, 2, 4} and {1, 2, 3}.
    Record* ids = pb_record_new(15, 5);
    for (std::uint8_t id : {1, 2, 4}) ooc_send(ids, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NOTE, id, u"t")), 0, 0);
    EXPECT_EQ(ooc_send1(ids, RECORD_FIELD_ID_NEW, 0), 3u);
    EXPECT_EQ(ooc_send1(ids, RECORD_FIELD_ID_NEW, 2), 3u);
    ooc_send(ids, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NOTE, 3, u"t")), 0, 0);
    EXPECT_EQ(ooc_send1(ids, RECORD_FIELD_ID_NEW, 0), 5u);
    EXPECT_EQ(ooc_send1(ids, RECORD_FIELD_ID_NEW, 200), 201u);
    pb_record_delete(ids);
    Record* three = pb_record_new(15, 5);
    for (std::uint8_t id : {1, 2, 3}) ooc_send(three, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NOTE, id, u"t")), 0, 0);
    EXPECT_EQ(ooc_send1(three, RECORD_FIELD_ID_NEW, 0), 4u);
    pb_record_delete(three);
}

TEST_F(PbRecord, CapacityLimitsAdding) {
    Fresh(2);
    EXPECT_EQ(Add(Text(PB_FT_NAME, 1, u"a")), 1u);
    EXPECT_EQ(Add(Text(PB_FT_NAME, 2, u"b")), 1u);
    Field* third = Text(PB_FT_NAME, 3, u"c");
    EXPECT_EQ(Add(third), 0u);
    pb_field_delete(third);
    Record* full = pb_record_new(15, 5);
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(ooc_send(full, RECORD_FIELD_ADD, ooc_ptr(pb_field_create(PB_FT_BYTE_24, 0, i, 0)), 0, 0), 1u);
    Field* sixteenth = pb_field_create(PB_FT_BYTE_24, 0, 16, 0);
    EXPECT_EQ(ooc_send(full, RECORD_FIELD_ADD, ooc_ptr(sixteenth), 0, 0), 0u);
    pb_field_delete(sixteenth);
    pb_record_delete(full);
    Record* none = pb_record_new(0, 5);
    Field* f = Text(PB_FT_NAME, 1, u"a");
    EXPECT_EQ(ooc_send(none, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0), 0u);
    EXPECT_EQ(ooc_send0(none, RECORD_CLEAR), 0u);
    pb_field_delete(f);
    pb_record_delete(none);
}

TEST_F(PbRecord, DuplicateFlagKeepsTheCallersField) {
    Fresh();
    Field* f = Text(PB_FT_NAME, 0, u"Eve");
    ASSERT_EQ(Add(f, true), 1u);
    EXPECT_EQ(f->id, 1);  // the id is written into the caller's field
    EXPECT_NE(r_->fields[0], f);
    EXPECT_EQ(S(pb_field_text(r_->fields[0])), u"Eve");
    EXPECT_EQ(r_->size, 8);
    pb_field_delete(f);
}

TEST_F(PbRecord, WalkingByType) {
    Fresh();
    Add(Text(PB_FT_NAME, 1, u"n"));
    Add(Text(PB_FT_NUMBER, 2, u"1"));
    Add(Text(PB_FT_EMAIL, 3, u"e"));
    Add(Text(PB_FT_NUMBER, 4, u"2"));
    EXPECT_EQ(Ev(RECORD_FIELD_FIRST, PB_FT_NUMBER)->id, 2);
    const OocWord state = ooc_send0(r_, RECORD_ITER_STATE_GET);
    EXPECT_EQ(state, 1u * 256);
    EXPECT_EQ(Ev(RECORD_FIELD_NEXT, PB_FT_NUMBER)->id, 4);
    EXPECT_EQ(Ev(RECORD_FIELD_NEXT, PB_FT_NUMBER), nullptr);
    EXPECT_EQ(Ev(RECORD_FIELD_NEXT, PB_FT_NUMBER), nullptr);
    ooc_send1(r_, RECORD_ITER_STATE_SET, state | 7);
    EXPECT_EQ(r_->spare, 7);
    EXPECT_EQ(Ev(RECORD_FIELD_NEXT, 0)->id, 3);
    EXPECT_EQ(Ev(RECORD_FIELD_DEFAULT_GET, PB_FT_NUMBER)->id, 2);
    EXPECT_EQ(Ev(RECORD_FIELD_FIRST, PB_FT_URL), nullptr);
    std::uint8_t slot = 0;
    EXPECT_EQ(Find(PB_FT_NUMBER, 0, &slot)->id, 2);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(Find(PB_FT_NUMBER, 4, &slot)->id, 4);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(Find(0, 3)->type, PB_FT_EMAIL);
    EXPECT_EQ(Find(PB_FT_NAME, 3, &slot), nullptr);
    EXPECT_EQ(slot, 0);
    auto** slots = reinterpret_cast<Field**>(ooc_send0(r_, RECORD_FIELDS_GET));
    EXPECT_EQ(slots, r_->fields);
}

TEST_F(PbRecord, RemoveAndPromote) {
    Fresh();
    Add(Text(PB_FT_NAME, 1, u"n"));
    Add(Text(PB_FT_NUMBER, 2, u"11"));
    Add(Text(PB_FT_EMAIL, 3, u"e"));
    Add(Text(PB_FT_NUMBER, 4, u"22"));
    Add(Text(PB_FT_NUMBER, 5, u"33"));
    EXPECT_EQ(r_->size, 4 + 6 + 4 + 6 + 6);
    // Promote the first field: 1, nothing moves.
    EXPECT_EQ(ooc_send1(r_, RECORD_FIELD_PROMOTE, ooc_ptr(r_->fields[0])), 1u);
    EXPECT_EQ(r_->fields[0]->id, 1);
    // The last number becomes the first number; the others move up.
    Field* key = Text(PB_FT_NUMBER, 5, u"");
    EXPECT_EQ(ooc_send1(r_, RECORD_FIELD_PROMOTE, ooc_ptr(key)), 1u);
    const std::uint8_t order[] = {1, 5, 2, 3, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r_->fields[i]->id, order[i]) << i;
    key->id = 3;  // no number with id 3
    EXPECT_EQ(ooc_send1(r_, RECORD_FIELD_PROMOTE, ooc_ptr(key)), 0u);
    key->id = 0;
    EXPECT_EQ(ooc_send1(r_, RECORD_FIELD_PROMOTE, ooc_ptr(key)), 0u);
    pb_field_delete(key);
    // Remove moves the later slots down; the cursor stays.
    Ev(RECORD_FIELD_FIRST, PB_FT_EMAIL);
    EXPECT_EQ(r_->cursor, 3);
    EXPECT_EQ(ooc_send2(r_, RECORD_FIELD_REMOVE, PB_FT_NUMBER, 2), 1u);
    EXPECT_EQ(r_->count, 4);
    EXPECT_EQ(r_->fields[2]->id, 3);
    EXPECT_EQ(r_->fields[4], nullptr);
    EXPECT_EQ(r_->cursor, 3);
    EXPECT_EQ(r_->size, 4 + 6 + 4 + 6);
    EXPECT_EQ(ooc_send2(r_, RECORD_FIELD_REMOVE, PB_FT_NUMBER, 2), 0u);
    EXPECT_EQ(ooc_send2(r_, RECORD_FIELD_REMOVE, PB_FT_NUMBER, 0), 1u);  // the first number
    EXPECT_EQ(Find(0, 5), nullptr);
    EXPECT_EQ(ooc_send0(r_, RECORD_CLEAR), 1u);
    EXPECT_EQ(r_->count, 0);
    EXPECT_EQ(r_->size, 0);
}

TEST_F(PbRecord, CopyCloneAndFieldList) {
    Fresh();
    Add(Text(PB_FT_NAME, 1, u"Kim"));
    Add(Text(PB_FT_NUMBER, 7, u"555"));
    r_->key = 0x01020304;
    ooc_send1(r_, RECORD_LOCATION_SET, 12);
    r_->spare = 3;
    Ev(RECORD_FIELD_FIRST, PB_FT_NUMBER);
    // Into a record of capacity 0: constructed again with 15.
    Record* small = pb_record_new(0, 9);
    ooc_send1(r_, RECORD_COPY_TO, ooc_ptr(small));
    EXPECT_EQ(small->capacity, 15);
    EXPECT_EQ(small->memory, PB_MEM_PHONE);
    EXPECT_EQ(small->count, 2);
    EXPECT_EQ(small->location, 12);
    EXPECT_EQ(small->key, 0x01020304u);
    EXPECT_EQ(small->cursor, 1);
    EXPECT_EQ(small->spare, 3);
    EXPECT_EQ(small->size, 8 + 8);
    EXPECT_NE(small->fields[0], r_->fields[0]);
    EXPECT_EQ(S(pb_field_text(small->fields[1])), u"555");
    pb_record_delete(small);
    // Into a larger record holding fields: they go, its capacity stays.
    Record* larger = pb_record_new(15, 1);
    Record* mid = pb_record_new(3, 1);
    ooc_send(mid, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NOTE, 1, u"old")), 0, 0);
    r_->capacity = 2;
    ooc_send1(r_, RECORD_COPY_TO, ooc_ptr(mid));
    EXPECT_EQ(mid->capacity, 3);
    EXPECT_EQ(mid->count, 2);
    EXPECT_EQ(mid->fields[0]->type, PB_FT_NAME);
    r_->capacity = 15;
    pb_record_delete(mid);
    pb_record_delete(larger);
    // A clone is deep, its cursor 0.
    auto* clone = reinterpret_cast<Record*>(ooc_send0(r_, RECORD_CLONE));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->cursor, 0);
    EXPECT_EQ(clone->spare, 3);
    EXPECT_EQ(clone->location, 12);
    EXPECT_EQ(clone->size, 16);
    const auto other = U(u"Lee");
    ooc_send2(clone->fields[0], FIELD_VALUE_SET, ooc_ptr(other.data()), 0);
    EXPECT_EQ(S(pb_field_text(r_->fields[0])), u"Kim");
    pb_record_delete(clone);
    // Field list: byte 7 the count, then {type, id, 0, 0}.
    auto* sb = reinterpret_cast<kmf_sb_node*>(ooc_send0(r_, RECORD_FIELD_LIST_SB));
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(kmf_sb_size_get(sb), 16);
    const std::uint8_t* b = kmf_sb_bytes(sb);
    EXPECT_EQ(Bytes(b, b + 16), (Bytes{0x26, 0, 16, 0, 0, 0, 0, 2, PB_FT_NAME, 1, 0, 0, PB_FT_NUMBER, 7, 0, 0}));
    kmf_sb_free(sb);
}

// The largest record the memories allow is 897 bytes as an image.
TEST_F(PbRecord, LargestRealRecordImage) {
    Fresh();
    Add(Text(PB_FT_NAME, 0, std::u16string(50, u'N')));
    for (int i = 0; i < 5; ++i) Add(Text(PB_FT_NUMBER, 0, std::u16string(48, u'7')));
    Add(pb_field_create(PB_FT_CALLER_GROUP, 0, 3, 0));
    for (std::uint8_t t : {PB_FT_EMAIL, PB_FT_POSTAL_ADDRESS, PB_FT_NOTE, PB_FT_URL, PB_FT_EMAIL})
        Add(Text(t, 0, std::u16string(60, u'T')));
    Bytes eight(8, 0x5A);
    Add(pb_field_create(PB_FT_BYTES8_51, 0, ooc_ptr(eight.data()), 0));
    std::uint8_t image[PB_RECORD_IMAGE_MAX];
    std::uint16_t length = 0;
    ASSERT_EQ(pb_record_image_build(r_, image, &length), 1);
    EXPECT_EQ(length, 897);
    EXPECT_EQ(image[0], 13);
    Record* back = pb_record_new(15, PB_MEM_PHONE);
    ASSERT_EQ(pb_record_image_read(image, length, back), 1);
    std::uint8_t again[PB_RECORD_IMAGE_MAX];
    std::uint16_t length2 = 0;
    ASSERT_EQ(pb_record_image_build(back, again, &length2), 1);
    EXPECT_EQ(Bytes(image, image + length), Bytes(again, again + length2));
    EXPECT_EQ(S(pb_field_text(back->fields[1])), std::u16string(48, u'7'));
    pb_record_delete(back);
}

// Images that reach exactly 911 bytes are written; one byte more is refused.
TEST_F(PbRecord, ImageLimitIs911) {
    Bytes logo(131, 0x42);
    auto build = [&](Field* small, int chars) {
        Record* r = pb_record_new(15, PB_MEM_CALLER_GROUPS);
        for (int i = 0; i < 6; ++i)
            ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(pb_field_create(PB_FT_GROUP_LOGO, 0, ooc_ptr(logo.data()), 0)), 0, 0);
        ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(small), 0, 0);
        ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_EMAIL, 0, std::u16string(chars, u'e'))), 0, 0);
        std::uint8_t image[PB_RECORD_IMAGE_MAX];
        std::uint16_t length = 0xAAAA;
        const int ok = pb_record_image_build(r, image, &length);
        pb_record_delete(r);
        return std::pair(ok, length);
    };
    EXPECT_EQ(build(pb_field_create(PB_FT_WORD_35, 0, 1, 0), 45), std::pair(1, std::uint16_t{911}));
    EXPECT_EQ(build(pb_field_create(PB_FT_BYTE_33, 0, 1, 0), 46), std::pair(0, std::uint16_t{0}));
}

TEST_F(PbRecord, ImagesReadFromStore) {
    Fresh();
    // Two fields with the same id: the second is refused and dropped; ids
    // 0 and 200 are renumbered.
    const Bytes image = {4, 2, 0, PB_FT_NOTE, 5, 'a', 0, 2, 0, PB_FT_URL, 5, 'b', 0,
                         1, 0, PB_FT_BYTE_24, 0, 9, 1, 0, PB_FT_BYTE_33, 200, 8};
    EXPECT_EQ(pb_record_image_read(image.data(), image.size(), r_), 1);
    ASSERT_EQ(r_->count, 3);
    EXPECT_EQ(r_->fields[0]->id, 5);
    EXPECT_EQ(r_->fields[1]->type, PB_FT_BYTE_24);
    EXPECT_EQ(r_->fields[1]->id, 1);
    EXPECT_EQ(r_->fields[2]->id, 2);
    EXPECT_EQ(r_->fields[2]->value, 8u);
    // One byte short: the last field image does not fit; what came before stays.
    Record* cut = pb_record_new(15, 5);
    EXPECT_EQ(pb_record_image_read(image.data(), image.size() - 1, cut), 0);
    EXPECT_EQ(cut->count, 2);
    pb_record_delete(cut);
    // A count beyond the images.
    Bytes more = image;
    more[0] = 5;
    Record* over = pb_record_new(15, 5);
    EXPECT_EQ(pb_record_image_read(more.data(), more.size(), over), 0);
    pb_record_delete(over);
    Record* empty = pb_record_new(15, 5);
    EXPECT_EQ(pb_record_image_read(image.data(), 0, empty), 0);
    pb_record_delete(empty);
}

}  // namespace
}  // namespace pb_record_test
