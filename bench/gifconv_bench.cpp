// The bitmap widgets' GIF decoder on a 128 x 128 animation of 8 frames
// (its code streams within 2048 dictionary entries), beside giflib's
// DGifSlurp of the same file in the same run. A widget decodes each frame
// with a call of its own, so one round is 8 calls of gif_decode against one
// DGifSlurp that reads all 8 frames; "frames_per_s" counts the frames
// gif_decode delivers and "gifconv_per_giflib" is the ratio of the two
// times. BM_GifDecodeBesideGiflib keeps the resume record of the widget's
// load between the calls, as the widget does; BM_GifDecodeWholeBesideGiflib
// decodes the whole source in every call, as a load does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine_run.h"
#include "gif_corpus.h"
#include "gifconv.h"

namespace {

constexpr int kSize = 128, kFrames = 8;

std::vector<std::uint8_t> animation() {
    std::vector<gif_corpus::Frame> frames;
    for (int f = 0; f < kFrames; ++f) {
        gif_corpus::Frame frame = gif_corpus::frame(0, 0, kSize, kSize, 16, f);
        // Bands of 8 rows, moving down a band a frame.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) frame.pixels[static_cast<std::size_t>(y) * kSize + x] = static_cast<std::uint8_t>((y / 8 + f) % 16);
        frame.control = true;
        frame.delay = 10;
        frames.push_back(frame);
    }
    gif_corpus::Recipe r = gif_corpus::recipe(true, kSize, kSize, 16, 1, frames);
    r.loops = 0;
    return gif_corpus::encode(r);
}

void run(benchmark::State& state, bool keep_resume) {
    engine_run::phone_memory_start();
    const std::vector<std::uint8_t> file = animation();
    const auto n = static_cast<std::uint32_t>(file.size());
    std::vector<std::uint8_t> bitmap(gif_frame_size(file.data(), n), 0xFF);
    GIF_PUBLIC out{};
    out.pBitmap = bitmap.data();
    GIF_RESUME resume{};
    GIF_RESUME* kept = keep_resume ? &resume : nullptr;
    for (std::uint16_t k = 0; k < kFrames; ++k)
        if (!gif_decode(file.data(), n, &out, k, kept) || out.frames_decoded != kFrames) {
            state.SkipWithError("the animation does not decode");
            return;
        }
    double own = 0, giflib = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::uint16_t k = 0; k < kFrames; ++k) benchmark::DoNotOptimize(gif_decode(file.data(), n, &out, k, kept));
        const auto t1 = std::chrono::steady_clock::now();
        const gif_corpus::Slurped peer = gif_corpus::slurp(file);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(peer.frames.size());
        own += std::chrono::duration<double>(t1 - t0).count();
        giflib += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate);
    state.counters["gifconv_per_giflib"] = giflib > 0 ? own / giflib : 0;
}
void BM_GifDecodeBesideGiflib(benchmark::State& state) { run(state, true); }
void BM_GifDecodeWholeBesideGiflib(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_GifDecodeBesideGiflib)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GifDecodeWholeBesideGiflib)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
