/*
 * Finds out which image format a stream of input pieces holds by offering the bytes to one header
 * parser after another. The parser entry points share one argument check, which answers signature
 * calls itself and passes the rest to the format's parser. When the input is too short, the
 * position in the round and the bytes seen are kept in a state behind the caller's slot, and the
 * next call goes on from there. The state ends with a final answer or with a free call, which a
 * caller that stops early has to make.
 */
#include "ime_detect.h"

#include <cstring>

#include "ime_codecs.h"
#include "ime_gif.h"
#include "ime_heap.h"

namespace {

// Bytes of input kept between calls, by call kind.
constexpr std::uint32_t kSavedLimit[3] = {IME_SIGNATURE_BYTES, 1024, 1024};

struct SavedBytes {
    std::uint32_t length;
    std::uint8_t* bytes;
    std::uint32_t capacity;
};

// start is the kind where the round began and current the one being tried. buffer is null while
// the parser keeps the input in its own parser_state.
struct DetectState {
    std::uint16_t start;
    std::uint16_t current;
    void* parser_state;
    SavedBytes* buffer;
};

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }

void saved_free(SavedBytes* saved) {
    if (!saved) return;
    ime_free(saved->bytes);
    ime_free(saved);
}

// Copies at most capacity bytes of the first piece; the rest is not kept. If the second allocation
// fails, the first is undone and null comes back.
SavedBytes* saved_new(std::uint32_t capacity, const IME_CHUNK* first) {
    auto* saved = static_cast<SavedBytes*>(ime_calloc(sizeof(SavedBytes)));
    if (!saved) return nullptr;
    saved->bytes = static_cast<std::uint8_t*>(ime_malloc(capacity));
    if (!saved->bytes) {
        ime_free(saved);
        return nullptr;
    }
    saved->capacity = capacity;
    saved->length = first->length < capacity ? first->length : capacity;
    if (saved->length) std::memcpy(saved->bytes, first->data, saved->length);
    return saved;
}

// Takes only what still fits, so input beyond the capacity is dropped and the length never passes
// it.
void saved_append(SavedBytes* saved, const IME_CHUNK* more) {
    const std::uint32_t room = saved->capacity - saved->length;
    const std::uint32_t n = more->length < room ? more->length : room;
    if (n) std::memcpy(saved->bytes + saved->length, more->data, n);
    saved->length += n;
}

void state_free(DetectState* st) {
    if (!st) return;
    saved_free(st->buffer);
    ime_free(st);
}

bool starts_with(const IME_CHUNK* input, const char* bytes, std::uint32_t n) {
    return input->length >= n && std::memcmp(input->data, bytes, n) == 0;
}

}  // namespace

// Step 1 is a match, 0 is not, and 3 means that the input is too short to tell. A short input is
// not a mismatch: two bytes cannot rule out JPEG, which needs three.
IME_RESULT ime_signature_check(std::uint32_t source_kind, const IME_CHUNK* input) {
    const std::uint32_t n = input->length;
    switch (source_kind) {
    case IME_SRC_GIF: {
        IME_GIF_INPUT copy{input->length, input->data};
        const IME_RESULT r = ime_gif_signature(&copy);
        return r.step == 3 ? r : result(r.step == 1 ? 1 : 0, 0);
    }
    case IME_SRC_JPEG:
        if (n < 3) return result(3, 3);
        return result(starts_with(input, "\xFF\xD8\xFF", 3) ? 1 : 0, 0);
    case IME_SRC_PNG:
        if (n < 8) return result(3, 8);
        if (starts_with(input, "\x89PNG\r\n\x1A\n", 8)) return result(1, 0);
        // The first four bytes say PNG but the line-end bytes after them differ, as happens when a
        // transfer rewrites line ends. That is reported as corrupt rather than as another format.
        return result(0, starts_with(input, "\x89PNG", 4) ? std::uint32_t{IME_REASON_CORRUPT} : 0u);
    case IME_SRC_BMP:
        if (n < 2) return result(3, 2 - n);
        return result(starts_with(input, "BM", 2) ? 1 : 0, 0);
    // A single zero byte is all there is to check.
    case IME_SRC_WBMP:
        if (n == 0) return result(3, 0);
        return result(input->data[0] == 0 ? 1 : 0, 0);
    // There is no signature to test, so any input matches; this kind is useful only when the
    // caller names it.
    case IME_SRC_OTA:
        return result(1, 0);
    default:
        return result(0, IME_REASON_BAD_ARGUMENT);
    }
}

// Does the checks the parsers would otherwise repeat. A parser is reached only with a valid slot,
// and either with input data or with a state to free; signature calls never reach it.
IME_RESULT ime_parser_contract(std::uint32_t source_kind, const IME_CHUNK* input, std::uint32_t call_kind,
                               void** state, IME_HEADER_PARSER parse) {
    if (call_kind > IME_DETECT_FREE) return result(0, source_kind == IME_SRC_PNG ? 0u : std::uint32_t{IME_REASON_BAD_ARGUMENT});
    if (!state) return result(0, IME_REASON_BAD_ARGUMENT);
    if (call_kind != IME_DETECT_FREE && (!input || !input->data)) return result(0, IME_REASON_BAD_ARGUMENT);
    if (call_kind == IME_DETECT_SIGNATURE) return ime_signature_check(source_kind, input);
    // Freeing before anything was stored counts as success.
    if (call_kind == IME_DETECT_FREE && !*state) return result(1, 0);
    return parse(input, call_kind, state);
}

IME_RESULT ime_gif_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return ime_parser_contract(IME_SRC_GIF, input, call_kind, state, ime_gif_header_parse);
}
IME_RESULT ime_jpeg_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return ime_parser_contract(IME_SRC_JPEG, input, call_kind, state, ime_jpeg_header_parse);
}
IME_RESULT ime_png_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return ime_parser_contract(IME_SRC_PNG, input, call_kind, state, ime_png_header_parse);
}
IME_RESULT ime_bmp_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return ime_parser_contract(IME_SRC_BMP, input, call_kind, state, ime_bmp_header_parse);
}
IME_RESULT ime_wbmp_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return ime_parser_contract(IME_SRC_WBMP, input, call_kind, state, ime_wbmp_header_parse);
}
IME_RESULT ime_ota_parse_header(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return ime_parser_contract(IME_SRC_OTA, input, call_kind, state, ime_ota_header_parse);
}

// Passes a piece of any length through a window of fixed size. A 10-byte piece and an empty 4-byte
// window whose step answers 3 each time go in as 4, 4 and 2 bytes.
IME_RESULT ime_header_feed(const IME_CHUNK* input, void* state, IME_HEADER_STEP step, IME_STREAM* window) {
    IME_RESULT last = result(0, 8);
    std::uint32_t taken = 0;
    for (;;) {
        const std::uint32_t rest = input->length - taken;
        const std::uint32_t space = ime_stream_space(window);
        const std::uint32_t n = rest < space ? rest : space;
        // Nothing can be moved, as the piece is empty or the window is full; the last answer goes
        // back, which on the first pass is the failure set above.
        if (n == 0) return last;
        ime_stream_write(window, input->data + taken, n);
        taken += n;
        last = step(window, state);
        // With 8 the unread bytes are still needed, so they are moved together to make room. With
        // 3 they are used up and the window starts empty again.
        if (last.step == 8) {
            if (ime_stream_available(window)) ime_stream_compact(window);
        } else if (last.step == 3) {
            window->read_pos = window->write_pos = 0;
        }
        // A step that used up all it was given (3) goes on with the rest of
        // the piece too, so no byte of it is lost.
        if ((last.step != 8 && last.step != 3) || taken == input->length) return last;
    }
}

IME_RESULT ime_detect_format(const IME_CHUNK* input, std::uint32_t call_kind, std::uint32_t* source_kind,
                             void** state_slot) {
    if (!source_kind || !state_slot || call_kind > IME_DETECT_FREE || *source_kind > IME_SRC_DETECT)
        return result(0, IME_REASON_BAD_ARGUMENT);
    auto* st = static_cast<DetectState*>(*state_slot);
    if (call_kind == IME_DETECT_FREE) {
        if (!st) return result(1, 0);
        // The parser's own state has to be freed by the parser that made it, which is why current
        // is kept in the state.
        IME_RESULT r = result(1, 0);
        if (st->current < IME_PARSERS && ime_detect_table[st->current])
            r = ime_detect_table[st->current](nullptr, IME_DETECT_FREE, &st->parser_state);
        state_free(st);
        *state_slot = nullptr;
        return r;
    }
    if (!input || !input->data) return result(0, IME_REASON_BAD_ARGUMENT);

    std::uint32_t start, current;
    void* parser_state = nullptr;
    IME_CHUNK seen = *input;
    if (st) {
        start = st->start;
        current = st->current;
        parser_state = st->parser_state;
        // With a buffer the parser sees the input from its start again, old and new bytes
        // together. Without one it has kept the earlier bytes itself and gets only the new piece.
        if (st->buffer) {
            saved_append(st->buffer, input);
            seen = IME_CHUNK{st->buffer->length, st->buffer->bytes};
        }
    } else {
        start = current = *source_kind == IME_SRC_DETECT ? 0 : *source_kind;
    }

    IME_RESULT r;
    for (;;) {
        const IME_HEADER_PARSER parser = current < IME_PARSERS ? ime_detect_table[current] : nullptr;
        if (!parser) {
            r = result(0, IME_REASON_UNKNOWN_FORMAT);
            break;
        }
        r = parser(&seen, call_kind, &parser_state);
        // Only a plain mismatch moves on to the next parser; running out of memory says nothing
        // about the format.
        if (r.step != 0 || r.value == IME_REASON_NO_MEMORY) break;
        // These two are tried only when named. If that fails, a full round over the other kinds
        // begins at 0.
        if (current == IME_SRC_WBMP || current == IME_SRC_OTA) {
            start = current = 0;
            continue;
        }
        // The round wraps to 0 after BMP, so a round begun in the middle still reaches the earlier
        // kinds. Coming back to the start means that none matched.
        const std::uint32_t next = current == IME_SRC_BMP ? 0 : current + 1;
        if (next == start) {
            r = result(0, IME_REASON_UNKNOWN_FORMAT);
            break;
        }
        current = next;
    }

    // Both answers ask for more input and reach the caller as 3. They differ in who keeps the
    // bytes: with 3 they are saved here, with 8 the parser has them.
    if (r.step == 3 || r.step == 8) {
        const bool kept_by_parser = r.step == 8;
        if (!st) {
            st = static_cast<DetectState*>(ime_calloc(sizeof(DetectState)));
            if (st && !kept_by_parser) {
                st->buffer = saved_new(kSavedLimit[call_kind], input);
                if (!st->buffer) {
                    ime_free(st);
                    st = nullptr;
                }
            }
            if (!st) {
                // No state record exists to hold the parser's state, so it is freed at once.
                if (parser_state) ime_detect_table[current](nullptr, IME_DETECT_FREE, &parser_state);
                *state_slot = nullptr;
                return result(0, IME_REASON_NO_MEMORY);
            }
        } else if (kept_by_parser) {
            // The parser now holds these bytes itself; keeping the buffer would hand them to it a
            // second time.
            saved_free(st->buffer);
            st->buffer = nullptr;
        }
        st->start = static_cast<std::uint16_t>(start);
        st->current = static_cast<std::uint16_t>(current);
        st->parser_state = parser_state;
        *state_slot = st;
        return result(3, kept_by_parser ? 0 : r.value);
    }

    // Comes after the loop because the parsers may have been reading from the buffer that is freed
    // here.
    state_free(st);
    *state_slot = nullptr;
    if (r.step == IME_STEP_DONE || r.step == IME_STEP_INFO) {
        *source_kind = current;
        // A size call answers with width and height alone: these two 16-bit fields fill the first
        // 4 bytes, and the 12 after them are cleared.
        if (r.step == IME_STEP_INFO && call_kind == IME_DETECT_SIZE && r.value)
            std::memset(reinterpret_cast<std::uint8_t*>(r.value) + 4, 0, 12);
    }
    return r;
}
