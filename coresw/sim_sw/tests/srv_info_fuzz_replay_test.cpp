// The fuzz entries of the read by path, raw APDU and information item
// requests and of the settings items' handlers under the regular sanitizer
// build: requests cut at every length, statuses of every kind, item lists at
// the answer's limit, handler requests of every operation around the
// records' sizes; then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pmm.h"
#include "pmm_test_folder.h"
#include "srv_info_fuzz_entry.h"

namespace srv_info_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SrvInfoFuzzReplay, RequestsAtEveryLengthAndPseudoRandomInputsRunClean) {
    std::mt19937 random(98);
    const Bytes path = {1, 0, 0, 0, 0x01, 0x00, 0, 0, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07, 0, 0, 0, 3, 9, 9};
    const Bytes apdu = {2, 0, 0, 0, 1, 0, 0, 7, 0xA0, 0xB0, 0, 0, 2, 0x90, 0x00, 1, 2};
    for (unsigned kind = 0; kind < 3; ++kind) {
        const Bytes& full = kind == 1 ? apdu : path;
        for (unsigned status = 0; status < 64; status += 3) {
            for (std::size_t n = 0; n <= full.size(); ++n) {
                Bytes input = {static_cast<std::uint8_t>(kind | status << 2)};
                input.insert(input.end(), full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
                ASSERT_EQ(srv_info_fuzz_one(input.data(), input.size()), 0);
            }
        }
    }
    // Item lists of up to 40 ids around the known ones.
    for (unsigned count = 0; count <= 40; ++count) {
        Bytes input = {2, 7, 0, 0, static_cast<std::uint8_t>(count + random() % 3)};
        for (unsigned i = 0; i < count; ++i) {
            const unsigned id = i % 5 == 0 ? 0x0001 : 0x3200 + random() % 16;
            input.push_back(static_cast<std::uint8_t>(id >> 8));
            input.push_back(static_cast<std::uint8_t>(id));
        }
        ASSERT_EQ(srv_info_fuzz_one(input.data(), input.size()), 0);
    }
    for (int i = 0; i < 3000; ++i) {
        Bytes input(random() % 300);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(srv_info_fuzz_one(input.data(), input.size()), 0);
    }
}

TEST(SrvInfoFuzzReplay, SettingsItemRequestsAroundTheRecordSizesRunClean) {
    pmm_test_folder_anew();
    ASSERT_TRUE(pmm_test_start());
    std::mt19937 random(146);
    for (unsigned item = 0; item < 4; ++item) {
        for (unsigned op = 0; op < 6; ++op) {
            for (unsigned record = 0; record < 3; ++record) {
                for (unsigned length : {0u, 1u, 2u, 7u, 8u, 9u, 511u, 521u, 522u, 523u, 1000u}) {
                    for (unsigned offset : {0u, 1u, 7u, 521u, 0xFFFFu}) {
                        Bytes input = {static_cast<std::uint8_t>(item | op << 2), static_cast<std::uint8_t>(record),
                                       static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
                                       static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
                        for (unsigned i = 0; i < length; ++i) input.push_back(static_cast<std::uint8_t>('a' + i % 26));
                        ASSERT_EQ(nvd_items_fuzz_one(input.data(), input.size()), 0);
                    }
                }
            }
        }
    }
    for (int i = 0; i < 2000; ++i) {
        Bytes input(random() % 700);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(nvd_items_fuzz_one(input.data(), input.size()), 0);
    }
    pmm_stop();
}

}  // namespace

}  // namespace srv_info_fuzz_replay_test
