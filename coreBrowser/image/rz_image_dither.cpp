/*
 * Turns a frame's palette into luminances and spreads them over the range its pixels use, so that
 * the ordered dither has contrast to work with. The table is made first, the caller counts the
 * frame's pixels by it, and the stretch then rewrites the table in place from that histogram.
 */
#include "rz_image_dither.h"

// The 8 x 8 Bayer index matrix, transposed and times 4.
const RZ_Uint8 RZ_GIF_DitherThresholds[8][8] = {
    {0, 192, 48, 240, 12, 204, 60, 252}, {128, 64, 176, 112, 140, 76, 188, 124},
    {32, 224, 16, 208, 44, 236, 28, 220}, {160, 96, 144, 80, 172, 108, 156, 92},
    {8, 200, 56, 248, 4, 196, 52, 244},   {136, 72, 184, 120, 132, 68, 180, 116},
    {40, 232, 24, 216, 36, 228, 20, 212}, {168, 104, 152, 88, 164, 100, 148, 84},
};

RZ_Status_t RZ_GIF_MakeLuminanceTable(const RZ_GIF_DecoderState_t* s, RZ_Uint8* luminance, RZ_Uint16* entries) {
    if (!s->palette || s->paletteSize < 3) return RZ_STAT_FAILURE;
    RZ_Uint32 count = s->paletteSize / 3u;
    if (count > 256) count = 256;
    for (RZ_Uint32 i = 0; i < count; ++i) {
        const RZ_Uint8* c = s->palette + 3 * i;
        if (s->transparency && i == s->transparentIndex) {
            luminance[i] = 255;
            continue;
        }
        const double y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
        luminance[i] = static_cast<RZ_Uint8>(y > 255.0 ? 255 : static_cast<int>(y));
    }
    for (RZ_Uint32 i = count; i < 256; ++i) luminance[i] = luminance[0];
    *entries = static_cast<RZ_Uint16>(count);
    return RZ_STAT_SUCCESS;
}

namespace {

// The first luminance from below and from above where the counts summed so
// far exceed the clip.
void Bounds(const RZ_Uint32* h, RZ_Uint32 clip, RZ_Uint32* low, RZ_Uint32* high) {
    *low = 255;
    RZ_Uint64 sum = 0;
    // A frame wholly of 255 finds nothing here and keeps 255, which equals the high bound found
    // below.
    for (RZ_Uint32 i = 0; i <= 254; ++i) {
        sum += h[i];
        if (sum > clip) {
            *low = i;
            break;
        }
    }
    *high = 0;
    sum = 0;
    for (RZ_Uint32 j = 255; j >= 1; --j) {
        sum += h[j];
        if (sum > clip) {
            *high = j;
            break;
        }
    }
}

}  // namespace

void RZ_GIF_StretchLuminance(const RZ_GIF_DecoderState_t* s, const RZ_Uint32* histogram, RZ_Uint8* luminance,
                             RZ_Uint16 entries) {
    RZ_Uint32 low = 0, high = 0;
    Bounds(histogram, static_cast<RZ_Uint32>(s->frameWidth) * s->frameHeight / 100u, &low, &high);
    // The 1 % clip can leave a single value, so the true extremes are tried; if they coincide too,
    // the table stays as it is and the division below never sees zero.
    if (low == high) {
        Bounds(histogram, 0, &low, &high);
        if (low == high) return;
    }
    RZ_Uint8 map[256];
    // With low 50 and high 150, 100 maps to 127. High itself maps to 254, still above the greatest
    // threshold, 252, so it is solid white.
    for (RZ_Uint32 v = 0; v < 256; ++v) {
        if (v < low)
            map[v] = 0;
        else if (v > high)
            map[v] = 255;
        else
            map[v] = static_cast<RZ_Uint8>((v - low) * 254u / (high - low));
    }
    RZ_Uint32 count = 2u << s->globalTableSize;
    if (count > entries) count = entries;
    for (RZ_Uint32 i = 0; i < count; ++i) luminance[i] = map[luminance[i]];
}
