// Requests the family cannot read are answered with status 4 in a reply of
// their reply type.
#include <gtest/gtest.h>

#include "cldr_req_test_support.h"

namespace {

using crq::Bytes;
using crq::g_recorded;
using crq::Payload;

// Uses the shared fixture for its server and its record of replies. These tests call the readable
// check and the refusal directly on a hand-made entry, so neither the queue nor a handler takes
// part.
class RefuseTest : public crq::ServerTest {};

TEST_F(RefuseTest, UnreadableRequestsAnsweredFourInTheirReplyType) {
    struct Case {
        std::uint8_t id;
        std::size_t reply_length;  // the reply's fixed part
        // The status is not at one fixed place: most replies have it in byte 2, but 0x73 and 0xA8,
        // for example, have it in byte 8 of 10. A refusal must therefore know the layout of each
        // reply.
        std::size_t status_at;
    } cases[] = {
        {0x65, 12, 2}, {0x6A, 16, 3}, {0x6F, 12, 2}, {0x73, 10, 8}, {0x7D, 52, 2}, {0x83, 3, 2},
        {0x87, 3, 2},  {0x8B, 3, 2},  {0x8F, 8, 2},  {0x95, 12, 2}, {0x98, 8, 2},  {0x9A, 8, 2},
        {0x9E, 8, 3},  {0xA0, 12, 2}, {0xA6, 8, 2},  {0xA8, 10, 8}, {0xAF, 8, 4},  {0xB1, 7, 2},
        {0xB3, 52, 2},
    };
    for (const Case& c : cases) {
        const CldrMessageType* type = cldr_message_type(c.id);
        ASSERT_NE(type, nullptr) << int(c.id);
        // One byte short of the fixed part.
        Bytes request(type->fixed_length - 1, 0);
        // Both bytes must exist in the shortened request, so each listed type needs a fixed part
        // of at least three bytes.
        request[0] = 9, request[1] = c.id;
        std::uint8_t* m = Payload(request);
        EXPECT_FALSE(srvcldr_request_readable(m)) << int(c.id);
        // The whole fixed part reads.
        Bytes whole(type->fixed_length, 0);
        whole[0] = 9, whole[1] = c.id;
        std::uint8_t* w = Payload(whole);
        EXPECT_TRUE(srvcldr_request_readable(w)) << int(c.id);
        CM_KMFMes_Free(w);

        g_recorded.clear();
        CldrRequestEntry entry{};
        // The entry only borrows the message. The refusal takes the transaction and id from it and
        // does not free it, so the test frees it afterwards.
        entry.request = m;
        srvcldr_request_refuse(&server_, &entry);
        CM_KMFMes_Free(m);
        ASSERT_EQ(g_recorded.replies.size(), 1u) << int(c.id);
        const Bytes& reply = g_recorded.replies[0];
        ASSERT_EQ(reply.size(), c.reply_length) << int(c.id);
        EXPECT_EQ(reply[0], 9) << int(c.id);
        EXPECT_EQ(reply[1], c.id + 1) << int(c.id);
        // Everything outside the header and the status must be zero. For 0x65 that means reply
        // 0x66 with 12 bytes: 9, 0x66, 4 and nine zeros.
        for (std::size_t i = 2; i < reply.size(); ++i)
            EXPECT_EQ(reply[i], i == c.status_at ? 4 : 0) << int(c.id) << " byte " << i;
    }
}

TEST_F(RefuseTest, AWriteWhoseLengthsClaimMoreIsUnreadable) {
    CldrNote note{};
    note.subject_length = 3;
    const ucs2_char subject[3] = {'a', 'b', 'c'};
    note.subject = const_cast<ucs2_char*>(subject);
    const Bytes packed = cldr_test::Take(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &note));
    ASSERT_EQ(packed.size(), 58u);
    std::uint8_t* whole = Payload(packed);
    EXPECT_TRUE(srvcldr_request_readable(whole));
    CM_KMFMes_Free(whole);
    // The fixed part is still whole at 57 bytes, but the subject length still claims three
    // two-byte characters and the last one is cut in half. The check must therefore look at the
    // text lengths too, not only at the fixed part.
    std::uint8_t* cut = Payload(Bytes(packed.begin(), packed.end() - 1));
    EXPECT_FALSE(srvcldr_request_readable(cut));
    CM_KMFMes_Free(cut);
    // Ids outside the family are read by the common reply.
    std::uint8_t* other = Payload({1, 0x20});
    EXPECT_TRUE(srvcldr_request_readable(other));
    CM_KMFMes_Free(other);
}

}  // namespace
