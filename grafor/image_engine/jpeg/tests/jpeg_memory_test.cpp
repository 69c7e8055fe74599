// Codec memory: the budget of a codec object, its two pools, the row arrays,
// and the utilities and constant tables shared by decoder and encoder.
#include <gtest/gtest.h>

#include <cmath>

#include "jpeg_decompress.h"

namespace {

struct Object {
    JPEG_DECOMPRESS d{};
    Object() { jpeg_mem_init(&d); }
    ~Object() { jpeg_mem_destroy(&d); }
    uint32_t total() const { return d.memory->total; }
};

TEST(JpegMemory, RequestsAreChargedAgainstTheBudget) {
    struct Case {
        uint32_t size;
        bool ok;
        uint32_t total_after;
    };
    const Case cases[] = {
        {69984, false, 56},  // over the budget (69,984 + 56 > 65,536)
        {69985, false, 56},  // over the largest single request
        {1, true, 56 + 24},  // rounded to 8, plus the 16-byte header
        {8, true, 56 + 24},
        {65536 - 56 - 16, true, 65536},
        {0, true, 56 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Object o;
        void* p = jpeg_mem_alloc(&o.d, JPEG_POOL_IMAGE, c.size);
        EXPECT_EQ(p != nullptr, c.ok);
        EXPECT_EQ(o.d.status, c.ok ? 0u : JPEG_STATUS_NO_MEMORY);
        EXPECT_EQ(o.total(), c.total_after);
    }
}

TEST(JpegMemory, TheSecondOfTwoLargeRequestsFails) {
    Object o;
    EXPECT_NE(jpeg_mem_alloc(&o.d, JPEG_POOL_PERMANENT, 33000), nullptr);
    EXPECT_EQ(o.total(), 33072u);
    EXPECT_EQ(jpeg_mem_alloc(&o.d, JPEG_POOL_IMAGE, 33000), nullptr);
    EXPECT_EQ(o.d.status, JPEG_STATUS_NO_MEMORY);
    EXPECT_EQ(o.total(), 33072u);
}

TEST(JpegMemory, FreeingAPoolReturnsItsCharge) {
    Object o;
    jpeg_mem_alloc(&o.d, JPEG_POOL_PERMANENT, 100);
    const uint32_t before = o.total();
    jpeg_mem_alloc(&o.d, JPEG_POOL_IMAGE, 1000);
    JSAMPARRAY rows = jpeg_mem_alloc_rows(&o.d, JPEG_POOL_IMAGE, 640, 16);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[1] - rows[0], 640);  // rows follow one another in a chunk
    EXPECT_EQ(rows[15] - rows[0], 15 * 640);
    jpeg_mem_free_pool(&o.d, JPEG_POOL_IMAGE);
    EXPECT_EQ(o.total(), before);
    jpeg_mem_free_pool(&o.d, JPEG_POOL_PERMANENT);
    EXPECT_EQ(o.total(), 56u);
}

TEST(JpegMemory, RowArraysAreCutIntoChunks) {
    Object o;
    // 69,984 / 30,000 = 2 rows a chunk: the third row starts a new chunk,
    // and the whole array does not fit the budget.
    EXPECT_EQ(jpeg_mem_alloc_rows(&o.d, JPEG_POOL_IMAGE, 30000, 3), nullptr);
    EXPECT_EQ(o.d.status, JPEG_STATUS_NO_MEMORY);
    Object p;
    JSAMPARRAY rows = jpeg_mem_alloc_rows(&p.d, JPEG_POOL_IMAGE, 20000, 3);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[1] - rows[0], 20000);
    EXPECT_EQ(rows[2] - rows[1], 20000);
}

TEST(JpegUtilities, Arithmetic) {
    EXPECT_EQ(jpeg_ceil_div(17, 8), 3u);
    EXPECT_EQ(jpeg_round_up(17, 8), 24u);
    EXPECT_EQ(jpeg_round_up(16, 8), 16u);
}

TEST(JpegUtilities, TransformScaleFactors) {
    auto f = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16); };
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(jpeg_aan_scales[i], static_cast<int16_t>(std::lround(16384 * f(i / 8) * f(i % 8)))) << i;
}

TEST(JpegUtilities, ZigZagOrderEndsInItsGuard) {
    bool seen[64] = {};
    for (int k = 0; k < 64; ++k) seen[jpeg_natural_order[k]] = true;
    for (bool s : seen) EXPECT_TRUE(s);
    for (int k = 64; k < 80; ++k) EXPECT_EQ(jpeg_natural_order[k], 63);
}

}  // namespace
