// The request protocol's tables against the message parameters' size
// tables, and its framing edge cases built and parsed through them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "kmf_name.h"
#include "kmf_params.h"
#include "pb_field.h"
#include "pb_protocol.h"

namespace pb_protocol_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The payload in a block of exactly its length, so that a parser reading
// past it is caught by the address sanitizer.
class Exact {
public:
    explicit Exact(const Bytes& payload) : block_(KMF_HEADER_SIZE + payload.size()) {
        std::memcpy(block_.data() + KMF_HEADER_SIZE, payload.data(), payload.size());
        CM_KMFMes_SetLength(payload_(), static_cast<std::uint16_t>(payload.size()));
    }
    std::uint8_t* payload_() { return block_.data() + KMF_HEADER_SIZE; }
    kmf_msg_node* Parse(int* ok) {
        kmf_msg_node* msg = nullptr;
        *ok = kmf_msg_parse(payload_(), &msg);
        return msg;
    }

private:
    Bytes block_;
};

Bytes Built(kmf_msg_node* msg) {
    std::uint8_t* out = nullptr;
    EXPECT_EQ(kmf_msg_build(msg, &out), 1);
    Bytes b(out, out + CM_KMFMes_GetLength(out));
    CM_KMFMes_Free(out);
    return b;
}

TEST(PbProtocolTables, HeaderLengthsAgreeWithTheCodec) {
    for (std::uint8_t id : PB_MESSAGE_IDS) {
        EXPECT_EQ(kmf_msg_header_size(id), pb_msg_header_length(id)) << std::hex << int(id);
        kmf_msg_node* msg = kmf_msg_node_new(id);
        EXPECT_NE(msg, nullptr);
        kmf_msg_node_free(msg);
    }
    const struct { std::uint8_t id, length; } kGiven[] = {
        {0x03, 8}, {0x15, 8}, {0x17, 8}, {0x04, 12}, {0x0D, 12}, {0x1E, 12},
        {0x07, 16}, {0x09, 16}, {0x1C, 16}, {0x01, 4}, {0x11, 4}, {0x3C, 4},
    };
    for (const auto& g : kGiven) EXPECT_EQ(pb_msg_header_length(g.id), g.length) << std::hex << int(g.id);
}

// The codec writes the count where the protocol has it, and nowhere for
// the ids without sub-blocks.
TEST(PbProtocolTables, CountPlacesAgreeWithTheCodec) {
    for (std::uint8_t id : PB_MESSAGE_IDS) {
        kmf_msg_node* msg = kmf_msg_node_new(id);
        ASSERT_NE(msg, nullptr);
        std::uint8_t before[sizeof msg->header];
        std::memcpy(before, msg->header, sizeof before);
        kmf_msg_sb_count_set(msg, 0x5A);
        const std::uint8_t place = pb_msg_count_place(id);
        for (std::size_t i = 0; i < sizeof before; ++i) {
            const std::uint8_t want = place != 0 && i == place ? 0x5A : before[i];
            EXPECT_EQ(msg->header[i], want) << "id " << std::hex << int(id) << " byte " << std::dec << i;
        }
        if (place) EXPECT_EQ(place, pb_msg_header_length(id) - 1);
        kmf_msg_node_free(msg);
    }
    for (std::uint8_t id : {0x11, 0x19, 0x21, 0x25, 0x2C, 0x2D, 0x2E, 0x37, 0x38, 0x3B, 0x3C})
        EXPECT_EQ(pb_msg_count_place(static_cast<std::uint8_t>(id)), 0) << std::hex << id;
}

TEST(PbProtocolTables, SubBlockLengthsAgreeWithTheCodec) {
    for (std::uint8_t id : PB_SUB_BLOCK_IDS) {
        if (id == PB_SB_FIELD_LIST) continue;
        EXPECT_EQ(kmf_sb_table_size(id), pb_sb_length(id)) << std::hex << int(id);
        kmf_sb_node* sb = kmf_sb_new(id);
        ASSERT_NE(sb, nullptr);
        if (id != PB_SB_RECORD) EXPECT_EQ(kmf_sb_size_get(sb), pb_sb_length(id)) << std::hex << int(id);
        kmf_sb_free(sb);
    }
    // The field list: 8 bytes and 4 per field; the node holds 15 fields.
    EXPECT_EQ(kmf_sb_table_size(PB_SB_FIELD_LIST), 8 + 4 * 15);
    for (std::uint8_t n : {0, 1, 14, 15}) {
        kmf_sb_node* sb = kmf_sb_new(PB_SB_FIELD_LIST);
        kmf_sb_bytes(sb)[PB_FLIST_COUNT] = n;
        EXPECT_EQ(kmf_sb_size_get(sb), 8 + 4 * n);
        kmf_sb_free(sb);
    }
}

// The field sub-blocks hold each type's widest value.
TEST(PbProtocolTables, FieldSubBlockNodesHoldTheirValues) {
    const struct { std::uint8_t type; std::uint16_t length; } kNodes[] = {
        {PB_FT_NAME, 108}, {PB_FT_NAME_2, 108}, {PB_FT_NUMBER, 108}, {PB_FT_EMAIL, 128},
        {PB_FT_POSTAL_ADDRESS, 128}, {PB_FT_NOTE, 128}, {PB_FT_URL, 128}, {PB_FT_SHORT_TEXT, 16},
        {PB_FT_RECORD_REF, 16}, {PB_FT_FIELD_REF, 16}, {PB_FT_CALL_TIME, 16}, {PB_FT_DWORD_34, 12},
        {PB_FT_BYTES8_51, 16}, {PB_FT_GROUP_TONE_FILE, 16}, {PB_FT_BYTES3_32, 8}, {PB_FT_DWORD_49, 12},
        {PB_FT_GROUP_TONE_ID, 8}, {PB_FT_CALLER_GROUP, 8}, {40, 8},
        // The caller-group picture's node is 12 bytes: its 131-byte value
        // does not fit (it has no sending form here).
        {PB_FT_GROUP_LOGO, 12},
    };
    for (const auto& n : kNodes) EXPECT_EQ(kmf_sb_table_size(n.type), n.length) << int(n.type);
}

TEST(PbProtocolTables, SelectorsAndByteOrder) {
    EXPECT_EQ(PB_MEM_DEFAULT, 0xFE);
    EXPECT_EQ(PB_MEM_PHONE_AND_SIM, 0x15);
    EXPECT_EQ(PB_MEM_ALL, 0xFF);
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_REQ);
    pb_put16(msg->header + PB_READ_HDR_LOCATION, 0x1234);
    const Bytes b = Built(msg);
    EXPECT_EQ(b[12], 0x34);
    EXPECT_EQ(b[13], 0x12);
    kmf_msg_node_free(msg);
}

// Every message id built and parsed back: header, count and sub-blocks.
TEST(PbProtocolFraming, EveryMessageIdBuildsAndParses) {
    for (std::uint8_t id : PB_MESSAGE_IDS) {
        SCOPED_TRACE(::testing::Message() << "id 0x" << std::hex << int(id));
        kmf_msg_node* msg = kmf_msg_node_new(id);
        const std::uint8_t h = pb_msg_header_length(id), place = pb_msg_count_place(id);
        msg->header[0] = 0x77;
        for (std::uint8_t i = 2; i < h; ++i)
            if (i != place) msg->header[i] = static_cast<std::uint8_t>(0x40 + i);
        if (place) {
            kmf_sb_node* status = kmf_sb_new(PB_SB_STATUS);
            kmf_sb_bytes(status)[PB_SB_VALUE] = 0x31;
            kmf_sb_append(msg, status);
            kmf_sb_node* record = kmf_sb_seq_new();
            kmf_sb_bytes(record)[PB_REC_MEMORY] = PB_MEM_PHONE;
            kmf_sb_seq_append(record, kmf_sb_new(PB_SB_RECORD_REF));
            kmf_sb_append(msg, record);
        }
        const Bytes b = Built(msg);
        ASSERT_EQ(b.size(), h + (place ? 8u + 16u + 16u : 0u));
        EXPECT_EQ(b[0], 0x77);
        EXPECT_EQ(b[1], id);
        if (place) EXPECT_EQ(b[place], 2);
        Exact exact(b);
        int ok = 0;
        kmf_msg_node* back = exact.Parse(&ok);
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(std::memcmp(back->header, b.data(), h), 0);
        if (place) {
            ASSERT_NE(back->first, nullptr);
            EXPECT_EQ(kmf_sb_id(back->first), PB_SB_STATUS);
            EXPECT_EQ(kmf_sb_bytes(back->first)[PB_SB_VALUE], 0x31);
            kmf_sb_node* record = back->first->next;
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(kmf_sb_bytes(record)[PB_REC_MEMORY], PB_MEM_PHONE);
            EXPECT_NE(kmf_sb_seq_find(record, PB_SB_RECORD_REF), nullptr);
        } else {
            EXPECT_EQ(back->first, nullptr);
        }
        kmf_msg_node_free(back);
        kmf_msg_node_free(msg);
    }
}

// A 3-character name: text part 8 bytes (with the terminator), the whole
// sub-block padded from 14 to 16.
TEST(PbProtocolFraming, ThreeCharacterNamePadsToFour) {
    const ucs2_char bob[] = {'B', 'o', 'b', 0};
    Field* f = pb_field_text_new(PB_FT_NAME, 1, bob);
    kmf_sb_node* sb = reinterpret_cast<kmf_sb_node*>(ooc_send0(f, FIELD_TO_SB));
    ASSERT_NE(sb, nullptr);
    kmf_msg_node* msg = kmf_msg_node_new(PB_FIELD_READ_RESP);
    kmf_sb_append(msg, sb);
    const Bytes b = Built(msg);
    ASSERT_EQ(b.size(), 4u + 16u);
    EXPECT_EQ(b[4], PB_FT_NAME);
    EXPECT_EQ(pb_get16(&b[6]), 16);
    EXPECT_EQ(b[8], 1);   // field id
    EXPECT_EQ(b[9], 8);   // text bytes with the terminator
    const Bytes text(b.begin() + 10, b.end());
    EXPECT_EQ(text, (Bytes{'B', 0, 'o', 0, 'b', 0, 0, 0, 0, 0}));
    kmf_msg_node_free(msg);
    pb_field_delete(f);
}

// The record sub-block's length field says 16 with elements; the message
// length covers them.
TEST(PbProtocolFraming, RecordLengthSixteenWithElements) {
    const ucs2_char name[] = {'A', 'n', 'n', 'a', 0};
    const ucs2_char number[] = {'1', '2', '3', 0};
    kmf_msg_node* msg = kmf_msg_node_new(PB_WRITE_REQ);
    kmf_sb_node* record = kmf_sb_seq_new();
    kmf_sb_bytes(record)[PB_REC_MEMORY] = PB_MEM_PHONE;
    pb_put16(kmf_sb_bytes(record) + PB_REC_LOCATION, PB_LOCATION_ANY);
    Field* a = pb_field_text_new(PB_FT_NAME, 1, name);
    Field* n = pb_field_text_new(PB_FT_NUMBER, 2, number);
    kmf_sb_seq_append(record, reinterpret_cast<kmf_sb_node*>(ooc_send0(a, FIELD_TO_SB)));
    kmf_sb_seq_append(record, reinterpret_cast<kmf_sb_node*>(ooc_send0(n, FIELD_TO_SB)));
    kmf_sb_append(msg, record);
    const Bytes b = Built(msg);
    // name: 6 + 10 = 16; number: 10 + 8 = 18 -> 20.
    ASSERT_EQ(b.size(), 4u + 16u + 16u + 20u);
    EXPECT_EQ(b[3], 1);
    EXPECT_EQ(b[4], PB_SB_RECORD);
    EXPECT_EQ(pb_get16(&b[4 + 2]), 16);
    EXPECT_EQ(b[4 + PB_REC_COUNT], 2);
    EXPECT_EQ(pb_get16(&b[4 + PB_REC_LOCATION]), PB_LOCATION_ANY);
    EXPECT_EQ(b[20], PB_FT_NAME);
    EXPECT_EQ(b[36], PB_FT_NUMBER);
    Exact exact(b);
    int ok = 0;
    kmf_msg_node* back = exact.Parse(&ok);
    ASSERT_EQ(ok, 1);
    kmf_sb_node* r = kmf_sb_find(back, PB_SB_RECORD, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(kmf_sb_bytes(r)[PB_REC_COUNT], 2);
    EXPECT_NE(kmf_sb_seq_find(r, PB_FT_NUMBER), nullptr);
    kmf_msg_node_free(back);
    kmf_msg_node_free(msg);
    pb_field_delete(a);
    pb_field_delete(n);
}

// 0x11 and 0x19 carry no count: byte 3 is an ordinary field, kept as sent,
// and no sub-block is read after the header.
TEST(PbProtocolFraming, InitAndFactorySetHaveNoCount) {
    for (std::uint8_t id : {PB_INIT_REQ, PB_FACTORY_SET_REQ}) {
        kmf_msg_node* msg = kmf_msg_node_new(id);
        msg->header[2] = 3;
        msg->header[3] = 5;
        kmf_sb_node* status = kmf_sb_new(PB_SB_STATUS);
        kmf_sb_append(msg, status);
        EXPECT_EQ(msg->header[3], 5);  // the append did not count
        msg->first = nullptr;
        kmf_sb_free(status);
        Bytes b = Built(msg);
        ASSERT_EQ(b.size(), 4u);
        // A status sub-block after the header is not read.
        b.insert(b.end(), {PB_SB_STATUS, 0, 8, 0, 0x23, 0, 0, 0});
        Exact exact(b);
        int ok = 0;
        kmf_msg_node* back = exact.Parse(&ok);
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(back->header[3], 5);
        EXPECT_EQ(back->first, nullptr);
        kmf_msg_node_free(back);
        kmf_msg_node_free(msg);
    }
}

TEST(PbProtocolFraming, FailureAnswerHoldsExactlyOneStatus) {
    kmf_msg_node* answer = pb_status_answer_new(0x42, PB_WRITE_REQ, PB_STATUS_BAD_REQUEST);
    ASSERT_NE(answer, nullptr);
    const Bytes b = Built(answer);
    EXPECT_EQ(b, (Bytes{0x42, PB_WRITE_RESP, 0, 1, PB_SB_STATUS, 0, 8, 0, PB_STATUS_BAD_REQUEST, 0, 0, 0}));
    Exact exact(b);
    int ok = 0;
    kmf_msg_node* back = exact.Parse(&ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(pb_failure_status_get(back), PB_STATUS_BAD_REQUEST);
    EXPECT_EQ(pb_answer_status_get(back), PB_STATUS_BAD_REQUEST);
    // With a second sub-block it is not the failure form.
    kmf_sb_append(back, kmf_sb_new(PB_SB_RECORD_REF));
    EXPECT_EQ(pb_failure_status_get(back), 0);
    kmf_msg_node_free(back);
    kmf_msg_node_free(answer);
    // A success answer has no status sub-block.
    kmf_msg_node* fine = kmf_msg_node_new(PB_ERASE_RESP);
    EXPECT_EQ(pb_answer_status_get(fine), PB_STATUS_OK);
    EXPECT_EQ(pb_failure_status_get(fine), 0);
    kmf_msg_node_free(fine);
    // The internal requests have no answer to carry a status.
    EXPECT_EQ(pb_status_answer_new(1, PB_CONTINUE_REQ, PB_STATUS_END), nullptr);
}

// The clients' name lookup of the message parameters speaks this protocol:
// its request is a PB_READ_REQ with one number field, and it reads the name
// of a PB_READ_RESP built from records and fields.
TEST(PbProtocolFraming, NameLookupSpeaksTheProtocol) {
    const ucs2_char number[] = {'+', '4', '4', '1', 0};
    std::uint8_t* request = kmf_name_msg_build(number);
    ASSERT_NE(request, nullptr);
    kmf_msg_node* msg = nullptr;
    ASSERT_EQ(kmf_msg_parse(request, &msg), 1);
    CM_KMFMes_Free(request);
    EXPECT_EQ(msg->header[PB_HDR_MESSAGE_ID], PB_READ_REQ);
    EXPECT_EQ(msg->header[PB_READ_HDR_WALK_MODE], 1);
    EXPECT_EQ(msg->header[PB_READ_HDR_ORDER_KIND], 3);
    EXPECT_EQ(msg->header[PB_READ_HDR_OPTIONS], 1);
    EXPECT_EQ(msg->header[PB_READ_HDR_WANTED], 3);
    EXPECT_EQ(msg->header[PB_READ_HDR_MEMORY], PB_MEM_DEFAULT);
    EXPECT_EQ(pb_get16(msg->header + PB_READ_HDR_LOCATION), PB_LOCATION_ANY);
    EXPECT_EQ(kmf_msg_sb_count_get(msg), 1);
    ASSERT_NE(msg->first, nullptr);
    auto* f = reinterpret_cast<Field*>(
        ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(msg->first)));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, PB_FT_NUMBER);
    EXPECT_EQ(ucs2_strcmp(pb_field_text(f), number), 0);
    pb_field_delete(f);
    kmf_msg_node_free(msg);

    const ucs2_char name[] = {'J', 'o', 0};
    kmf_msg_node* answer = kmf_msg_node_new(PB_READ_RESP);
    kmf_sb_node* record = kmf_sb_seq_new();
    Field* n = pb_field_text_new(PB_FT_NAME, 1, name);
    Field* m = pb_field_text_new(PB_FT_NUMBER, 2, number);
    kmf_sb_seq_append(record, reinterpret_cast<kmf_sb_node*>(ooc_send0(n, FIELD_TO_SB)));
    kmf_sb_seq_append(record, reinterpret_cast<kmf_sb_node*>(ooc_send0(m, FIELD_TO_SB)));
    kmf_sb_append(answer, record);
    std::uint8_t* payload = nullptr;
    ASSERT_EQ(kmf_msg_build(answer, &payload), 1);
    kmf_name_record* found = kmf_name_msg_parse(payload, false, false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(ucs2_strcmp(found->name, name), 0);
    kmf_name_record_free(found);
    CM_KMFMes_Free(payload);
    kmf_msg_node_free(answer);
    pb_field_delete(n);
    pb_field_delete(m);
}

// A message shorter than its header is malformed: one byte short fails,
// the exact header parses.
TEST(PbProtocolFraming, ShortHeadersAreRefused) {
    for (std::uint8_t id : {PB_READ_REQ, PB_MEMORY_STATUS_REQ, PB_FIELD_WRITE_REQ, PB_ERASE_REQ}) {
        const std::uint8_t h = pb_msg_header_length(id);
        Bytes b(h, 0);
        b[1] = id;
        Exact whole(b);
        int ok = 0;
        kmf_msg_node_free(whole.Parse(&ok));
        EXPECT_EQ(ok, 1) << int(id);
        b.pop_back();
        Exact shorter(b);
        kmf_msg_node_free(shorter.Parse(&ok));
        EXPECT_EQ(ok, 0) << int(id);
    }
}

// A sub-block that does not fit, an undefined sub-block id, and more
// elements than a record holds fail the parse without reading outside.
TEST(PbProtocolFraming, BrokenSubBlocksFailTheParse) {
    const Bytes good = {0x01, PB_ERASE_REQ, 0, 1, PB_SB_RECORD_REF, 0, 16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 5, 0, 0, 0};
    {
        Exact e(good);
        int ok = 0;
        kmf_msg_node_free(e.Parse(&ok));
        EXPECT_EQ(ok, 1);
    }
    Bytes cut(good.begin(), good.end() - 4);
    Bytes undefined = good;
    undefined[4] = 0x3F;
    Bytes count = good;
    count[3] = 2;
    Bytes elements = {0x01, PB_WRITE_REQ, 0, 1, PB_SB_RECORD, 0, 16, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3,
                      PB_SB_STATUS, 0, 8, 0, 0, 0, 0, 0};
    for (const Bytes& b : {cut, undefined, count, elements}) {
        Exact e(b);
        int ok = 1;
        kmf_msg_node_free(e.Parse(&ok));
        EXPECT_EQ(ok, 0);
    }
}

}  // namespace
}  // namespace pb_protocol_test
