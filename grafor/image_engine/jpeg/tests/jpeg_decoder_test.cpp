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
    Bytes bytes;
    std::vector<bool> shown;
};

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
        for (int i = 0; i < n; ++i) out.bytes.push_back(every_second ? r[2 * i] : r[i]);
        out.shown.insert(out.shown.end(), n, row < p.image_rows);
    };
    switch (layout) {
    case Layout::A:
        for (int g = 0; 2 * g < height; ++g) {
            full(y, 2 * g);
            full(y, 2 * g + 1);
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
        for (int r = 0; r < height; ++r) {
            full(y, r);
            half_row(raw.planes[1], r, half, false);
            half_row(raw.planes[2], r, half, false);
        }
        break;
    case Layout::D:
        for (int g = 0; 2 * g < height; ++g)
            for (int k = 0; k < 2; ++k) {
                full(y, 2 * g + k);
                half_row(raw.planes[1], g, half, true);
                half_row(raw.planes[2], g, half, true);
            }
        break;
    case Layout::E:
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

uint32_t reduction_of(int denom) { return denom == 1 ? 0 : static_cast<uint32_t>(denom); }

struct CorpusCase {
    const char* name;
    int width, height, components;
    int h[3], v[3];
    int quality;
    int restart;
};

const CorpusCase kCorpus[] = {
    {"444_q90", 101, 51, 3, {1, 1, 1}, {1, 1, 1}, 90, 0},
    {"422_q50", 101, 51, 3, {2, 1, 1}, {1, 1, 1}, 50, 0},
    {"420_q75", 101, 51, 3, {2, 1, 1}, {2, 1, 1}, 75, 0},
    {"440_q30", 101, 51, 3, {1, 1, 1}, {2, 1, 1}, 30, 0},
    {"420_chroma12_q60", 101, 51, 3, {2, 1, 1}, {2, 2, 2}, 60, 0},
    {"grey_q95", 101, 51, 1, {1}, {1}, 95, 0},
    {"420_q10_restart", 101, 51, 3, {2, 1, 1}, {2, 1, 1}, 10, 3},
    {"one_pixel", 1, 1, 3, {2, 1, 1}, {2, 1, 1}, 75, 0},
    {"17x9_420", 17, 9, 3, {2, 1, 1}, {2, 1, 1}, 80, 1},
    {"640x480_420", 640, 480, 3, {2, 1, 1}, {2, 1, 1}, 75, 0},
};

class DecoderCorpus : public ::testing::TestWithParam<CorpusCase> {};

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
        so.chunk = 1024;
        so.reduction = reduction_of(denom);
        const StageRun run = run_stage(ime_jpeg_dec_stage_ops, 1, file, so);
        ASSERT_TRUE(run.complete) << run.last.step << "," << run.last.value;
        const RawImage raw = decode_raw(file, denom);
        ASSERT_FALSE(raw.planes.empty());
        int width = raw.output_width;
        const Layout layout = layout_of(raw);
        if (layout != Layout::B && layout != Layout::Grey) width += width & 1;
        EXPECT_EQ(run.global.height, raw.output_height);
        EXPECT_EQ(run.units.in, static_cast<uint32_t>(width));
        EXPECT_EQ(run.units.out, 4u * width);
        const Records expected = expected_records(raw, width, raw.output_height, denom);
        ASSERT_EQ(run.output.size(), expected.bytes.size());
        size_t first = 0;
        while (first < expected.bytes.size() && (run.output[first] == expected.bytes[first] || !expected.shown[first]))
            ++first;
        EXPECT_EQ(first, expected.bytes.size()) << "first difference at byte " << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, DecoderCorpus, ::testing::ValuesIn(kCorpus),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jpeg_test
