// The JPEG decoder: the decompression object, its modules (source and marker
// reader, input control, Huffman decoder, inverse transforms, buffering and
// the row packer) and their operations.
//
// Baseline and extended sequential Huffman JPEG with one scan, decoded from
// input that arrives in pieces into planar YUV or grey row records, at full,
// half, quarter or eighth size.
#pragma once

#include "jpeg_codec.h"

// Declared ahead because the handler and transform types below take a pointer to it.
struct JPEG_DECOMPRESS;

using JPEG_MARKER_HANDLER = int (*)(JPEG_DECOMPRESS* d);
using JPEG_INVERSE_TRANSFORM = void (*)(JPEG_DECOMPRESS* d, JPEG_COMPONENT* c, const int16_t* block,
                                        JSAMPARRAY rows, uint16_t column);

// Global states of the decoder.
enum : int16_t {
    // The source has not been started yet; the first input call does that and moves on to the
    // header state.
    JPEG_DSTATE_CREATED = 200,
    JPEG_DSTATE_HEADER = 201,
    // The scan header has been read and defaults are set. This is the window for changing scale or
    // output colour space, before jpeg_dec_start fixes the sizes.
    JPEG_DSTATE_READY = 202,
    JPEG_DSTATE_SELECTED = 203,
    // The output pass is ready but not yet delivering; output_setup normally passes straight
    // through to scanning.
    JPEG_DSTATE_PREPARED = 204,
    JPEG_DSTATE_SCANNING = 205,
    JPEG_DSTATE_RAW = 206,
    JPEG_DSTATE_BUFIMAGE = 207,
    JPEG_DSTATE_BUFPOST = 208,
    // Not accepted by jpeg_dec_input_consume, which answers it with a bad data status.
    JPEG_DSTATE_COEFFICIENTS = 209,
    // Rows are done and the remaining input is being drained. jpeg_dec_finish may be called
    // repeatedly in this state until the end marker is seen.
    JPEG_DSTATE_STOPPING = 210,
};

// Results of the input side.
enum : int { JPEG_READ_SUSPENDED = 7, JPEG_REACHED_SOS = 1, JPEG_REACHED_EOI = 2 };

// Resume points of the marker reader.
enum : uint32_t {
    // No segment is half read, so a handler starts at the segment's length field. Other values
    // tell it where to continue.
    JPEG_RESUME_NONE = 0,
    JPEG_RESUME_SOF_FIXED = 2,
    JPEG_RESUME_SOF_COMPONENTS = 4,
    JPEG_RESUME_MARKER_CODE = 6,
    JPEG_RESUME_DQT = 9,
    JPEG_RESUME_DHT = 12,
    JPEG_RESUME_SOS = 16,
    JPEG_RESUME_DRI = 19,
    JPEG_RESUME_SKIP = 22,
    JPEG_RESUME_COM = 24,
    JPEG_RESUME_APP_HEADER = 27,
    JPEG_RESUME_APP_SKIP = 28,
};

// Describes the input at hand. Code that takes bytes from input_stream must lower available by the
// same amount, as jpeg_dec_com_skip does for the length field, or later checks for enough input go
// wrong.
struct JPEG_SOURCE {
    const uint8_t* next_byte;
    uint32_t available;
    void (*start)(JPEG_DECOMPRESS* d);
    int (*fill)(JPEG_DECOMPRESS* d);
    // Works on skip_remaining in the decompression object, not on a parameter; the caller sets the
    // count first and looks at what is left afterwards.
    void (*skip)(JPEG_DECOMPRESS* d);
    const uint8_t* buffer_start;
    uint32_t started;
};

struct JPEG_MARKER_READER {
    void (*reset)(JPEG_DECOMPRESS* d);
    int (*read_markers)(JPEG_DECOMPRESS* d);
    int (*read_restart)(JPEG_DECOMPRESS* d);
    uint32_t saw_soi, saw_sof;
    // JPEG restart markers run from 0 to 7 and then start again at 0.
    uint16_t next_restart;
    JPEG_MARKER_HANDLER com_handler;
    // One slot for each of the markers APP0 to APP15.
    JPEG_MARKER_HANDLER app_handlers[16];
};

struct JPEG_INPUT_CONTROL {
    int (*consume_input)(JPEG_DECOMPRESS* d);
    void (*reset)(JPEG_DECOMPRESS* d);
    // Called last in jpeg_dec_modules_select, when all decoder modules exist.
    void (*start_input_pass)(JPEG_DECOMPRESS* d);
    void (*finish_input_pass)(JPEG_DECOMPRESS* d);
    // jpeg_dec_start refuses input with multiple scans, and jpeg_dec_finish keeps reading until
    // eoi_reached is set, so the input side must set that flag for finishing to succeed.
    uint32_t has_multiple_scans, eoi_reached, in_headers;
};

// A Huffman table in a form made for decoding. JPEG codes are 1 to 16 bits long, so the first two
// arrays have room to be indexed by code length directly.
struct JPEG_DERIVED_TABLE {
    int32_t max_code[18];
    int32_t value_offset[17];
    const JPEG_HUFF_TABLE* table;
    // With 256 entries, the two look arrays have one for each value of eight bits.
    int16_t look_bits[256];
    uint8_t look_symbol[256];
};

struct JPEG_HUFF_DECODER {
    void (*start)(JPEG_DECOMPRESS* d);
    int (*decode_mcu)(JPEG_DECOMPRESS* d, int16_t** blocks);
    uint32_t insufficient_data;
    uint32_t bit_buffer;
    int16_t bits_left;
    // JPEG codes each DC value as a difference from the previous one of the same component, so one
    // running value is needed per scan component.
    int16_t last_dc[JPEG_MAX_SCAN_COMPONENTS];
    uint16_t restarts_to_go;
    // JPEG numbers its Huffman tables 0 to 3 in each class.
    JPEG_DERIVED_TABLE* dc_tables[4];
    JPEG_DERIVED_TABLE* ac_tables[4];
    JPEG_DERIVED_TABLE* block_dc_table[JPEG_MAX_BLOCKS_IN_MCU];
    JPEG_DERIVED_TABLE* block_ac_table[JPEG_MAX_BLOCKS_IN_MCU];
    uint32_t dc_needed[JPEG_MAX_BLOCKS_IN_MCU];
    uint32_t ac_needed[JPEG_MAX_BLOCKS_IN_MCU];
};

struct JPEG_TRANSFORM_CONTROL {
    void (*start)(JPEG_DECOMPRESS* d);
    // One routine per component, since scaled sizes can differ within an image: at half size with
    // 2x2 subsampling, luma uses 4 and chroma 8.
    JPEG_INVERSE_TRANSFORM transform[JPEG_MAX_COMPONENTS];
    int16_t multiplier_kind[JPEG_MAX_COMPONENTS];
};

struct JPEG_COEF_CONTROL {
    void (*start_input_pass)(JPEG_DECOMPRESS* d);
    int (*consume)(JPEG_DECOMPRESS* d);
    void (*start_output_pass)(JPEG_DECOMPRESS* d);
    int (*decompress)(JPEG_DECOMPRESS* d, JSAMPARRAY* buffers);
    uint16_t mcu_ctr, mcu_vert_offset, mcu_rows_per_row;
    int16_t* blocks[JPEG_MAX_BLOCKS_IN_MCU];
};

struct JPEG_MAIN_BUFFER {
    void (*start)(JPEG_DECOMPRESS* d, int pass_mode);
    // Reports progress by advancing row_counter, which the caller must initialise;
    // jpeg_dec_rows_read starts it at 0 and takes its value as the rows delivered.
    void (*process)(JPEG_DECOMPRESS* d, JSAMPARRAY output, uint16_t* row_counter, uint16_t rows_available);
    JSAMPARRAY buffers[JPEG_MAX_COMPONENTS];
    uint32_t buffer_full;
    uint16_t row_group;
};

using JPEG_PACK = void (*)(JPEG_DECOMPRESS* d, JSAMPARRAY* components, uint16_t* group_counter,
                           uint16_t groups_available, JSAMPARRAY output, uint16_t* row_counter,
                           uint16_t rows_available);

struct JPEG_POST_CONTROL {
    void (*start)(JPEG_DECOMPRESS* d, int pass_mode);
    // Has the same signature as the packer's pack, so either routine can fill either slot.
    JPEG_PACK process;
};

struct JPEG_ROW_PACKER {
    void (*start)(JPEG_DECOMPRESS* d);
    JPEG_PACK pack;
    uint16_t rows_to_go;
};

struct JPEG_START_CONTROL {
    void (*prepare_output_pass)(JPEG_DECOMPRESS* d);
    void (*finish_output_pass)(JPEG_DECOMPRESS* d);
    // jpeg_dec_pass_prepare refuses a pass when this is nonzero.
    uint32_t dummy_pass;
    uint16_t pass_count;
};

// Where the decoder writes: a list of one row pointer into the stage's
// output stream.
struct JPEG_ROW_TARGET {
    JSAMPARRAY rows;
    uint16_t rows_per_call;
    uint8_t* row_start;
    uint8_t* row_pointer;
    uint32_t row_bytes;
    uint16_t row_bytes_copy;
};

// The whole state of one decoder. Status, global state and the memory manager come from the common
// base. The modules keep their state here or in image pool objects, which lets decoding stop when
// input runs out and continue in a later call.
struct JPEG_DECOMPRESS : JPEG_COMMON {
    JPEG_SOURCE* source;
    uint16_t image_width, image_height;
    uint16_t component_count;
    uint32_t file_colour_space;
    uint32_t output_colour_space;
    // Reset to 1/1 when the header completes, so a scale set earlier is lost. Only full, half,
    // quarter and eighth size result, whatever the ratio.
    uint16_t scale_num, scale_denom;
    uint32_t multi_pass_output;
    uint32_t transform_method;
    // The width can be one more than the scaled image width, because 4:2:0 and 4:2:2 output needs
    // an even number of columns.
    uint16_t output_width, output_height;
    int16_t output_colour_components;
    int16_t output_components;
    int16_t rows_per_call;
    // Must reach output_height before jpeg_dec_finish accepts the end of the image.
    uint16_t output_row;
    uint16_t scan_count, input_mcu_row, output_scan, output_mcu_row;
    JPEG_QUANT_TABLE* quant_tables[4];
    JPEG_HUFF_TABLE* dc_huff_tables[4];
    JPEG_HUFF_TABLE* ac_huff_tables[4];
    int16_t sample_precision;
    JPEG_COMPONENT* components;
    uint32_t progressive, arithmetic;
    uint8_t arith_dc_low[16], arith_dc_high[16], arith_ac_k[16];
    // In JPEG an interval of 0 means that no restart markers are used.
    uint16_t restart_interval;
    uint32_t saw_jfif;
    uint8_t jfif_major, jfif_minor, density_unit;
    uint16_t x_density, y_density;
    uint32_t saw_adobe;
    uint8_t adobe_transform;
    int16_t max_h_factor, max_v_factor;
    // Output samples per 8-sample block side for the least subsampled component: 8, 4, 2 or 1.
    int16_t min_scaled_size;
    uint16_t total_mcu_rows;
    // Points inside its allocation, not at the start, so it must not be used as the block's
    // address; see jpeg_dec_range_limit_build for the valid indexes.
    const uint8_t* range_limit;
    int16_t scan_component_count;
    JPEG_COMPONENT* scan_components[JPEG_MAX_SCAN_COMPONENTS];
    uint16_t mcus_per_row, mcu_rows_in_scan;
    int16_t blocks_in_mcu;
    int16_t block_component[JPEG_MAX_BLOCKS_IN_MCU];
    int16_t ss, se, ah, al;
    uint16_t pending_marker;
    uint16_t buffer_mode;
    // Together with resume_point this carries a half skipped segment across calls; changing one
    // without the other would lose the position in the stream.
    uint32_t skip_remaining;
    uint32_t resume_point;
    IME_STREAM* input_stream;
    IME_STREAM* output_stream;
    uint16_t segment_remaining;
    int16_t table_precision;
    uint16_t bytes_needed;
    uint8_t* segment_copy;
    uint16_t segment_pos;
    uint32_t saved_read_pos, saved_write_pos;
    // This and the modules set up by jpeg_dec_modules_select exist only after jpeg_dec_start has
    // run in the ready state. The input control and marker reader are set up at creation.
    JPEG_START_CONTROL* start_control;
    JPEG_MAIN_BUFFER* main_buffer;
    JPEG_COEF_CONTROL* coef_control;
    JPEG_POST_CONTROL* post_control;
    JPEG_INPUT_CONTROL* input_control;
    JPEG_MARKER_READER* marker_reader;
    JPEG_HUFF_DECODER* huff_decoder;
    JPEG_TRANSFORM_CONTROL* transform_control;
    JPEG_ROW_PACKER* row_packer;
};

// Decompression object.
void jpeg_dec_create(JPEG_DECOMPRESS* d);
void jpeg_dec_destroy(JPEG_DECOMPRESS* d);
int jpeg_dec_header_read(JPEG_DECOMPRESS* d, int require_image);
int jpeg_dec_input_consume(JPEG_DECOMPRESS* d);
void jpeg_dec_defaults(JPEG_DECOMPRESS* d);
void jpeg_dec_output_size(JPEG_DECOMPRESS* d);
int jpeg_dec_start(JPEG_DECOMPRESS* d);
uint16_t jpeg_dec_rows_read(JPEG_DECOMPRESS* d, JSAMPARRAY rows, uint16_t most_rows);
int jpeg_dec_finish(JPEG_DECOMPRESS* d);
int jpeg_dec_com_skip(JPEG_DECOMPRESS* d);
void jpeg_dec_modules_select(JPEG_DECOMPRESS* d);
void jpeg_dec_pass_prepare(JPEG_DECOMPRESS* d);
void jpeg_dec_range_limit_build(JPEG_DECOMPRESS* d);
// Output bytes of one packer call for the frame's record layout.
uint32_t jpeg_dec_pack_bytes(const JPEG_DECOMPRESS* d);
// Output bytes per delivered row (the k of the row loop times the width).
uint32_t jpeg_dec_row_advance(const JPEG_DECOMPRESS* d);

// Source and marker reader.
void jpeg_source_init(JPEG_DECOMPRESS* d);
void jpeg_source_start(JPEG_DECOMPRESS* d);
int jpeg_source_fill(JPEG_DECOMPRESS* d);
void jpeg_source_skip(JPEG_DECOMPRESS* d);
void jpeg_marker_reader_init(JPEG_DECOMPRESS* d);
void jpeg_marker_reset(JPEG_DECOMPRESS* d);
void jpeg_set_marker_handler(JPEG_DECOMPRESS* d, int code, JPEG_MARKER_HANDLER routine);
int jpeg_read_markers(JPEG_DECOMPRESS* d);
int jpeg_read_restart(JPEG_DECOMPRESS* d);
int jpeg_next_marker(JPEG_DECOMPRESS* d);
int jpeg_skip_segment(JPEG_DECOMPRESS* d);
int jpeg_read_app_header(JPEG_DECOMPRESS* d);

// Input control.
void jpeg_input_init(JPEG_DECOMPRESS* d);
int jpeg_consume_markers(JPEG_DECOMPRESS* d);
void jpeg_frame_setup(JPEG_DECOMPRESS* d);
void jpeg_scan_setup(JPEG_DECOMPRESS* d);

// Huffman decoder.
void jpeg_huff_init(JPEG_DECOMPRESS* d);
void jpeg_huff_make_table(JPEG_DECOMPRESS* d, int dc, int table_no, JPEG_DERIVED_TABLE** slot);

// Inverse transforms.
void jpeg_transform_init(JPEG_DECOMPRESS* d);
void jpeg_inverse_transform_8(JPEG_DECOMPRESS* d, JPEG_COMPONENT* c, const int16_t* block, JSAMPARRAY rows,
                              uint16_t column);
void jpeg_inverse_transform_4(JPEG_DECOMPRESS* d, JPEG_COMPONENT* c, const int16_t* block, JSAMPARRAY rows,
                              uint16_t column);
void jpeg_inverse_transform_2(JPEG_DECOMPRESS* d, JPEG_COMPONENT* c, const int16_t* block, JSAMPARRAY rows,
                              uint16_t column);
void jpeg_inverse_transform_1(JPEG_DECOMPRESS* d, JPEG_COMPONENT* c, const int16_t* block, JSAMPARRAY rows,
                              uint16_t column);

// Buffering and row output.
void jpeg_coef_init(JPEG_DECOMPRESS* d, int full_image);
void jpeg_main_init(JPEG_DECOMPRESS* d);
void jpeg_post_init(JPEG_DECOMPRESS* d);
void jpeg_packer_init(JPEG_DECOMPRESS* d);
void jpeg_pack_rows(JPEG_DECOMPRESS* d, JSAMPARRAY* components, uint16_t* group_counter, uint16_t groups_available,
                    JSAMPARRAY output, uint16_t* row_counter, uint16_t rows_available);

// Record layouts of the row packer.
enum JPEG_RECORD_LAYOUT { JPEG_LAYOUT_NONE, JPEG_LAYOUT_A, JPEG_LAYOUT_B, JPEG_LAYOUT_C, JPEG_LAYOUT_D, JPEG_LAYOUT_E,
                          JPEG_LAYOUT_GREY };
// A new layout must be added to both size functions: otherwise jpeg_dec_pack_bytes counts it as 3
// bytes per column and jpeg_dec_row_advance returns 0.
JPEG_RECORD_LAYOUT jpeg_record_layout(const JPEG_DECOMPRESS* d);
