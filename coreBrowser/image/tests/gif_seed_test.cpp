// The GIF fuzz target's seeds, whole and cut short, and inputs made from
// them by flipping bytes: each runs to its end and leaves no phone memory
// in use. R740_WRITE_GIF_SEEDS=1 writes the seeds made by giflib and by hand.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser_seeds.h"
#include "gif_fuzz.h"
#include "gif_test_support.h"
#include "layout_fixture.h"

namespace gif_seed_test {

namespace {

using gt::Bytes;

std::vector<std::pair<std::string, Bytes>> Seeds() { return bt::ReadSeeds(R740_GIF_SEED_DIR); }

class GifSeeds : public lt::LayoutTest {};

TEST_F(GifSeeds, WriteSeeds) {
    // Skipped unless asked for, so an ordinary run does not rewrite the seed directory that the
    // tests below read.
    if (!std::getenv("R740_WRITE_GIF_SEEDS")) GTEST_SKIP() << "R740_WRITE_GIF_SEEDS not set";
    using namespace gif_corpus;
    auto write = [](const std::string& name, const Bytes& bytes) {
        // Binary mode keeps bytes equal to a newline from being translated on platforms that do
        // so. The temporary stream is closed at the end of the statement.
        std::ofstream(std::string(R740_GIF_SEED_DIR) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("still89.gif", encode(recipe(true, 24, 16, 16, 1, {frame(0, 0, 24, 16, 16, 1)})));
    {
        // The frame sits inside its screen, not over all of it: 2 + 9 = 11 of 14 columns and 3 + 7
        // = 10 of 12 rows. It brings its own palette, as the recipe gives 0 for the shared one.
        Frame f = frame(2, 3, 9, 7, 4, 2);
        f.local_palette = palette(4, 2);
        f.interlaced = true;
        write("still87_local_interlaced.gif", encode(recipe(false, 14, 12, 0, 2, {f})));
    }
    {
        // The first two frames carry graphic controls with disposals 2 (restore to background) and
        // 3 (restore to previous); the third has none, so one file mixes both kinds.
        Frame a = frame(0, 0, 16, 12, 8, 3);
        a.control = true;
        a.disposal = 2;
        a.delay = 10;
        a.transparent = 2;
        Frame b = frame(4, 2, 8, 8, 8, 4);
        b.control = true;
        b.disposal = 3;
        b.delay = 50;
        Recipe r = recipe(true, 16, 12, 8, 3, {a, b, frame(1, 1, 5, 5, 8, 5)});
        r.loops = 2;
        write("anim89_disposals.gif", encode(r));
    }
    // Code size 1 lies below the 2 that the GIF format uses for two-colour images, so this stream
    // is put together by hand.
    write("min_code_size_1.gif",
          gt::OneFrameFile(20, 2, 0, {0, 0, 0, 255, 255, 255}, 0, 0, 20, 2, gt::LiteralStream(1, Bytes(40, 1))));
}

TEST_F(GifSeeds, EverySeedWholeAndCutShort) {
    const auto seeds = Seeds();
    // WriteSeeds makes four files. Without this check an empty directory would pass, since the
    // loop would have nothing to run.
    ASSERT_GE(seeds.size(), 4u);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        gif_fuzz_one(bytes.data(), bytes.size());
        bt::RunCutShort(bytes, 5, gif_fuzz_one);
    }
}

TEST_F(GifSeeds, FlippedBytes) {
    // The start is a constant, with no clock or random source, so a failing input can be met
    // again.
    bt::FlipSequence numbers(12345);
    for (const auto& [name, bytes] : Seeds()) {
        SCOPED_TRACE(name);
        bt::RunFlipped(bytes, 40, 3, numbers, gif_fuzz_one);
    }
}

}  // namespace

}  // namespace gif_seed_test
