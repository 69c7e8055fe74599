/*
 * Takes one input through three routes in turn: format detection, a whole engine run, and the
 * decoder stage driven directly. The first byte sets the chunk size, source kind and reduction,
 * and the rest is the image that the three routes share. They keep no state between them, so each
 * starts from the first image byte. Loop limits and a size limit bound the work spent on one
 * input.
 */
#include "jpeg_fuzz_entry.h"

#include <algorithm>

#include "engine_run.h"
#include "ime_jpeg.h"

namespace {

// The engine's limits on a decoded image.
constexpr uint32_t kMaxEdge = 5000;
// Both limits count: 5000 by 5000 passes the edge check but is 25000000 pixels, while 5000 by 2000
// just fits.
constexpr uint32_t kMaxPixels = 10000000;

// Each call kind starts with its own null state and reads the image from the beginning.
void detect(const uint8_t* data, size_t size, size_t chunk, uint32_t kind) {
    static const uint8_t nothing = 0;
    for (uint32_t call = IME_DETECT_SIZE; call <= IME_DETECT_HEADER; ++call) {
        uint32_t found = kind;
        void* state = nullptr;
        IME_RESULT r{IME_STEP_NEED_INPUT, 0};
        size_t at = 0;
        do {
            const size_t n = std::min(chunk, size - at);
            // An empty image still gets one call, because the loop tests at its end; a valid
            // address stands in, as the JPEG header parser refuses null data.
            const IME_CHUNK piece{static_cast<uint32_t>(n), n ? data + at : &nothing};
            r = ime_detect_format(&piece, call, &found, &state);
            at += n;
        } while (r.step == IME_STEP_NEED_INPUT && at < size);
        // Input that ends in the middle of a header leaves a state behind, which this call kind
        // releases.
        if (state) ime_detect_format(nullptr, IME_DETECT_FREE, &found, &state);
        if (r.step == IME_STEP_INFO) ime_free(reinterpret_cast<void*>(r.value));
    }
}

void decode(const uint8_t* data, size_t size, size_t chunk, uint32_t reduction) {
    IME_MSGQ* queue = nullptr;
    ime_msgq_new(&queue);
    IME_STAGE_IO io{};
    ime_stream_new(&io.in, 4096, 2048, IME_FMT_ENCODED);
    ime_stream_new(&io.out, 0, 0, 0x1E0);
    IME_GLOBAL global{};
    global.messages = &queue;
    JPEG_STAGE_PARAMS params{1, 0, 0, 0};
    size_t fed = 0;
    auto feed = [&] {
        ime_stream_compact(io.in);
        const size_t n = std::min({chunk, size - fed, static_cast<size_t>(ime_stream_space(io.in))});
        if (n == 0) return false;
        ime_stream_write(io.in, data + fed, static_cast<uint32_t>(n));
        fed += n;
        return true;
    };
    feed();
    bool running = false;
    for (int steps = 0; steps < 100000; ++steps) {
        IME_RESULT r = ime_jpeg_dec_stage_ops.create(&global, &params, &io);
        if (r.step == 3 && feed()) continue;
        if (r.step == 9) {
            // The first pass reports the full size with reduction 0. The chosen reduction goes in
            // before create is called again, which is when the stage sets up its scaling.
            params.reduction = reduction;
            continue;
        }
        if (r.step == 132) {
            const auto* units = reinterpret_cast<IME_UNITS*>(r.value);
            const uint32_t out = units->out;
            ime_free(reinterpret_cast<void*>(r.value));
            // An image over the limits skips process but still goes through the cleanup below.
            // Widening to 64 bits keeps the product from overflowing.
            running = global.width <= kMaxEdge && global.height <= kMaxEdge &&
                      uint64_t{global.width} * global.height <= kMaxPixels;
            const uint32_t format = ime_stream_format(io.out);
            ime_stream_free(io.out);
            io.out = nullptr;
            // The stage was created with an output stream of no capacity; process picks up the
            // replacement from io.
            ime_stream_new(&io.out, std::max<uint32_t>(out, 4096), 0, format);
        }
        break;
    }
    for (int steps = 0; running && steps < 1000000; ++steps) {
        const IME_RESULT r = ime_jpeg_dec_stage_ops.process(&global, &io);
        if (r.step == 3 && feed()) continue;
        // The rows are read and dropped, since their production is what is being exercised.
        if (r.step == 10 && ime_stream_available(io.out)) {
            ime_stream_read(io.out, ime_stream_available(io.out));
            continue;
        }
        break;
    }
    ime_jpeg_dec_stage_ops.destroy(&io);
    ime_stream_free(io.in);
    ime_stream_free(io.out);
    ime_msgq_free(&queue);
}

}  // namespace

int jpeg_fuzz_one(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: chunk size (low five bits, 0 meaning the whole input),
    // source kind 1 or 6 (bit 5) and the reduction (high two bits).
    const size_t chunk = (data[0] & 31) ? static_cast<size_t>(data[0] & 31) * 67 - 66 : std::max<size_t>(size, 2) - 1;
    const uint32_t kind = data[0] & 32 ? IME_SRC_DETECT : IME_SRC_JPEG;
    // The high two bits 1, 2 and 3 give 2, 4 and 8.
    const uint32_t reduction = (data[0] >> 6) ? 1u << (data[0] >> 6) : 0;
    // The chunk code was worked out with this byte still counted, so code 0 equals the length that
    // remains, or 1 when nothing does. Code 2 gives 2 * 67 - 66 = 68 bytes.
    ++data;
    --size;
    detect(data, size, chunk, kind);
    const engine_run::Bytes file(data, data + size);
    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_NO_SCALING, reduction ? 0u : 1u}});
    engine_run::decode(file, chunk, 48, 32, 9, 0, kind, list, 20000, false);
    engine_run::list_free(list);
    decode(data, size, chunk, reduction);
    return 0;
}
