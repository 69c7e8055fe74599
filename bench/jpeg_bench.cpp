// The JPEG codec beside libjpeg-turbo in the same run: a 640 x 480 4:2:0
// picture decoded at 1/1 and 1/4 into planar rows (the stage contract)
// beside libjpeg-turbo's raw-plane decode at the same scale, and the same
// planes encoded at quality 70, through the stage and through the engine's
// operation 5 as a raw pixmap, beside libjpeg-turbo's raw-plane encode. Both
// run the fast integer transforms with libjpeg-turbo's SIMD paths off, so
// the figure compares the same arithmetic. The counter "vs_libjpeg" is our
// time over libjpeg-turbo's; run it with JSIMD_FORCENONE=1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine_run.h"
#include "ime_heap.h"
#include "jpeg_oracle.h"
#include "jpeg_stage_driver.h"

namespace {

using jpeg_test::Bytes;

const Bytes& picture_file() {
    static const Bytes file = [] {
        jpeg_test::EncodeOptions o;
        o.quality = 75;
        return jpeg_test::encode(jpeg_test::make_picture(640, 480, 3, 21), 640, 480, o);
    }();
    return file;
}

template <typename F>
double seconds_of(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs ours and the peer one after the other, so that both
// see the same load; the counter is the ratio of their summed times.
template <typename Ours, typename Peer>
void side_by_side(benchmark::State& state, Ours&& ours, Peer&& peer) {
    double ours_total = 0, peer_total = 0;
    for (auto _ : state) {
        ours_total += seconds_of(ours);
        peer_total += seconds_of(peer);
    }
    state.counters["vs_libjpeg"] = ours_total / peer_total;
    state.counters["ours_ms"] = 1000 * ours_total / static_cast<double>(state.iterations());
    state.counters["libjpeg_ms"] = 1000 * peer_total / static_cast<double>(state.iterations());
}

jpeg_test::StageRun decode_ours(int denom) {
    jpeg_test::StageOptions o;
    o.chunk = 2048;
    o.reduction = denom == 1 ? 0 : static_cast<uint32_t>(denom);
    return jpeg_test::run_stage(ime_jpeg_dec_stage_ops, 1, picture_file(), o);
}

void BM_Decode(benchmark::State& state) {
    const int denom = static_cast<int>(state.range(0));
    side_by_side(
        state,
        [&] {
            const jpeg_test::StageRun run = decode_ours(denom);
            if (!run.complete) state.SkipWithError("decode failed");
        },
        [&] { benchmark::DoNotOptimize(jpeg_test::decode_raw(picture_file(), denom)); });
}
BENCHMARK(BM_Decode)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// 4:2:0 records of the picture and its planes padded to whole MCUs.
struct Planes {
    Bytes records;
    std::vector<jpeg_test::Plane> planes;
};

const Planes& picture_planes() {
    static const Planes p = [] {
        const Bytes rgb = jpeg_test::make_picture(640, 480, 3, 22);
        Planes out;
        jpeg_test::Plane y, cb, cr;
        y.width = 640, y.height = 480;
        cb.width = cr.width = 320;
        cb.height = cr.height = 240;
        for (int i = 0; i < 640 * 480; ++i) y.samples.push_back(rgb[3 * i]);
        for (int r = 0; r < 240; ++r)
            for (int x = 0; x < 320; ++x) {
                cb.samples.push_back(rgb[(2 * r * 640 + 2 * x) * 3 + 1]);
                cr.samples.push_back(rgb[(2 * r * 640 + 2 * x) * 3 + 2]);
            }
        for (int g = 0; g < 240; ++g) {
            out.records.insert(out.records.end(), y.row(2 * g), y.row(2 * g) + 1280);
            out.records.insert(out.records.end(), cb.row(g), cb.row(g) + 320);
            out.records.insert(out.records.end(), cr.row(g), cr.row(g) + 320);
        }
        out.planes = {y, cb, cr};
        return out;
    }();
    return p;
}

jpeg_test::StageRun encode_ours() {
    jpeg_test::StageOptions o;
    o.input_format = IME_FMT_YUV420;
    o.width = 640;
    o.height = 480;
    o.quality = 70;
    return jpeg_test::run_stage(ime_jpeg_enc_stage_ops, 0, picture_planes().records, o);
}

Bytes encode_peer(const std::vector<uint16_t>& lum, const std::vector<uint16_t>& chrom) {
    static const int h[3] = {2, 1, 1}, v[3] = {2, 1, 1};
    return jpeg_test::encode_raw(picture_planes().planes, 640, 480, h, v, lum.data(), chrom.data());
}

void BM_Encode(benchmark::State& state) {
    const jpeg_test::Coefficients tables = jpeg_test::read_coefficients(encode_ours().output);
    side_by_side(
        state,
        [&] {
            const jpeg_test::StageRun run = encode_ours();
            if (!run.complete) state.SkipWithError("encode failed");
        },
        [&] { benchmark::DoNotOptimize(encode_peer(tables.quant[0], tables.quant[1])); });
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

// The same picture as a caller's raw 4:2:0 pixmap (raw format 9) through
// operation 5 of the engine, handed out in chunks of 500 bytes.
Bytes encode_operation5() {
    static const bool started = (engine_run::phone_memory_start(), true);
    (void)started;
    IME_RAW_PIXMAP raw{9, 640, 480, const_cast<std::uint8_t*>(picture_planes().records.data())};
    IME_DESCRIPTION d{};
    d.output_kind = 0x201;
    d.second = IME_RECT16{0, 0, 640, 480};
    d.convert.target_kind = 1;
    d.convert.raw = &raw;
    d.convert.chunk_size = 500;
    d.convert.target_option = 70;
    Bytes file;
    IME_SESSION* session = nullptr;
    IME_RESULT r = ime_open(IME_OP_CONVERT_RAW, &d, nullptr, IME_SRC_RAW, nullptr, &session);
    while (r.step == IME_STEP_DONE || r.step == IME_STEP_CHUNK || r.step == IME_STEP_SLICE) {
        if (r.step == IME_STEP_CHUNK) {
            auto* chunk = reinterpret_cast<IME_ENCODED_CHUNK*>(r.value);
            file.insert(file.end(), chunk->bytes, chunk->bytes + chunk->length);
            ime_free(chunk->bytes);
            ime_free(chunk);
        }
        r = ime_process(nullptr, session);
    }
    ime_close(&session);
    return file;
}

void BM_EncodeOperation5(benchmark::State& state) {
    const jpeg_test::Coefficients tables = jpeg_test::read_coefficients(encode_operation5());
    if (tables.quant.size() < 2) {
        state.SkipWithError("operation 5 failed");
        return;
    }
    side_by_side(
        state, [&] { benchmark::DoNotOptimize(encode_operation5()); },
        [&] { benchmark::DoNotOptimize(encode_peer(tables.quant[0], tables.quant[1])); });
}
BENCHMARK(BM_EncodeOperation5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
