// The energy-management ASIC KXP behind the control bus: its 37 registers,
// the control-bus transaction that the UIF block starts, its A/D converter
// with 13 channels, and the events that come from outside: power key,
// headset hook key, accessory plug, charger plug, a fourth event and the
// battery's temperature, size and voltage. Every event sets its bits in the
// interrupt registers, then the KXP bit of CTSIIIDR3, then raises the IRQ.
//
// Threads: the port events run on whatever thread writes the port, the
// function-key events in phone context, the transaction in the phone task
// that writes the UIF registers. Registers, channels and the accessory
// state are atomic.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr std::uint32_t PWR_INTERRUPT_NUMBER = 15;
constexpr std::uint32_t AD_SETTING_INTERRUPT_NUMBER = 16;
constexpr std::uint32_t HOOK_INTERRUPT_NUMBER = 17;

constexpr unsigned KAVO_KXP_REGISTERS = 37;
constexpr unsigned KAVO_AD_CHANNELS = 13;  // numbered 1 to 13

// Register numbers and bits that the events use.
constexpr unsigned KXP_REG_INT_LOW = 5;       // interrupt status; a write clears the bits written
constexpr unsigned KXP_REG_INT_STATUS = 21;   // interrupt status; a write clears the bits written
constexpr unsigned KXP_REG_INT_MASK = 22;     // an event clears its bit here
constexpr unsigned KXP_REG_AD_CONTROL = 25;   // a write with bit 11 converts the channel in bits 12 to 15
constexpr unsigned KXP_REG_STATUS = 31;
constexpr unsigned KXP_REG_AD_RESULT = 35;
constexpr std::uint16_t KXP_INT_CHARGER = 0x0010;
constexpr std::uint16_t KXP_INT_POWER_KEY = 0x0200;
constexpr std::uint16_t KXP_INT_ACCESSORY = 0x2000;
constexpr std::uint16_t KXP_INT_HOOK = 0x4000;
constexpr std::uint16_t KXP_INT_EVENT4 = 0x8000;
constexpr std::uint16_t KXP_STATUS_POWER_KEY = 0x0002;  // the key is down
constexpr std::uint16_t KXP_STATUS_CHARGER = 0x0008;    // connected
constexpr std::uint16_t KXP_STATUS_EVENT4 = 0x0040;
constexpr std::uint16_t KXP_AD_CONVERT = 0x0800;

// The ports, 0 until created.
extern SimHandle KavoPowerKeyHandle;    // "pwr"
extern SimHandle KavoHookHandle;        // "PORT_COM_HOOK_STATUS"
extern SimHandle KavoBatTempInHandle;   // "PORT_COM_EM_SET_BAT_TEMP_IND"
extern SimHandle KavoBatSizeInHandle;   // "PORT_COM_EM_SET_BAT_SIZE_IND"
extern SimHandle KavoBatVoltInHandle;   // "PORT_COM_EM_SET_BAT_VOL_SCALED_IND"
extern SimHandle KavoBatTempOutHandle;  // "DISP_COM_EM_BAT_TEMP_OUT"
extern SimHandle KavoBatSizeOutHandle;  // "DISP_COM_EM_BAT_SIZE_OUT"
extern SimHandle KavoBatVoltOutHandle;  // "DISP_COM_EM_BAT_VOL_SCALED_OUT"

// The power-key and hook vectors and ports, the A/D channels' defaults, the
// A/D ports (kavo_ad_init) and the accessory unplugged. Once per process;
// later calls do nothing. A failed creation is a failed assertion.
void kavo_kxp_init();
// The A/D setting vector and the six "ad_table" ports.
void kavo_ad_init();
// Loads the registers' reset values (register 0 keeps its value; channels
// and accessory state are not touched).
void kavo_kxp_reset();
// One control-bus transaction on UIFCBAR and UIFCBLDR; sets UIFCBAR's done
// bit at the end.
void kavo_cbus_transaction();

// The vectors' interrupt functions. A press of the power key shows in the
// first control-bus read of the status register after it even when the key
// is up again by then: the phone sees a press however short.
void kavo_pwr_interrupt(SimWord port);
void kavo_hook_toggle(SimWord port);
void kavo_ad_interrupt(SimWord port);
// The function-key events (keys 20, 23 and 30).
void kavo_charger_toggle();
void kavo_accessory_toggle();
void kavo_kxp_event4_toggle();

// The energy management's net charge counter (mAh) that unplugging the
// charger sets; the phone side installs it (null: nothing is set).
using KavoNetChargeSet = void (*)(std::uint16_t mah);
void kavo_kxp_net_charge_set_hook(KavoNetChargeSet set);

// ---- Views for tests and tools ----

// A register's value (0 for a number above 36).
std::uint16_t kavo_kxp_register(unsigned number);
// Stores a register's value (its width applied); a number above 36 is
// ignored.
void kavo_kxp_register_set(unsigned number, std::uint16_t value);
// An A/D channel's value (1 to 13; 0 for another number).
std::uint16_t kavo_ad_channel(unsigned channel);
bool kavo_accessory_connected();
// Test hook: an A/D channel's value (1 to 13; others are ignored).
void kavo_ad_channel_set_for_test(unsigned channel, std::uint16_t value);
// Test hook: the A/D channels at their defaults, the accessory unplugged.
void kavo_kxp_defaults_for_test();
// Every control-bus transaction as it ends: the bus address, the data
// (read or written) and whether it read (null to remove).
using KavoCbusObserver = void (*)(std::uint8_t address, std::uint16_t data, bool read);
void kavo_cbus_observer_set(KavoCbusObserver observer);
