// A/D conversion, calibration, forced values, median filters and the phone
// temperature.
#include "em_adc.h"

#include <algorithm>
#include <cmath>

#include "em_bytes.h"
#include "em_event.h"
#include "hw_kxp.h"
#include "em_timer.h"
#include "host/fatal.h"
#include "hw_ad.h"
#include "os.h"
#include "pmm.h"
#include "pmm_defrec.h"

namespace {

constexpr std::uint8_t kHardware[EM_ADC_CHANNELS] = {12, 12, 9, 10, 6, 1, 5, 13, 4, 2, 3, 7, 8};
constexpr os_sem_id kAdSemaphore = 27;
constexpr std::uint16_t kTemperatureTicks = 1000;

const em_adc_calibration kDefaults = {
    0,
    13783,
    {{2562, 19913}, {2505, 20958}, {0, 119348}, {0, 8997}, {935, -7491}},
    1031,
    {{2127, 4000, 298}, {2127, 4000, 298}},
};

em_adc_calibration cal = kDefaults;
std::uint16_t forced_mask = 0;
std::uint16_t forced[16] = {};
std::uint16_t reference = 0;
EmMedianFilter filters[2];

// The defaults as stored records (big-endian).
constexpr std::uint8_t kDefault0[4] = {0x00, 0x00, 0x35, 0xD7};
constexpr std::uint8_t kDefault1[40] = {
    0x0A, 0x02, 0, 0, 0x00, 0x00, 0x4D, 0xC9,  // 2562, 19913
    0x09, 0xC9, 0, 0, 0x00, 0x00, 0x51, 0xDE,  // 2505, 20958
    0x00, 0x00, 0, 0, 0x00, 0x01, 0xD2, 0x34,  // 0, 119348
    0x00, 0x00, 0, 0, 0x00, 0x00, 0x23, 0x25,  // 0, 8997
    0x03, 0xA7, 0, 0, 0xFF, 0xFF, 0xE2, 0xBD,  // 935, -7491
};
constexpr std::uint8_t kDefault2[2] = {0x04, 0x07};
constexpr std::uint8_t kDefault3[12] = {0x08, 0x4F, 0x0F, 0xA0, 0x01, 0x2A, 0x08, 0x4F, 0x0F, 0xA0, 0x01, 0x2A};
constexpr pmm_defrec_default kStoredDefaults[4] = {
    {kDefault0, sizeof kDefault0}, {kDefault1, sizeof kDefault1}, {kDefault2, sizeof kDefault2},
    {kDefault3, sizeof kDefault3}};
const pmm_defrec_set kCalibrationSet = {
    0, nullptr, kStoredDefaults, 4, PMM_DEFREC_NO_MARKER, EM_ADC_CAL_GROUP, 0, 0, 0, 0, {0, 0}};

// The stored record, or its default while it was never written.
bool load_record(std::uint16_t record, std::uint8_t* buffer, std::int32_t size) {
    return pmm_defrec_read(&kCalibrationSet, record, -1, size, buffer) == PMM_OK;
}
// The stored record only.
bool stored_record(std::uint16_t record, std::uint8_t* buffer, std::int32_t size) {
    return pmm_record_read(EM_ADC_CAL_GROUP, record, 0, size, buffer) == PMM_OK;
}

double base_of(const em_adc_calibration& c, double raw) {
    const double base = c.offset + raw * c.gain * 0.0001;
    return base < 0 ? 0 : base;
}

std::uint16_t limit(double value) {
    if (std::isnan(value)) value = 0;
    if (value < 0) value = 0;
    if (value > EM_ADC_LIMIT) value = EM_ADC_LIMIT;
    return static_cast<std::uint16_t>(value);
}

std::uint16_t value_of(std::uint8_t channel, double raw) {
    if (channel < 16 && (forced_mask & (1u << channel))) return forced[channel];
    if (channel == EM_ADC_REFERENCE_CHANNEL) return reference;
    if (channel >= EM_ADC_CHANNELS) return EM_ADC_INVALID;
    return em_adc_convert(cal, channel, raw);
}

}  // namespace

const std::uint8_t EM_ADC_CAL_CHANNELS[17] = {0, 1, 2, 3, 9, 4, 5, 10, 6, 7, 8, 11, 12, 13, 14, 15, 254};

const em_adc_calibration& em_adc_calibration_defaults() { return kDefaults; }
const em_adc_calibration& em_adc_calibration_get() { return cal; }

void em_adc_calibration_load() {
    em_adc_calibration loaded = kDefaults;
    std::uint8_t r0[4], r1[40], r2[2], r3[12];
    if (load_record(0, r0, sizeof r0) && load_record(1, r1, sizeof r1)) {
        loaded.offset = static_cast<std::int16_t>(em_be16(r0));
        loaded.gain = em_be16(r0 + 2);
        for (unsigned i = 0; i < 5; ++i) {
            loaded.linear[i].a = em_be16(r1 + i * 8);
            loaded.linear[i].b = static_cast<std::int32_t>(em_be32(r1 + i * 8 + 4));
        }
    }
    if (load_record(2, r2, sizeof r2)) loaded.pull = em_be16(r2);
    if (load_record(3, r3, sizeof r3))
        for (unsigned i = 0; i < 2; ++i)
            loaded.ntc[i] = {em_be16(r3 + i * 6), em_be16(r3 + i * 6 + 2), em_be16(r3 + i * 6 + 4)};
    cal = loaded;
}

bool em_adc_cal_kind(std::uint8_t channel, std::uint8_t* kind, std::uint8_t* entry) {
    std::uint8_t k = EM_ADC_KIND_PLAIN, e = 0;
    switch (channel) {
        case 0: case 1: case 2: case 3: k = EM_ADC_KIND_LINEAR; e = channel; break;
        case 9: k = EM_ADC_KIND_LINEAR; e = 4; break;
        case EM_ADC_GLOBAL_CHANNEL: k = EM_ADC_KIND_LINEAR; break;
        case 4: k = EM_ADC_KIND_RESISTOR; break;
        case 5: k = EM_ADC_KIND_NTC; break;
        case 10: k = EM_ADC_KIND_NTC; e = 1; break;
        default:
            if (channel > 15) return false;
    }
    if (kind) *kind = k;
    if (entry) *entry = e;
    return true;
}

std::uint16_t em_adc_convert(const em_adc_calibration& c, std::uint8_t channel, double raw) {
    std::uint8_t kind = EM_ADC_KIND_PLAIN, entry = 0;
    em_adc_cal_kind(channel, &kind, &entry);
    const double base = base_of(c, raw);
    const double full = c.offset + c.gain * 0.0001 * 1023;
    double value = base;
    switch (kind) {
        case EM_ADC_KIND_LINEAR:
            value = c.linear[entry].a + c.linear[entry].b * 0.0001 * base;
            break;
        case EM_ADC_KIND_RESISTOR:
            if (full > base) value = base > 0 ? c.pull / (full / base - 1) : 0;
            else value = EM_ADC_LIMIT;
            break;
        case EM_ADC_KIND_NTC: {
            const em_adc_calibration::Ntc& n = c.ntc[entry];
            if (full > base && base > 0)
                value = 1 / (std::log(n.ratio * 0.001 / (full / base - 1)) / n.b + 1.0 / n.t0);
            else
                value = 0;
            break;
        }
        default: break;
    }
    return limit(value);
}

std::uint16_t em_adc_read_raw(std::uint8_t channel) {
    if (channel >= EM_ADC_CHANNELS) return EM_ADC_INVALID;
    os_sem_reserve(kAdSemaphore);
    const std::uint16_t raw = hw_ad_read(kHardware[channel]);
    os_sem_release(kAdSemaphore);
    return raw;
}

std::uint16_t em_adc_read(std::uint8_t channel) {
    if (channel > 15) return EM_ADC_INVALID;
    if (channel < EM_ADC_CHANNELS && !(forced_mask & (1u << channel))) return value_of(channel, em_adc_read_raw(channel));
    return value_of(channel, 0);
}

std::uint16_t em_adc_average_raw(std::uint8_t channel, std::uint16_t n) {
    if (channel >= EM_ADC_CHANNELS) return EM_ADC_INVALID;
    if (n == 0) return 0;
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += em_adc_read_raw(channel);
    return static_cast<std::uint16_t>(sum / n);
}

std::uint16_t em_adc_average(std::uint8_t channel, std::uint16_t n) {
    if (channel > 15) return EM_ADC_INVALID;
    if (channel >= EM_ADC_CHANNELS || (forced_mask & (1u << channel)) || n == 0) return value_of(channel, 0);
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += em_adc_read_raw(channel);
    return value_of(channel, static_cast<double>(sum) / n);
}

std::uint16_t em_adc_median5_spread(std::uint8_t channel, std::uint16_t* spread) {
    std::uint16_t values[5];
    for (std::uint16_t& v : values) v = em_adc_read(channel);
    std::sort(values, values + 5);
    if (spread) *spread = static_cast<std::uint16_t>(values[4] - values[0]);
    return values[2];
}

std::uint16_t em_adc_median5(std::uint8_t channel) { return em_adc_median5_spread(channel, nullptr); }

std::uint8_t em_adc_force(std::uint8_t channel, std::uint8_t action, std::uint16_t value) {
    if (channel > 15) return 0;
    switch (action) {
        case 0: forced_mask = 0; return 1;
        case 1: forced_mask = static_cast<std::uint16_t>(forced_mask & ~(1u << channel)); return 1;
        case 2:
            forced[channel] = value;
            forced_mask = static_cast<std::uint16_t>(forced_mask | (1u << channel));
            return 1;
        default: return 0;
    }
}

std::uint16_t em_adc_reference() { return reference; }

void em_adc_init() {
    em_adc_calibration_load();
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < 10; ++i) sum += em_adc_read(1);
    reference = static_cast<std::uint16_t>(sum / 10);
    em_adc_filter_fill(reference);
}

// ---- Median filter ----

void EmMedianFilter::fill(std::uint16_t value) {
    std::fill(std::begin(history_), std::end(history_), value);
    std::fill(std::begin(sorted_), std::end(sorted_), value);
    oldest_ = 0;
}

std::uint16_t EmMedianFilter::insert(std::uint16_t value) {
    constexpr int n = ADC_MEDIAN_FILTER_ORDER;
    const std::uint16_t old = history_[oldest_];
    history_[oldest_] = value;
    oldest_ = static_cast<std::uint16_t>(oldest_ + 1 == n ? 0 : oldest_ + 1);
    int i = n / 2;
    const int step = sorted_[i] < old ? 1 : -1;
    while (sorted_[i] != old) {
        i += step;
        if (i < 0 || i >= n) {
            host::assert_report("(int) (i>=0 && i<ADC_MEDIAN_FILTER_ORDER)", __FILE__, __LINE__);
            return median();
        }
    }
    sorted_[i] = value;
    while (i > 0 && sorted_[i - 1] > sorted_[i]) {
        std::swap(sorted_[i - 1], sorted_[i]);
        --i;
    }
    while (i < n - 1 && sorted_[i + 1] < sorted_[i]) {
        std::swap(sorted_[i + 1], sorted_[i]);
        ++i;
    }
    return median();
}

void em_adc_filter_fill(std::uint16_t value) {
    filters[0].fill(value);
    filters[1].fill(value);
}

std::uint16_t em_adc_filter(std::uint16_t value) { return filters[1].insert(filters[0].insert(value)); }
std::uint16_t em_adc_filter_output() { return filters[1].median(); }

// ---- Phone temperature ----

namespace {

struct Sample {
    float value;
    std::int8_t x;
};
// The sample positions on the regression's x axis are fixed (60 for the
// newest, 5 less for each older one); only the values move along. Positions
// all 0 would make the slope 0 / 0.
constexpr std::int8_t SamplePosition(unsigned i) { return static_cast<std::int8_t>(60 - 5 * i); }
Sample samples[12] = {{0, SamplePosition(0)}, {0, SamplePosition(1)}, {0, SamplePosition(2)},  {0, SamplePosition(3)},
                      {0, SamplePosition(4)}, {0, SamplePosition(5)}, {0, SamplePosition(6)},  {0, SamplePosition(7)},
                      {0, SamplePosition(8)}, {0, SamplePosition(9)}, {0, SamplePosition(10)}, {0, SamplePosition(11)}};
double filtered = 0;
double slope = 0;
std::uint8_t hold = 0;
std::uint16_t reported = 0;
bool invalid = false;
std::uint32_t (*consumers)() = nullptr;
void (*indicate)(std::uint16_t) = nullptr;

float temperature_sample() {
    return em_temperature_compute(em_adc_average(11, 5), em_adc_average(12, 5), &invalid);
}

void temperature_update() {
    double sum_y = 0, sum_x = 0, sum_xy = 0, sum_xx = 0;
    for (const Sample& s : samples) {
        sum_y += s.value;
        sum_x += s.x;
        sum_xy += s.value * s.x;
        sum_xx += static_cast<double>(s.x) * s.x;
    }
    const double mean = sum_y / 12;
    const std::uint32_t mask = consumers ? consumers() : 0;
    if (mask & 0x9) {
        filtered = 0.95 * filtered + (1 - 0.95) * mean;
        hold = 12;
        return;
    }
    if (hold > 0) {
        --hold;
        return;
    }
    const double s = (sum_y * sum_x - 12 * sum_xy) / (sum_x * sum_x - 12 * sum_xx);
    slope = 0.85 * slope + (1 - 0.85) * s;
    double k = 0;
    if (slope < -0.025) k = 545;
    else if (slope < -0.002) k = 612;
    else if (slope <= 0.0015) k = 0;
    else if (slope <= 0.018) k = 898;
    else k = 777;
    filtered = 0.95 * filtered + (1 - 0.95) * (mean + k * slope);
}

}  // namespace

float em_temperature_compute(std::uint16_t c, std::uint16_t d, bool* invalid_flag) {
    if (c <= d) {
        if (invalid_flag) *invalid_flag = true;
        return 274;
    }
    const float r = 68000.0f * d / static_cast<float>(c - d);
    if (r > 0) return 3380.0f / (std::log(r / 10000.0f) + 11.336575549220193f);
    return 0;
}

void em_temperature_init() {
    bool unused = false;
    const float t = em_temperature_compute(em_adc_average(11, 5), em_adc_average(12, 5), &unused);
    for (unsigned i = 0; i < 12; ++i) samples[i] = {t, SamplePosition(i)};
    filtered = t;
    slope = 0;
    invalid = false;
    hold = 0;
    reported = static_cast<std::uint16_t>(filtered);
    em_timer_start(EM_TEMPERATURE_TIMER, kTemperatureTicks);
}

bool em_temperature_event(std::uint16_t code) {
    if (code != EM_TEMPERATURE_TIMER) return false;
    for (unsigned i = 11; i > 0; --i) samples[i].value = samples[i - 1].value;
    samples[0].value = temperature_sample();
    temperature_update();
    if (static_cast<std::uint16_t>(filtered) != reported) {
        reported = static_cast<std::uint16_t>(filtered);
        if (indicate) indicate(reported);
    }
    em_timer_start(EM_TEMPERATURE_TIMER, kTemperatureTicks);
    return true;
}

std::uint16_t em_temperature_get() { return reported; }
bool em_temperature_invalid() { return invalid; }
double em_temperature_filtered() { return filtered; }
void em_temperature_consumers_hook(std::uint32_t (*mask)()) { consumers = mask; }
void em_temperature_indication_hook(void (*hook)(std::uint16_t)) { indicate = hook; }


// ---- Calibration access ----

namespace {

void defaults_record(std::uint16_t record, std::uint8_t* out) {
    const pmm_defrec_default& d = kStoredDefaults[record];
    const auto* bytes = static_cast<const std::uint8_t*>(d.data);
    std::copy(bytes, bytes + d.size, out);
}

constexpr std::int32_t kRecordSize[4] = {4, 40, 2, 12};

// The record from the store, or from the defaults when asked or when it
// cannot be read (`or_defaults`), else zeros.
void record_get(std::uint16_t record, bool from_defaults, bool or_defaults, std::uint8_t* out) {
    std::fill(out, out + kRecordSize[record], 0);
    if (!from_defaults && stored_record(record, out, kRecordSize[record])) return;
    if (from_defaults || or_defaults) defaults_record(record, out);
    else std::fill(out, out + kRecordSize[record], 0);
}

bool record_put(std::uint16_t record, std::uint8_t* data) {
    return pmm_record_write(EM_ADC_CAL_GROUP, record, data, kRecordSize[record]) == PMM_OK;
}

std::int32_t signed16(std::uint16_t v) { return static_cast<std::int16_t>(v); }

}  // namespace

bool em_adc_cal_check(const std::uint8_t* sub) {
    std::uint8_t kind = 0;
    if (sub[1] != EM_ADC_SUBBLOCK_SIZE || !em_adc_cal_kind(sub[2], &kind, nullptr)) return false;
    if (sub[0] == EM_ADC_CAL_SUBBLOCK) return (sub[3] == 1 || sub[3] == 2) && sub[3] == kind;
    if (sub[0] == EM_ADC_NTC_SUBBLOCK) return sub[3] == EM_ADC_KIND_NTC && kind == EM_ADC_KIND_NTC;
    return false;
}

std::uint8_t em_adc_cal_write(const std::uint8_t* sub, std::uint8_t clear) {
    if (clear) {
        const bool ok = pmm_defrec_reset(&kCalibrationSet) == PMM_OK;
        em_adc_calibration_load();
        return ok;
    }
    if (!em_adc_cal_check(sub)) return 0;
    std::uint8_t kind = 0, entry = 0;
    em_adc_cal_kind(sub[2], &kind, &entry);
    std::uint8_t record[40];
    bool ok = false;
    if (sub[2] == EM_ADC_GLOBAL_CHANNEL) {
        std::copy(sub + 6, sub + 8, record);    // low half of value1: offset
        std::copy(sub + 10, sub + 12, record + 2);  // low half of value2: gain
        ok = record_put(0, record);
    } else if (kind == EM_ADC_KIND_LINEAR) {
        record_get(1, false, true, record);
        std::copy(sub + 6, sub + 8, record + entry * 8);
        em_put16(record + entry * 8 + 2, 0);
        std::copy(sub + 8, sub + 12, record + entry * 8 + 4);
        ok = record_put(1, record);
    } else if (kind == EM_ADC_KIND_RESISTOR) {
        std::copy(sub + 10, sub + 12, record);
        ok = record_put(2, record);
    } else {
        record_get(3, false, true, record);
        std::uint8_t* e = record + entry * 6;
        std::copy(sub + 6, sub + 8, e);      // ratio
        std::copy(sub + 4, sub + 6, e + 2);  // B
        std::copy(sub + 8, sub + 10, e + 4);  // T0
        ok = record_put(3, record);
    }
    em_adc_calibration_load();
    return ok;
}

std::uint8_t em_adc_cal_read(std::uint8_t channel, std::uint8_t defaults, std::uint8_t* out) {
    const std::uint8_t* list = EM_ADC_CAL_CHANNELS;
    unsigned n = 17;
    if (channel != EM_ADC_ALL_CHANNELS) {
        if (!em_adc_cal_kind(channel, nullptr, nullptr)) return 0;
        list = &channel;
        n = 1;
    }
    for (unsigned i = 0; i < n; ++i) {
        std::uint8_t kind = 0, entry = 0;
        em_adc_cal_kind(list[i], &kind, &entry);
        std::uint8_t* sub = out + i * EM_ADC_SUBBLOCK_SIZE;
        std::uint8_t record[40];
        std::int32_t v1 = 0, v2 = 0;
        sub[0] = kind == EM_ADC_KIND_NTC ? EM_ADC_NTC_SUBBLOCK : EM_ADC_CAL_SUBBLOCK;
        sub[1] = EM_ADC_SUBBLOCK_SIZE;
        sub[2] = list[i];
        sub[3] = kind;
        if (list[i] == EM_ADC_GLOBAL_CHANNEL) {
            record_get(0, defaults != 0, false, record);
            v1 = signed16(em_be16(record));
            v2 = em_be16(record + 2);
        } else if (kind == EM_ADC_KIND_LINEAR) {
            record_get(1, defaults != 0, false, record);
            v1 = em_be16(record + entry * 8);
            v2 = static_cast<std::int32_t>(em_be32(record + entry * 8 + 4));
        } else if (kind == EM_ADC_KIND_RESISTOR) {
            record_get(2, defaults != 0, false, record);
            v2 = em_be16(record);
        } else if (kind == EM_ADC_KIND_NTC) {
            record_get(3, defaults != 0, false, record);
            const std::uint8_t* e = record + entry * 6;
            em_put16(sub + 4, em_be16(e + 2));  // B
            em_put16(sub + 6, em_be16(e));      // ratio
            em_put16(sub + 8, em_be16(e + 4));  // T0
            em_put16(sub + 10, 0);
            continue;
        }
        em_put32(sub + 4, static_cast<std::uint32_t>(v1));
        em_put32(sub + 8, static_cast<std::uint32_t>(v2));
    }
    return static_cast<std::uint8_t>(n);
}

// ---- Battery voltage synchronised with the transmit burst ----

namespace {

constexpr std::uint8_t kIrqStatus = 21;
constexpr std::uint8_t kIrqMask = 22;
constexpr std::uint16_t kMeasureBit = 0x1000;

struct TxMeasurement {
    std::uint16_t armed = EM_VBAT_TX_NONE;
    std::uint16_t value = EM_VBAT_TX_NONE;
    bool hold = false;
    bool irq_seen = false;
    std::uint16_t spread = EM_VBAT_TX_NONE;
    bool spread_new = false;
};
TxMeasurement tx;

void measure_irq_disable() { hw_kxp_bits_write(hw_kxp_field(kIrqMask, kMeasureBit), 1); }

void measure_irq_enable() {
    tx.irq_seen = false;
    hw_kxp_bits_write(hw_kxp_field(kIrqStatus, kMeasureBit), 1);
    hw_kxp_bits_write(hw_kxp_field(kIrqMask, kMeasureBit), 0);
}

// Programs the board's setting for a delay; false when the board already
// holds a non-zero code for another delay.
bool program(std::uint16_t delay) {
    if (delay != 0 && hw_ad_config_get() != 0) return false;
    hw_ad_config(em_vbat_tx_code(delay), HW_AD_TRIG_TX);
    return true;
}

}  // namespace

std::uint8_t em_vbat_tx_code(std::uint16_t delay) {
    if (delay == 0) return 0;
    if (delay <= 92) return 1;
    if (delay < 15527) return static_cast<std::uint8_t>((delay - 93) / 61 + 2);
    return 255;
}

void em_vbat_tx_init() {
    tx = TxMeasurement{};
    em_vbat_tx_arm(0);
    hw_kxp_handler_register(EM_VBAT_TX_HANDLER_SLOT, em_vbat_tx_interrupt, hw_kxp_field(kIrqStatus, kMeasureBit));
}

void em_vbat_tx_arm(std::uint16_t delay) {
    if (tx.hold) return;
    if (tx.armed != 0) measure_irq_disable();
    if (delay != tx.armed && !program(delay)) {
        program(0);
        program(delay);
    }
    tx.armed = delay;
    if (delay != 0) measure_irq_enable();
    tx.value = EM_VBAT_TX_NONE;
}

std::uint16_t em_vbat_tx_value() { return tx.value; }
std::uint16_t em_vbat_tx_armed() { return tx.armed; }

void em_vbat_tx_hold(std::uint8_t on) {
    if (on) {
        em_vbat_tx_arm(0);
        tx.hold = true;
    } else {
        tx.hold = false;
    }
}

std::uint16_t em_vbat_tx_spread(std::uint8_t consume) {
    if (consume && !tx.spread_new) return EM_VBAT_TX_NONE;
    if (consume) tx.spread_new = false;
    return tx.spread;
}

void em_vbat_tx_interrupt() {
    measure_irq_disable();
    em_event_post_static(EM_EVENT_VBAT_TX_READY);
    tx.irq_seen = true;
}

bool em_vbat_tx_event(std::uint16_t code) {
    if (code == 177 || code == 179) return true;
    if (code != EM_EVENT_VBAT_TX_READY) return false;
    if (tx.irq_seen && tx.armed != 0 && tx.armed != EM_VBAT_TX_NONE && tx.value == EM_VBAT_TX_NONE) {
        tx.value = em_adc_median5_spread(1, &tx.spread);
        tx.spread_new = true;
    }
    return true;
}

std::uint16_t em_vbat_read() {
    measure_irq_disable();
    hw_ad_config(0, HW_AD_TRIG_TX);
    const std::uint16_t v = em_adc_median5(1);
    if (tx.armed != 0 && tx.armed != EM_VBAT_TX_NONE && tx.value == EM_VBAT_TX_NONE) {
        if (program(tx.armed)) measure_irq_enable();
        else tx.armed = EM_VBAT_TX_NONE;
    }
    return v;
}

void em_adc_reset_for_test() {
    tx = TxMeasurement{};
    cal = kDefaults;
    forced_mask = 0;
    reference = 0;
    em_adc_filter_fill(0);
    for (unsigned i = 0; i < 12; ++i) samples[i] = {0, SamplePosition(i)};
    filtered = slope = 0;
    hold = 0;
    reported = 0;
    invalid = false;
}
