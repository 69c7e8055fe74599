// The details dialog's fuzz entry over the servers' replies, each cut at
// every length, on the phone (its memory blocks); the whole replies read
// as the dialog reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mms_details_deleg.h"
#include "mms_details_fuzz_entry.h"
#include "msg_engine_interface.h"

namespace details_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A phonebook read reply with one record per name (an empty name: a
// record without a name field).
Bytes ReadReply(const std::vector<std::u16string>& names) {
    kmf_msg_node* msg = kmf_msg_node_new(MMS_DETAILS_PB_READ_RESP);
    EXPECT_NE(msg, nullptr);
    for (const std::u16string& name : names) {
        kmf_sb_node* seq = kmf_sb_seq_new();
        if (!name.empty()) {
            kmf_sb_node* field = kmf_sb_new(MMS_DETAILS_FIELD_NAME);
            const std::size_t n = std::min<std::size_t>(name.size(), 50);
            std::memcpy(kmf_sb_bytes(field) + 6, name.data(), 2 * n);
            kmf_sb_seq_append(seq, field);
        }
        kmf_sb_append(msg, seq);
    }
    std::uint8_t* payload = nullptr;
    kmf_msg_build(msg, &payload);
    kmf_msg_node_free(msg);
    Bytes out(payload, payload + kmf_payload_available(payload));
    CM_KMFMes_Free(payload);
    return out;
}

std::u16string NameOf(const Bytes& reply) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()));
    std::memcpy(m, reply.data(), reply.size());
    ucs2_char* name = mms_details_name_of(m);
    std::u16string s;
    for (const ucs2_char* p = name; p && *p; ++p) s += static_cast<char16_t>(*p);
    msgeng_wstr_free(&name);
    CM_KMFMes_Free(m);
    return s;
}

void Replay() {
    // The readings of whole replies.
    EXPECT_EQ(NameOf(ReadReply({u"Alice"})), u"Alice");
    EXPECT_EQ(NameOf(ReadReply({u"Alice", u"Bob"})), u"Alice") << "the first record";
    EXPECT_EQ(NameOf(ReadReply({u""})), u"") << "a record without a name";
    EXPECT_EQ(NameOf(ReadReply({std::u16string(60, u'n')})), std::u16string(50, u'n')) << "the field's room";
    const Bytes time = {1, 0x20, 1, 2, 0, 0, 2, 0, 0, 0, 0, 7, 0, 0, 1, 0, 0, 0, 0, 3};
    std::uint8_t order = 0, separator = 0;
    EXPECT_EQ(mms_details_clock_format_of(time.data(), 20, 2), 3);
    EXPECT_EQ(mms_details_clock_format_of(time.data(), 19, 2), 2) << "the entry past the reply's end";
    const Bytes date = {1, 0x26, 2 | 1 << 2, 0};  // format, then status
    EXPECT_TRUE(mms_details_date_format_of(date.data(), 4, &order, &separator));
    EXPECT_EQ(order, 2);
    EXPECT_EQ(separator, 1);
    EXPECT_FALSE(mms_details_date_format_of(date.data(), 3, &order, &separator));
    EXPECT_EQ(order, 3);
    EXPECT_EQ(separator, 2);
    const Bytes failed = {1, 0x26, 2 | 1 << 2, 1};  // status 1 in byte 3
    EXPECT_FALSE(mms_details_date_format_of(failed.data(), 4, &order, &separator));
    EXPECT_EQ(order, 3);

    // The entry over each reply cut at every length.
    std::vector<Bytes> seeds;
    Bytes t = {0};
    t.insert(t.end(), time.begin(), time.end());
    seeds.push_back(t);
    Bytes d = {1};
    d.insert(d.end(), date.begin(), date.end());
    seeds.push_back(d);
    for (const std::vector<std::u16string>& names :
         {std::vector<std::u16string>{u"Alice"}, {u"Alice", u"Bob"}, {u""}, {std::u16string(60, u'n')}}) {
        Bytes r = {2};
        const Bytes reply = ReadReply(names);
        r.insert(r.end(), reply.begin(), reply.end());
        seeds.push_back(r);
    }
    for (const Bytes& seed : seeds)
        for (std::size_t n = 0; n <= seed.size(); ++n) EXPECT_EQ(mms_details_fuzz_one(seed.data(), n), 0);
    // Lengths and counts that promise more than there is.
    Bytes lying = seeds[2];
    for (std::size_t i = 1; i < lying.size(); ++i) {
        Bytes b = lying;
        b[i] = 0xFF;
        EXPECT_EQ(mms_details_fuzz_one(b.data(), b.size()), 0);
    }
}

}  // namespace
}  // namespace details_fuzz_replay_test

TEST(MmsDetailsFuzzReplay, RepliesCutAtEveryLengthAndWithLyingLengths) {
    dialog_test::Run(details_fuzz_replay_test::Replay);
}
