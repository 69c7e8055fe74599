// The stored emergency record's fuzz entry under the regular sanitizer build:
// a valid record cut at every length and with every byte changed, then a
// fixed series of pseudo-random records.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "call_emergency_fuzz_entry.h"
#include "call_repeat.h"

namespace call_emergency_fuzz_replay_test {

namespace {

TEST(CallEmergencyFuzzReplay, CutAndChangedRecordsAndPseudoRandomInputsRunClean) {
    CallEmergencyNumber e[3] = {};
    const char* numbers[3] = {"110", "119", "999999"};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; numbers[i][k]; ++k) e[i].number[k] = static_cast<unsigned char>(numbers[i][k]);
        e[i].length = static_cast<std::uint8_t>(std::char_traits<char>::length(numbers[i]));
        e[i].network[0] = static_cast<std::uint8_t>(0x62 + i), e[i].network[1] = 0xF2, e[i].network[2] = 0xFF;
    }
    const std::vector<std::uint8_t> record = call_emergency_record_build(e, 3);
    for (std::size_t n = 0; n <= record.size(); ++n) ASSERT_EQ(call_emergency_fuzz_one(record.data(), n), 0);
    for (std::size_t i = 0; i < record.size(); ++i) {
        for (unsigned v : {0u, 1u, 7u, 0x80u, 0xFFu}) {
            std::vector<std::uint8_t> changed = record;
            changed[i] = static_cast<std::uint8_t>(v);
            ASSERT_EQ(call_emergency_fuzz_one(changed.data(), changed.size()), 0);
        }
    }
    std::mt19937 random(740);
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 5000; ++i) {
        input.resize(random() % 64);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 4 : random());
        ASSERT_EQ(call_emergency_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace call_emergency_fuzz_replay_test
