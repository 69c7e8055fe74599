// The image engine: the corpus's largest GIF animation through ime_open and
// ime_process beside giflib's DGifSlurp of the same file (the ratio of their
// times is the counter "engine_per_giflib"), and 128 x 128 frames a second
// through the scaler and the output stage beside a bare loop that samples
// and packs the same pixels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "engine_run.h"
#include "gif_corpus.h"
#include "ime_output.h"
#include "ime_scale.h"

namespace {

// Measures the image engine against two references. The GIF benchmark decodes one file with the
// engine and with giflib in every round and reports the ratio of the summed times. The frame
// benchmarks turn the same generated RGB picture into 16-bit pixels, once through the scaler and
// output stages joined by a shared stream, and once in a single bare loop, so that their frame
// rates can be compared.
const gif_corpus::Named& largest_animation() {
    static const std::vector<gif_corpus::Named> corpus = gif_corpus::corpus();
    // The pointer stays valid because the corpus is static and is not changed after it is built.
    // On equal sizes the earlier file is kept.
    const gif_corpus::Named* best = nullptr;
    for (const gif_corpus::Named& n : corpus)
        if (n.animation && (!best || n.file.size() > best->file.size())) best = &n;
    // The corpus must hold at least one animation, since the pointer is dereferenced without a
    // test.
    return *best;
}

void BM_GifAnimationBesideGiflib(benchmark::State& state) {
    engine_run::phone_memory_start();
    const gif_corpus::Named& gif = largest_animation();
    // This decode outside the loop only supplies the width and height that the engine run is
    // given.
    const gif_corpus::Slurped facts = gif_corpus::slurp(gif.file);
    double engine = 0, giflib = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const engine_run::Run run =
            engine_run::decode(gif.file, 2048, facts.width, facts.height, 8, 0x0ABC, IME_SRC_GIF, nullptr,
                               50000000, false);
        const auto t1 = std::chrono::steady_clock::now();
        const gif_corpus::Slurped peer = gif_corpus::slurp(gif.file);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(run.end.step);
        benchmark::DoNotOptimize(peer.frames.size());
        engine += std::chrono::duration<double>(t1 - t0).count();
        giflib += std::chrono::duration<double>(t2 - t1).count();
        // Only the engine's time is reported as the iteration time; the giflib decode in the same
        // round counts in the ratio alone.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // The ratio is taken over the totals of all rounds: 3 ms against 2 ms gives 1.5, and a value
    // below 1 means the engine was faster. The test avoids a division by zero.
    state.counters["engine_per_giflib"] = giflib > 0 ? engine / giflib : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gif.file.size()));
}
BENCHMARK(BM_GifAnimationBesideGiflib)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A 256 x 256 RGB frame scaled to 128 x 128 and written into a bitmap.
constexpr int kSource = 256, kTarget = 128;

// Fills 256 * 256 * 3 = 196608 bytes. The i / 7 term keeps the pattern from repeating every 256
// bytes; index 10 gives 310 + 1 = 311, stored as 55.
std::vector<std::uint8_t> source_frame() {
    std::vector<std::uint8_t> rgb(kSource * kSource * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
    return rgb;
}

void BM_Frames128ThroughScalerAndOutput(benchmark::State& state) {
    const std::vector<std::uint8_t> rgb = source_frame();
    std::vector<std::uint16_t> pixels(kTarget * kTarget);
    // The bitmap descriptor points into the pixel vector, so the vector must outlive the output
    // stage and must not be resized.
    IME_BITMAP_DESC desc{reinterpret_cast<std::uint8_t*>(pixels.data()), 0, 0, kTarget, kTarget, 9};
    IME_MSGQ* queue = nullptr;
    ime_msgq_new(&queue);
    IME_GLOBAL g{};
    g.width = g.height = kSource;
    g.dest_x = g.dest_y = kTarget;
    g.out_width = g.out_height = kSource;
    g.messages = &queue;
    IME_STAGE_IO scaler{}, output{};
    ime_stream_new(&scaler.in, static_cast<std::uint32_t>(rgb.size()), 0, IME_FMT_RGB);
    ime_stream_new(&scaler.out, kTarget * kTarget * 3, 0, IME_FMT_RGB);
    // The scaler's output stream is also the output stage's input, so scaled pixels pass on
    // without another copy, and the stream is freed only once at the end.
    output.in = scaler.out;
    IME_SCALE_PARAMS scale{1, 0, 0};
    IME_OUTPUT_PARAMS out{nullptr, &desc, IME_OUTPUT_BITMAP, 0, 0, 0};
    ime_result_free(ime_scale_stage_create(&g, &scale, &scaler));
    ime_result_free(ime_output_create(&g, &out, &output));
    for (auto _ : state) {
        // The stream was created with the size of one frame, so both positions return to the start
        // before the frame is written again.
        ime_stream_set_read_pos(scaler.in, 0);
        ime_stream_set_write_pos(scaler.in, 0);
        ime_stream_write(scaler.in, rgb.data(), static_cast<std::uint32_t>(rgb.size()));
        g.x = g.y = 0;
        g.out_width = g.out_height = kSource;  // the frame as a decoder reports it
        IME_RESULT r;
        do {
            r = ime_scale_stage_process(&g, &scaler);
            // The step is a member of the local result, so the loop condition can still read it
            // after this call. Any step other than NOTHING or UNITS ends the scaling.
            ime_result_free(r);
        } while (r.step == IME_STEP_NOTHING || r.step == IME_STEP_UNITS);
        r = ime_output_process(&g, &output);
        if (r.step != IME_STEP_IMAGE) state.SkipWithError("the frame did not complete");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Both stages are torn down before the streams they work on, and the message queue goes last
    // because g refers to it.
    ime_scale_stage_destroy(&scaler);
    ime_output_free(&output);
    ime_stream_free(scaler.in);
    ime_stream_free(scaler.out);
    ime_msgq_free(&queue);
}
BENCHMARK(BM_Frames128ThroughScalerAndOutput)->Unit(benchmark::kMicrosecond);

// The bare baseline: the same sampling and packing in one loop.
void BM_Frames128BareLoop(benchmark::State& state) {
    const std::vector<std::uint8_t> rgb = source_frame();
    std::vector<std::uint16_t> pixels(kTarget * kTarget);
    // The sampling step in 1/4096 pixel: 255 * 4096 / 127 = 8224. Adding 2048 before the shift
    // rounds to the nearest source pixel, so target 1 reads source 2 and target 127 reads source
    // 255, the last one.
    const std::uint32_t step = (kSource - 1) * 4096 / (kTarget - 1);
    for (auto _ : state) {
        for (int y = 0; y < kTarget; ++y) {
            const std::uint8_t* row = rgb.data() + static_cast<std::size_t>((y * step + 2048) >> 12) * kSource * 3;
            for (int x = 0; x < kTarget; ++x) {
                const std::uint8_t* p = row + static_cast<std::size_t>((x * step + 2048) >> 12) * 3;
                pixels[static_cast<std::size_t>(y) * kTarget + x] = ime_pixel_opaque(p[0], p[1], p[2]);
            }
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // One item is one whole frame, as in the staged benchmark, so both report frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Frames128BareLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
