// Both fuzz entries under the regular sanitizer build: messages and images
// of every kind cut at every length, then pseudo-random changes of them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kmf_msg.h"
#include "pb_image_fuzz_entry.h"
#include "pb_msg_fuzz_entry.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"

namespace pb_records_fuzz_replay_test {
namespace {

using namespace pb_records_test_support;
using Bytes = std::vector<std::uint8_t>;

// A record with a field of every row, written as a message and as an image.
struct Seeds {
    Bytes message, image;
};

Seeds MakeSeeds() {
    Record* r = pb_record_new(PB_RECORD_SLOTS, PB_MEM_PHONE);
    Bytes bytes(131);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 5 + 3);
    kmf_msg_node* msg = kmf_msg_node_new(PB_WRITE_REQ);
    kmf_sb_node* seq = kmf_sb_seq_new();
    for (int i = 0; i < PB_FIELD_DEF_ROWS; ++i) {
        const std::uint8_t type = PbFieldDef[i].type;
        const std::uint8_t kind = pb_field_kind_get(type);
        Field* f = kind == PB_KIND_TEXT ? Text(type, 0, type == PB_FT_NUMBER ? u"+44*12#3p4w" : u"N\u00E9me \u05D0")
                 : kind == PB_KIND_BYTES ? pb_field_create(type, 0, ooc_ptr(bytes.data()), 0)
                                         : pb_field_create(type, 0, 0x01020304u + i, 0);
        f->id = static_cast<std::uint8_t>(i + 1);
        if (auto* sb = reinterpret_cast<kmf_sb_node*>(ooc_send0(f, FIELD_TO_SB))) {
            if (i % 2)
                kmf_sb_seq_append(seq, sb);
            else
                kmf_sb_append(msg, sb);
        }
        if (!ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0)) pb_field_delete(f);
    }
    kmf_sb_append(msg, seq);
    std::uint8_t* payload = nullptr;
    kmf_msg_build(msg, &payload);
    Seeds s;
    s.message.assign(payload, payload + CM_KMFMes_GetLength(payload));
    CM_KMFMes_Free(payload);
    kmf_msg_node_free(msg);
    std::uint8_t image[PB_RECORD_IMAGE_MAX];
    std::uint16_t length = 0;
    // Fifteen fields of the rows fit the image.
    EXPECT_EQ(pb_record_image_build(r, image, &length), 1);
    s.image.assign(image, image + length);
    pb_record_delete(r);
    return s;
}

TEST(PbRecordsFuzzReplay, SeedsCutAtEveryLength) {
    const Seeds s = MakeSeeds();
    ASSERT_GT(s.message.size(), 200u);
    ASSERT_GT(s.image.size(), 100u);
    for (std::size_t n = 0; n <= s.message.size(); ++n) ASSERT_EQ(pb_msg_fuzz_one(s.message.data(), n), 0);
    for (std::size_t n = 0; n <= s.image.size(); ++n) ASSERT_EQ(pb_image_fuzz_one(s.image.data(), n), 0);
    // The message under every message id.
    Bytes any = s.message;
    for (int id = 0; id < 256; ++id) {
        any[1] = static_cast<std::uint8_t>(id);
        ASSERT_EQ(pb_msg_fuzz_one(any.data(), any.size()), 0);
    }
}

TEST(PbRecordsFuzzReplay, PseudoRandomChangesRunClean) {
    const Seeds s = MakeSeeds();
    std::mt19937 random(151);
    for (int round = 0; round < 3000; ++round) {
        Bytes m = round % 2 ? s.message : s.image;
        const int changes = 1 + random() % 6;
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = random() % m.size();
            switch (random() % 4) {
            case 0: m[at] = static_cast<std::uint8_t>(random()); break;
            case 1: m[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
            case 2: m[at] = static_cast<std::uint8_t>(random() % 2 ? 0xFF : 0); break;
            default: m.resize(at + 1); break;
            }
        }
        if (round % 2)
            ASSERT_EQ(pb_msg_fuzz_one(m.data(), m.size()), 0);
        else
            ASSERT_EQ(pb_image_fuzz_one(m.data(), m.size()), 0);
    }
}

}  // namespace
}  // namespace pb_records_fuzz_replay_test
