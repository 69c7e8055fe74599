// The colour LCD simulation and the two panel drivers without the kernel:
// the render into the refresh message, the control gate, the detection, and
// what the drivers send to the LCD serial interface (its command and data
// registers, seen through the register trace).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "SimOS.h"
#include "hw_board.h"
#include "kavo_vexo_trace.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_call_timer.h"
#include "hw_dma.h"
#include "hw_irq.h"
#include "kavo_lcd_color.h"
#include "kavo_ports.h"
#include "kestle.h"
#include "simulation.h"
#include "trace_capture.h"
#include "uif.h"

namespace lcd_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Tokens = std::vector<std::string>;

// The channel is stored with the text, so a right text on a wrong channel fails the comparison: a
// lock trace on channel 239 is kept as "LCD HW semaphore only!@239".
std::vector<std::string> g_texts;
void on_puts(const char* text, std::uint8_t channel) {
    g_texts.push_back(std::string(text) + "@" + std::to_string(channel));
}

std::vector<Bytes> g_display;  // the messages written to "MatrixDisplay"
// Copies the bytes, because the render reuses one refresh message; each entry of g_display stays
// as it was when written.
void capture_display(SimHandle, std::uint32_t length, const void* data) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    g_display.emplace_back(b, b + length);
}

int g_done_calls = 0;
// Returns a value that stands out, so a case can tell that refresh() with nothing dirty hands back
// the callback's own result.
std::uint8_t on_done() {
    ++g_done_calls;
    return 42;
}

// The panel's bytes as tokens: "C:xx" for a command byte, "D:xx" for a data
// byte, "S:xxxx" for a DMA start's size; a run of one token as "T*n".
class Lcd : public ::testing::Test {
protected:
    // Made once for the whole suite; the resets in SetUp do not make the ports and graphics
    // objects again.
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
        hw_graphics_objects_create();
    }
    // Puts registers, interrupt tables, DMA, call timer and both LCD layers back to their start,
    // so that the selected panel, the contrast base and the dirty rows of one case do not reach
    // the next. The captures begin after these resets.
    void SetUp() override {
        simulation_access(ASIC_RESET, nullptr, 0);
        hw_irq_tables_clear_for_test();
        hw_dma_reset_for_test();
        hw_call_timer_reset_for_test();
        kavo_lcd_reset_for_test();
        hw_lcd_reset_for_test();
        g_texts.clear();
        g_display.clear();
        g_done_calls = 0;
        hw_vexo_trace_init();
        hw_vexo_puts_hook_set(on_puts);
        HWOutputHandlerSet("MatrixDisplay", capture_display);
        // The capture writes into a member of the fixture, so TearDown has to stop it before the
        // fixture is destroyed.
        trace_capture_start(&lines);
        // Turns register writes into trace lines, which are what Panel() reads.
        kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_WRITES, 1);
    }
    void TearDown() override {
        // A transfer still guarded by the call timer ends here.
        hw_lcd_sed15g10ito_driver.abort();
        // Both drivers are aborted because a case may have selected either panel, or one after the
        // other.
        hw_lcd_lds172_driver.abort();
        trace_buttons_release();
        trace_capture_stop();
        HWOutputHandlerSet("MatrixDisplay", nullptr);
        hw_vexo_puts_hook_set(nullptr);
        // The IRQ tables are cleared: the DMA and the call timer register
        // their handlers again at their next start (in a kernel case too).
        hw_irq_tables_clear_for_test();
        hw_dma_reset_for_test();
        hw_call_timer_reset_for_test();
    }

    // Rebuilds the panel traffic from the captured trace. It picks the value out of each line with
    // "(=0x", keeps the lines that begin with one of three register names and skips the rest, so a
    // write of 0x75 to UIFLCDCR becomes "C:75". Commands, data and DMA starts keep the order in
    // which they were written.
    Tokens Panel() const {
        Tokens raw;
        for (const TraceLine& line : lines) {
            const std::string& t = line.text;
            const std::size_t at = t.find("(=0x");
            if (at == std::string::npos) continue;
            const unsigned value = static_cast<unsigned>(std::stoul(t.substr(at + 4), nullptr, 16));
            char token[16];
            // The space after the register name keeps a longer name with the same beginning from
            // matching. A size of 0 is skipped, since it stops the channel and starts no transfer.
            if (t.rfind("UIFLCDCR ", 0) == 0) std::snprintf(token, sizeof token, "C:%02X", value);
            else if (t.rfind("UIFLCDTDR ", 0) == 0) std::snprintf(token, sizeof token, "D:%02X", value);
            else if (t.rfind("MIfCh0SizeR ", 0) == 0 && value != 0) std::snprintf(token, sizeof token, "S:%04X", value);
            else continue;
            raw.emplace_back(token);
        }
        return Compress(raw);
    }
    // Run-length form keeps a screen fill readable in a failure message: D:00, D:00, D:FF becomes
    // "D:00*2", "D:FF". Indexes into the result therefore count runs, not bytes.
    static Tokens Compress(const Tokens& raw) {
        Tokens out;
        for (std::size_t i = 0; i < raw.size();) {
            std::size_t j = i;
            while (j < raw.size() && raw[j] == raw[i]) ++j;
            out.push_back(j - i > 1 ? raw[i] + "*" + std::to_string(j - i) : raw[i]);
            i = j;
        }
        return out;
    }
    // The tokens of a command and its data bytes.
    static Tokens Cmd(std::uint8_t command, std::initializer_list<std::uint8_t> data = {}) {
        // Stays uncompressed so that Seq can join it to its neighbours. A direct comparison with
        // Panel() holds only while no two adjacent bytes are equal, as in Cmd(0x25, {74}).
        Tokens raw;
        char token[8];
        std::snprintf(token, sizeof token, "C:%02X", command);
        raw.emplace_back(token);
        for (std::uint8_t b : data) {
            std::snprintf(token, sizeof token, "D:%02X", b);
            raw.emplace_back(token);
        }
        return raw;
    }
    // Joins the parts before compressing, so equal tokens that meet at a seam merge just as they
    // do in Panel(): two Cmd(0x5C) in a row become "C:5C*2".
    static Tokens Seq(std::initializer_list<Tokens> parts) {
        Tokens raw;
        for (const Tokens& p : parts) raw.insert(raw.end(), p.begin(), p.end());
        return Compress(raw);
    }
    // Gives n single tokens rather than "T*n", because Seq compresses them itself and could not
    // merge a ready-made run with its neighbours.
    static Tokens Run(const char* token, std::size_t n) { return Tokens(n, token); }

    // With lds the read register holds the LDS172 identification and the status says a byte is
    // waiting; without them the detection settles on panel 20. Nothing here takes the two
    // registers back, so the cases that use both panels detect panel 20 first. The ASSERT leaves
    // only this helper, not the calling case.
    void Detect(bool lds = false) {
        if (lds) {
            asic_cell_set_bits(UIFUISTR, HW_LCD_IF_READ_WAITING);
            asic_cell_put(UIFCAMRDR, HW_LCD_LDS172_ID);
        }
        ASSERT_EQ(kavo_lcd_detect(), 1);
        // Drops what the detection itself sent and traced, so the case sees its own output alone.
        lines.clear();
        g_texts.clear();
    }
    std::vector<TraceLine> lines;
};

// A 12-bit screen buffer whose pixels are all `p`.
Bytes Screen(std::uint16_t p) {
    // Two bytes a pixel, low byte first: 0x0A5C is stored as 5C 0A, and the buffer is 128 x 128 x
    // 2 = 32768 bytes.
    Bytes b(128 * 128 * 2);
    for (std::size_t i = 0; i < b.size(); i += 2) {
        b[i] = static_cast<std::uint8_t>(p & 0xFF);
        b[i + 1] = static_cast<std::uint8_t>(p >> 8);
    }
    return b;
}

// ---- The render ----

TEST_F(Lcd, RenderTakesTheTopBitsOfEachComponent) {
    // The index is three bits of red, three of green and two of blue. For 0x0A5C, red 1010 gives
    // 101, green 0101 gives 010 and blue 1100 gives 11, together 10101011 or 0xAB. The top four
    // bits of the pixel do not count, so 0xF000 gives 0.
    const struct {
        std::uint16_t pixel;
        std::uint8_t index;
    } cases[] = {{0x0FFF, 255}, {0x0F00, 0xE0}, {0x00F0, 0x1C}, {0x000F, 0x03}, {0x0000, 0},
                 {0x0123, 0x04}, {0x0A5C, 0xAB}, {0xF000, 0}, {0x0FFE, 255}, {0x0DDD, 0xDB}};
    for (const auto& c : cases) {
        const Bytes screen = Screen(c.pixel);
        ASSERT_EQ(kavo_lcd_frame_render(screen.data(), 0, 0, 128, 128, 0, 0, 0), 1);
        const KavoDisplayRefreshMessage& m = kavo_lcd_refresh_message();
        EXPECT_EQ(m.pixels[0], c.index) << std::hex << c.pixel;
        EXPECT_EQ(m.pixels[128 * 128 - 1], c.index) << std::hex << c.pixel;
    }
}

// Width and height are clipped to 128 (a buffer of exactly 32768 bytes under
// AddressSanitizer); pixels outside the converted area keep their values.
TEST_F(Lcd, RenderClipsAndKeepsTheRest) {
    // Fills the message with 255 first, so that pixels the smaller red render leaves alone can be
    // told from those it converts.
    const Bytes white = Screen(0x0FFF);
    ASSERT_EQ(kavo_lcd_frame_render(white.data(), 0, 0, 200, 300, 0, 0, 0), 1);
    EXPECT_EQ(uif_display_model().frame, white.data()) << "the display model's frame is the screen buffer";
    const Bytes red = Screen(0x0F00);
    ASSERT_EQ(kavo_lcd_frame_render(red.data(), 0, 0, 64, 10, 0, 0, 0), 1);
    const KavoDisplayRefreshMessage& m = kavo_lcd_refresh_message();
    // The 64 x 10 area ends at column 63 of row 9. The next column and the first pixel of row 10
    // still hold the white of the earlier render.
    EXPECT_EQ(m.pixels[9 * 128 + 63], 0xE0);
    EXPECT_EQ(m.pixels[9 * 128 + 64], 255);
    EXPECT_EQ(m.pixels[10 * 128], 255);
    // A negative size converts nothing and still succeeds; a null buffer is refused with one
    // assertion.
    EXPECT_EQ(kavo_lcd_frame_render(red.data(), 0, 0, -5, -5, 0, 0, 0), 1);
    const unsigned long asserts = host::assert_report_count();
    EXPECT_EQ(kavo_lcd_frame_render(nullptr, 0, 0, 128, 128, 0, 0, 0), 0);
    EXPECT_EQ(host::assert_report_count() - asserts, 1u);
}

// The refresh writes the 16388-byte message with code 137 and signals the
// graphics task.
TEST_F(Lcd, RefreshWritesTheMessageAndSignalsTheTask) {
    Detect();
    const Bytes blue = Screen(0x000F);
    kavo_lcd_frame_render(blue.data(), 0, 0, 128, 128, 0, 0, 0);
    // Drains signals left from earlier work. Without this the wait at the end could succeed on an
    // old signal and prove nothing about this refresh.
    while (OSSemWaitExclSync(hw_graphics_semaphore, 0) == SIM_OK) {
    }
    ASSERT_EQ(kavo_lcd_refresh(nullptr, 0), 1);
    ASSERT_EQ(g_display.size(), 1u);
    const Bytes& m = g_display[0];
    ASSERT_EQ(m.size(), 16388u);
    // The code takes four bytes, low byte first, and 128 x 128 = 16384 pixel indexes follow, which
    // makes 16388 in all and puts the last pixel at 16387.
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 4), (Bytes{137, 0, 0, 0}));
    EXPECT_EQ(m[4], 0x03);
    EXPECT_EQ(m[16387], 0x03);
    EXPECT_EQ(OSSemWaitExclSync(hw_graphics_semaphore, 0), SIM_OK) << "the graphics task was signalled";
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
}

// ---- Control gate, detection, lock ----

TEST_F(Lcd, ControlCommandsReachThePanelOnlyWhenTheyMay) {
    Detect();
    // Three calls that must send nothing leave a single trace text between them, so a refused
    // command is not always reported.
    kavo_lcd_control(198);
    kavo_lcd_control(199);
    kavo_lcd_control(113);
    EXPECT_TRUE(Panel().empty()) << "198 and 199 before 111, and 113";
    EXPECT_EQ(g_texts, (std::vector<std::string>{"LCD REFRESH CALL INVALID!!@239"}));
    kavo_lcd_control(111);
    // Removes the power-on traffic, so that what follows can come only from 199.
    lines.clear();
    kavo_lcd_control(199);
    EXPECT_FALSE(Panel().empty()) << "199 after 111";
    lines.clear();
    kavo_lcd_control(113);
    EXPECT_TRUE(Panel().empty()) << "113 after 111";
    kavo_lcd_control(112);
    lines.clear();
    kavo_lcd_control(198);
    EXPECT_TRUE(Panel().empty()) << "198 after 112";
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
}

TEST_F(Lcd, DetectionSelectsPanel20Or22) {
    const unsigned long asserts = host::assert_report_count();
    EXPECT_EQ(kavo_lcd_panel_get(), 13) << "position 0 until the detection";
    EXPECT_EQ(kavo_lcd_info(), nullptr);
    // Before a detection the three calls above raise two assertions together. The count is
    // compared again at the end to show that neither detection adds one.
    kavo_lcd_test_pattern(1);
    EXPECT_EQ(host::assert_report_count() - asserts, 2u) << "the row without a driver asserts";

    Detect();
    EXPECT_EQ(kavo_lcd_panel_get(), 20);
    ASSERT_NE(kavo_lcd_info(), nullptr);
    EXPECT_EQ(kavo_lcd_info()->panel, 20);
    EXPECT_STREQ(kavo_lcd_info()->name, "SED15G10ITO");
    EXPECT_EQ(kavo_lcd_info()->contrast_base, 41);
    EXPECT_EQ(kavo_lcd_info()->display_pattern, 5);
    EXPECT_EQ(kavo_lcd_info()->last_row, 127);

    // A second detection in the same case replaces the selected panel; here the waiting byte makes
    // it 22 instead of 20.
    asic_cell_set_bits(UIFUISTR, HW_LCD_IF_READ_WAITING);
    asic_cell_put(UIFCAMRDR, 0x0145);  // the low byte is 69
    ASSERT_EQ(kavo_lcd_detect(), 1);
    EXPECT_EQ(kavo_lcd_panel_get(), 22);
    EXPECT_STREQ(kavo_lcd_info()->name, "LDS172");
    EXPECT_EQ(kavo_lcd_info()->contrast_base, 63);
    EXPECT_EQ(kavo_lcd_info()->address_mode, 64);
    ASSERT_FALSE(g_texts.empty());
    EXPECT_EQ(g_texts.back(), "LDS172 LCD recognized@239");
    EXPECT_EQ(host::assert_report_count() - asserts, 2u);
}

// The read borrows the serial interface: it sends two commands, takes the low byte of the receive
// register and must put the interface's control registers back, since later panel writes depend on
// them.
TEST_F(Lcd, IdentificationReadsTwoBytesIntoOne) {
    asic_cell_set_bits(UIFUISTR, HW_LCD_IF_READ_WAITING);
    asic_cell_put(UIFCAMRDR, 0x0012);
    std::uint8_t id = 0;
    lds172_id_read(&id);
    EXPECT_EQ(id, 0x12);
    EXPECT_EQ(Panel(), Seq({Cmd(0x11), Cmd(0xDA)}));
    EXPECT_EQ(asic_cell_get(UIFUISER), 0x0011) << "restored";
    EXPECT_EQ(asic_cell_get(UIFUICR), 0x0010);
    // Without a waiting byte the identification stays as it was.
    asic_cell_put(UIFUISTR, 0x0003);
    // Cleared so that a leftover 0x12 from the first read cannot be confused with a new one.
    id = 0;
    lds172_id_read(&id);
    EXPECT_EQ(id, 0);
}

std::vector<std::uint8_t> g_lock_calls;
void on_lock(std::uint8_t take) { g_lock_calls.push_back(take); }

TEST_F(Lcd, LockOnlyTracesWithoutACallBack) {
    Detect();
    kavo_lcd_hw_lock(1);
    kavo_lcd_hw_lock(0);
    EXPECT_EQ(g_texts, (std::vector<std::string>{"LCD HW semaphore only!@239", "LCD HW semaphore only!@239"}));
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0) << "taking the lock leaves the interrupts";
    // With a call-back set, a driver call is bracketed by one take (1) and one release (0), in
    // that order.
    g_lock_calls.clear();
    kavo_lcd_set_lock_callback(on_lock);
    kavo_lcd_test_pattern(5);
    EXPECT_EQ(g_lock_calls, (std::vector<std::uint8_t>{1, 0}));
    // The call-back outlives the fixture, so it is removed before later cases run.
    kavo_lcd_set_lock_callback(nullptr);
}

// ---- Panel commands ----

TEST_F(Lcd, PowerOnOfPanel20) {
    Detect();
    kavo_lcd_control(111);
    // The sequence is compared whole because its order counts. The zero fill covers the panel's
    // 132 x 132 pixels, rows and columns 0 to 131, at 12 bits each: 17424 x 1.5 = 26136 bytes. The
    // 41 after 0x81 is the contrast base that the detection set.
    const Tokens expected = Seq({
        Cmd(0xCA, {12, 32, 12}), Cmd(0xBB, {1}), Cmd(0x94), Cmd(0xD1), Cmd(0x81, {41, 3}),
        Cmd(0x82, {0x00, 0xEE, 0xE0, 0x00, 0x00, 0x16, 0x18, 0x1A, 0x23, 0x25, 0x27, 0x29, 0x01, 0x1A}),
        Cmd(0x20, {8}), Cmd(0x20, {15}), Cmd(0xA9), Cmd(0xAA, {2, 34, 34, 3}), Cmd(0xAB, {0}),
        Cmd(0xBC, {0, 0, 2}), Cmd(0xA7), Cmd(0x75, {0, 131}), Cmd(0x15, {0, 131}), Cmd(0x5C), Cmd(0x5C),
        Run("D:00", 26136), Cmd(0xAF), Cmd(0x5C),
    });
    EXPECT_EQ(Panel(), expected);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
}

TEST_F(Lcd, PowerOnAndOffOfPanel22) {
    Detect(true);
    kavo_lcd_control(111);
    // The same 26136 zero bytes as on panel 20, behind this controller's own window commands. The
    // 63 after 0x25 is this panel's contrast base.
    const Tokens expected = Seq({
        Cmd(0x0E), Cmd(0xBA, {7, 21}), Cmd(0x25, {63}), Cmd(0x23), Cmd(0xB4, {0, 21, 21, 21, 21, 21}),
        Cmd(0xB5, {0, 21, 21, 21, 21, 21}), Cmd(0xB6, {50, 127, 127, 127, 127}), Cmd(0xB7, {5}), Cmd(0x11),
        Cmd(0x21), Cmd(0x36, {72}), Cmd(0x13), Cmd(0x33, {0, 132, 0}), Cmd(0x37, {0}), Cmd(0x3A, {3}),
        Cmd(0x2B, {0, 131}), Cmd(0x2A, {0, 131}), Cmd(0x2C), Cmd(0x2C), Run("D:00", 26136), Cmd(0x29),
        Cmd(0xE2, {201, 156, 201, 156}), Cmd(0xF8, {8}),
    });
    EXPECT_EQ(Panel(), expected);
    lines.clear();
    kavo_lcd_control(112);
    EXPECT_EQ(Panel(), Seq({Cmd(0x28), Cmd(0x10)}));
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
}

TEST_F(Lcd, ContrastAndItsBase) {
    Detect();
    kavo_lcd_contrast_set(100);
    EXPECT_EQ(Panel(), Seq({Cmd(0x81, {52, 3}), Cmd(0x5C)})) << "20 + 41 - 9";
    // The base adjustment: three fixed answers, else the clamped new base.
    const struct {
        std::int8_t step;
        std::uint8_t result, base;
    } sed[] = {{127, 52, 41}, {-127, 15, 41}, {126, 5, 41}, {10, 51, 51}, {30, 63, 63}, {-100, 0, 0}};
    // The rows build on each other, so their order matters. 127, -127 and 126 only ask and leave
    // the base at 41. Then 41 + 10 = 51, 51 + 30 = 81 is cut to 63, and 63 - 100 is raised to 0.
    for (const auto& c : sed) {
        EXPECT_EQ(kavo_lcd_driver_call(c.step), c.result) << int(c.step);
        EXPECT_EQ(kavo_lcd_info()->contrast_base, c.base) << int(c.step);
    }

    // Starts the second panel with its own base of 63, not with the 0 left by the table above.
    Detect(true);
    kavo_lcd_contrast_set(100);
    EXPECT_EQ(Panel(), Cmd(0x25, {74})) << "20 + 63 - 9";
    EXPECT_EQ(kavo_lcd_driver_call(127), 116);
    EXPECT_EQ(kavo_lcd_driver_call(-127), 11);
    // 63 + 57 = 120 is still allowed as a base, but contrast 100 then gives 20 + 120 - 9 = 131,
    // which no longer fits a signed byte; the panel is sent the upper limit 127.
    EXPECT_EQ(kavo_lcd_driver_call(57), 120);
    lines.clear();
    kavo_lcd_contrast_set(100);
    EXPECT_EQ(Panel(), Cmd(0x25, {127})) << "131 is negative as a signed byte";
    EXPECT_EQ(kavo_lcd_driver_call(100), 127);
    const unsigned long asserts = host::assert_report_count();
    // 100 is accepted above and 101 asserts.
    kavo_lcd_contrast_set(101);
    EXPECT_EQ(host::assert_report_count() - asserts, 1u);
}

TEST_F(Lcd, PartialModeStarts) {
    Detect();
    // Starts and ends are counted in groups of four rows. Start 0 is moved to 1, and the eight
    // groups 1 to 8 make a band of 32 rows.
    kavo_lcd_partial_set(1, 0);
    Tokens p = Panel();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(Tokens(p.end() - 3, p.end()), Seq({Cmd(0xA8, {1, 8})})) << "start 0 becomes 1";
    EXPECT_EQ(kavo_lcd_info()->partialmode, HW_LCD_ON);
    EXPECT_EQ(kavo_lcd_info()->contrast, 39) << "lowered by 2";
    lines.clear();
    kavo_lcd_partial_set(1, 120);
    p = Panel();
    ASSERT_GE(p.size(), 3u);
    // Start 120 is cut to 23, so that the band's last group is 23 + 7 = 30.
    EXPECT_EQ(Tokens(p.begin(), p.begin() + 3), Seq({Cmd(0xA8, {23, 30})})) << "start 120 becomes 23";
    // The partial refresh: rows 4 x 23 to 4 x 23 + 32, the first 6144 bytes.
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(Tokens(p.begin() + 3, p.begin() + 10),
              Seq({Cmd(0x75, {92, 124}), Cmd(0x15, {2, 129}), Cmd(0x5C)}));
    // 32 rows of 192 bytes are 6144. The first byte is written by hand after the channel is set
    // up, so the DMA size is 6143, or 0x17FF.
    EXPECT_EQ(p[10], "S:17FF");
    // No completion is dispatched in this case, so the transfer is ended by hand before the next
    // call starts another.
    kavo_lcd_refresh_abort();
    lines.clear();
    kavo_lcd_partial_set(0, 0);
    p = Panel();
    ASSERT_GE(p.size(), 4u);
    // Leaving partial mode also takes back the contrast that was lowered by 2: 41 is sent again,
    // not 39.
    EXPECT_EQ(Tokens(p.begin(), p.begin() + 4), Seq({Cmd(0xA9), Cmd(0x81, {41, 3})}));
    EXPECT_EQ(p[p.size() - 2], "S:3FFF") << "then the full refresh of the buffer filled with 0xFF";
    EXPECT_EQ(p.back(), "D:FF");
    kavo_lcd_refresh_abort();

    Detect(true);
    // On this panel the start is a row: 0x65 loses its lowest bit, giving 100, and is then cut to
    // 96, so that the band of 32 rows ends at 128.
    kavo_lcd_partial_set(1, 0x65);
    p = Panel();
    const Tokens start = Seq({Cmd(0x30, {96, 128}), Cmd(0x12)});
    EXPECT_NE(std::search(p.begin(), p.end(), start.begin(), start.end()), p.end()) << "0x64 at most 96";
    const unsigned long asserts = host::assert_report_count();
    kavo_lcd_partial_set(1, 128);
    EXPECT_EQ(host::assert_report_count() - asserts, 1u);
}

// ---- Blits and refreshes ----

const hw_lcd_image kInFrame = {HW_LCD_IMAGE_IN_FRAME, 128, nullptr};

TEST_F(Lcd, BlitsExtendTheDirtyRangeAndTheRefreshSendsIt) {
    Detect();
    // An in-frame image has no pixels of its own. The blit only marks its target rows dirty, so
    // the test writes the frame buffer directly, and this byte must be the first one sent.
    hw_lcd_frame_buffer[40 * HW_LCD_ROW_BYTES] = 0x5A;
    ASSERT_EQ(hw_lcd_sed15g10ito_driver.blit(&kInFrame, 0, 10, 127, 19, 0, 40), 1);
    // Rows 40 to 49 and 100 to 101 are kept as one range, 40 up to 102, which includes the
    // untouched rows between them. The panel window is shifted by 2, hence 42 and 104.
    ASSERT_EQ(hw_lcd_sed15g10ito_driver.blit(&kInFrame, 0, 0, 127, 1, 0, 100), 1);
    lines.clear();
    ASSERT_EQ(kavo_lcd_refresh(on_done, 0), 1);
    // 62 rows of 192 bytes: one start of 11903 bytes after the first.
    EXPECT_EQ(Panel(), Seq({Cmd(0x75, {42, 104}), Cmd(0x15, {2, 129}), Cmd(0x5C), {"S:2E7F"}, {"D:5A"}}));
    // Sleep stays forbidden while the DMA runs and is allowed again when the completion ends the
    // refresh.
    EXPECT_EQ(hw_sleep_forbid_bits_get() & HW_LCD_SLEEP_FORBID, HW_LCD_SLEEP_FORBID);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    EXPECT_EQ(g_done_calls, 0) << "the transfer has not ended";
    // The DMA completes (source 1033): the refresh ends, its callback runs.
    asic_cell_set_bits(CTSIIIDR3, 0x0040);
    hw_irq_dispatch();
    EXPECT_EQ(g_done_calls, 1);
    EXPECT_EQ(hw_sleep_forbid_bits_get() & HW_LCD_SLEEP_FORBID, 0u);
    // Nothing dirty now: no bytes, the callback at once with its result.
    lines.clear();
    EXPECT_EQ(hw_lcd_sed15g10ito_driver.refresh(on_done), 42);
    EXPECT_EQ(g_done_calls, 2);
    EXPECT_TRUE(Panel().empty());
    // Without a callback there is no result to pass on, so the answer is 0.
    EXPECT_EQ(hw_lcd_sed15g10ito_driver.refresh(nullptr), 0);
}

TEST_F(Lcd, AWholeFrameIsTwoDmaStarts) {
    Detect();
    // Marks the first byte of each DMA part. A frame is 128 x 192 = 24576 bytes, sent as 16384 and
    // then 8192, so the second part begins at 0x4000.
    hw_lcd_frame_buffer[0] = 0xA1;
    hw_lcd_frame_buffer[0x4000] = 0xB2;
    hw_lcd_sed15g10ito_driver.blit(&kInFrame, 0, 0, 127, 127, 0, 0);
    lines.clear();
    hw_lcd_sed15g10ito_driver.refresh(on_done);
    EXPECT_EQ(Panel(), Seq({Cmd(0x75, {2, 130}), Cmd(0x15, {2, 129}), Cmd(0x5C), {"S:3FFF"}, {"D:A1"}}));
    lines.clear();
    asic_cell_set_bits(CTSIIIDR3, 0x0040);
    hw_irq_dispatch();
    // The completion handler starts the rest without a new window command, as the panel goes on
    // from where the first part stopped. The size is again one less than the bytes: 8191 is
    // 0x1FFF.
    EXPECT_EQ(Panel(), (Tokens{"S:1FFF", "D:B2"}));
    // The callback belongs to the whole refresh, so the end of the first part must not run it.
    EXPECT_EQ(g_done_calls, 0);
    asic_cell_set_bits(CTSIIIDR3, 0x0040);
    hw_irq_dispatch();
    EXPECT_EQ(g_done_calls, 1);
    EXPECT_FALSE(lcd_if_busy());
}

// The frame buffer holds 128 rows: a blit's rows beyond them and source rows
// beyond 127 are cut; a target outside is refused.
TEST_F(Lcd, BlitsAreClippedToTheFrameBuffer) {
    Detect();
    Bytes source(128 * HW_LCD_ROW_BYTES);
    // Each source row starts with its own number, which lets the checks below tell where a copied
    // row came from.
    for (std::size_t row = 0; row < 128; ++row) source[row * HW_LCD_ROW_BYTES] = static_cast<std::uint8_t>(row);
    const hw_lcd_image rows = {HW_LCD_IMAGE_ROWS, 128, source.data()};
    // Source rows 100 to 127 are 28 rows, but only 8 fit from target row 120 on. Row 120 gets
    // source row 100, hence row - 20.
    EXPECT_EQ(hw_lcd_sed15g10ito_driver.blit(&rows, 0, 100, 127, 127, 0, 120), 1);
    for (std::size_t row = 120; row < 128; ++row)
        EXPECT_EQ(hw_lcd_frame_buffer[row * HW_LCD_ROW_BYTES], row - 20) << row;
    // The last row 200 is cut to 127, so source rows 120 to 127 land in rows 0 to 7 and row 8
    // stays zero.
    EXPECT_EQ(hw_lcd_sed15g10ito_driver.blit(&rows, 0, 120, 127, 200, 0, 0), 1);
    for (std::size_t row = 0; row < 8; ++row) EXPECT_EQ(hw_lcd_frame_buffer[row * HW_LCD_ROW_BYTES], row + 120);
    EXPECT_EQ(hw_lcd_frame_buffer[8 * HW_LCD_ROW_BYTES], 0) << "no source row past 127";
    lines.clear();
    hw_lcd_sed15g10ito_driver.refresh(nullptr);
    Tokens p = Panel();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(Tokens(p.begin(), p.begin() + 3), Seq({Cmd(0x75, {2, 130})})) << "dirty rows 0 to 128";
    kavo_lcd_refresh_abort();

    // Each of the four blits breaks one rule: a target row of 128, a first row equal to the last,
    // an image width other than 128, and an unknown image type.
    const unsigned long asserts = host::assert_report_count();
    hw_lcd_sed15g10ito_driver.blit(&rows, 0, 0, 127, 5, 0, 128);
    hw_lcd_sed15g10ito_driver.blit(&rows, 0, 5, 127, 5, 0, 0);
    const hw_lcd_image narrow = {HW_LCD_IMAGE_ROWS, 64, source.data()};
    hw_lcd_sed15g10ito_driver.blit(&narrow, 0, 0, 63, 5, 0, 0);
    const hw_lcd_image other = {258, 128, source.data()};
    hw_lcd_sed15g10ito_driver.blit(&other, 0, 0, 127, 5, 0, 0);
    EXPECT_EQ(host::assert_report_count() - asserts, 4u);
}

TEST_F(Lcd, TestPatternsAndTheBackground) {
    Detect();
    // An unknown pattern is refused before anything is sent, and the remembered pattern stays as
    // it was.
    EXPECT_EQ(hw_lcd_sed15g10ito_driver.test_pattern(99), 0);
    EXPECT_TRUE(Panel().empty());
    EXPECT_EQ(kavo_lcd_info()->display_pattern, 5);

    // "Local mode": 56 columns of one band, each dot 2 x 2 pixels.
    EXPECT_EQ(hw_lcd_sed15g10ito_driver.test_pattern(8), 1);
    Tokens p = Panel();
    const Tokens head = Seq({Cmd(0xA9), Cmd(0x75, {58, 127}), Cmd(0x15, {8, 118}), Cmd(0x5C), Cmd(0xA7), Cmd(0x5C)});
    ASSERT_GE(p.size(), head.size());
    EXPECT_EQ(Tokens(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    std::size_t data = 0;
    // Counts the trace lines themselves, because Panel() folds equal neighbours and would give too
    // few.
    for (const TraceLine& line : lines) data += line.text.rfind("UIFLCDTDR ", 0) == 0;
    // 16 pixel lines of 56 dots; a dot is two 12-bit pixels wide, so it takes 3 bytes in each
    // line. That is 2688 bytes, plus 4 for the window.
    EXPECT_EQ(data, 16u * 56 * 3 + 4);  // the bitmap and the window's rows and columns
    EXPECT_EQ(kavo_lcd_info()->display_pattern, 8);
    const hw_lcd_text_bitmap* bitmap = hw_lcd_text_bitmap_get(6);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 37);
    EXPECT_EQ(bitmap->bands, 2);
    EXPECT_EQ(hw_lcd_text_bitmap_get(7)->width, 54);

    std::uint8_t t[3];
    // Three bytes carry two 12-bit pixels: 00 0F FF is pixel 0x000 followed by 0xFFF, and 99 9C CC
    // is 0x999 followed by 0xCCC.
    ASSERT_TRUE(hw_lcd_pattern_triplet(20, 99, 32, t));
    EXPECT_EQ(Bytes(t, t + 3), (Bytes{0x00, 0x0F, 0xFF}));
    ASSERT_TRUE(hw_lcd_pattern_triplet(20, 100, 48, t));
    EXPECT_EQ(Bytes(t, t + 3), (Bytes{0x99, 0x9C, 0xCC}));
    ASSERT_TRUE(hw_lcd_pattern_triplet(3, 1, 0, t));
    EXPECT_EQ(Bytes(t, t + 3), (Bytes{0x00, 0x0F, 0xFF}));
    ASSERT_TRUE(hw_lcd_pattern_triplet(21, 3, 10, t));
    EXPECT_EQ(t[0], 0x00);
    // Pattern 8 is drawn from a bitmap and has no triplets, so the call reports false.
    EXPECT_FALSE(hw_lcd_pattern_triplet(8, 0, 0, t));

    // The background in the colour's top four bits: 0xF81F is red 15, green
    // 0, blue 15.
    lines.clear();
    EXPECT_EQ(kavo_lcd_background_set(0xF81F), 1);
    p = Panel();
    const Tokens first = Seq({Cmd(0x75, {0, 129}), Cmd(0x15, {0, 1}), Cmd(0x5C)});
    EXPECT_EQ(Tokens(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(first.size())), first);
    // The pixel is 0xF0F, and two of them packed into three bytes are F0 FF 0F.
    EXPECT_EQ(p[first.size()], "D:F0");
    EXPECT_EQ(p[first.size() + 1], "D:FF");
    EXPECT_EQ(p[first.size() + 2], "D:0F");
}

}  // namespace

}  // namespace lcd_test
