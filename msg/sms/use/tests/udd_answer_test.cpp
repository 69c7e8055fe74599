// The phonebook's status answer as use details reads it: the memory in use
// of sub-block 0x15, and nothing from an answer that does not parse, is
// another message or lacks the sub-block; then the fuzz entry over the
// answer cut at every length and over pseudo-random bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "udd.h"
#include "udd_answer_fuzz_entry.h"

namespace udd_answer_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The answer {tid, 0x22, 0, count} with sub-blocks {id, 0, length, data}.
Bytes Answer(std::uint8_t id, const std::vector<Bytes>& blocks) {
    Bytes b = {0, id, 0, static_cast<std::uint8_t>(blocks.size())};
    for (const Bytes& sb : blocks) b.insert(b.end(), sb.begin(), sb.end());
    return b;
}
Bytes Block(std::uint8_t id, std::uint8_t first, std::uint16_t length = 8) {
    Bytes sb(length < 4 ? 4 : length, 0);
    sb[0] = id;
    sb[2] = static_cast<std::uint8_t>(length);
    sb[3] = static_cast<std::uint8_t>(length >> 8);
    if (sb.size() > 4) sb[4] = first;
    return sb;
}

bool Read(const Bytes& b, std::uint8_t* memory) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    const bool found = udd_memory_in_use(m, kmf_payload_available(m), memory);
    CM_KMFMes_Free(m);
    return found;
}

TEST(UddAnswer, MemoryInUse) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool found;
        std::uint8_t memory;
    } const cases[] = {
        {"memory 6", Answer(0x22, {Block(0x15, 6)}), true, 6},
        {"after another sub-block", Answer(0x22, {Block(0x0F, 1), Block(0x15, 2)}), true, 2},
        {"without the sub-block", Answer(0x22, {Block(0x0F, 6)}), false, 0},
        {"another message", Answer(0x08, {Block(0x15, 6)}), false, 0},
        {"the sub-block runs past the end", Bytes{0, 0x22, 0, 1, 0x15, 0, 8, 0, 6}, false, 0},
        {"the sub-block ends before its data", Answer(0x22, {Block(0x15, 6, 4)}), false, 0},
        {"only the id", Bytes{0, 0x22}, false, 0},
        {"nothing", Bytes{}, false, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t memory = 0;
        EXPECT_EQ(Read(c.bytes, &memory), c.found) << c.what;
        if (c.found) EXPECT_EQ(memory, c.memory) << c.what;
    }
    std::uint8_t memory = 0;
    EXPECT_FALSE(udd_memory_in_use(nullptr, 0, &memory));
}

TEST(UddAnswerFuzzReplay, CutAtEveryLengthAndRandomBytes) {
    const Bytes seed = Answer(0x22, {Block(0x0F, 1), Block(0x15, 6), Block(0x01, 0, 16)});
    for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(udd_answer_fuzz_one(seed.data(), n), 0);
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        Bytes b(random() % 64);
        for (auto& x : b) x = static_cast<std::uint8_t>(random() % 4 ? random() % 32 : random());
        if (b.size() > 1 && random() % 2) b[1] = 0x22;
        ASSERT_EQ(udd_answer_fuzz_one(b.data(), b.size()), 0);
    }
}

}  // namespace
}  // namespace udd_answer_test
