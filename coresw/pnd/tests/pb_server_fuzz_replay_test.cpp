// The server fuzz entry replayed over a fixed corpus: every message id of
// resource 0x03 up to 0x3F and 0xFF, each with no header, a header of
// zeros naming the contacts, a real write's header and record, a keyed
// reserve's header and key, and bytes of a fixed generator; then 6000
// inputs made from those by a fixed generator's byte changes, insertions
// and removals; on the phone with the real memories and the card loaded.
#include <gtest/gtest.h>

#include "pb_request_test_support.h"
#include "pb_server_fuzz_entry.h"
#include "pb_server_integ_support.h"
#include "pmm_test_folder.h"

namespace pb_server_fuzz_replay_test {
namespace {

pbt::Bytes Body(const pbt::Bytes& payload) { return pbt::Bytes(payload.begin() + 2, payload.end()); }

pbt::Bytes Built(kmf_msg_node* node) {
    std::uint8_t* m = nullptr;
    EXPECT_TRUE(kmf_msg_build(node, &m));
    kmf_msg_node_free(node);
    pbt::Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return b;
}

std::vector<pbt::Bytes> Corpus() {
    std::vector<pbt::Bytes> bodies = {
        {},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, PB_MEM_PHONE, 0, 0, 0, 0, PB_MEM_PHONE, 0, 0, 0, 0},
        Body(Built(pbq::WriteReq(1, PB_MEM_PHONE, PB_LOCATION_ANY, u"Fuzz", {u"+4930999"}))),
        Body(Built(pbq::WriteReq(1, PB_MEM_SIM, 3, u"Card", {u"112"}))),
        Body(pbt::reserve_keyed(1, PB_MEM_PHONE, 0x1234, 0)),
        Body(pbt::recovery_set(1, PB_RECOVERY_WRITE, {{PB_MEM_PHONE, 1}})),
    };
    std::uint32_t x = 0x2545F491;
    pbt::Bytes noise;
    for (int i = 0; i < 48; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(static_cast<std::uint8_t>(x >> 16));
    }
    bodies.push_back(noise);
    std::vector<pbt::Bytes> corpus;
    std::vector<unsigned> ids;
    for (unsigned id = 0; id <= 0x3F; ++id) ids.push_back(id);
    ids.push_back(0xFF);
    for (unsigned id : ids)
        for (const pbt::Bytes& b : bodies) {
            pbt::Bytes in = {static_cast<std::uint8_t>(id)};
            in.insert(in.end(), b.begin(), b.end());
            corpus.push_back(in);
        }
    return corpus;
}

TEST(PbServerFuzzReplay, EveryRequestIdWithSubBlocksGetsAnswersOnlyAndLeavesNothingHeld) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    pbt::Options o = pbi::real();
    o.timeout_ms = 600000;
    const int rc = pbt::run(
        [] {
            pbi::wait_started();
            pbi::sim_indicate(pbi::sim_event(fakesim::kAdn, PB_SIM_EVENT_CHANGED));
            ASSERT_EQ(pbt::next_key(pbt::kSubscriber, pbt::Key(PB_SIM_LOADED_IND), 20000).key,
                      pbt::Key(PB_SIM_LOADED_IND));
            const std::uint32_t blocks = pbt::live_blocks();
            std::vector<pbt::Bytes> corpus = Corpus();
            std::uint32_t y = 12345;
            const std::vector<pbt::Bytes> base = corpus;
            for (int k = 0; k < 6000; ++k) {
                pbt::Bytes in = base[k % base.size()];
                y = y * 1664525u + 1013904223u;
                const int edits = 1 + (y >> 28);
                for (int e = 0; e < edits; ++e) {
                    y = y * 1664525u + 1013904223u;
                    const unsigned op = (y >> 8) % 3;
                    const unsigned pos = in.empty() ? 0 : (y >> 12) % in.size();
                    if (op == 0 && !in.empty()) in[pos] = static_cast<std::uint8_t>(y >> 20);
                    else if (op == 1) in.insert(in.begin() + pos, static_cast<std::uint8_t>(y >> 20));
                    else if (!in.empty() && in.size() > 1) in.erase(in.begin() + pos);
                }
                if (in.empty()) continue;
                in[0] = static_cast<std::uint8_t>(in[0] % 0x40);
                corpus.push_back(in);
            }
            for (const pbt::Bytes& in : corpus) {
                SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << +in[0] << " size " << std::dec << in.size());
                EXPECT_EQ(pb_server_fuzz_one(in.data(), in.size()), 0);
            }
            // The writes among them keep their records; nothing else is left over.
            EXPECT_LE(pbt::live_blocks(), blocks + 64u);
        },
        o);
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace pb_server_fuzz_replay_test
