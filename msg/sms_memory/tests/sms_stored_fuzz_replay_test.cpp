// The stored records' fuzz entry under the regular sanitizer build: records
// of every kind cut short at every length and with their length bytes
// changed, then pseudo-random inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "sms_mem_test_support.h"
#include "sms_stored_fuzz_entry.h"
#include "sms_subblock.h"

namespace sms_stored_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;


// Each record is fed under three leading bytes, 0, 1 and 2, first at every length and then with
// single bytes changed. The assertions only ask for a return of 0, so bad reads are left to the
// sanitizers to report.
TEST(SmsStoredFuzzReplay, RecordsCutShortAndPseudoRandomInputsRunClean) {
    std::vector<Bytes> records;
    records.push_back(sms_mem_test::SubBlockOf(sms_mem_test::DeliverTpdu("hello there", 0x10, 5, 3, 2)));
    for (std::uint8_t kind = 1; kind <= SMS_TPDU_KIND_MAX; ++kind) {
        SmsTpduRecord r = sms_mem_test::DeliverTpdu("x");
        r.kind = kind;
        r.u.bytes[3] = 4;
        records.push_back(sms_mem_test::SubBlockOf(r));
    }
    // Bytes 2 and 3 give the whole length, high byte first: 0 and 36 match the 36 bytes listed.
    // The block at byte 4 states 16, which takes it up to byte 19.
    records.push_back({SMS_RECORD_PICTURE, 2, 0, 36, SMS_SB_PICTURE, 0, 0, 16, 2, 5, 0, 1, 8, 8, 0, 4, 1, 2, 3, 4,
                       0, 20, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (const Bytes& record : records) {
        ASSERT_FALSE(record.empty());
        for (std::uint8_t pick = 0; pick < 3; ++pick) {
            Bytes input = {pick};
            if (pick == 0) input.insert(input.end(), {2, 2, 1, 0, 3, 1});  // a phone image's head
            // Where the record starts: 7 behind a phone image's head, otherwise 1.
            const std::size_t head = input.size();
            input.insert(input.end(), record.begin(), record.end());
            for (std::size_t n = 1; n <= input.size(); ++n) ASSERT_EQ(sms_stored_fuzz_one(input.data(), n), 0);
            // These four bytes cover the kind and the length, which sits in byte 1 or in bytes 2
            // and 3. Each change is made on a fresh copy, so an input differs from the valid one
            // in at most one byte.
            for (std::size_t at = head; at < head + 4 && at < input.size(); ++at) {
                for (const std::uint8_t v : {0x00, 0x01, 0x7F, 0xFF}) {
                    Bytes changed = input;
                    changed[at] = v;
                    ASSERT_EQ(sms_stored_fuzz_one(changed.data(), changed.size()), 0);
                }
            }
        }
    }
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 5000; ++i) {
        input.resize(random() % 300);
        // About a third of the bytes are drawn from 0 to 7, so that small kinds and lengths turn
        // up far more often than in uniform bytes.
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 8 : random());
        ASSERT_EQ(sms_stored_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace sms_stored_fuzz_replay_test
