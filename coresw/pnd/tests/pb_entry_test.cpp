// The phonebook entry packing: the write and find requests as the server
// reads them, the answers' record and status, the raw entry data's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kmf_msg.h"
#include "pb_entry.h"

namespace {

std::u16string Text(kmf_sb_node* sb) {
    const std::uint8_t* b = kmf_sb_bytes(sb);
    const std::uint32_t at = kmf_sb_id(sb) == PB_FT_NUMBER ? 10 : 6;
    std::u16string s;
    for (std::uint32_t i = at; i + 1 < kmf_sb_table_size(kmf_sb_id(sb)); i += 2) {
        const char16_t c = static_cast<char16_t>(b[i] | b[i + 1] << 8);
        if (!c) break;
        s += c;
    }
    return s;
}

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

TEST(PbCard, WriteRequestHoldsTheNameNumbersAndTextsInOneRecord) {
    PbCard* e = PbCard_New();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(PbCard_FieldSet(&e->name, U(u"Anna"), 0));
    e->numberCount = 2;
    ASSERT_TRUE(PbCard_FieldSet(&e->numbers[0], U(u"0401"), 0x91));
    ASSERT_TRUE(PbCard_FieldSet(&e->numbers[1], U(u"0402"), 0x81));
    e->textCount = 2;
    ASSERT_TRUE(PbCard_FieldSet(&e->texts[0], U(u"a@b"), 2));
    ASSERT_TRUE(PbCard_FieldSet(&e->texts[1], U(u"x.y"), 9));
    std::uint8_t* p = PbCard_WriteReqPack(0x17, e, PB_LOCATION_NEW);
    PbCard_Free(e);
    ASSERT_NE(p, nullptr);
    kmf_msg_node* tree = nullptr;
    ASSERT_TRUE(kmf_msg_parse(p, &tree));
    EXPECT_EQ(tree->header[0], 0x17);
    EXPECT_EQ(tree->header[1], PB_WRITE_REQ);
    kmf_sb_node* seq = kmf_sb_find(tree, PB_SB_RECORD, nullptr);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(kmf_sb_bytes(seq)[PB_REC_MEMORY], PB_MEM_DEFAULT);
    EXPECT_EQ(pb_get16(kmf_sb_bytes(seq) + PB_REC_LOCATION), PB_LOCATION_ANY);
    const std::uint8_t types[] = {PB_FT_NAME, PB_FT_NUMBER, PB_FT_NUMBER, PB_FT_EMAIL, PB_FT_URL};
    const char16_t* texts[] = {u"Anna", u"0401", u"0402", u"a@b", u"x.y"};
    int i = 0;
    for (kmf_sb_node* n = kmf_sb_seq_first(seq); n; n = n->next, ++i) {
        ASSERT_LT(i, 5);
        EXPECT_EQ(kmf_sb_id(n), types[i]);
        EXPECT_EQ(kmf_sb_bytes(n)[4], i + 1);  // field ids from 1
        EXPECT_EQ(Text(n), texts[i]);
    }
    EXPECT_EQ(i, 5);
    EXPECT_EQ(kmf_sb_bytes(kmf_sb_seq_first(seq)->next)[5], 0x91);
    kmf_msg_node_free(tree);
    CM_KMFMes_Free(p);
}

TEST(PbCard, FindRequestWalksByNameInTheDefaultMemory) {
    std::uint8_t* p = PbCard_FindReqPack(3, U(u"Bert"));
    ASSERT_NE(p, nullptr);
    kmf_msg_node* tree = nullptr;
    ASSERT_TRUE(kmf_msg_parse(p, &tree));
    EXPECT_EQ(tree->header[PB_READ_HDR_WALK_MODE], 5);
    EXPECT_EQ(tree->header[PB_READ_HDR_WANTED], 2);
    EXPECT_EQ(tree->header[PB_READ_HDR_MEMORY], PB_MEM_DEFAULT);
    EXPECT_EQ(pb_get16(tree->header + PB_READ_HDR_LOCATION), 0xFFFF);
    kmf_sb_node* name = kmf_sb_find(tree, PB_FT_NAME, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Text(name), u"Bert");
    kmf_msg_node_free(tree);
    CM_KMFMes_Free(p);
}

TEST(PbCard, AnswersRecordLocationAndStatus) {
    kmf_msg_node* m = kmf_msg_node_new(PB_WRITE_RESP);
    kmf_sb_node* ref = kmf_sb_new(PB_SB_RECORD_REF);
    std::uint16_t location = 42;
    std::memcpy(kmf_sb_bytes(ref) + 6, &location, 2);
    kmf_sb_append(m, ref);
    std::uint8_t* p = nullptr;
    ASSERT_TRUE(kmf_msg_build(m, &p));
    kmf_msg_node_free(m);
    std::uint16_t got = 0;
    EXPECT_TRUE(PbAnswer_Location(p, &got));
    EXPECT_EQ(got, 42);
    EXPECT_TRUE(PbAnswer_Has(p, PB_SB_RECORD_REF));
    EXPECT_FALSE(PbAnswer_Has(p, PB_SB_STATUS));
    CM_KMFMes_Free(p);

    kmf_msg_node* failed = pb_status_answer_new(1, PB_READ_REQ, PB_STATUS_NOT_FOUND);
    ASSERT_TRUE(kmf_msg_build(failed, &p));
    kmf_msg_node_free(failed);
    EXPECT_TRUE(PbAnswer_Has(p, PB_SB_STATUS));
    EXPECT_FALSE(PbAnswer_Location(p, &got));
    CM_KMFMes_Free(p);
    EXPECT_FALSE(PbAnswer_Has(nullptr, PB_SB_STATUS));
}

TEST(PbCard, RawDataIsReadOnlyWithinItsMessage) {
    constexpr std::uint8_t kVcalendar = 45;
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    std::uint8_t* p = PbCard_PackRaw(kVcalendar, bytes, sizeof bytes);
    ASSERT_NE(p, nullptr);
    std::uint8_t id = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(PbCard_UnpackRaw(p, &id, &data, &length));
    EXPECT_EQ(id, kVcalendar);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::memcmp(data, bytes, 5), 0);
    // A count one past the message's end is refused; the count of its end
    // is taken.
    PbCardRawHeader h;
    std::memcpy(&h, p, sizeof h);
    h.length = 6;
    std::memcpy(p, &h, sizeof h);
    EXPECT_FALSE(PbCard_UnpackRaw(p, &id, &data, &length));
    h.length = 5;
    std::memcpy(p, &h, sizeof h);
    EXPECT_TRUE(PbCard_UnpackRaw(p, &id, &data, &length));
    CM_KMFMes_Free(p);
    // A message shorter than the header.
    std::uint8_t* short_msg = CM_KMFMes_Alloc(sizeof(PbCardRawHeader) - 1);
    std::memset(short_msg, 0, sizeof(PbCardRawHeader) - 1);
    EXPECT_FALSE(PbCard_UnpackRaw(short_msg, &id, &data, &length));
    CM_KMFMes_Free(short_msg);
}

// A card's field sequence into an entry: the name, the numbers with their
// types, the texts with theirs; a text that fills its sub-block without a
// terminator is read within the sub-block.
TEST(PbCard, SequenceCopiedIntoAnEntry) {
    kmf_sb_node* seq = kmf_sb_seq_new();
    kmf_sb_seq_append(seq, PbCard_TextSb(PB_FT_NAME, 1, U(u"Cecil"), 5, 0));
    kmf_sb_seq_append(seq, PbCard_TextSb(PB_FT_NUMBER, 2, U(u"555"), 3, 0x81));
    kmf_sb_seq_append(seq, PbCard_TextSb(PB_FT_NOTE, 3, U(u"n"), 1, 0));
    kmf_sb_node* full = kmf_sb_new(PB_FT_EMAIL);
    const std::uint32_t capacity = kmf_sb_table_size(PB_FT_EMAIL);
    std::memset(kmf_sb_bytes(full) + 6, 'x', capacity - 6);
    kmf_sb_seq_append(seq, full);
    PbCard* e = PbCard_New();
    ASSERT_TRUE(PbCard_FromSequence(e, seq));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(e->name.text), e->name.length), u"Cecil");
    ASSERT_EQ(e->numberCount, 1);
    EXPECT_EQ(e->numbers[0].type, 0x81);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(e->numbers[0].text)), u"555");
    ASSERT_EQ(e->textCount, 2);
    EXPECT_EQ(e->texts[0].type, 4);
    EXPECT_EQ(e->texts[1].type, 2);
    EXPECT_EQ(e->texts[1].length, (capacity - 6) / 2);
    EXPECT_EQ(PbCard_TextFieldType(e->texts[0].type), PB_FT_NOTE);
    ASSERT_TRUE(PbCard_FromSequence(e, nullptr));
    EXPECT_EQ(e->name.text, nullptr);
    kmf_sb_seq_free(seq);
    PbCard_Free(e);
    EXPECT_EQ(PbCard_TextFieldType(3), PB_FT_POSTAL_ADDRESS);
    EXPECT_EQ(PbCard_TextType(PB_FT_URL), 5);
    EXPECT_EQ(PbCard_TextFieldType(5), PB_FT_URL);
}

}  // namespace
