// The GIF header parser of format detection: the decoder in header mode,
// fed from the caller's pieces, with a window that keeps an incomplete unit
// between calls.
#include <cstring>

#include "ime_codecs.h"
#include "ime_gif.h"
#include "ime_heap.h"

namespace {

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }

constexpr std::uint32_t kWindowBytes = 1024;

struct HeaderState {
    IME_GIF_DECODER* decoder;
    IME_STREAM* window;
};

void state_free(HeaderState* st) {
    if (!st) return;
    if (st->decoder) ime_free(st->decoder->info);
    ime_gif_decoder_free(st->decoder);
    ime_stream_free(st->window);
    ime_free(st);
}

// Takes bytes of the piece into the window, as many as fit.
void window_take(IME_STREAM* window, IME_CHUNK* rest) {
    const std::uint32_t space = ime_stream_space(window);
    const std::uint32_t n = rest->length < space ? rest->length : space;
    ime_stream_write(window, rest->data, n);
    rest->data += n;
    rest->length -= n;
}

}  // namespace

IME_RESULT ime_gif_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** slot) {
    auto* st = static_cast<HeaderState*>(*slot);
    if (call_kind == IME_DETECT_FREE) {
        state_free(st);
        *slot = nullptr;
        return result(1, 0);
    }
    IME_CHUNK rest = *input;
    if (!st) {
        IME_GIF_INPUT piece{rest.length, rest.data};
        const IME_RESULT sig = ime_gif_signature(&piece);
        if (sig.step != 1) return sig.step == IME_STEP_NEED_INPUT ? sig : result(0, 0);
        rest = IME_CHUNK{piece.in_count, piece.in_next};
        st = static_cast<HeaderState*>(ime_calloc(sizeof(HeaderState)));
        IME_GIF_DECODER* d = st ? static_cast<IME_GIF_DECODER*>(ime_calloc(sizeof(IME_GIF_DECODER))) : nullptr;
        auto* info = d ? static_cast<IME_IMAGE_INFO*>(ime_calloc(sizeof(IME_IMAGE_INFO))) : nullptr;
        if (!info) {
            ime_free(d);
            ime_free(st);
            return result(0, IME_REASON_NO_MEMORY);
        }
        d->wanted = IME_GIF_WANT_SIZE;
        if (call_kind == IME_DETECT_HEADER) {
            info->reserved = 0;
            info->animation = 2;
            d->wanted |= IME_GIF_WANT_FIRST_FRAME | IME_GIF_WANT_TRAILER | IME_GIF_WANT_LOOPS;
        }
        d->info = info;
        d->mode = IME_GIF_HEADER_MODE;
        ime_state_set(&d->state, 1);
        st->decoder = d;
        *slot = st;
    }
    IME_GIF_DECODER* d = st->decoder;
    if (st->window) {
        window_take(st->window, &rest);
        d->input = IME_GIF_INPUT{ime_stream_available(st->window), ime_stream_read(st->window, 0)};
    } else {
        d->input = IME_GIF_INPUT{rest.length, rest.data};
        rest.length = 0;
    }

    IME_RESULT r = result(1, 0);
    while (d->input.in_count != 0) {
        const std::uint32_t before = d->input.in_count;
        r = ime_gif_run(d, nullptr);
        const std::uint32_t used = before - d->input.in_count;
        if (st->window && used) ime_stream_read(st->window, used);
        if (r.step == IME_STEP_NEED_INPUT) {
            if (!st->window) {
                if (!ime_stream_new(&st->window, kWindowBytes, 0, IME_FMT_ENCODED) ||
                    d->input.in_count > kWindowBytes) {
                    state_free(st);
                    *slot = nullptr;
                    return result(0, IME_REASON_NO_MEMORY);
                }
                ime_stream_write(st->window, d->input.in_next, d->input.in_count);
            } else {
                ime_stream_compact(st->window);
            }
            const std::uint32_t had = ime_stream_available(st->window);
            window_take(st->window, &rest);
            d->input = IME_GIF_INPUT{ime_stream_available(st->window), ime_stream_read(st->window, 0)};
            if (ime_stream_available(st->window) == had) break;
            continue;
        }
        if (r.step == IME_STEP_INFO) {
            IME_IMAGE_INFO* info = d->info;
            d->info = nullptr;
            state_free(st);
            *slot = nullptr;
            if (!info->width || !info->height) {
                ime_free(info);
                return result(0, IME_REASON_CORRUPT);
            }
            if (info->frame_count > 1) info->animation = 1;
            return result(IME_STEP_INFO, reinterpret_cast<std::uintptr_t>(info));
        }
        if (r.step == 0) break;
    }
    if (r.step == IME_STEP_NEED_INPUT || r.step == 1) return result(8, r.value);
    state_free(st);
    *slot = nullptr;
    return r;
}
