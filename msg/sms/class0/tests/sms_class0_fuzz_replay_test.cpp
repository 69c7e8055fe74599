// The class-0 readers' fuzz entry under the regular sanitizer build: a
// class-0 indication and write answers cut at every length, lying lengths
// and counts, then pseudo-random runs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "os_mem.h"
#include "sms_class0.h"
#include "sms_class0_fuzz_entry.h"
#include "sms_msg.h"

namespace sms_class0_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Chunk(Bytes& run, std::uint8_t kind, const Bytes& bytes) {
    run.push_back(kind);
    run.push_back(static_cast<std::uint8_t>(bytes.size()));
    run.insert(run.end(), bytes.begin(), bytes.end());
}

// An indication of one deliver with its originator, centre and UCS-2 text.
Bytes ClassZero(std::uint8_t dcs) {
    Bytes sb = {0x00, 0, 0x04, 0x00, dcs, 0x90, 0x30, 0x21, 0x80, 0x10, 0x10, 0x40, 0, 0, 0, 3,
                0x82, 12, 1, 8, 12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87,
                0x82, 12, 2, 8, 7, 0x91, 0x94, 0x71, 0x07, 0x16, 0x00, 0x00,
                0x80, 8, 4, 2, 0, 'H', 0, 'i'};
    sb[1] = static_cast<std::uint8_t>(sb.size());
    Bytes ind = {0x21, 0x04, 0, 0, 0, 0, 0, 1};
    ind.insert(ind.end(), sb.begin(), sb.end());
    return ind;
}

TEST(SmsClass0FuzzReplay, CutAtEveryLengthAndLyingFields) {
    const Bytes ind = ClassZero(0x18);
    {
        // The reader's own answers: a whole class-0 indication yields its
        // sub-block, one cut short nothing; a write answer's status is byte 2.
        std::uint8_t* sb = smsclass0_class0_subblock(ind.data(), static_cast<std::uint32_t>(ind.size()));
        ASSERT_NE(sb, nullptr);
        EXPECT_EQ(std::memcmp(sb, ind.data() + 8, ind.size() - 8), 0);
        sms_buf_free(sb);
        EXPECT_EQ(smsclass0_class0_subblock(ind.data(), static_cast<std::uint32_t>(ind.size() - 1)), nullptr);
        const Bytes answer = {0, 0x01, 7};
        std::uint8_t status = 0;
        EXPECT_TRUE(smsclass0_write_status(answer.data(), 3, &status));
        EXPECT_EQ(status, 7);
        EXPECT_FALSE(smsclass0_write_status(answer.data(), 2, &status));
    }
    for (std::size_t n = 0; n <= ind.size(); ++n) {
        Bytes run;
        Chunk(run, 0, Bytes(ind.begin(), ind.begin() + static_cast<std::ptrdiff_t>(n)));
        Chunk(run, 1, Bytes(n % 13, 0x01));
        ASSERT_EQ(sms_class0_fuzz_one(run.data(), run.size()), 0) << n;
    }
    for (std::size_t at = 7; at < ind.size(); ++at) {
        for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{4}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            Bytes lying = ind;
            lying[at] = v;
            Bytes run;
            Chunk(run, 0, lying);
            ASSERT_EQ(sms_class0_fuzz_one(run.data(), run.size()), 0) << at << " " << int(v);
        }
    }
}

TEST(SmsClass0FuzzReplay, PseudoRandomRunsRunClean) {
    std::mt19937 random(17);
    const Bytes seed = ClassZero(0xF4);
    for (int i = 0; i < 3000; ++i) {
        Bytes run;
        const int chunks = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < chunks; ++c) {
            Bytes b = random() % 2 ? seed : Bytes(random() % 64);
            for (auto& x : b)
                if (random() % 8 == 0) x = static_cast<std::uint8_t>(random());
            b.resize(random() % (b.size() + 1));
            Chunk(run, static_cast<std::uint8_t>(random() % 2), b);
        }
        if (random() % 4 == 0) run.resize(random() % (run.size() + 1));
        ASSERT_EQ(sms_class0_fuzz_one(run.data(), run.size()), 0) << i;
    }
}

}  // namespace
}  // namespace sms_class0_fuzz_replay_test
