// Huffman encoder and marker writer: the file header, tables, frame and scan
// headers, the entropy-coded MCUs, the final bit padding and the end marker,
// written into the output window of the destination record. The encoder
// never flushes: each marker segment and each MCU goes out whole or not at
// all, and without room it stops with status 8 to be called again later.
#include <bit>
#include <cstring>

#include "jpeg_compress.h"

namespace {

// Called with the size of a whole segment before its first byte, so the put calls that follow
// cannot run out and their results may be ignored.
bool room(JPEG_COMPRESS* c, uint32_t n) {
    if (c->destination->free_bytes >= n) return true;
    c->status = JPEG_STATUS_OUTPUT_FULL;
    return false;
}

// High byte first, as in JPEG header fields: 300 goes out as 01 2C.
void put_u16(JPEG_COMPRESS* c, uint32_t v) {
    jpeg_put_byte(c, static_cast<uint8_t>(v >> 8));
    jpeg_put_byte(c, static_cast<uint8_t>(v));
}

void put_marker(JPEG_COMPRESS* c, uint8_t code) {
    jpeg_put_byte(c, 0xFF);
    jpeg_put_byte(c, code);
}

bool needs_16_bits(const JPEG_QUANT_TABLE* t) {
    for (uint16_t v : t->values)
        if (v > 255) return true;
    return false;
}

// DQT of table n unless already written.
void write_dqt(JPEG_COMPRESS* c, int n) {
    const JPEG_QUANT_TABLE* t = n >= 0 && n <= 3 ? c->quant_tables[n] : nullptr;
    if (!t) {
        c->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    // Components may share a table, and a call may be repeated after the output was full; the flag
    // keeps the table from going out twice.
    if (t->written) return;
    const int precision = needs_16_bits(t) ? 1 : 0;
    // The length counts its own 2 bytes, the table number byte and 64 values of 1 or 2 bytes, but
    // not the marker.
    const uint32_t length = precision ? 131 : 67;
    if (!room(c, 2 + length)) return;
    put_marker(c, 0xDB);
    put_u16(c, length);
    jpeg_put_byte(c, static_cast<uint8_t>(n + 16 * precision));
    for (int i = 0; i < 64; ++i) {
        // Values are kept in natural order but written in zigzag order, so entry i is looked up
        // through the order table.
        const uint16_t v = t->values[jpeg_natural_order[i]];
        if (precision) jpeg_put_byte(c, static_cast<uint8_t>(v >> 8));
        jpeg_put_byte(c, static_cast<uint8_t>(v));
    }
    c->quant_tables[n]->written = 1;
}

void write_dht(JPEG_COMPRESS* c, int n, int ac) {
    JPEG_HUFF_TABLE* t = n >= 0 && n <= 3 ? (ac ? c->ac_huff_tables[n] : c->dc_huff_tables[n]) : nullptr;
    if (!t) {
        c->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    if (t->written) return;
    int total = 0;
    for (int l = 1; l <= 16; ++l) total += t->counts[l];
    if (total > 256) total = 256;
    if (!room(c, 2 + 2 + 1 + 16 + static_cast<uint32_t>(total))) return;
    put_marker(c, 0xC4);
    // 19 is 2 for the length, 1 for the table number and 16 counts. A table of 12 symbols gives
    // 31, or 33 bytes with the marker.
    put_u16(c, 19 + static_cast<uint32_t>(total));
    jpeg_put_byte(c, static_cast<uint8_t>(ac ? n + 16 : n));
    for (int l = 1; l <= 16; ++l) jpeg_put_byte(c, t->counts[l]);
    for (int i = 0; i < total; ++i) jpeg_put_byte(c, t->symbols[i]);
    t->written = 1;
}

void write_file_header(JPEG_COMPRESS* c) {
    JPEG_MARKER_WRITER* w = c->marker_writer;
    if (w->file_header_written) return;
    // SOI takes 2 bytes and the APP0 segment 18: its marker and the 16 bytes its length field
    // counts.
    if (!room(c, c->write_jfif ? 20 : 2)) return;
    put_marker(c, 0xD8);
    if (c->write_jfif) {
        put_marker(c, 0xE0);
        put_u16(c, 16);
        static const uint8_t id[5] = {'J', 'F', 'I', 'F', 0};
        for (uint8_t b : id) jpeg_put_byte(c, b);
        jpeg_put_byte(c, 1);
        jpeg_put_byte(c, 1);
        jpeg_put_byte(c, c->density_unit);
        put_u16(c, c->x_density);
        put_u16(c, c->y_density);
        jpeg_put_byte(c, 0);
        jpeg_put_byte(c, 0);
    }
    w->file_header_written = 1;
}

// Writes the quantisation tables first. When one does not fit, the call can be repeated later:
// tables already out are skipped by their flags, as is the whole header once it is written.
void write_frame_header(JPEG_COMPRESS* c) {
    JPEG_MARKER_WRITER* w = c->marker_writer;
    if (w->frame_header_written) return;
    bool wide_tables = false;
    for (int i = 0; i < c->component_count; ++i) {
        const int n = c->components[i].quant_table_no;
        write_dqt(c, n);
        if (c->status) return;
        if (needs_16_bits(c->quant_tables[n])) wide_tables = true;
    }
    // Baseline allows only 8-bit quantisation tables and Huffman tables 0 and 1; anything beyond
    // that is announced as extended sequential with C1.
    bool baseline = !wide_tables;
    for (int i = 0; i < c->component_count; ++i)
        if (c->components[i].dc_table_no > 1 || c->components[i].ac_table_no > 1) baseline = false;
    // 8 covers length, precision, height, width and component count, and each component adds 3, so
    // three components give 17.
    const uint32_t length = 8 + 3u * c->component_count;
    if (!room(c, 2 + length)) return;
    put_marker(c, baseline ? 0xC0 : 0xC1);
    put_u16(c, length);
    jpeg_put_byte(c, static_cast<uint8_t>(c->sample_precision));
    put_u16(c, c->image_height);
    put_u16(c, c->image_width);
    jpeg_put_byte(c, static_cast<uint8_t>(c->component_count));
    for (int i = 0; i < c->component_count; ++i) {
        const JPEG_COMPONENT& comp = c->components[i];
        jpeg_put_byte(c, static_cast<uint8_t>(comp.id));
        jpeg_put_byte(c, static_cast<uint8_t>((comp.h_factor << 4) + comp.v_factor));
        jpeg_put_byte(c, static_cast<uint8_t>(comp.quant_table_no));
    }
    w->frame_header_written = 1;
}

// Sends the Huffman tables of the scan's components and then the SOS segment. Entropy-coded bytes
// follow that directly, so the tables cannot come after it.
void write_scan_header(JPEG_COMPRESS* c) {
    JPEG_MARKER_WRITER* w = c->marker_writer;
    if (w->scan_header_written) return;
    for (int i = 0; i < c->scan_component_count; ++i) {
        const JPEG_COMPONENT* comp = c->scan_components[i];
        write_dht(c, comp->dc_table_no, 0);
        if (c->status) return;
        write_dht(c, comp->ac_table_no, 1);
        if (c->status) return;
    }
    const uint32_t length = 6 + 2u * c->scan_component_count;
    if (!room(c, 2 + length)) return;
    put_marker(c, 0xDA);
    put_u16(c, length);
    jpeg_put_byte(c, static_cast<uint8_t>(c->scan_component_count));
    for (int i = 0; i < c->scan_component_count; ++i) {
        const JPEG_COMPONENT* comp = c->scan_components[i];
        jpeg_put_byte(c, static_cast<uint8_t>(comp->id));
        jpeg_put_byte(c, static_cast<uint8_t>((comp->dc_table_no << 4) + comp->ac_table_no));
    }
    jpeg_put_byte(c, static_cast<uint8_t>(c->ss));
    jpeg_put_byte(c, static_cast<uint8_t>(c->se));
    jpeg_put_byte(c, static_cast<uint8_t>((c->ah << 4) + c->al));
    w->scan_header_written = 1;
}

// The padding from huff_finish has to be out before this, as the last bits of the scan belong
// ahead of the end marker.
void write_file_trailer(JPEG_COMPRESS* c) {
    JPEG_MARKER_WRITER* w = c->marker_writer;
    if (w->trailer_written) return;
    if (!room(c, 2)) return;
    put_marker(c, 0xD9);
    w->trailer_written = 1;
}

// Gives each symbol its canonical code, counting up within a length and doubling between lengths,
// in step with jpeg_huff_make_table. Only size is cleared: size 0 marks a symbol without a code,
// and emit refuses it before its code could matter.
void make_enc_table(JPEG_COMPRESS* c, const JPEG_HUFF_TABLE* t, JPEG_ENC_TABLE** slot) {
    if (!*slot) {
        *slot = jpeg_new<JPEG_ENC_TABLE>(c, JPEG_POOL_IMAGE);
        if (c->status) return;
    }
    JPEG_ENC_TABLE* e = *slot;
    std::memset(e->size, 0, sizeof(e->size));
    uint32_t code = 0;
    int p = 0;
    for (int l = 1; l <= 16; ++l) {
        for (int i = 0; i < t->counts[l] && p < 256; ++i, ++p) {
            e->code[t->symbols[p]] = static_cast<uint16_t>(code++);
            e->size[t->symbols[p]] = static_cast<uint8_t>(l);
        }
        code <<= 1;
    }
}

void huff_start(JPEG_COMPRESS* c, int optimise) {
    JPEG_HUFF_ENCODER* h = c->huff_encoder;
    if (optimise) {
        c->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    std::memset(h->last_dc, 0, sizeof(h->last_dc));
    for (int i = 0; i < c->scan_component_count; ++i) {
        const JPEG_COMPONENT* comp = c->scan_components[i];
        const int dc = comp->dc_table_no, ac = comp->ac_table_no;
        if (dc > 3 || ac > 3 || !c->dc_huff_tables[dc] || !c->ac_huff_tables[ac]) {
            c->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        make_enc_table(c, c->dc_huff_tables[dc], &h->dc_tables[dc]);
        if (c->status) return;
        make_enc_table(c, c->ac_huff_tables[ac], &h->ac_tables[ac]);
        if (c->status) return;
    }
    h->put_buffer = 0;
    h->put_bits = 0;
}

// The working copy of the output state while an MCU or the flush is coded.
struct Out {
    JPEG_COMPRESS* c;
    uint8_t* next;
    uint32_t free;
    // Pending bits sit left-aligned just below bit 24. Between emits at most 7 are left, so a
    // 16-bit code makes 23 and still fits.
    uint32_t buffer;
    int bits;

    bool byte(uint8_t b) {
        if (free == 0) {
            c->status = JPEG_STATUS_OUTPUT_FULL;
            return false;
        }
        *next++ = b;
        --free;
        return true;
    }

    bool emit(uint32_t code, int size) {
        if (size == 0) {
            c->status = JPEG_STATUS_BAD_DATA;
            return false;
        }
        // The mask drops the sign bits of a negative value. With 3 bits pending, a 5-bit code is
        // shifted by 24 - 5 - 3 = 16 and completes the top byte.
        buffer |= (code & ((1u << size) - 1)) << (24 - size - bits);
        bits += size;
        while (bits >= 8) {
            const uint8_t b = static_cast<uint8_t>(buffer >> 16);
            if (!byte(b)) return false;
            // A zero follows each FF so that a reader does not take it for a marker; fill_bits
            // drops it again.
            if (b == 0xFF && !byte(0)) return false;
            buffer <<= 8;
            bits -= 8;
        }
        return true;
    }
};

int bit_count(int v) { return std::bit_width(static_cast<unsigned>(v < 0 ? -v : v)); }

bool encode_block(Out& o, const int16_t* block, int last_dc, const JPEG_ENC_TABLE* dc, const JPEG_ENC_TABLE* ac) {
    int d = block[0] - last_dc;
    int n = bit_count(d);
    if (!o.emit(dc->code[n], dc->size[n])) return false;
    // A negative value is sent as the low n bits of value - 1: -5 becomes -6, whose low 3 bits are
    // 010, and extend turns 2 with size 3 back into -5.
    if (n && !o.emit(static_cast<uint32_t>(d < 0 ? d - 1 : d), n)) return false;
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int v = block[jpeg_natural_order[k]];
        if (v == 0) {
            ++run;
            continue;
        }
        // Long runs are split only when a nonzero value follows: 35 zeros give two 0xF0 symbols
        // and leave a run of 3. Zeros at the end of the block never get here.
        while (run > 15) {
            if (!o.emit(ac->code[0xF0], ac->size[0xF0])) return false;
            run -= 16;
        }
        n = bit_count(v);
        const int symbol = (run << 4) + n;
        if (symbol > 0xFF || !o.emit(ac->code[symbol], ac->size[symbol])) {
            if (symbol > 0xFF) o.c->status = JPEG_STATUS_BAD_DATA;
            return false;
        }
        if (!o.emit(static_cast<uint32_t>(v < 0 ? v - 1 : v), n)) return false;
        run = 0;
    }
    // Symbol 0 ends the block early. It is left out when coefficient 63 is nonzero, as the
    // reader's loop then stops by itself.
    if (run > 0 && !o.emit(ac->code[0], ac->size[0])) return false;
    return true;
}

// Codes the MCU through a local copy of the state and commits at the end. On failure the bytes
// already stored lie beyond next_output and are overwritten by a repeat; status tells a full
// window from bad data.
int encode_mcu(JPEG_COMPRESS* c, int16_t** blocks) {
    JPEG_HUFF_ENCODER* h = c->huff_encoder;
    JPEG_DESTINATION* dest = c->destination;
    Out o{c, dest->next_output, dest->free_bytes, h->put_buffer, h->put_bits};
    int16_t last_dc[JPEG_MAX_SCAN_COMPONENTS];
    std::memcpy(last_dc, h->last_dc, sizeof(last_dc));
    for (int b = 0; b < c->blocks_in_mcu; ++b) {
        const int ci = c->block_component[b];
        const JPEG_COMPONENT* comp = c->scan_components[ci];
        if (!encode_block(o, blocks[b], last_dc[ci], h->dc_tables[comp->dc_table_no],
                          h->ac_tables[comp->ac_table_no]))
            return 0;
        last_dc[ci] = blocks[b][0];
    }
    // Out::byte does not count bytes as jpeg_put_byte does, so the total is taken from the
    // pointers, before next_output moves.
    c->bytes_written += static_cast<uint32_t>(o.next - dest->next_output);
    dest->next_output = o.next;
    dest->free_bytes = o.free;
    h->put_buffer = o.buffer;
    h->put_bits = static_cast<int16_t>(o.bits);
    std::memcpy(h->last_dc, last_dc, sizeof(last_dc));
    return 1;
}

// Seven one bits complete the last byte; what is left over is dropped.
void huff_finish(JPEG_COMPRESS* c) {
    JPEG_HUFF_ENCODER* h = c->huff_encoder;
    JPEG_DESTINATION* dest = c->destination;
    Out o{c, dest->next_output, dest->free_bytes, h->put_buffer, h->put_bits};
    // With 3 bits pending, 10 bits result: one byte goes out and two ones are left. With none
    // pending, 7 bits make no byte at all.
    if (!o.emit(0x7F, 7)) return;
    c->bytes_written += static_cast<uint32_t>(o.next - dest->next_output);
    dest->next_output = o.next;
    dest->free_bytes = o.free;
    h->put_buffer = 0;
    h->put_bits = 0;
}

}  // namespace

int jpeg_put_byte(JPEG_COMPRESS* c, uint8_t byte) {
    JPEG_DESTINATION* dest = c->destination;
    if (dest->free_bytes == 0) {
        c->status = JPEG_STATUS_OUTPUT_FULL;
        return 0;
    }
    *dest->next_output++ = byte;
    ++c->bytes_written;
    --dest->free_bytes;
    return 1;
}

void jpeg_writer_init(JPEG_COMPRESS* c) {
    auto* w = jpeg_new<JPEG_MARKER_WRITER>(c, JPEG_POOL_IMAGE);
    if (c->status) return;
    std::memset(w, 0, sizeof(*w));
    w->write_file_header = write_file_header;
    w->write_frame_header = write_frame_header;
    w->write_scan_header = write_scan_header;
    w->write_file_trailer = write_file_trailer;
    c->marker_writer = w;
}

void jpeg_huff_enc_init(JPEG_COMPRESS* c) {
    auto* h = jpeg_new<JPEG_HUFF_ENCODER>(c, JPEG_POOL_IMAGE);
    if (c->status) return;
    // The zeroed table slots make huff_start allocate each table on first use and reuse it
    // afterwards.
    std::memset(h, 0, sizeof(*h));
    h->start = huff_start;
    h->encode_mcu = encode_mcu;
    h->finish = huff_finish;
    c->huff_encoder = h;
}
