// Where the codecs plug into the engine. Each decoder or encoder provides
// the stage operations of its stage type, and each format its header parse
// (call kinds 1 to 3; the arguments are checked and call kind 0, the
// signature check, is answered before it is called, and a kind 3 call comes
// only with a state). The engine's tables (ime_codecs.cpp) name them.
#pragma once

#include "ime_stage.h"

// Stage operations.
extern const IME_STAGE_OPS ime_gif_stage_ops;         // type 0 (grafor/image_engine/gif)
extern const IME_STAGE_OPS ime_jpeg_dec_stage_ops;    // type 1 (grafor/image_engine/jpeg)
extern const IME_STAGE_OPS ime_png_stage_ops;         // type 2 (grafor/image_engine/png)
extern const IME_STAGE_OPS ime_bmp_stage_ops;         // type 3 (ime_bmp.cpp)
extern const IME_STAGE_OPS ime_wbmp_stage_ops;        // type 4 (ime_wbmp_ota.cpp)
extern const IME_STAGE_OPS ime_ota_stage_ops;         // type 5 (ime_wbmp_ota.cpp)
extern const IME_STAGE_OPS ime_convert_stage_ops;     // type 6 (ime_convert.cpp)
extern const IME_STAGE_OPS ime_output_stage_ops;      // type 7 (ime_output.cpp)
extern const IME_STAGE_OPS ime_scale_stage_ops;       // type 8 (ime_scale.cpp)
extern const IME_STAGE_OPS ime_jpeg_enc_stage_ops;    // type 9 (grafor/image_engine/jpeg)

// Header parses, call kinds 1, 2 and 3.
IME_RESULT ime_gif_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_jpeg_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_png_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_bmp_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_wbmp_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_ota_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state);

// The six header parsers of the detection table (ime_detect.cpp).
IME_RESULT ime_gif_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_jpeg_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_png_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_bmp_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_wbmp_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
IME_RESULT ime_ota_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state);
