// Request handling of resource 0x17.
#include "em_srv_request.h"

#include <cstring>

#include "em_adc.h"
#include "em_align.h"
#include "em_battery.h"
#include "em_bytes.h"
#include "em_charger.h"
#include "em_charging.h"
#include "em_monitor.h"
#include "em_psm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kVersionText[] = "EM Server 007.015.000         ";  // 30 characters and the zero
static_assert(sizeof kVersionText == 31);

void header(Bytes* out, const std::uint8_t* req, std::uint8_t status) {
    *out = {req[0], static_cast<std::uint8_t>(req[1] + 1), status, 0};
}

void status_only(Bytes* out, const std::uint8_t* req, bool ok) { header(out, req, ok ? EM_STATUS_OK : EM_STATUS_FAIL); }

void word_param(Bytes* out, std::uint8_t id, std::uint16_t value) {
    out->insert(out->end(), {id, 4, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}
void byte_param(Bytes* out, std::uint8_t id, std::uint8_t value) { out->insert(out->end(), {id, 4, value, 0}); }
void long_param(Bytes* out, std::uint8_t id, std::uint32_t value) {
    out->insert(out->end(), {id, 8, 0, 0});
    std::uint8_t v[4];
    em_put32(v, value);
    out->insert(out->end(), v, v + 4);
}

void ad_average(const std::uint8_t* req, Bytes* out, bool converted) {
    const std::uint16_t value = converted ? em_adc_average(req[2], req[3]) : em_adc_average_raw(req[2], req[3]);
    header(out, req, value == EM_ADC_INVALID ? EM_STATUS_FAIL : EM_STATUS_OK);
    std::uint8_t v[4];
    em_put32(v, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value))));
    out->insert(out->end(), v, v + 4);
}

void pair_param(Bytes* out, std::uint8_t id, std::uint8_t a, std::uint8_t b) { out->insert(out->end(), {id, 4, a, b}); }

// A query of `bits` parameters: a mask of 0, or with bits above the listed
// ones, fails; otherwise one sub-block per set bit in ascending order.
template <typename Param>
void query(const std::uint8_t* req, Bytes* out, std::uint16_t mask, unsigned bits, Param param) {
    if (mask == 0 || (mask >> bits) != 0) {
        status_only(out, req, false);
        return;
    }
    header(out, req, EM_STATUS_OK);
    for (unsigned bit = 0; bit < bits; ++bit) {
        if (!(mask & (1u << bit))) continue;
        param(bit);
        ++(*out)[3];
    }
}

void charger_query(const std::uint8_t* req, Bytes* out) {
    query(req, out, req[2], 4, [out](unsigned bit) {
        switch (bit) {
            case 0: byte_param(out, 0, em_charger_status()); break;
            case 1: byte_param(out, 1, em_charger_result()); break;
            case 2: word_param(out, 2, em_adc_median5(2)); break;
            default: word_param(out, 3, em_charger_result() == 2 ? em_charger_current() : em_adc_median5(3)); break;
        }
    });
}

void control_query(const std::uint8_t* req, Bytes* out) {
    query(req, out, req[2], 6, [out](unsigned bit) {
        switch (bit) {
            case 0: byte_param(out, 4, em_charging_disabled()); break;
            case 1: byte_param(out, 5, em_charging_paused()); break;
            case 2: byte_param(out, 6, em_charging_ovv_limit()); break;
            case 3: byte_param(out, 7, em_charging_not_pow()); break;
            case 4: byte_param(out, 8, em_charging_switch_mode()); break;
            default: pair_param(out, 9, em_charging_pwm_mode(), em_charging_pwm_value()); break;
        }
    });
}

void battery_query(const std::uint8_t* req, Bytes* out) {
    query(req, out, em_be16(req + 2), 10, [out](unsigned bit) {
        const em_monitor_view& m = em_monitor_get();
        switch (bit) {
            case 0: word_param(out, 10, em_battery_get().type); break;
            case 1: word_param(out, 11, em_battery_get().capacity); break;
            case 2: word_param(out, 12, em_adc_median5(5)); break;
            case 3: word_param(out, 13, em_vbat_read()); break;
            case 4: word_param(out, 14, m.vtx); break;
            case 5: word_param(out, 15, m.vmax7); break;
            case 6: word_param(out, 16, em_charging_upper_voltage()); break;
            case 7: word_param(out, 17, em_charging_lower_voltage()); break;
            case 8: word_param(out, 18, 3); break;
            default: word_param(out, 34, em_vbat_tx_spread(1)); break;
        }
    });
}

void charging_query(const std::uint8_t* req, Bytes* out) {
    query(req, out, req[2], 2, [out](unsigned bit) {
        if (bit == 0) byte_param(out, 19, em_charging_indicator());
        else byte_param(out, 20, em_charging_state());
    });
}

void status_query(const std::uint8_t* req, Bytes* out) {
    query(req, out, req[2], 5, [out](unsigned bit) {
        const em_monitor_view& m = em_monitor_get();
        switch (bit) {
            case 0: byte_param(out, 21, em_monitor_battery_status()); break;
            case 1: pair_param(out, 22, EM_BARS, m.bars); break;
            case 2: word_param(out, 23, em_monitor_remaining_mah(m.r, em_battery_get().capacity)); break;
            case 3: word_param(out, 24, em_monitor_standby_hours(m.r)); break;
            default: pair_param(out, 37, 255, 255); break;
        }
    });
}

// Request 0x02: the sub-blocks with ids 4..9 fill an 8-byte control request;
// it is applied only when the message's mask, its count and the sub-blocks
// agree.
void control_set(const std::uint8_t* req, std::size_t length, Bytes* out) {
    const std::uint8_t mask = req[2];
    const std::uint8_t count = req[3];
    unsigned set_bits = 0;
    for (unsigned bit = 0; bit < 8; ++bit) set_bits += (mask >> bit) & 1u;
    if (mask == 0 || mask > 63 || count != set_bits || length < 4 + std::size_t{count} * 4) {
        status_only(out, req, false);
        return;
    }
    std::uint8_t control[8] = {};
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t* sub = req + 4 + i * 4;
        const std::uint8_t id = sub[0];
        if (id < 4 || id > 9) continue;
        control[0] = static_cast<std::uint8_t>(control[0] | 1u << (id - 4));
        if (id == 9) {
            control[6] = sub[2];
            control[7] = sub[3];
        } else {
            control[id - 3] = sub[2];
        }
    }
    status_only(out, req, control[0] == mask && em_charging_control(control));
}

void consumption_query(const std::uint8_t* req, Bytes* out) {
    query(req, out, em_be16(req + 2), 9, [out](unsigned bit) {
        const auto id = static_cast<std::uint8_t>(25 + bit);
        switch (id) {
            case 25: word_param(out, id, static_cast<std::uint16_t>(em_psm_net_current())); break;
            case 26: word_param(out, id, em_psm_total()); break;
            case 27: word_param(out, id, em_psm_consumed_mah()); break;
            case 28: byte_param(out, id, em_psm_mode()); break;
            case 29: byte_param(out, id, em_psm_radio()); break;
            case 30: byte_param(out, id, em_psm_byte()); break;
            case 31: word_param(out, id, em_psm_class()); break;
            case 32: word_param(out, id, em_psm_active_loads()); break;
            default: long_param(out, id, em_psm_mask()); break;
        }
    });
}

void calibration_write(const std::uint8_t* req, std::size_t length, Bytes* out) {
    const std::uint8_t clear = req[2];
    const std::uint8_t count = req[3];
    if (clear == 1) {
        status_only(out, req, em_adc_cal_write(nullptr, 1) != 0);
        return;
    }
    // The whole set is checked before anything is written, so that a failed
    // set changes nothing.
    if (length < 4 + std::size_t{count} * EM_ADC_SUBBLOCK_SIZE) {
        status_only(out, req, false);
        return;
    }
    for (unsigned i = 0; i < count; ++i)
        if (!em_adc_cal_check(req + 4 + i * EM_ADC_SUBBLOCK_SIZE)) {
            status_only(out, req, false);
            return;
        }
    bool ok = true;
    for (unsigned i = 0; i < count; ++i) ok = em_adc_cal_write(req + 4 + i * EM_ADC_SUBBLOCK_SIZE, 0) && ok;
    status_only(out, req, ok);
}

void calibration_read(const std::uint8_t* req, Bytes* out) {
    std::uint8_t blocks[17 * EM_ADC_SUBBLOCK_SIZE];
    const std::uint8_t n = em_adc_cal_read(req[3], req[2], blocks);
    if (n == 0) {
        status_only(out, req, false);
        return;
    }
    header(out, req, EM_STATUS_OK);
    (*out)[3] = n;
    out->insert(out->end(), blocks, blocks + n * EM_ADC_SUBBLOCK_SIZE);
}

void temperature(const std::uint8_t* req, Bytes* out) {
    *out = {req[0], 0x2B, static_cast<std::uint8_t>(em_temperature_invalid() ? 1 : 0), 0};
    std::uint8_t v[4];
    em_put32(v, em_temperature_get());
    out->insert(out->end(), v, v + 4);
}

bool common_service(const std::uint8_t* req, std::size_t length, Bytes* out) {
    if (length < 3) {
        *out = {req[0], 0xF0, 0x01, 0xF0, 0, 0, 0, 0};
        return true;
    }
    const std::uint8_t service = req[2];
    switch (service) {
        case 0x01: return false;
        case 0x02:
            *out = {req[0], 0xF0, 3, 7, 15, 0, 3, 2, 5, 31};
            out->insert(out->end(), kVersionText, kVersionText + sizeof kVersionText);
            return true;
        case 0x0C:
            em_monitor_remaining_save();
            *out = {req[0], 0xF0, 0x0D, static_cast<std::uint8_t>(em_charger_status() != 0 ? 1 : 0)};
            return true;
        case 0x12: *out = {req[0], 0xF0, 0x13, 7, 11, 0, 0, 0}; return true;
        default: *out = {req[0], 0xF0, 0x01, 0xF0, 0, service, 0, 0}; return true;
    }
}

// The fixed lengths of the requests (header included); 0: not served here.
std::size_t minimum_length(std::uint8_t id) {
    switch (id) {
        case 0x00: case 0x04: case 0x08: case 0x0A: case 0x13: case 0x15: case 0x17: case 0x1D: return 3;
        case 0x02: case 0x06: case 0x0C: case 0x0F: case 0x11: case 0x19: case 0x1F: case 0x22: case 0x24: return 4;
        case 0x1B: case 0x26: return 6;
        case 0x28: return 8;
        case 0x2A: return 2;
        default: return 0;
    }
}

}  // namespace

bool em_srv_request(const std::uint8_t* req, std::size_t length, Bytes* out) {
    out->clear();
    if (!req || length < 2) return false;
    const std::uint8_t id = req[1];
    if (id == 0xF0) return common_service(req, length, out);
    const std::size_t minimum = minimum_length(id);
    if (minimum == 0) {
        *out = {req[0], 0xF0, 0x01, id, 0, 0, 0, 0};
        return true;
    }
    if (length < minimum) {
        status_only(out, req, false);
        return true;
    }
    switch (id) {
        case 0x00: charger_query(req, out); break;
        case 0x02: control_set(req, length, out); break;
        case 0x04: control_query(req, out); break;
        case 0x06: battery_query(req, out); break;
        case 0x08: charging_query(req, out); break;
        case 0x0A: status_query(req, out); break;
        case 0x0C: status_only(out, req, em_monitor_voltage_level_request(em_be16(req + 2)) != 0); break;
        case 0x0F: ad_average(req, out, false); break;
        case 0x11: ad_average(req, out, true); break;
        case 0x13: status_only(out, req, em_psm_mode_set(req[2])); break;
        case 0x15: status_only(out, req, em_psm_radio_set(req[2])); break;
        case 0x17: status_only(out, req, em_psm_byte_set(req[2])); break;
        case 0x19: status_only(out, req, em_psm_consumer_percent(req[2], req[3])); break;
        case 0x1B: status_only(out, req, em_psm_consumer_current(req[2], em_be16(req + 4))); break;
        case 0x1D: status_only(out, req, em_psm_active_load(req[2])); break;
        case 0x1F: consumption_query(req, out); break;
        case 0x22: calibration_write(req, length, out); break;
        case 0x24: calibration_read(req, out); break;
        case 0x26: status_only(out, req, em_adc_force(req[2], req[3], em_be16(req + 4))); break;
        case 0x28: status_only(out, req, em_align_start(req, length) == EM_STATUS_OK); break;
        case 0x2A: temperature(req, out); break;
        default: status_only(out, req, false); break;
    }
    return true;
}
