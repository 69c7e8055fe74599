// GIF files written by giflib, decoded through ime_open and ime_process in
// chunks of 2048 and 1024 bytes, one byte a call and whole: every completed
// frame equals the frame composed from giflib's rasters by the engine's
// disposal rules and pixel encodings, in the same order, with the same stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine_run.h"
#include "gif_corpus.h"
#include "ime_heap.h"

namespace {

using gif_corpus::Bytes;

constexpr std::uint16_t kKey = 0x0A5C;     // the canvas's key colour (alpha 0)
constexpr std::uint16_t kPrefill = 0x1234; // a still's bitmap before decoding

// The files are built on the first call and then shared. The suite below asks for their number
// during static initialisation, where a namespace-level vector could be used before it was
// constructed.
const std::vector<gif_corpus::Named>& corpus() {
    static const std::vector<gif_corpus::Named> files = gif_corpus::corpus();
    return files;
}

// What a decode run and the composed reference must agree on: the bitmap's size, its type and the
// pixel value it holds beforehand.
struct Target {
    int width, height;
    std::uint8_t type;
    std::uint16_t prefill;
};

// Animations go into a canvas of their size, stills into a type-9 bitmap
// of the image's size.
Target target_for(const gif_corpus::Named& named, const gif_corpus::Slurped& facts) {
    int w = facts.width, h = facts.height;
    // A GIF87a canvas comes from the first frame, not from the screen size. For an animation it
    // reaches to the frame's far edges: left 1 and width 2 make it 3 wide. A still needs only the
    // frame itself.
    if (!facts.gif89) {
        const gif_corpus::FrameFacts& f = facts.frames.at(0);
        w = named.animation ? f.left + f.width : f.width;
        h = named.animation ? f.top + f.height : f.height;
    }
    return named.animation ? Target{w, h, 8, kKey} : Target{w, h, 9, kPrefill};
}

void expect_frames(const std::string& label, const gif_corpus::Shown& want, const engine_run::Run& got,
                   const Target& t) {
    // A fatal assertion leaves only this helper, so the calling test still goes on to its next
    // checks.
    ASSERT_EQ(got.frames.size(), want.frames.size()) << label;
    for (std::size_t i = 0; i < want.frames.size(); ++i) {
        const auto& a = got.frames[i];
        const auto& b = want.frames[i];
        const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
        if (diff.first == a.end()) continue;
        // The flat pixel offset becomes a position by the row width: offset 65 in a 30-wide image
        // is x 5, y 2.
        const std::size_t at = static_cast<std::size_t>(diff.first - a.begin());
        const std::string base = ::testing::TempDir() + "ime_" + label + "_frame" + std::to_string(i);
        engine_run::write_ppm(base + "_actual.ppm", a, t.width, t.height);
        engine_run::write_ppm(base + "_expected.ppm", b, t.width, t.height);
        ADD_FAILURE() << label << ": frame " << i << " differs first at x " << at % t.width << ", y "
                      << at / t.width << ": " << std::hex << *diff.first << " instead of " << *diff.second
                      << "; images written to " << base << "_*.ppm";
        // Only the first differing frame is reported and written out, since later frames are drawn
        // over it and would mostly repeat the difference.
        return;
    }
}

// The parameter is an index into corpus(), so each file is a test of its own.
class CorpusTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CorpusTest, EveryFeedShowsTheFramesComposedFromGiflibsRasters) {
    const gif_corpus::Named& named = corpus()[GetParam()];
    const gif_corpus::Slurped facts = gif_corpus::slurp(named.file);
    ASSERT_TRUE(facts.ok) << named.name;
    const Target t = target_for(named, facts);
    const gif_corpus::Shown want = gif_corpus::compose(facts, t.width, t.height, t.type, t.prefill);
    ASSERT_FALSE(want.frames.empty());

    std::vector<std::size_t> chunks = {2048, 1024, 1};
    // A chunk of 0 feeds the file in one piece, which works only while it fits the input stream.
    if (named.file.size() <= 4096) chunks.push_back(0);
    for (std::size_t chunk : chunks) {
        const std::string label = named.name + "_chunk" + std::to_string(chunk);
        // Taken just before the run and compared after it, so blocks the engine fails to release
        // show up for the very chunk size that left them.
        const long live = ime_heap_live();
        const engine_run::Run run = engine_run::decode(named.file, chunk, t.width, t.height, t.type, t.prefill);
        EXPECT_EQ(run.end.step, IME_STEP_ENDED) << label << " ended with reason " << run.end.value;
        expect_frames(label, want, run, t);
        EXPECT_EQ(run.stops, want.stops) << label;
        EXPECT_LE(run.most_steps, 300u) << label;
        EXPECT_EQ(ime_heap_live(), live) << label << ": engine blocks left after ime_close";
    }
}

TEST(CorpusWhole, AWholeFileLargerThanTheInputStreamFailsWithReason0) {
    int larger = 0;
    for (const gif_corpus::Named& named : corpus()) {
        // Files between 4097 and 5120 bytes are fed whole by neither test: the other one stops at
        // 4096 and this one starts above 5120.
        if (named.file.size() <= 4096 + 1024) continue;
        ++larger;
        const Target t = target_for(named, gif_corpus::slurp(named.file));
        const engine_run::Run run = engine_run::decode(named.file, 0, t.width, t.height, t.type, t.prefill);
        EXPECT_EQ(run.end.step, IME_STEP_FAILED) << named.name;
        EXPECT_EQ(run.end.value, IME_REASON_UNSPECIFIED) << named.name;
    }
    // Without this check the test would pass unnoticed if the corpus held no file large enough.
    EXPECT_GT(larger, 0);
}

// GoogleTest accepts only letters, digits and underscores here and needs each name to be unique,
// so the corpus names must keep to that.
std::string name_of(const ::testing::TestParamInfo<std::size_t>& info) { return corpus()[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Gif, CorpusTest, ::testing::Range<std::size_t>(0, corpus().size()), name_of);

TEST(CorpusEarlyEnd, ACodeStreamThatEndsEarlyIsCompletedWithIndex0) {
    const gif_corpus::Truncated t = gif_corpus::early_end();
    // As giflib rejects the cut file, the expected picture can't come from slurping it and is
    // composed from the facts delivered with it.
    EXPECT_FALSE(gif_corpus::slurp(t.file).ok) << "giflib reads the file";
    const gif_corpus::Shown want = gif_corpus::compose(t.facts, 30, 20, 9, kPrefill);
    // Three feeds reach the early end differently: in large chunks, byte by byte and with the
    // whole file at hand.
    for (std::size_t chunk : {std::size_t{2048}, std::size_t{1}, std::size_t{0}}) {
        const engine_run::Run run = engine_run::decode(t.file, chunk, 30, 20, 9, kPrefill);
        EXPECT_EQ(run.end.step, IME_STEP_ENDED) << chunk;
        expect_frames("early_end_chunk" + std::to_string(chunk), want, run, Target{30, 20, 9, kPrefill});
    }
}

}  // namespace
