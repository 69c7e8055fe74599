// Battery identification and the monitor's rules.
#include "em_battery.h"

#include <cmath>

#include "em_adc.h"
#include "em_bytes.h"
#include "pmm.h"
#include "hw_board.h"

namespace {

em_battery_id battery = {EM_BATTERY_UNKNOWN, 1, 0};
std::uint16_t minimum = 0xFFFF;

}  // namespace

em_battery_id em_battery_classify(std::uint16_t flags, std::uint16_t bsi) {
    if (flags & 0x28) return {EM_BATTERY_SERVICE, 1, bsi};
    if (bsi >= 545 && bsi < 1400)
        return {EM_BATTERY_NORMAL, static_cast<std::uint16_t>((bsi * 4338u - 1800000u) / (bsi + 1000u)), bsi};
    if (bsi < 16) return {EM_BATTERY_NORMAL, 850, bsi};
    return {EM_BATTERY_UNKNOWN, 1, bsi};
}

bool em_battery_valid(const em_battery_id& id) {
    return id.type != 0 && !(id.type == EM_BATTERY_UNKNOWN && id.bsi >= 1400);
}

void em_battery_identify() {
    const std::uint16_t flags = hw_startup_flags_get();
    battery = em_battery_classify(flags, (flags & 0x28) ? 0 : em_adc_median5(4));
}

const em_battery_id& em_battery_get() { return battery; }

const char* em_battery_text(std::uint16_t type) {
    switch (type) {
        case 1: return "SB ";
        case 2: return "Ni ";
        case 3: return "4L1";
        case 4: return "4L2";
        default: return "Err";
    }
}

std::uint16_t em_battery_startup_minimum(std::uint8_t take) {
    if (take) {
        em_vbat_tx_arm(0);
        const std::uint16_t v = em_adc_median5(1);
        if (v < minimum) minimum = v;
        return minimum;
    }
    const std::uint16_t reference = em_adc_read(EM_ADC_REFERENCE_CHANNEL);
    const std::uint16_t result = (minimum < reference || minimum == 0xFFFF) ? minimum : reference;
    minimum = 0xFFFF;
    return result;
}

std::uint8_t em_battery_verdict(bool valid, bool charger, std::uint16_t v) {
    if (!valid) return 2;
    if (charger) return v < 3400 ? 4 : 1;
    return v >= 3350 ? 1 : 2;
}

std::uint16_t em_monitor_bar_period(std::uint16_t capacity) {
    const std::uint32_t h = capacity / 2u;
    const std::uint32_t p = h * 60 / ((EM_BARS - 1) * 3);
    const std::uint32_t k = (p + 180) / 360;
    if (k == 0) return 360;
    if (k < 84) return static_cast<std::uint16_t>(k * 360);
    return 29880;
}

bool em_monitor_bars_update(em_bar_state* s, std::uint32_t r, std::uint16_t period) {
    if (r < s->smoothed || r > s->smoothed + period * 5u / 100) s->smoothed = r;
    std::uint32_t bars = s->smoothed / (period ? period : 1) + 1;
    if (bars > EM_BARS) bars = EM_BARS;
    const bool changed = bars != s->bars;
    if (changed) {
        s->previous = s->bars;
        s->bars = static_cast<std::uint8_t>(bars);
    }
    s->history = static_cast<std::uint8_t>(s->history | 1u << (s->bars - 1));
    return changed;
}

std::uint8_t em_monitor_warning_cause(const em_warning_inputs& in) {
    if (in.charger) return in.vchg < 3200 ? 6 : 0;
    if (in.r <= 1) return in.invalid ? 1 : 2;
    if (in.vmax7 < 3400) return 4;
    if (in.vavg < 3150) return 5;
    return 0;
}

std::uint8_t em_monitor_empty_reason(std::uint16_t vtx, std::uint16_t v2, std::uint16_t vmax7) {
    if (vtx < 3100) return 1;
    if (v2 < 3100) return 2;
    if (vmax7 < 3150) return 3;
    return 0;
}

std::uint8_t em_monitor_status(bool empty, std::uint16_t warnings, std::uint16_t vbat) {
    if (empty) return 3;
    if (warnings > 0) return 2;
    return vbat >= 3350 ? 1 : 4;
}

std::uint16_t em_monitor_remaining_mah(std::uint32_t r, std::uint16_t capacity) {
    const std::int64_t mah = (static_cast<std::int64_t>(r) * 3 - 3) / 60 + 5;
    return static_cast<std::uint16_t>(mah < capacity ? mah : capacity);
}

std::uint16_t em_monitor_standby_hours(std::uint32_t r) {
    if (r < 2) return 0;
    return static_cast<std::uint16_t>((r - 1) / 60.0 + 0.5);
}

std::uint8_t em_monitor_level_request(em_level_request* request, std::uint16_t level) {
    if (level <= 3150 || level < request->level) return 0;
    request->level = level;
    request->pending = true;
    return 1;
}

// ---- Permanent records ----

void em_records_first_start_check() {
    std::uint8_t marker[2] = {};
    if (pmm_record_read(EM_RECORD_GROUP, EM_RECORD_MARKER, 0, 2, marker) == PMM_OK && marker[0] == 1) return;
    pmm_group_clear(EM_RECORD_GROUP);
    std::uint8_t fresh[2] = {1, 0};
    pmm_record_write(EM_RECORD_GROUP, EM_RECORD_MARKER, fresh, 2);
}

void em_records_log_start_count() {
    std::uint8_t bytes[24];
    if (pmm_record_read(EM_RECORD_GROUP, EM_RECORD_LOG, 0, 24, bytes) != PMM_OK) return;
    if (bytes[22] >= EM_LOG_MAX_STARTS) return;
    ++bytes[22];
    pmm_record_write(EM_RECORD_GROUP, EM_RECORD_LOG, bytes, 24);
}

bool em_records_log_write(const em_empty_log& log) {
    std::uint8_t b[24] = {};
    for (unsigned i = 0; i < 4; ++i) em_put16(b + i * 2, log.tx[i]);
    for (unsigned i = 0; i < 2; ++i) em_put16(b + 8 + i * 2, log.idle[i]);
    em_put16(b + 12, log.drop);
    em_put16(b + 14, log.temperature);
    em_put16(b + 16, log.warnings);
    b[18] = log.history;
    b[19] = log.cause;
    b[20] = log.reason;
    b[21] = log.previous_bars;
    b[22] = log.starts;
    return pmm_record_write(EM_RECORD_GROUP, EM_RECORD_LOG, b, 24) == PMM_OK;
}

bool em_records_log_read(em_empty_log* log) {
    std::uint8_t b[24];
    if (pmm_record_read(EM_RECORD_GROUP, EM_RECORD_LOG, 0, 24, b) != PMM_OK) return false;
    for (unsigned i = 0; i < 4; ++i) log->tx[i] = em_be16(b + i * 2);
    for (unsigned i = 0; i < 2; ++i) log->idle[i] = em_be16(b + 8 + i * 2);
    log->drop = em_be16(b + 12);
    log->temperature = em_be16(b + 14);
    log->warnings = em_be16(b + 16);
    log->history = b[18];
    log->cause = b[19];
    log->reason = b[20];
    log->previous_bars = b[21];
    log->starts = b[22];
    return true;
}

void em_records_remaining_save(std::uint16_t type, std::uint32_t r, std::uint16_t bsi) {
    if (type != 2) {
        pmm_record_delete(EM_RECORD_GROUP, EM_RECORD_REMAINING);
        return;
    }
    std::uint8_t b[8] = {};
    em_put32(b, r);
    em_put16(b + 4, bsi);
    pmm_record_write(EM_RECORD_GROUP, EM_RECORD_REMAINING, b, 8);
}

bool em_records_remaining_usable(std::uint16_t bsi_now, std::uint32_t* r) {
    std::uint8_t b[8];
    if (pmm_record_read(EM_RECORD_GROUP, EM_RECORD_REMAINING, 0, 8, b) != PMM_OK) return false;
    const std::uint16_t stored = em_be16(b + 4);
    if (stored == 0) return false;
    if (std::fabs((static_cast<double>(bsi_now) - stored) / stored) > 2) return false;
    *r = em_be32(b);
    return true;
}

void em_battery_reset_for_test() {
    battery = {EM_BATTERY_UNKNOWN, 1, 0};
    minimum = 0xFFFF;
}
