// The dispatcher's fuzz entry under the regular sanitizer build: note
// writes followed by requests of every id, the same writes with bytes
// changed, and a fixed series of pseudo-random request series.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cldr_msg.h"
#include "cldr_server_fuzz_entry.h"
#include "cldr_store_test_support.h"
#include "kmf_msg.h"
#include "os_mem_ready.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A packed request without its transaction, as one request of the input.
void Append(Bytes& input, std::uint8_t* packed) {
    const std::uint32_t n = kmf_payload_available(packed);
    input.push_back(static_cast<std::uint8_t>(n - 1));
    input.insert(input.end(), packed + 1, packed + n);
    CM_KMFMes_Free(packed);
}

Bytes Writes(std::uint8_t flags, int notes) {
    Bytes input{flags};
    for (int i = 0; i < notes; ++i) {
        // An id first (the ids are handed out from 1 on), then the write.
        input.insert(input.end(), {2, CLDR_NOTE_ID_REQ, static_cast<std::uint8_t>(i % 2)});
        cst::Request r(static_cast<std::uint32_t>(i + 1), i % 2 ? CLDR_TYPE_MEETING : CLDR_TYPE_CALL, cst::D(2003, 5, 17 + i % 3, 9 + i % 5),
                       static_cast<std::uint8_t>(i % 2));
        r.parts(static_cast<std::uint16_t>(i * 3), 2, 1, 0);
        r.note.alarm_lead = i % 3 ? 15 : CLDR_ALARM_LEAD_NONE;
        r.note.repeat = i % 4 ? 0 : 24;
        Append(input, cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &r.note));
    }
    return input;
}

TEST(CldrServerFuzzReplay, WritesThenEveryIdAndChangedAndRandomSeriesRunClean) {
    os_mem_ready_once();
    // The writes alone are taken, with the time and without it.
    for (std::uint8_t flags : {0, 1, 2}) {
        const Bytes input = Writes(flags, 6);
        ASSERT_EQ(cldr_server_fuzz_one(input.data(), input.size()), 0);
        EXPECT_EQ(cldr_server_fuzz_last_notes(), flags & 2 ? 0 : 6) << int(flags);
    }
    for (std::uint8_t flags = 0; flags < 4; ++flags) {
        Bytes input = Writes(flags, 6);
        // Every id with a short payload of note ids 1 and 2 (a delete, a
        // read, a check of a written note).
        for (unsigned id = 0; id < 256; ++id) {
            const Bytes req = {static_cast<std::uint8_t>(id), 0, 0, 0, static_cast<std::uint8_t>(1 + id % 2), 0, 0};
            input.push_back(static_cast<std::uint8_t>(req.size()));
            input.insert(input.end(), req.begin(), req.end());
        }
        ASSERT_EQ(cldr_server_fuzz_one(input.data(), input.size()), 0) << int(flags);
    }
    std::mt19937 random(158);
    const Bytes writes = Writes(1, 8);
    for (int i = 0; i < 600; ++i) {
        Bytes input = writes;
        for (int k = 0; k < 4; ++k) input[1 + random() % (input.size() - 1)] = static_cast<std::uint8_t>(random());
        ASSERT_EQ(cldr_server_fuzz_one(input.data(), input.size()), 0) << i;
    }
    for (int i = 0; i < 600; ++i) {
        Bytes input(1 + random() % 200);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        for (std::size_t at = 1; at + 1 < input.size(); at += 1 + input[at]) {
            input[at] = static_cast<std::uint8_t>(input[at] % 24);  // short requests, many of them
            if (input[at] == 0) input[at] = 1;
        }
        ASSERT_EQ(cldr_server_fuzz_one(input.data(), input.size()), 0) << i;
    }
}

}  // namespace
