// The MMS engine's fuzz entries under the regular sanitizer build: stored
// records of each kind with operations on their entries, and pushed PDUs
// under each setting, then pseudo-random changes of them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "mms_engine_test_support.h"
#include "mms_notification_record_fuzz_entry.h"
#include "mms_push_handler_fuzz_entry.h"
#include "notification_store.h"
#include "os_mem_ready.h"

namespace mms_engine_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace nr = notification_record;

// Builds a record image with every byte not set here equal to fill. The texts are copied without a
// terminator and cut at 256 and 100 bytes, so what follows a text is fill: with 0 it ends there,
// while empty texts over 0xAB leave fields full of 0xAB.
Bytes Record(std::uint16_t id, std::uint8_t phase, const std::string& location, const std::string& transaction,
             std::uint8_t fill = 0) {
    Bytes r(nr::kSize, fill);
    std::memcpy(r.data(), &id, 2);
    r[nr::kPhase] = phase;
    std::memcpy(r.data() + nr::kLocation, location.data(), std::min<std::size_t>(location.size(), 256));
    std::memcpy(r.data() + nr::kTransaction, transaction.data(), std::min<std::size_t>(transaction.size(), 100));
    return r;
}

// Overwrites up to five bytes, then one time in four shortens the input and one time in four
// appends a byte. Bytes before from keep their values, and the size checks also keep the
// remainders from dividing by zero. With from at 0 the input can shrink to nothing.
void Mutate(std::mt19937& random, Bytes& input, std::size_t from) {
    for (int k = random() % 6; k > 0 && input.size() > from; --k)
        input[from + random() % (input.size() - from)] = static_cast<std::uint8_t>(random());
    if (random() % 4 == 0 && input.size() > from + 1) input.resize(from + random() % (input.size() - from));
    if (random() % 4 == 0) input.push_back(static_cast<std::uint8_t>(random()));
}

class MmsEngineFuzzReplay : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        os_mem_ready_once();
        EngineHeapCase::SetUp();
    }
};

TEST_F(MmsEngineFuzzReplay, StoredRecordsOfEveryKindRunClean) {
    std::vector<Bytes> seeds = {
        {},
        Record(1, 1, "http://m/1", "T1"),
        Record(7, 3, "http://m/1", "T1"),
        Record(7, 4, "http://m/done", "T"),
        Record(0, 1, "http://m/empty", "T"),
        Record(0xFFFF, 2, std::string(256, 'L'), std::string(100, 'T'), 0xFF),
        Record(2, 1, "", "", 0xAB),
    };
    // Changed before the operations are appended below, so the advertisement is tried both alone
    // and with them.
    seeds[1][nr::kClass] = MMS_CLASS_ADVERTISEMENT;
    // Operations after the record: each kind, a failing write, a long id.
    const Bytes ops = {0, 3, 1, 0x82, 2, 1, 3, 120, 4, 1, 5, 0, 6, 0, 3, 0xFF, 4, 0x10, 1, 0, 5, 0, 4, 0, 7, 1};
    // Taken before the loop, which appends to seeds and would otherwise never reach its end. Index
    // 0, the empty input, gets no operations, so 7 seeds become 13.
    const std::size_t plain = seeds.size();
    for (std::size_t i = 1; i < plain; ++i) {
        Bytes with = seeds[i];
        with.insert(with.end(), ops.begin(), ops.end());
        seeds.push_back(with);
    }
    for (const Bytes& seed : seeds) ASSERT_EQ(mms_notification_record_fuzz_one(seed.data(), seed.size()), 0);
    // A fixed seed makes each run try the same inputs, so a failure can be repeated.
    std::mt19937 random(223);
    for (int i = 0; i < 3000; ++i) {
        Bytes input = seeds[random() % seeds.size()];
        Mutate(random, input, 0);
        ASSERT_EQ(mms_notification_record_fuzz_one(input.data(), input.size()), 0);
    }
}

TEST_F(MmsEngineFuzzReplay, PushedPdusUnderEverySettingRunClean) {
    using mms_engine_test::NotificationPdu;
    const std::string location = "http://m/1", long_location(256, 'l'), edge_location(255, 'e');
    // Covers the message classes, a missing location, an empty transaction id, locations of 255
    // and 256 characters, and PDUs that stop after two bytes, one byte or none.
    std::vector<Bytes> pdus = {
        NotificationPdu("T1", &location),
        NotificationPdu("T2", &location, "Advertisement"),
        NotificationPdu("T3", &location, "Informational"),
        NotificationPdu("T4", &location, "Gossip"),
        NotificationPdu("T5", nullptr),
        NotificationPdu("", &location),
        NotificationPdu("T6", &long_location),
        NotificationPdu("T7", &edge_location),
        NotificationPdu(std::string(100, 't'), &location),
        NotificationPdu("T8", &location, nullptr, 0x86),
        NotificationPdu("T9", &location, nullptr, 0x84),
        {},
        {0x8C},
        {0x8C, 0x82},
    };
    std::vector<Bytes> seeds;
    for (const Bytes& pdu : pdus) {
        for (std::uint8_t status : {0, 0x84}) {
            for (std::uint8_t bits : {0x25, 0x05, 0x21, 0x24, 0x2D, 0x29, 0x36, 0x32, 0x66, 0x27, 0x00, 0x3F}) {
                // The status comes first, then the settings byte, then the PDU. The 14 PDUs with 2
                // statuses and 12 settings bytes make 336 inputs, each run unchanged before any is
                // mutated.
                Bytes input{status, bits};
                input.insert(input.end(), pdu.begin(), pdu.end());
                seeds.push_back(input);
                ASSERT_EQ(mms_push_handler_fuzz_one(input.data(), input.size()), 0);
            }
        }
    }
    std::mt19937 random(224);
    for (int i = 0; i < 3000; ++i) {
        Bytes input = seeds[random() % seeds.size()];
        // Starting at 0 lets the status and settings bytes change too, and an input may end up
        // shorter than those two.
        Mutate(random, input, 0);
        ASSERT_EQ(mms_push_handler_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
}  // namespace mms_engine_fuzz_replay_test
