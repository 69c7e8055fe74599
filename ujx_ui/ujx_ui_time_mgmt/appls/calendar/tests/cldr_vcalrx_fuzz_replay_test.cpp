// The reception's fuzz entry under the regular sanitizer build: a
// well-formed object of each class and of an unknown and a reminder type,
// cut short at every length and with its bytes varied one at a time, then
// a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cldr_vcalrx_fuzz_entry.h"
#include "kmf_msg.h"
#include "os_mem_ready.h"
#include "vcs_cal_msg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Object(std::uint8_t cls, std::uint16_t type) {
    SrvvcsNoteReply r{};
    r.id = SRVVCS_NOTE_RECEIVED;
    r.todo = cls;
    r.alarm = 15;
    r.category = 0xFF;
    r.start_year = 2003, r.start_month = 5, r.start_day = 20, r.start_hour = 9, r.start_minute = 30;
    r.end_year = 2003, r.end_month = 5, r.end_day = 20, r.end_hour = 10, r.end_minute = 0;
    r.birth_year = 0xFFFF;
    r.priority = 0x20;
    r.note_type = type;
    ucs2_char subject[3] = {'a', 'b', 0};
    ucs2_char number[2] = {'1', 0};
    r.text2 = subject, r.length2 = 2;
    r.text3 = number, r.length3 = 1;
    std::uint8_t* m = srvvcs_note_reply_pack(SRVVCS_NOTE_RECEIVED, &r);
    Bytes b(m, m + srvvcs_note_reply_length(&r));
    CM_KMFMes_Free(m);
    return b;
}

TEST(CldrVcalrxFuzzReplay, ObjectsCutShortVariedAndPseudoRandomInputsRunClean) {
    os_mem_ready_once();
    for (const auto& [cls, type] : {std::pair<std::uint8_t, std::uint16_t>{0, 1}, {0, 0x40}, {0, 0x200}, {1, 1}}) {
        const Bytes object = Object(cls, type);
        for (std::size_t n = 0; n <= object.size(); ++n) ASSERT_EQ(cldr_vcalrx_fuzz_one(object.data(), n), 0);
        for (std::size_t at = 2; at < object.size(); ++at)
            for (std::uint8_t v : {0x00, 0x01, 0x02, 0x07, 0x80, 0xFF}) {
                Bytes b = object;
                b[at] = v;
                ASSERT_EQ(cldr_vcalrx_fuzz_one(b.data(), b.size()), 0) << at << " " << int{v};
            }
    }
    std::mt19937 random(110);
    Bytes input;
    for (int i = 0; i < 4000; ++i) {
        input.resize(i % 10 == 0 ? random() % 600 : 44 + random() % 40);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 4 == 0 ? random() : random() % 8);
        ASSERT_EQ(cldr_vcalrx_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
