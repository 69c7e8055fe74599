// The pushes' fuzz entry under the regular sanitizer build: the sample
// PDUs, pushes of every type and version, then pseudo-random changes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine_test_support.h"
#include "mms_pdu_samples.h"
#include "mms_push_fuzz_entry.h"
#include "os_mem_ready.h"

namespace mms_push_fuzz_replay_test {
namespace {

using mms_samples::Bytes;
using mms_samples::Cat;
using mms_samples::Text;

std::vector<Bytes> PushSeeds() {
    std::vector<Bytes> seeds = mms_samples::SamplePdus();
    seeds.push_back({});
    for (std::uint8_t type = 0x7F; type <= 0x88; ++type) {
        for (std::uint8_t version : {0x90, 0xA0, 0x80}) {
            seeds.push_back(Cat({{0x8C, type, 0x98}, Text("T1"), {0x8D, version}}));
            seeds.push_back(Cat({{0x8C, type, 0x8D, version, 0x8F, 0x81}}));
        }
    }
    return seeds;
}

class MmsPushFuzzReplay : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        os_mem_ready_once();
        EngineHeapCase::SetUp();
    }
};

TEST_F(MmsPushFuzzReplay, PushesRunCleanOverEveryKindAndPseudoRandomChanges) {
    const std::vector<Bytes> seeds = PushSeeds();
    for (const Bytes& seed : seeds) EXPECT_EQ(mms_push_fuzz_one(seed.data(), seed.size()), 0);
    // The fixed seed repeats the same inputs in every run.
    std::mt19937 random(132);
    for (int i = 0; i < 3000; ++i) {
        Bytes input = seeds[random() % seeds.size()];
        if (input.size() > 4096) continue;
        // Overwrites up to three octets; the emptiness test keeps the modulo from dividing by
        // zero.
        for (int k = random() % 4; k > 0 && !input.empty(); --k) input[random() % input.size()] = random();
        // Cuts about every second input to a random shorter length, possibly to nothing.
        for (int k = random() % 2; k > 0 && input.size() > 1; --k) input.resize(random() % input.size());
        EXPECT_EQ(mms_push_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
}  // namespace mms_push_fuzz_replay_test
