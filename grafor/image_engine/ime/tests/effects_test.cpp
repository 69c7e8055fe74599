// The effect chain and its two effects: automatic levels and dithering.
#include <gtest/gtest.h>

#include <vector>

#include "ime_effects.h"
#include "ime_heap.h"

namespace effects_test {

namespace {

// Follows the `next` links from the head of the chain, so the result shows the order the list
// holds its effects in. The chain itself must not be null; a chain without effects gives an empty
// vector.
std::vector<std::uint32_t> types_of(const IME_EFFECT_CHAIN* chain) {
    std::vector<std::uint32_t> types;
    for (IME_NODE* n = chain->effects; n; n = n->next) types.push_back(static_cast<IME_EFFECT*>(n->data)->type);
    return types;
}

// One entry for each channel, the fourth for alpha, which is 0 here because the pictures that use
// these parameters are plain RGB.
const IME_DITHER_PARAMS kDither{{4, 4, 4, 0}, 13};

// The dither effect is added first and levels second, yet the list must read levels, then dither:
// the place in the chain comes from the type and not from the order of the calls.
TEST(EffectChain, EffectsRunInTypeOrderAndEachTypeOnce) {
    const IME_EFFECT_SETTINGS settings{4, 4, IME_FMT_RGB};
    IME_EFFECT_CHAIN* chain = nullptr;
    ASSERT_EQ(ime_effect_chain_new(&settings, &chain).step, 1u);
    EXPECT_EQ(ime_effect_add(IME_EFFECT_DITHER, &kDither, &chain).step, 1u);
    const IME_RESULT levels = ime_effect_add(IME_EFFECT_LEVELS, nullptr, &chain);
    ASSERT_EQ(levels.step, IME_STEP_UNITS);
    // Levels works on the whole picture at once, so its input unit is 4 x 4 pixels of 3 bytes, 48
    // bytes. The units block belongs to the caller, hence the ime_free after the check.
    EXPECT_EQ(reinterpret_cast<IME_UNITS*>(levels.value)->in, 4u * 4u * 3u);
    ime_free(reinterpret_cast<void*>(levels.value));
    EXPECT_EQ(types_of(chain), (std::vector<std::uint32_t>{IME_EFFECT_LEVELS, IME_EFFECT_DITHER}));
    EXPECT_EQ(ime_effect_remove(IME_EFFECT_LEVELS, &chain).step, 1u);
    EXPECT_EQ(types_of(chain), (std::vector<std::uint32_t>{IME_EFFECT_DITHER}));

    // The live count is taken while the chain still holds the dither effect. The refused second
    // add must free the chain and clear the pointer, so the count has to drop, and the test needs
    // no cleanup of its own.
    const long live = ime_heap_live();
    const IME_RESULT twice = ime_effect_add(IME_EFFECT_DITHER, &kDither, &chain);
    EXPECT_EQ(twice.step, 0u);
    EXPECT_EQ(twice.value, IME_REASON_BAD_ARGUMENT);
    EXPECT_EQ(chain, nullptr);
    EXPECT_LT(ime_heap_live(), live);
    // The pointer is null by now, and adding to no chain gets the same reason as adding a type
    // twice.
    EXPECT_EQ(ime_effect_add(IME_EFFECT_DITHER, &kDither, &chain).value, IME_REASON_BAD_ARGUMENT);
}

TEST(EffectChain, AChainRefusesWhatItWasNotMadeFor) {
    struct Case {
        std::uint32_t w, h, format;
    };
    // A zero width, a zero height and a YUV format are each refused on their own, and the caller's
    // pointer stays null.
    for (const Case c : {Case{0, 4, IME_FMT_RGB}, Case{4, 0, IME_FMT_RGB}, Case{4, 4, IME_FMT_YUV420}}) {
        const IME_EFFECT_SETTINGS settings{c.w, c.h, c.format};
        IME_EFFECT_CHAIN* chain = nullptr;
        EXPECT_EQ(ime_effect_chain_new(&settings, &chain).value, IME_REASON_BAD_ARGUMENT);
        EXPECT_EQ(chain, nullptr);
    }

    const IME_EFFECT_SETTINGS settings{4, 4, IME_FMT_RGB};
    IME_EFFECT_CHAIN* chain = nullptr;
    ime_effect_chain_new(&settings, &chain);
    ime_effect_add(IME_EFFECT_DITHER, &kDither, &chain);
    // The buffer has room for five rows of 12 bytes although the chain was made for four, so the
    // row count passed below stays inside the memory. The copy shows that the refusal comes before
    // a byte is written.
    std::vector<std::uint8_t> rows(5 * 4 * 3, 0x37);
    const std::vector<std::uint8_t> before = rows;
    EXPECT_EQ(ime_effect_chain_run(rows.data(), rows.data(), 5, 0, chain).value, IME_REASON_BAD_ARGUMENT);
    EXPECT_EQ(rows, before);
    // A reset keeps the chain only for the size it was made with. Width 5 in place of 4 is
    // refused, and that refusal also takes the chain away, as a failed add does.
    EXPECT_EQ(ime_effect_chain_reset(4, 4, &chain).step, 1u);
    EXPECT_EQ(ime_effect_chain_reset(5, 4, &chain).value, IME_REASON_BAD_ARGUMENT);
    EXPECT_EQ(chain, nullptr);
}

// Automatic levels over a grey picture (equal channels, so the saturation
// boost leaves them as the levels table makes them).
TEST(Levels, AChannelOfFewValuesIsStretchedToItsMinimumSpread) {
    // 21 values, 100 to 120, 48 pixels each: the minimum spread is
    // 21 * (165 - 255) / 32 + 255 = 196; 7 of 1008 pixels are clipped at
    // each end, so the range found is 100..119, widened to 25..221.
    const std::uint32_t w = 42, h = 24;
    // The width of 42 is twice 21, so every row holds each of the 21 values twice and 24 rows give
    // 48 pixels of each.
    std::vector<std::uint8_t> rows;
    for (std::uint32_t i = 0; i < w * h; ++i) {
        const auto v = static_cast<std::uint8_t>(100 + i % 21);
        rows.insert(rows.end(), {v, v, v});
    }
    const IME_EFFECT_SETTINGS settings{w, h, IME_FMT_RGB};
    void* state = nullptr;
    const IME_RESULT created = ime_levels_create(&settings, nullptr, &state);
    ASSERT_EQ(created.step, IME_STEP_UNITS);
    ime_free(reinterpret_cast<void*>(created.value));
    EXPECT_EQ(ime_levels_create(&settings, nullptr, &state).value, IME_REASON_BAD_ARGUMENT);  // a state is there
    // Input and output are the same buffer, and all 24 rows go in with one call, which completes
    // the frame.
    ASSERT_EQ(ime_levels_process(rows.data(), rows.data(), h, state).step, 1u);
    // Integer division truncates: 100 gives 75 * 255 / 196 = 97 and 120 gives 95 * 255 / 196 =
    // 123. The picture's values all lie between 25 and 221, so they take the middle branch.
    auto table = [](int v) { return v <= 25 ? 0 : v >= 221 ? 255 : (v - 25) * 255 / 196; };
    for (std::uint32_t i = 0; i < w * h; ++i) {
        const int v = 100 + static_cast<int>(i % 21);
        ASSERT_EQ(rows[3 * i], table(v)) << v;
        ASSERT_EQ(rows[3 * i + 2], table(v)) << v;
    }
    EXPECT_EQ(rows[0], 97);       // 100
    EXPECT_EQ(rows[3 * 20], 123); // 120
    // The frame is done: more rows are refused until a reset.
    EXPECT_EQ(ime_levels_process(rows.data(), rows.data(), 1, state).value, IME_REASON_BAD_ARGUMENT);
    EXPECT_EQ(ime_levels_reset(w, h, state).step, 1u);
    // This reset receives the state by value and cannot clear the caller's pointer, so unlike the
    // chain's reset a refusal here still leaves a state to destroy.
    EXPECT_EQ(ime_levels_reset(w + 1, h, state).value, IME_REASON_BAD_ARGUMENT);
    ime_levels_destroy(&state);
    // The first destroy got the address of the pointer; repeating it on the same variable must be
    // refused and not free the state twice.
    EXPECT_EQ(ime_levels_destroy(&state).value, IME_REASON_BAD_ARGUMENT);
}

TEST(Levels, SaturationSpreadsChannelsFromTheirMeanAndAlphaStays) {
    // Full-range channels keep their values through the table; the boost
    // moves each by 8/32 of its distance from the mean.
    const std::uint32_t w = 256, h = 1;
    // Each channel takes every value from 0 to 255 once. Alpha is x ^ 0x5A, different for each
    // pixel, so an alpha byte that moved to another pixel would show.
    std::vector<std::uint8_t> rows;
    for (std::uint32_t x = 0; x < w; ++x)
        rows.insert(rows.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x),
                                 static_cast<std::uint8_t>(255 - x), static_cast<std::uint8_t>(x ^ 0x5A)});
    const IME_EFFECT_SETTINGS settings{w, h, IME_FMT_RGB | IME_FMT_ALPHA};
    void* state = nullptr;
    const IME_RESULT created = ime_levels_create(&settings, nullptr, &state);
    ASSERT_EQ(created.step, IME_STEP_UNITS);
    EXPECT_EQ(reinterpret_cast<IME_UNITS*>(created.value)->in, w * h * 4);
    ime_free(reinterpret_cast<void*>(created.value));
    // The output starts as a copy of the input, so the alpha check below asks only that the effect
    // leaves these bytes as they were.
    std::vector<std::uint8_t> out = rows;
    ASSERT_EQ(ime_levels_process(rows.data(), out.data(), h, state).step, 1u);
    ime_levels_destroy(&state);
    for (std::uint32_t x = 0; x < w; ++x) EXPECT_EQ(out[4 * x + 3], x ^ 0x5A);
    // Pixel 100: table values after clipping 1 of 256 at each end.
    const std::uint8_t* p = out.data() + 4 * 100;
    // The mean of 100, 100 and 155 is about 118. Blue lies above it and is pushed up, red and
    // green lie below it and are pushed down, so their order must survive.
    EXPECT_GT(p[2], p[0]);  // blue (155 before) stays above red and green (100)
    EXPECT_EQ(p[0], p[1]);
}

// The two rows go through in separate calls, which makes the state carry the first row's errors
// over to the second.
TEST(Dither, AFlatFirstRowOf8StaysBlackAndPassesItsErrorDown) {
    const std::uint32_t w = 8, h = 2;
    std::vector<std::uint8_t> rows(w * h * 3, 8);
    const IME_EFFECT_SETTINGS settings{w, h, IME_FMT_RGB};
    void* state = nullptr;
    ASSERT_EQ(ime_dither_create(&settings, &kDither, &state).step, 1u);
    ASSERT_EQ(ime_dither_process(rows.data(), rows.data(), 1, state).step, 1u);
    for (std::uint32_t i = 0; i < w * 3; ++i) EXPECT_EQ(rows[i], 0) << i;
    auto* st = static_cast<IME_DITHER_STATE*>(state);
    // The first pixel's error 8 sends 3 x 8 below-left (outside), 5 x 8 below.
    EXPECT_EQ(st->current[0][1], 5 * 8 + 3 * 11);
    ASSERT_EQ(ime_dither_process(rows.data() + w * 3, rows.data() + w * 3, 1, state).step, 1u);
    int lit = 0;
    for (std::uint32_t i = w * 3; i < w * h * 3; ++i) lit += rows[i] == 16;
    EXPECT_GT(lit, 0);  // the carried errors lift pixels of the second row
    // Both rows of the frame are done, so a third is refused.
    EXPECT_EQ(ime_dither_process(rows.data(), rows.data(), 1, state).value, IME_REASON_BAD_ARGUMENT);
    ime_dither_destroy(&state);
}

TEST(Dither, ChannelsByFormat) {
    struct Case {
        const char* what;
        std::uint32_t format;
        std::uint32_t bits3;
        // The expected step of the create call: 1 when the format is accepted, 0 when it is
        // refused. `channels` is compared only for accepted formats.
        std::uint32_t step;
        std::uint32_t channels;
    };
    const Case cases[] = {
        {"RGB", IME_FMT_RGB, 0, 1, 3},
        {"RGB with alpha", IME_FMT_RGB | IME_FMT_ALPHA, 4, 1, 4},
        {"RGB with alpha of 8 bits", IME_FMT_RGB | IME_FMT_ALPHA, 8, 0, 0},
        {"grey alone", IME_FMT_GREY, 0, 1, 0},
        {"RGB and grey", IME_FMT_RGB | IME_FMT_GREY, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IME_EFFECT_SETTINGS settings{4, 2, c.format};
        const IME_DITHER_PARAMS params{{4, 4, 4, c.bits3}, 13};
        void* state = nullptr;
        ASSERT_EQ(ime_dither_create(&settings, &params, &state).step, c.step);
        if (!c.step) continue;
        EXPECT_EQ(static_cast<IME_DITHER_STATE*>(state)->channels, c.channels);
        // Four bytes a pixel is the largest layout among the cases, so the same 32 bytes serve the
        // formats with fewer.
        std::vector<std::uint8_t> rows(4 * 2 * 4, 0x9D);
        const std::vector<std::uint8_t> before = rows;
        ASSERT_EQ(ime_dither_process(rows.data(), rows.data(), 2, state).step, 1u);
        EXPECT_EQ(static_cast<IME_DITHER_STATE*>(state)->rows_done, 2u);
        // Grey alone is accepted but has no channel to dither: the rows pass unchanged and are
        // still counted in rows_done.
        if (c.channels == 0) {
            EXPECT_EQ(rows, before);
        }
        if (c.channels == 4) {
            // Alpha counts as the fourth channel, yet its bytes, at offsets 3, 7 and so on up to
            // 31, must come out unchanged.
            for (int i = 3; i < 32; i += 4) EXPECT_EQ(rows[i], 0x9D);
        }
        ime_dither_destroy(&state);
    }
}

}  // namespace

}  // namespace effects_test
