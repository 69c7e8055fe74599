// The JPEG encoder: the compression object, its parameters and its modules
// (control and input buffering, forward transform and coefficient control,
// Huffman encoder and marker writer).
//
// Baseline sequential Huffman JPEG in one pass with the standard tables,
// from planar YUV row records or grey rows, written into the engine's output
// stream as far as it has room.
#pragma once

#include "jpeg_codec.h"

// One compression object holds the parameters, the tables and a pointer to each encoder module,
// and a module is a record of function pointers with its own working state. Rows come from the row
// source, are gathered and prepared in groups, transformed and quantised into blocks, Huffman
// coded and put into the destination, while the marker writer adds the segments around them.
// Parameters have to be set before jpeg_enc_start; then come repeated jpeg_enc_rows_write calls
// and jpeg_enc_finish. Positions and counters live in these records, not on the stack, so that
// encoding can stop and go on in a later call.
struct JPEG_COMPRESS;
struct JPEG_ROW_SOURCE;

// Global states of the encoder.
enum : int16_t { JPEG_CSTATE_IDLE = 100, JPEG_CSTATE_SCANNING = 101, JPEG_CSTATE_RAW = 102, JPEG_CSTATE_WRCOEFS = 103 };

// Input layouts: how a unit of the input stream holds image rows.
enum : int16_t { JPEG_INPUT_YUV420 = 0, JPEG_INPUT_YUV444 = 1, JPEG_INPUT_YUV422 = 2, JPEG_INPUT_GREY = 3 };

// A view of the free part of the output stream, set again at the start of each encode call; it is
// not valid beyond that call.
struct JPEG_DESTINATION {
    uint8_t* next_output;
    uint32_t free_bytes;
    uint32_t extra;
};

struct JPEG_ROW_SOURCE {
    void (*start)(JPEG_COMPRESS* c, JPEG_ROW_SOURCE* s);
    uint32_t (*get_rows)(JPEG_COMPRESS* c, JPEG_ROW_SOURCE* s);
    // The stage passes these rows to jpeg_enc_rows_write. They must stay in place between calls,
    // because the stage passes them again without a new get_rows when a full group was held back.
    JSAMPARRAY rows;
    uint32_t rows_per_call;
    uint8_t* buffer;
    uint8_t* row_pointer;
    uint32_t row_bytes;
};

struct JPEG_ENC_CONTROL {
    void (*prepare_pass)(JPEG_COMPRESS* c);
    void (*pass_startup)(JPEG_COMPRESS* c);
    void (*finish_pass)(JPEG_COMPRESS* c);
    // While this is set, the stage runs pass_startup before it takes input, so headers that found
    // no room are tried again first.
    uint32_t call_pass_startup;
    uint32_t is_last_pass;
    uint32_t pass_type;
    uint16_t scan_number, pass_number, total_passes;
};

struct JPEG_ENC_MAIN {
    void (*start)(JPEG_COMPRESS* c, int pass_mode);
    void (*process)(JPEG_COMPRESS* c, JSAMPARRAY input, uint16_t* row_counter, uint16_t rows_available);
    uint16_t mcu_row;
    // The value 8 means a full group is waiting to be compressed. The stage then reads no new
    // unit, which would otherwise be lost or overwrite the waiting one.
    uint16_t row_group;
    uint32_t suspended;
    uint32_t pass_mode;
    JSAMPARRAY buffers[JPEG_MAX_COMPONENTS];
};

struct JPEG_ENC_PREP {
    void (*start)(JPEG_COMPRESS* c, int pass_mode);
    void (*process)(JPEG_COMPRESS* c, JSAMPARRAY input, uint16_t* row_counter, uint16_t rows_available,
                    JSAMPARRAY* output, uint16_t* group_counter, uint16_t groups_available);
    JSAMPARRAY conversion[JPEG_MAX_COMPONENTS];
    uint16_t rows_to_go;
    uint16_t next_buf_row;
};

struct JPEG_ENC_COLOUR {
    void (*start)(JPEG_COMPRESS* c);
    void (*convert)(JPEG_COMPRESS* c, JSAMPARRAY input, JSAMPARRAY* output, uint16_t output_row, int rows);
};

struct JPEG_ENC_COEF {
    void (*start)(JPEG_COMPRESS* c, int pass_mode);
    int (*compress)(JPEG_COMPRESS* c, JSAMPARRAY* rows);
    uint16_t mcu_row, mcu_ctr, mcu_vert_offset, mcu_rows_per_row;
    // Ten is the most blocks T.81 allows in one interleaved MCU; 4:2:0 uses six, four of luma and
    // one for each chroma component.
    int16_t* blocks[JPEG_MAX_BLOCKS_IN_MCU];
};

struct JPEG_FORWARD_CONTROL {
    void (*start)(JPEG_COMPRESS* c);
    void (*forward)(JPEG_COMPRESS* c, JPEG_COMPONENT* comp, JSAMPARRAY rows, int16_t* const* blocks, int first_row,
                    int first_column, int count);
    void (*transform)(int16_t* work);
    int32_t* divisors[4];
    // The + 1 makes up for the truncated quotient. For d = 3 the reciprocal is 1431655766, and t =
    // 3 gives 4294967298 >> 32 = 1; without it the product is 4294967295 and the result 0. The
    // entries have 64 bits because d = 1 gives 2^32 + 1.
    uint64_t* reciprocals[4];  // 2^32 / divisor + 1: t / d = (t x r) >> 32 while t x d < 2^32
};

struct JPEG_MARKER_WRITER {
    void (*write_file_header)(JPEG_COMPRESS* c);
    void (*write_frame_header)(JPEG_COMPRESS* c);
    void (*write_scan_header)(JPEG_COMPRESS* c);
    void (*write_file_trailer)(JPEG_COMPRESS* c);
    // Each segment is written whole or not at all; these note what is out.
    uint32_t file_header_written, frame_header_written, scan_header_written, trailer_written;
};

// Both arrays are indexed by the Huffman symbol. Codes are at most 16 bits long, so they fit the
// 16-bit entries.
struct JPEG_ENC_TABLE {
    uint16_t code[256];
    uint8_t size[256];
};

struct JPEG_HUFF_ENCODER {
    void (*start)(JPEG_COMPRESS* c, int optimise);
    int (*encode_mcu)(JPEG_COMPRESS* c, int16_t** blocks);
    void (*finish)(JPEG_COMPRESS* c);
    // Codes do not end on byte borders, so the bits of an unfinished byte wait here for the next
    // code.
    uint32_t put_buffer;
    int16_t put_bits;
    // DC values are coded as the difference from the previous block of the same component: 50
    // followed by 47 is coded as -3. A lost or stale value would shift all later blocks of the
    // scan.
    int16_t last_dc[JPEG_MAX_SCAN_COMPONENTS];
    JPEG_ENC_TABLE* dc_tables[4];
    JPEG_ENC_TABLE* ac_tables[4];
};

// Deriving from JPEG_COMMON lets the shared memory, abort and destroy operations work on this
// object.
struct JPEG_COMPRESS : JPEG_COMMON {
    JPEG_DESTINATION* destination;
    uint16_t image_width, image_height;
    uint16_t input_components;
    uint32_t input_colour_space;
    double input_gamma;
    int16_t sample_precision;
    uint16_t component_count;
    uint32_t file_colour_space;
    JPEG_COMPONENT* components;
    JPEG_QUANT_TABLE* quant_tables[4];
    JPEG_HUFF_TABLE* dc_huff_tables[4];
    JPEG_HUFF_TABLE* ac_huff_tables[4];
    uint8_t arith_dc_low[16], arith_dc_high[16], arith_ac_k[16];
    uint16_t scan_total;
    uint32_t raw_input;
    uint32_t arithmetic;
    uint32_t optimise_coding;
    uint32_t options;
    uint32_t transform_method;
    uint32_t write_jfif;
    uint8_t density_unit;
    uint16_t x_density, y_density;
    uint32_t write_adobe;
    uint16_t next_row;
    uint32_t progressive;
    int16_t max_h_factor, max_v_factor;
    uint16_t total_mcu_rows;
    int16_t scan_component_count;
    JPEG_COMPONENT* scan_components[JPEG_MAX_SCAN_COMPONENTS];
    uint16_t mcus_per_row, mcu_rows_in_scan;
    int16_t blocks_in_mcu;
    int16_t block_component[JPEG_MAX_BLOCKS_IN_MCU];
    // Spectral selection and successive approximation of the scan header; a baseline scan has 0,
    // 63, 0, 0.
    int16_t ss, se, ah, al;
    // Set by the second create call of the stage, and decides how many image rows a unit is
    // counted as.
    int16_t input_layout;
    JPEG_ENC_CONTROL* enc_control;
    JPEG_ENC_MAIN* enc_main;
    JPEG_ENC_PREP* enc_prep;
    JPEG_ENC_COEF* enc_coef;
    JPEG_MARKER_WRITER* marker_writer;
    JPEG_ENC_COLOUR* enc_colour;
    JPEG_FORWARD_CONTROL* forward_control;
    JPEG_HUFF_ENCODER* huff_encoder;
    IME_STREAM* input_stream;
    IME_STREAM* output_stream;
    // Bytes put out during the current encode call, not in the whole file; the stage clears it on
    // entry.
    uint32_t bytes_written;
    // Counts image rows, not units, so a 4:2:0 unit adds 2. It persists between calls and tells
    // the stage when to finish.
    uint16_t rows_done;
};

// Standard tables (T.81 Annex K).
extern const uint16_t jpeg_std_luminance_quant[64];
extern const uint16_t jpeg_std_chrominance_quant[64];

// Compression object and parameters.
void jpeg_enc_create(JPEG_COMPRESS* c);
void jpeg_enc_destroy(JPEG_COMPRESS* c);
void jpeg_enc_defaults(JPEG_COMPRESS* c);
int jpeg_enc_quality_scale(int quality);
void jpeg_enc_quant_table_add(JPEG_COMPRESS* c, int table_no, const uint16_t* base, int scale, int force_baseline);
void jpeg_enc_linear_quality_set(JPEG_COMPRESS* c, int scale, int force_baseline);
void jpeg_enc_quality_set(JPEG_COMPRESS* c, int quality, int force_baseline);
void jpeg_enc_huff_table_add(JPEG_COMPRESS* c, JPEG_HUFF_TABLE** slot, const uint8_t* counts, const uint8_t* symbols);
void jpeg_enc_std_huff_tables(JPEG_COMPRESS* c);
void jpeg_enc_default_colour_space(JPEG_COMPRESS* c);
void jpeg_enc_colour_space_set(JPEG_COMPRESS* c, uint32_t space);
void jpeg_enc_tables_mark(JPEG_COMPRESS* c, uint32_t written);
void jpeg_enc_start(JPEG_COMPRESS* c, int write_all_tables);
// Returns how many of the given rows were taken. The stage treats 0 with a clear status as bad
// data.
uint16_t jpeg_enc_rows_write(JPEG_COMPRESS* c, JSAMPARRAY rows, uint16_t count);
// The stage calls this again after "output full", so it must be able to go on from a partly
// written end.
void jpeg_enc_finish(JPEG_COMPRESS* c);
void jpeg_enc_destination_new(JPEG_COMPRESS* c);
// Only creates the source; its start is called separately, once image size and component count are
// set.
JPEG_ROW_SOURCE* jpeg_enc_row_source_new(JPEG_COMPRESS* c);

// Control and input buffering.
void jpeg_enc_modules_init(JPEG_COMPRESS* c);
void jpeg_expand_bottom(JSAMPARRAY rows, uint32_t samples, int first_row, int end_row);
void jpeg_zero_pad_rows(JSAMPARRAY rows, int count, uint32_t from_column, uint32_t to_column);
void jpeg_enc_copy_bytes(void* dest, const void* source, uint32_t length);

// Forward transform and coefficient control.
void jpeg_enc_coef_init(JPEG_COMPRESS* c);
void jpeg_forward_init(JPEG_COMPRESS* c);
void jpeg_forward_transform(int16_t* work);

// Huffman encoder and marker writer.
void jpeg_writer_init(JPEG_COMPRESS* c);
void jpeg_huff_enc_init(JPEG_COMPRESS* c);
int jpeg_put_byte(JPEG_COMPRESS* c, uint8_t byte);
