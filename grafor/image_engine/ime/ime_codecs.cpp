// The stage table and the detection table: the codecs by stage type and the
// header parsers by source kind.
#include "ime_codecs.h"

const IME_STAGE_OPS* const ime_stage_table[IME_STAGE_TYPES] = {
    &ime_gif_stage_ops,      &ime_jpeg_dec_stage_ops, &ime_png_stage_ops,    &ime_bmp_stage_ops,
    &ime_wbmp_stage_ops,     &ime_ota_stage_ops,      &ime_convert_stage_ops, &ime_output_stage_ops,
    &ime_scale_stage_ops,    &ime_jpeg_enc_stage_ops,
};

const IME_HEADER_PARSER ime_detect_table[IME_PARSERS] = {
    ime_gif_parse_header, ime_jpeg_parse_header, ime_png_parse_header,
    ime_bmp_parse_header, ime_wbmp_parse_header, ime_ota_parse_header,
};
