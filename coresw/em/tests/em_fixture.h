// The simulated board with the phone's memory, a fresh permanent memory
// folder per test and the energy management's timers recorded.
#pragma once

#include "board_fixture.h"
#include "em_adc.h"
#include "fake_timers.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

class EmStorageTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        ASSERT_FALSE(folder.path.empty());
        ASSERT_TRUE(pmm_test_start());
        FakeTimers::install();
        em_adc_reset_for_test();
    }
    void TearDown() override {
        FakeTimers::remove();
        pmm_stop();
        em_adc_reset_for_test();
        BoardTest::TearDown();
    }

    PmmTestFolder folder;
};
