// A/D conversion of the energy management: logical channels over the board's
// A/D channels, a calibration per channel (kept in permanent memory group 7
// with built-in defaults), forced values per channel, the 27-tap median
// filters and the phone temperature.
#pragma once

#include <cstdint>

constexpr std::uint8_t EM_ADC_CHANNELS = 13;          // logical 0..12 have hardware
constexpr std::uint8_t EM_ADC_REFERENCE_CHANNEL = 13;  // the battery voltage taken at start
constexpr std::uint16_t EM_ADC_INVALID = 0x8000;
constexpr std::uint16_t EM_ADC_LIMIT = 32767;
constexpr std::uint8_t EM_ADC_CAL_GROUP = 7;
constexpr std::uint8_t EM_ADC_GLOBAL_CHANNEL = 254;
constexpr std::uint8_t EM_ADC_ALL_CHANNELS = 255;
constexpr unsigned ADC_MEDIAN_FILTER_ORDER = 27;

constexpr std::uint8_t EM_ADC_KIND_PLAIN = 0;
constexpr std::uint8_t EM_ADC_KIND_LINEAR = 1;
constexpr std::uint8_t EM_ADC_KIND_RESISTOR = 2;
constexpr std::uint8_t EM_ADC_KIND_NTC = 3;

// The working calibration (host order).
struct em_adc_calibration {
    std::int16_t offset;
    std::uint16_t gain;
    struct Linear {
        std::uint16_t a;
        std::int32_t b;
    } linear[5];  // channels 0, 1, 2, 3, 9
    std::uint16_t pull;  // channel 4
    struct Ntc {
        std::uint16_t ratio;  // x 1000
        std::uint16_t b;
        std::uint16_t t0;
    } ntc[2];  // channels 5, 10
};
const em_adc_calibration& em_adc_calibration_defaults();
const em_adc_calibration& em_adc_calibration_get();
// Loads the working copy from group 7; unreadable records take their
// defaults (records 0 and 1 together).
void em_adc_calibration_load();

// Calibration sub-blocks of 12 bytes: 35 {35, 12, channel, kind, value1,
// value2} and 36 {36, 12, channel, 3, B, ratio, T0, 0}.
constexpr std::uint8_t EM_ADC_CAL_SUBBLOCK = 35;
constexpr std::uint8_t EM_ADC_NTC_SUBBLOCK = 36;
constexpr unsigned EM_ADC_SUBBLOCK_SIZE = 12;
// Whether a sub-block can be written (its id, length, channel and kind agree).
bool em_adc_cal_check(const std::uint8_t* subblock);
// Writes one checked sub-block into group 7, or with `clear` clears the group;
// the working copy is reloaded. 1 on success.
std::uint8_t em_adc_cal_write(const std::uint8_t* subblock, std::uint8_t clear);
// Writes the sub-blocks of a channel listing (255 all, 254 the global record,
// else the channel) into `out` (room for 17 sub-blocks) from the defaults
// (`defaults` 1) or the stored records (zeros when unreadable). The count of
// sub-blocks, 0 when the channel is not calibratable.
std::uint8_t em_adc_cal_read(std::uint8_t channel, std::uint8_t defaults, std::uint8_t* out);

// The calibration kind of a logical channel and its entry in its record;
// false for a channel that is not calibratable.
bool em_adc_cal_kind(std::uint8_t channel, std::uint8_t* kind, std::uint8_t* entry);
// The 17 calibratable channels in listing order (the global record last).
extern const std::uint8_t EM_ADC_CAL_CHANNELS[17];

// The conversion of a raw reading (the mean of readings, so fractional) of a
// channel 0..12 with a calibration: 0..32767.
std::uint16_t em_adc_convert(const em_adc_calibration& cal, std::uint8_t channel, double raw);

std::uint16_t em_adc_read_raw(std::uint8_t channel);
std::uint16_t em_adc_read(std::uint8_t channel);
std::uint16_t em_adc_average_raw(std::uint8_t channel, std::uint16_t n);
std::uint16_t em_adc_average(std::uint8_t channel, std::uint16_t n);
std::uint16_t em_adc_median5(std::uint8_t channel);
// The median of 5 converted readings and their spread (highest - lowest).
std::uint16_t em_adc_median5_spread(std::uint8_t channel, std::uint16_t* spread);
std::uint8_t em_adc_force(std::uint8_t channel, std::uint8_t action, std::uint16_t value);
std::uint16_t em_adc_reference();

// Loads the calibration and takes the reference (mean of 10 converted
// readings of channel 1), then fills both median filters with it.
void em_adc_init();

// ---- Battery voltage synchronised with the radio's transmit burst ----

constexpr std::uint16_t EM_VBAT_TX_NONE = 0xFFFF;
constexpr std::uint8_t EM_VBAT_TX_HANDLER_SLOT = 14;

// All values 0xFFFF, hold and flags cleared, arm 0, the measurement
// interrupt's handler registered.
void em_vbat_tx_init();
void em_vbat_tx_arm(std::uint16_t delay);
std::uint16_t em_vbat_tx_value();
std::uint16_t em_vbat_tx_armed();
void em_vbat_tx_hold(std::uint8_t on);
std::uint16_t em_vbat_tx_spread(std::uint8_t consume);
// The measurement interrupt (KXP register 21 bit 0x1000).
void em_vbat_tx_interrupt();
// Claims 178 (measurement ready), 177 and 179.
bool em_vbat_tx_event(std::uint16_t code);
// The battery voltage: median of 5 readings of channel 1, with the
// synchronised measurement suspended meanwhile.
std::uint16_t em_vbat_read();
// The board's synchronised-conversion code of a delay (0 immediate).
std::uint8_t em_vbat_tx_code(std::uint16_t delay);

// ---- Median filter ----

class EmMedianFilter {
public:
    void fill(std::uint16_t value);
    std::uint16_t insert(std::uint16_t value);
    std::uint16_t median() const { return sorted_[ADC_MEDIAN_FILTER_ORDER / 2]; }

private:
    std::uint16_t history_[ADC_MEDIAN_FILTER_ORDER] = {};
    std::uint16_t sorted_[ADC_MEDIAN_FILTER_ORDER] = {};
    std::uint16_t oldest_ = 0;
};

void em_adc_filter_fill(std::uint16_t value);
// Through filter 1, then its median through filter 2; filter 2's median.
std::uint16_t em_adc_filter(std::uint16_t value);
std::uint16_t em_adc_filter_output();

// ---- Phone temperature ----

// The temperature (kelvin) of the divider readings c and d; sets *invalid
// when c <= d (274 K), leaves it otherwise.
float em_temperature_compute(std::uint16_t c, std::uint16_t d, bool* invalid);
void em_temperature_init();
// Claims 105 (timer expiry); false for other codes.
bool em_temperature_event(std::uint16_t code);
std::uint16_t em_temperature_get();
bool em_temperature_invalid();
double em_temperature_filtered();
// The energy management's consumer mask (bits 0 and 3 pause the predictor);
// the budget installs it.
void em_temperature_consumers_hook(std::uint32_t (*mask)());
// The temperature indication (0x2C) when the reported value changes.
void em_temperature_indication_hook(void (*indicate)(std::uint16_t kelvin));

// Test hook: defaults loaded, nothing forced, filters and temperature cleared.
void em_adc_reset_for_test();
