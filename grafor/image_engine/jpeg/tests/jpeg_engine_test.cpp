// JPEG files through the image engine's entry points: format detection with
// the JPEG header parser, the decoder stage's refusals at ime_open, and the
// conversions of raw pixmaps and PNG files to JPEG files.
#include <gtest/gtest.h>

#include "engine_run.h"
#include "ime.h"
#include "ime_heap.h"
#include "ime_convert.h"
#include "jpeg_oracle.h"
#include "png_corpus.h"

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

// The encoded output of a conversion, joined.
struct Conversion {
    IME_RESULT end{0, 0};
    std::vector<Bytes> chunks;
    Bytes file;
};

void join(Conversion& c) {
    for (const Bytes& chunk : c.chunks) c.file.insert(c.file.end(), chunk.begin(), chunk.end());
}

// Operation 5 on a raw pixmap, through the phone's description record.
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
        if (!engine_run::take_chunk(r, out.chunks) && r.step != IME_STEP_SLICE) break;
    }
    out.end = r;
    ime_close(&session);
    join(out);
    return out;
}

// Operation 1 on an image file fed in chunks of 1024 bytes, at the image's
// own size, with the scaler a phone caller's description record brings.
Conversion convert_file(const Bytes& file, std::uint32_t source_kind, int width, int height, std::uint8_t quality,
                        std::uint32_t chunk_size) {
    IME_RECT16 target{0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_OPERATION, IME_OP_CONVERT},
                                              {IME_TAG_OUTPUT_KIND, 0x201},
                                              {IME_TAG_NO_SCALING, 0},
                                              {IME_TAG_NO_DITHER, 0},
                                              {IME_TAG_TARGET_KIND, 1},
                                              {IME_TAG_CHUNK_SIZE, chunk_size},
                                              {IME_TAG_JPEG_QUALITY, quality},
                                              {IME_TAG_SECOND_RECT, reinterpret_cast<std::uintptr_t>(&target)}});
    const engine_run::Run run = engine_run::decode(file, 1024, 1, 1, IME_PIXMAP_TYPE_ALPHA, 0, source_kind, list);
    engine_run::list_free(list);
    Conversion out{run.end, run.chunks, {}};
    join(out);
    return out;
}

// A conversion at quality 70 in chunks of at most 500 bytes: their
// concatenation is a baseline JFIF 1.01 file of `components` that
// libjpeg-turbo decodes without a warning, of the picture's size (4:2:0 and
// 4:2:2 input of an odd size encodes one column or row more). With a source
// (grey, or RGB, or Y, Cb, Cr with `ycc`, at full resolution), its PSNR over
// the picture is at most 1 dB below that of libjpeg-turbo's own encoding of
// the source at quality 70 with 4:2:0 sampling.
void expect_encoded(const Conversion& conv, int width, int height, std::size_t components, const Bytes& source,
                    bool ycc) {
    ASSERT_EQ(conv.end.step, IME_STEP_ENDED) << conv.end.value;
    ASSERT_FALSE(conv.chunks.empty());
    for (const Bytes& chunk : conv.chunks) EXPECT_LE(chunk.size(), 500u);
    const Coefficients k = read_coefficients(conv.file);
    ASSERT_EQ(k.components.size(), components);
    EXPECT_EQ(k.width, (width + k.h[0] - 1) / k.h[0] * k.h[0]);
    EXPECT_EQ(k.height, (height + k.v[0] - 1) / k.v[0] * k.v[0]);
    EXPECT_TRUE(k.baseline);
    EXPECT_TRUE(k.jfif);
    EXPECT_EQ(k.jfif_major, 1);
    EXPECT_EQ(k.jfif_minor, 1);
    int w = 0, h = 0, n = 0, warnings = -1;
    const Bytes decoded = decode_pixels(conv.file, 1, &w, &h, &n, &warnings, ycc);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(warnings, 0);
    if (source.empty()) return;
    const std::size_t row = static_cast<std::size_t>(width) * components;
    Bytes ours;
    for (int y = 0; y < height; ++y) {
        const auto from = decoded.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * w * components);
        ours.insert(ours.end(), from, from + static_cast<std::ptrdiff_t>(row));
    }
    EncodeOptions o;
    o.quality = 70;
    o.components = static_cast<int>(components);
    o.ycc = ycc;
    const Bytes theirs = decode_pixels(encode(source, width, height, o), 1, &w, &h, &n, nullptr, ycc);
    const double mine = psnr(ours, source), peer = psnr(theirs, source);
    EXPECT_GE(mine, peer - 1.0) << "PSNR " << mine << " dB against libjpeg-turbo's " << peer << " dB";
}

// A picture without one-pixel colour detail in the layout of a raw format,
// and the same pixels at full resolution (Y, Cb, Cr, or grey, or RGB for
// format 1) as the encoder is to see them: 4:2:2 and 4:2:0 chroma taken at
// the even columns and rows, studio-range luma (format 11) expanded.
struct RawPicture {
    Bytes pixmap;
    Bytes full;
};

RawPicture raw_picture(std::uint32_t format, int w, int h, std::uint32_t seed) {
    const int channels = format == 10 ? 1 : 3;
    RawPicture p;
    p.full = make_picture(w, h, channels, seed, true);
    auto at = [&](int x, int y, int c) -> std::uint8_t& {
        return p.full[(static_cast<std::size_t>(y) * w + x) * channels + c];
    };
    if (format == 1 || format == 10) {
        p.pixmap = p.full;
        return p;
    }
    // Chroma shared by the pixels of its 2 x 1 or 2 x 2 block.
    const int cw = format == 7 ? 1 : 2, ch = format == 9 ? 2 : 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 1; c < 3; ++c) at(x, y, c) = at(x / cw * cw, y / ch * ch, c);
    for (int y = 0; y < h; y += ch) {
        if (format == 11) {
            for (int x = 0; x < w; x += 2) {
                const auto studio = [](std::uint8_t v) { return static_cast<std::uint8_t>(16 + v * 219 / 255); };
                const std::uint8_t y0 = studio(at(x, y, 0)), y1 = studio(at(x + 1, y, 0));
                p.pixmap.insert(p.pixmap.end(), {y0, at(x, y, 1), y1, at(x, y, 2)});
                at(x, y, 0) = ime_studio_luma_expand(y0);
                at(x + 1, y, 0) = ime_studio_luma_expand(y1);
            }
            continue;
        }
        for (int r = y; r < y + ch; ++r)
            for (int x = 0; x < w; ++x) p.pixmap.push_back(at(x, r, 0));
        for (int c = 1; c < 3; ++c)
            for (int x = 0; x < w; x += cw) p.pixmap.push_back(at(x, y, c));
    }
    return p;
}

TEST(JpegThroughTheEngine, RawPixmapsBecomeJpegFiles) {
    struct Case {
        std::uint32_t format;
        int width, height;
        std::size_t components;
        int h0, v0;
    };
    const Case cases[] = {
        {1, 61, 33, 3, 2, 2},   // RGB
        {7, 61, 33, 3, 1, 1},   // YUV 4:4:4
        {8, 62, 33, 3, 2, 1},   // YUV 4:2:2
        {9, 62, 34, 3, 2, 2},   // YUV 4:2:0
        {10, 61, 33, 1, 1, 1},  // grey
        {11, 62, 33, 3, 2, 1},  // YUV 4:2:2, Y Cb Y Cr pairs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const RawPicture picture = raw_picture(c.format, c.width, c.height, c.format);
        const Conversion conv = convert_raw(c.format, c.width, c.height, picture.pixmap, 70, 500);
        expect_encoded(conv, c.width, c.height, c.components, picture.full, c.format != 1);
        const Coefficients k = read_coefficients(conv.file);
        ASSERT_EQ(k.h.size(), c.components);
        EXPECT_EQ(k.h[0], c.h0);
        EXPECT_EQ(k.v[0], c.v0);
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

// Every file of the PNG decoder's corpus converted at its own size. Grey
// images whose alpha is kept (no background to composite onto) cannot be
// converted for the encoder. Their samples are random, which in colour is
// one-pixel colour detail that the encoder's chroma sampling (one pixel of
// each 2 x 2 block) renders worse than libjpeg-turbo's averaging: the
// quality is compared for the grey images only, and only for those of at
// least a block, as the zeros that pad a grey block weigh on the rest.
TEST(JpegThroughTheEngine, PngFilesBecomeJpegFiles) {
    for (const png_corpus::Named& named : png_corpus::corpus()) {
        SCOPED_TRACE(named.name);
        const png_corpus::Image& im = named.image;
        const Bytes file = png_corpus::write(im);
        bool alpha = false;
        const Bytes rgba = png_corpus::rgba(file, false, &alpha);
        const Conversion conv = convert_file(file, IME_SRC_PNG, im.width, im.height, 70, 500);
        const bool grey = im.colour_type == 0 || im.colour_type == 4;
        if (grey && alpha) {
            EXPECT_EQ(conv.end.step, IME_STEP_FAILED);
            EXPECT_EQ(conv.end.value, IME_REASON_BAD_ARGUMENT);
            EXPECT_TRUE(conv.chunks.empty());
            continue;
        }
        Bytes source;
        if (grey && im.width >= 8 && im.height >= 8)
            for (std::size_t i = 0; i < rgba.size(); i += 4) source.push_back(rgba[i]);
        expect_encoded(conv, im.width, im.height, grey ? 1 : 3, source, false);
    }
}

// Pictures without one-pixel colour detail written by libpng in each colour
// type: the quality of their conversion against libjpeg-turbo's.
TEST(JpegThroughTheEngine, PngPicturesKeepTheirQuality) {
    struct Case {
        int colour_type, bit_depth;
        bool interlaced, background;
        int width, height;
    };
    const Case cases[] = {
        {2, 8, false, false, 61, 33}, {2, 16, true, false, 64, 48}, {6, 8, false, false, 61, 33},
        {6, 16, true, true, 61, 33},  {3, 8, false, false, 64, 48}, {0, 8, true, false, 61, 33},
        {4, 16, false, true, 64, 48},
    };
    std::uint32_t seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour_type) + "/" + std::to_string(c.bit_depth));
        const bool grey = c.colour_type == 0 || c.colour_type == 4;
        const Bytes picture = make_picture(c.width, c.height, grey ? 1 : 3, seed++, true);
        png_corpus::Image im;
        im.width = c.width;
        im.height = c.height;
        im.colour_type = c.colour_type;
        im.bit_depth = c.bit_depth;
        im.interlaced = c.interlaced;
        const int scale = c.bit_depth == 16 ? 257 : 1;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* p = picture.data() + (static_cast<std::size_t>(y) * c.width + x) * (grey ? 1 : 3);
                if (c.colour_type == 3) {
                    // An index ramp into a palette of smooth colours.
                    im.samples.push_back(static_cast<std::uint16_t>((x * 255 / (c.width - 1) + y * 255 / (c.height - 1)) / 2));
                    continue;
                }
                for (int k = 0; k < (grey ? 1 : 3); ++k) im.samples.push_back(static_cast<std::uint16_t>(p[k] * scale));
                if (c.colour_type == 4 || c.colour_type == 6)
                    im.samples.push_back(static_cast<std::uint16_t>((128 + x * 127 / c.width) * scale));
            }
        }
        if (c.colour_type == 3)
            for (int i = 0; i < 256; ++i)
                im.palette.insert(im.palette.end(), {static_cast<std::uint8_t>(40 + i * 3 / 4),
                                                     static_cast<std::uint8_t>(220 - i / 2),
                                                     static_cast<std::uint8_t>(90 + i / 3)});
        im.bkgd = c.background;
        im.bkgd_value[0] = static_cast<std::uint16_t>(100 * scale);
        im.bkgd_value[1] = static_cast<std::uint16_t>(150 * scale);
        im.bkgd_value[2] = static_cast<std::uint16_t>(200 * scale);
        const Bytes file = png_corpus::write(im);
        const Bytes rgba = png_corpus::rgba(file, false);
        Bytes source;
        for (std::size_t i = 0; i < rgba.size(); i += 4) source.insert(source.end(), &rgba[i], &rgba[i] + (grey ? 1 : 3));
        const Conversion conv = convert_file(file, IME_SRC_PNG, c.width, c.height, 70, 500);
        expect_encoded(conv, c.width, c.height, grey ? 1 : 3, source, false);
    }
}

}  // namespace
}  // namespace jpeg_test

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ime_codecs.h"
#include "stage_run.h"

namespace jpeg_test {
namespace {

// Writes JPEG files with the JDK's encoder (javax.imageio, its default 4:2:0
// sampling and tables): a smooth tinted ramp, and a picture with colour
// edges and noise, at qualities 0.95 and 0.75.
const char kJdkWriter[] = R"JAVA(
import java.awt.image.BufferedImage;
import java.io.File;
import java.util.Random;
import javax.imageio.IIOImage;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriteParam;
import javax.imageio.ImageWriter;
import javax.imageio.stream.FileImageOutputStream;

public class JdkJpegWriter {
    static void write(BufferedImage image, float quality, File file) throws Exception {
        ImageWriter jpeg = ImageIO.getImageWritersByFormatName("jpeg").next();
        ImageWriteParam param = jpeg.getDefaultWriteParam();
        param.setCompressionMode(ImageWriteParam.MODE_EXPLICIT);
        param.setCompressionQuality(quality);
        try (FileImageOutputStream out = new FileImageOutputStream(file)) {
            jpeg.setOutput(out);
            jpeg.write(null, new IIOImage(image, null, null), param);
        }
        jpeg.dispose();
    }

    public static void main(String[] args) throws Exception {
        File dir = new File(args[0]);
        BufferedImage ramp = new BufferedImage(24, 16, BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                int v = 30 + x * 6 + y * 3;
                ramp.setRGB(x, y, ((v + 40) << 16) | (v << 8) | (v + 20));
            }
        write(ramp, 0.95f, new File(dir, "ramp.jpg"));
        BufferedImage photo = new BufferedImage(45, 29, BufferedImage.TYPE_INT_RGB);
        Random random = new Random(128);
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 45; ++x) {
                int r = x * 5, g = y * 8, b = (x + y) * 3;
                if ((x - 20) * (x - 20) + (y - 14) * (y - 14) < 80) { r = 250 - r; b = 30; }
                r = Math.min(255, r + random.nextInt(24));
                photo.setRGB(x, y, (r << 16) | (g << 8) | b);
            }
        write(photo, 0.95f, new File(dir, "photo95.jpg"));
        write(photo, 0.75f, new File(dir, "photo75.jpg"));
    }
}
)JAVA";

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The JDK's files in a fresh folder; empty when the JDK did not write them.
std::filesystem::path write_jdk_files() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("jdk_jpeg_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "JdkJpegWriter.java") << kJdkWriter;
    const std::string jdk = R740_JDK_BIN;
    const std::string run = "cd '" + dir.string() + "' && '" + jdk + "/javac' JdkJpegWriter.java && '" + jdk +
                            "/java' -Djava.awt.headless=true -cp . JdkJpegWriter .";
    if (std::system(run.c_str()) != 0) return {};
    return dir;
}

// Files written by the JDK's encoder (4:2:0, its own tables and rounding)
// through the engine's decoder and colour conversion stages: every
// component within one of libjpeg-turbo's reading of the same file. (A
// decode to a bitmap then runs the output stage's automatic levels over a
// JPEG picture, which the photograph's own histogram decides.)
TEST(JpegThroughTheEngine, JdkFilesDecodeAsLibjpegTurboReadsThem) {
    const std::filesystem::path dir = write_jdk_files();
    ASSERT_FALSE(dir.empty());
    for (const char* name : {"ramp.jpg", "photo95.jpg", "photo75.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes file = read_file(dir / name);
        ASSERT_FALSE(file.empty());
        const Coefficients k = read_coefficients(file);
        ASSERT_EQ(k.h, (std::vector<int>{2, 1, 1}));
        ASSERT_EQ(k.v, (std::vector<int>{2, 1, 1}));
        int w = 0, h = 0, n = 0;
        const Bytes want = decode_pixels(file, 1, &w, &h, &n);
        ASSERT_EQ(n, 3);
        for (std::size_t chunk : {std::size_t{1024}, std::size_t{7}}) {
            IME_JPEG_PARAMS jpeg{1, 0, 0, 0};
            const stage_run::Output rows = stage_run::run(*ime_stage_table[IME_STAGE_JPEG], &jpeg, file, chunk);
            ASSERT_EQ(rows.end.step, IME_STEP_IMAGE) << rows.end.value;
            ASSERT_EQ(rows.format, IME_FMT_YUV420);
            IME_CONVERT_PARAMS rgb{5, 0};
            const stage_run::Output got =
                stage_run::run(ime_convert_stage_ops, &rgb, rows.bytes, 0, rows.format, 0, rows.global);
            ASSERT_EQ(got.end.step, IME_STEP_IMAGE);
            ASSERT_EQ(got.bytes.size(), want.size());
            int worst = 0;
            for (std::size_t i = 0; i < want.size(); ++i) {
                worst = std::max(worst, std::abs(got.bytes[i] - want[i]));
                ASSERT_LE(std::abs(got.bytes[i] - want[i]), 1)
                    << "component " << i % 3 << " at " << i / 3 % w << ", " << i / 3 / w;
            }
            RecordProperty(std::string("worst_") + name, worst);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace jpeg_test
