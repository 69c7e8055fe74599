// The store handler's reply readers' fuzz entry under the regular sanitizer
// build: well-formed replies of each kind cut short at every length, then
// pseudo-random inputs. The readers' answers on the well-formed ones.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sms_store_handler.h"
#include "sms_store_handler_fuzz_entry.h"

namespace sms_store_handler_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Four bytes of head, the last counting the entries, then two entries of 12 bytes: memory 1 with
// 10 places and 3 used, memory 2 with 50 and 20. Only the second counts, hence 50 - 20 = 30.
const Bytes kStatus = {0, 0x09, 0, 2, 2, 12, 1, 0, 0, 10, 0, 3, 0, 0, 0, 0,
                       2, 12, 2, 0, 0, 50, 0, 20, 0, 0, 0, 0};
const Bytes kBrowse = {0, 0x0D, 0, 0, 0x05, 0x01, 0, 1, 0, 2};
// The number stands high byte first in bytes 4 and 5, unlike the count in kBrowse, so 01 02 reads
// as 0x0102.
const Bytes kReference = {0, 0x2B, 0, 0, 0x01, 0x02, 0, 0};
const Bytes kRead = {0, 0x23, 0, 1, 0, 5, 0, 0, 0, 0, 0, 1, 0x80, 8, 2, 2, 0x68, 0x69, 0, 0};

TEST(SmsStoreHandlerFuzzReplay, ReadersOnWellFormedReplies) {
    std::uint16_t v = 0;
    EXPECT_TRUE(smshndlr_status_free(kStatus.data(), static_cast<std::uint32_t>(kStatus.size()), &v));
    EXPECT_EQ(v, 30) << "the phone memory's total less used; the SIM entry not counted";
    EXPECT_FALSE(smshndlr_status_free(kStatus.data(), static_cast<std::uint32_t>(kStatus.size() - 1), &v))
        << "an entry one byte short of the reply";
    // The call before left 30 here, so zero shows that a failed read clears the result.
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(smshndlr_browse_count(kBrowse.data(), static_cast<std::uint32_t>(kBrowse.size()), &v));
    EXPECT_EQ(v, 0x0105) << "the count low byte first, as the memory server sends it";
    // Five bytes end between the two bytes of the count; six are the least that hold it.
    EXPECT_FALSE(smshndlr_browse_count(kBrowse.data(), 5, &v));
    EXPECT_TRUE(smshndlr_reference(kReference.data(), 6, &v));
    EXPECT_EQ(v, 0x0102);
    EXPECT_FALSE(smshndlr_reference(kReference.data(), 5, &v));
}

TEST(SmsStoreHandlerFuzzReplay, CutShortAndPseudoRandomInputsRunClean) {
    for (const Bytes& reply : {kStatus, kBrowse, kReference, kRead}) {
        for (unsigned pick = 0; pick < 4; ++pick) {
            Bytes input = {static_cast<std::uint8_t>(pick)};
            input.insert(input.end(), reply.begin(), reply.end());
            // Every prefix is run, from the leading pick byte alone to the whole reply: kBrowse's
            // 10 bytes give 11 lengths for each pick.
            for (std::size_t n = 1; n <= input.size(); ++n) ASSERT_EQ(sms_store_handler_fuzz_one(input.data(), n), 0);
        }
    }
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 random(166);
    Bytes input;
    for (int i = 0; i < 4000; ++i) {
        // Every tenth input may reach 399 bytes, the others 39; a length of zero can come up too.
        input.resize(i % 10 == 0 ? random() % 400 : random() % 40);
        // About a quarter of the bytes are drawn from 0 to 15, the range of the entry counts,
        // memories and lengths in the replies above.
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 16 : random());
        ASSERT_EQ(sms_store_handler_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
}  // namespace sms_store_handler_fuzz_replay_test
