// PNG files written by libpng in every colour type and bit depth, interlaced
// and not, with transparency and backgrounds, decoded through ime_open and
// ime_process into a type-9 bitmap of the image's size: fed in chunks of
// 2048 and 1024 bytes, one byte a call and whole, each shows libpng's
// samples taken through the engine's rules. Their image data recompressed
// with every zlib window and split over IDAT chunks at every byte decodes
// the same.
#include <gtest/gtest.h>

#include "engine_run.h"
#include "ime_heap.h"
#include "png_corpus.h"

namespace {

using png_corpus::Bytes;

constexpr std::uint16_t kPrefill = 0x1234;

const std::vector<png_corpus::Named>& corpus() {
    static const std::vector<png_corpus::Named> files = png_corpus::corpus();
    return files;
}

struct Size {
    int width, height;
};

Size size_of(const Bytes& file) {
    const png_corpus::Chunk ihdr = png_corpus::chunks_of(file).at(0);
    auto be = [&](int at) {
        return static_cast<int>(ihdr.data[at] << 24 | ihdr.data[at + 1] << 16 | ihdr.data[at + 2] << 8 | ihdr.data[at + 3]);
    };
    return Size{be(0), be(4)};
}

// Decodes the file fed in pieces of `chunk` bytes (0: whole) and compares it
// with the reference.
void expect_shown(const std::string& label, const Bytes& file, std::size_t chunk, bool keep_alpha,
                  const std::vector<std::uint16_t>& want, std::uint32_t source_kind = IME_SRC_PNG) {
    const Size s = size_of(file);
    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_KEEP_ALPHA, keep_alpha ? 1u : 0u}});
    const long live = ime_heap_live();
    const engine_run::Run run = engine_run::decode(file, chunk, s.width, s.height, 9, kPrefill, source_kind, list);
    engine_run::list_free(list);
    EXPECT_EQ(ime_heap_live(), live) << label;
    ASSERT_EQ(run.end.step, IME_STEP_ENDED) << label << " ended with reason " << run.end.value;
    ASSERT_EQ(run.frames.size(), 1u) << label;
    const std::string diff = engine_run::compare(::testing::TempDir(), "png_" + label, run.frames[0], want, s.width, s.height);
    EXPECT_EQ(diff, "");
}

class PngCorpus : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PngCorpus, EveryFeedShowsLibpngsSamples) {
    const png_corpus::Named& named = corpus()[GetParam()];
    const Bytes file = png_corpus::write(named.image);
    const bool alpha = png_corpus::has_alpha(file);
    for (bool keep : {true, false}) {
        if (!keep && !alpha) continue;
        const std::vector<std::uint16_t> want = png_corpus::reference(file, keep);
        std::vector<std::size_t> chunks = {2048, 1024, 1};
        if (file.size() <= IME_INPUT_CAPACITY) chunks.push_back(0);
        for (std::size_t chunk : chunks) {
            const std::string label = named.name + (keep ? "" : "_composited") + "_chunk" + std::to_string(chunk);
            expect_shown(label, file, chunk, keep, want, chunk == 1024 ? IME_SRC_DETECT : IME_SRC_PNG);
        }
    }
    if (file.size() > IME_INPUT_CAPACITY) {
        // Whole, it does not fit the input stream.
        const Size s = size_of(file);
        const engine_run::Run run = engine_run::decode(file, 0, s.width, s.height, 9, kPrefill, IME_SRC_PNG);
        EXPECT_EQ(run.end.step, IME_STEP_FAILED);
        EXPECT_EQ(run.end.value, IME_REASON_UNSPECIFIED);
    }
}

INSTANTIATE_TEST_SUITE_P(Png, PngCorpus, ::testing::Range<std::size_t>(0, corpus().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return corpus()[info.param].name; });

// A few files of different kinds, their image data compressed again with
// each window size, and split in two at every byte of it, or into chunks of
// one byte each.
TEST(PngData, EveryWindowAndEverySplitDecodesTheSame) {
    struct Pick {
        int w, h, type, depth;
        bool interlaced;
    };
    const Pick picks[] = {{9, 7, 0, 1, true}, {5, 3, 6, 16, false}, {11, 6, 3, 4, true}, {7, 5, 2, 8, false}};
    std::uint32_t seed = 500;
    for (const Pick& p : picks) {
        png_corpus::Image im = png_corpus::make(p.w, p.h, p.type, p.depth, p.interlaced, seed++, false,
                                                p.type == 3 ? 12 : 0);
        const Bytes file = png_corpus::write(im);
        const std::vector<std::uint16_t> want = png_corpus::reference(file, true);
        const Bytes raw = png_corpus::raw_data(file);
        const std::string name = "split_type" + std::to_string(p.type) + "_depth" + std::to_string(p.depth);
        for (int bits = 8; bits <= 15; ++bits) {
            const Bytes z = png_corpus::deflate_with(raw, bits);
            ASSERT_EQ(z[0] >> 4, bits == 8 ? 1 : bits - 8) << "zlib's header announces the window";
            expect_shown(name + "_window" + std::to_string(bits), png_corpus::with_data(file, z, {}), 0, true, want);
            if (bits != 15) continue;
            for (std::size_t cut = 1; cut < z.size(); ++cut)
                expect_shown(name + "_cut" + std::to_string(cut), png_corpus::with_data(file, z, {cut}), 0, true, want);
            std::vector<std::size_t> every;
            for (std::size_t cut = 1; cut < z.size(); ++cut) every.push_back(cut);
            expect_shown(name + "_bytewise", png_corpus::with_data(file, z, every), 1024, true, want);
        }
    }
}

}  // namespace
