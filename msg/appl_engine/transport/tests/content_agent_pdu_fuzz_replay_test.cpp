// The content agent's fuzz entry over the sample PDUs (retrieve
// confirmations at and above the limit among them) and pseudo-random
// changes of them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "content_agent_pdu_fuzz_entry.h"
#include "engine_test_support.h"
#include "mms_pdu_samples.h"

namespace content_agent_pdu_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ContentAgentPduFuzzReplay : public engine_test::EngineHeapCase {};

TEST_F(ContentAgentPduFuzzReplay, SamplesAndPseudoRandomPdusRunClean) {
    std::vector<Bytes> seeds = mms_samples::SamplePdus();
    std::unique_ptr<MmsMessage> large(mms_samples::RetrieveConf(true, 2, 23100));
    seeds.push_back(mms_samples::Encode(*large, false).octets);
    ASSERT_GT(seeds.back().size(), 46080u);
    seeds.push_back({});
    for (const Bytes& seed : seeds) ASSERT_EQ(content_agent_pdu_fuzz_one(seed.data(), seed.size()), 0);
    std::uint32_t state = 46080;
    for (int i = 0; i < 300; ++i) {
        Bytes b = seeds[i % (seeds.size() - 2)];
        for (int k = 0; k < 4; ++k) {
            state = state * 1103515245u + 12345u;
            const std::size_t at = (state >> 8) % b.size();
            b[at] = static_cast<std::uint8_t>(state >> 24);
        }
        ASSERT_EQ(content_agent_pdu_fuzz_one(b.data(), b.size()), 0) << "case " << i;
    }
}

}  // namespace

}  // namespace content_agent_pdu_fuzz_replay_test
