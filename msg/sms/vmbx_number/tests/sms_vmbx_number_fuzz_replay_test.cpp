// The answer readers' fuzz entry under the regular sanitizer build: a
// phonebook answer with a mailbox number and the other answers cut at every
// length, lying lengths and counts, then pseudo-random runs; with the
// readers' results on whole answers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "sms_vmbx_number_fuzz_entry.h"
#include "sms_vmbx_number_msgs.h"

namespace sms_vmbx_number_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A phonebook read answer: a record holding the number element, or the
// status sub-block with `status`.
Bytes ReadAnswer(const std::u16string& number, std::uint8_t status = 0) {
    // Built through the KMF encoder, so the reader meets a really encoded answer. Status 0 chooses
    // the record with the number, so a status sub-block holding 0 cannot be asked for.
    kmf_msg_node* msg = kmf_msg_node_new(SMSVMBX_PB_READ_RESP);
    if (status) {
        kmf_sb_node* st = kmf_sb_new(SMSVMBX_PB_SB_STATUS);
        kmf_sb_bytes(st)[4] = status;
        kmf_sb_append(msg, st);
    } else {
        kmf_sb_node* seq = kmf_sb_seq_new();
        kmf_sb_bytes(seq)[5] = 2;
        kmf_sb_node* e = kmf_sb_new(SMSVMBX_PB_SB_NUMBER);
        std::memcpy(kmf_sb_bytes(e) + 10, number.data(), number.size() * 2);
        // Counts the terminator as the write request does: 8 characters give 18.
        kmf_sb_bytes(e)[9] = static_cast<std::uint8_t>(number.size() * 2 + 2);
        kmf_sb_seq_append(seq, e);
        kmf_sb_append(msg, seq);
    }
    std::uint8_t* p = nullptr;
    EXPECT_NE(kmf_msg_build(msg, &p), 0);
    kmf_msg_node_free(msg);
    // Copied into a vector so that the tests can cut and alter the bytes after the message block
    // is freed.
    Bytes out(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    return out;
}

// The phonebook readers take no length but ask the message block for it, so the bytes must lie in
// a block of exactly their size. The caller frees it.
std::uint8_t* Received(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    return m;
}

// The first byte of the fuzz input names the reader and the rest is the answer.
int Feed(std::uint8_t reader, const Bytes& b) {
    Bytes in{reader};
    in.insert(in.end(), b.begin(), b.end());
    return sms_vmbx_number_fuzz_one(in.data(), in.size());
}

TEST(SmsVmbxNumberFuzzReplay, AnswersWholeCutAndRandom) {
    // The readers on whole answers.
    struct Case {
        Bytes answer;
        SmsvmbxRead result;
        std::u16string number;
    };
    // The 25 characters of the second number are cut to 21. An empty element and status 0x3B both
    // mean missing, while status 39 is an error. The two-byte answer has the minimum length but
    // yields no tree.
    const Case cases[] = {
        {ReadAnswer(u"+4412345"), SmsvmbxRead::found, u"+4412345"},
        {ReadAnswer(u"+123456789012345678901234"), SmsvmbxRead::found, u"+12345678901234567890"},
        {ReadAnswer(u""), SmsvmbxRead::missing, u""},
        {ReadAnswer(u"", 0x3B), SmsvmbxRead::missing, u""},
        {ReadAnswer(u"", SMSVMBX_PB_STATUS_ERROR), SmsvmbxRead::error, u""},
        {Bytes{0, SMSVMBX_PB_READ_RESP}, SmsvmbxRead::error, u""},
    };
    for (const Case& c : cases) {
        std::uint8_t* m = Received(c.answer);
        // Room for 21 characters and the terminator.
        ucs2_char number[22];
        EXPECT_EQ(smsvmbx_pb_read_answer(m, number, 21), c.result);
        // The string is built up to the first zero unit, so this checks the termination too.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(number)), c.number);
        CM_KMFMes_Free(m);
    }
    const Bytes info = {0, 0x30, 0x3F, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x30};
    EXPECT_TRUE(smsvmbx_sim_info_mailboxes(info.data(), 13));
    // Only the length shrinks: the right bits still lie at byte 12, so a reader that ignored the
    // length would return true.
    EXPECT_FALSE(smsvmbx_sim_info_mailboxes(info.data(), 12)) << "byte 12 beyond the answer";
    Bytes one_bit = info;
    one_bit[12] = 0x10;
    EXPECT_FALSE(smsvmbx_sim_info_mailboxes(one_bit.data(), 13));
    Bytes failed = info;
    failed[3] = 0;
    EXPECT_FALSE(smsvmbx_sim_info_mailboxes(failed.data(), 13));
    const Bytes check = {0, 0x62, 1};
    EXPECT_TRUE(smsvmbx_call_check_rejects(check.data(), 3));
    EXPECT_TRUE(smsvmbx_call_check_rejects(check.data(), 2)) << "too short to say";
    const Bytes ok = {0, 0x62, 0};
    EXPECT_FALSE(smsvmbx_call_check_rejects(ok.data(), 3));
    const Bytes line = {0, 0x03, 0, 0, 1};
    // Both start at 9, a value not in the answer, so the checks below show that the reader wrote
    // them.
    std::uint8_t item = 9, value = 9;
    EXPECT_TRUE(smsvmbx_store_read_answer(line.data(), 5, &item, &value));
    EXPECT_EQ(item, 0);
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(smsvmbx_store_read_answer(line.data(), 4, &item, &value));

    // Cut at every length and with lying bytes.
    const Bytes whole = ReadAnswer(u"+4412345");
    // Runs from the empty answer to the whole one, each given to readers 0 to 4. A read beyond the
    // input would show as a sanitizer report rather than as a return value.
    for (std::size_t n = 0; n <= whole.size(); ++n)
        for (std::uint8_t r = 0; r < 5; ++r)
            ASSERT_EQ(Feed(r, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))), 0) << n;
    // One byte at a time is replaced, which makes ids, lengths and counts lie in turn. 0x0B is
    // also the id of the number element.
    for (std::size_t at = 0; at < whole.size(); ++at)
        for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0x0B}, std::uint8_t{0x7F},
                               std::uint8_t{0xFF}}) {
            Bytes lying = whole;
            lying[at] = v;
            ASSERT_EQ(Feed(0, lying), 0) << at << " " << int(v);
            ASSERT_EQ(Feed(1, lying), 0) << at << " " << int(v);
        }
    // The fixed seed gives the same sequence on each run, so a failing i can be repeated.
    std::mt19937 random(29);
    for (int i = 0; i < 3000; ++i) {
        // About half the runs start from the valid answer, to get past the parser's first checks;
        // the others start from 0 to 63 zero bytes. Roughly one byte in eight is then replaced.
        Bytes b = random() % 2 ? whole : Bytes(random() % 64);
        for (auto& x : b)
            if (random() % 8 == 0) x = static_cast<std::uint8_t>(random());
        // The + 1 lets the full length occur and avoids a division by zero when b is empty.
        b.resize(random() % (b.size() + 1));
        // The reader byte is random over its whole range, so values above 4 are fed as well.
        ASSERT_EQ(Feed(static_cast<std::uint8_t>(random()), b), 0) << i;
    }
}

}  // namespace
}  // namespace sms_vmbx_number_fuzz_replay_test

#include "texts_en.h"

namespace sms_vmbx_number_texts_test {
namespace {

// Every text the delegate and the voice mail reader show has its English
// text in the language pack.
TEST(SmsVmbxNumberTexts, EveryTextNamedHasAnEnglishText) {
    const std::vector<std::u16string> texts = ppmgen::english_texts();
    for (unsigned id : {0x0B96u, 0x0ABCu, 0x0ACDu, 0x08FFu, 0x0900u, 0x090Au, 0x09BBu, 0x086Du, 0x0744u, 0x09BDu,
                        0x09B6u, 0x0390u, 0x0454u, 0x0911u, 0x0AC3u, 0x0ABFu, 0x0ABAu, 0x0AD8u, 0x0AABu, 0x0478u,
                        0x0B95u}) {
        // Stops the test before an id beyond the pack is used as an index.
        ASSERT_LT(id, texts.size());
        EXPECT_NE(texts[id], ppmgen::placeholder_text(id)) << std::hex << id;
    }
    // Exact texts for two ids: a pack with its texts shifted to other ids could still pass the
    // placeholder check above.
    EXPECT_EQ(texts[0x09BD], u"Voice mailbox number saved");
    EXPECT_EQ(texts[0x0B96], u"Voice mailbox number:");
}

}  // namespace
}  // namespace sms_vmbx_number_texts_test
