// The fuzz target's seeds replayed: texts with marks without bases,
// LAM-ALEF chains, CR LF runs, private-use and surrogate units, with every
// command and control. R740_WRITE_FUZZ_SEEDS=DIR writes them as files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "txl_fuzz.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

// Builds the fuzz inputs as byte strings: an eight-byte header, the text's units, a cursor, then
// random bytes for the template, spacing and commands. The random generator starts from a fixed
// number, so each run gives the same seeds. The first test replays them through txl_fuzz_one and
// can also save them as files, while the second replays the files kept in a directory.
std::vector<std::vector<std::uint8_t>> Seeds() {
    const std::vector<std::vector<txl_char>> texts = {
        {},
        {0x0E48, 0x0E34, 0x0E01, 0x0E48, 0x0E33, 0x0E33, 0x0E40, 0x0E40, 0x0E1B, 0x0E34, 0x0E48, 0x0E47, 0x0E49},
        {0x0644, 0x0627, 0x0644, 0x064E, 0x0627, 0x0644, 0x0644, 0x0622, 0x200D, 0x0628, 0x200C, 0x0628},
        {'1', '5', '5', '5', 0x0D, 0x0A, 0x0D, 0x0A, 0x0A, '7', ' ', ' ', '6'},
        {0xE2D0, 0xD800, 0xDC00, 0xDBFF, 0xFFFF, 0xFF8F, 0xFF8E, 0x0000, 'a', 0x202E, 0x0661},
        {'0', '1', '1', '4', '4', '2', '0', '1', '2', '3', '4', '5', '5', '5', '1', '2', '3', '4'},
        {'a', 'b', ' ', 0x05D0, 0x05D1, ' ', '1', '2', 0x202B, 0x0628, 0x0661, 0x202C, 0x200F, 0x0C, 'c', 0x0A, 0x200E},
        {0x202E, 0x0E01, 0x0E48, 0x202D, 0x0644, 0x0627, ' ', ' ', ' ', 0x2029, 0x05D2, 0x0C, 0x0C, 0x064E, '.', 0x20},
    };
    std::vector<std::vector<std::uint8_t>> seeds;
    std::mt19937 rng(25);
    // Eight texts times five gives 40 seeds. Since 8 and 5 share no factor, i % 8 and i % 5
    // together pair every text with every value of the first byte exactly once. With ten texts the
    // pairs would repeat and some would be missed.
    for (std::size_t i = 0; i < texts.size() * 5; ++i) {
        const auto& text = texts[i % texts.size()];
        std::vector<std::uint8_t> b;
        b.push_back(static_cast<std::uint8_t>(i % 5));
        b.push_back(static_cast<std::uint8_t>(1 + rng() % 5));               // lines
        // One seed in five takes any 16-bit width, the others 4 to 103. The two bytes go low byte
        // first, as do the text units.
        const std::uint16_t width = static_cast<std::uint16_t>(i % 5 == 4 ? rng() : 4 + rng() % 100);
        b.push_back(static_cast<std::uint8_t>(width));
        b.push_back(static_cast<std::uint8_t>(width >> 8));
        b.push_back(static_cast<std::uint8_t>(rng()));                       // box height
        b.push_back(static_cast<std::uint8_t>(rng() % 12));                  // capacity
        b.push_back(static_cast<std::uint8_t>(i & 1));                       // no-wait
        // Counts units, not bytes, and has to fit in one byte; the longest text here has 18 units,
        // which take 36 bytes.
        b.push_back(static_cast<std::uint8_t>(text.size()));
        for (txl_char c : text) {
            b.push_back(static_cast<std::uint8_t>(c));
            b.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        // The cursor is 0 to 19 whatever the text's length, so it can lie past the end, as it does
        // for the empty text whenever it is not 0.
        b.push_back(static_cast<std::uint8_t>(rng() % 20));                  // cursor
        b.push_back(0);
        for (int k = 0; k < 12; ++k) b.push_back(static_cast<std::uint8_t>(rng()));  // template, spacing
        for (int k = 0; k < 300; ++k) b.push_back(static_cast<std::uint8_t>(rng()));  // commands
        seeds.push_back(b);
    }
    return seeds;
}

class FuzzSeeds : public Engine {};

// Nothing is compared: the test passes when every replay returns. The first six seeds are also cut
// to 0, 7, 14 and so on bytes, so that the input ends inside the header, the text and the
// commands.
TEST_F(FuzzSeeds, ReplayWithoutFault) {
    const auto seeds = Seeds();
    const char* dir = std::getenv("R740_WRITE_FUZZ_SEEDS");
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        txl_fuzz_one(seeds[i].data(), seeds[i].size());
        // Every prefix of the first seeds too: truncated inputs.
        if (i < 6)
            for (std::size_t n = 0; n < seeds[i].size(); n += 7) txl_fuzz_one(seeds[i].data(), n);
        // The directory must exist already, since opening a stream does not create it.
        if (dir) {
            std::ofstream f(std::string(dir) + "/txl_seed_" + std::to_string(i), std::ios::binary);
            f.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        }
    }
    SUCCEED();
}

// Inputs the fuzzer once found faults with.
TEST_F(FuzzSeeds, FoundInputsReplayWithoutFault) {
    const std::filesystem::path dir = std::filesystem::path(R740_TXL_TEST_DIR) / "fuzz_regressions";
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        txl_fuzz_one(data.data(), data.size());
        ++n;
    }
    // An empty directory fails the test, which would otherwise pass with nothing replayed.
    EXPECT_GT(n, 0u);
}

}  // namespace
