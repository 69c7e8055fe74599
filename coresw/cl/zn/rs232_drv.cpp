/*
 * Moves serial bytes between the UART and RS232_TASK. On receive, the interrupt handler fills a
 * work block, which rs232_rx_process swaps for a fresh one and hands to the medium, picking the
 * line format from an "AT" when detection is armed. On transmit, blocks wait in a linked queue:
 * rs232_tx_fill writes pieces of the head, the transmit interrupt asks for more or reports the
 * block done, and rs232_tx_block_done frees it and starts the next. Handlers neither allocate nor
 * free; the task side switches a source off while it changes the pointers shared with its handler.
 */
#include "rs232_drv.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "prod_info.h"
#include "terminal_adapter.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_accif.h"
#include "hw_irq.h"
#include "hw_kxp.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_cpu.h"
#include "os_fiqueue.h"
#include "os_mem.h"
#include "pup.h"
#include "rs232_media.h"
#include "simulation.h"

namespace {

using accif_uart::kAtTerminator;
using accif_uart::kClockSelect;
using accif_uart::kControl;
using accif_uart::kFifoThreshold;
using accif_uart::kLineControl;
using accif_uart::kLineStatus;

constexpr std::uint16_t kLineOutputBit = 0x200;
constexpr std::uint16_t kEarlyPosted = 1;
constexpr std::uint8_t kStatusErrors = 0x03;  // both set: a line error
constexpr std::uint8_t kStatusTxIdle = 0x04;
constexpr unsigned kIdlePolls = 10000;
constexpr std::uint32_t kDriverEnableField = 0xC0040;
constexpr std::uint32_t kAccessoryField = 0x162000;

// The constant local records.
constexpr std::uint8_t kLocal[6][2] = {{RS232_LOCAL_MARK, 0},
                                       {RS232_LOCAL_MARK, RS232_LOCAL_TX_DONE},
                                       {RS232_LOCAL_MARK, RS232_LOCAL_TX_DATA},
                                       {RS232_LOCAL_MARK, RS232_LOCAL_TX_RESUME},
                                       {RS232_LOCAL_MARK, RS232_LOCAL_RX_EARLY},
                                       {RS232_LOCAL_MARK, RS232_LOCAL_ACCESSORY}};

unsigned UartRxRead(std::uint8_t* buffer) { return hw_uart_rx_read(buffer); }
std::uint8_t UartStatus() { return hw_ybus_status_get(); }
std::uint16_t UartTxPointers() { return hw_uart_tx_count_get(); }
void UartTxWrite(const std::uint8_t* bytes, unsigned n) { hw_uart_tx_write(bytes, n); }
constexpr rs232_uart_access kAccif = {UartRxRead, UartStatus, UartTxPointers, UartTxWrite};
// The receive, status and transmit paths reach the UART through this table, so another one can
// stand in for the hardware.
std::atomic<const rs232_uart_access*> g_uart{&kAccif};

// ---- Receive side ----

std::atomic<rs232_rx_work*> g_work{nullptr};
// Counts one for each interrupt that reports a line error and one for each byte dropped for want
// of room.
std::atomic<std::uint32_t> g_line_errors{0};
std::atomic<bool> g_at_armed{false};
// The last byte of the previous block as received, so that an "AT" split between two blocks is
// still found.
std::uint8_t g_last_byte = 0;

// ---- Transmit side ----

std::atomic<void (*)()> g_fill{nullptr};
std::atomic<rs232_tx_node*> g_head{nullptr};
// Bytes of the head block already written to the FIFO; it must go back to 0 whenever the head
// changes.
std::atomic<std::uint16_t> g_sent{0};
// True from the first fill of an idle transmitter until rs232_tx_block_done finds the queue empty.
bool g_busy = false;
std::atomic<bool> g_suspended{false};
// Set when a fill was turned away during suspension, which tells rs232_tx_resume that it has to
// restart the output.
bool g_stalled = false;
std::atomic<bool> g_char_pending{false};
std::uint8_t g_char = 0;

std::atomic<void (*)()> g_accessory{nullptr};

char g_pnp[RS232_PNP_TEXT_LENGTH - 6 + 1];
constexpr char kPnpTemplate[] = "OXQXXXX\\XXXXXXXX\\MODEM\\MDMGEN\\Velto Mobile Phones XXXX Data";
static_assert(sizeof kPnpTemplate - 1 == RS232_PNP_TEXT_LENGTH - 6);

rs232_rx_work* NewWork() {
    auto* work = static_cast<rs232_rx_work*>(os_block_alloc_no_wait(sizeof(rs232_rx_work)));
    HOST_ASSERT(work && "rs232_rx_work_block");
    std::uint8_t* block = kmf_block_alloc(RS232_HEADER_ROOM + RS232_RX_DATA_SIZE, false);
    HOST_ASSERT(block && "rs232_rx_work_block->data");
    work->count = 0;
    work->flags = 0;
    // data points past room kept for a header, so whoever frees the block must first step back by
    // RS232_HEADER_ROOM.
    work->data = block + RS232_HEADER_ROOM;
    return work;
}

void FreeWork(rs232_rx_work* work) {
    if (!work) return;
    kmf_block_free(work->data - RS232_HEADER_ROOM);
    os_block_dealloc(work);
}

// The bytes waiting in the FIFO go to the work block; once it is full the
// rest are read and dropped as line errors. After 900 bytes RS232_TASK
// hears of it once.
void Collect() {
    std::uint8_t buffer[16];
    // The cap keeps the loop inside the buffer even if the accessor reports more than 16 bytes.
    const unsigned n = std::min(g_uart.load()->rx_read(buffer), 16u);
    rs232_rx_work* work = g_work.load();
    for (unsigned i = 0; i < n; ++i) {
        if (work && work->count < RS232_RX_DATA_SIZE) {
            work->data[work->count++] = buffer[i];
        } else {
            g_line_errors.fetch_add(1);
        }
    }
    // The flag lives in the work block, so the next block can post its own early notice.
    if (work && !(work->flags & kEarlyPosted) && work->count > RS232_RX_EARLY) {
        work->flags |= kEarlyPosted;
        fiq_msg_queue_put(OS_TASK_ID_RS232, rs232_local_word(RS232_LOCAL_RX_EARLY));
    }
}

// The line formats an "AT" or "at" selects, by its two bytes as received.
struct AtFormat {
    std::uint16_t pair[2];
    std::uint8_t data_bits, parity, terminator;
};
// The rows differ in bit 7, where a 7-bit format carries its parity. 'A' (0x41) has two ones and
// 'T' (0x54) three, so even parity gives 0x41 0xD4, the second row, and odd parity 0xC1 0x54, the
// third. The terminator is a carriage return with its bit 7 set to match: 13 or 0x8D.
constexpr AtFormat kAtFormats[] = {{{0x4154, 0x6174}, 2, 1, 13},
                                   {{0x41D4, 0xE174}, 1, 3, 0x8D},
                                   {{0xC154, 0x61F4}, 1, 2, 13},
                                   {{0xC1D4, 0xE1F4}, 1, 4, 0x8D}};

bool AtPair(std::uint8_t a, std::uint8_t t) {
    // Bit 7 may be parity and is ignored here. Both letters must have the same case, so "At" does
    // not count.
    a &= 0x7F;
    t &= 0x7F;
    return (a == 'A' && t == 'T') || (a == 'a' && t == 't');
}

// The line format of an "AT" as received.
void AtDetect(const std::uint8_t* data, unsigned count) {
    int found = -1;  // index of the T; 0 is the pair across the blocks
    // data[0] needs at least one byte, which rs232_rx_process ensures. A pair across the blocks
    // wins over those inside the block; among the latter the last one wins.
    if (AtPair(g_last_byte, data[0])) {
        found = 0;
    } else {
        for (unsigned i = 1; i < count; ++i) {
            if (AtPair(data[i - 1], data[i])) found = static_cast<int>(i);
        }
    }
    if (found < 0) return;
    const std::uint8_t a = found == 0 ? g_last_byte : data[found - 1];
    const std::uint8_t t = data[found];
    const auto pair = static_cast<std::uint16_t>(a << 8 | t);
    const AtFormat* format = std::find_if(std::begin(kAtFormats), std::end(kAtFormats),
                                          [pair](const AtFormat& f) { return f.pair[0] == pair || f.pair[1] == pair; });
    // The table holds all eight bit 7 variants that AtPair accepts, so this only matters if the
    // two are changed apart.
    if (format == std::end(kAtFormats)) return;
    simulation_reg_write16(kAtTerminator, format->terminator);
    rs232_line_format_set(format->data_bits, format->parity, 1);
}

void TxLevel(unsigned n) { hw_uart_tx_threshold_set(n); }

void Configure() {
    simulation_reg_write16(kControl[2], 16);
    simulation_reg_write16(kControl[3], 24);
    (void)simulation_reg_read16(kControl[3]);
    simulation_reg_write16(kControl[4], 121);
}

// The codes have gaps at 6 and 8, so both directions search the table instead of computing an
// index. 9600 gives code 7; a speed that is not listed gives RS232_SPEED_CODE_NONE, and an unknown
// code gives speed 0.
constexpr struct {
    std::uint8_t code;
    std::uint32_t speed;
} kSpeedCodes[] = {{3, 1200},  {4, 2400},   {5, 4800},   {7, 9600},    {9, 19200},
                   {10, 28800}, {11, 38400}, {12, 57600}, {13, 115200}, {14, 230400}};

}  // namespace

SimWord rs232_local_word(std::uint8_t type) {
    HOST_ASSERT(type >= RS232_LOCAL_TX_DONE && type <= RS232_LOCAL_ACCESSORY && type != RS232_LOCAL_TX_DATA);
    // The type is the row index, so the rows of kLocal must stay in the order of the type values.
    // The word is the address of a constant and must not be freed as a block.
    return reinterpret_cast<SimWord>(kLocal[type]);
}

bool rs232_local_constant(SimWord word) {
    // The addresses are compared as integers because the word may point to an unrelated block, and
    // ordering such pointers directly is not defined.
    const auto p = reinterpret_cast<std::uintptr_t>(word);
    const auto first = reinterpret_cast<std::uintptr_t>(&kLocal);
    return p >= first && p < first + sizeof kLocal;
}

void rs232_uart_access_use(const rs232_uart_access* access) { g_uart.store(access ? access : &kAccif); }

std::uint8_t rs232_speed_code(std::uint32_t speed) {
    for (const auto& s : kSpeedCodes) {
        if (s.speed == speed) return s.code;
    }
    return RS232_SPEED_CODE_NONE;
}

std::uint32_t rs232_code_speed(std::uint8_t code) {
    for (const auto& s : kSpeedCodes) {
        if (s.code == code) return s.speed;
    }
    return 0;
}

void rs232_speed_change(std::uint32_t speed) {
    // Lets bytes still on their way out finish at the old speed. The wait is bounded: after 10000
    // polls the speed changes anyway.
    for (unsigned i = 0; i < kIdlePolls && !(g_uart.load()->status() & kStatusTxIdle); ++i) {
    }
    uart_speed_set(0, speed);
}

// ---- Start and stop ----

void rs232_drv_start() {
    rs232_media_line_state_clear();
    g_suspended.store(false);
    g_char_pending.store(false);
    g_stalled = false;
    g_busy = false;
    g_line_errors.store(0);
    g_sent.store(0);

    simulation_reg_write16(kControl[1], 0x211);
    Configure();
    simulation_reg_write16(kControl[3], 6);
    simulation_reg_write16(kClockSelect, 16);
    simulation_reg_write16(kControl[5], 4);
    simulation_reg_write16(kLineControl, 4);
    simulation_reg_write16(kLineStatus, 3);
    hw_kxp_bits_write(kDriverEnableField, 0);
    simulation_reg_write16(kControl[6], static_cast<std::uint16_t>(simulation_reg_read16(kControl[6]) & ~1u));
    simulation_reg_write16(kFifoThreshold, 8);
    TxLevel(16);

    rs232_rx_reset();
    g_stalled = false;
    // Code 13 stands for 115200 in kSpeedCodes; the two lines have to agree.
    rs232_media_speed_code_store(13);
    uart_speed_set(0, 115200);

    // Requests left over from before or during the set-up are dropped before the handlers go in.
    hw_irq_clear(RS232_RX_SOURCE);
    hw_irq_clear(RS232_TX_SOURCE);
    hw_irq_clear(RS232_WAKE_SOURCE);
    hw_fiq_handler_register(RS232_TX_SLOT, rs232_tx_isr, RS232_TX_SOURCE);
    hw_fiq_handler_register(RS232_RX_SLOT, rs232_rx_isr, RS232_RX_SOURCE);
    hw_fiq_handler_register(RS232_AT_SLOT, rs232_autobaud_isr, RS232_AT_SOURCE);
    hw_irq_enable(RS232_RX_SOURCE);
    hw_irq_enable(RS232_TX_SOURCE);
    g_fill.store(rs232_tx_fill);
    hw_irq_disable(RS232_WAKE_SOURCE);

    simulation_reg_write16(kClockSelect, 16);
    rs232_pnp_id_prepare();
    rs232_line_output_on();
    Configure();
    simulation_reg_write16(kClockSelect, 16);

    rs232_media_line_format_init();
    // Balanced by sleep_allow in rs232_drv_stop.
    sleep_forbid();
}

void rs232_drv_stop() {
    os_timer_stop(RS232_ACI_BUSY_TIMER);
    rs232_accessory_callback_set(nullptr);
    // Both sources go off before the handlers are removed and the blocks freed; otherwise an
    // interrupt could still use a node or work block that is gone.
    hw_irq_disable(RS232_RX_SOURCE);
    hw_irq_disable(RS232_TX_SOURCE);
    simulation_reg_write16(kControl[2], 16);
    simulation_reg_write16(kControl[4], 2);
    simulation_reg_write16(kControl[3], 4);
    hw_fiq_handler_register(RS232_TX_SLOT, nullptr, -1);
    hw_fiq_handler_register(RS232_RX_SLOT, nullptr, -1);
    hw_fiq_handler_register(RS232_AT_SLOT, nullptr, -1);
    g_fill.store(nullptr);
    // Taking the whole list in one exchange leaves the queue empty before the first node is freed.
    // next is read before its node goes.
    for (rs232_tx_node* node = g_head.exchange(nullptr); node;) {
        rs232_tx_node* next = node->next;
        kmf_block_free(node->data - RS232_HEADER_ROOM);
        os_block_dealloc(node);
        node = next;
    }
    g_sent.store(0);
    g_busy = false;
    g_char_pending.store(false);
    FreeWork(g_work.exchange(nullptr));
    sleep_allow();
}

// ---- Receive ----

void rs232_rx_reset() {
    hw_irq_disable(RS232_RX_SOURCE);
    // The swap happens with the source off, so the receive handler cannot be writing to the old
    // block when it is freed below.
    rs232_rx_work* old = g_work.exchange(NewWork());
    hw_irq_enable(RS232_RX_SOURCE);
    FreeWork(old);
    g_suspended.store(false);
    rs232_media_tx_accounting_clear();
    // Without this an 'A' from before the reset could pair with a 'T' after it.
    g_last_byte = 0;
    g_at_armed.store(false);
}

void rs232_rx_isr(int) {
    hw_accif_source_clear(RS232_RX_SOURCE);
    // Both low bits must be set: 0x0F is an error, 0x0D is not. On an error the FIFO is not read
    // here, so its bytes wait for the next Collect.
    if ((g_uart.load()->status() & kStatusErrors) == kStatusErrors) {
        g_line_errors.fetch_add(1);
        return;
    }
    Collect();
}

void rs232_autobaud_isr(int) {
    hw_irq_clear(RS232_AT_SOURCE);
    g_at_armed.store(true);
}

void rs232_rx_process() {
    if (!g_work.load()) return;  // stopped
    hw_irq_disable(RS232_RX_SOURCE);
    // Fetches what still waits in the FIFO. The source is off because the receive handler also
    // runs Collect on the same block.
    Collect();
    rs232_rx_work* taken = nullptr;
    // An empty block stays in place and nothing is delivered, so count is at least 1 wherever the
    // data is used below.
    if (g_work.load()->count != 0) taken = g_work.exchange(NewWork());
    hw_irq_enable(RS232_RX_SOURCE);
    if (!taken) return;

    std::uint8_t* data = taken->data;
    const std::uint16_t count = taken->count;
    // Only the work record is freed; the data block lives on and is passed to rs232_media_rx_data.
    os_block_dealloc(taken);
    // The exchange also disarms, so each arming covers one block of data.
    if (g_at_armed.exchange(false)) AtDetect(data, count);
    // Kept before bit 7 is stripped, since AtDetect needs the parity bits as they were received.
    g_last_byte = data[count - 1];
    if (rs232_media_strip_wanted()) ta_strip_bit7(data, count);
    rs232_media_rx_data(data, count);
}

void rs232_line_format_set(std::uint8_t data_bits, std::uint8_t parity, std::uint8_t stop_bits) {
    const std::uint32_t speed = uart_speed_get(0);
    // Without a known speed nothing is stored, and the old format stays.
    if (speed == 0) return;
    rs232_media_line_format_store(data_bits, stop_bits, rs232_speed_code(speed), parity);
    uart_speed_set(0, speed);
}

// ---- Transmit ----

void rs232_tx_fill() {
    const rs232_uart_access* uart = g_uart.load();
    // A held character goes ahead of queued data and even during suspension. The block carries on
    // with the next transmit interrupt.
    if (g_char_pending.load()) {
        TxLevel(1);
        uart->tx_write(&g_char, 1);
        g_char_pending.store(false);
        return;
    }
    if (g_suspended.load()) {
        g_stalled = true;
        return;
    }
    rs232_tx_node* head = g_head.load();
    if (!head) return;
    const std::uint16_t pointers = uart->tx_pointers();
    // The low nibble minus the high nibble, modulo 16, gives the free slots: 0x52 gives (2 - 5) &
    // 15 = 13. Equal nibbles are taken as an empty FIFO with 16 slots.
    unsigned free_slots = ((pointers & 0x0F) - ((pointers >> 4) & 0x0F)) & 0x0F;
    if (free_slots == 0) free_slots = 16;
    const std::uint16_t sent = g_sent.load();
    const unsigned n = std::min<unsigned>(free_slots, head->length - sent);
    TxLevel(n);
    uart->tx_write(head->data + sent, n);
    g_sent.store(static_cast<std::uint16_t>(sent + n));
}

void rs232_tx_isr(int) {
    hw_accif_source_clear(RS232_TX_SOURCE);
    const rs232_tx_node* head = g_head.load();
    if (!head) return;
    if (g_sent.load() < head->length) {
        if (auto fill = g_fill.load()) fill();
    } else {
        // The block is finished, but freeing it is left to the task, which this word tells.
        fiq_msg_queue_put(OS_TASK_ID_RS232, rs232_local_word(RS232_LOCAL_TX_DONE));
    }
}

bool rs232_tx_queue_add(std::uint8_t* data, std::uint16_t length) {
    auto* node = static_cast<rs232_tx_node*>(os_block_alloc_no_wait(sizeof(rs232_tx_node)));
    if (!node) {
        // The data block is taken over in either case, so a caller that gets false must not free
        // it again.
        kmf_block_free(data - RS232_HEADER_ROOM);
        return false;
    }
    node->next = nullptr;
    node->data = data;
    node->length = length;
    // The transmit handler reads the head, so the list is only changed with its source off.
    hw_irq_disable(RS232_TX_SOURCE);
    rs232_tx_node* tail = g_head.load();
    while (tail && tail->next) tail = tail->next;
    if (tail) {
        tail->next = node;
    } else {
        g_head.store(node);
    }
    hw_irq_enable(RS232_TX_SOURCE);
    // An idle transmitter needs this first fill to get going. When busy, rs232_tx_block_done
    // reaches the new node in its turn.
    if (!g_busy) {
        g_busy = true;
        rs232_tx_fill();
    }
    return true;
}

std::uint16_t rs232_tx_block_done() {
    hw_irq_disable(RS232_TX_SOURCE);
    rs232_tx_node* head = g_head.load();
    if (head) g_head.store(head->next);
    // Head and count change together with the source off. With 100 bytes sent of the old block, a
    // new head of 40 bytes would otherwise look finished at once.
    g_sent.store(0);
    hw_irq_enable(RS232_TX_SOURCE);
    // An empty queue returns 0; otherwise the result is the length of the block just freed.
    if (!head) return 0;
    const std::uint16_t length = head->length;
    kmf_block_free(head->data - RS232_HEADER_ROOM);
    os_block_dealloc(head);
    if (g_head.load()) {
        rs232_tx_fill();
    } else {
        g_busy = false;
        // A character held back while the block went out goes now.
        if (g_char_pending.load()) rs232_tx_fill();
    }
    return length;
}

void rs232_tx_suspend() { g_suspended.store(true); }

void rs232_tx_resume() {
    g_suspended.store(false);
    // If no fill was turned away, the interrupts still drive the output and an extra fill is not
    // needed.
    if (g_stalled) {
        g_stalled = false;
        rs232_tx_fill();
    }
}

bool rs232_tx_suspended() { return g_suspended.load(); }
bool rs232_tx_busy() { return g_busy; }

bool rs232_tx_char_hold(std::uint8_t character) {
    // False means that nothing is going out and the character was not taken. There is room for
    // one: a second call before it is sent replaces the first.
    if (!g_busy) return false;
    // The character is stored before the flag, because the handler may send it as soon as the flag
    // is set.
    g_char = character;
    g_char_pending.store(true);
    return true;
}

// ---- Line output, accessory call-back ----

void rs232_line_output_on() {
    simulation_reg_write16(kLineControl, 8);
    simulation_reg_write16(pup::PUPGENIOPSR1, kLineOutputBit);
}

void rs232_line_output_off() {
    simulation_reg_write16(pup::PUPGENIOPCR1, kLineOutputBit);
    simulation_reg_write16(kLineStatus, 8);
}

void rs232_accessory_callback_set(void (*operation)()) {
    hw_kxp_bits_write(kAccessoryField, 1);
    g_accessory.store(operation);
    hw_kxp_bits_write(kAccessoryField, 0);
}

void (*rs232_accessory_callback_get())() { return g_accessory.load(); }

// ---- Identification ----

void rs232_pnp_id_prepare() {
    const char* name = nullptr;
    const std::uint16_t length = prod_info_string_get(PROD_INFO_PRODUCT_NAME, &name);
    rs232_pnp_id_prepare_from(name, length);
}

void rs232_pnp_id_prepare_from(const char* name, std::uint16_t length) {
    // The template is copied first, with its zero, so the early returns below leave a complete
    // text.
    std::memcpy(g_pnp, kPnpTemplate, sizeof kPnpTemplate);
    if (!name) return;
    // The text, without its terminating zero.
    length = static_cast<std::uint16_t>(strnlen(name, length));
    std::uint16_t at = 0;
    while (at < length && (name[at] < '0' || name[at] > '9')) ++at;
    // Fewer than four characters from the first digit: the template stays.
    if (length - at < 4) return;
    // Each "XXXX" takes the four characters from the first digit on. The name "AB 1234" has its
    // digit at 3 and 7 - 3 = 4 characters left, so the text starts "OXQ1234"; the run of eight X
    // takes them twice.
    for (char* p = g_pnp; (p = std::strstr(p, "XXXX")) != nullptr; p += 4) std::memcpy(p, name + at, 4);
}

const char* rs232_pnp_text() { return g_pnp; }

rs232_drv_counters rs232_drv_counters_get() {
    // Without a work block or a queued block the matching count reads 0, as after rs232_drv_stop.
    const rs232_rx_work* work = g_work.load();
    const rs232_tx_node* head = g_head.load();
    return {g_line_errors.load(), static_cast<std::uint16_t>(work ? work->count : 0), g_at_armed.load(), g_sent.load(),
            static_cast<std::uint16_t>(head ? head->length : 0)};
}
