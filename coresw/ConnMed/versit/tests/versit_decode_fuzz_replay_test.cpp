// The decoders' fuzz entry under the regular and sanitizer builds: its seeds
// (a case of every decoder, written as the fuzzer's corpus with
// R740_WRITE_FUZZ_SEEDS), each cut short at every length, then pseudo-random
// inputs for every decoder in chunks of every size.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "os_mem_ready.h"
#include "seed_replay.h"
#include "versit_decode_fuzz_entry.h"

namespace {

using FuzzInput = std::vector<std::uint8_t>;

// The first two bytes of an input are controls, the selector and the chunk; the text follows by
// its length, so zero bytes inside it are kept.
FuzzInput fuzz_seed_of(std::uint8_t decoder, std::uint8_t chunk, const std::string& text) {
    FuzzInput b = {decoder, chunk};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Several seeds end inside a sequence, such as E2 82 without its third UTF-8 byte. A literal is
// split before "A" because a hex escape would take the letter as another digit, and the one
// starting with a zero byte needs its length given.
std::vector<FuzzInput> decode_seeds() {
    return {
        fuzz_seed_of(0, 0, "=41=42=\r\nC=4G="),
        fuzz_seed_of(1, 0, "QUJD\r\nQUI="),
        fuzz_seed_of(2, 0, "QUJD;REVG;R0hJ"),
        fuzz_seed_of(3 + 11 * 7, 0, "+IKw-5+IKw"),      // the UTF-7 path
        fuzz_seed_of(3 + 11 * 2, 0, "\x88\x9F" "A\x82"),  // Shift_JIS in a parsed value
        fuzz_seed_of(3 + 11 * 8, 0, "A\xE2\x82\xAC\xE2\x82"),
        fuzz_seed_of(4, 0, "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2"),
        fuzz_seed_of(5, 0, "\x88\x9F" "A\xB1\x82"),
        fuzz_seed_of(6, 0, "\x1B$B\x30\x21\x1B(B\x1B(I1\x1B$(D\x30\x21\x1B&@\x1B$B\x30\x1BX"),
        fuzz_seed_of(7 + 11 * 1, 0, "\x80\x81\xA0\xE9\xFF"),
        fuzz_seed_of(7 + 11 * 2, 0, "\x80\xA1\xAD\xF0\xFD\xFF"),
        fuzz_seed_of(7 + 11 * 3, 0, "\xAA\xBA\xBF\xDF\xE0\xFA\xFB\xFD\xFE\xFF"),
        fuzz_seed_of(7 + 11 * 5, 0, "\xC3"),
        fuzz_seed_of(8, 0, std::string("\x00\x09\x11\x1B\x7F\x80\xFF", 7)),
        fuzz_seed_of(9 + 11 * 0, 0, " a\tb=c\r\n "),
        fuzz_seed_of(9 + 11 * 20, 3, std::string(300, 'x') + "\xE9"),
    };
}

TEST(VersitDecodeFuzzReplay, SeedsCutShortAtEveryLengthRunClean) {
    os_mem_ready_once();
    std::vector<FuzzInput> all = decode_seeds();
    EXPECT_EQ(fuzz_seeds_replay(all, "versit_decode", [](const std::uint8_t* d, std::size_t n) {
                  unsigned sum = 0;
                  // Both ends count: k = 0 is the empty input and k = n the whole seed. Cuts of 0
                  // and 1 lack control bytes, which the entry has to accept.
                  for (std::size_t k = 0; k <= n; ++k) sum += static_cast<unsigned>(versit_decode_fuzz_one(d, k));
                  return sum;
              }),
              0u);
}

TEST(VersitDecodeFuzzReplay, PseudoRandomInputsInChunksRunClean) {
    os_mem_ready_once();
    // A fixed seed makes every run try the same inputs, so a failure repeats.
    std::mt19937 random(162);
    const std::string alphabet = "=\r\n;+-ABCIKQwz09/\x1B$(@BJHID\x14\x15\x80\x81\x9F\xA0\xC3\xE2\xE0\xF0\xFC\xFF ";
    FuzzInput input;
    for (int i = 0; i < 8000; ++i) {
        // At least the two control bytes are present. Every twentieth input has up to 2 + 1999 =
        // 2001 bytes, the others up to 101.
        input.resize(2 + (i % 20 == 0 ? random() % 2000 : random() % 100));
        input[0] = static_cast<std::uint8_t>(random());
        input[1] = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random() % 40);
        for (std::size_t k = 2; k < input.size(); ++k)
            input[k] = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : alphabet[random() % alphabet.size()]);
        ASSERT_EQ(versit_decode_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
