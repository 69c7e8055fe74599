#include <gtest/gtest.h>

#include <cmath>

#include "em_model.h"

namespace em_model_test {

namespace {

TEST(EmModel, InitialisationTable) {
    struct Case {
        std::uint8_t type;
        std::uint16_t capacity;
        std::uint8_t result;
        std::uint16_t error;
        double b0;
        std::uint32_t rlow;  // 0: not checked
    };
    const double type4 = 1 + 0.007725885 * 3000 / 5000;
    const double type2 = 1 + 0.010789451 * 3000 / (2000 * 1.05);
    const Case cases[] = {
        {4, 720, 1, 0, 1.004635531, 13770},
        {4, 700, 1, 0, type4, 13770},                                    // within 10 %: unchanged
        {4, 500, 1, 0, 1 + 0.007725885 * (720.0 / 500) * 3000 / 5000, 0},  // capacity corrected
        {2, 890, 1, 0, type2, 0},
        {3, 535, 1, 0, 1.0035331, 0},  // Cref 3000: no correction
        {5, 720, 0, EM_MODEL_ERR_TYPE, 0, 0},
        {1, 720, 0, EM_MODEL_ERR_TYPE, 0, 0},
        {4, 0, 0, EM_MODEL_ERR_CAPACITY, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " capacity " << c.capacity);
        EXPECT_EQ(em_model_init(c.type, c.capacity), c.result);
        EXPECT_EQ(em_model_error(), c.error);
        if (c.result) {
            EXPECT_NEAR(em_model_b0(), c.b0, 1e-9);
            if (c.rlow) {
                EXPECT_EQ(em_model_rlow(), c.rlow);
            }
            EXPECT_EQ(em_model_q(), 0);
            EXPECT_EQ(em_model_last_difference(), 9999);
        } else {
            EXPECT_EQ(em_model_estimate(3700, 1, 0, 0), 0u);
            EXPECT_EQ(em_model_add_charge(10), 0u);
        }
    }
}

TEST(EmModel, ResetAfterAnErrorKeepsAnsweringZero) {
    EXPECT_EQ(em_model_init(9, 720), 0);
    EXPECT_EQ(em_model_reset(1), 0u);
    EXPECT_EQ(em_model_error(), EM_MODEL_ERR_TYPE | EM_MODEL_ERR_RESET);
}

TEST(EmModel, CorrectionOfTypeFour) {
    struct Case {
        std::uint8_t type;
        std::uint16_t v;
        std::int32_t corr;
    };
    const Case cases[] = {{4, 3804, 24}, {4, 3860, 0}, {4, 3772, 0}, {4, 3771, 0}, {4, 3790, 13},
                          {4, 3805, 23}, {4, 3859, 0}, {2, 3804, 0}, {3, 3804, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(em_model_init(c.type, c.type == 4 ? 720 : c.type == 3 ? 535 : 894), 1);
        EXPECT_EQ(em_model_corr(c.v), c.corr) << int(c.type) << " " << c.v;
    }
}

// Moves Q away from full so that voltages below Vhigh fit the curve.
void draw(std::int32_t mah) {
    ASSERT_GT(em_model_add_charge(-mah), 0u);
    // Adding charge leaves a countdown of 0: one idle half-step follows.
    em_model_estimate(em_model_voltage(), 1, 0, 0);
    ASSERT_EQ(em_model_status2(), 0xFF);
}

TEST(EmModel, IdleAdaptationStepsAboveTheUpLimit) {
    ASSERT_EQ(em_model_init(4, 720), 1);
    draw(600);
    em_model_adapted_set_for_test(true, true);
    const double v0 = em_model_v0();
    const double curve = em_model_k() * std::pow(em_model_b(), em_model_q() / 360000.0);
    const auto v = static_cast<std::uint16_t>(std::ceil(v0 - curve + 50));
    const double d = v + curve - v0;
    ASSERT_GE(d, 50);
    ASSERT_LT(d, 51);
    em_model_estimate(v, 1, 0, 0);
    EXPECT_DOUBLE_EQ(em_model_v0() - v0, 1 + (d - 12));  // trunc(1.7) + 38.x
    EXPECT_EQ(std::trunc(em_model_v0() - v0), 39);
    EXPECT_EQ(em_model_last_difference(), 50);
}

TEST(EmModel, ClassChangeToIdleSuspendsAdaptationForFiveSteps) {
    ASSERT_EQ(em_model_init(4, 720), 1);
    draw(400);
    const std::uint16_t v = static_cast<std::uint16_t>(em_model_voltage() - 20);
    em_model_estimate(v, 1, 2, 50000);  // active: class 2
    const double v0 = em_model_v0();
    for (int step = 0; step < 5; ++step) {
        em_model_estimate(v, 1, 0, 0);
        EXPECT_DOUBLE_EQ(em_model_v0(), v0) << step;
    }
    EXPECT_EQ(em_model_status2(), 0);
    em_model_estimate(v, 1, 0, 0);
    EXPECT_NE(em_model_v0(), v0);
    EXPECT_EQ(em_model_status2(), 0xFF);
    EXPECT_EQ(em_model_status1() & 3, 3);  // A1 and A2
}

TEST(EmModel, ExhaustionAndRecharge) {
    ASSERT_EQ(em_model_init(4, 720), 1);
    EXPECT_EQ(em_model_estimate(3600, 1, 0, 0), 0u);  // at or below Vlow
    EXPECT_TRUE(em_model_exhausted());
    EXPECT_EQ(em_model_estimate(3800, 1, 0, 0), 0u);
    const std::uint32_t r = em_model_add_charge(100);
    EXPECT_FALSE(em_model_exhausted());
    EXPECT_NEAR(r, 100 * 20, 2);  // 100 mAh above Vlow, in 0.05 mAh
    EXPECT_EQ(em_model_add_charge(-200), 0u);  // more than it holds
    EXPECT_TRUE(em_model_exhausted());
    em_model_invalidate();
    EXPECT_EQ(em_model_rlow(), 0u);
    EXPECT_EQ(em_model_reset(1), 13770u);
}

TEST(EmModel, CapAtVhighUndoesAdaptation) {
    ASSERT_EQ(em_model_init(4, 720), 1);
    draw(400);
    em_model_adapted_set_for_test(true, true);
    em_model_estimate(3900, 1, 0, 0);
    EXPECT_EQ(em_model_status1() & 7, 4);  // capped, A1 and A2 cleared
    EXPECT_DOUBLE_EQ(em_model_v0(), 4095);
    EXPECT_EQ(em_model_rlow(), em_model_remaining(em_model_q(), 3665));
}

TEST(EmModel, ClassAboveFiveIsAnError) {
    ASSERT_EQ(em_model_init(4, 720), 1);
    EXPECT_EQ(em_model_estimate(3800, 1, 6, 20000), 0u);
    EXPECT_EQ(em_model_error(), EM_MODEL_ERR_CLASS);
}

}  // namespace

}  // namespace em_model_test
