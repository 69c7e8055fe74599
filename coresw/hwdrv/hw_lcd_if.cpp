// The LCD serial interface of the UIF block: command and data bytes, the
// read byte, the block write by DMA and the LDS172 identification.
#include "ctsi.h"
#include "hw_delay.h"
#include "hw_dma.h"
#include "hw_io.h"
#include "hw_lcd.h"
#include "simulation.h"
#include "uif.h"

std::uint8_t hw_lcd_frame_buffer[HW_LCD_FRAME_BYTES + 8];

namespace {

// The block write in progress. Started by a phone task, continued by the
// DMA completion in interrupt context; the two never run at once.
struct BlockWrite {
    // Set before the first chunk starts, and cleared by the completion that finds nothing left or
    // by an abort.
    bool busy;
    void (*done)();
    // Bytes not yet given to a chunk. It is already 0 while the last chunk is under way, which is
    // how the next completion knows the block has ended.
    std::uint32_t rest;
    const std::uint8_t* next;
};
BlockWrite block{};

bool wait_status(std::uint16_t bit) {
    for (int i = 0; i < HW_LCD_IF_WAIT_READS; ++i)
        if (simulation_reg_read16(UIFUISTR) & bit) return true;
    return false;
}

bool wait_ready() { return wait_status(HW_LCD_IF_READY_0) && wait_status(HW_LCD_IF_READY_1); }

void chunk_complete();

// One DMA start of `length` bytes after the chunk's first byte, which is
// written directly and starts the transfer.
void chunk_start(const std::uint8_t* chunk, std::uint16_t length) {
    // The DMA is armed from chunk + 1 before chunk[0] goes out, since that write sets the transfer
    // going and the channel must be ready by then.
    uif_lcd_dma_announce();
    hw_dma_start(HW_DMA_CH0, HW_DMA_LCD, HW_DMA_MEMORY_TO_IO, 1, length, chunk + 1, chunk_complete, 0);
    simulation_reg_write16(UIFLCDTDR, chunk[0]);
}

void chunk_complete() {
    // A full chunk is one direct byte plus HW_DMA_MAX_COUNT bytes by DMA, so anything longer than
    // that count needs at least a full chunk.
    if (block.rest > HW_DMA_MAX_COUNT) {
        block.rest -= HW_LCD_DMA_CHUNK;
        const std::uint8_t* chunk = block.next;
        // rest and next are moved on before the start, so the following completion finds them up
        // to date; the local copy keeps this chunk's address.
        block.next += HW_LCD_DMA_CHUNK;
        chunk_start(chunk, HW_DMA_MAX_COUNT);
    } else if (block.rest > 0) {
        const auto length = static_cast<std::uint16_t>(block.rest - 1);
        block.rest = 0;
        chunk_start(block.next, length);
    } else {
        // Cleared before the callback, so that the callback may itself start the next block write
        // without its busy mark being wiped.
        block.busy = false;
        if (block.done) block.done();
    }
}

}  // namespace

void lcd_if_init(std::uint8_t mode, std::uint8_t flag) {
    simulation_reg_write16(CTSIMCUCCSR2, 3);
    // mode replaces the low four bits and must fit in them, as it is not masked. Bits 7 and 8 are
    // then cleared, and flag 1 alone sets bit 8 again.
    std::uint16_t v = static_cast<std::uint16_t>((simulation_reg_read16(UIFUISER) & 0xFFF0) | mode);
    v &= 0xFE7F;
    if (flag == 1) v |= 0x0100;
    simulation_reg_write16(UIFUISER, v);
    hw_io_pin_mode_set(HW_LCD_RESET_PIN, HW_IO_OUTPUT);
    hw_io_pin_set(HW_LCD_RESET_PIN, HW_IO_OFF);
    hw_delay_us(10);
    hw_io_pin_set(HW_LCD_RESET_PIN, HW_IO_ON);
}

std::uint8_t lcd_if_command_write(std::uint8_t byte) {
    if (!wait_ready()) return 0;
    hw_delay_us(1);
    simulation_reg_write16(UIFLCDCR, byte);
    return 1;
}

std::uint8_t lcd_if_data_write(std::uint8_t byte, std::uint8_t strobe) {
    if (!wait_ready()) return 0;
    hw_delay_us(1);
    if (strobe == 1) hw_io_pin_set(HW_LCD_STROBE_PIN, HW_IO_ON);
    simulation_reg_write16(UIFLCDTDR, byte);
    if (strobe == 1) {
        // The pin stays on until the interface is ready again or the wait gives up.
        wait_ready();
        hw_io_pin_set(HW_LCD_STROBE_PIN, HW_IO_OFF);
    }
    return 1;
}

std::uint8_t lcd_if_data_read(std::uint8_t* out) {
    if (!wait_status(HW_LCD_IF_READ_WAITING)) return 0;
    *out = static_cast<std::uint8_t>(simulation_reg_read16(UIFCAMRDR) & 0xFF);
    return 1;
}

std::uint8_t lcd_if_dma_write(std::uint32_t count, const std::uint8_t* buffer, void (*done)()) {
    // A count of 0 is refused here because the length below is count - 1. The buffer must stay
    // valid until `done` is called, since the DMA reads from it after the return.
    if (count == 0 || !buffer || !wait_ready()) return 0;
    block.busy = true;
    hw_delay_us(1);
    block.done = done;
    std::uint16_t length = 0;
    if (count > HW_DMA_MAX_COUNT) {
        block.rest = count - HW_LCD_DMA_CHUNK;
        block.next = buffer + HW_LCD_DMA_CHUNK;
        length = HW_DMA_MAX_COUNT;
    } else {
        block.rest = 0;
        length = static_cast<std::uint16_t>(count - 1);
    }
    chunk_start(buffer, length);
    return 1;
}

void lcd_if_dma_abort() {
    // The callback and the rest are dropped before the channel stops, so a late completion has
    // nothing to continue or call. The aborted block's `done` is not called.
    block.done = nullptr;
    block.rest = 0;
    block.busy = false;
    hw_dma_stop(HW_DMA_CH0);
}

bool lcd_if_busy() { return block.busy; }

std::uint8_t lds172_id_read(std::uint8_t* out) {
    // lcd_if_init rewrites this register and pulses the panel's reset line, so the old setting is
    // kept and put back at the end.
    const std::uint16_t saved = simulation_reg_read16(UIFUISER);
    lcd_if_init(0, 2);
    lcd_if_command_write(0x11);
    hw_delay_us(1000);
    simulation_reg_write16(UIFUISER, static_cast<std::uint16_t>((saved & 0xFFF0) | 9));
    simulation_reg_write16(UIFUICR, 0x1000);
    lcd_if_command_write(0xDA);
    // Both reads store to the same place: the second byte replaces the first, and if one read
    // fails the other's byte remains.
    lcd_if_data_read(out);
    lcd_if_data_read(out);
    simulation_reg_write16(UIFUICR, 0x10);
    simulation_reg_write16(UIFUISER, saved);
    return 1;
}

void hw_lcd_if_reset_for_test() { block = {}; }
