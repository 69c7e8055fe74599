// The encoder: its parameters, input buffering, transform, Huffman coding and
// marker writing, and the encoder stage against libjpeg-turbo (coefficients
// of the same planes, files it reads without a warning, byte-identical files
// whatever the room of the output stream).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "jpeg_compress.h"
#include "jpeg_oracle.h"
#include "jpeg_stage_driver.h"

namespace jpeg_test {
namespace {

// A compression object set up as the encoder stage sets it up, writing into
// a buffer of its own.
struct Encoder {
    // The tests reach straight into this object's destination, controllers and buffers, so its
    // public fields double as probes of the encoder's inner state.
    JPEG_COMPRESS c{};
    IME_STREAM* in = nullptr;
    Bytes out;
    JPEG_ROW_SOURCE* source = nullptr;

    // The order matters: the defaults come first and are then refined by the input description,
    // the colour space, the sampling and the quality. Start is left to the test, which can still
    // change tables, factors or room before calling it.
    Encoder(int width, int height, int16_t layout, uint32_t room = 1 << 20) {
        jpeg_enc_create(&c);
        jpeg_enc_defaults(&c);
        c.input_colour_space = layout == JPEG_INPUT_GREY ? 1 : 2;
        c.image_width = static_cast<uint16_t>(width);
        c.image_height = static_cast<uint16_t>(height);
        c.input_components = layout == JPEG_INPUT_GREY ? 1 : 3;
        c.input_layout = layout;
        jpeg_enc_default_colour_space(&c);
        // The default colour space leaves luma at 2 x 2, which is 4:2:0. 4:4:4 lowers both factors
        // to 1, and 4:2:2 lowers only the vertical one, giving 2 x 1.
        if (layout == JPEG_INPUT_YUV444) c.components[0].h_factor = c.components[0].v_factor = 1;
        if (layout == JPEG_INPUT_YUV422) c.components[0].v_factor = 1;
        jpeg_enc_destination_new(&c);
        jpeg_enc_quality_set(&c, 75, 1);
        // The destination keeps a raw pointer into this vector, so it must not be resized
        // afterwards. written() also measures from its start.
        out.assign(room, 0);
        c.destination->next_output = out.data();
        c.destination->free_bytes = room;
    }
    ~Encoder() {
        jpeg_codec_destroy(&c);
        ime_stream_free(in);
    }
    // Offers one record (unit) of input.
    uint16_t write(const Bytes& record) {
        // The row array takes non-const pointers, hence the cast. A 4:2:0 record holds two luma
        // rows, so one such write moves next_row on by 2.
        uint8_t* row = const_cast<uint8_t*>(record.data());
        return jpeg_enc_rows_write(&c, &row, 1);
    }
    size_t written() const { return static_cast<size_t>(c.destination->next_output - out.data()); }
};

TEST(EncoderParameters, QualityScalesTheStandardTables) {
    // lum0 and lum63 are the first and last entries of table 0. These two positions are the same
    // in natural and zigzag order, so the check does not depend on how the table is stored.
    struct Case {
        int quality;
        int scale;
        uint16_t lum0, lum63;
    };
    // The scale is 5000 / q below 50 and 200 - 2q from there on, with q held to 1..100, so 0 and
    // -5 act as 1 and 101 acts as 100. Standard entries 16 and 99 at scale 50 give (16 * 50 + 50)
    // / 100 = 8 and (99 * 50 + 50) / 100 = 50. Results are held to 1..255.
    const Case cases[] = {
        {75, 50, 8, 50},     {50, 100, 16, 99},   {100, 0, 1, 1},   {1, 5000, 255, 255},
        {0, 5000, 255, 255}, {101, 0, 1, 1},      {-5, 5000, 255, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.quality);
        EXPECT_EQ(jpeg_enc_quality_scale(k.quality), k.scale);
        JPEG_COMPRESS c{};
        jpeg_enc_create(&c);
        jpeg_enc_quality_set(&c, k.quality, 1);
        EXPECT_EQ(c.quant_tables[0]->values[0], k.lum0);
        EXPECT_EQ(c.quant_tables[0]->values[63], k.lum63);
        if (k.quality == 100) {
            for (uint16_t v : c.quant_tables[1]->values) EXPECT_EQ(v, 1);
        }
        if (k.quality <= 1) {
            for (uint16_t v : c.quant_tables[1]->values) EXPECT_EQ(v, 255);
        }
        jpeg_codec_destroy(&c);
    }
    // Without baseline forced the values go past 255.
    JPEG_COMPRESS c{};
    jpeg_enc_create(&c);
    jpeg_enc_quality_set(&c, 1, 0);
    // 16 * 5000 / 100 = 800, which the baseline limit would have cut to 255.
    EXPECT_EQ(c.quant_tables[0]->values[0], 800);
    jpeg_codec_destroy(&c);
}

TEST(EncoderParameters, ColourSpacesAndSampling) {
    JPEG_COMPRESS c{};
    jpeg_enc_create(&c);
    c.input_colour_space = 1;
    jpeg_enc_defaults(&c);
    EXPECT_EQ(c.component_count, 1);
    EXPECT_EQ(c.components[0].quant_table_no, 0);
    EXPECT_EQ(c.components[0].dc_table_no, 0);
    EXPECT_EQ(c.components[0].ac_table_no, 0);
    EXPECT_EQ(c.write_jfif, 1u);
    // Changing the input colour space has no effect on the components by itself. The call that
    // follows picks them again, here three with 2 x 2 luma and the second set of tables for
    // chroma.
    c.input_colour_space = 2;
    jpeg_enc_default_colour_space(&c);
    ASSERT_EQ(c.component_count, 3);
    EXPECT_EQ(c.components[0].h_factor, 2);
    EXPECT_EQ(c.components[0].v_factor, 2);
    EXPECT_EQ(c.components[1].h_factor, 1);
    EXPECT_EQ(c.components[2].quant_table_no, 1);
    jpeg_codec_destroy(&c);
}

TEST(EncoderTransform, FlatBlocksAndTheirQuantisation) {
    int16_t work[64];
    for (auto& v : work) v = 0;
    jpeg_forward_transform(work);
    for (int16_t v : work) EXPECT_EQ(v, 0);
    // The level shift is done by hand, as the transform takes signed samples. A flat block of 72
    // sums to 72 * 64 = 4608, eight times the true DC of 576, and the quantiser's divisor has to
    // take out that factor of 8.
    for (auto& v : work) v = 200 - 128;
    jpeg_forward_transform(work);
    EXPECT_EQ(work[0], 4608);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(work[i], 0) << i;
    // Divisor for q = 16 at index 0 is 128; 4608 quantises to 36.
    Encoder e(8, 8, JPEG_INPUT_GREY);
    // Quality 50 means scale 100, so entry 0 stays at the standard 16 and its divisor is 16 * 8 =
    // 128. It must be set before the start, after which the divisors are read.
    jpeg_enc_quality_set(&e.c, 50, 1);
    jpeg_enc_start(&e.c, 1);
    ASSERT_EQ(e.c.status, 0u);
    EXPECT_EQ(e.c.forward_control->divisors[0][0], 128);
    Bytes row(8, 200);
    // Eight rows complete the only MCU row, so the block is transformed during the last write and
    // its coefficients can be read from the work blocks afterwards.
    for (int r = 0; r < 8; ++r) e.write(row);
    ASSERT_EQ(e.c.status, 0u);
    EXPECT_EQ(e.c.enc_coef->blocks[0][0], 36);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(e.c.enc_coef->blocks[0][i], 0);
}

// 4:2:0 records: Y row, Y row, Cb half row, Cr half row.
Bytes record420(int width, int row, int chroma_row) {
    // The caller passes the index of the first luma row, 2 * g for record g. The width must be
    // even, as the half rows are width / 2 samples long: at width 20 a record is 20 + 20 + 10 + 10
    // = 60 bytes.
    Bytes r;
    for (int x = 0; x < width; ++x) r.push_back(static_cast<uint8_t>(10 * row + x));
    for (int x = 0; x < width; ++x) r.push_back(static_cast<uint8_t>(10 * (row + 1) + x));
    for (int x = 0; x < width / 2; ++x) r.push_back(static_cast<uint8_t>(100 + 10 * chroma_row + x));
    for (int x = 0; x < width / 2; ++x) r.push_back(static_cast<uint8_t>(200 + chroma_row + x));
    return r;
}

TEST(EncoderInput, EdgesOfA420ImageRepeatTheLastSampleAndRow) {
    Encoder e(20, 10, JPEG_INPUT_YUV420);
    jpeg_enc_start(&e.c, 1);
    ASSERT_EQ(e.c.status, 0u);
    // Five records bring all ten rows. The MCU row needs sixteen, so the last write also has to
    // fill the missing ones before it can compress.
    for (int g = 0; g < 5; ++g) EXPECT_EQ(e.write(record420(20, 2 * g, g)), 1);
    ASSERT_EQ(e.c.status, 0u);
    EXPECT_EQ(e.c.next_row, 10);
    JSAMPARRAY y = e.c.enc_main->buffers[0];
    JSAMPARRAY cb = e.c.enc_main->buffers[1];
    // 20 samples need three blocks, 24 samples, though two MCUs span 32. Sample padding stops at
    // the block edge, which is why the loop below ends at 24.
    EXPECT_EQ(e.c.components[0].width_in_blocks, 3);
    for (int x = 20; x < 24; ++x) EXPECT_EQ(y[3][x], y[3][19]) << x;
    for (int x = 10; x < 16; ++x) EXPECT_EQ(cb[2][x], cb[2][9]) << x;
    // Whole padded rows are compared, so the right edge must be extended before the last row is
    // copied down.
    for (int r = 10; r < 16; ++r) EXPECT_EQ(std::memcmp(y[r], y[9], 24), 0) << r;
    // Chroma has 5 real rows out of the 8 in an MCU row, so rows 5 to 7 repeat row 4.
    for (int r = 5; r < 8; ++r) EXPECT_EQ(std::memcmp(cb[r], cb[4], 16), 0) << r;
}

TEST(EncoderInput, GreyRowsArePaddedWithZeros) {
    Encoder e(10, 3, JPEG_INPUT_GREY);
    jpeg_enc_start(&e.c, 1);
    Bytes row(10, 77);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(e.write(row), 1);
    JSAMPARRAY y = e.c.enc_main->buffers[0];
    // Ten samples take two blocks, so columns 10 to 15 are padding. Unlike the 4:2:0 input above,
    // grey does not repeat its last sample here.
    for (int x = 10; x < 16; ++x) EXPECT_EQ(y[0][x], 0) << x;
    EXPECT_EQ(y[0][9], 77);
    // Downwards grey does repeat: rows 3 to 7 are copies of row 2, zero padding included.
    EXPECT_EQ(std::memcmp(y[7], y[2], 16), 0);
}

TEST(EncoderInput, FrameLimits) {
    Encoder wide(40000, 8, JPEG_INPUT_YUV444);
    // 40000 fits the 16-bit width field, so the refusal comes from a limit checked at the start
    // and not from a wrapped value.
    jpeg_enc_start(&wide.c, 1);
    EXPECT_EQ(wide.c.status, JPEG_STATUS_BAD_DATA);
    // Sampling beyond ten blocks an MCU is refused.
    Encoder big(64, 64, JPEG_INPUT_YUV420);
    // 4 x 3 luma blocks plus one for each chroma component make 14 in an MCU. Each factor alone is
    // within JPEG's 1 to 4, so it is the sum that is refused.
    big.c.components[0].h_factor = 4;
    big.c.components[0].v_factor = 3;
    jpeg_enc_start(&big.c, 1);
    EXPECT_EQ(big.c.status, JPEG_STATUS_BAD_DATA);
}

TEST(EncoderInput, FinishBeforeTheLastRowWritesNoEndMarker) {
    Encoder e(16, 16, JPEG_INPUT_GREY);
    jpeg_enc_start(&e.c, 1);
    Bytes row(16, 1);
    e.write(row);
    // Taken after one of sixteen rows, so the comparison below shows that the refused finish adds
    // no bytes at all.
    const size_t before = e.written();
    jpeg_enc_finish(&e.c);
    EXPECT_EQ(e.c.status, JPEG_STATUS_ENC_FINISH);
    EXPECT_EQ(e.written(), before);
}

TEST(EncoderInput, OutputFullInTheLastMcuRowKeepsTheRowCounterOneShort) {
    Encoder e(16, 16, JPEG_INPUT_YUV420);
    jpeg_enc_start(&e.c, 1);
    // A 16 x 16 image is a single MCU row of eight row groups. Seven are only buffered, so nothing
    // has to be compressed yet.
    for (int g = 0; g < 7; ++g) ASSERT_EQ(e.write(record420(16, 2 * g, g)), 1);
    ASSERT_EQ(e.c.status, 0u);
    e.c.destination->free_bytes = 3;  // the MCU row cannot go out
    EXPECT_EQ(e.write(record420(16, 14, 7)), 0);
    EXPECT_EQ(e.c.status, JPEG_STATUS_OUTPUT_FULL);
    // The eighth group is already in the buffer although the write returned 0. The row counter
    // below stays short of 16, which tells the caller that the same record is still due.
    EXPECT_EQ(e.c.enc_main->row_group, 8);
    EXPECT_LT(e.c.next_row, 16);
    // The status stays set until the caller clears it, and more room alone does not resume the
    // encoder. next_output is left where it was, as the vector behind it is far larger than the
    // room granted.
    e.c.status = 0;
    e.c.destination->free_bytes = 10000;
    EXPECT_EQ(e.write(record420(16, 14, 7)), 1);  // the held group, not a new record
    EXPECT_EQ(e.c.status, 0u);
    EXPECT_EQ(e.c.next_row, 16);
}

TEST(EncoderCoefficients, DummyBlocksCopyTheDcToTheirLeft) {
    Encoder e(17, 16, JPEG_INPUT_YUV420);
    jpeg_enc_start(&e.c, 1);
    // 17 columns take two MCUs but only three luma blocks, so the last MCU has one real block
    // column and a dummy one to its right.
    ASSERT_EQ(e.c.mcus_per_row, 2);
    EXPECT_EQ(e.c.components[0].last_col_width, 1);
    // Records of 17 + 17 luma and 8 + 8 chroma samples; luma column 16 is
    // bright, all else dark. The last MCU has one real luma block column.
    Bytes r(17 * 2 + 8 * 2, 10);
    // Both luma rows of the record get the bright sample at column 16. Padding repeats it across
    // the block, which becomes flat: (250 - 128) * 64 / 64 gives a DC of 122 at quality 75.
    r[16] = r[17 + 16] = 250;
    for (int g = 0; g < 8; ++g) ASSERT_EQ(e.write(r), 1);
    ASSERT_EQ(e.c.status, 0u);
    // The work blocks still hold the last MCU: luma 0 and 1 on top, 2 and 3 below, with 1 and 3
    // the dummies. A copied DC codes as a difference of zero, and zero AC terms leave just an end
    // of block.
    int16_t** b = e.c.enc_coef->blocks;
    EXPECT_GT(b[0][0], 0);
    EXPECT_EQ(b[1][0], b[0][0]);
    EXPECT_EQ(b[3][0], b[2][0]);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(b[1][i], 0);
}

// The bits of the coded data from a byte on, stuffed zero bytes dropped.
std::string bits_of(const Bytes& bytes, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i) {
        // The test against from keeps the loop from looking at a byte before the range, which
        // would also run off the front when from is 0.
        if (i > from && bytes[i] == 0 && bytes[i - 1] == 0xFF) continue;
        for (int k = 7; k >= 0; --k) s += (bytes[i] >> k) & 1 ? '1' : '0';
    }
    return s;
}

// One grey block coded after the headers and flushed: its bits.
std::string coded(int16_t* block, Bytes* raw = nullptr) {
    Encoder e(8, 8, JPEG_INPUT_GREY);
    jpeg_enc_start(&e.c, 1);
    // A write of no rows sends the headers still pending, so the count taken next marks the first
    // byte of coded data.
    jpeg_enc_rows_write(&e.c, nullptr, 0);
    const size_t start = e.written();
    int16_t* blocks[1] = {block};
    // On failure the returned word holds no bits, so any comparison with an expected code fails.
    // The encoder is new for each call, so the DC predictor starts at 0 and block[0] is itself the
    // difference.
    if (!e.c.huff_encoder->encode_mcu(&e.c, blocks)) return "failed";
    // Flushing pads the last byte, so callers compare only the leading bits of the result.
    e.c.huff_encoder->finish(&e.c);
    if (raw) raw->assign(e.out.begin() + static_cast<long>(start), e.out.begin() + static_cast<long>(e.written()));
    return bits_of(e.out, start, e.written());
}

TEST(EncoderHuffman, BlockCodes) {
    // DC difference -3: symbol 2 (011), bits 00; end of block (1010).
    int16_t block[64] = {};
    // A negative value is sent as the low bits of value - 1: -3 - 1 = -4, whose two low bits are
    // 00.
    block[0] = -3;
    EXPECT_EQ(coded(block).substr(0, 9), "011001010");
    // 62 zeros before the last coefficient: three runs of sixteen (ZRL).
    int16_t zrl[64] = {};
    // The block is in natural order while coding runs in zigzag order, so the table finds the
    // place of the last coefficient. 62 zeros are 3 * 16 + 14, and the remaining 14 go into the
    // symbol after the compared prefix, which opens with 00 for a zero DC difference.
    zrl[jpeg_natural_order[63]] = 1;
    EXPECT_EQ(coded(zrl).substr(0, 2 + 33), "00" "11111111001" "11111111001" "11111111001");
    // A data byte 0xFF is followed by 0x00: DC 2047 is symbol 11 (111111110)
    // and eleven one bits.
    int16_t bright[64] = {};
    // The eight leading ones of the code fill the first byte as 0xFF. Without the zero after it, a
    // decoder would take the pair for a marker.
    bright[0] = 2047;
    Bytes raw;
    coded(bright, &raw);
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(raw[0], 0xFF);
    EXPECT_EQ(raw[1], 0x00);
}

TEST(EncoderHuffman, OutputFullAbandonsTheMcu) {
    Encoder e(8, 8, JPEG_INPUT_GREY);
    jpeg_enc_start(&e.c, 1);
    jpeg_enc_rows_write(&e.c, nullptr, 0);
    int16_t block[64];
    // Values from -3 to 3 with few zeros make a block that needs far more than the four bytes of
    // room given below.
    for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>(i % 7 - 3);
    int16_t* blocks[1] = {block};
    e.c.destination->free_bytes = 4;
    const uint32_t bytes = e.c.bytes_written;
    EXPECT_EQ(e.c.huff_encoder->encode_mcu(&e.c, blocks), 0);
    EXPECT_EQ(e.c.status, JPEG_STATUS_OUTPUT_FULL);
    // Byte count and room are as before the call, so a half-coded MCU leaves no trace and can be
    // coded again from its beginning.
    EXPECT_EQ(e.c.bytes_written, bytes);
    EXPECT_EQ(e.c.destination->free_bytes, 4u);
}

TEST(EncoderMarkers, A16BitTableMakesTheFrameSof1) {
    Encoder e(8, 8, JPEG_INPUT_GREY);
    // One entry above 255 is enough to need 16-bit storage for the whole table, which a baseline
    // frame does not allow.
    e.c.quant_tables[0]->values[5] = 300;
    jpeg_enc_start(&e.c, 1);
    jpeg_enc_rows_write(&e.c, nullptr, 0);
    ASSERT_EQ(e.c.status, 0u);
    const Bytes& o = e.out;
    size_t i = 20;  // after SOI and APP0
    ASSERT_EQ(o[i], 0xFF);
    ASSERT_EQ(o[i + 1], 0xDB);
    // The length counts itself, the Pq/Tq byte and 64 two-byte entries: 2 + 1 + 128 = 131.
    EXPECT_EQ(o[i + 2] << 8 | o[i + 3], 131);
    EXPECT_EQ(o[i + 4], 0x10);  // Pq 1, Tq 0
    // Steps over the two marker bytes and the segment. A grey image has just the one table, so the
    // frame header comes next, 0xC1 instead of the baseline 0xC0.
    i += 2 + 131;
    EXPECT_EQ(o[i + 1], 0xC1);
}

TEST(EncoderMarkers, SegmentsGoOutWholeOrNotAtAll) {
    // Room for the file header and part of the first table: nothing of the
    // table is written; with more room the same call goes on.
    Encoder e(8, 8, JPEG_INPUT_GREY, 2000);
    // The header takes 20 bytes and leaves 40, too few for an 8-bit table segment of 2 + 2 + 1 +
    // 64 = 69.
    e.c.destination->free_bytes = 60;
    jpeg_enc_start(&e.c, 1);
    ASSERT_EQ(e.c.status, 0u);
    EXPECT_EQ(e.written(), 20u);
    jpeg_enc_rows_write(&e.c, nullptr, 0);
    EXPECT_EQ(e.c.status, JPEG_STATUS_OUTPUT_FULL);
    EXPECT_EQ(e.written(), 20u);
    e.c.status = 0;
    e.c.destination->free_bytes = 1000;
    jpeg_enc_rows_write(&e.c, nullptr, 0);
    EXPECT_EQ(e.c.status, 0u);
    // The table marker directly follows the 20 header bytes, so the failed attempt left no partial
    // segment and the header was not sent twice.
    EXPECT_EQ(e.out[20], 0xFF);
    EXPECT_EQ(e.out[21], 0xDB);
}

// Planes of a YUV 4:2:0 image and their records.
struct Planes420 {
    int width, height;  // even
    Plane y, cb, cr;
};

Planes420 make_planes(int width, int height, uint32_t seed) {
    Planes420 p{width, height, {}, {}, {}};
    const Bytes pic = make_picture(width, height, 3, seed);
    p.y.width = width, p.y.height = height;
    p.cb.width = p.cr.width = width / 2;
    p.cb.height = p.cr.height = height / 2;
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) p.y.samples.push_back(pic[(r * width + x) * 3]);
    for (int r = 0; r < height / 2; ++r)
        for (int x = 0; x < width / 2; ++x) {
            // Chroma is picked from the even columns and rows, not averaged. At width 102, Cb
            // sample (1, 1) comes from pixel (2, 2), byte (2 * 102 + 2) * 3 + 1 = 619.
            p.cb.samples.push_back(pic[(2 * r * width + 2 * x) * 3 + 1]);
            p.cr.samples.push_back(pic[(2 * r * width + 2 * x) * 3 + 2]);
        }
    return p;
}

Bytes records_of(const Planes420& p) {
    Bytes out;
    // Each pass adds one input unit, width * 3 bytes in the layout of record420; at width 102 that
    // is 306.
    for (int g = 0; g < p.height / 2; ++g) {
        out.insert(out.end(), p.y.row(2 * g), p.y.row(2 * g) + p.width);
        out.insert(out.end(), p.y.row(2 * g + 1), p.y.row(2 * g + 1) + p.width);
        out.insert(out.end(), p.cb.row(g), p.cb.row(g) + p.width / 2);
        out.insert(out.end(), p.cr.row(g), p.cr.row(g) + p.width / 2);
    }
    return out;
}

// A plane padded to whole MCUs the way the encoder pads it.
Plane padded(const Plane& p, int width, int height) {
    Plane out;
    out.width = width;
    out.height = height;
    for (int r = 0; r < height; ++r) {
        // Rows and columns past the plane fall back to its last ones, so the corner repeats the
        // bottom right sample.
        const uint8_t* row = p.row(r < p.height ? r : p.height - 1);
        for (int x = 0; x < width; ++x) out.samples.push_back(row[x < p.width ? x : p.width - 1]);
    }
    return out;
}

StageRun encode_records(const Bytes& records, int width, int height, uint32_t format, uint8_t quality,
                        uint32_t output_capacity = 0) {
    // width and height are the picture's own size. The records must already have the size rounded
    // up for the chroma sampling.
    StageOptions o;
    o.input_format = format;
    o.width = static_cast<uint16_t>(width);
    o.height = static_cast<uint16_t>(height);
    o.quality = quality;
    o.output_capacity = output_capacity;
    return run_stage(ime_jpeg_enc_stage_ops, 0, records, o);
}

TEST(EncoderStage, CoefficientsEqualThoseOfTheOracleForTheSamePlanes) {
    for (int quality : {1, 10, 70, 95, 100}) {
        SCOPED_TRACE(quality);
        const Planes420 p = make_planes(102, 52, 3);
        // The stage is told 101 x 51 but gets records of 102 x 52, the size that must then stand
        // in the file.
        const StageRun run = encode_records(records_of(p), 101, 51, IME_FMT_YUV420, static_cast<uint8_t>(quality));
        ASSERT_TRUE(run.complete) << run.last.step << "," << run.last.value;
        const Coefficients ours = read_coefficients(run.output);
        ASSERT_EQ(ours.components.size(), 3u);
        EXPECT_EQ(ours.width, 102);
        EXPECT_EQ(ours.height, 52);
        EXPECT_TRUE(ours.baseline);
        EXPECT_TRUE(ours.jfif);
        EXPECT_EQ(ours.jfif_major, 1);
        EXPECT_EQ(ours.jfif_minor, 1);
        // 102 x 52 rounds up to 7 x 4 MCUs of 16 samples, 112 x 64 for luma and half of that for
        // chroma.
        const std::vector<Plane> planes{padded(p.y, 112, 64), padded(p.cb, 56, 32), padded(p.cr, 56, 32)};
        const int h[3] = {2, 1, 1}, v[3] = {2, 1, 1};
        // The oracle quantises with the tables read back from our file, so a mismatch points to
        // the transform, rounding or padding and not to the tables.
        const Bytes theirs_file =
            encode_raw(planes, 102, 52, h, v, ours.quant[0].data(), ours.quant[1].data());
        const Coefficients theirs = read_coefficients(theirs_file);
        ASSERT_EQ(theirs.components.size(), 3u);
        for (int ci = 0; ci < 3; ++ci) {
            SCOPED_TRACE(ci);
            ASSERT_EQ(ours.components[ci].size(), theirs.components[ci].size());
            // Ends as the index of the first differing coefficient, or as the full size if none
            // differs. Index 130 would be reported as block 2, coefficient 2.
            size_t diff = 0;
            while (diff < ours.components[ci].size() && ours.components[ci][diff] == theirs.components[ci][diff]) ++diff;
            EXPECT_EQ(diff, ours.components[ci].size()) << "block " << diff / 64 << " coefficient " << diff % 64;
        }
        // warnings starts at -1 so that a decode that never sets it cannot pass for one without
        // warnings.
        int w = 0, hgt = 0, comps = 0, warnings = -1;
        const Bytes pixels = decode_pixels(run.output, 1, &w, &hgt, &comps, &warnings);
        EXPECT_FALSE(pixels.empty());
        EXPECT_EQ(warnings, 0);
    }
}

TEST(EncoderStage, UnitsAndSizes) {
    // in and out are the stage's unit sizes in bytes. For 4:2:0 at width 101, in is 102 * 3 = 306;
    // for 4:2:2 at width 33 it is 34 * 2 = 68. In these cases out is the larger of in and 700.
    struct Case {
        uint32_t format;
        int width, height;
        uint32_t in, out;
        int encoded_width, encoded_height;
    };
    const Case cases[] = {
        {IME_FMT_GREY, 10, 5, 10, 700, 10, 5},
        {IME_FMT_YUV420, 101, 51, 306, 700, 102, 52},
        {IME_FMT_YUV444, 300, 3, 900, 900, 300, 3},
        {IME_FMT_YUV422, 33, 5, 68, 700, 34, 5},  // one row a unit: the height stays odd
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        const int w = (k.format & (IME_FMT_YUV420 | IME_FMT_YUV422)) ? k.width + (k.width & 1) : k.width;
        const int h = k.format == IME_FMT_YUV420 ? k.height + (k.height & 1) : k.height;
        const int unit_rows = k.format == IME_FMT_YUV420 ? 2 : 1;
        // The input is a whole number of units: 4:2:0 at height 51 rounds to 52 rows, or 26 units
        // of 306 bytes.
        const Bytes input(static_cast<size_t>(k.in) * (h / unit_rows), 128);
        const StageRun run = encode_records(input, k.width, k.height, k.format, 70);
        ASSERT_TRUE(run.complete) << run.last.step << "," << run.last.value;
        EXPECT_EQ(run.units.in, k.in);
        EXPECT_EQ(run.units.out, k.out);
        const Coefficients c = read_coefficients(run.output);
        EXPECT_EQ(c.width, k.encoded_width);
        EXPECT_EQ(c.height, k.encoded_height);
        EXPECT_EQ(c.components.size(), k.format == IME_FMT_GREY ? 1u : 3u);
        (void)w;
    }
    // Other input formats are refused with reason 7.
    const StageRun rgb = encode_records(Bytes(300, 1), 10, 10, IME_FMT_RGB, 70);
    // 300 bytes are a full 10 x 10 RGB image, so it is the format that is refused and not the
    // amount of data.
    EXPECT_EQ(rgb.last.step, 0u);
    EXPECT_EQ(rgb.last.value, 7u);
}

TEST(EncoderStage, QualityZeroMeansEighty) {
    const Planes420 p = make_planes(32, 16, 5);
    const StageRun zero = encode_records(records_of(p), 32, 16, IME_FMT_YUV420, 0);
    const StageRun eighty = encode_records(records_of(p), 32, 16, IME_FMT_YUV420, 80);
    ASSERT_TRUE(zero.complete);
    // Quality shapes both the tables and the coefficients, so equal files mean that 0 selected the
    // same setting as 80.
    EXPECT_EQ(zero.output, eighty.output);
}

TEST(EncoderStage, AnyOutputRoomGivesTheSameFile) {
    const Planes420 small = make_planes(48, 24, 9);
    const StageRun whole = encode_records(records_of(small), 48, 24, IME_FMT_YUV420, 70, 1 << 16);
    ASSERT_TRUE(whole.complete);
    // Starts at 700, the output unit expected for small widths, and tries each size so that the
    // stage has to pause at many different points of the file.
    for (uint32_t room = 700; room <= 4096; ++room) {
        const StageRun run = encode_records(records_of(small), 48, 24, IME_FMT_YUV420, 70, room);
        ASSERT_TRUE(run.complete) << room << ": " << run.last.step;
        // Byte equality shows that no MCU was lost or coded twice around a pause. The assertion
        // stops at the first room that fails.
        ASSERT_EQ(run.output, whole.output) << room;
    }
    // The widest image whose rows always find room: 233 pixels.
    const Planes420 wide = make_planes(232, 40, 11);
    const StageRun wide_whole = encode_records(records_of(wide), 232, 40, IME_FMT_YUV420, 70, 1 << 16);
    ASSERT_TRUE(wide_whole.complete);
    // A step of 37 keeps the larger image to 92 runs while still shifting where the output fills
    // up.
    for (uint32_t room = 700; room <= 4096; room += 37) {
        const StageRun run = encode_records(records_of(wide), 232, 40, IME_FMT_YUV420, 70, room);
        ASSERT_TRUE(run.complete) << room << ": " << run.last.step;
        ASSERT_EQ(run.output, wide_whole.output) << room;
    }
}

}  // namespace
}  // namespace jpeg_test
