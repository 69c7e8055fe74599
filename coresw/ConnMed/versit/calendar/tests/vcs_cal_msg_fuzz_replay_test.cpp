// The vCalendar messages' fuzz entry under the regular sanitizer build: a
// whole message of every format cut short at every length, then a fixed
// series of pseudo-random inputs whose lengths bytes are small enough to be
// met now and then.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem_ready.h"
#include "vcs_cal_msg_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(VcsCalMsgFuzzReplay, EveryFormatCutShortAndPseudoRandomInputsRunClean) {
    os_mem_ready_once();
    std::mt19937 random(159);
    for (std::uint8_t pick = 0; pick < 4; ++pick)
        for (std::uint8_t kind = 0; kind < 4; ++kind) {
            // A note of three 1-character texts with the block byte and the
            // kind, a block after them; a data message of length 2.
            Bytes input(1 + 44 + 6 + 44 + 4, 0);
            input[0] = pick;
            input[1 + 2] = kind;
            input[1 + 35] = input[1 + 37] = input[1 + 38] = 1;
            input[1 + 40] = 1;
            input[1 + 50 + 40] = 4;
            if (pick == 3) input[1 + 3] = 2;
            for (std::size_t i = 1 + 44; i < 1 + 50; ++i) input[i] = static_cast<std::uint8_t>(random());
            for (std::size_t n = 1; n <= input.size(); ++n) ASSERT_EQ(vcs_cal_msg_fuzz_one(input.data(), n), 0);
        }
    Bytes input;
    for (int i = 0; i < 6000; ++i) {
        input.resize(i % 10 == 0 ? random() % 400 : random() % 120);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 8 == 0 ? random() : random() % 3);
        if (input.size() > 41 && i % 2) input[41] = 1;  // the block byte
        ASSERT_EQ(vcs_cal_msg_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
