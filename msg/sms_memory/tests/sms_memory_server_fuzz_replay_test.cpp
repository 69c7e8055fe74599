// The SMS memory server's fuzz entry under the regular sanitizer build:
// every request id with its fixed part cut short and whole, write requests
// with sub-block chains whose lengths lie, the SIM memory loading records
// of arbitrary bytes, then pseudo-random runs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pmm.h"
#include "sms_mem_msg.h"
#include "sms_mem_test_support.h"
#include "sms_memory_server_fuzz_entry.h"
#include "sms_subblock.h"
#include "sms_test_support.h"

namespace sms_memory_server_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

void Chunk(Bytes& run, std::uint8_t tag, const Bytes& bytes) {
    run.push_back(tag);
    run.push_back(static_cast<std::uint8_t>(bytes.size()));
    run.insert(run.end(), bytes.begin(), bytes.end());
}

class SmsMemoryServerFuzzReplay : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sms_test::FreshPhone()); }
    void TearDown() override { pmm_stop(); }
    PmmTestFolder folder_;
};

TEST_F(SmsMemoryServerFuzzReplay, RequestsCutShortAndLyingChainsRunClean) {
    // A stored message's write request: a delivered text in its sub-block.
    const SmsTpduRecord tpdu = sms_mem_test::DeliverTpdu("hi");
    std::uint8_t* sb = sms_tpdu_to_subblock(&tpdu);
    ASSERT_NE(sb, nullptr);
    const Bytes record(sb, sb + sb[1]);
    sms_buf_free(sb);
    Bytes write = {1, SMS_MEM_WRITE_REQ, SMS_MEMORY_PHONE, 2, 0, 0, SMS_STATUS_UNREAD, 1};
    write.insert(write.end(), record.begin(), record.end());

    for (std::uint8_t id = 0; id <= SMS_MEM_LAST_REQ + 2; ++id) {
        Bytes whole = id == SMS_MEM_WRITE_REQ ? write : Bytes(12, 0);
        whole[1] = id;
        for (std::size_t n = 0; n <= whole.size(); ++n) {
            Bytes run;
            // The SIM memory ready with two records first, one of them the
            // write's bytes as a record image.
            Chunk(run, 2, {2, 0x7D});
            Chunk(run, 1, {0x95, 0x01, 0x00, 0x00});
            Chunk(run, 1, {0x95});
            Chunk(run, 0, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
            Chunk(run, 1, {0x7A});
            sms_memory_server_fuzz_one(run.data(), run.size());
        }
    }
    // The chain's count and lengths saying more than is there.
    for (std::size_t at = 7; at < write.size(); ++at) {
        for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            Bytes lying = write;
            lying[at] = v;
            Bytes run;
            Chunk(run, 0, lying);
            Chunk(run, 0, {2, SMS_MEM_CONCAT_READ_REQ, 2, 2, 0, 1, 0, 0});
            Chunk(run, 0, {3, SMS_MEM_CONCAT_BROWSE_REQ, 0, 2, 15, 0});
            sms_memory_server_fuzz_one(run.data(), run.size());
        }
    }
}

// Stored records of every group of the store cut at every few lengths and
// of arbitrary bytes, read by the memories' start and by the requests that
// list, read and name what is stored.
TEST_F(SmsMemoryServerFuzzReplay, StoredRecordsOfAnyBytesRunClean) {
    std::mt19937 random(31);
    for (std::uint8_t group = 0; group < 8; ++group) {
        for (std::size_t length : {0u, 1u, 2u, 4u, 5u, 20u, 88u, 132u, 200u, 253u}) {
            Bytes record = {group, static_cast<std::uint8_t>(random() % 3)};
            for (std::size_t i = 0; i < length; ++i) record.push_back(static_cast<std::uint8_t>(random()));
            // A plausible first byte now and then: a message record's kind.
            if (length > 0 && random() % 2) record[2] = static_cast<std::uint8_t>(random() % 8);
            Bytes run;
            Chunk(run, 4, record);
            Chunk(run, 0, {1, SMS_MEM_BROWSE_REQ, 0, 0, SMS_MASK_ANY, 0});
            Chunk(run, 0, {2, SMS_MEM_CONCAT_BROWSE_REQ, 2, 2, SMS_MASK_ANY, 0});
            Chunk(run, 0, {3, SMS_MEM_HEADER_REQ, 2, 0xFF, 0, record[1], 0, 0});
            Chunk(run, 0, {4, SMS_MEM_READ_REQ, 2, 0xFF, 0, record[1], 1, 0});
            Chunk(run, 0, {5, SMS_MEM_FOLDERS_READ_REQ, 0, 0});
            Chunk(run, 0, {6, SMS_MEM_STATUS_REQ, 0, 0});
            Chunk(run, 0, {7, SMS_MEM_MOVE_REQ, 0, record[1], 0xFF, 2, 2, 2});
            sms_memory_server_fuzz_one(run.data(), run.size());
        }
    }
}

TEST_F(SmsMemoryServerFuzzReplay, PseudoRandomRunsRunClean) {
    std::mt19937 random(20261231);
    for (int i = 0; i < 300; ++i) {
        Bytes run(random() % 600);
        for (std::uint8_t& b : run) b = static_cast<std::uint8_t>(random());
        // Mostly requests of known ids.
        for (std::size_t at = 0; at + 3 < run.size(); at += 2 + run[at + 1]) {
            if (run[at] % 5 == 0) run[at + 3] = static_cast<std::uint8_t>(2 * (run[at + 3] % 22));
        }
        sms_memory_server_fuzz_one(run.data(), run.size());
    }
}

}  // namespace

}  // namespace sms_memory_server_fuzz_replay_test
