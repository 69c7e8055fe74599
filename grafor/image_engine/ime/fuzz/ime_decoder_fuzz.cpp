#include "ime_decoder_fuzz.h"

#include "engine_run.h"
#include "ime_heap.h"

int ime_decoder_fuzz_one(const std::uint8_t* data, std::size_t size, std::uint32_t source_kind) {
    if (size < 1 || size > (1u << 20)) return 0;
    // The first byte: the piece size (low three bits), detection by
    // signature instead of the decoder's own kind (PNG and BMP), the scaler,
    // the PNG alpha option, the bitmap type and the dither.
    const std::uint8_t mode = data[0];
    static const std::size_t kPieces[8] = {1, 3, 17, 64, 255, 1024, 2048, 0};
    const std::size_t piece = kPieces[mode & 7];
    const bool signed_format = source_kind == IME_SRC_PNG || source_kind == IME_SRC_BMP;
    const std::uint32_t kind = signed_format && (mode & 0x08) ? IME_SRC_DETECT : source_kind;
    const engine_run::Bytes file(data + 1, data + size);
    const long live = ime_heap_live();
    engine_run::detect_in_pieces(file, piece, kind, IME_DETECT_SIZE, IME_DETECT_HEADER);

    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_NO_SCALING, mode & 0x10 ? 0u : 1u},
                                              {IME_TAG_KEEP_ALPHA, mode & 0x20 ? 1u : 0u},
                                              {IME_TAG_NO_DITHER, mode & 0x80 ? 0u : 1u}});
    engine_run::decode(file, piece, 48, 32, mode & 0x40 ? 8 : 9, 0x0ABC, kind, list, 20000, false);
    engine_run::list_free(list);
    engine_run::abort_on_blocks_left(live);
    return 0;
}
