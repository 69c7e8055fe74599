// The store's fuzz entry under the regular sanitizer build: consistent
// records with every part, cut short at every length and one byte too
// long, then a fixed series of pseudo-random records.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "cldr_store.h"
#include "cldr_store_fuzz_entry.h"
#include "os_mem_ready.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Header lengths and vector size come from the same four arguments, so the record is consistent
// whatever is asked. The parts keep the filler 0x5A; only the header is copied over the front.
Bytes Record(std::uint16_t l1, std::uint16_t l2, std::uint8_t l3, std::uint8_t b, std::uint8_t category) {
    CldrNoteHeader h{};
    h.note_id = 3;
    h.type = CLDR_TYPE_MEETING;
    h.start = {2003, 5, 17, 9, 0, 0, 0};
    h.duration = 60;
    h.text1_length = l1;
    h.subject_length = l2;
    h.number_length = l3;
    h.block_length = b;
    h.category = category;
    Bytes bytes(cldr_note_record_size_get(l1, l2, l3, b), 0x5A);
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

TEST(CldrStoreFuzzReplay, RecordsCutShortAndPseudoRandomRecordsRunClean) {
    os_mem_ready_once();
    const std::vector<Bytes> records = {Record(0, 0, 0, 0, 0), Record(2, 3, 4, 1, 1), Record(0, 5, 0, 0, 2),
                                        Record(1, 0, 0, 1, 9)};
    for (const Bytes& record : records) {
        // The bound is inclusive: n equal to the size passes the whole record.
        for (std::size_t n = 0; n <= record.size(); ++n) ASSERT_EQ(cldr_store_fuzz_one(record.data(), n), 0);
        Bytes longer = record;
        longer.push_back(0);
        ASSERT_EQ(cldr_store_fuzz_one(longer.data(), longer.size()), 0);
    }
    // The seed is fixed and the standard fixes the engine's sequence, so a failing input comes
    // back on the next run.
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        // Sizes of 56 to 85 lie close around the header's 60.
        input.resize(i % 10 == 0 ? random() % 1200 : 56 + random() % 30);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
        if (i % 2 == 0 && input.size() >= CLDR_NOTE_HEADER_SIZE) {
            // Lengths that fit the bytes, so that whole reads are tried.
            std::uint32_t rest = static_cast<std::uint32_t>(input.size()) - CLDR_NOTE_HEADER_SIZE;
            // With 75 bytes and a 60-byte header, rest is 15 and l1 at most 7. If l1 is 4, rest
            // falls to 7, b takes the odd byte and l2 is 3: 8 + 6 + 1 = 15.
            const std::uint16_t l1 = static_cast<std::uint16_t>(random() % (rest / 2 + 1));
            rest -= 2u * l1;
            const std::uint8_t b = static_cast<std::uint8_t>(rest % 2);
            const std::uint16_t l2 = static_cast<std::uint16_t>((rest - b) / 2);
            // These offsets must follow the layout of CldrNoteHeader.
            std::memcpy(&input[52], &l1, 2);
            std::memcpy(&input[54], &l2, 2);
            input[56] = 0;
            input[57] = b;
        }
        ASSERT_EQ(cldr_store_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
