// JPEG files through the image engine's entry points: format detection with
// the JPEG header parser, and the decoder stage's refusals at ime_open.
#include <gtest/gtest.h>

#include "engine_run.h"
#include "ime.h"
#include "ime_heap.h"
#include "jpeg_oracle.h"

namespace jpeg_test {
namespace {

TEST(JpegThroughTheEngine, DetectionReportsTheSize) {
    const Bytes file = encode(make_picture(321, 123, 3, 12), 321, 123, EncodeOptions{});
    for (size_t piece : {file.size(), size_t{1}, size_t{100}}) {
        SCOPED_TRACE(piece);
        std::uint32_t kind = IME_SRC_DETECT;
        void* state = nullptr;
        IME_RESULT r{};
        for (size_t at = 0; at < file.size(); at += piece) {
            const IME_CHUNK chunk{static_cast<std::uint32_t>(std::min(piece, file.size() - at)), file.data() + at};
            r = ime_detect_format(&chunk, IME_DETECT_SIZE, &kind, &state);
            if (r.step != IME_STEP_NEED_INPUT) break;
        }
        ASSERT_EQ(r.step, IME_STEP_INFO);
        auto* info = reinterpret_cast<IME_IMAGE_INFO*>(r.value);
        EXPECT_EQ(info->width, 321);
        EXPECT_EQ(info->height, 123);
        EXPECT_EQ(info->animation, 0u);  // cleared for call kind 1
        EXPECT_EQ(kind, IME_SRC_JPEG);
        ime_free(info);
    }
    std::uint32_t kind = IME_SRC_DETECT;
    void* state = nullptr;
    const IME_CHUNK first{3, file.data()};
    EXPECT_EQ(ime_detect_format(&first, IME_DETECT_SIGNATURE, &kind, &state).step, IME_STEP_DONE);
    EXPECT_EQ(kind, IME_SRC_JPEG);
}

TEST(JpegThroughTheEngine, ProgressiveAndArithmeticFilesAreRefusedAtDecoderStart) {
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EncodeOptions o;
        o.progressive = k == 0;
        o.arithmetic = k == 1;
        const Bytes file = encode(make_picture(64, 48, 3, 13), 64, 48, o);
        for (std::uint32_t source : {IME_SRC_JPEG, IME_SRC_DETECT}) {
            const engine_run::Run run = engine_run::decode(file, 1024, 64, 48, IME_PIXMAP_TYPE_ALPHA, 0, source);
            EXPECT_FALSE(run.opened);
            EXPECT_EQ(run.end.step, IME_STEP_FAILED);
            EXPECT_EQ(run.end.value, IME_REASON_UNKNOWN_FORMAT);
        }
    }
}

}  // namespace
}  // namespace jpeg_test

namespace jpeg_test {
namespace {

// Operation 5 on a raw pixmap: the encoded chunks of steps 135, joined.
struct Conversion {
    IME_RESULT end{0, 0};
    std::vector<Bytes> chunks;
    Bytes file;
};

Conversion convert_raw(std::uint32_t format, int width, int height, const Bytes& pixels, std::uint8_t quality,
                       std::uint32_t chunk_size) {
    Conversion out;
    IME_RAW_PIXMAP raw{format, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                       const_cast<std::uint8_t*>(pixels.data())};
    IME_DESCRIPTION d{};
    d.output_kind = 0x201;
    d.second = IME_RECT16{0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    d.convert.target_kind = 1;
    d.convert.raw = &raw;
    d.convert.chunk_size = chunk_size;
    d.convert.target_option = quality;
    IME_SESSION* session = nullptr;
    IME_RESULT r = ime_open(IME_OP_CONVERT_RAW, &d, nullptr, IME_SRC_RAW, nullptr, &session);
    if (r.step != IME_STEP_DONE) {
        out.end = r;
        return out;
    }
    for (int calls = 0; calls < 1000000; ++calls) {
        r = ime_process(nullptr, session);
        if (r.step == IME_STEP_CHUNK) {
            auto* chunk = reinterpret_cast<IME_ENCODED_CHUNK*>(r.value);
            out.chunks.emplace_back(chunk->bytes, chunk->bytes + chunk->length);
            out.file.insert(out.file.end(), chunk->bytes, chunk->bytes + chunk->length);
            ime_free(chunk->bytes);
            ime_free(chunk);
            continue;
        }
        if (r.step == IME_STEP_SLICE) continue;
        break;
    }
    out.end = r;
    ime_close(&session);
    return out;
}

TEST(JpegThroughTheEngine, RawPixmapsInTheEncodersLayoutsBecomeJpegFiles) {
    struct Case {
        std::uint32_t format;
        int width, height;
        int bytes_num, bytes_den;  // pixmap bytes a pixel
        std::size_t components;
        int h0, v0;
    };
    const Case cases[] = {
        {7, 61, 33, 3, 1, 3, 1, 1},   // YUV 4:4:4
        {8, 62, 33, 2, 1, 3, 2, 1},   // YUV 4:2:2
        {9, 62, 34, 3, 2, 3, 2, 2},   // YUV 4:2:0
        {10, 61, 33, 1, 1, 1, 1, 1},  // grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Bytes pixels = make_picture(c.width * c.bytes_num / c.bytes_den, c.height, 1, c.format);
        const Conversion conv = convert_raw(c.format, c.width, c.height, pixels, 70, 500);
        ASSERT_EQ(conv.end.step, IME_STEP_ENDED) << conv.end.value;
        ASSERT_GT(conv.chunks.size(), 1u);
        for (const Bytes& chunk : conv.chunks) EXPECT_LE(chunk.size(), 500u);
        const Coefficients k = read_coefficients(conv.file);
        ASSERT_EQ(k.components.size(), c.components);
        EXPECT_EQ(k.width, c.width);
        EXPECT_EQ(k.height, c.height);
        EXPECT_EQ(k.h[0], c.h0);
        EXPECT_EQ(k.v[0], c.v0);
        EXPECT_TRUE(k.baseline);
        EXPECT_TRUE(k.jfif);
        EXPECT_EQ(k.jfif_minor, 1);
        int w = 0, h = 0, n = 0, warnings = -1;
        EXPECT_FALSE(decode_pixels(conv.file, 1, &w, &h, &n, &warnings).empty());
        EXPECT_EQ(warnings, 0);
    }
}

TEST(JpegThroughTheEngine, RawPixmapsTheConversionCannotReadAreRefused) {
    // A caller's own pixmap layouts (2, 4, 5), the second 4:2:0 layout (12)
    // and 1-bit data (15).
    struct Case {
        std::uint32_t format;
        std::size_t bytes;
    };
    for (const Case& c : {Case{2, 4 * 16 * 8}, Case{4, 2 * 16 * 8}, Case{5, 2 * 16 * 8}, Case{12, 3 * 16 * 8 / 2},
                          Case{15, 16}}) {
        SCOPED_TRACE(c.format);
        const Conversion conv = convert_raw(c.format, 16, 8, Bytes(c.bytes, 0x55), 70, 500);
        EXPECT_EQ(conv.end.step, IME_STEP_FAILED);
        EXPECT_EQ(conv.end.value, IME_REASON_BAD_ARGUMENT);
        EXPECT_TRUE(conv.chunks.empty());
    }
}

}  // namespace
}  // namespace jpeg_test
