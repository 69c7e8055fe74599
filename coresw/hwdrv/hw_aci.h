// The accessory control interface (ACI): a one-wire serial link to
// intelligent accessories. The accessory server's ACI library starts
// transfers by setting its transfer record and issuing interface commands
// through this driver; the FIQ handler (slot 5, source 11) advances the
// transfer on each interface event and reports each finished transfer to
// ACCESSORY_TASK through the FIQ message queue.
#pragma once

#include <cstdint>

constexpr int HW_ACI_FIQ_SLOT = 5;
constexpr int HW_ACI_FIQ_SOURCE = 11;
constexpr std::uint8_t HW_ACI_TASK = 16;  // ACCESSORY_TASK
constexpr std::uint8_t ON = 1, OFF = 0;
constexpr std::uint8_t HW_ACI_TXLEVEL_HIGH = 1, HW_ACI_TXLEVEL_LOW = 0;
constexpr std::uint8_t HW_ACIRX_VOTE = 1, HW_ACIRX_SAMPLE = 0;

// The ACI registers, at offsets of the PUP block past its own registers.
constexpr std::uint16_t HW_ACI_CONTROL = 0x34;
constexpr std::uint16_t HW_ACI_TX_DATA = 0x36;
constexpr std::uint16_t HW_ACI_RX_DATA = 0x3C;
constexpr std::uint16_t HW_ACI_EVENTS = 0x3E;
constexpr std::uint16_t HW_ACI_EVENT_MASK = 0x44;

// Transfer states.
constexpr std::uint16_t HW_ACI_IDLE = 256, HW_ACI_PRESENCE = 512, HW_ACI_READ = 768, HW_ACI_READ_FIRST = 769,
                        HW_ACI_READING = 770, HW_ACI_WRITE = 1024, HW_ACI_WRITE_READ = 1280,
                        HW_ACI_WRITE_READ_ANSWER = 1281;

// The completion message: {1, kind, transfer id, result, buffer, count}.
// Kinds 2 presence check, 3 read, 4 write, 5 write-then-read.
struct hw_aci_completion {
    std::uint8_t one;
    std::uint8_t kind;
    std::uint8_t id;
    std::uint8_t result;
    std::uint8_t* buffer;
    std::uint8_t count;
};

// The library's transfer record, which the driver reads and updates.
struct hw_aci_transfer {
    std::uint16_t state;
    std::uint8_t id;
    std::uint8_t count;  // bytes received
    std::uint8_t* buffer;
    std::uint8_t expected;
    std::uint8_t address_base;
    std::uint8_t command[2];
    std::uint8_t step;  // 1 to 3
    bool received;
    std::uint8_t presence_class;  // 0 to 6
    hw_aci_completion* message;   // the block the library prepared, or none
};

using hw_aci_recovery_fn = void (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t);
// The library's record and its recovery function (queued with argument 0 on
// an event that fits no state).
void hw_aci_transfer_use(hw_aci_transfer* transfer, hw_aci_recovery_fn recovery);

// The ACI registers as the driver reaches them; null restores the emulated
// block, whose reads give 0 and which drops writes.
struct hw_aci_registers {
    std::uint16_t (*read)(std::uint16_t offset);
    void (*write)(std::uint16_t offset, std::uint16_t value);
};
void hw_aci_registers_use(const hw_aci_registers* registers);

void hw_aci_init();
void hw_aci_power_set(std::uint8_t onoff);
void hw_aci_tx_level_set(std::uint8_t level);
void hw_aci_rx_filter_set(std::uint8_t filter);
void hw_aci_bit5_set(bool flag);
void hw_aci_bit4_set(bool flag);
void hw_aci_command(std::uint8_t command);
void hw_aci_mask(std::uint16_t bits);
void hw_aci_unmask(std::uint16_t bits);
void hw_aci_read_start(std::uint8_t byte);
void hw_aci_tx_byte(std::uint8_t byte);
std::uint8_t hw_aci_rx_byte();
std::uint16_t hw_aci_events_get();
void hw_aci_events_ack(std::uint16_t bits);

// The FIQ handler: serves the first pending event in the service order.
void hw_aci_fiq(int slot);
// The answer timer's tick (call timer unit 0).
void hw_aci_answer_tick(std::uint32_t count);
