// The catalogue's fuzz entry under the regular sanitizer build: requests
// made with the client's pack routines (a save, saves in parts, lists, gets,
// reads, deletes) and the profile's answers, as they are and with bytes
// changed, cut and spliced.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "srvtone.h"
#include "srvtone_catalogue_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the whole payload of a packed message into a vector and then frees the message. The
// length comes from the message itself, so it has to be read before the free, and the caller must
// not use m afterwards.
Bytes Take(std::uint8_t* m) {
    Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return b;
}

// Byte 1 as the entry's table index: list, save, delete, get, save part,
// read part, profile answer, profile indication.
Bytes Indexed(Bytes b, std::uint8_t index) {
    if (b.size() >= 2) b[1] = index;
    return b;
}

TEST(SrvToneCatalogueFuzzReplay, ChangedRequestsRunClean) {
    // The pack routines allocate messages: the entry sets the memory up.
    srvtone_catalogue_fuzz_one(nullptr, 0);
    // Nine bytes: a frequency table with the one entry 0x01B8 (440, low byte first), two zero
    // bytes that close it, the note pair 64, 25 and the end code.
    const Bytes sequence = {0, SRVTONE_SEQ_FREQUENCIES, 0xB8, 0x01, 0, 0, 64, 25, SRVTONE_SEQ_END};
    const std::uint16_t name[] = {'A', 'b'};
    std::vector<Bytes> seed;
    for (std::uint8_t options : {0, 1, 2, 3, 0x40, 0x80, 0xC2}) {
        ToneListReq r{1, 0, 0, options};
        seed.push_back(Indexed(Take(srvtone_kmf_tone_list_req_pack(&r)), 0));
    }
    ToneSaveReq save{2, SRVTONE_TONE_FIRST_FREE, 3, 2, name, static_cast<std::uint16_t>(sequence.size()), sequence.data(), 0};
    seed.push_back(Indexed(Take(srvtone_kmf_tone_save_req_pack(&save)), 1));
    seed.push_back(Indexed(Take(srvtone_kmf_tone_delete_req_pack(3, 404)), 2));
    seed.push_back(Indexed(Take(srvtone_kmf_tone_delete_req_pack(3, SRVTONE_TONE_ALL_STORED)), 2));
    for (std::uint16_t id : {404, 100, 8})
        seed.push_back(Indexed(Take(srvtone_kmf_tone_get_req_pack(4, id)), 3));
    // The two parts cut the nine bytes at offset 5, between the two zero bytes that close the
    // frequency table. Neither part is a complete sequence alone; 5 + 4 bytes make it whole.
    ToneSavePartReq first{5, SRVTONE_TONE_FIRST_FREE, 3, SRVTONE_PART_FIRST, 2, 0, 5, name, sequence.data()};
    ToneSavePartReq last{5, 404, 3, SRVTONE_PART_LAST, 0, 5, 4, nullptr, sequence.data() + 5};
    seed.push_back(Indexed(Take(srvtone_kmf_tone_save_part_req_pack(&first)), 4));
    seed.push_back(Indexed(Take(srvtone_kmf_tone_save_part_req_pack(&last)), 4));
    for (std::uint16_t offset : {0, 4, 9}) {
        ToneReadPartReq r{6, 404, offset, 5};
        seed.push_back(Indexed(Take(srvtone_kmf_tone_read_part_req_pack(&r)), 5));
    }
    // Written by hand with the table index 6 already in byte 1. Byte 3 announces three items:
    // settings 2 and 5 with a one-byte value (length 9 each) and setting 3 with an eight-byte
    // value (length 16).
    seed.push_back({0, 6, 0, 3, 2, 9, 2, 1, 0xFF, 0, 0, 1, 2, 2, 9, 5, 1, 0xFF, 0, 0, 1, 4, 2, 16, 3, 1, 0xFF, 0, 0, 8,
                    0, 0, 0, 8, 0, 0, 0, 7});
    seed.push_back({0, 7, 0xFF, 0, 0, 0, 0, 1, 3});

    // The seeds in order: save, list, read, parts.
    srvtone_catalogue_fuzz_one(nullptr, 0);
    const std::vector<std::uint8_t> whole = srvtone_catalogue_fuzz_input(seed);
    const unsigned long before = srvtone_catalogue_fuzz_answers();
    srvtone_catalogue_fuzz_one(whole.data(), whole.size());
    // There are 20 seeds: 7 lists, 1 save, 2 deletes, 3 gets, 2 parts, 3 reads and 2 profile
    // messages. The profile messages get no answer, which leaves 18.
    EXPECT_EQ(srvtone_catalogue_fuzz_answers() - before, seed.size() - 2) << "every request answered";
    EXPECT_EQ(srvtone_catalogue_fuzz_stored(), 1u) << "the two parts after the deletes";
    // Element 7 is the save, after the seven lists. Sent twice it takes two different free ids.
    // The total is 2 and not 3, so the tune of the run before is no longer there.
    const std::vector<std::uint8_t> saved = srvtone_catalogue_fuzz_input({seed[7], seed[7]});
    srvtone_catalogue_fuzz_one(saved.data(), saved.size());
    EXPECT_EQ(srvtone_catalogue_fuzz_stored(), 2u);

    // The fixed start value makes each run draw the same rounds, so a failure can be repeated.
    std::mt19937 random(2027);
    // These rounds have no expectation of their own: they pass when each call returns without a
    // sanitizer report.
    for (int round = 0; round < 300; ++round) {
        std::vector<Bytes> messages;
        const std::size_t count = 1 + random() % 8;
        for (std::size_t i = 0; i < count; ++i) {
            Bytes m = seed[random() % seed.size()];
            switch (random() % 5) {
                case 0: m.resize(random() % (m.size() + 1)); break;                          // cut
                // The modulus needs a message that is not empty. It holds because m is a fresh
                // copy of a seed and gets a single change per pick.
                case 1: m[random() % m.size()] = static_cast<std::uint8_t>(random()); break;  // a byte changed
                case 2: {                                                                      // spliced
                    const Bytes& other = seed[random() % seed.size()];
                    // The start may equal the size, which appends nothing; zero appends the other
                    // seed whole.
                    const std::size_t from = random() % (other.size() + 1);
                    m.insert(m.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
                    break;
                }
                case 3:
                    // Aims at bytes 2 to 5, just behind the table index, where ids, options and
                    // lengths sit. About half of the draws write 0xFF to reach the upper limits.
                    if (m.size() > 5) m[2 + random() % 4] = static_cast<std::uint8_t>(random() % 2 ? 0xFF : random());
                    break;
                default: break;
            }
            messages.push_back(m);
        }
        const std::vector<std::uint8_t> input = srvtone_catalogue_fuzz_input(messages);
        srvtone_catalogue_fuzz_one(input.data(), input.size());
    }
    // Pseudo-random bytes.
    for (int round = 0; round < 100; ++round) {
        std::vector<std::uint8_t> input(random() % 600);
        for (std::uint8_t& b : input) b = static_cast<std::uint8_t>(random());
        srvtone_catalogue_fuzz_one(input.data(), input.size());
    }
}

}  // namespace
