// The browser's GIF image: the corpus's largest animation constructed,
// drawn, and stepped through one pass of its frames (each Advance followed
// by a Draw, which decodes the frame again), at 8 and at 1 bit a pixel, per
// frame; beside giflib's DGifSlurp of the same file in the same iterations,
// per frame too. The counter "image_per_giflib" is the ratio of the two
// times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "browser_heap_lift.h"
#include "gif_test_support.h"

namespace {

const gt::Named& LargestAnimation() {
    static const std::vector<gt::Named> corpus = gt::Corpus();
    return corpus.back();  // the corpus ends with its largest animation
}

void BM_GifImageFramesBesideGiflib(benchmark::State& state) {
    const bench::LiftedBrowserHeap heap;
    const gt::Named& gif = LargestAnimation();
    const gif_corpus::Slurped facts = gif_corpus::slurp(gif.file);
    const int frames = static_cast<int>(facts.frames.size());
    gt::Capture capture;
    RZ_Uint8 depth = static_cast<RZ_Uint8>(state.range(0));
    lt::TestDC* dc = lt::NewTestDC();
    gt::MakeCapturing(dc, &capture, &depth);
    const RZ_GDI_Rectangle_t at{0, 0, 0, 0};
    double image = 0, giflib = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        RZ_ImageCH_GIF_t* g = gt::NewGif(gif.file);
        RZ_Image_AbstractImage_Draw(&g->super, &dc->super, &at);
        for (int i = 1; i < frames; ++i) {
            RZ_Image_AbstractImage_Advance(&g->super);
            RZ_Image_AbstractImage_Draw(&g->super, &dc->super, &at);
        }
        RZ_Object_Delete(g);
        const auto t1 = std::chrono::steady_clock::now();
        const gif_corpus::Slurped peer = gif_corpus::slurp(gif.file);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(capture.pixels.data());
        benchmark::DoNotOptimize(peer.frames.size());
        image += std::chrono::duration<double>(t1 - t0).count();
        giflib += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / frames);
    }
    RZ_Object_Delete(dc);
    state.counters["image_per_giflib"] = giflib > 0 ? image / giflib : 0;
    state.counters["giflib_us_per_frame"] = giflib * 1e6 / frames / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_GifImageFramesBesideGiflib)->Arg(8)->Arg(1)->ArgName("bits")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
