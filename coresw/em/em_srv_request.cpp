// Request handling of resource 0x17.
#include "em_srv_request.h"

#include <cstring>

#include "em_adc.h"
#include "em_align.h"
#include "em_bytes.h"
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

void consumption_query(const std::uint8_t* req, Bytes* out) {
    const std::uint16_t mask = em_be16(req + 2);
    if (mask == 0 || (mask >> 8) > 1) {
        status_only(out, req, false);
        return;
    }
    header(out, req, EM_STATUS_OK);
    for (unsigned bit = 0; bit <= 8; ++bit) {
        if (!(mask & (1u << bit))) continue;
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
        ++(*out)[3];
    }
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
        default:
            // Charger, charging and battery requests are answered once their services run in this task.
            status_only(out, req, false);
            break;
    }
    return true;
}
