// PNG decoding: a 640 x 480 RGB picture and a 128 x 128 palette picture
// through ime_open and ime_process (fed 2048 bytes at a time, into a bitmap
// of the image's size) beside libpng's png_image_finish_read of the same
// file in the same iteration; the counter "engine_per_libpng" is the ratio
// of their times.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <vector>

#include "engine_run.h"
#include "png_corpus.h"

namespace {

// The type is PNG's colour type, 2 for truecolour and 3 for palette; the entries count matters to
// the palette picture, which asks for 200, while the RGB one passes 0.
png_corpus::Bytes picture(int w, int h, int type, int depth, int entries) {
    return png_corpus::write(png_corpus::make(w, h, type, depth, false, 7, true, entries));
}

bool libpng_reads(const png_corpus::Bytes& file, std::vector<std::uint8_t>& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    // Set after the header is read, because that step fills in the file's own format. The size
    // macro and the decoding both follow this field, so the palette picture is expanded to RGB as
    // well: 128 x 128 x 3 gives 49152 bytes.
    image.format = PNG_FORMAT_RGB;
    // The caller keeps this buffer between iterations, so it grows only in the first one.
    out.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    png_image_free(&image);
    return ok;
}

void decode_beside_libpng(benchmark::State& state, const png_corpus::Bytes& file, int w, int h) {
    engine_run::phone_memory_start();
    std::vector<std::uint8_t> peer;
    double engine = 0, libpng = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const engine_run::Run run = engine_run::decode(file, 2048, w, h, 9, 0, IME_SRC_PNG, nullptr, 50000000, false);
        const auto t1 = std::chrono::steady_clock::now();
        const bool read = libpng_reads(file, peer);
        const auto t2 = std::chrono::steady_clock::now();
        if (run.end.step != IME_STEP_ENDED || !read) state.SkipWithError("a decoder failed");
        benchmark::DoNotOptimize(peer.data());
        engine += std::chrono::duration<double>(t1 - t0).count();
        libpng += std::chrono::duration<double>(t2 - t1).count();
        // Only the engine's share becomes the benchmark's reported time, which is why both
        // registrations use manual time; libpng's share shows up in the counter alone.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // A ratio of sums over the iterations, not a mean of ratios: 12 ms against 4 ms in total gives
    // 3.
    state.counters["engine_per_libpng"] = libpng > 0 ? engine / libpng : 0;
    // Counts the compressed file's bytes, not the pixels.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void BM_Png640x480RgbBesideLibpng(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles on an
    // iteration count; the picture is made once.
    static const png_corpus::Bytes file = picture(640, 480, 2, 8, 0);
    decode_beside_libpng(state, file, 640, 480);
}
BENCHMARK(BM_Png640x480RgbBesideLibpng)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Png128x128PaletteBesideLibpng(benchmark::State& state) {
    static const png_corpus::Bytes file = picture(128, 128, 3, 8, 200);
    decode_beside_libpng(state, file, 128, 128);
}
BENCHMARK(BM_Png128x128PaletteBesideLibpng)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
