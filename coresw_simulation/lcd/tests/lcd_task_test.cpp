// The colour LCD on a running kernel: a panel transfer that the DMA never
// finishes ends in the call timer's time-out; the LCD library task frees the
// blocks it receives.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "hw_board.h"
#include "kavo_vexo_trace.h"
#include "ctsi.h"
#include "hw_irq.h"
#include "kavo_lcd_color.h"
#include "kavo_ports.h"
#include "kernel_harness.h"
#include "kestle.h"
#include "os_mem.h"
#include "simulation.h"

namespace lcd_task_test {

namespace {

constexpr os_task_id kClient = 2;
constexpr os_task_id kLcdLibrary = 3;
constexpr os_timer_id kWait = 2;

std::mutex g_textsLock;
std::vector<std::string> g_texts;
void on_puts(const char* text, std::uint8_t) {
    std::lock_guard<std::mutex> lock(g_textsLock);
    g_texts.emplace_back(text);
}
bool text_seen(const char* text) {
    std::lock_guard<std::mutex> lock(g_textsLock);
    for (const std::string& t : g_texts)
        if (t == text) return true;
    return false;
}

std::atomic<int> g_done{0};
std::uint8_t on_done() {
    g_done.fetch_add(1);
    return 1;
}

const hw_lcd_image kInFrame = {HW_LCD_IMAGE_IN_FRAME, 128, nullptr};

// The whole frame: two DMA starts; the first completes (source 1033), the
// second never does, and after 8 call-timer periods the refresh is aborted.
// The first completion runs while interrupts are held, before any period can
// pass.
void timeout_task() {
    hw_vexo_trace_init();
    hw_vexo_puts_hook_set(on_puts);
    hw_graphics_objects_create();
    EXPECT_EQ(kavo_lcd_detect(), 1);
    hw_lcd_sed15g10ito_driver.blit(&kInFrame, 0, 0, 127, 127, 0, 0);
    hw_int_disable();
    EXPECT_EQ(kavo_lcd_refresh(on_done, 0), 1);
    EXPECT_EQ(asic_cell_get(kestle::MIfCh0SizeR), 0x3FFF);
    EXPECT_EQ(hw_sleep_forbid_bits_get() & HW_LCD_SLEEP_FORBID, HW_LCD_SLEEP_FORBID);
    asic_cell_set_bits(CTSIIIDR3, 0x0040);
    hw_irq_dispatch();
    EXPECT_EQ(asic_cell_get(kestle::MIfCh0SizeR), 0x1FFF) << "the second start";
    hw_int_enable();

    EXPECT_TRUE(kt::idle_until(kWait, [] { return text_seen("LCD DMA TIMEOUT!!!"); }));
    EXPECT_EQ(hw_sleep_forbid_bits_get() & HW_LCD_SLEEP_FORBID, 0u);
    EXPECT_EQ(g_done.load(), 1);
    EXPECT_FALSE(lcd_if_busy());
    EXPECT_EQ(asic_cell_get(kestle::MIfCh0SizeR), 0) << "channel 0 stopped";
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    hw_vexo_puts_hook_set(nullptr);
    kt::finish();
}

TEST(LcdOnTheKernel, AnUnfinishedTransferEndsInTheTimeOut) {
    kt::Tables t;
    t.task(kClient, "LCD_CLIENT_TASK", timeout_task, 10);
    t.timer(kWait, "WAIT_TIMER", kClient);
    kt::resume_order({kClient});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

void library_client_task() {
    void* block = os_block_alloc(32);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(os_msg_send_no_wait(kLcdLibrary, 5));
    EXPECT_TRUE(os_msg_send_no_wait(kLcdLibrary, reinterpret_cast<SimWord>(block)));
    EXPECT_TRUE(kt::idle_until(kWait, [block] { return !os_block_known(block); })) << "the library task freed the block";
    kt::finish();
}

TEST(LcdOnTheKernel, TheLibraryTaskFreesWhatItReceives) {
    kt::Tables t;
    t.task(kClient, "LCD_CLIENT_TASK", library_client_task, 10);
    t.task(kLcdLibrary, "LCD_LIBRARY_TASK", LCD_LIBRARY_TASK_entry, 20);
    t.timer(kWait, "WAIT_TIMER", kClient);
    kt::resume_order({kLcdLibrary, kClient});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace

}  // namespace lcd_task_test
