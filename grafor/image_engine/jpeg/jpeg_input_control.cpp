// Input control of the decoder: drives the marker reader while headers are
// read, checks the frame and derives every component's geometry at the first
// scan, and prepares the scan when decoding starts.
#include <cstring>

#include "jpeg_decompress.h"

namespace {

void input_reset(JPEG_DECOMPRESS* d) {
    JPEG_INPUT_CONTROL* in = d->input_control;
    in->has_multiple_scans = 0;
    in->eoi_reached = 0;
    in->in_headers = 1;
    in->consume_input = jpeg_consume_markers;
    d->marker_reader->reset(d);
}

void latch_quant_tables(JPEG_DECOMPRESS* d) {
    for (int i = 0; i < d->scan_component_count; ++i) {
        JPEG_COMPONENT* c = d->scan_components[i];
        if (c->quant_table) continue;
        const int n = c->quant_table_no;
        if (n > 3 || !d->quant_tables[n]) {
            d->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        c->quant_table = jpeg_new<JPEG_QUANT_TABLE>(d, JPEG_POOL_IMAGE);
        if (d->status) return;
        std::memcpy(c->quant_table, d->quant_tables[n], sizeof(JPEG_QUANT_TABLE));
    }
}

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
    d->max_h_factor = 1;
    d->max_v_factor = 1;
    for (int i = 0; i < d->component_count; ++i) {
        const JPEG_COMPONENT& c = d->components[i];
        if (c.h_factor < 1 || c.h_factor > 4 || c.v_factor < 1 || c.v_factor > 4) {
            d->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        if (c.h_factor > d->max_h_factor) d->max_h_factor = static_cast<int16_t>(c.h_factor);
        if (c.v_factor > d->max_v_factor) d->max_v_factor = static_cast<int16_t>(c.v_factor);
    }
    d->min_scaled_size = 8;
    const uint32_t x = d->image_width, y = d->image_height;
    const uint32_t mh = d->max_h_factor, mv = d->max_v_factor;
    for (int i = 0; i < d->component_count; ++i) {
        JPEG_COMPONENT& c = d->components[i];
        c.scaled_size = 8;
        c.width_in_blocks = static_cast<uint16_t>(jpeg_ceil_div(x * c.h_factor, mh * 8));
        c.height_in_blocks = static_cast<uint16_t>(jpeg_ceil_div(y * c.v_factor, mv * 8));
        c.scaled_width = static_cast<uint16_t>(jpeg_ceil_div(x * c.h_factor, mh));
        c.scaled_height = static_cast<uint16_t>(jpeg_ceil_div(y * c.v_factor, mv));
        c.needed = 1;
        c.quant_table = nullptr;
    }
    d->total_mcu_rows = static_cast<uint16_t>(jpeg_ceil_div(y, mv * 8));
    d->input_control->has_multiple_scans = d->scan_component_count < d->component_count || d->progressive ? 1 : 0;
}

void jpeg_scan_setup(JPEG_DECOMPRESS* d) {
    if (d->scan_component_count == 1) {
        JPEG_COMPONENT* c = d->scan_components[0];
        d->mcus_per_row = c->width_in_blocks;
        d->mcu_rows_in_scan = c->height_in_blocks;
        c->mcu_width = 1;
        c->mcu_height = 1;
        c->mcu_blocks = 1;
        c->mcu_sample_width = static_cast<uint16_t>(c->scaled_size);
        c->last_col_width = 1;
        const int rest = c->height_in_blocks % c->v_factor;
        c->last_row_height = static_cast<int16_t>(rest ? rest : c->v_factor);
        d->blocks_in_mcu = 1;
        d->block_component[0] = 0;
        return;
    }
    if (d->scan_component_count < 1 || d->scan_component_count > JPEG_MAX_SCAN_COMPONENTS) {
        d->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    d->mcus_per_row = static_cast<uint16_t>(jpeg_ceil_div(d->image_width, d->max_h_factor * 8u));
    d->mcu_rows_in_scan = static_cast<uint16_t>(jpeg_ceil_div(d->image_height, d->max_v_factor * 8u));
    d->blocks_in_mcu = 0;
    for (int i = 0; i < d->scan_component_count; ++i) {
        JPEG_COMPONENT* c = d->scan_components[i];
        c->mcu_width = c->h_factor;
        c->mcu_height = c->v_factor;
        c->mcu_blocks = static_cast<uint16_t>(c->h_factor * c->v_factor);
        c->mcu_sample_width = static_cast<uint16_t>(c->h_factor * c->scaled_size);
        int rest = c->width_in_blocks % c->mcu_width;
        c->last_col_width = static_cast<int16_t>(rest ? rest : c->mcu_width);
        rest = c->height_in_blocks % c->mcu_height;
        c->last_row_height = static_cast<int16_t>(rest ? rest : c->mcu_height);
        if (d->blocks_in_mcu + c->mcu_blocks > JPEG_MAX_BLOCKS_IN_MCU) {
            d->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        for (int b = 0; b < c->mcu_blocks; ++b) d->block_component[d->blocks_in_mcu++] = static_cast<int16_t>(i);
    }
}
