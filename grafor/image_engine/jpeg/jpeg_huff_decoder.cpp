// Huffman decoding of a sequential scan, one MCU at a time, straight out of
// the engine's input stream. An MCU is decoded on a working copy of the bit
// state; when the input runs out inside it nothing is kept, and the same MCU
// is decoded again from its start once more input has arrived.
#include <cstring>

#include "jpeg_decompress.h"

namespace {

// The working copy of the entropy state during one MCU.
struct Work {
    JPEG_DECOMPRESS* d;
    const uint8_t* next;
    uint32_t available;
    uint32_t buffer;
    // The low `bits` bits of buffer are the unread ones, oldest highest. What lies above them is
    // stale, so the readers mask it off.
    int bits;
};

// Tops the buffer up towards 25 bits or more, stopping at a marker. A false result makes the
// callers give up the MCU; wanted = 0 asks for a top-up that never pads.
bool fill_bits(Work& w, int wanted) {
    JPEG_DECOMPRESS* d = w.d;
    while (d->pending_marker == 0 && w.bits < 25) {
        if (w.available == 0) return d->source->fill(d) != 0;
        uint32_t c = *w.next++;
        --w.available;
        if (c == 0xFF) {
            // Repeated FF bytes are padding before a marker. FF 00 stands for the data byte FF,
            // while FF FF D9 leaves D9 as the marker.
            do {
                if (w.available == 0) return d->source->fill(d) != 0;
                c = *w.next++;
                --w.available;
            } while (c == 0xFF);
            if (c == 0) {
                c = 0xFF;
            } else {
                // The marker goes straight into the shared record. From here on no byte is read,
                // so the current MCU can no longer run out of input and be repeated.
                d->pending_marker = static_cast<uint16_t>(c);
                break;
            }
        }
        w.buffer = w.buffer << 8 | c;
        w.bits += 8;
    }
    if (d->pending_marker && wanted > w.bits) {
        // The segment ended early: what is missing reads as zero bits.
        d->huff_decoder->insufficient_data = 1;
        // Callers want at most 16 bits, so with 3 bits left the shift is 22 and 25 bits result,
        // enough for the request.
        w.buffer <<= 25 - w.bits;
        w.bits = 25;
    }
    return true;
}

// n bits (1..16); -1 when the input ran out.
inline int get_bits(Work& w, int n) {
    if (w.bits < n && !fill_bits(w, n)) return -1;
    w.bits -= n;
    return static_cast<int>(w.buffer >> w.bits) & ((1 << n) - 1);
}

// Lengthens the code bit by bit until it is no greater than the largest code of that length.
// Lengths without codes hold -1 and never match; the sentinel at 17 ends the loop for a code that
// matches nothing.
int decode_slow(Work& w, const JPEG_DERIVED_TABLE* t, int min_length) {
    int code = get_bits(w, min_length);
    if (code < 0) return -1;
    int length = min_length;
    while (code > t->max_code[length]) {
        const int bit = get_bits(w, 1);
        if (bit < 0) return -1;
        code = code << 1 | bit;
        ++length;
    }
    if (length > 16) {
        w.d->status = JPEG_STATUS_BAD_ORDER;
        return 0;
    }
    // With two codes of 2 bits (00, 01) and one of 3 bits (100), the offset for length 3 is 2 - 4
    // = -2, so code 4 picks symbols[2].
    return t->table->symbols[(code + t->value_offset[length]) & 0xFF];
}

inline int decode(Work& w, const JPEG_DERIVED_TABLE* t) {
    if (w.bits < 8) {
        if (!fill_bits(w, 0)) return -1;
        // Fewer than 8 bits remain before a marker. Going bit by bit from length 1 lets a short
        // last code be read without padding, which would flag the segment as cut short.
        if (w.bits < 8) return decode_slow(w, t, 1);
    }
    const int look = static_cast<int>(w.buffer >> (w.bits - 8)) & 0xFF;
    const int length = t->look_bits[look];
    // A zero length means that no code of up to 8 bits starts this way, so the search goes on from
    // 9.
    if (length) {
        w.bits -= length;
        return t->look_symbol[look];
    }
    return decode_slow(w, t, 9);
}

// Turns s raw bits into a signed value, s being at least 1. For s = 3, 5 stays 5, and 2 becomes 2
// - 8 + 1 = -5.
inline int extend(int v, int s) { return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v; }

void save_positions(JPEG_DECOMPRESS* d) {
    d->saved_read_pos = ime_stream_read_pos(d->input_stream);
    d->saved_write_pos = ime_stream_write_pos(d->input_stream);
}

// On a 0 result restarts_to_go is still 0, so the next decode_mcu call comes back here. Leftover
// bits are dropped because the new segment starts on a byte boundary.
int process_restart(JPEG_DECOMPRESS* d) {
    JPEG_HUFF_DECODER* h = d->huff_decoder;
    h->bits_left = 0;
    if (!d->marker_reader->read_restart(d)) return 0;
    for (int i = 0; i < d->scan_component_count; ++i) h->last_dc[i] = 0;
    h->restarts_to_go = d->restart_interval;
    if (d->pending_marker == 0) h->insufficient_data = 0;
    return 1;
}

void huff_start(JPEG_DECOMPRESS* d) {
    JPEG_HUFF_DECODER* h = d->huff_decoder;
    if (d->ss != 0 || d->se != 63 || d->ah != 0 || d->al != 0) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    for (int i = 0; i < d->scan_component_count; ++i) {
        const JPEG_COMPONENT* c = d->scan_components[i];
        if (c->dc_table_no > 3 || c->ac_table_no > 3) {
            d->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        jpeg_huff_make_table(d, 1, c->dc_table_no, &h->dc_tables[c->dc_table_no]);
        if (d->status) return;
        jpeg_huff_make_table(d, 0, c->ac_table_no, &h->ac_tables[c->ac_table_no]);
        if (d->status) return;
    }
    for (int b = 0; b < d->blocks_in_mcu; ++b) {
        const JPEG_COMPONENT* c = d->scan_components[d->block_component[b]];
        h->block_dc_table[b] = h->dc_tables[c->dc_table_no];
        h->block_ac_table[b] = h->ac_tables[c->ac_table_no];
        // Blocks of unneeded components are still decoded, since their codes have to be stepped
        // over to reach the next block.
        h->dc_needed[b] = c->needed ? 1 : 0;
        // At 1/8 only the DC term is used.
        h->ac_needed[b] = c->needed && c->scaled_size > 1 ? 1 : 0;
    }
    h->bits_left = 0;
    h->bit_buffer = 0;
    h->insufficient_data = 0;
    std::memset(h->last_dc, 0, sizeof(h->last_dc));
    h->restarts_to_go = d->restart_interval;
}

// Returns 1 for a finished MCU and 0 to be called again. AC values are stored only where one is
// coded, so the blocks must arrive zeroed. Once a segment has run dry, later MCUs leave them
// untouched until a restart.
int decode_mcu(JPEG_DECOMPRESS* d, int16_t** blocks) {
    JPEG_HUFF_DECODER* h = d->huff_decoder;
    save_positions(d);
    if (d->restart_interval && h->restarts_to_go == 0) {
        if (!process_restart(d)) return 0;
        // The restart marker has been consumed, so a repeat of this MCU has to start behind it.
        save_positions(d);
    }
    if (!h->insufficient_data) {
        Work w{d, ime_stream_read(d->input_stream, 0), d->source->available, h->bit_buffer, h->bits_left};
        const uint8_t* start = w.next;
        if (!start) w.available = 0;
        int16_t last_dc[JPEG_MAX_SCAN_COMPONENTS];
        std::memcpy(last_dc, h->last_dc, sizeof(last_dc));
        for (int b = 0; b < d->blocks_in_mcu; ++b) {
            int16_t* block = blocks[b];
            const int ci = d->block_component[b];
            int s = decode(w, h->block_dc_table[b]);
            if (s < 0) return 0;
            int diff = 0;
            if (s) {
                const int r = get_bits(w, s);
                if (r < 0) return 0;
                diff = extend(r, s);
            }
            if (h->dc_needed[b]) {
                last_dc[ci] = static_cast<int16_t>(last_dc[ci] + diff);
                block[0] = last_dc[ci];
            }
            const JPEG_DERIVED_TABLE* ac = h->block_ac_table[b];
            const bool keep = h->ac_needed[b] != 0;
            for (int k = 1; k < 64; ++k) {
                const int rs = decode(w, ac);
                if (rs < 0) return 0;
                // The high half is a run of zeros and the low half a bit count: 0x32 at k = 1
                // skips to k = 4 and reads 2 bits.
                const int r = rs >> 4;
                s = rs & 15;
                if (s) {
                    k += r;
                    const int v = get_bits(w, s);
                    if (v < 0) return 0;
                    if (keep) block[jpeg_natural_order[k]] = static_cast<int16_t>(extend(v, s));
                } else {
                    // 0xF0 stands for 16 zeros: 15 are added here and one by the loop. Any other
                    // run with size 0 ends the block.
                    if (r != 15) break;
                    k += 15;
                }
            }
        }
        // Includes bytes that still wait as bits in the buffer, which is why buffer and position
        // are committed together.
        const uint32_t consumed = static_cast<uint32_t>(w.next - start);
        if (consumed) ime_stream_read(d->input_stream, consumed);
        d->source->next_byte = w.next;
        d->source->available = w.available;
        h->bit_buffer = w.buffer;
        h->bits_left = static_cast<int16_t>(w.bits);
        std::memcpy(h->last_dc, last_dc, sizeof(last_dc));
    }
    --h->restarts_to_go;
    return 1;
}

}  // namespace

void jpeg_huff_init(JPEG_DECOMPRESS* d) {
    auto* h = jpeg_new<JPEG_HUFF_DECODER>(d, JPEG_POOL_IMAGE);
    if (d->status) return;
    std::memset(h, 0, sizeof(*h));
    h->start = huff_start;
    h->decode_mcu = decode_mcu;
    d->huff_decoder = h;
}

void jpeg_huff_make_table(JPEG_DECOMPRESS* d, int dc, int table_no, JPEG_DERIVED_TABLE** slot) {
    const JPEG_HUFF_TABLE* table = table_no >= 0 && table_no <= 3
                                       ? (dc ? d->dc_huff_tables[table_no] : d->ac_huff_tables[table_no])
                                       : nullptr;
    if (!table) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    if (!*slot) {
        *slot = jpeg_new<JPEG_DERIVED_TABLE>(d, JPEG_POOL_IMAGE);
        if (d->status) return;
    }
    JPEG_DERIVED_TABLE* t = *slot;
    t->table = table;
    int total = 0;
    for (int l = 1; l <= 16; ++l) total += table->counts[l];
    if (total > 256) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    uint16_t codes[256];
    int p = 0;
    int code = 0;
    for (int l = 1; l <= 16; ++l) {
        for (int i = 0; i < table->counts[l]; ++i) codes[p++] = static_cast<uint16_t>(code++);
        // At this point code is one past the last code of length l. Three 2-bit codes leave 3 and
        // pass; four leave 4 and are refused, so a code of all ones is never accepted.
        if (table->counts[l] && code >= (1 << l)) {
            // Not a prefix code: the codes of this length do not fit.
            d->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        code <<= 1;
    }
    p = 0;
    for (int l = 1; l <= 16; ++l) {
        if (table->counts[l]) {
            t->value_offset[l] = p - codes[p];
            p += table->counts[l];
            t->max_code[l] = codes[p - 1];
        } else {
            t->value_offset[l] = 0;
            t->max_code[l] = -1;
        }
    }
    t->max_code[17] = 0xFFFFF;
    std::memset(t->look_bits, 0, sizeof(t->look_bits));
    std::memset(t->look_symbol, 0, sizeof(t->look_symbol));
    p = 0;
    for (int l = 1; l <= 8; ++l) {
        for (int i = 0; i < table->counts[l]; ++i, ++p) {
            // Every 8-bit pattern beginning with the code gets an entry: the 3-bit code 100 fills
            // the 32 entries from 128 to 159.
            const int first = codes[p] << (8 - l);
            for (int n = 0; n < (1 << (8 - l)); ++n) {
                t->look_bits[first + n] = static_cast<int16_t>(l);
                t->look_symbol[first + n] = table->symbols[p];
            }
        }
    }
    if (dc) {
        for (int i = 0; i < total; ++i) {
            if (table->symbols[i] > 15) {
                d->status = JPEG_STATUS_BAD_DATA;
                return;
            }
        }
    }
}
