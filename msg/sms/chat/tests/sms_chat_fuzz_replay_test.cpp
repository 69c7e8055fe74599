// The fuzz entry of the chat's reading of the SMS server's messages under
// the regular sanitizer build: routed messages and registration answers
// cut at every length, then pseudo-random changes of their bytes.
#include <gtest/gtest.h>

#include <random>

#include "sms_chat_fuzz_entry.h"
#include "sms_chat_routed.h"

namespace sms_chat_fuzz_replay_test {
namespace {

using sms_chat_routed::Bytes;
using sms_chat_routed::Routed;

TEST(SmsChatFuzzReplay, SeedsCutAtEveryLength) {
    const Bytes inputs[] = {
        Routed("Bo: hi"),
        Routed(std::string(160, 'x')),
        Routed("two", 2),
        Routed("x", 1, 0x04),
        {0, 0x07, 0, 0},
        {0, 0x07, 4, 0},
    };
    for (const Bytes& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(sms_chat_fuzz_one(in.data(), n), 0) << n;
}

TEST(SmsChatFuzzReplay, ChangedBytesRunClean) {
    std::mt19937 random(11);
    const Bytes seed = Routed("Bo: see you at eight");
    for (int i = 0; i < 3000; ++i) {
        Bytes in = seed;
        const int changes = 1 + static_cast<int>(random() % 6);
        for (int c = 0; c < changes; ++c) in[random() % in.size()] = static_cast<std::uint8_t>(random());
        if (i % 7 == 0) in.resize(random() % (in.size() + 1));
        ASSERT_EQ(sms_chat_fuzz_one(in.data(), in.size()), 0) << i;
    }
}

}  // namespace
}  // namespace sms_chat_fuzz_replay_test
