// The interval sets' record fuzz entry under the regular sanitizer build:
// a set and a timer record as the countdown writes them, cut at every
// length and with each byte varied, the slots record likewise, then a
// fixed series of pseudo-random records of each kind.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cdtimer_app.h"
#include "cdtimer_record_fuzz_entry.h"
#include "cdtimer_sets.h"

namespace cdtimer_record_fuzz_test {
namespace {

std::vector<std::uint8_t> Input(std::uint8_t kind, const std::uint8_t* bytes, std::size_t n) {
    std::vector<std::uint8_t> in{kind};
    in.insert(in.end(), bytes, bytes + n);
    return in;
}

void Varied(const std::vector<std::uint8_t>& in) {
    for (std::size_t n = 0; n <= in.size(); ++n) cdtimer_record_fuzz_one(in.data(), n);
    for (std::size_t k = 1; k < in.size(); ++k)
        for (std::uint8_t v : {0x00, 0x01, 0x7F, 0xFF}) {
            std::vector<std::uint8_t> b = in;
            b[k] = v;
            cdtimer_record_fuzz_one(b.data(), b.size());
        }
}

TEST(CdtimerRecordFuzz, ReplaysVariedRecords) {
    CdtSetImage set{};
    const char16_t tea[] = u"Tea";
    for (unsigned i = 0; i < 3; ++i) set.name[i] = tea[i];
    for (auto& t : set.timers) t = CDT_NO_RECORD;
    set.timers[0] = 2, set.timers[1] = 3;
    std::uint8_t set_bytes[CDT_SET_RECORD_BYTES + 2];
    Varied(Input(1, set_bytes, cdt_set_bytes(&set, set_bytes)));

    CdtTimerImage timer{};
    timer.seconds = 90;
    const char16_t steep[] = u"Steep";
    for (unsigned i = 0; i < 5; ++i) timer.name[i] = steep[i];
    std::uint8_t timer_bytes[CDT_TIMER_RECORD_BYTES + 2];
    Varied(Input(2, timer_bytes, cdt_timer_bytes(&timer, timer_bytes)));

    const std::uint8_t slots[CDT_SLOTS_RECORD_BYTES] = {2, 0, 0xFF, 0xFF, 4, 0, 5, 0, 0xFF, 0xFF, 6, 0};
    Varied(Input(0, slots, sizeof slots));

    std::mt19937 gen(24);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> b(1 + gen() % (CDT_SET_RECORD_BYTES + 8));
        for (auto& x : b) x = static_cast<std::uint8_t>(gen() % 4 == 0 ? gen() : gen() % 3);
        cdtimer_record_fuzz_one(b.data(), b.size());
    }
    SUCCEED();
}

}  // namespace
}  // namespace cdtimer_record_fuzz_test
