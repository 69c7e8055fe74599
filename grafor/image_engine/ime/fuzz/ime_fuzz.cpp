// libFuzzer target: arbitrary bytes through format detection (call kinds 0
// to 2, fed in pieces) and through ime_open and ime_process (source kinds
// 0 and 6) as a phone caller feeds them. The first byte chooses the piece
// size, the source kind, whether the scaler and the dither take part, the
// bitmap type and the fit mode. Every block the engine allocates is freed
// again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine_run.h"
#include "ime_heap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (engine_run::phone_memory_start(), true);
    (void)started;
    if (size < 1 || size > (1u << 20)) return 0;
    const std::uint8_t mode = data[0];
    const engine_run::Bytes file(data + 1, data + size);
    static const std::size_t kPieces[8] = {1, 3, 17, 64, 255, 1024, 2048, 0};
    const std::size_t piece = kPieces[mode & 7];
    const std::size_t step = piece ? piece : (file.empty() ? 1 : file.size());
    const std::uint32_t kind = mode & 0x08 ? IME_SRC_DETECT : IME_SRC_GIF;
    const long live = ime_heap_live();

    static const std::uint8_t kNothing = 0;
    for (std::uint32_t call = IME_DETECT_SIGNATURE; call <= IME_DETECT_HEADER; ++call) {
        std::uint32_t found = kind;
        void* state = nullptr;
        IME_RESULT r{IME_STEP_NEED_INPUT, 0};
        std::size_t at = 0;
        do {
            const std::size_t n = std::min(step, file.size() - at);
            const IME_CHUNK in{static_cast<std::uint32_t>(n), n ? file.data() + at : &kNothing};
            r = ime_detect_format(&in, call, &found, &state);
            at += n;
        } while (r.step == IME_STEP_NEED_INPUT && at < file.size());
        if (state) ime_detect_format(nullptr, IME_DETECT_FREE, &found, &state);
        if (r.step == IME_STEP_INFO) ime_free(reinterpret_cast<void*>(r.value));
        if (state) std::abort();
    }

    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_NO_SCALING, mode & 0x10 ? 0u : 1u},
                                              {IME_TAG_NO_DITHER, mode & 0x20 ? 0u : 1u},
                                              {IME_TAG_SCALING_MODE, mode & 0x80 ? 3u : 0u}});
    engine_run::decode(file, piece, 48, 32, mode & 0x40 ? 8 : 9, 0x0ABC, kind, list, 20000, false);
    engine_run::list_free(list);
    if (ime_heap_live() != live) {
        std::fprintf(stderr, "engine blocks left: %ld\n", ime_heap_live() - live);
        std::abort();
    }
    return 0;
}
