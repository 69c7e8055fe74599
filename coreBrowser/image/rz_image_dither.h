// The 1-bit frames of the GIF image: the frame's palette becomes a table of
// luminances, the luminances are stretched over the range the frame's own
// pixels span (the darkest and brightest 1 % saturate), and each pixel is
// compared with an 8 x 8 ordered-dither threshold by its place in the frame.
#pragma once

#include "rz_image_gif.h"

// T[row mod 8][column mod 8] of a pixel inside the frame rectangle.
extern const RZ_Uint8 RZ_GIF_DitherThresholds[8][8];

// The luminance of each palette entry (0.299 R + 0.587 G + 0.114 B,
// truncated), the transparent entry white when the frame has one; entries
// up to 256, those past the palette as the first entry. 0 without a
// palette.
RZ_Status_t RZ_GIF_MakeLuminanceTable(const RZ_GIF_DecoderState_t* state, RZ_Uint8* luminance,
                                      RZ_Uint16* entries);
// Stretches the table's first entries (as many as the global colour table
// size field gives, at most `entries`) by the histogram of the frame's
// luminances.
void RZ_GIF_StretchLuminance(const RZ_GIF_DecoderState_t* state, const RZ_Uint32* histogram,
                             RZ_Uint8* luminance, RZ_Uint16 entries);
// The bit of a pixel of the luminance at (row, column) inside the frame: 1
// (white) when the threshold there is below it.
inline RZ_Uint8 RZ_GIF_DitherPixel(RZ_Uint8 luminance, RZ_Uint16 row, RZ_Uint16 column) {
    return RZ_GIF_DitherThresholds[row & 7][column & 7] < luminance ? 1 : 0;
}
// The 1-bit decode of the frame whose code stream starts at the reader
// (the image descriptor read, the row table made): the luminance table, a
// histogram pass over the code stream, the stretch, and the dithered
// decode from the same place. 1; 0 for a malformed frame or no palette; 10
// without memory.
RZ_Status_t RZ_GIF_DecodeImageData1(RZ_GIF_Reader_t* reader, RZ_GIF_DecoderState_t* state,
                                    const RZ_Uint16* rows);
