// Input control of the decoder: drives the marker reader while headers are
// read, checks the frame and derives every component's geometry at the first
// scan, and prepares the scan when decoding starts.
#include <cstring>

#include "jpeg_decompress.h"
#include "jpeg_geometry.h"

namespace {

void input_reset(JPEG_DECOMPRESS* d) {
    JPEG_INPUT_CONTROL* in = d->input_control;
    in->has_multiple_scans = 0;
    in->eoi_reached = 0;
    in->in_headers = 1;
    in->consume_input = jpeg_consume_markers;
    d->marker_reader->reset(d);
}

// A table is copied when its component first appears in a scan, so a later DQT segment that
// refills the same slot leaves a started component unchanged. jpeg_frame_setup nulls the pointers
// that mark this.
void latch_quant_tables(JPEG_DECOMPRESS* d) {
    for (int i = 0; i < d->scan_component_count; ++i) {
        JPEG_COMPONENT* c = d->scan_components[i];
        if (c->quant_table) continue;
        const int n = c->quant_table_no;
        // The number is a raw byte stored by read_sof, so 0 to 255 can arrive here; it must be
        // checked before it indexes the four slots.
        if (n > 3 || !d->quant_tables[n]) {
            d->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        c->quant_table = jpeg_new<JPEG_QUANT_TABLE>(d, JPEG_POOL_IMAGE);
        if (d->status) return;
        std::memcpy(c->quant_table, d->quant_tables[n], sizeof(JPEG_QUANT_TABLE));
    }
}

// The order matters: geometry, then tables, then the entropy and coefficient stages. consume_input
// is switched last, so a failed start leaves it as it was.
void start_input_pass(JPEG_DECOMPRESS* d) {
    jpeg_scan_setup(d);
    if (d->status) return;
    latch_quant_tables(d);
    if (d->status) return;
    d->huff_decoder->start(d);
    if (d->status) return;
    d->coef_control->start_input_pass(d);
    if (d->status) return;
    d->input_control->consume_input = d->coef_control->consume;
}

void finish_input_pass(JPEG_DECOMPRESS* d) { d->input_control->consume_input = jpeg_consume_markers; }

}  // namespace

void jpeg_input_init(JPEG_DECOMPRESS* d) {
    auto* in = jpeg_new<JPEG_INPUT_CONTROL>(d, JPEG_POOL_PERMANENT);
    if (d->status) return;
    std::memset(in, 0, sizeof(*in));
    d->input_control = in;
    in->consume_input = jpeg_consume_markers;
    in->reset = input_reset;
    in->start_input_pass = start_input_pass;
    in->finish_input_pass = finish_input_pass;
    in->in_headers = 1;
}

// The first SOS sets up the frame and leaves the scan to be started through start_input_pass; a
// later SOS starts its pass at once. A failure in either shows in d->status, while the return
// value still names the marker.
int jpeg_consume_markers(JPEG_DECOMPRESS* d) {
    JPEG_INPUT_CONTROL* in = d->input_control;
    if (in->eoi_reached) return JPEG_REACHED_EOI;
    const int result = d->marker_reader->read_markers(d);
    if (d->status) return static_cast<int>(d->status);
    if (result == JPEG_REACHED_SOS) {
        if (in->in_headers) {
            jpeg_frame_setup(d);
            in->in_headers = 0;
        } else if (in->has_multiple_scans) {
            in->start_input_pass(d);
        } else {
            d->status = JPEG_STATUS_BAD_DATA;
        }
    } else if (result == JPEG_REACHED_EOI) {
        // Latched, so further calls return at the top without touching the stream.
        in->eoi_reached = 1;
        // A frame without a scan.
        if (in->in_headers && d->marker_reader->saw_sof) d->status = JPEG_STATUS_BAD_DATA;
    }
    return result;
}

void jpeg_frame_setup(JPEG_DECOMPRESS* d) {
    if (d->image_width > JPEG_MAX_DIMENSION || d->image_height > JPEG_MAX_DIMENSION || d->sample_precision != 8 ||
        d->component_count > JPEG_MAX_COMPONENTS) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    if (!jpeg_frame_geometry(d)) return;
    d->min_scaled_size = 8;
    for (int i = 0; i < d->component_count; ++i) d->components[i].quant_table = nullptr;
    // The condition covers both tests, as ?: binds last. A baseline file with three components and
    // one in its first scan gives 1; with all three there it gives 0, and a second SOS is bad
    // data.
    d->input_control->has_multiple_scans = d->scan_component_count < d->component_count || d->progressive ? 1 : 0;
}

void jpeg_scan_setup(JPEG_DECOMPRESS* d) { jpeg_scan_geometry(d); }
