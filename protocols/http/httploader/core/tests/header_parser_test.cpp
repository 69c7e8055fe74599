// The incremental header-block parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_header_parser.h"
#include "http_test_support.h"

namespace header_parser_test {

namespace {

using namespace http_test;

// Feeds header blocks to the incremental parser, whole or cut into pieces, and checks that result,
// lines and final position don't depend on the cuts. Parse drives one parser over successive
// buffers until it stops asking for more, and packs the outcome into a Parsed for the tests to
// compare. Result 100 asks for more input, 1 means the block is complete, 0 that it is malformed
// and 3 that memory ran out. The last test calls the parser directly, because it inspects the
// parser itself after a failed allocation.
struct Parsed {
    std::uint32_t result = 0;
    std::vector<std::string> lines;
    std::uint32_t position = 0;  // where the reader stood after the last call
};

// Feeds the block in pieces of `step` bytes (0: all at once).
Parsed Parse(const std::string& block, std::size_t step = 0) {
    Parsed out;
    HTTP_HeaderParser p;
    EXPECT_EQ(HTTP_HeaderParser_Init(&p), 1u);
    std::size_t at = 0;
    // The body runs before the size is checked, so an empty block still gets one call and can
    // answer 100.
    do {
        const std::size_t n = step ? std::min(step, block.size() - at) : block.size() - at;
        // Each piece dies at the end of its round, so the parser must keep its own copy of a line
        // that goes on in the next one.
        std::string piece = block.substr(at, n);
        HTTP_Buffer b{reinterpret_cast<std::uint8_t*>(piece.data()), static_cast<std::uint32_t>(n), 0};
        HTTP_BufferReader r{&b, 0};
        out.result = HTTP_HeaderParser_Parse(&p, &r);
        // The reader counts within its piece, so the piece's start is added before `at` moves on:
        // with step 5 a block ending at 24 stops at 20 + 4.
        out.position = static_cast<std::uint32_t>(at) + r.position;
        at += n;
    } while (out.result == 100 && at < block.size());
    if (out.result == 1) out.lines = Lines(p.headers);
    HTTP_HeaderParser_Free(&p);
    return out;
}

TEST(HeaderParser, BlocksAndTheirLines) {
    const struct {
        const char* name;
        std::string block;
        std::uint32_t result;
        std::vector<std::string> lines;
    } cases[] = {
        {"two lines", "A: 1\r\nB: 2\r\n\r\nbody", 1, {"A: 1", "B: 2"}},
        {"folded", "Subject: a\r\n b\r\n\r\n", 1, {"Subject: a b"}},
        {"folded with tabs", "X: a\r\n\t \t b\r\n c\r\n\r\n", 1, {"X: a b c"}},
        {"bare line feeds", "A: 1\nB: 2\n\n", 1, {"A: 1", "B: 2"}},
        {"only CR LF", "\r\n", 1, {}},
        {"only LF", "\n", 1, {}},
        {"a line without a colon", "junk\r\n\r\n", 1, {"junk"}},
        {"CR then a letter in a line", "A: 1\rB: 2\r\n\r\n", 0, {}},
        {"CR then a letter at a line start", "A: 1\r\n\rX\r\n", 0, {}},
        {"cut after a line end", "A: 1\r\n", 100, {}},
        {"cut inside a line", "A: 1", 100, {}},
        {"empty", "", 100, {}},
    };
    for (const auto& c : cases) {
        for (std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
            const Parsed p = Parse(c.block, step);
            EXPECT_EQ(p.result, c.result) << c.name << ", pieces of " << step;
            if (c.result == 1) {
                EXPECT_EQ(p.lines, c.lines) << c.name << ", pieces of " << step;
            }
        }
    }
}

TEST(HeaderParser, StopsOnTheFirstBodyByteWhateverTheSplit) {
    const std::string block = "Host: a\r\nX: \"q\"\r\n  y\r\n\r\nBODY";
    const Parsed whole = Parse(block);
    ASSERT_EQ(whole.result, 1u);
    EXPECT_EQ(block.substr(whole.position), "BODY");
    for (std::size_t step = 1; step < block.size(); ++step) {
        const Parsed p = Parse(block, step);
        EXPECT_EQ(p.result, 1u) << step;
        EXPECT_EQ(p.lines, whole.lines) << step;
        EXPECT_EQ(p.position, whole.position) << step;
    }
}

TEST(HeaderParser, ABlockAbove64KiBIsMalformed) {
    // 3 bytes of "A: ", 65529 of value and 4 of line ends make exactly 65536, the largest block
    // accepted; `over` has one byte more.
    std::string fits = "A: " + std::string(65536 - 3 - 4, 'x') + "\r\n\r\n";
    ASSERT_EQ(fits.size(), 65536u);
    EXPECT_EQ(Parse(fits).result, 1u);
    std::string over = "A: " + std::string(65536 - 3 - 3, 'x') + "\r\n\r\n";
    EXPECT_EQ(Parse(over).result, 0u);
    // In pieces of 4096 the excess byte arrives alone in the 17th, so the limit must count the
    // whole block and not one buffer.
    EXPECT_EQ(Parse(over, 4096).result, 0u);
}

TEST(HeaderParser, OutOfMemoryFreesEverythingAtOnce) {
    const std::string block = "Alpha: 1\r\nBeta: " + std::string(120, 'b') + "\r\n\r\n";
    std::string problem;
    const int needed = EveryBudget(
        [&] {
            // Zeroed, because the Free below also runs when Init has failed.
            HTTP_HeaderParser p{};
            std::uint32_t r = HTTP_HeaderParser_Init(&p);
            if (r == 1) {
                std::string copy = block;
                HTTP_Buffer b{reinterpret_cast<std::uint8_t*>(copy.data()), static_cast<std::uint32_t>(copy.size()), 0};
                HTTP_BufferReader reader{&b, 0};
                r = HTTP_HeaderParser_Parse(&p, &reader);
                if (r == 3) {
                    EXPECT_EQ(p.headers, nullptr);
                }
            }
            HTTP_HeaderParser_Free(&p);
            return r;
        },
        [](std::uint32_t r) { return r == 3; }, [](std::uint32_t r) { EXPECT_EQ(r, 1u); }, &problem);
    // The first budget that suffices is returned, so more than 3 means that the runs with 0 to 3
    // blocks failed and left nothing allocated.
    EXPECT_GT(needed, 3) << problem;
}

}  // namespace

}  // namespace header_parser_test
