// The transactions' fuzz entry under the regular sanitizer build: answers
// of each kind, each under each transaction and bearer status, then
// pseudo-random changes of them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine_test_support.h"
#include "mms_pdu_samples.h"
#include "mms_transaction_fuzz_entry.h"
#include "os_mem_ready.h"

namespace mms_transaction_fuzz_replay_test {
namespace {

using mms_samples::Bytes;
using mms_samples::Cat;
using mms_samples::Text;

// Besides the samples: an empty answer, a lone header octet without its value, confirmations
// accepted and refused, versions 1.0, 2.0 and 3.0, and retrieved messages.
std::vector<Bytes> AnswerSeeds() {
    std::vector<Bytes> seeds = mms_samples::SamplePdus();
    seeds.push_back({});
    seeds.push_back({0x8C});
    seeds.push_back(Cat({{0x8C, 0x81, 0x98}, Text("T1"), {0x8D, 0x90, 0x92, 0x80}}));
    // The text value's length 4 covers the charset octet 0xEA, "No" and the ending zero.
    seeds.push_back(Cat({{0x8C, 0x81, 0x98}, Text("T1"), {0x8D, 0x90, 0x92, 0x88, 0x93, 0x04, 0xEA}, Text("No")}));
    seeds.push_back(Cat({{0x8C, 0x81, 0x98}, Text("T1"), {0x8D, 0xA0, 0x92, 0x80}}));
    seeds.push_back(Cat({{0x8C, 0x84, 0x98}, Text("R1"), {0x8D, 0x90, 0x84, 0x83, 'H', 'i'}}));
    seeds.push_back(Cat({{0x8C, 0x84, 0x98}, Text("R1"), {0x8D, 0xB0, 0x84, 0x83, 'H', 'i'}}));
    Bytes large = Cat({{0x8C, 0x84, 0x98}, Text("R1"), {0x8D, 0x90, 0x84, 0x83}});
    // 46080 octets is the largest retrieved PDU that gets accepted; the second copy is one octet
    // above that.
    large.resize(46080, 'x');
    seeds.push_back(large);
    large.push_back('x');
    seeds.push_back(large);
    return seeds;
}

class MmsTransactionFuzzReplay : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        os_mem_ready_once();
        EngineHeapCase::SetUp();
    }
};

TEST_F(MmsTransactionFuzzReplay, CompleteRunsCleanOverAnswersOfEveryKindAndPseudoRandomChanges) {
    const std::vector<Bytes> seeds = AnswerSeeds();
    for (const Bytes& seed : seeds) {
        for (std::uint8_t selector : {0x00, 0x01, 0x02, 0x0A, 0xF1, 0xF2, 0xF3}) {
            // The first octet is the selector, the rest the answer.
            const Bytes input = Cat({{selector}, seed});
            EXPECT_EQ(mms_transaction_fuzz_one(input.data(), input.size()), 0);
        }
    }
    std::mt19937 random(742);
    for (int i = 0; i < 6000; ++i) {
        const Bytes& seed = seeds[random() % seeds.size()];
        // The two large seeds run in the loop above; here they use up an iteration and are
        // skipped.
        if (seed.size() > 4096) continue;
        // Selectors 0x00 to 0xEF; 0xF1 to 0xF3 are used just in the loop above.
        Bytes input = Cat({{static_cast<std::uint8_t>(random() % 0xF0)}, seed});
        // The index starts at 1, so a change never touches the selector.
        for (int k = random() % 4; k > 0 && input.size() > 1; --k) input[1 + random() % (input.size() - 1)] = random();
        // The new length lies between 1 and size - 1, so the selector stays: 5 octets shrink to
        // between 1 and 4.
        for (int k = random() % 2; k > 0 && input.size() > 2; --k) input.resize(1 + random() % (input.size() - 1));
        EXPECT_EQ(mms_transaction_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace mms_transaction_fuzz_replay_test
