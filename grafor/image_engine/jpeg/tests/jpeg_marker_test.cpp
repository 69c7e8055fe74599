// The decoder's header side and its modules on hand-made and libjpeg-turbo
// files: the marker reader's segments and their faults, the frame and scan
// limits, Huffman tables, restarts, the inverse transforms and the output
// size by scale.
#include <gtest/gtest.h>

#include <cstring>

#include "ime_jpeg.h"
#include "jpeg_decompress.h"
#include "jpeg_oracle.h"

namespace jpeg_test {
namespace {

// A decompression object reading from a stream of its own.
struct Reader {
    JPEG_CODEC* holder = nullptr;
    IME_STREAM* in = nullptr;

    // The codec has to exist and be prepared before d() can be used, and the stream before it is
    // attached as the decoder's input. The tests add bytes to the stream afterwards, as they need
    // them.
    Reader() {
        ime_jpeg_codec_new(&holder, nullptr);
        ime_jpeg_decoder_prepare(holder);
        ime_stream_new(&in, 1 << 18, 1 << 18, IME_FMT_ENCODED);
        d()->input_stream = in;
    }
    ~Reader() {
        // The codec goes first, while the input stream it points to still exists.
        ime_jpeg_codec_free(&holder);
        ime_stream_free(in);
    }
    JPEG_DECOMPRESS* d() const { return holder->decompress; }
    void add(const Bytes& b) { ime_stream_write(in, b.data(), static_cast<uint32_t>(b.size())); }
    // One header step as the stage runs it.
    int read() {
        // A suspended call leaves its status behind, so it is cleared before the next step. The
        // source keeps its own byte count, which is refreshed here because add() only writes to
        // the stream. The result is 0 once the header is complete.
        d()->status = 0;
        d()->source->available = ime_stream_available(in);
        return jpeg_dec_header_read(d(), 1);
    }
    // Header, then the decoder's start with a YUV output format.
    uint32_t start() {
        // A header that is faulty or still incomplete ends the start early, with the status read()
        // left.
        if (read() != 0) return d()->status;
        IME_STREAM* out = nullptr;
        ime_stream_new(&out, 0, 0, IME_FMT_YUV420);
        d()->output_stream = out;
        d()->output_colour_space = d()->component_count == 3 ? 2 : 1;
        d()->status = 0;
        jpeg_dec_start(d());
        ime_stream_free(out);
        // The output stream lives only for this call, so the pointer is cleared once the stream is
        // freed. A test may inspect the decoder's geometry after start(), but has no output to
        // decode into.
        d()->output_stream = nullptr;
        return d()->status;
    }
};

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kSoi = {0xFF, 0xD8};

// A segment: marker, length, payload.
Bytes segment(uint8_t code, const Bytes& payload) {
    // The length field counts its own two bytes but not the marker: a payload of 9 bytes is
    // written as 00 0B.
    const size_t n = payload.size() + 2;
    return Bytes{0xFF, code, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)} + payload;
}

Bytes colour_file(int width, int height, int yh, int yv, int restart = 0, const std::string& comment = "") {
    EncodeOptions o;
    o.h[0] = yh;
    o.v[0] = yv;
    o.restart_interval = restart;
    o.comment = comment;
    return encode(make_picture(width, height, 3, 1), width, height, o);
}

// Offset of the first segment with this code in a file.
size_t find_segment(const Bytes& f, uint8_t code) {
    // Begins after the SOI and steps over each segment by its marker's two bytes plus its length.
    // This holds only up to the entropy-coded data, which has no lengths, so look for codes that
    // precede it. A result of 0 means not found, since offset 0 is the SOI.
    for (size_t i = 2; i + 4 <= f.size();) {
        if (f[i + 1] == code) return i;
        i += 2 + (static_cast<size_t>(f[i + 2]) << 8 | f[i + 3]);
    }
    return 0;
}

TEST(MarkerReader, TheFirstBytesOneAtATime) {
    Reader r;
    const Bytes bytes = {0xFF, 0xD8, 0xFF, 0xE0};
    for (int i = 0; i < 4; ++i) {
        r.add({bytes[i]});
        EXPECT_EQ(r.read(), static_cast<int>(JPEG_STATUS_SUSPENDED)) << i;
    }
    EXPECT_EQ(r.d()->pending_marker, 0xE0);
    EXPECT_EQ(r.d()->status, JPEG_STATUS_SUSPENDED);
    r.add({0x00});
    EXPECT_EQ(r.read(), static_cast<int>(JPEG_STATUS_SUSPENDED));
    // A segment length takes two bytes. With just the first one there, the reader suspends again
    // and must keep the marker, or the next call would take the length for a new marker.
    EXPECT_EQ(r.d()->pending_marker, 0xE0);
}

TEST(MarkerReader, SegmentFaults) {
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t status;
    };
    // Two counts of 150 with 300 symbols behind them. The segment length agrees with the counts,
    // so the sum itself is the fault: a Huffman table holds at most 256 symbols.
    Bytes dht300 = {0x00};
    for (int l = 0; l < 16; ++l) dht300.push_back(l < 2 ? 150 : 0);
    dht300.resize(dht300.size() + 300, 0);
    // The high four bits give the precision, here 8 bits, and the low four the table index, 4,
    // where 0 to 3 are allowed. All 64 values are present, so only the index is wrong.
    Bytes dqt4 = {0x04};
    dqt4.resize(65, 1);
    const Case cases[] = {
        {"not a JPEG", {0x89, 0x50}, JPEG_STATUS_BAD_DATA},
        {"second SOI after fill bytes", kSoi + Bytes{0xFF, 0xFF, 0xFF, 0xD8}, JPEG_STATUS_BAD_DATA},
        {"DHT counts summing to 300", kSoi + segment(0xC4, dht300), JPEG_STATUS_BAD_DATA},
        {"DHT table index 4", kSoi + segment(0xC4, Bytes{0x04, 1} + Bytes(15, 0) + Bytes{0}), JPEG_STATUS_BAD_DATA},
        {"DQT Tq 4", kSoi + segment(0xDB, dqt4), JPEG_STATUS_BAD_DATA},
        {"DRI of length 5", kSoi + Bytes{0xFF, 0xDD, 0x00, 0x05, 0x00, 0x01, 0x00}, JPEG_STATUS_BAD_DATA},
        {"Adobe transform 0", kSoi + segment(0xEE, Bytes{'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0}),
         JPEG_STATUS_BAD_DATA},
        {"SOS before SOF", kSoi + segment(0xDA, Bytes{1, 1, 0, 0, 63, 0}), JPEG_STATUS_BAD_DATA},
        {"lossless frame", kSoi + segment(0xC3, Bytes{8, 0, 8, 0, 8, 1, 1, 0x11, 0}), JPEG_STATUS_BAD_DATA},
        {"unknown marker", kSoi + Bytes{0xFF, 0x02}, JPEG_STATUS_BAD_DATA},
        {"zero width", kSoi + segment(0xC0, Bytes{8, 0, 8, 0, 0, 1, 1, 0x11, 0}), JPEG_STATUS_BAD_DATA},
        {"frame length not 3 a component", kSoi + segment(0xC0, Bytes{8, 0, 8, 0, 8, 2, 1, 0x11, 0}),
         JPEG_STATUS_BAD_DATA},
        {"tables only, then EOI", kSoi + segment(0xFE, Bytes{'x'}) + Bytes{0xFF, 0xD9}, JPEG_STATUS_BAD_DATA},
        // Lengths below 2 are bad data, not a count of about 4 GB.
        {"DHT of length 1", kSoi + Bytes{0xFF, 0xC4, 0x00, 0x01}, JPEG_STATUS_BAD_DATA},
        {"DQT of length 0", kSoi + Bytes{0xFF, 0xDB, 0x00, 0x00}, JPEG_STATUS_BAD_DATA},
        {"APP0 of length 1", kSoi + Bytes{0xFF, 0xE0, 0x00, 0x01}, JPEG_STATUS_BAD_DATA},
        {"APP5 of length 0", kSoi + Bytes{0xFF, 0xE5, 0x00, 0x00}, JPEG_STATUS_BAD_DATA},
        {"COM of length 1", kSoi + Bytes{0xFF, 0xFE, 0x00, 0x01}, JPEG_STATUS_BAD_DATA},
        {"DNL of length 0", kSoi + Bytes{0xFF, 0xDC, 0x00, 0x00}, JPEG_STATUS_BAD_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case, so that neither tables nor a pending marker left by one
        // fault can affect the next.
        Reader r;
        r.add(c.bytes);
        r.read();
        EXPECT_EQ(r.d()->status, c.status);
    }
}

TEST(MarkerReader, SegmentsThatAreRead) {
    // FF 00 between segments is discarded; a 16-bit table keeps its values;
    // Adobe transform 1 is accepted; a DRI sets the restart interval.
    Bytes dqt16 = {0x10, 0x01, 0x00};
    // One byte for precision and index, then 64 values of two bytes: 1 + 128 = 129. The first
    // value, 01 00, is 256, which would be lost if the table were kept in bytes.
    dqt16.resize(129, 0);
    Reader r;
    r.add(kSoi + Bytes{0xFF, 0x00} + segment(0xDB, dqt16) +
          segment(0xEE, Bytes{'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1}) +
          Bytes{0xFF, 0xDD, 0x00, 0x04, 0x00, 0x02} + segment(0xFE, Bytes(3000, 'c')));
    // No SOS follows, so the reader ends suspended, not at 0. The empty stream checked at the end
    // shows that the 3000-byte comment was consumed as well.
    EXPECT_EQ(r.read(), static_cast<int>(JPEG_STATUS_SUSPENDED));
    ASSERT_NE(r.d()->quant_tables[0], nullptr);
    EXPECT_EQ(r.d()->quant_tables[0]->values[0], 256);
    EXPECT_EQ(r.d()->saw_adobe, 1u);
    EXPECT_EQ(r.d()->adobe_transform, 1);
    EXPECT_EQ(r.d()->restart_interval, 2);
    EXPECT_EQ(ime_stream_available(r.in), 0u);
}

TEST(MarkerReader, ACommentSplitBetweenItsLengthBytes) {
    const Bytes file = colour_file(16, 16, 2, 2, 0, "a comment of some length");
    const size_t com = find_segment(file, 0xFE);
    ASSERT_GT(com, 0u);
    Reader r;
    // Marker and first length byte only. The next piece brings the second length byte and five
    // bytes of the text, so the reader is stopped once inside the length and once inside the
    // skipped payload.
    r.add(Bytes(file.begin(), file.begin() + static_cast<long>(com + 3)));
    EXPECT_EQ(r.read(), static_cast<int>(JPEG_STATUS_SUSPENDED));
    EXPECT_EQ(r.d()->pending_marker, 0xFE);
    r.add(Bytes(file.begin() + static_cast<long>(com + 3), file.begin() + static_cast<long>(com + 9)));
    EXPECT_EQ(r.read(), static_cast<int>(JPEG_STATUS_SUSPENDED));
    r.add(Bytes(file.begin() + static_cast<long>(com + 9), file.end()));
    EXPECT_EQ(r.read(), 0);
    EXPECT_EQ(r.d()->image_width, 16);
}

TEST(MarkerReader, RestartMarkersInSequence) {
    Reader r;
    r.d()->marker_reader->next_restart = 2;
    // The stray 0x12 ahead of the marker has to be passed over. RST2 is the one expected, so the
    // call succeeds and the expected number moves on to 3.
    r.add({0x12, 0xFF, 0xD2});
    // jpeg_read_restart is called directly here, without read(), so the source's byte count has to
    // be refreshed by hand.
    r.d()->source->available = ime_stream_available(r.in);
    EXPECT_EQ(jpeg_read_restart(r.d()), 1);
    EXPECT_EQ(r.d()->marker_reader->next_restart, 3);
    // RST4 arrives where RST3 is due, which is reported as a failure and not resynchronised.
    r.add({0xFF, 0xD3 + 1});
    r.d()->source->available = ime_stream_available(r.in);
    EXPECT_EQ(jpeg_read_restart(r.d()), 0);
    EXPECT_EQ(r.d()->status, JPEG_STATUS_BAD_STATE);
}

TEST(InputControl, FrameLimits) {
    struct Case {
        const char* name;
        uint16_t width;
        uint8_t y_sampling;
        int components;
        uint32_t status;
    };
    const Case cases[] = {
        {"65,500 wide passes", 65500, 0x22, 3, 0},
        {"65,501 wide fails", 65501, 0x22, 3, JPEG_STATUS_BAD_DATA},
        {"sampling factor 5", 64, 0x52, 3, JPEG_STATUS_BAD_DATA},
        {"sampling factor 0", 64, 0x20, 3, JPEG_STATUS_BAD_DATA},
        {"four components", 64, 0x11, 4, JPEG_STATUS_BAD_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Precision 8, height 16, then the width with its high byte first: 65,500 is FF DC and
        // 65,501 is FF DD. In a sampling byte the high four bits are horizontal and the low four
        // vertical, so 0x52 is 5 by 2.
        Bytes sof = {8, 0, 16, static_cast<uint8_t>(c.width >> 8), static_cast<uint8_t>(c.width),
                     static_cast<uint8_t>(c.components)};
        Bytes sos = {static_cast<uint8_t>(c.components)};
        for (int i = 0; i < c.components; ++i) {
            sof.insert(sof.end(), {static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i ? 0x11 : c.y_sampling), 0});
            sos.insert(sos.end(), {static_cast<uint8_t>(i + 1), 0});
        }
        sos.insert(sos.end(), {0, 63, 0});
        Reader r;
        // No quantisation or Huffman tables are sent: the limits are checked while the header is
        // read, before tables are needed.
        r.add(kSoi + segment(0xC0, sof) + segment(0xDA, sos));
        r.read();
        EXPECT_EQ(r.d()->status, c.status);
    }
}

TEST(InputControl, GeometryOfA17By9Image) {
    Reader r;
    r.add(colour_file(17, 9, 2, 2));
    ASSERT_EQ(r.start(), 0u);
    const JPEG_DECOMPRESS* d = r.d();
    EXPECT_EQ(d->max_h_factor, 2);
    EXPECT_EQ(d->max_v_factor, 2);
    // With 2 x 2 luma an MCU covers 16 x 16 pixels. Luma needs 17 / 8 rounded up, 3 blocks, by 9 /
    // 8 rounded up, 2. Chroma has half the resolution, so 17 / 16 gives 2 and 9 / 16 gives 1.
    EXPECT_EQ(d->components[0].width_in_blocks, 3);
    EXPECT_EQ(d->components[0].height_in_blocks, 2);
    EXPECT_EQ(d->components[1].width_in_blocks, 2);
    EXPECT_EQ(d->components[1].height_in_blocks, 1);
    EXPECT_EQ(d->mcus_per_row, 2);
    EXPECT_EQ(d->mcu_rows_in_scan, 1);
    EXPECT_EQ(d->blocks_in_mcu, 6);
    // Counted in blocks: luma has 3 blocks across and 2 in an MCU, which leaves 1 in the last
    // column.
    EXPECT_EQ(d->components[0].last_col_width, 1);
}

TEST(InputControl, BlocksAnMcu) {
    struct Case {
        uint8_t y_sampling;
        uint32_t status;
    };
    // An MCU may hold 10 blocks. 0x42 makes 4 x 2 luma blocks plus two chroma blocks, exactly 10;
    // 0x43 makes 12 + 2 = 14 and is refused.
    for (const Case& c : {Case{0x42, 0}, Case{0x11, 0}, Case{0x43, JPEG_STATUS_BAD_DATA}}) {
        SCOPED_TRACE(c.y_sampling);
        Bytes file = colour_file(64, 48, 2, 2);
        // From the SOF marker: marker 2, length 2, precision 1, height 2, width 2 and component
        // count 1 put the first component's id at offset 10 and its sampling byte at 11.
        file[find_segment(file, 0xC0) + 11] = c.y_sampling;
        Reader r;
        r.add(file);
        EXPECT_EQ(r.start(), c.status);
    }
    // A grey image: one block an MCU, last row height 1.
    EncodeOptions o;
    o.components = 1;
    Reader g;
    g.add(encode(make_picture(16, 16, 1, 2), 16, 16, o));
    ASSERT_EQ(g.start(), 0u);
    EXPECT_EQ(g.d()->blocks_in_mcu, 1);
    EXPECT_EQ(g.d()->components[0].last_row_height, 1);
}

TEST(InputControl, ProgressiveAndArithmeticFramesAreReadButNotDecoded) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        EncodeOptions o;
        o.progressive = kind == 0;
        o.arithmetic = kind == 1;
        Reader r;
        r.add(encode(make_picture(32, 32, 3, 3), 32, 32, o));
        EXPECT_EQ(r.read(), 0);
        EXPECT_EQ(r.d()->image_width, 32);
        // The refusal belongs to the start; the header read above must still succeed and give the
        // image size.
        EXPECT_EQ(r.start(), JPEG_STATUS_BAD_DATA);
    }
}

TEST(HuffmanDecoder, ThreeCodesOfLengthOneAreNoPrefixCode) {
    Bytes file = colour_file(16, 16, 2, 2);
    const size_t dht = find_segment(file, 0xC4);
    ASSERT_GT(dht, 0u);
    // The first table's counts of lengths 1 to 3 become 3, 0 and the rest,
    // keeping the number of symbols.
    uint8_t* counts = &file[dht + 5];
    const int first_three = counts[0] + counts[1] + counts[2];
    // Keeps the third count from going negative. Counts of 0, 1, 5 would become 3, 0, 3.
    ASSERT_GE(first_three, 3);
    counts[0] = 3;
    counts[1] = 0;
    counts[2] = static_cast<uint8_t>(first_three - 3);
    Reader r;
    r.add(file);
    EXPECT_EQ(r.start(), JPEG_STATUS_BAD_DATA);
}

TEST(InverseTransform, DcOnlyBlocksAndTheRangeLimit) {
    JPEG_DECOMPRESS d{};
    // The decompression object stands alone here, without a codec, so its memory manager is set up
    // first and destroyed by hand at the end.
    jpeg_mem_init(&d);
    jpeg_dec_range_limit_build(&d);
    ASSERT_EQ(d.status, 0u);
    JPEG_COMPONENT c{};
    int16_t multipliers[64];
    for (int i = 0; i < 64; ++i) multipliers[i] = static_cast<int16_t>(4 * 16);  // q = 16 scaled
    c.multipliers = multipliers;
    uint8_t samples[8][8];
    JSAMPROW rows[8];
    for (int r = 0; r < 8; ++r) rows[r] = samples[r];
    int16_t block[64] = {};
    block[0] = 5;
    jpeg_inverse_transform_8(&d, &c, block, rows, 0);
    for (auto& row : samples)
        for (uint8_t s : row) EXPECT_EQ(s, samples[0][0]);
    // A block with only a DC coefficient is flat. The multiplier carries a factor of 4, so 5 x 64
    // = 320, shifted right by 5, is 10 and the samples are 138. Unscaled it is the same: 5 x 16 /
    // 8 = 10.
    EXPECT_EQ(samples[0][0], 128 + ((5 * 64) >> 5));
    // The 1 x 1 transform: (c0 x q0 + 4) >> 3, then the range limit.
    struct Case {
        int16_t dc;
        uint8_t sample;
    };
    multipliers[0] = 8;
    // With a multiplier of 8 the result equals the DC value, to which the range limit adds 128:
    // -100 gives 28, 200 is held at 255 and -200 at 0. But 600 gives 0, as if wrapped at ten bits
    // to -424, so the limit is no plain clamp for values that far out.
    for (const Case& k : {Case{0, 128}, Case{200, 255}, Case{-200, 0}, Case{600, 0}, Case{-100, 28}, Case{127, 255}}) {
        SCOPED_TRACE(k.dc);
        block[0] = k.dc;
        // The last argument is the output column, so the sample is read from column 3.
        jpeg_inverse_transform_1(&d, &c, block, rows, 3);
        EXPECT_EQ(samples[0][3], k.sample);
    }
    jpeg_mem_destroy(&d);
}

TEST(OutputSize, ByScale) {
    Reader r;
    r.add(colour_file(100, 75, 2, 2));
    ASSERT_EQ(r.read(), 0);
    struct Case {
        uint16_t denom, width, height;
        int16_t min_size, chroma_size;
    };
    // Sizes round up: 75 / 2 gives 38 and 100 / 8 gives 13. Luma blocks shrink to 8 / denom.
    // Chroma, stored at half size, uses a transform twice as large, up to 8, so from 1/2 down it
    // comes out at the output size without upsampling.
    for (const Case& c : {Case{1, 100, 75, 8, 8}, Case{2, 50, 38, 4, 8}, Case{4, 25, 19, 2, 4}, Case{8, 13, 10, 1, 2}}) {
        SCOPED_TRACE(c.denom);
        // One reader serves all four scales, so the call has to work out its sizes from the image
        // and the scale, not from the sizes left by the previous case.
        r.d()->scale_num = 1;
        r.d()->scale_denom = c.denom;
        jpeg_dec_output_size(r.d());
        EXPECT_EQ(r.d()->output_width, c.width);
        EXPECT_EQ(r.d()->output_height, c.height);
        EXPECT_EQ(r.d()->min_scaled_size, c.min_size);
        EXPECT_EQ(r.d()->components[1].scaled_size, c.chroma_size);
    }
}

}  // namespace
}  // namespace jpeg_test
