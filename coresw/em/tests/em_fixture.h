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
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        ASSERT_FALSE(folder.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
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
