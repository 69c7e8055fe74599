// FM radio tuner driver.
#include "hw_radio.h"

#include <atomic>

#include "ctsi.h"
#include "host/fatal.h"
#include "hw_ad.h"
#include "hw_delay.h"
#include "hw_io.h"
#include "simulation.h"
#include "testif.h"

namespace {

constexpr std::uint32_t kReferenceHz = 32768;
constexpr std::uint32_t kIntermediateHz = 225000;
constexpr std::uint32_t kBitUs = 25;
constexpr std::uint32_t kTuneWaitUs = 1000;
constexpr std::uint8_t kDataInput = HW_IO_INPUT | HW_IO_PULL_OFF;  // 33
constexpr std::uint8_t kMute = 0x80;
constexpr std::uint8_t kSearchMode = 0x40;
constexpr std::uint8_t kHighSide = 0x10;

// Kept by the radio server's task.
std::uint8_t frame[HW_RADIO_FRAME_BYTES];
std::uint8_t read_frame[HW_RADIO_FRAME_BYTES];
std::uint32_t reference = kReferenceHz;
std::uint8_t saved_modes[3];
std::atomic<hw_radio_sampler> sampler{nullptr};

std::uint8_t sample() {
    if (hw_radio_sampler s = sampler.load()) return s() ? 1 : 0;
    return hw_io_pin_get(HW_RADIO_DATA_PIN);
}

std::uint8_t mode_of(std::uint8_t pin) { return hw_io_pin_mode_set(pin, HW_IO_QUERY); }

void clock_pulse() {
    hw_delay_us(kBitUs);
    hw_io_pin_set(HW_RADIO_CLOCK_PIN, 1);
    hw_delay_us(kBitUs);
    hw_io_pin_set(HW_RADIO_CLOCK_PIN, 0);
}

std::uint8_t send(const std::uint8_t* commands) {
    if (!HOST_CHECK(commands != nullptr)) return 0;
    const std::uint8_t data_mode = mode_of(HW_RADIO_DATA_PIN);
    hw_io_pin_set(HW_RADIO_ENABLE_PIN, 1);
    hw_io_pin_mode_set(HW_RADIO_DATA_PIN, HW_IO_OUTPUT);
    hw_delay_us(kBitUs);
    for (unsigned i = 0; i < HW_RADIO_FRAME_BYTES; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            hw_io_pin_set(HW_RADIO_DATA_PIN, (commands[i] >> bit) & 1);
            clock_pulse();
        }
    }
    hw_io_pin_set(HW_RADIO_DATA_PIN, 1);
    hw_delay_us(kBitUs);
    hw_io_pin_mode_set(HW_RADIO_DATA_PIN, data_mode);
    hw_io_pin_set(HW_RADIO_ENABLE_PIN, 0);
    return 1;
}

void read() {
    for (std::uint8_t& b : read_frame) b = 0;
    const std::uint8_t data_mode = mode_of(HW_RADIO_DATA_PIN);
    hw_io_pin_set(HW_RADIO_DATA_PIN, 1);
    hw_io_pin_mode_set(HW_RADIO_DATA_PIN, kDataInput);
    hw_io_pin_set(HW_RADIO_ENABLE_PIN, 0);
    hw_delay_us(kBitUs);
    for (unsigned i = 0; i < HW_RADIO_FRAME_BYTES; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            read_frame[i] = static_cast<std::uint8_t>(read_frame[i] | sample() << bit);
            clock_pulse();
        }
    }
    hw_io_pin_mode_set(HW_RADIO_DATA_PIN, data_mode);
    hw_io_pin_set(HW_RADIO_ENABLE_PIN, 1);
    hw_delay_us(3 * kBitUs);
    hw_io_pin_set(HW_RADIO_ENABLE_PIN, 0);
    frame[0] = static_cast<std::uint8_t>((frame[0] & 0xC0) | (read_frame[0] & 0x3F));
    frame[1] = read_frame[1];
}

void pll_word_set(std::uint32_t word) {
    frame[0] = static_cast<std::uint8_t>((frame[0] & 0xC0) | ((word >> 8) & 0x3F));
    frame[1] = static_cast<std::uint8_t>(word & 0xFF);
}

// One probe of an injection side: the PLL word sent, the level read back.
std::uint8_t probe(bool high_side, std::uint32_t word) {
    frame[0] &= 0xC0;
    frame[1] = 0;
    if (high_side) frame[2] |= kHighSide;
    else frame[2] = static_cast<std::uint8_t>(frame[2] & ~kHighSide);
    pll_word_set(word);
    send(frame);
    hw_delay_us(kTuneWaitUs);
    read();
    return read_frame[2];
}

void byte2_bit(std::uint8_t bit, bool on) {
    frame[2] = on ? static_cast<std::uint8_t>(frame[2] | bit) : static_cast<std::uint8_t>(frame[2] & ~bit);
    send(frame);
}

}  // namespace

void hw_radio_power_on() {
    saved_modes[0] = mode_of(HW_RADIO_CLOCK_PIN);
    saved_modes[1] = mode_of(HW_RADIO_ENABLE_PIN);
    saved_modes[2] = mode_of(HW_RADIO_DATA_PIN);
    hw_io_pin_mode_set(HW_RADIO_CLOCK_PIN, HW_IO_OUTPUT);
    hw_io_pin_mode_set(HW_RADIO_ENABLE_PIN, HW_IO_OUTPUT);
    hw_io_pin_mode_set(HW_RADIO_DATA_PIN, HW_IO_INPUT);
    simulation_reg_write16(CTSIFMCFR, 0);
    simulation_reg_write16(CTSIMCUCCSR2, 0x1000);
    simulation_reg_write16(CTSIMCUCCSR2, 0x0100);
    reference = kReferenceHz;
    hw_io_pin_mode_set(3, HW_IO_OUTPUT);
    simulation_reg_or16(testif::TIFPFMSR1, 0x60);
}

void hw_radio_power_off() {
    hw_supply_set(HW_SUPPLY_RADIO, 0);
    hw_io_pin_mode_set(HW_RADIO_CLOCK_PIN, saved_modes[0]);
    hw_io_pin_mode_set(HW_RADIO_ENABLE_PIN, saved_modes[1]);
    hw_io_pin_mode_set(HW_RADIO_DATA_PIN, saved_modes[2]);
    simulation_reg_write16(CTSIMCUCCCR2, 0x0100);
    simulation_reg_and16(testif::TIFPFMSR1, 0xFF9F);
    for (std::uint8_t& b : frame) b = 0;
}

void hw_radio_init_frame() {
    frame[0] = 0;
    frame[1] = 0;
    frame[2] |= 0x71;
    frame[3] = static_cast<std::uint8_t>((frame[3] & 0x7E) | 0x90);
    frame[4] = 0;
    send(frame);
}

void hw_radio_mode_set(std::uint8_t mode) {
    HOST_CHECK((mode != HW_RADIO_START_SEARCH) || (mode != HW_RADIO_PRESET_MODE));
    if (mode == HW_RADIO_START_SEARCH) frame[0] = static_cast<std::uint8_t>((frame[0] & 0xBF) | 0xC0);
    send(frame);
    frame[0] = static_cast<std::uint8_t>(frame[0] & ~kSearchMode);
}

std::uint8_t hw_radio_frequency_set(std::uint32_t freq) {
    if (!HOST_CHECK(freq > HW_RADIO_MIN_FREQUENCY) || !HOST_CHECK(freq < HW_RADIO_MAX_FREQUENCY)) return 0;
    const std::uint8_t level_a = probe(true, (freq * 4000 + 900000) / kReferenceHz);
    const std::uint8_t level_b = probe(false, (freq * 4000 - 900000) / kReferenceHz);
    std::uint64_t target = 0;
    if ((level_b & 0x7F) < (level_a & 0x7F)) {
        frame[2] = static_cast<std::uint8_t>(frame[2] & ~kHighSide);
        target = std::uint64_t{freq} * 1000 - kIntermediateHz;
    } else {
        frame[2] |= kHighSide;
        target = std::uint64_t{freq} * 1000 + kIntermediateHz;
    }
    const auto word = static_cast<std::uint32_t>(target * 4 / kReferenceHz);
    frame[0] = static_cast<std::uint8_t>((word >> 8) & 0x3F);
    frame[1] = static_cast<std::uint8_t>(word & 0xFF);
    send(frame);
    return 1;
}

std::uint32_t hw_radio_frequency_get() {
    const std::uint64_t word = static_cast<std::uint64_t>(read_frame[0] & 0x3F) << 8 | read_frame[1];
    return static_cast<std::uint32_t>((word * reference / 4 - kIntermediateHz) / 1000);
}

void hw_radio_search_direction_set(std::uint8_t dir) {
    HOST_CHECK((dir != HW_RADIO_SEARCH_UP) || (dir != HW_RADIO_SEARCH_DOWN));
    byte2_bit(0x80, dir == HW_RADIO_SEARCH_UP);
}

void hw_radio_output_set(std::uint8_t mode) {
    HOST_CHECK((mode != HW_RADIO_OUTPUT_MONO) || (mode != HW_RADIO_OUTPUT_STEREO));
    byte2_bit(0x08, mode == HW_RADIO_OUTPUT_MONO);
}

void hw_radio_search_level_set(std::uint8_t level) {
    frame[2] = static_cast<std::uint8_t>(frame[2] & ~0x60);
    if (level == 32 || level == 64 || level == 96) frame[2] = static_cast<std::uint8_t>(frame[2] | level);
    else host::assert_report("Search level is bogus", __FILE__, __LINE__);
    send(frame);
}

void hw_radio_mute_on() {
    frame[0] |= kMute;
    send(frame);
}

void hw_radio_mute_off() {
    frame[0] = static_cast<std::uint8_t>(frame[0] & ~kMute);
    send(frame);
}

const std::uint8_t* hw_radio_status_read() {
    read();
    return read_frame;
}

std::uint8_t hw_radio_stereo_check() {
    read();
    return (read_frame[2] & 0x80) ? 0 : 1;
}

std::uint8_t hw_radio_data_line_read() {
    const std::uint8_t data_mode = mode_of(HW_RADIO_DATA_PIN);
    hw_io_pin_mode_set(HW_RADIO_DATA_PIN, kDataInput);
    const std::uint8_t line = sample();
    hw_io_pin_mode_set(HW_RADIO_DATA_PIN, data_mode);
    read();
    if (read_frame[0] & 0x80) frame[0] = static_cast<std::uint8_t>(frame[0] & ~kMute);
    return line;
}

std::uint8_t hw_radio_stub_ok(std::uint32_t) { return 1; }
std::uint8_t hw_radio_stub_ok_b(std::uint32_t) { return 1; }
void hw_radio_switch2_on() { byte2_bit(0x04, true); }
void hw_radio_switch2_off() { byte2_bit(0x04, false); }
void hw_radio_switch1_on() { byte2_bit(0x02, true); }
void hw_radio_switch1_off() { byte2_bit(0x02, false); }
void hw_radio_clock_on() { simulation_reg_write16(CTSIMCUCCSR2, 0x1000); }
void hw_radio_clock_off() { simulation_reg_write16(CTSIMCUCCCR2, 0x1000); }
void hw_radio_supply_on() { hw_supply_set(HW_SUPPLY_RADIO, 1); }
void hw_radio_supply_off() { hw_supply_set(HW_SUPPLY_RADIO, 0); }
std::uint8_t hw_radio_zero_a() { return 0; }
std::uint8_t hw_radio_zero_b() { return 0; }

std::uint8_t hw_radio_send_frame() {
    send(frame);
    read();
    return 0;
}

const std::uint8_t* hw_radio_frame_get() { return frame; }
void hw_radio_sampler_set(hw_radio_sampler s) { sampler.store(s); }

void hw_radio_reset_for_test() {
    for (std::uint8_t& b : frame) b = 0;
    for (std::uint8_t& b : read_frame) b = 0;
    reference = kReferenceHz;
}
