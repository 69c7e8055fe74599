// libFuzzer target: arbitrary bytes through format detection (call kinds 0
// to 2, fed in pieces) and through ime_open and ime_process (source kinds
// 0 and 6) as a phone caller feeds them. The first byte chooses the piece
// size, the source kind, whether the scaler and the dither take part, the
// bitmap type and the fit mode. Every block the engine allocates is freed
// again.
#include <cstdint>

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
    const std::uint32_t kind = mode & 0x08 ? IME_SRC_DETECT : IME_SRC_GIF;
    const long live = ime_heap_live();
    engine_run::detect_in_pieces(file, piece, kind, IME_DETECT_SIGNATURE, IME_DETECT_HEADER);

    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_NO_SCALING, mode & 0x10 ? 0u : 1u},
                                              {IME_TAG_NO_DITHER, mode & 0x20 ? 0u : 1u},
                                              {IME_TAG_SCALING_MODE, mode & 0x80 ? 3u : 0u}});
    engine_run::decode(file, piece, 48, 32, mode & 0x40 ? 8 : 9, 0x0ABC, kind, list, 20000, false);
    engine_run::list_free(list);
    engine_run::abort_on_blocks_left(live);
    return 0;
}
