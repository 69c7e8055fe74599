// The media display path's decode beside the bare image engine, in the same
// iteration: a 128 x 128 RGB PNG (written by libpng at start) described in
// memory as a RAM content source, decoded with mo_decode_run in reads of
// 2048 bytes into a buffer of a colour LCD graphics context lock and
// flushed to the LCD, beside ime_open and ime_process of the same bytes fed
// 2048 at a time into a bare bitmap of the picture's size. The counter
// "path_per_engine" is the ratio of their times. Before the first iteration
// the two pictures are compared: a path that shows other pixels than the
// engine's is an error, not a figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "MO_base.h"
#include "engine_run.h"
#include "ime.h"
#include "l_gdi_context_lcd_hal.h"
#include "png_corpus.h"
#include "ram_source.h"

namespace {

constexpr int kSide = 128;
constexpr std::uint32_t kRead = 2048;

int g_freed = 0;
void Freed(void*) { ++g_freed; }

// The colour LCD lock over the whole screen with one buffer of its area.
struct Screen {
    LockGDIContext* lock = nullptr;
    GDI_DISPLAY* buffer = nullptr;
    LGC_AREA area{0, 0, kSide, kSide};

    Screen() {
        lock = static_cast<LockGDIContext*>(ooc_new(&LockGDIContext_lcd_hal_Class, nullptr, 0, GDI_TYPE_RGB444));
        if (!lock) return;
        ooc_send1(lock, LGC_SET_AREA, ooc_ptr(&area));
        buffer = reinterpret_cast<GDI_DISPLAY*>(ooc_send2(lock, LGC_NEW_BUFFER, 0, 255));
    }
    ~Screen() {
        if (lock) ooc_send1(lock, LGC_DETACH, 0);
    }
};

// The picture from a RAM descriptor through the media object base's decode
// into the lock's buffer, then flushed; false when no image came out or the
// descriptor was not given back once.
bool ThroughThePath(const png_corpus::Bytes& file, Screen& screen) {
    g_freed = 0;
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(file.data(), static_cast<std::uint32_t>(file.size()), Freed);
    if (!d) return false;
    CM_Source* source = CM_Source_Create(&d->id);
    if (!source) return false;
    bool imaged = false;
    if (MO_DecodeCtx* ctx = mo_decode_ctx_new()) {
        ctx->source = source;
        ctx->format = IME_SRC_PNG;
        ctx->output = screen.buffer;
        for (int runs = 0; runs < 100000 && (runs == 0 || ctx->status); ++runs)
            imaged |= mo_decode_run(ctx, kRead, nullptr).status == IME_STEP_IMAGE;
        mo_decode_ctx_free(ctx);
    }
    ooc_send0(source, OOC_DELETE);
    ooc_send2(screen.lock, LGC_FLUSH, ooc_ptr(&screen.area), ooc_ptr(&screen.area));
    return imaged && g_freed == 1;
}

// The engine's list with the parameters the media object base gives a
// decode without parameters of its caller (placement, scaling, dithering).
IME_TAGLIST* BaseLikeList() {
    return engine_run::list_new({{IME_TAG_NO_SCALING, 0}, {IME_TAG_NO_DITHER, 0}, {IME_TAG_PLACEMENT, 0},
                                 {IME_TAG_SCALER_OPTION, 0}, {IME_TAG_SCALING_MODE, 3}, {IME_TAG_REPLAY_LIMIT, 0},
                                 {IME_TAG_KEEP_ALPHA, 0}, {12, 0}, {13, 0}});
}

// The bare engine's pixels equal the lock buffer's (both carry the engine's
// opaque alpha nibble).
bool SamePicture(const png_corpus::Bytes& file, IME_TAGLIST* list, const Screen& screen) {
    const engine_run::Run run =
        engine_run::decode(file, kRead, kSide, kSide, GDI_TYPE_RGB444, 0, IME_SRC_PNG, list, 50000000, true);
    if (run.frames.empty()) return false;
    const std::vector<std::uint16_t>& want = run.frames.back();
    std::vector<std::uint16_t> got(want.size());
    std::memcpy(got.data(), screen.buffer->pixels, got.size() * sizeof(std::uint16_t));
    return got == want;
}

void BM_Png128x128ThroughLcdLockBesideEngine(benchmark::State& state) {
    engine_run::phone_memory_start();
    static const png_corpus::Bytes file = png_corpus::write(png_corpus::make(kSide, kSide, 2, 8, false, 7, true));
    Screen screen;
    if (!screen.buffer) {
        state.SkipWithError("no lock buffer");
        return;
    }
    IME_TAGLIST* list = BaseLikeList();
    const bool same = ThroughThePath(file, screen) && SamePicture(file, list, screen);
    engine_run::list_free(list);
    if (!same) {
        state.SkipWithError("the path's picture differs from the engine's");
        return;
    }
    double path = 0, engine = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool shown = ThroughThePath(file, screen);
        const auto t1 = std::chrono::steady_clock::now();
        // Each side builds its parameter list per picture.
        IME_TAGLIST* own = BaseLikeList();
        const engine_run::Run run =
            engine_run::decode(file, kRead, kSide, kSide, GDI_TYPE_RGB444, 0, IME_SRC_PNG, own, 50000000, false);
        engine_run::list_free(own);
        const auto t2 = std::chrono::steady_clock::now();
        if (!shown || run.end.step != IME_STEP_ENDED) {
            state.SkipWithError("a decode failed");
            break;
        }
        path += std::chrono::duration<double>(t1 - t0).count();
        engine += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["path_per_engine"] = engine > 0 ? path / engine : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Png128x128ThroughLcdLockBesideEngine)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
