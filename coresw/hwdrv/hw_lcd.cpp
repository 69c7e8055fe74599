// The two colour LCD panel drivers. They differ in their command bytes and
// a few constants; one implementation serves both, and each has its own row
// of operations for the colour LCD simulation's panel driver table.
//
// Locking: the colour LCD simulation takes the LCD lock before it calls the
// operations it guards; the operations give it back when they end, a
// refresh that starts a transfer when the transfer ends.
#include "hw_lcd.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "hw_board.h"
#include "kavo_vexo_trace.h"
#include "host/fatal.h"
#include "hw_call_timer.h"
#include "hw_delay.h"
#include "hw_io.h"
#include "hw_irq.h"
#include "kavo_lcd_color.h"


namespace {

constexpr std::uint8_t OFF = HW_LCD_OFF;

enum class Controller : std::uint8_t { kSed15g10ito, kLds172 };

// A driver's information record and state.
struct Driver : hw_lcd_info {
    // Selects the command set in each operation, and is the one field that op_init carries over.
    Controller controller;
    // The rows waiting to be sent: first and end (exclusive).
    bool dirty;
    // Frame buffer rows, counted from 0 and meaningful only while dirty is set.
    int dirty_first;
    int dirty_end;
    // In blocks of four rows, 1 to 23, for the SED15G10ITO; in rows, a multiple of four up to 96,
    // for the LDS172.
    std::uint8_t partial_start;
    std::uint16_t background;  // the saved background colour
    // Called once the transfer has ended or been aborted; may be null.
    hw_lcd_done done;          // of the refresh in progress
    std::uint8_t timeout;      // call-timer periods left
    std::uint8_t timer;        // call-timer handle, HW_CALL_TIMER_NONE when none runs

    bool sed() const { return controller == Controller::kSed15g10ito; }
};

// A driver as its initialisation leaves it.
constexpr Driver driver_initial(Controller controller) {
    const bool sed = controller == Controller::kSed15g10ito;
    Driver d{};
    d.controller = controller;
    for (std::uint16_t& s : d.sizes) s = LCD_WIDTH;
    d.last_row = LCD_HEIGHT - 1;
    d.last_column = LCD_WIDTH - 1;
    d.panel = sed ? HW_LCD_PANEL_SED15G10ITO : HW_LCD_PANEL_LDS172;
    d.name = sed ? "SED15G10ITO" : "LDS172";
    d.contrast_base = sed ? 41 : 63;
    d.contrast = d.contrast_base;
    d.value7 = 7;
    d.value1 = 1;
    d.display_pattern = HW_LCD_PATTERN_NORMAL;
    d.address_mode = sed ? 0 : 64;
    d.partialmode = HW_LCD_OFF;
    d.timer = HW_CALL_TIMER_NONE;
    return d;
}

// Written by phone tasks under the LCD lock and by the completion and time-out
// handlers in interrupt context; those check the call-timer handle with
// interrupts disabled.
Driver sed15G10ITO_data = driver_initial(Controller::kSed15g10ito);
Driver LDS172_data = driver_initial(Controller::kLds172);

// The argument 0 gives the lock back; the operations that take it themselves pass 1.
void lock_give_back() { kavo_lcd_hw_lock(0); }

// ---- Bytes to the panel ----

void cmd(std::uint8_t command, std::initializer_list<std::uint8_t> data = {}) {
    lcd_if_command_write(command);
    for (std::uint8_t byte : data) lcd_if_data_write(byte, 2);
}

void data_fill(std::uint8_t byte, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) lcd_if_data_write(byte, 2);
}

// Three bytes carry two pixels of 12 bits each.
void triplet_write(const std::uint8_t t[3]) {
    for (int i = 0; i < 3; ++i) lcd_if_data_write(t[i], 2);
}

std::uint8_t memory_write_command(const Driver& d) { return d.sed() ? 0x5C : 0x2C; }

// Sets the panel's memory window (rows, then columns), then asks to write.
void window(const Driver& d, std::uint8_t page_start, std::uint8_t page_end, std::uint8_t col_start,
            std::uint8_t col_end) {
    // Both ends are inclusive. A refused window sends nothing, so the panel keeps the one set
    // before.
    if (!HOST_CHECK(page_start <= page_end)) return;
    if (!HOST_CHECK(col_start <= col_end)) return;
    if (!d.sed()) {
        cmd(0x2B, {page_start, page_end});
        cmd(0x2A, {col_start, col_end});
    } else if (d.address_mode == 6) {
        // In address mode 6 the columns go out before the rows.
        cmd(0x15, {col_start, col_end});
        cmd(0x75, {page_start, page_end});
    } else {
        cmd(0x75, {page_start, page_end});
        cmd(0x15, {col_start, col_end});
    }
    cmd(memory_write_command(d));
}

// The panel's whole memory: 132 x 132 pixels.
constexpr std::uint8_t kMemoryLast = 131;
// 132 rows of 66 triplets, each triplet two pixels wide.
constexpr std::size_t kMemoryBytes = 132 * 66 * 3;  // 26136

constexpr std::uint8_t kSedGamma[] = {0x00, 0xEE, 0xE0, 0x00, 0x00, 0x16, 0x18,
                                      0x1A, 0x23, 0x25, 0x27, 0x29, 0x01, 0x1A};

void sed_contrast_send(const Driver& d) { cmd(0x81, {static_cast<std::uint8_t>(d.contrast & 0x3F), 3}); }

// The SED15G10ITO's supply, contrast and gamma settings of the power-on and
// the resume.
void sed_supply_setup(const Driver& d) {
    // Shared by power-on and resume. The contrast comes from the driver's state, so a resume
    // brings back the level last set.
    cmd(0xBB, {1});
    cmd(0x94);
    cmd(0xD1);
    sed_contrast_send(d);
    lcd_if_command_write(0x82);
    for (std::uint8_t b : kSedGamma) lcd_if_data_write(b, 2);
}

// The LDS172 sequence is cut into steps because power-on and resume run them in different orders:
// the drive levels go before command 0x11 at power-on and after it at resume.
void lds_setup_start() {
    cmd(0x0E);
    cmd(0xBA, {7, 21});
}

void lds_drive_levels() {
    cmd(0xB4, {0, 21, 21, 21, 21, 21});
    cmd(0xB5, {0, 21, 21, 21, 21, 21});
    cmd(0xB6, {50, 127, 127, 127, 127});
    cmd(0xB7, {5});
}

void lds_memory_setup() {
    cmd(0x33, {0, 132, 0});
    cmd(0x37, {0});
    cmd(0x3A, {3});
}

void lds_display_on() {
    cmd(0x29);
    cmd(0xE2, {201, 156, 201, 156});
    cmd(0xF8, {8});
}

// ---- Background ----

// The border outside the visible area in the colour's top four bits of
// red, green and blue.
void background_paint(const Driver& d, std::uint16_t colour) {
    // The colour has 5, 6 and 5 bits for red, green and blue, and the low bits of each are
    // dropped. 0xF800 gives r 15, g 0 and b 0, so the triplet is F0 0F 00, two red pixels.
    const std::uint8_t r = (colour >> 12) & 0xF, g = (colour >> 7) & 0xF, b = (colour >> 1) & 0xF;
    const std::uint8_t t[3] = {static_cast<std::uint8_t>(r << 4 | g), static_cast<std::uint8_t>(b << 4 | r),
                               static_cast<std::uint8_t>(g << 4 | b)};
    const auto strip = [&](std::uint8_t r0, std::uint8_t r1, std::uint8_t c0, std::uint8_t c1, int triplets) {
        // Each strip moves the panel's window, so whoever sends an image afterwards has to set its
        // own window first.
        window(d, r0, r1, c0, c1);
        for (int i = 0; i < triplets; ++i) triplet_write(t);
    };
    strip(0, 129, 0, 1, 132);
    strip(0, 129, 130, 131, 132);
    // One row of 132 pixels is 66 triplets.
    strip(1, 1, 0, 131, 66);
    strip(130, 130, 0, 131, 66);
}

// ---- Transfers ----

std::uint8_t op_refresh(Driver& d, hw_lcd_done done);
// Declared ahead because the time-out handler ends a transfer through it.
std::uint8_t op_abort(Driver& d);

template <Driver& D>
void completion() {
    // The completion callback carries no argument, so the driver is bound as a template parameter.
    hw_int_disable();
    // No timer means that op_abort has already ended this transfer. Without this test the lock
    // would be given back and the caller's function called a second time.
    if (D.timer == HW_CALL_TIMER_NONE) {
        hw_int_enable();
        return;
    }
    // Cleared only here: after an abort the rows stay marked, and the next refresh sends them
    // again.
    D.dirty = false;
    hw_call_timer_stop(&D.timer);
    hw_int_enable();
    hw_sleep_forbid_clear(HW_LCD_SLEEP_FORBID);
    lock_give_back();
    // Runs last, when the lock is free and no transfer is marked as running, so it may start new
    // work.
    if (D.done) D.done();
}

template <Driver& D>
void timeout(std::uint32_t) {
    // The test for 0 keeps a further tick from wrapping the counter round to 255 and starting a
    // new countdown. The abort comes with the tick that brings it to 0.
    if (D.timeout > 0 && --D.timeout == 0) {
        op_abort(D);
        hw_vexo_puts("LCD DMA TIMEOUT!!!", HW_VEXO_CHANNEL_NO_OS);
    }
}

void (*completion_of(const Driver& d))() {
    return d.sed() ? completion<sed15G10ITO_data> : completion<LDS172_data>;
}
hw_call_timer_callback timeout_of(const Driver& d) {
    return d.sed() ? timeout<sed15G10ITO_data> : timeout<LDS172_data>;
}

// Streams a block of the frame buffer to the window set before it; the call
// timer guards it.
void transfer(Driver& d, const std::uint8_t* block, std::uint32_t count, hw_lcd_done done) {
    // The callback and the period count are stored before the transfer starts, since both
    // interrupt handlers use them.
    d.done = done;
    hw_sleep_forbid_set(HW_LCD_SLEEP_FORBID);
    d.timeout = HW_LCD_DMA_TIMEOUT_PERIODS;
    // Interrupts stay off until the timer handle is stored. A completion arriving earlier would
    // find no timer, return at once and leave the lock taken and sleep forbidden.
    hw_int_disable();
    lcd_if_dma_write(count, block, completion_of(d));
    d.timer = hw_call_timer_start(HW_CALL_TIMER_UNIT_1, timeout_of(d), d.timer);
    hw_int_enable();
}

void partial_refresh(Driver& d) { op_refresh(d, nullptr); }

// ---- Test patterns ----

// Draws a pattern without the lock; false for an unknown pattern.
bool pattern_draw(Driver& d, std::uint8_t n) {
    std::uint8_t probe[3];
    const hw_lcd_text_bitmap* bitmap = hw_lcd_text_bitmap_get(n);
    // An unknown pattern is refused before a command goes out, so panel and state stay as they
    // were. The probe's contents are not used.
    if (!bitmap && !hw_lcd_pattern_triplet(n, 0, 0, probe)) return false;
    // A pattern ends partial mode, and the command that follows tells the panel the same.
    d.partialmode = HW_LCD_OFF;
    cmd(d.sed() ? 0xA9 : 0x13);
    const int w = bitmap ? bitmap->width : 0;
    if (bitmap) {
        // Centres the bitmap, two columns for each dot. A width of 40 starts at column 24 and ends
        // at 103 on the LDS172, or 102 on the SED15G10ITO. The first row centres it on row 66: two
        // bands cover rows 50 to 81.
        const int last_column = 2 * (w - w / 2 + 31) + (d.sed() ? 0 : 1);
        window(d, static_cast<std::uint8_t>(66 - 8 * bitmap->bands), 127, static_cast<std::uint8_t>(2 * (32 - w / 2)),
               static_cast<std::uint8_t>(last_column));
    } else {
        window(d, 0, kMemoryLast, 0, kMemoryLast);
    }
    if (d.sed()) {
        // Patterns 1 and 2 both fill the memory with zeros, so on this panel the choice of command
        // is what tells them apart.
        cmd(n == 2 ? 0xA6 : 0xA7);
        // Another command was sent after the window, so memory writing has to be asked for again
        // before the data.
        cmd(0x5C);
    }
    // The columns are stored band after band, one byte for eight dots with bit 0 on top. With a
    // width of 40, dot column 3 of band 1 is byte 43.
    if (bitmap) {
        // Each dot two pixels wide (one triplet) and two high.
        static constexpr std::uint8_t kSet[3] = {0xF0, 0x0F, 0x00};
        static constexpr std::uint8_t kClear[3] = {0xFF, 0xFF, 0xFF};
        for (int band = 0; band < bitmap->bands; ++band)
            for (int dot = 0; dot < 8; ++dot)
                for (int twice = 0; twice < 2; ++twice)
                    for (int x = 0; x < w; ++x)
                        triplet_write((bitmap->columns[band * bitmap->width + x] >> dot) & 1 ? kSet : kClear);
    } else if (d.sed() && (n == 1 || n == 2)) {
        data_fill(0, kMemoryBytes);
    } else {
        std::uint8_t t[3];
        for (int row = 0; row <= kMemoryLast; ++row)
            for (int triplet = 0; triplet < 66; ++triplet) {
                hw_lcd_pattern_triplet(n, row, triplet, t);
                triplet_write(t);
            }
    }
    // Remembered so that full_refresh draws the pattern again in place of the frame buffer.
    d.display_pattern = n;
    return true;
}

// ---- Refresh ----

// The whole frame again, or the test pattern on show.
void full_refresh(Driver& d) {
    if (d.display_pattern != HW_LCD_PATTERN_NORMAL) {
        pattern_draw(d, d.display_pattern);
        return;
    }
    // The visible 128 x 128 pixels start at row 2 and column 2 of the panel's memory.
    window(d, 2, 129, 2, 129);
    transfer(d, hw_lcd_frame_buffer, HW_LCD_FRAME_BYTES, nullptr);
}

std::uint8_t op_refresh(Driver& d, hw_lcd_done done) {
    // Partial mode sends the first 32 rows of the frame buffer whether or not rows are marked
    // dirty.
    if (d.partialmode != HW_LCD_OFF) {
        const int s = d.partial_start;
        // The saved start is in different units: a start address of 40 is stored as 10 for the
        // SED15G10ITO and gives row 40, while the LDS172 stores 40 and gives row 44.
        const int first = d.sed() ? 4 * s : s + 4;
        window(d, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first + 32), 2, 129);
        transfer(d, hw_lcd_frame_buffer, 32 * HW_LCD_ROW_BYTES, done);
        return 1;
    }
    if (!d.dirty) {
        // No transfer will run to give the lock back later, so it is done here, before the
        // caller's function is called.
        lock_give_back();
        return done ? done() : 0;
    }
    window(d, static_cast<std::uint8_t>(d.dirty_first + 2), static_cast<std::uint8_t>(d.dirty_end + 2), 2, 129);
    // Rows 10 up to but not including 20 are sent as 10 rows, starting 10 rows into the buffer.
    transfer(d, hw_lcd_frame_buffer + static_cast<std::size_t>(d.dirty_first) * HW_LCD_ROW_BYTES,
             static_cast<std::uint32_t>(d.dirty_end - d.dirty_first) * HW_LCD_ROW_BYTES, done);
    return 1;
}

std::uint8_t op_abort(Driver& d) {
    hw_int_disable();
    // Tested with interrupts off, so only one of completion and abort ends a given transfer.
    // Returns 0 when none is running.
    if (d.timer == HW_CALL_TIMER_NONE) {
        hw_int_enable();
        return 0;
    }
    lcd_if_dma_abort();
    hw_call_timer_stop(&d.timer);
    hw_int_enable();
    hw_sleep_forbid_clear(HW_LCD_SLEEP_FORBID);
    lock_give_back();
    // The caller's function runs after an abort too, and gets no sign that the image was not sent
    // in full.
    return d.done ? d.done() : 0;
}

// ---- Operations ----

void power_on(Driver& d) {
    if (d.sed()) {
        cmd(0xCA, {12, 32, 12});
        sed_supply_setup(d);
        // The supply is raised in two steps, each followed by a wait of 100 ms.
        cmd(0x20, {8});
        hw_delay_us(100000);
        cmd(0x20, {15});
        hw_delay_us(100000);
        cmd(0xA9);
        cmd(0xAA, {2, 34, 34, 3});
        cmd(0xAB, {0});
        cmd(0xBC, {d.address_mode, 0, 2});
        cmd(0xA7);
        window(d, 0, kMemoryLast, 0, kMemoryLast);
        cmd(0x5C);
        // The whole memory is overwritten before command 0xAF, so its old contents are gone by
        // then.
        data_fill(0, kMemoryBytes);
        cmd(0xAF);
        cmd(0x5C);
    } else {
        lds_setup_start();
        cmd(0x25, {static_cast<std::uint8_t>(d.contrast & 0x7F)});
        cmd(0x23);
        lds_drive_levels();
        cmd(0x11);
        cmd(0x21);
        cmd(0x36, {72});
        cmd(0x13);
        lds_memory_setup();
        window(d, 0, kMemoryLast, 0, kMemoryLast);
        cmd(0x2C);
        data_fill(0, kMemoryBytes);
        // The wait of 111.3 ms falls between filling the memory and turning the display on.
        hw_delay_us(111300);
        lds_display_on();
    }
}

void power_off(const Driver& d) {
    if (d.sed()) {
        cmd(0xAE);
        cmd(0x20, {0});
        cmd(0xD2);
        cmd(0x95);
    } else {
        cmd(0x28);
        cmd(0x10);
    }
    // The reset pin goes off last, after the commands the panel still has to receive. The driver's
    // state is left alone, and resume rebuilds the settings from it.
    hw_io_pin_set(HW_LCD_RESET_PIN, HW_IO_OFF);
}

void resume(Driver& d) {
    const std::uint8_t s = d.partial_start;
    // The area shown before comes back from the saved state. Unlike power-on, resume does not fill
    // the memory; sending the image is up to op_control.
    const bool partial = d.partialmode != HW_LCD_OFF;
    if (d.sed()) {
        sed_supply_setup(d);
        cmd(0x20, {15});
        cmd(0xA7);
        cmd(0xAA, {2, 34, 34, 3});
        cmd(0xAB, {0});
        cmd(0xCA, {12, 32, 12});
        cmd(0xBC, {d.address_mode, 0, 2});
        cmd(0x25);
        cmd(0xAF);
        // Eight blocks of four rows, s to s + 7, make the 32 rows of the partial area.
        if (partial) cmd(0xA8, {s, static_cast<std::uint8_t>(s + 7)});
        else cmd(0xA9);
    } else {
        lds_setup_start();
        cmd(0x11);
        cmd(0x25, {static_cast<std::uint8_t>(d.contrast & 0x7F)});
        cmd(0x21);
        cmd(0x36, {72});
        cmd(0x23);
        lds_drive_levels();
        if (partial) {
            cmd(0x30, {s, static_cast<std::uint8_t>(s + 32)});
            cmd(0x12);
        } else {
            cmd(0x13);
        }
        lds_memory_setup();
        lds_display_on();
    }
}

std::uint8_t op_control(Driver& d, std::uint8_t command) {
    switch (command) {
        case HW_LCD_POWER_ON: power_on(d); break;
        case HW_LCD_POWER_OFF: power_off(d); break;
        case HW_LCD_ADDRESS_MODE_6:
        case HW_LCD_ADDRESS_MODE_0:
            if (d.sed()) {
                const std::uint8_t mode = command == HW_LCD_ADDRESS_MODE_6 ? 6 : 0;
                // Asking for the mode already set changes nothing and redraws nothing. The LDS172
                // ignores both address mode commands.
                if (mode != d.address_mode) {
                    // Stored before the redraw, because window chooses its command order by it.
                    d.address_mode = mode;
                    cmd(0xBC, {mode, 0});
                    cmd(0xAF);
                    cmd(0x5C);
                    full_refresh(d);
                }
            }
            break;
        case HW_LCD_RESUME:
        case HW_LCD_RESUME_QUIET:
            resume(d);
            // The quiet form sends no image. If rows are waiting, the plain form sends none either
            // and leaves them to the next refresh.
            if (command == HW_LCD_RESUME && !d.dirty) {
                if (d.partialmode != HW_LCD_OFF) {
                    cmd(0x5C);
                    partial_refresh(d);
                } else {
                    // The border goes first, since painting it moves the window that the frame
                    // needs.
                    background_paint(d, d.background);
                    full_refresh(d);
                }
            }
            break;
        default: break;
    }
    lock_give_back();
    return 1;
}

std::uint8_t op_init(Driver& d) {
    // Everything but the controller returns to its start value, including contrast, background and
    // dirty rows. It must not run during a transfer: with the timer handle cleared, the completion
    // would return early and keep the lock.
    d = driver_initial(d.controller);
    lcd_if_init(0, 2);
    return 1;
}

std::uint8_t op_contrast(Driver& d, std::uint8_t contrast) {
    // Reports a value above 100 but does not stop it.
    HOST_CHECK(contrast <= 100);
    kavo_lcd_hw_lock(1);
    if (d.sed()) {
        // With the initial base of 41, a contrast of 50 gives 10 + 41 - 9 = 42, and 100 gives 52.
        // Results of 64 and more are held at 63.
        const auto v = static_cast<std::uint8_t>(contrast / 5 + (d.contrast_base & 0x3F) - 9);
        d.contrast = v < 64 ? v : 63;
        sed_contrast_send(d);
        cmd(0x5C);
    } else {
        // With the initial base of 63, a contrast of 50 gives 64. A sum above 127 turns negative
        // in the signed byte and is held at 127: base 127 and contrast 100 make 138, which becomes
        // -118.
        const auto v = static_cast<std::int8_t>(contrast / 5 + (d.contrast_base & 0x7F) - 9);
        d.contrast = v < 0 ? 127 : static_cast<std::uint8_t>(v);
        cmd(0x25, {static_cast<std::uint8_t>(d.contrast & 0x7F)});
    }
    lock_give_back();
    return 1;
}

std::uint8_t op_test_pattern(Driver& d, std::uint8_t pattern) {
    const bool known = pattern_draw(d, pattern);
    // Drawing writes its bytes directly and starts no transfer, so the lock can go back at once.
    lock_give_back();
    return known ? 1 : 0;
}

std::uint8_t op_partial(Driver& d, std::uint8_t on, std::uint8_t startaddress) {
    if (!HOST_CHECK(startaddress < 128)) {
        // The caller already holds the lock. Paths that start a transfer leave its return to the
        // completion; the others, like this one, give it back themselves.
        lock_give_back();
        return 1;
    }
    if (on == HW_LCD_ON) {
        const bool already = d.partialmode != HW_LCD_OFF;
        if (d.sed()) {
            // A start address of 40 gives block 10, 2 is raised to block 1, and 127 is lowered to
            // block 23.
            const std::uint8_t s = static_cast<std::uint8_t>(std::clamp((startaddress >> 2) & 0x3F, 1, 23));
            if (already) {
                cmd(0xA8, {s, static_cast<std::uint8_t>(s + 7)});
                d.partial_start = s;
                partial_refresh(d);
            } else {
                // Partial mode runs two contrast steps lower; leaving it adds the two back.
                if (d.contrast > 1) {
                    d.contrast = static_cast<std::uint8_t>(d.contrast - 2);
                    cmd(0x81, {d.contrast, 3});
                }
                // The buffer and border are cleared on entry, and no transfer is started. The
                // partial image follows with the next refresh, so the lock is given back below.
                std::memset(hw_lcd_frame_buffer, 0, HW_LCD_FRAME_BYTES);
                background_paint(d, 0);
                cmd(0xA8, {s, static_cast<std::uint8_t>(s + 7)});
                d.partial_start = s;
                d.partialmode = HW_LCD_ON;
                lock_give_back();
            }
        } else {
            // Rounded down to a multiple of four and held at 96: 43 gives 40, and 100 gives 96.
            const std::uint8_t s = static_cast<std::uint8_t>(std::min(startaddress & 0xFC, 96));
            if (!already) background_paint(d, 0);
            cmd(0x30, {s, static_cast<std::uint8_t>(s + 32)});
            if (!already) cmd(0x12);
            d.partial_start = s;
            d.partialmode = HW_LCD_ON;
            // Unlike the first entry on the other panel, this sends the image at once, so the
            // transfer gives the lock back.
            partial_refresh(d);
        }
        return 1;
    }
    if (d.partialmode == HW_LCD_OFF) {
        lock_give_back();
        return 1;
    }
    d.partialmode = HW_LCD_OFF;
    if (d.sed()) {
        cmd(0xA9);
        d.contrast = static_cast<std::uint8_t>(d.contrast + 2);
        cmd(0x81, {d.contrast, 3});
    } else {
        cmd(0x13);
    }
    // The partial image is wiped, so the full frame starts with all bytes 0xFF until new images
    // are copied in.
    std::memset(hw_lcd_frame_buffer, 0xFF, HW_LCD_FRAME_BYTES);
    background_paint(d, d.background);
    full_refresh(d);
    return 1;
}

std::uint8_t op_blit(Driver& d, const hw_lcd_image* source, int x1, int y1, int x2, int y2, int targetX,
                  int targetY) {
    kavo_lcd_hw_lock(1);
    // The last two tests refuse a negative row without a failed assertion. A refused call also
    // returns 1, so the caller cannot see it.
    const bool args_ok = HOST_CHECK(x1 < x2) && HOST_CHECK(y1 < y2) && HOST_CHECK(targetX < LCD_WIDTH) &&
                         HOST_CHECK(targetY < LCD_HEIGHT) && HOST_CHECK(source != nullptr) && y1 >= 0 &&
                         targetY >= 0;
    if (!args_ok) {
        lock_give_back();
        return 1;
    }
    // The rows that reach the frame buffer: from the target row on, within
    // the buffer's 128 rows.
    const int rows = std::min(y2 - y1 + 1, LCD_HEIGHT - targetY);
    // The range grows to cover old and new rows and those between: rows 10 to 20 waiting and 10
    // new rows at 50 give 10 to 60. With y1 0, y2 127 and target row 100, 28 rows are marked.
    if (d.dirty) {
        d.dirty_first = std::min(d.dirty_first, targetY);
        d.dirty_end = std::max(d.dirty_end, targetY + rows);
    } else {
        d.dirty = true;
        d.dirty_first = targetY;
        d.dirty_end = targetY + rows;
    }
    if (source->format == HW_LCD_IMAGE_ROWS) {
        const std::uint16_t width = source->width;
        // Rows are copied whole in one block, so the image must span the full width. Otherwise
        // nothing is copied, though the rows are already marked.
        if (HOST_CHECK((x1 == 0)&&(width == 128)&&(targetX == 0)&&(x2 == 127)) && source->rows) {
            // Source rows beyond 127 are not read.
            const int copied = std::max(0, std::min(rows, LCD_HEIGHT - y1));
            // With y1 at 120 and 20 rows wanted, only 8 are copied.
            std::memcpy(hw_lcd_frame_buffer + static_cast<std::size_t>(targetY) * HW_LCD_ROW_BYTES,
                        source->rows + static_cast<std::size_t>(y1) * HW_LCD_ROW_BYTES,
                        static_cast<std::size_t>(copied) * HW_LCD_ROW_BYTES);
        }
    } else if (source->format != HW_LCD_IMAGE_IN_FRAME) {
        HOST_CHECK(0);
    }
    // Nothing has been sent to the panel yet; op_refresh does that with the marked rows.
    lock_give_back();
    return 1;
}

std::uint8_t op_background(Driver& d, std::uint16_t colour) {
    kavo_lcd_hw_lock(1);
    // Kept so that resume and the end of partial mode can paint the same border again.
    d.background = colour;
    background_paint(d, colour);
    lock_give_back();
    return 1;
}

std::uint8_t op_contrast_adjust(Driver& d, std::int8_t step) {
    const bool sed = d.sed();
    // The steps -127, 126 and 127 are queries that return a constant and change nothing.
    if (step == -127) return sed ? 15 : 11;
    if (step == 126) return 5;
    if (step == 127) return sed ? 52 : 116;
    const int top = sed ? 63 : 127;
    // Only the base moves; the panel sees it with the next op_contrast. On the SED15G10ITO a base
    // of 41 and a step of 30 give 63, not 71.
    d.contrast_base = static_cast<std::uint8_t>(std::clamp(d.contrast_base + step, 0, top));
    return d.contrast_base;
}

// ---- The rows of the panel driver table ----

template <Driver& D>
struct Row {
    // The table holds plain function pointers, so each function gets its driver from the template
    // parameter.
    static std::uint8_t control(std::uint8_t c) { return op_control(D, c); }
    static std::uint8_t init() { return op_init(D); }
    static std::uint8_t contrast(std::uint8_t v) { return op_contrast(D, v); }
    static std::uint8_t pattern(std::uint8_t p) { return op_test_pattern(D, p); }
    // Points at the live state, so a holder of the pointer sees later changes.
    static const hw_lcd_info* info() { return &D; }
    static std::uint8_t partial(std::uint8_t on, std::uint8_t start) { return op_partial(D, on, start); }
    static std::uint8_t blit(const hw_lcd_image* s, int x1, int y1, int x2, int y2, int tx, int ty) {
        return op_blit(D, s, x1, y1, x2, y2, tx, ty);
    }
    static std::uint8_t refresh(hw_lcd_done done) { return op_refresh(D, done); }
    static std::uint8_t abort() { return op_abort(D); }
    static std::uint8_t background(std::uint16_t colour);
    static std::uint8_t adjust(std::int8_t step) { return op_contrast_adjust(D, step); }
    static constexpr hw_lcd_driver row() {
        // The order has to match the members of hw_lcd_driver.
        return {control, init, contrast, pattern, info, partial, blit, refresh, abort, background, adjust};
    }
};

// The two specialisations must come before row() is used below, since it takes the address of
// background.
template <>
std::uint8_t Row<sed15G10ITO_data>::background(std::uint16_t colour) {
    // A failed check here does not stop the painting.
    HOST_CHECK(sed15G10ITO_data.partialmode == OFF);
    return op_background(sed15G10ITO_data, colour);
}
template <>
std::uint8_t Row<LDS172_data>::background(std::uint16_t colour) {
    HOST_CHECK(LDS172_data.partialmode == OFF);
    return op_background(LDS172_data, colour);
}

}  // namespace

const hw_lcd_driver hw_lcd_sed15g10ito_driver = Row<sed15G10ITO_data>::row();
const hw_lcd_driver hw_lcd_lds172_driver = Row<LDS172_data>::row();

void hw_lcd_reset_for_test() {
    // The timer handle is reset without stopping a timer, so no transfer should be running.
    sed15G10ITO_data = driver_initial(Controller::kSed15g10ito);
    LDS172_data = driver_initial(Controller::kLds172);
    hw_lcd_if_reset_for_test();
    std::memset(hw_lcd_frame_buffer, 0, sizeof hw_lcd_frame_buffer);
}
