// The ACI library: starts one transfer at a time on the ACI driver, arms the
// hardware call timer that opens it and owns the completion block and the
// receive buffer until the driver posts them to ACCESSORY_TASK. Also the
// small hardware adaptation of the accessory code.
#include <algorithm>
#include <cstring>

#include "acc_server.h"
#include "cm_taskloop.h"
#include "host/fatal.h"
#include "hw_audio.h"
#include "hw_call_timer.h"
#include "hw_delay.h"
#include "hw_io.h"
#include "hw_irq.h"
#include "hw_kxp.h"
#include "os_mem.h"

namespace {

// Runs one accessory transfer at a time: a starting function reserves the blocks with Open,
// describes the transfer in g_transfer and arms a call timer, whose callback then starts the
// hardware. g_transfer is shared with the ACI driver, which gets its address in acc_aci_init, so
// that call has to come first. A non-null message in it marks a transfer as open until
// acc_aci_taken or acc_aci_abort clears it. The functions at the end are thin switches that accept
// only 0 or 1.
constexpr std::uint16_t kAllEvents = 0xFF;
constexpr std::uint8_t kModeAttention = 1, kModeTransfer = 2;
// The larger of the two sizes, so one block can hold either structure.
constexpr std::size_t kBlockSize = std::max(sizeof(AciCompletion), sizeof(CM_SimpleEvent));

hw_aci_transfer g_transfer{HW_ACI_IDLE, 0, 0, nullptr, 0, 0, {0, 0}, 0, false, 0, nullptr};
std::uint8_t g_timer = HW_CALL_TIMER_NONE;

// A driver state that none of its handlers expects.
void Recovery(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
    host::assert_report("ACI driver state expected", __FILE__, __LINE__);
}

// Reserves the completion block and, when buffer is not 0, a zeroed receive buffer of that size.
// If the second allocation fails the first block is given back and both pointers stay null, so the
// library remains idle. On false the starting functions return without arming the timer.
bool Open(std::uint8_t command, std::size_t buffer) {
    // One transfer at a time: its block must have been taken first.
    if (!HOST_CHECK(g_transfer.message == nullptr) || !HOST_CHECK(g_transfer.buffer == nullptr)) return false;
    auto* m = static_cast<AciCompletion*>(os_block_alloc(kBlockSize));
    if (!m) return false;
    std::memset(m, 0, kBlockSize);
    if (buffer) {
        g_transfer.buffer = static_cast<std::uint8_t*>(os_block_alloc(buffer));
        if (!g_transfer.buffer) {
            os_block_dealloc(m);
            return false;
        }
        std::memset(g_transfer.buffer, 0, buffer);
    }
    // Set only once both allocations have succeeded, as this pointer is what acc_aci_idle tests.
    g_transfer.message = m;
    g_transfer.id = command;
    g_transfer.count = 0;
    g_transfer.received = false;
    return true;
}

void Arm(hw_call_timer_callback expired) {
    // The callbacks stop the timer through g_timer. Were it to expire before the handle is stored,
    // the callback would stop the wrong one and a stale handle would be left behind.
    hw_int_disable();
    g_timer = hw_call_timer_start(HW_CALL_TIMER_UNIT_1, expired, HW_CALL_TIMER_NONE);
    hw_int_enable();
}

void AttentionExpired(std::uint32_t) {
    hw_call_timer_stop(&g_timer);
    hw_aci_mask(kAllEvents);
    // The state is set before the command goes out, so that an event the command causes finds the
    // driver expecting it.
    g_transfer.state = HW_ACI_PRESENCE;
    hw_aci_command(kModeAttention);
}

void ReadExpired(std::uint32_t) {
    hw_call_timer_stop(&g_timer);
    g_transfer.state = HW_ACI_READ;
    // The base is shifted up two bits and cut to a byte: 0x05 becomes 0x14, while the top two bits
    // of the base are lost.
    hw_aci_read_start(static_cast<std::uint8_t>(g_transfer.address_base << 2));
}

// Shared by the write and the fixed read, which have set the driver state themselves before arming
// the timer.
void TransferExpired(std::uint32_t) {
    hw_call_timer_stop(&g_timer);
    hw_aci_mask(kAllEvents);
    hw_aci_command(kModeTransfer);
}

// Clearing the pointers makes the library idle again and a second call harmless.
void Forget() {
    if (g_transfer.buffer) os_block_dealloc(g_transfer.buffer);
    if (g_transfer.message) os_block_dealloc(g_transfer.message);
    g_transfer.buffer = nullptr;
    g_transfer.message = nullptr;
}

}  // namespace

void acc_aci_init() {
    g_transfer.state = HW_ACI_IDLE;
    g_timer = HW_CALL_TIMER_NONE;
    hw_aci_transfer_use(&g_transfer, Recovery);
    hw_irq_disable(HW_ACI_FIQ_SOURCE);
    hw_fiq_handler_register(HW_ACI_FIQ_SLOT, hw_aci_fiq, HW_ACI_FIQ_SOURCE);
    // A request left pending is cleared after the handler is registered and before the source is
    // enabled, so it does not fire at once.
    hw_irq_clear(HW_ACI_FIQ_SOURCE);
    hw_irq_enable(HW_ACI_FIQ_SOURCE);
    hw_aci_init();
    hw_aci_power_set(ON);
    hw_aci_rx_filter_set(HW_ACIRX_SAMPLE);
    hw_aci_bit5_set(false);
    hw_aci_tx_level_set(HW_ACI_TXLEVEL_LOW);
    // Old events are acknowledged before unmasking, for the same reason.
    hw_aci_events_ack(kAllEvents);
    hw_aci_unmask(kAllEvents);
}

void acc_aci_attention(std::uint8_t command) {
    if (!Open(command, 0)) return;
    hw_aci_bit4_set(false);
    hw_aci_bit5_set(true);
    Arm(AttentionExpired);
}

void acc_aci_variable_read(std::uint8_t command, std::uint8_t value, std::uint8_t max_length) {
    if (!Open(command, 32)) return;
    // Limits the read to the 32-byte buffer: a max_length of 40 becomes 32, one of 5 stays 5.
    g_transfer.expected = std::min<std::uint8_t>(max_length, 32);
    g_transfer.address_base = value;
    Arm(ReadExpired);
}

void acc_aci_write(std::uint8_t command, std::uint8_t reg, std::uint8_t value) {
    if (!Open(command, 0)) return;
    g_transfer.step = 3;
    g_transfer.state = HW_ACI_WRITE;
    g_transfer.command[0] = reg;
    g_transfer.command[1] = value;
    Arm(TransferExpired);
}

void acc_aci_fixed_read(std::uint8_t command, std::uint8_t reg) {
    if (!Open(command, 2)) return;
    g_transfer.step = 2;
    g_transfer.expected = 1;
    g_transfer.state = HW_ACI_WRITE_READ;
    g_transfer.command[0] = reg;
    Arm(TransferExpired);
}

void acc_aci_abort() {
    hw_aci_unmask(kAllEvents);
    hw_aci_events_ack(kAllEvents);
    g_transfer.state = HW_ACI_IDLE;
    hw_aci_command(0);
    // The timer has to stop before Forget, or its callback could start a transfer whose blocks are
    // already freed.
    if (g_timer != HW_CALL_TIMER_NONE) hw_call_timer_stop(&g_timer);
    Forget();
    hw_aci_mask(kAllEvents);
}

bool acc_aci_idle() { return g_transfer.message == nullptr; }

// Called with the completion that was received. On a match the pointers are only dropped, not
// freed, since the blocks now belong to the receiver. With no transfer open, as on a repeated
// call, nothing happens.
void acc_aci_taken(const AciCompletion* completion) {
    if (!g_transfer.message) return;
    if (completion == g_transfer.message) {
        // The driver handed the block and the buffer over.
        g_transfer.message = nullptr;
        g_transfer.buffer = nullptr;
        return;
    }
    // A completion that is not the open transfer's ends that transfer.
    acc_aci_abort();
}

void acc_hw_plain_enable(std::uint8_t on) {
    if (!HOST_CHECK(on <= 1)) return;
    hw_kxp_bits_write(hw_kxp_field(0x0A, 0x0004), on);
}

void acc_hw_micref(std::uint8_t on) {
    if (!HOST_CHECK(on <= 1)) return;
    hw_audio_micref_set(on);
}

// Checks the range of its argument and switches nothing.
void acc_hw_handsfree_switch(std::uint8_t on) { HOST_CHECK(on <= 1); }

void acc_hw_pin(std::uint8_t on) {
    if (!HOST_CHECK(on <= 1)) return;
    hw_io_pin_mode_set(0, HW_IO_OUTPUT);
    hw_io_pin_set(0, on);
    // Switching the pin off also turns the handsfree switch off; switching it on leaves that
    // alone.
    if (!on) acc_hw_handsfree_switch(0);
}
