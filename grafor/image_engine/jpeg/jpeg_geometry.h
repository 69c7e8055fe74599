// Geometry shared by the decoder and the encoder: every component's size in
// blocks and samples from the frame's sampling factors, and the MCU layout of
// a scan. Both codec objects carry the fields used here under these names.
#pragma once

#include "jpeg_codec.h"

// Sampling factors 1 to 4, the largest of them, each component's size in
// blocks and in samples at block size 8, and the MCU rows of the image.
// False (status 1) for a factor out of range.
template <typename Codec>
bool jpeg_frame_geometry(Codec* c) {
    c->max_h_factor = 1;
    c->max_v_factor = 1;
    for (int i = 0; i < c->component_count; ++i) {
        const JPEG_COMPONENT& comp = c->components[i];
        if (comp.h_factor < 1 || comp.h_factor > 4 || comp.v_factor < 1 || comp.v_factor > 4) {
            c->status = JPEG_STATUS_BAD_DATA;
            return false;
        }
        if (comp.h_factor > c->max_h_factor) c->max_h_factor = static_cast<int16_t>(comp.h_factor);
        if (comp.v_factor > c->max_v_factor) c->max_v_factor = static_cast<int16_t>(comp.v_factor);
    }
    const uint32_t x = c->image_width, y = c->image_height;
    const uint32_t mh = c->max_h_factor, mv = c->max_v_factor;
    for (int i = 0; i < c->component_count; ++i) {
        JPEG_COMPONENT& comp = c->components[i];
        comp.index = static_cast<uint16_t>(i);
        comp.scaled_size = 8;
        comp.width_in_blocks = static_cast<uint16_t>(jpeg_ceil_div(x * comp.h_factor, mh * 8));
        comp.height_in_blocks = static_cast<uint16_t>(jpeg_ceil_div(y * comp.v_factor, mv * 8));
        comp.scaled_width = static_cast<uint16_t>(jpeg_ceil_div(x * comp.h_factor, mh));
        comp.scaled_height = static_cast<uint16_t>(jpeg_ceil_div(y * comp.v_factor, mv));
        comp.needed = 1;
    }
    c->total_mcu_rows = static_cast<uint16_t>(jpeg_ceil_div(y, mv * 8));
    return true;
}

// The MCU layout of the scan's components: one block an MCU for a single
// component, else each component's h x v blocks in order, at most ten.
template <typename Codec>
void jpeg_scan_geometry(Codec* c) {
    if (c->scan_component_count == 1) {
        JPEG_COMPONENT* comp = c->scan_components[0];
        c->mcus_per_row = comp->width_in_blocks;
        c->mcu_rows_in_scan = comp->height_in_blocks;
        comp->mcu_width = comp->mcu_height = comp->mcu_blocks = 1;
        comp->mcu_sample_width = static_cast<uint16_t>(comp->scaled_size);
        comp->last_col_width = 1;
        const int rest = comp->height_in_blocks % comp->v_factor;
        comp->last_row_height = static_cast<int16_t>(rest ? rest : comp->v_factor);
        c->blocks_in_mcu = 1;
        c->block_component[0] = 0;
        return;
    }
    if (c->scan_component_count < 1 || c->scan_component_count > JPEG_MAX_SCAN_COMPONENTS) {
        c->status = JPEG_STATUS_BAD_DATA;
        return;
    }
    c->mcus_per_row = static_cast<uint16_t>(jpeg_ceil_div(c->image_width, c->max_h_factor * 8u));
    c->mcu_rows_in_scan = static_cast<uint16_t>(jpeg_ceil_div(c->image_height, c->max_v_factor * 8u));
    c->blocks_in_mcu = 0;
    for (int i = 0; i < c->scan_component_count; ++i) {
        JPEG_COMPONENT* comp = c->scan_components[i];
        comp->mcu_width = comp->h_factor;
        comp->mcu_height = comp->v_factor;
        comp->mcu_blocks = static_cast<uint16_t>(comp->h_factor * comp->v_factor);
        comp->mcu_sample_width = static_cast<uint16_t>(comp->h_factor * comp->scaled_size);
        int rest = comp->width_in_blocks % comp->mcu_width;
        comp->last_col_width = static_cast<int16_t>(rest ? rest : comp->mcu_width);
        rest = comp->height_in_blocks % comp->mcu_height;
        comp->last_row_height = static_cast<int16_t>(rest ? rest : comp->mcu_height);
        if (c->blocks_in_mcu + comp->mcu_blocks > JPEG_MAX_BLOCKS_IN_MCU) {
            c->status = JPEG_STATUS_BAD_DATA;
            return;
        }
        for (int b = 0; b < comp->mcu_blocks; ++b) c->block_component[c->blocks_in_mcu++] = static_cast<int16_t>(i);
    }
}
