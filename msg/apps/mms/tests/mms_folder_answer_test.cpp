// The folder dialog's reading of phonebook read answers: the name of the
// first record; none without a record or name; cut answers and random
// bytes through the fuzz entry.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "mms_folder_deleg.h"
#include "mms_folder_fuzz_entry.h"
#include "os_mem.h"

namespace {

// A read answer (0x08) with one record per name (a name sub-block each;
// an empty name: a record without one), or the not-found status.
std::vector<std::uint8_t> Answer(const std::vector<std::u16string>& names) {
    kmf_msg_node* msg = kmf_msg_node_new(0x08);
    EXPECT_NE(msg, nullptr);
    for (const std::u16string& name : names) {
        kmf_sb_node* seq = kmf_sb_seq_new();
        if (!name.empty()) {
            kmf_sb_node* field = kmf_sb_new(7);
            std::uint8_t* b = kmf_sb_bytes(field);
            std::memcpy(b + 6, name.data(), name.size() * 2);
            b[5] = static_cast<std::uint8_t>(2 * name.size() + 2);
            kmf_sb_seq_append(seq, field);
        }
        kmf_sb_append(msg, seq);
    }
    if (names.empty()) {
        kmf_sb_node* st = kmf_sb_new(0x0F);
        kmf_sb_bytes(st)[4] = 0x3B;
        kmf_sb_append(msg, st);
    }
    std::uint8_t* payload = nullptr;
    EXPECT_TRUE(kmf_msg_build(msg, &payload));
    kmf_msg_node_free(msg);
    const std::uint32_t n = kmf_payload_available(payload);
    std::vector<std::uint8_t> out(payload, payload + n);
    CM_KMFMes_Free(payload);
    return out;
}

std::u16string NameIn(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    ucs2_char* name = mms_folder_answer_name(m);
    std::u16string s;
    for (const ucs2_char* p = name; p && *p; ++p) s += static_cast<char16_t>(*p);
    if (name) os_block_dealloc(name);
    CM_KMFMes_Free(m);
    return s;
}

}  // namespace

TEST(MmsFolderAnswer, TheFirstRecordsName) {
    EXPECT_EQ(NameIn(Answer({u"Anna Berg"})), u"Anna Berg");
    EXPECT_EQ(NameIn(Answer({u"Anna", u"Bert"})), u"Anna") << "the first record";
    EXPECT_EQ(NameIn(Answer({u""})), u"") << "a record without a name";
    EXPECT_EQ(NameIn(Answer({})), u"") << "not found";
    EXPECT_EQ(mms_folder_answer_name(nullptr), nullptr);
}

TEST(MmsFolderAnswerFuzzReplay, CutAtEveryLengthAndRandomBytes) {
    const std::vector<std::uint8_t> whole = Answer({u"Anna Berg", u"Bert"});
    for (std::size_t n = 0; n <= whole.size(); ++n) mms_folder_fuzz_one(whole.data(), n);
    std::mt19937 random(147);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes = whole;
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        mms_folder_fuzz_one(bytes.data(), bytes.size());
    }
}
