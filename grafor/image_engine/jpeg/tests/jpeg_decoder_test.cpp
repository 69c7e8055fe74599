// The decoder stage against libjpeg-turbo: files written by it at test time,
// decoded through the stage contract at every scale, equal its raw planes
// taken as the record layouts take them.
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg_decompress.h"
#include "jpeg_oracle.h"
#include "jpeg_stage_driver.h"

namespace jpeg_test {
namespace {

enum class Layout { A, B, C, D, E, Grey };

// The order of the tests decides. Chroma with a vertical factor of 2 is looked at first, so luma 2
// x 2 with such chroma is E and not A. A single plane returns early because raw.v[1] would
// describe no plane.
Layout layout_of(const RawImage& raw) {
    if (raw.planes.size() == 1) return Layout::Grey;
    const int yh = raw.h[0], yv = raw.v[0];
    if (raw.v[1] == 2) return Layout::E;
    if (yh == 2 && yv == 2) return Layout::A;
    if (yh == 2) return Layout::C;
    if (yv == 2) return Layout::D;
    return Layout::B;
}

// The records the decoder writes, built from libjpeg-turbo's planes, with a
// mark on each byte that shows an image row. A row that fills a two-row
// record past the last row of its component is buffer padding: unmarked.
struct Records {
    // Runs parallel to shown: the two grow together, and entry n of one belongs to entry n of the
    // other.
    Bytes bytes;
    std::vector<bool> shown;
};

// Builds the reference output row by row in the order of the layout's records. The width passed in
// is already even for the layouts with halved chroma, so two halves make up one full row.
Records expected_records(const RawImage& raw, int width, int height, int denom) {
    Records out;
    const Layout layout = layout_of(raw);
    const int w = width;
    const int half = w / 2;
    const Plane& y = raw.planes[0];
    auto full = [&](const Plane& p, int row) {
        out.bytes.insert(out.bytes.end(), p.row(row), p.row(row) + w);
        out.shown.insert(out.shown.end(), w, row < p.image_rows);
    };
    auto half_row = [&](const Plane& p, int row, int n, bool every_second) {
        const uint8_t* r = p.row(row);
        // With every_second the samples in columns 0, 2, 4 and so on are taken, without averaging.
        for (int i = 0; i < n; ++i) out.bytes.push_back(every_second ? r[2 * i] : r[i]);
        out.shown.insert(out.shown.end(), n, row < p.image_rows);
    };
    switch (layout) {
    case Layout::A:
        // One record covers two rows: W + W of luma and W/2 + W/2 of chroma, 3W in all. A height
        // of 51 gives 26 records, and the second luma row of the last one is row 51, past the
        // image.
        for (int g = 0; 2 * g < height; ++g) {
            full(y, 2 * g);
            full(y, 2 * g + 1);
            // At reduced scales the chroma planes are read at luma resolution, so every second row
            // and column is taken. At full scale they are already half-size and are used as they
            // are.
            const bool reduced = denom > 1;
            half_row(raw.planes[1], reduced ? 2 * g : g, half, reduced);
            half_row(raw.planes[2], reduced ? 2 * g : g, half, reduced);
        }
        break;
    case Layout::B:
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < 3; ++c) full(raw.planes[c], r);
        break;
    case Layout::C:
        // One record per row: W of luma and two halves of chroma, 2W together.
        for (int r = 0; r < height; ++r) {
            full(y, r);
            half_row(raw.planes[1], r, half, false);
            half_row(raw.planes[2], r, half, false);
        }
        break;
    case Layout::D:
        // Two luma rows share one chroma row, so that row is written twice, once in each of the
        // two records.
        for (int g = 0; 2 * g < height; ++g)
            for (int k = 0; k < 2; ++k) {
                full(y, 2 * g + k);
                half_row(raw.planes[1], g, half, true);
                half_row(raw.planes[2], g, half, true);
            }
        break;
    case Layout::E:
        // Chroma has a row of its own for each luma row here. Rows still go out in pairs, so an
        // odd height adds an unmarked one.
        for (int g = 0; 2 * g < height; ++g)
            for (int k = 0; k < 2; ++k) {
                full(y, 2 * g + k);
                half_row(raw.planes[1], 2 * g + k, half, false);
                half_row(raw.planes[2], 2 * g + k, half, false);
            }
        break;
    case Layout::Grey:
        for (int r = 0; r < height; ++r) full(y, r);
        break;
    }
    return out;
}

// A start marker and a complete frame header with code 0xC3: length 11, precision 8, 8 x 8 pixels,
// one component. The fields are well formed, so the refusal rests on the code alone.
Bytes kSoiLossless() {
    return Bytes{0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 8, 0, 8, 0, 8, 1, 1, 0x11, 0};
}

// The stage takes 0 for full size; the other denominators pass through unchanged.
uint32_t reduction_of(int denom) { return denom == 1 ? 0 : static_cast<uint32_t>(denom); }

struct CorpusCase {
    const char* name;
    int width, height, components;
    int h[3], v[3];
    int quality;
    int restart;
};

// Most sizes are odd, so the right and bottom edges cut through blocks and the chroma width has to
// be rounded. The list also covers both chroma heights, restart intervals and a single pixel.
const CorpusCase kCorpus[] = {
    {"444_q90", 101, 51, 3, {1, 1, 1}, {1, 1, 1}, 90, 0},
    {"422_q50", 101, 51, 3, {2, 1, 1}, {1, 1, 1}, 50, 0},
    {"420_q75", 101, 51, 3, {2, 1, 1}, {2, 1, 1}, 75, 0},
    {"440_q30", 101, 51, 3, {1, 1, 1}, {2, 1, 1}, 30, 0},
    {"420_chroma12_q60", 101, 51, 3, {2, 1, 1}, {2, 2, 2}, 60, 0},
    {"grey_q95", 101, 51, 1, {1}, {1}, 95, 0},
    {"420_q10_restart", 101, 51, 3, {2, 1, 1}, {2, 1, 1}, 10, 3},
    {"one_pixel", 1, 1, 3, {2, 1, 1}, {2, 1, 1}, 75, 0},
    {"17x9_420_restart2", 17, 9, 3, {2, 1, 1}, {2, 1, 1}, 80, 2},
    {"640x480_420", 640, 480, 3, {2, 1, 1}, {2, 1, 1}, 75, 0},
};

class DecoderCorpus : public ::testing::TestWithParam<CorpusCase> {};

// Decodes one encoded file through the stage and through the oracle at the four scales, and
// compares size, format, units and record bytes.
TEST_P(DecoderCorpus, RecordsEqualTheOraclesPlanesAtEveryScale) {
    const CorpusCase& c = GetParam();
    EncodeOptions o;
    o.quality = c.quality;
    o.components = c.components;
    for (int i = 0; i < 3; ++i) o.h[i] = c.h[i], o.v[i] = c.v[i];
    o.restart_interval = c.restart;
    const Bytes file = encode(make_picture(c.width, c.height, c.components, 7), c.width, c.height, o);
    ASSERT_FALSE(file.empty());
    for (int denom : {1, 2, 4, 8}) {
        SCOPED_TRACE(denom);
        StageOptions so;
        // Small pieces make the larger files arrive over many calls, so suspension is exercised
        // here as well.
        so.chunk = 1024;
        so.reduction = reduction_of(denom);
        const StageRun run = run_stage(ime_jpeg_dec_stage_ops, 1, file, so);
        ASSERT_TRUE(run.complete) << run.last.step << "," << run.last.value;
        const RawImage raw = decode_raw(file, denom);
        ASSERT_FALSE(raw.planes.empty());
        int width = raw.output_width;
        const Layout layout = layout_of(raw);
        // Halved chroma needs an even width: 101 becomes 102, and at 1/8 the 13 columns become 14.
        // B and Grey keep the odd width.
        if (layout != Layout::B && layout != Layout::Grey) width += width & 1;
        EXPECT_EQ(run.global.height, raw.output_height);
        // Indexed by the Layout value, so the entries must stay in the order of the enum. C, D and
        // E share one format.
        const uint32_t formats[] = {IME_FMT_YUV420, IME_FMT_YUV444, IME_FMT_YUV422,
                                    IME_FMT_YUV422, IME_FMT_YUV422, IME_FMT_GREY};
        EXPECT_EQ(run.format, formats[static_cast<int>(layout)]);
        EXPECT_EQ(run.units.in, static_cast<uint32_t>(width));
        EXPECT_EQ(run.units.out, 4u * width);
        const Records expected = expected_records(raw, width, raw.output_height, denom);
        // Has to stop the test on a mismatch, as the loop below indexes both buffers with one
        // counter.
        ASSERT_EQ(run.output.size(), expected.bytes.size());
        size_t first = 0;
        // Bytes of padding rows may differ and are passed over. Reporting one offset is more
        // useful than printing two whole buffers.
        while (first < expected.bytes.size() && (run.output[first] == expected.bytes[first] || !expected.shown[first]))
            ++first;
        EXPECT_EQ(first, expected.bytes.size()) << "first difference at byte " << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, DecoderCorpus, ::testing::ValuesIn(kCorpus),
                         [](const auto& info) { return std::string(info.param.name); });

// Adds a comment, an APP3 segment of 5,000 bytes and, for colour, an Adobe segment, so that the
// skipping and header routines of the marker reader run too.
Bytes file_with(int width, int height, int components, int yh, int yv, int restart = 0) {
    EncodeOptions o;
    o.components = components;
    o.h[0] = yh;
    o.v[0] = yv;
    o.restart_interval = restart;
    o.comment = "made for the decoder's tests";
    o.app_segment = 3;
    o.app_length = 5000;
    o.adobe = components == 3;
    return encode(make_picture(width, height, components, 4), width, height, o);
}

// A chunk of 1 puts a break at each byte boundary, and so inside lengths, headers, tables and
// coded data. The output must equal that of a run given the whole file at once.
TEST(DecoderStage, AnySplitOfTheInputGivesTheSameRecords) {
    const Bytes file = file_with(61, 37, 3, 2, 2, 2);
    StageOptions whole;
    whole.chunk = file.size();
    const StageRun reference = run_stage(ime_jpeg_dec_stage_ops, 1, file, whole);
    ASSERT_TRUE(reference.complete);
    for (size_t chunk : {1, 2, 7, 100, 1024, 2048}) {
        SCOPED_TRACE(chunk);
        StageOptions o;
        o.chunk = chunk;
        const StageRun run = run_stage(ime_jpeg_dec_stage_ops, 1, file, o);
        ASSERT_TRUE(run.complete) << run.last.step << "," << run.last.value;
        EXPECT_EQ(run.output, reference.output);
    }
}

TEST(DecoderStage, RowRoomOfOneRecordAndOfTwo) {
    // 4:2:0 records are 3W: a stream of 3W takes one record a call.
    const Bytes file420 = file_with(16, 16, 3, 2, 2);
    StageOptions o;
    const StageRun roomy = run_stage(ime_jpeg_dec_stage_ops, 1, file420, o);
    ASSERT_TRUE(roomy.complete);
    // 16 rows in pairs make 8 records, each 3 * 16 = 48 bytes.
    EXPECT_EQ(roomy.output.size(), 8u * 48u);  // 8 records of 48 bytes
    // Room for exactly one record. The run must still finish, with the same bytes.
    o.output_capacity = 48;
    const StageRun tight = run_stage(ime_jpeg_dec_stage_ops, 1, file420, o);
    ASSERT_TRUE(tight.complete);
    EXPECT_EQ(tight.output, roomy.output);
    // Y 1 x 2 writes two records of 2W a call: 3W of room is not enough.
    const Bytes file440 = file_with(16, 16, 3, 1, 2);
    // Two records of 2 * 16 bytes need 64, and 48 is too little. The stage must stop without
    // writing part of the pair.
    o.output_capacity = 3 * 16;
    const StageRun short_room = run_stage(ime_jpeg_dec_stage_ops, 1, file440, o);
    EXPECT_FALSE(short_room.complete);
    EXPECT_EQ(short_room.last.step, 10u);
    EXPECT_TRUE(short_room.output.empty());
    o.output_capacity = 4 * 16;
    const StageRun room = run_stage(ime_jpeg_dec_stage_ops, 1, file440, o);
    EXPECT_TRUE(room.complete);
    EXPECT_EQ(room.format, IME_FMT_YUV422);
}

TEST(DecoderStage, ReducedSizeIsReportedBeforeDecoding) {
    EncodeOptions eo;
    eo.quality = 20;
    const Bytes big = encode(make_picture(1600, 1200, 3, 5), 1600, 1200, eo);
    StageOptions o;
    // 1600 / 8 = 200 and 1200 / 8 = 150. No rounding to an even width is needed, so the unit width
    // is 200 too.
    o.reduction = 8;
    const StageRun run = run_stage(ime_jpeg_dec_stage_ops, 1, big, o);
    ASSERT_TRUE(run.complete);
    EXPECT_EQ(run.global.width, 200);
    EXPECT_EQ(run.global.height, 150);
    EXPECT_EQ(run.global.out_width, 200);
    EXPECT_EQ(run.units.in, 200u);
}

TEST(DecoderStage, TheMemoryBudgetBoundsTheRowWidth) {
    // One MCU row of three full-resolution components, 3,000 samples wide,
    // needs 72,000 bytes: more than a codec object's 64 KiB. At 1/2 it fits.
    EncodeOptions o;
    // Luma at 1 x 1 leaves the three components at equal size, which gives the largest row buffer
    // for this width.
    o.h[0] = o.v[0] = 1;
    o.quality = 10;
    const Bytes file = encode(make_picture(3000, 16, 3, 9), 3000, 16, o);
    const StageRun full = run_stage(ime_jpeg_dec_stage_ops, 1, file, StageOptions{});
    EXPECT_EQ(full.last.step, 0u);
    EXPECT_EQ(full.last.value, 1u);
    StageOptions half;
    // At half size the same row has 1500 * 4 * 3 = 18,000 samples, well inside the budget.
    half.reduction = 2;
    EXPECT_TRUE(run_stage(ime_jpeg_dec_stage_ops, 1, file, half).complete);
}

// Progressive and arithmetic frames have headers that the marker reader accepts, so detection
// reports their size although decoding refuses them. The value tells that refusal (7) from one
// caused by the sampling (3).
TEST(DecoderStage, RefusedFramesAndTheirReasons) {
    struct Case {
        const char* name;
        EncodeOptions options;
        uint32_t reason;
    };
    EncodeOptions progressive, arithmetic, cmyk_like;
    progressive.progressive = true;
    arithmetic.arithmetic = true;
    for (const auto& [name, options] : {std::pair{"progressive", progressive}, std::pair{"arithmetic", arithmetic}}) {
        SCOPED_TRACE(name);
        const Bytes file = encode(make_picture(40, 30, 3, 6), 40, 30, options);
        StageOptions o;
        const StageRun run = run_stage(ime_jpeg_dec_stage_ops, 1, file, o);
        EXPECT_EQ(run.last.step, 0u);
        EXPECT_EQ(run.last.value, 7u);
        // Detection reads its header and reports its size.
        void* state = nullptr;
        // The whole file goes in as one chunk, so the parser should answer on its first call.
        const IME_CHUNK chunk{static_cast<uint32_t>(file.size()), file.data()};
        const IME_RESULT r = ime_jpeg_header_parse(&chunk, IME_DETECT_SIZE, &state);
        ASSERT_EQ(r.step, 129u);
        auto* info = reinterpret_cast<IME_IMAGE_INFO*>(r.value);
        EXPECT_EQ(info->width, 40);
        EXPECT_EQ(info->height, 30);
        // The result belongs to the caller. The parser has dropped its own state by then, which
        // the next check confirms.
        ime_free(info);
        EXPECT_EQ(state, nullptr);
    }
    // Sampling outside the record layouts: Y 4 x 1.
    EncodeOptions wide;
    // Four across and one down fits none of the layouts, so the frame is refused even though its
    // coding is supported.
    wide.h[0] = 4;
    wide.v[0] = 1;
    const StageRun run = run_stage(ime_jpeg_dec_stage_ops, 1, encode(make_picture(40, 30, 3, 6), 40, 30, wide),
                                   StageOptions{});
    EXPECT_EQ(run.last.step, 0u);
    EXPECT_EQ(run.last.value, 3u);
}

// create has to be called twice: the first call posts the message and returns step 9, the second
// returns the units.
TEST(DecoderStage, SourceDepthMessage) {
    EncodeOptions grey;
    grey.components = 1;
    const Bytes file = encode(make_picture(16, 16, 1, 4), 16, 16, grey);
    IME_MSGQ* queue = nullptr;
    ime_msgq_new(&queue);
    IME_STAGE_IO io{};
    ime_stream_new(&io.in, 4096, 2048, IME_FMT_ENCODED);
    ime_stream_new(&io.out, 0, 0, 0x1E0);
    // The stream was made with 4,096 bytes, so no more than that is written; the header has to lie
    // within them.
    ime_stream_write(io.in, file.data(), static_cast<uint32_t>(std::min<size_t>(file.size(), 4096)));
    IME_GLOBAL global{};
    global.messages = &queue;
    JPEG_STAGE_PARAMS params{1, 0, 0, 0};
    EXPECT_EQ(ime_jpeg_dec_stage_ops.create(&global, &params, &io).step, 9u);
    const IME_RESULT units = ime_jpeg_dec_stage_ops.create(&global, &params, &io);
    ASSERT_EQ(units.step, 132u);
    // Just the step is of interest here, but the units are heap memory and must be freed by the
    // receiver.
    ime_free(reinterpret_cast<void*>(units.value));
    ASSERT_TRUE(ime_msgq_has(&queue, 0x4001));
    IME_NODE* first = queue->first;
    EXPECT_EQ(static_cast<IME_MSG*>(first->data)->kind, 3u);
    // The value is 24 although the file has a single 8-bit component.
    EXPECT_EQ(static_cast<IME_MSG*>(first->data)->value, 24u);
    // Exactly one message: the second create call must not post it again.
    EXPECT_EQ(first->next, nullptr);
    ime_jpeg_dec_stage_ops.destroy(&io);
    ime_stream_free(io.in);
    ime_stream_free(io.out);
    ime_msgq_free(&queue);
}

TEST(DecoderStage, Arguments) {
    IME_GLOBAL global{};
    IME_STAGE_IO io{};
    JPEG_STAGE_PARAMS params{1, 0, 0, 0};
    EXPECT_EQ(ime_jpeg_dec_stage_ops.create(nullptr, &params, &io).value, 3u);
    EXPECT_EQ(ime_jpeg_dec_stage_ops.create(&global, &params, &io).value, 3u);  // no streams
    ime_stream_new(&io.in, 64, 64, IME_FMT_ENCODED);
    ime_stream_new(&io.out, 0, 0, 0);
    // An empty input stream isn't an error; the step differs from the 0 of a refusal.
    EXPECT_EQ(ime_jpeg_dec_stage_ops.create(&global, &params, &io).step, 3u);  // no input yet
    // Gives the stream some input, so the calls below are refused for their parameters and not
    // answered with the step for missing input.
    ime_stream_write(io.in, "\xFF\xD8", 2);
    // Each set differs in one field from the accepted {1, 0, 0, 0}, so each failure points to a
    // single check.
    for (JPEG_STAGE_PARAMS bad : {JPEG_STAGE_PARAMS{0, 0, 0, 0}, JPEG_STAGE_PARAMS{1, 3, 0, 0},
                                  JPEG_STAGE_PARAMS{1, 0, 5, 0}, JPEG_STAGE_PARAMS{1, 0, 0, 7}}) {
        const IME_RESULT r = ime_jpeg_dec_stage_ops.create(&global, &bad, &io);
        EXPECT_EQ(r.step, 0u);
        EXPECT_EQ(r.value, 3u);
    }
    EXPECT_EQ(ime_jpeg_dec_stage_ops.process(&global, &io).value, 3u);  // no holder
    EXPECT_EQ(ime_jpeg_dec_stage_ops.destroy(nullptr).value, 3u);
    // Destroying a stage that create didn't set up succeeds, so cleanup code may call it without
    // checking.
    EXPECT_EQ(ime_jpeg_dec_stage_ops.destroy(&io).step, 1u);
    const IME_RESULT caps = ime_jpeg_dec_stage_ops.capabilities();
    ASSERT_EQ(caps.step, 133u);
    EXPECT_EQ(reinterpret_cast<IME_CAPS*>(caps.value)->accept, 0x1u);
    EXPECT_EQ(reinterpret_cast<IME_CAPS*>(caps.value)->produce, 0x1E0u);
    ime_free(reinterpret_cast<void*>(caps.value));
    ime_stream_free(io.in);
    ime_stream_free(io.out);
}

// The parser keeps its progress in state between calls. The pointer must be null again after a
// result, a mismatch or an explicit free.
TEST(HeaderParser, SignatureSizeAndSplitHeaders) {
    const Bytes file = file_with(77, 33, 3, 2, 2);
    void* state = nullptr;
    const IME_CHUNK two{2, file.data()};
    // Two matching bytes don't settle the signature; the third one does.
    EXPECT_EQ(ime_jpeg_header_parse(&two, IME_DETECT_SIGNATURE, &state).step, 3u);
    const IME_CHUNK three{3, file.data()};
    EXPECT_EQ(ime_jpeg_header_parse(&three, IME_DETECT_SIGNATURE, &state).step, 1u);
    const uint8_t png[3] = {0x89, 'P', 'N'};
    const IME_CHUNK other{3, png};
    const IME_RESULT mismatch = ime_jpeg_header_parse(&other, IME_DETECT_SIGNATURE, &state);
    EXPECT_EQ(mismatch.step, 0u);
    // A foreign signature gives value 0, unlike the 7 of a JPEG file that can't be read.
    EXPECT_EQ(mismatch.value, 0u);
    EXPECT_EQ(state, nullptr);
    // One byte a call: 8 until the header is complete (the APP3 segment of
    // 5,000 bytes is skipped through the window), then the size.
    IME_RESULT r{};
    size_t i = 0;
    for (; i < file.size(); ++i) {
        const IME_CHUNK one{1, file.data() + i};
        r = ime_jpeg_header_parse(&one, IME_DETECT_HEADER, &state);
        // Steps 8 and 3 both ask for more bytes. Anything else ends the loop, and the assertion
        // below tells success from failure.
        if (r.step != 8 && r.step != 3) break;
    }
    ASSERT_EQ(r.step, 129u);
    auto* info = reinterpret_cast<IME_IMAGE_INFO*>(r.value);
    EXPECT_EQ(info->width, 77);
    EXPECT_EQ(info->height, 33);
    EXPECT_EQ(info->animation, 2u);
    ime_free(info);
    EXPECT_EQ(state, nullptr);
    // A lossless frame is not a format this engine reads.
    const Bytes lossless = kSoiLossless();
    const IME_CHUNK l{static_cast<uint32_t>(lossless.size()), lossless.data()};
    r = ime_jpeg_header_parse(&l, IME_DETECT_SIZE, &state);
    EXPECT_EQ(r.step, 0u);
    // The marker code falls into the default case of jpeg_read_markers, which sets the bad data
    // status.
    EXPECT_EQ(r.value, 7u);
    EXPECT_EQ(state, nullptr);
    // Kind 3 frees a state half-way.
    const IME_CHUNK part{20, file.data()};
    EXPECT_EQ(ime_jpeg_header_parse(&part, IME_DETECT_SIZE, &state).step, 8u);
    EXPECT_NE(state, nullptr);
    // No chunk is needed to free a state, so null is passed for it.
    EXPECT_EQ(ime_jpeg_header_parse(nullptr, IME_DETECT_FREE, &state).step, 1u);
    EXPECT_EQ(state, nullptr);
}

}  // namespace
}  // namespace jpeg_test
