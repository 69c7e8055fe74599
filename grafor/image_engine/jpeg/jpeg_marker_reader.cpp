// The marker reader: the segments of a JPEG file (frame, scan, tables,
// restart interval, JFIF and Adobe headers) read from the engine's input
// stream, a whole unit at a time. When the input runs short the reader notes
// where it stopped in the resume point, sets status 7 and returns; the next
// call with more input continues there.
#include <cstring>

#include "jpeg_decompress.h"

namespace {

JPEG_MARKER_READER* reader(JPEG_DECOMPRESS* d) { return d->marker_reader; }

// Counts the unread bytes of the current window. Handlers compare it with the size of a whole unit
// before they take a single byte, which is what makes stopping and resuming possible.
uint32_t available(const JPEG_DECOMPRESS* d) { return d->source->available; }

// Takes n unread bytes from the input stream; null when the stream does not
// hold them although the window promised them.
const uint8_t* take(JPEG_DECOMPRESS* d, uint32_t n) {
    const uint8_t* p = ime_stream_read(d->input_stream, n);
    if (p) d->source->available -= n;
    return p;
}

// High byte first: 0x01 0x2C gives 256 + 44 = 300.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Returns 1 although the work is unfinished, so the return value alone can't be read as success.
// jpeg_read_markers tests d->status before it looks at the result, and so keeps pending_marker for
// the next call.
int suspend(JPEG_DECOMPRESS* d, uint32_t resume_point) {
    d->resume_point = resume_point;
    d->status = JPEG_STATUS_SUSPENDED;
    return 1;
}

int bad(JPEG_DECOMPRESS* d) {
    d->status = JPEG_STATUS_BAD_DATA;
    return 0;
}

// A segment's two length bytes. 0 when they are not there yet (status 7) or
// the stream failed; a length below 2 is bad data.
int read_length(JPEG_DECOMPRESS* d, uint16_t* length) {
    // Neither byte is taken unless both are there, so the resume point can stay at NONE and the
    // next call simply reads the length afresh.
    if (available(d) < 2) {
        suspend(d, JPEG_RESUME_NONE);
        return 0;
    }
    const uint8_t* p = take(d, 2);
    if (!p) return 0;
    *length = be16(p);
    // The length counts its own two bytes. Refusing 0 and 1 here keeps the callers' length - 2
    // from wrapping to a huge count.
    if (*length < 2) return bad(d);
    return 1;
}

// The file must begin with FF D8 exactly. Unlike jpeg_next_marker, nothing is searched or skipped,
// so one stray byte in front makes the file bad data.
int first_marker(JPEG_DECOMPRESS* d) {
    if (available(d) < 2) {
        d->status = JPEG_STATUS_SUSPENDED;
        return 0;
    }
    const uint8_t* p = take(d, 2);
    if (!p) return 0;
    if (p[0] != 0xFF || p[1] != 0xD8) return bad(d);
    d->pending_marker = 0xD8;
    return 1;
}

// Sets the values that hold when no JFIF or Adobe segment follows: version 1.1, density 1 by 1, no
// transform. It must run before those segments are read, or it would wipe what they stored. A
// second SOI in the same file is refused.
int read_soi(JPEG_DECOMPRESS* d) {
    if (reader(d)->saw_soi) return bad(d);
    d->restart_interval = 0;
    d->file_colour_space = 0;
    d->saw_jfif = 0;
    d->jfif_major = 1;
    d->jfif_minor = 1;
    d->density_unit = 0;
    d->x_density = d->y_density = 1;
    d->saw_adobe = 0;
    d->adobe_transform = 0;
    reader(d)->saw_soi = 1;
    return 1;
}

// Works in two steps, the eight fixed bytes and then three bytes per component, with a resume
// point for each. The two flags are set again on a resumed call, which is harmless because the
// same pending marker selects the same arguments.
int read_sof(JPEG_DECOMPRESS* d, int progressive, int arithmetic) {
    d->progressive = progressive;
    d->arithmetic = arithmetic;
    if (d->resume_point == JPEG_RESUME_NONE || d->resume_point == JPEG_RESUME_SOF_FIXED) {
        if (available(d) < 8) return suspend(d, JPEG_RESUME_SOF_FIXED);
        const uint8_t* p = take(d, 8);
        if (!p) return 0;
        const int length = be16(p);
        d->segment_remaining = static_cast<uint16_t>(length - 8);
        d->sample_precision = p[2];
        d->image_height = be16(p + 3);
        d->image_width = be16(p + 5);
        d->component_count = p[7];
        // The length must match the component count exactly: for three components it is 17, and 17
        // - 8 = 9 = 3 * 3. This keeps the component loop below inside the bytes taken. A height of
        // 0, which the JPEG standard lets a later DNL segment fill in, is refused.
        if (reader(d)->saw_sof || d->image_height == 0 || d->image_width == 0 || d->component_count == 0 ||
            length - 8 != 3 * d->component_count)
            return bad(d);
        if (!d->components) {
            d->components = jpeg_new<JPEG_COMPONENT>(d, JPEG_POOL_IMAGE, d->component_count);
            if (d->status) return 0;
            // Pool memory comes from malloc, so fields that this segment doesn't set must be
            // cleared here.
            std::memset(d->components, 0, sizeof(JPEG_COMPONENT) * d->component_count);
        }
        d->bytes_needed = static_cast<uint16_t>(length - 8);
        // The fixed bytes are consumed by now. Moving the resume point stops a later call from
        // reading them a second time.
        d->resume_point = JPEG_RESUME_SOF_COMPONENTS;
    }
    if (available(d) < d->bytes_needed) return suspend(d, JPEG_RESUME_SOF_COMPONENTS);
    const uint8_t* p = take(d, d->bytes_needed);
    if (!p) return 0;
    for (int i = 0; i < d->component_count; ++i, p += 3) {
        JPEG_COMPONENT* c = &d->components[i];
        c->index = static_cast<uint16_t>(i);
        c->id = p[0];
        // One byte holds both factors, horizontal in the high half: 0x21 means 2 across and 1
        // down.
        c->h_factor = p[1] >> 4;
        c->v_factor = p[1] & 15;
        c->quant_table_no = p[2];
    }
    d->resume_point = JPEG_RESUME_NONE;
    reader(d)->saw_sof = 1;
    return 1;
}

int read_sos(JPEG_DECOMPRESS* d) {
    if (!reader(d)->saw_sof) return bad(d);
    if (d->resume_point == JPEG_RESUME_NONE) {
        if (available(d) < 3) return suspend(d, JPEG_RESUME_NONE);
        const uint8_t* p = take(d, 3);
        if (!p) return 0;
        const int length = be16(p);
        const int count = p[2];
        // The length covers 2 bytes for itself, 1 for the count, 2 per component and 3 closing
        // bytes, so three components give 12. The upper bound on count protects scan_components in
        // the loop below.
        if (length != 2 * count + 6 || count < 1 || count > JPEG_MAX_SCAN_COMPONENTS) return bad(d);
        d->scan_component_count = static_cast<int16_t>(count);
        d->bytes_needed = static_cast<uint16_t>(length - 3);
        d->resume_point = JPEG_RESUME_SOS;
    }
    if (available(d) < d->bytes_needed) return suspend(d, JPEG_RESUME_SOS);
    const uint8_t* p = take(d, d->bytes_needed);
    if (!p) return 0;
    for (int j = 0; j < d->scan_component_count; ++j, p += 2) {
        JPEG_COMPONENT* match = nullptr;
        for (int i = 0; i < d->component_count; ++i)
            if (d->components[i].id == p[0]) match = &d->components[i];
        // A scan may name just those components that the frame declared, so an unknown id is bad
        // data.
        if (!match) return bad(d);
        d->scan_components[j] = match;
        match->dc_table_no = p[1] >> 4;
        match->ac_table_no = p[1] & 15;
    }
    d->ss = p[0];
    d->se = p[1];
    d->ah = p[2] >> 4;
    d->al = p[2] & 15;
    // Restart markers are numbered from 0 again in each scan.
    reader(d)->next_restart = 0;
    ++d->scan_count;
    // Cleared here because jpeg_read_markers returns straight after an SOS and doesn't reach the
    // clearing at the end of its loop. Entropy-coded data follows, so the next marker has to be
    // searched for.
    d->pending_marker = 0;
    d->resume_point = JPEG_RESUME_NONE;
    return 1;
}

// Takes the whole segment at once and then walks through it, since one segment may hold several
// tables.
int read_dht(JPEG_DECOMPRESS* d) {
    if (d->resume_point == JPEG_RESUME_NONE) {
        uint16_t length;
        if (!read_length(d, &length)) return d->status == JPEG_STATUS_SUSPENDED ? 1 : 0;
        d->segment_remaining = d->bytes_needed = static_cast<uint16_t>(length - 2);
        d->resume_point = JPEG_RESUME_DHT;
    }
    if (available(d) < d->bytes_needed) return suspend(d, JPEG_RESUME_DHT);
    const uint8_t* p = take(d, d->bytes_needed);
    if (!p) return 0;
    int remaining = d->bytes_needed;
    // A table needs a class byte and 16 counts, 17 bytes before its symbols. With 16 or fewer left
    // no table can start, and a remainder other than 0 is rejected after the loop.
    while (remaining > 16) {
        const int index = p[0];
        int total = 0;
        for (int l = 1; l <= 16; ++l) total += p[l];
        remaining -= 17;
        // Checked before the copy below, so that the symbols neither exceed 256 nor run past the
        // end of the segment.
        if (total > 256 || total > remaining) return bad(d);
        // Values from 16 up select the AC tables: 0x11 is 17 and gives AC table 1, while 0x01
        // gives DC table 1. A byte such as 0x20 leaves 16 and is refused.
        const int number = index >= 16 ? index - 16 : index;
        if (number > 3) return bad(d);
        JPEG_HUFF_TABLE** slot = index >= 16 ? &d->ac_huff_tables[number] : &d->dc_huff_tables[number];
        if (!*slot) {
            *slot = jpeg_huff_table_new(d);
            if (d->status) return 0;
        }
        (*slot)->counts[0] = 0;
        std::memcpy(&(*slot)->counts[1], p + 1, 16);
        // A slot is reused when a table is redefined. Clearing it keeps symbols of a longer
        // earlier table from staying behind the new ones.
        std::memset((*slot)->symbols, 0, sizeof((*slot)->symbols));
        std::memcpy((*slot)->symbols, p + 17, total);
        p += 17 + total;
        remaining -= total;
    }
    if (remaining > 0) return bad(d);
    d->resume_point = JPEG_RESUME_NONE;
    return 1;
}

// Like read_dht, waits for the whole segment and then reads as many tables as it holds. An
// existing table is overwritten in place, which is why latch_quant_tables gives components their
// own copies.
int read_dqt(JPEG_DECOMPRESS* d) {
    if (d->resume_point == JPEG_RESUME_NONE) {
        uint16_t length;
        if (!read_length(d, &length)) return d->status == JPEG_STATUS_SUSPENDED ? 1 : 0;
        d->segment_remaining = d->bytes_needed = static_cast<uint16_t>(length - 2);
        d->resume_point = JPEG_RESUME_DQT;
    }
    if (available(d) < d->bytes_needed) return suspend(d, JPEG_RESUME_DQT);
    const uint8_t* p = take(d, d->bytes_needed);
    if (!p) return 0;
    int remaining = d->bytes_needed;
    while (remaining > 0) {
        const int precision = p[0] >> 4;
        const int number = p[0] & 15;
        d->table_precision = static_cast<int16_t>(precision);
        // Makes sure the values are there before they are read: 64 bytes at precision 0, 128 at
        // precision 1, besides the byte just examined.
        if (number > 3 || (precision + 1) * 64 > remaining - 1) return bad(d);
        JPEG_QUANT_TABLE*& table = d->quant_tables[number];
        if (!table) {
            table = jpeg_quant_table_new(d);
            if (d->status) return 0;
        }
        ++p;
        for (int i = 0; i < 64; ++i) {
            if (precision == 0) {
                // The file stores the values in zigzag order and the table keeps them row by row.
                // The third value, i = 2, goes to position 8, the start of the second row.
                table->values[jpeg_natural_order[i]] = *p++;
            } else {
                table->values[jpeg_natural_order[i]] = be16(p);
                p += 2;
            }
        }
        // One leading byte plus 64 or 128 bytes of values, the same distance that p has moved.
        remaining -= precision == 0 ? 65 : 129;
    }
    d->resume_point = JPEG_RESUME_NONE;
    return 1;
}

int read_dri(JPEG_DECOMPRESS* d) {
    if (d->resume_point == JPEG_RESUME_NONE) {
        uint16_t length;
        if (!read_length(d, &length)) return d->status == JPEG_STATUS_SUSPENDED ? 1 : 0;
        // Two length bytes and a two-byte interval; no other size is accepted.
        if (length != 4) return bad(d);
        d->resume_point = JPEG_RESUME_DRI;
    }
    if (available(d) < 2) return suspend(d, JPEG_RESUME_DRI);
    const uint8_t* p = take(d, 2);
    if (!p) return 0;
    d->restart_interval = be16(p);
    d->resume_point = JPEG_RESUME_NONE;
    return 1;
}

// Skips what is left of the segment; clears the pending marker at its end.
int skip_rest(JPEG_DECOMPRESS* d, uint32_t resume_point) {
    d->source->skip(d);
    // Bytes are still owed, and the skip has set the suspended status. pending_marker stays, so
    // the next call reaches the same handler, and the resume point keeps it from taking segment
    // data for a new length.
    if (d->skip_remaining) {
        d->resume_point = resume_point;
        return 1;
    }
    d->pending_marker = 0;
    return 1;
}

}  // namespace

// The record is allocated once in the permanent pool and kept on later calls; the hooks and the
// empty window are set each time.
void jpeg_source_init(JPEG_DECOMPRESS* d) {
    if (!d->source) {
        d->source = jpeg_new<JPEG_SOURCE>(d, JPEG_POOL_PERMANENT);
        if (d->status) return;
        std::memset(d->source, 0, sizeof(JPEG_SOURCE));
    }
    d->source->start = jpeg_source_start;
    d->source->fill = jpeg_source_fill;
    d->source->skip = jpeg_source_skip;
    d->source->next_byte = nullptr;
    d->source->available = 0;
}

void jpeg_source_start(JPEG_DECOMPRESS* d) { d->source->started = 1; }

// Supplies no bytes itself. It suspends and moves the stream back to the saved positions, so that
// what was read since they were saved is read again on the next attempt.
int jpeg_source_fill(JPEG_DECOMPRESS* d) {
    d->status = JPEG_STATUS_SUSPENDED;
    ime_stream_set_write_pos(d->input_stream, d->saved_write_pos);
    ime_stream_set_read_pos(d->input_stream, d->saved_read_pos);
    return 0;
}

// Works on the whole stream rather than the window, so a segment may be longer than either. With
// 5,000 bytes to skip and 2,048 unread, it drops those, leaves 2,952 in skip_remaining and
// suspends.
void jpeg_source_skip(JPEG_DECOMPRESS* d) {
    if (!d->skip_remaining) return;
    const uint32_t unread = ime_stream_available(d->input_stream);
    if (unread < d->skip_remaining) {
        ime_stream_read(d->input_stream, unread);
        d->skip_remaining -= unread;
        // The skip may go past the window. Subtracting no more than the window holds stops the
        // unsigned count from wrapping below zero.
        d->source->available -= unread < d->source->available ? unread : d->source->available;
        d->status = JPEG_STATUS_SUSPENDED;
    } else {
        ime_stream_read(d->input_stream, d->skip_remaining);
        d->source->available -= d->skip_remaining < d->source->available ? d->skip_remaining : d->source->available;
        d->skip_remaining = 0;
    }
}

void jpeg_marker_reader_init(JPEG_DECOMPRESS* d) {
    auto* r = jpeg_new<JPEG_MARKER_READER>(d, JPEG_POOL_PERMANENT);
    if (d->status) return;
    std::memset(r, 0, sizeof(*r));
    d->marker_reader = r;
    r->reset = jpeg_marker_reset;
    r->read_markers = jpeg_read_markers;
    r->read_restart = jpeg_read_restart;
    r->com_handler = jpeg_skip_segment;
    // Skipping is the default for the application segments; 0 (JFIF) and 14 (Adobe) are then given
    // the routine that reads their headers.
    for (auto& h : r->app_handlers) h = jpeg_skip_segment;
    r->app_handlers[0] = jpeg_read_app_header;
    r->app_handlers[14] = jpeg_read_app_header;
    r->reset(d);
}

// Drops the component array without freeing it, as it belongs to the image pool. Were the pointer
// kept, read_sof would take it for an existing array and write into it.
void jpeg_marker_reset(JPEG_DECOMPRESS* d) {
    d->components = nullptr;
    d->scan_count = 0;
    d->pending_marker = 0;
    d->marker_reader->saw_soi = 0;
    d->marker_reader->saw_sof = 0;
}

// The comment handler is the one that can be replaced; other codes are ignored.
void jpeg_set_marker_handler(JPEG_DECOMPRESS* d, int code, JPEG_MARKER_HANDLER routine) {
    if (code == 0xFE) d->marker_reader->com_handler = routine;
}

// Skips to the next 0xFF and takes the code behind it. Repeated 0xFF bytes are fill, and FF 00 is
// a stuffed data byte, so the search goes on after it: 12 FF 00 FF FF D9 gives 0xD9.
int jpeg_next_marker(JPEG_DECOMPRESS* d) {
    for (;;) {
        if (d->resume_point != JPEG_RESUME_MARKER_CODE) {
            for (;;) {
                if (available(d) == 0) {
                    suspend(d, JPEG_RESUME_NONE);
                    return 0;
                }
                const uint8_t* p = take(d, 1);
                if (!p) return 0;
                if (*p == 0xFF) break;
            }
            // Records that the 0xFF is consumed. If the input ends here, the next call goes on
            // with the code byte instead of looking for another 0xFF.
            d->resume_point = JPEG_RESUME_MARKER_CODE;
        }
        uint8_t code;
        do {
            if (available(d) == 0) {
                suspend(d, JPEG_RESUME_MARKER_CODE);
                return 0;
            }
            const uint8_t* p = take(d, 1);
            if (!p) return 0;
            code = *p;
        } while (code == 0xFF);
        d->resume_point = JPEG_RESUME_NONE;
        if (code != 0) {
            d->pending_marker = code;
            return 1;
        }
    }
}

int jpeg_read_markers(JPEG_DECOMPRESS* d) {
    JPEG_MARKER_READER* r = reader(d);
    for (;;) {
        // A marker still pending comes from a suspended call. It is dispatched again without a
        // search, and its handler picks up at the resume point.
        if (d->pending_marker == 0) {
            const int found = r->saw_soi ? jpeg_next_marker(d) : first_marker(d);
            if (d->status) return static_cast<int>(d->status);
            if (!found) return r->saw_soi ? JPEG_READ_SUSPENDED : 0;
        }
        const int code = d->pending_marker;
        int done;
        switch (code) {
        case 0xD8: done = read_soi(d); break;
        case 0xC0:
        case 0xC1: done = read_sof(d, 0, 0); break;
        case 0xC2: done = read_sof(d, 1, 0); break;
        case 0xC9: done = read_sof(d, 0, 1); break;
        case 0xCA: done = read_sof(d, 1, 1); break;
        case 0xC4: done = read_dht(d); break;
        case 0xCC:
        case 0xDC: done = jpeg_skip_segment(d); break;
        case 0xDB: done = read_dqt(d); break;
        case 0xDD: done = read_dri(d); break;
        case 0xDA:
            done = read_sos(d);
            if (d->status) return static_cast<int>(d->status);
            if (!done) return JPEG_READ_SUSPENDED;
            return JPEG_REACHED_SOS;
        // Cleared by hand, since this return bypasses the end of the loop.
        case 0xD9: d->pending_marker = 0; return JPEG_REACHED_EOI;
        case 0x01:
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3:
        case 0xD4:
        case 0xD5:
        case 0xD6:
        // These markers stand alone, with no length or data behind them, so there is nothing to
        // read.
        case 0xD7: done = 1; break;
        case 0xFE: done = r->com_handler(d); break;
        default:
            if (code >= 0xE0 && code <= 0xEF) {
                done = r->app_handlers[code - 0xE0](d);
                break;
            }
            // The lossless, hierarchical and reserved processes, and codes
            // that are no marker.
            d->status = JPEG_STATUS_BAD_DATA;
            return 0;
        }
        // Must come before the test of done, because a suspended handler also returns 1. Leaving
        // here keeps the marker and the resume point for the next call.
        if (d->status) return static_cast<int>(d->status);
        if (!done) return JPEG_READ_SUSPENDED;
        d->pending_marker = 0;
        d->resume_point = JPEG_RESUME_NONE;
    }
}

int jpeg_skip_segment(JPEG_DECOMPRESS* d) {
    if (d->resume_point == JPEG_RESUME_NONE) {
        uint16_t length;
        if (!read_length(d, &length)) return d->status == JPEG_STATUS_SUSPENDED ? 1 : 0;
        // The two length bytes are already taken. A length of 2 leaves nothing to skip, and the
        // segment ends at once.
        d->skip_remaining = length - 2u;
    }
    return skip_rest(d, JPEG_RESUME_SKIP);
}

// Reads up to 14 header bytes in one step and skips the rest in a second one. The two resume
// points tell a later call which step was cut short.
int jpeg_read_app_header(JPEG_DECOMPRESS* d) {
    if (d->resume_point == JPEG_RESUME_NONE) {
        uint16_t length;
        if (!read_length(d, &length)) return d->status == JPEG_STATUS_SUSPENDED ? 1 : 0;
        d->segment_remaining = static_cast<uint16_t>(length - 2);
        d->resume_point = JPEG_RESUME_APP_HEADER;
    }
    if (d->resume_point == JPEG_RESUME_APP_HEADER) {
        const uint32_t header = d->segment_remaining < 14 ? d->segment_remaining : 14;
        if (available(d) < header) return suspend(d, JPEG_RESUME_APP_HEADER);
        uint8_t b[14] = {};
        if (header) {
            const uint8_t* p = take(d, header);
            if (!p) return 0;
            std::memcpy(b, p, header);
        }
        d->segment_remaining = static_cast<uint16_t>(d->segment_remaining - header);
        if (d->pending_marker == 0xE0) {
            // Five bytes are compared, so the zero that ends "JFIF" must match as well. The Adobe
            // test below compares five letters and needs 12 bytes, because the transform is at
            // offset 11.
            if (header == 14 && std::memcmp(b, "JFIF", 5) == 0) {
                d->saw_jfif = 1;
                d->jfif_major = b[5];
                d->jfif_minor = b[6];
                d->density_unit = b[7];
                d->x_density = be16(b + 8);
                d->y_density = be16(b + 10);
            }
        } else if (header >= 12 && std::memcmp(b, "Adobe", 5) == 0) {
            d->saw_adobe = 1;
            d->adobe_transform = b[11];
            // Components that are not YCbCr (RGB, CMYK) are not decoded.
            if (d->adobe_transform == 0) return bad(d);
        }
        // The unread tail moves to skip_remaining, the counter that the source's skip works on. A
        // segment whose signature didn't match is passed over in the same way.
        d->skip_remaining = d->segment_remaining;
        d->resume_point = JPEG_RESUME_APP_SKIP;
    }
    return skip_rest(d, JPEG_RESUME_APP_SKIP);
}

// Uses a marker that is already pending, or searches for one. Numbers run from 0 to 7 and wrap, so
// D0 follows D7. An unexpected marker ends in an error status and stays pending; no
// resynchronisation is tried.
int jpeg_read_restart(JPEG_DECOMPRESS* d) {
    JPEG_MARKER_READER* r = reader(d);
    if (d->pending_marker == 0 && !jpeg_next_marker(d)) return 0;
    if (d->pending_marker == 0xD0 + r->next_restart) {
        d->pending_marker = 0;
        r->next_restart = (r->next_restart + 1) & 7;
        return 1;
    }
    d->status = JPEG_STATUS_BAD_STATE;
    return 0;
}
