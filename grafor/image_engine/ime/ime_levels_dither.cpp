// Automatic levels with a saturation boost, and Floyd-Steinberg dithering
// to 16 levels a channel.
#include <cstring>

#include "ime_effects.h"
#include "ime_heap.h"
#include "ime_stage.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
constexpr IME_RESULT kBad{0, IME_REASON_BAD_ARGUMENT};

// Levels: the spread a channel is stretched to at least, and the share of
// pixels clipped at each end (per mille).
constexpr std::int32_t kMinSpread = 165;
constexpr std::int32_t kFewValues = 32;
constexpr std::uint32_t kClipPerMille = 7;
constexpr std::int32_t kSaturation = 8;

constexpr std::int32_t kLevel[16] = {0, 17, 34, 51, 68, 85, 102, 119, 137, 154, 171, 188, 205, 222, 240, 255};
constexpr std::uint32_t kDitherBits = 4;
constexpr std::uint32_t kDitherTarget = 13;

std::int32_t clamp255(std::int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

void levels_table(IME_LEVELS_STATE* st, int channel, std::int32_t min_spread) {
    std::uint32_t* h = st->histogram;
    const std::uint32_t total = h[255 * 3 + channel];
    const std::uint32_t clip = kClipPerMille * total / 1000;
    std::int32_t low = 255;
    for (std::int32_t v = 0; v < 255; ++v)
        if (h[v * 3 + channel] >= clip) {
            low = v;
            break;
        }
    std::int32_t high = 0;
    for (std::int32_t v = 255; v >= 0; --v)
        if (h[v * 3 + channel] <= total - clip) {
            high = v;
            break;
        }
    if (high < low) high = low;
    const std::int32_t spread = high - low;
    if (spread < min_spread) {
        const std::int32_t lack = min_spread - spread;
        const std::int32_t new_high = high + lack * (255 - high) / (255 - spread);
        low -= low * lack / (255 - spread);
        high = new_high > 255 ? 255 : new_high;
    }
    for (std::int32_t v = 0; v < 256; ++v) {
        std::int32_t out;
        if (v <= low)
            out = 0;
        else if (v >= high)
            out = 255;
        else
            out = (v - low) * 255 / (high - low);
        st->levels[v * 3 + channel] = static_cast<std::uint8_t>(out);
    }
}

void levels_apply(IME_LEVELS_STATE* st, const std::uint8_t* src, std::uint8_t* dst, std::uint32_t rows) {
    const std::uint32_t bpp = st->has_alpha ? 4 : 3;
    const std::size_t pixels = std::size_t{rows} * st->frame_width;
    const std::uint8_t* p = src;
    for (std::size_t i = 0; i < pixels; ++i, p += bpp)
        for (int c = 0; c < 3; ++c) ++st->histogram[p[c] * 3 + c];
    for (int c = 0; c < 3; ++c) {
        std::int32_t distinct = 0;
        for (int v = 0; v < 256; ++v) distinct += st->histogram[v * 3 + c] != 0;
        const std::int32_t min_spread =
            distinct < kFewValues ? distinct * (kMinSpread - 255) / kFewValues + 255 : kMinSpread;
        for (int v = 1; v < 256; ++v) st->histogram[v * 3 + c] += st->histogram[(v - 1) * 3 + c];
        levels_table(st, c, min_spread);
    }
    p = src;
    std::uint8_t* q = dst;
    for (std::size_t i = 0; i < pixels; ++i, p += bpp, q += bpp) {
        std::int32_t ch[3];
        for (int c = 0; c < 3; ++c) ch[c] = st->levels[p[c] * 3 + c];
        const std::int32_t mean = (ch[0] + ch[1] + ch[2]) / 3;
        for (int c = 0; c < 3; ++c)
            q[c] = static_cast<std::uint8_t>(
                clamp255(ch[c] + static_cast<std::int32_t>(st->saturation) * (ch[c] - mean) / 32));
    }
    st->rows_done += rows;
}

void dither_free(IME_DITHER_STATE* st) {
    for (auto& channel : st->rows)
        for (std::int32_t*& row : channel) {
            ime_free(row);
            row = nullptr;
        }
    ime_free(st);
}

}  // namespace

// ---- Automatic levels ----

IME_RESULT ime_levels_create(const IME_EFFECT_SETTINGS* settings, const void* params, void** state) {
    if (!settings || params || !state || *state || !settings->width || !settings->height ||
        !(settings->format & IME_FMT_RGB) || (settings->format & ~(IME_FMT_RGB | IME_FMT_ALPHA)))
        return kBad;
    auto* st = static_cast<IME_LEVELS_STATE*>(ime_calloc(sizeof(IME_LEVELS_STATE)));
    auto* units = st ? static_cast<IME_UNITS*>(ime_malloc(sizeof(IME_UNITS))) : nullptr;
    if (!units) {
        ime_free(st);
        return result(0, IME_REASON_NO_MEMORY);
    }
    st->width = st->frame_width = settings->width;
    st->height = st->frame_height = settings->height;
    st->saturation = kSaturation;
    st->has_alpha = settings->format & IME_FMT_ALPHA ? 1 : 0;
    const std::uint64_t whole = std::uint64_t{settings->width} * settings->height * (st->has_alpha ? 4 : 3);
    units->in = whole > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(whole);
    units->out = 0;
    *state = st;
    return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(units));
}

IME_RESULT ime_levels_process(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rows,
                              void* state) {
    auto* st = static_cast<IME_LEVELS_STATE*>(state);
    if (!source || !destination || !st || st->rows_done >= st->frame_height ||
        std::uint64_t{st->rows_done} + rows > st->frame_height)
        return kBad;
    levels_apply(st, source, destination, rows);
    return result(1, 0);
}

IME_RESULT ime_levels_reset(std::uint32_t width, std::uint32_t height, void* state) {
    auto* st = static_cast<IME_LEVELS_STATE*>(state);
    if (!st || width > st->width || height > st->height) return kBad;
    st->frame_width = width;
    st->frame_height = height;
    st->rows_done = 0;
    std::memset(st->histogram, 0, sizeof st->histogram);
    std::memset(st->levels, 0, sizeof st->levels);
    return result(1, 0);
}

IME_RESULT ime_levels_destroy(void** state) {
    if (!state || !*state) return kBad;
    ime_free(*state);
    *state = nullptr;
    return result(1, 0);
}

// ---- Dither ----

IME_RESULT ime_dither_create(const IME_EFFECT_SETTINGS* settings, const void* params, void** state) {
    const auto* p = static_cast<const IME_DITHER_PARAMS*>(params);
    if (!settings || !p || !state || !settings->width || !settings->height) return kBad;
    const bool rgb = settings->format & IME_FMT_RGB, grey = settings->format & IME_FMT_GREY;
    if (rgb == grey) return kBad;
    const std::uint32_t channels = (rgb ? 3 : 0) + (settings->format & IME_FMT_ALPHA ? 1 : 0);
    for (std::uint32_t j = 0; j < channels; ++j)
        if (p->bits[j] != kDitherBits) return kBad;
    auto* st = static_cast<IME_DITHER_STATE*>(ime_calloc(sizeof(IME_DITHER_STATE)));
    if (!st) return result(0, IME_REASON_NO_MEMORY);
    st->target_format = p->target_format;
    st->width = st->frame_width = settings->width;
    st->height = st->frame_height = settings->height;
    st->channels = channels;
    std::memcpy(st->bits, p->bits, sizeof st->bits);
    const std::size_t row_bytes = (std::size_t{settings->width} + 4) * sizeof(std::int32_t);
    for (std::uint32_t j = 0; j < channels; ++j) {
        for (std::int32_t*& row : st->rows[j]) {
            row = static_cast<std::int32_t*>(ime_calloc(row_bytes));
            if (!row) {
                dither_free(st);
                return result(0, IME_REASON_NO_MEMORY);
            }
        }
        st->current[j] = st->rows[j][0];
        st->next[j] = st->rows[j][1];
    }
    *state = st;
    return result(1, 0);
}

IME_RESULT ime_dither_process(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rows,
                              void* state) {
    auto* st = static_cast<IME_DITHER_STATE*>(state);
    if (!source || !destination || !st || st->rows_done >= st->frame_height ||
        std::uint64_t{st->rows_done} + rows > st->frame_height || st->target_format != kDitherTarget)
        return kBad;
    const std::uint32_t stride = st->channels;
    const std::uint32_t w = st->frame_width;
    const std::size_t row_bytes = (std::size_t{st->width} + 4) * sizeof(std::int32_t);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t* src = source + std::size_t{r} * stride * w;
        std::uint8_t* dst = destination + std::size_t{r} * stride * w;
        for (std::uint32_t j = 0; j < st->channels; ++j) {
            std::int32_t* cur = st->current[j];
            std::int32_t* next = st->next[j];
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::size_t at = std::size_t{x} * stride + j;
                if (j == 3) {
                    dst[at] = src[at];
                    continue;
                }
                const std::int32_t v = clamp255(src[at] + cur[x + 1] / 16);
                const std::int32_t n = v >> 4;
                const std::int32_t e = v - kLevel[n];
                cur[x + 2] += 7 * e;
                next[x] += 3 * e;
                next[x + 1] += 5 * e;
                next[x + 2] += e;
                dst[at] = static_cast<std::uint8_t>(16 * n);
            }
            std::memset(cur, 0, row_bytes);
            st->current[j] = next;
            st->next[j] = cur;
        }
        ++st->rows_done;
    }
    return result(1, 0);
}

IME_RESULT ime_dither_reset(std::uint32_t width, std::uint32_t height, void* state) {
    auto* st = static_cast<IME_DITHER_STATE*>(state);
    if (!st || !width || !height || width > st->width || height > st->height) return kBad;
    st->frame_width = width;
    st->frame_height = height;
    st->rows_done = 0;
    const std::size_t row_bytes = (std::size_t{st->width} + 4) * sizeof(std::int32_t);
    for (std::uint32_t j = 0; j < st->channels; ++j)
        for (std::int32_t* row : st->rows[j]) std::memset(row, 0, row_bytes);
    return result(1, 0);
}

IME_RESULT ime_dither_destroy(void** state) {
    if (!state || !*state) return kBad;
    dither_free(static_cast<IME_DITHER_STATE*>(*state));
    *state = nullptr;
    return result(1, 0);
}
