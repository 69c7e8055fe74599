// The LZW decompressor of GIF image data. It hands out one colour index a
// call and can stop at any byte boundary of its input and resume without
// losing bits, table entries or characters still to be handed out.
#include <algorithm>
#include <cstring>

#include "ime_gif.h"
#include "ime_heap.h"

namespace {

// Turns the packed codes of GIF sub-blocks into colour indices. Bytes move from the caller's input
// window to a bit buffer, codes are cut from that buffer, and a code's string goes to the caller
// straight away or waits on a stack. All progress lives in the IME_GIF_LZW record, so a call that
// runs out of input returns 1 and is repeated with more. The code size must be read before the
// reset, which derives the clear and end codes from it. The bulk decoder and the single-index
// decoder share that record and must update it alike.
void tables_free(IME_GIF_LZW* lzw) {
    ime_free(lzw->stack);
    ime_free(lzw->prefix);
    ime_free(lzw->suffix);
    ime_free(lzw->length);
    lzw->length = nullptr;
    lzw->stack = nullptr;
    lzw->prefix = nullptr;
    lzw->suffix = nullptr;
}

// After the end of the data every further code is the end code.
void data_end(IME_GIF_LZW* lzw) {
    lzw->data_ended = 1;
    lzw->bit_buffer = 0;
    lzw->bit_count = 0;
    lzw->block_bits = 0;
}

// Bytes enter above the bits already held, so the lowest bits are the oldest. Callers take a byte
// only while fewer than 12 bits are held, so the 32-bit buffer has room.
void take_byte(IME_GIF_LZW* lzw) {
    lzw->bit_buffer |= static_cast<std::uint32_t>(*lzw->block_next++) << lzw->bit_count;
    lzw->bit_count += 8;
    lzw->block_bits -= 8;
}

// The length of a code's string: 1 for a root, the table's for the others.
std::uint16_t string_length(const IME_GIF_LZW* lzw, std::uint32_t code) {
    return code < lzw->clear_code ? 1 : lzw->length[code];
}

void push(IME_GIF_LZW* lzw, std::uint8_t c) {
    if (lzw->stack_top < lzw->stack + IME_GIF_LZW_CODES) *lzw->stack_top++ = c;
}

}  // namespace

// An existing decoder keeps its tables and is only reset. On failure the record itself is freed
// and the slot cleared, even if the caller passed it in, so no other pointer to it may be used
// afterwards.
int ime_gif_lzw_new(IME_GIF_LZW** slot) {
    if (!slot) return 1;
    if (!*slot) {
        *slot = static_cast<IME_GIF_LZW*>(ime_calloc(sizeof(IME_GIF_LZW)));
        if (!*slot) return 1;
    }
    IME_GIF_LZW* lzw = *slot;
    if (!lzw->prefix) {
        lzw->prefix = static_cast<std::uint16_t*>(ime_calloc(IME_GIF_LZW_CODES * sizeof(std::uint16_t)));
        // Each table is tried only if the one before it was obtained, so a non-null length, the
        // last one, proves that all four exist.
        lzw->suffix = lzw->prefix ? static_cast<std::uint8_t*>(ime_calloc(IME_GIF_LZW_CODES)) : nullptr;
        lzw->stack = lzw->suffix ? static_cast<std::uint8_t*>(ime_calloc(IME_GIF_LZW_CODES)) : nullptr;
        lzw->length =
            lzw->stack ? static_cast<std::uint16_t*>(ime_calloc(IME_GIF_LZW_CODES * sizeof(std::uint16_t))) : nullptr;
        if (!lzw->length) {
            tables_free(lzw);
            ime_free(lzw);
            *slot = nullptr;
            return 1;
        }
    }
    ime_gif_lzw_reset(lzw);
    return 0;
}

int ime_gif_lzw_free(IME_GIF_LZW** slot) {
    if (!slot) return 1;
    if (!*slot) return 0;
    tables_free(*slot);
    ime_free(*slot);
    *slot = nullptr;
    return 0;
}

// Returns 1 with nothing read when the input is empty, and 3 for a size outside 2..12. In the
// latter case the byte is already consumed and stored.
int ime_gif_lzw_code_size(IME_GIF_INPUT* input, IME_GIF_LZW* lzw) {
    if (input->in_count == 0) return 1;
    const std::uint8_t size = *input->in_next++;
    --input->in_count;
    lzw->min_code_size = size;
    return size < 2 || size > 12 ? 3 : 0;
}

void ime_gif_lzw_reset(IME_GIF_LZW* lzw) {
    lzw->bit_buffer = 0;
    lzw->bit_count = 0;
    lzw->block_bits = 0;
    lzw->block_next = nullptr;
    lzw->data_ended = 0;
    lzw->terminator_seen = 0;
    lzw->clear_pending = 0;
    // For a size of 2 the clear code is 4, the end code 5 and the first free code 6. For a size of
    // 12 the clear code is 4096, which no 12-bit code can reach: every code is then a root and the
    // table stays unused.
    lzw->clear_code = static_cast<std::uint16_t>(1u << lzw->min_code_size);
    lzw->end_code = static_cast<std::uint16_t>(lzw->clear_code + 1);
    // Makes the next index call act as if a clear code had been read, so data that doesn't start
    // with one decodes as well.
    lzw->first_code_pending = 1;
    ime_gif_lzw_restart(lzw);
}

void ime_gif_lzw_restart(IME_GIF_LZW* lzw) {
    // Codes are at most 12 bits wide, whatever the minimum code size.
    lzw->code_size = static_cast<std::uint16_t>(lzw->min_code_size < 12 ? lzw->min_code_size + 1 : 12);
    lzw->code_limit = static_cast<std::uint16_t>(2 * lzw->clear_code);
    // Old table entries stay in memory but count as undefined, because codes from next_code
    // upwards are never looked up.
    lzw->next_code = static_cast<std::uint16_t>(lzw->clear_code + 2);
    lzw->stack_top = lzw->stack;
}

// The cursor points into the input window and nothing is copied, so those bytes must stay in place
// until they are used. An incomplete sub-block returns 1 and consumes nothing; the terminator
// returns 0 with a size of 0.
int ime_gif_subblock_next(IME_GIF_INPUT* input, const std::uint8_t** cursor, std::uint32_t* size) {
    const std::uint32_t n = input->in_count ? input->in_next[0] : 0;
    if (input->in_count == 0 || input->in_count < n + 1) {
        *size = 0;
        if (cursor) *cursor = nullptr;
        return 1;
    }
    *size = n;
    if (cursor) *cursor = n ? input->in_next + 1 : nullptr;
    input->in_next += n + 1;
    input->in_count -= n + 1;
    return 0;
}

int ime_gif_subblocks_skip(IME_GIF_INPUT* input) {
    for (;;) {
        std::uint32_t size;
        // On a 1 the input stands at the length byte of the incomplete sub-block, so a later call
        // continues from there.
        if (ime_gif_subblock_next(input, nullptr, &size)) return 1;
        if (size == 0) return 0;
    }
}

int ime_gif_lzw_read_code(IME_GIF_INPUT* input, IME_GIF_LZW* lzw, std::uint16_t* code) {
    // A code may straddle sub-blocks. The old block's remaining bytes go into the bit buffer
    // before block_next is replaced, so a return of 1 loses no bits.
    while (lzw->block_bits + lzw->bit_count < lzw->code_size) {
        if (lzw->data_ended) {
            *code = lzw->end_code;
            return 0;
        }
        while (lzw->block_bits) take_byte(lzw);
        const std::uint8_t* cursor;
        std::uint32_t size;
        if (ime_gif_subblock_next(input, &cursor, &size)) return 1;
        if (size) {
            lzw->block_next = cursor;
            lzw->block_bits = 8 * size;
        } else {
            // The terminator drops leftover bits too short for a code. The loop then runs once
            // more and answers with the end code.
            data_end(lzw);
            lzw->terminator_seen = 1;
        }
    }
    while (lzw->bit_count < lzw->code_size) take_byte(lzw);
    *code = static_cast<std::uint16_t>(lzw->bit_buffer & ((1u << lzw->code_size) - 1));
    // With a code size of 3 and the bits 10110100, the code is 100, or 4, and 10110 remains for
    // the next one.
    lzw->bit_buffer >>= lzw->code_size;
    lzw->bit_count -= lzw->code_size;
    return 0;
}

int ime_gif_lzw_next_index(IME_GIF_INPUT* input, IME_GIF_LZW* lzw, std::uint8_t* index) {
    std::uint16_t code;
    if (lzw->first_code_pending) {
        lzw->first_code_pending = 0;
        code = lzw->clear_code;
    } else if (lzw->stack_top > lzw->stack) {
        *index = *--lzw->stack_top;
        return 0;
    } else if (ime_gif_lzw_read_code(input, lzw, &code)) {
        return 1;
    }

    if (code == lzw->clear_code) {
        // The flag marks a repeated call whose restart was already done before the input ran out.
        if (lzw->clear_pending)
            lzw->clear_pending = 0;
        else
            ime_gif_lzw_restart(lzw);
        do {
            if (ime_gif_lzw_read_code(input, lzw, &code)) {
                lzw->clear_pending = 1;
                // The clear code is already consumed, so this flag brings the next call back into
                // this branch. Otherwise the next code would be decoded as a follower of the old
                // string.
                lzw->first_code_pending = 1;
                return 1;
            }
        } while (code == lzw->clear_code);
        // Right after a clear only roots have strings. Anything higher, the end code included,
        // counts as index 0.
        if (code > lzw->clear_code) code = 0;
        lzw->old_code = code;
        lzw->first_char = code;
        *index = static_cast<std::uint8_t>(code);
        return 0;
    }

    if (code == lzw->end_code) {
        *index = 0;
        // Once the data has ended each further call gives index 0, which fills up an image whose
        // codes stop early.
        if (lzw->data_ended) return 0;
        data_end(lzw);
        // The current sub-block has already left the input, so skipping starts at the next length
        // byte. A return of 2 means the terminator has not arrived yet, but an index was still
        // given.
        if (ime_gif_subblocks_skip(input)) return 2;
        lzw->terminator_seen = 1;
        return 0;
    }

    std::uint16_t in_code = code;
    // The code may name the entry about to be made: the old string plus its own first character.
    // After a first code of 1 at size 2, code 6 gives 1, 1. A code beyond that gives the same
    // string, but root 0 becomes the next predecessor.
    if (code >= lzw->next_code) {
        push(lzw, static_cast<std::uint8_t>(lzw->first_char));
        if (code > lzw->next_code) in_code = 0;
        code = lzw->old_code;
    }
    // Characters come out last to first, hence the stack. An entry's prefix is a lower code than
    // its own, so the walk ends at a root, which is returned directly without being pushed.
    while (code >= lzw->clear_code && code < IME_GIF_LZW_CODES) {
        push(lzw, lzw->suffix[code]);
        code = lzw->prefix[code];
    }
    lzw->first_char = code;
    // A full table takes no more entries until a clear code, and decoding goes on with the
    // existing ones.
    if (lzw->next_code < IME_GIF_LZW_CODES) {
        lzw->prefix[lzw->next_code] = lzw->old_code;
        lzw->suffix[lzw->next_code] = static_cast<std::uint8_t>(lzw->first_char);
        lzw->length[lzw->next_code] = string_length(lzw, lzw->old_code) + 1;
        ++lzw->next_code;
        // At size 2 the codes start 3 bits wide. Adding entries 6 and 7 brings next_code to 8, so
        // the next code is read with 4 bits and the limit becomes 16.
        if (lzw->next_code == lzw->code_limit && lzw->code_size < 12) {
            ++lzw->code_size;
            lzw->code_limit = static_cast<std::uint16_t>(lzw->code_limit * 2);
        }
    }
    lzw->old_code = in_code;
    *index = static_cast<std::uint8_t>(lzw->first_char);
    return 0;
}

namespace {

// The codes ime_gif_lzw_next_indices decodes itself, on copies of the state
// that stay in registers: while the bits at hand and the current sub-block
// hold a code that is neither the clear nor the end code, as
// ime_gif_lzw_next_index decodes it (taking the sub-block's bytes first is
// what reading a code does). Returns the indices given.
std::uint32_t plain_codes(IME_GIF_LZW* lzw, std::uint8_t* indices, std::uint32_t count) {
    std::uint32_t bits = lzw->bit_buffer, have = lzw->bit_count, block_bits = lzw->block_bits;
    const std::uint8_t* next = lzw->block_next;
    std::uint32_t size = lzw->code_size, limit = lzw->code_limit, free_code = lzw->next_code;
    std::uint32_t old_code = lzw->old_code, first_char = lzw->first_char;
    const std::uint32_t clear = lzw->clear_code, end = lzw->end_code;
    std::uint16_t* const prefix = lzw->prefix;
    std::uint8_t* const suffix = lzw->suffix;
    std::uint16_t* const lengths = lzw->length;
    std::uint8_t* const stack = lzw->stack;
    std::uint8_t* top = lzw->stack_top;
    std::uint32_t k = 0;
    // The rest of the last code's string, straight from the stack.
    if (top > stack) {
        const std::uint32_t n = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(top - stack));
        for (std::uint32_t i = 0; i < n; ++i) indices[i] = *--top;
        k = n;
    }
    while (k < count && top == stack) {
        while (have < size && block_bits) {
            bits |= static_cast<std::uint32_t>(*next++) << have;
            have += 8;
            block_bits -= 8;
        }
        if (have < size) break;
        std::uint32_t code = bits & ((1u << size) - 1);
        // Every break here comes before the bits are removed, so ime_gif_lzw_next_index reads the
        // same code again and handles it.
        if (code == clear || code == end) break;
        // The string, back to front, when it fits; one that does not goes
        // through the stack of ime_gif_lzw_next_index.
        const std::uint32_t old_length = old_code < clear ? 1 : lengths[old_code];
        const std::uint32_t length = code >= free_code ? old_length + 1 : code < clear ? 1 : lengths[code];
        if (length > count - k) break;
        bits >>= size;
        have -= size;
        std::uint32_t in_code = code;
        // The length is known beforehand, so the string is written in place from its end. At k 10
        // with length 3 the slots 12, 11 and 10 are filled in that order.
        std::uint8_t* p = indices + k + length - 1;
        if (code >= free_code) {
            *p-- = static_cast<std::uint8_t>(first_char);
            if (code > free_code) in_code = 0;
            code = old_code;
        }
        while (code >= clear && code < IME_GIF_LZW_CODES) {
            *p-- = suffix[code];
            code = prefix[code];
        }
        *p = static_cast<std::uint8_t>(code);
        first_char = code;
        if (free_code < IME_GIF_LZW_CODES) {
            prefix[free_code] = static_cast<std::uint16_t>(old_code);
            suffix[free_code] = static_cast<std::uint8_t>(first_char);
            lengths[free_code] = static_cast<std::uint16_t>(old_length + 1);
            ++free_code;
            if (free_code == limit && size < 12) {
                ++size;
                limit *= 2;
            }
        }
        old_code = in_code;
        k += length;
    }
    // Every way out of the loop passes here. A local left out of this write-back would put the two
    // decoders out of step.
    lzw->bit_buffer = bits;
    lzw->bit_count = have;
    lzw->block_bits = block_bits;
    lzw->block_next = next;
    lzw->code_size = static_cast<std::uint16_t>(size);
    lzw->code_limit = static_cast<std::uint16_t>(limit);
    lzw->next_code = static_cast<std::uint16_t>(free_code);
    lzw->old_code = static_cast<std::uint16_t>(old_code);
    lzw->first_char = static_cast<std::uint16_t>(first_char);
    lzw->stack_top = top;
    return k;
}

}  // namespace

int ime_gif_lzw_next_indices(IME_GIF_INPUT* input, IME_GIF_LZW* lzw, std::uint8_t* indices, std::uint32_t count,
                             std::uint32_t* given) {
    std::uint32_t k = 0;
    while (k < count) {
        // A pending first code needs the clear branch, which plain_codes lacks.
        if (!lzw->first_code_pending && !lzw->data_ended) {
            k += plain_codes(lzw, indices + k, count - k);
            if (k == count) break;
        }
        // Only 1 means that no index was given. A 2 has delivered one and is counted like a 0.
        if (ime_gif_lzw_next_index(input, lzw, indices + k) == 1) {
            *given = k;
            return 1;
        }
        ++k;
    }
    *given = k;
    return 0;
}
