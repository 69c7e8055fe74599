// Field-test items of the energy management.
#include "em_ftd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "em_adc.h"
#include "em_battery.h"
#include "em_bytes.h"
#include "em_charger.h"
#include "em_charging.h"
#include "em_model.h"
#include "em_monitor.h"
#include "em_psm.h"

namespace {

std::uint8_t put8(std::uint8_t* b, std::uint32_t v) {
    if (b) b[0] = static_cast<std::uint8_t>(v);
    return 1;
}
std::uint8_t put16(std::uint8_t* b, std::uint32_t v) {
    if (b) em_put16(b, static_cast<std::uint16_t>(v));
    return 2;
}
std::uint8_t put32(std::uint8_t* b, std::uint32_t v) {
    if (b) em_put32(b, v);
    return 4;
}
// A text of `size` bytes (the zero included), cut or padded with blanks;
// the size goes into the byte before the buffer.
std::uint8_t text(std::uint8_t* b, std::uint8_t size, const std::string& t) {
    if (b) {
        std::string s = t.substr(0, size - 1);
        s.resize(size - 1, ' ');
        std::memcpy(b, s.c_str(), size);
        b[-1] = size;
    }
    return size;
}
std::string num(std::int32_t v, unsigned width) {
    std::string s = std::to_string(v);
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s.substr(0, width);
}
std::string hex2(unsigned v) {
    char t[8];
    std::snprintf(t, sizeof t, "%02X", v & 0xFF);
    return t;
}
std::string mask_bits(unsigned byte) {
    std::string s = "00000000";
    for (unsigned bit = 0; bit < 8; ++bit)
        if (byte & (1u << bit)) s[7 - bit] = '1';
    return s;
}
const char* or_default(const char* t, const char* fallback) { return t && *t ? t : fallback; }

const em_monitor_view& mon() { return em_monitor_get(); }

const char* ovv_text(std::uint8_t v) {
    switch (v) {
        case 0: return "3v6";
        case 1: return "5v1";
        case 2: return "5v3";
        default: return "???";
    }
}
const char* status_text(std::uint8_t v) {
    switch (v) {
        case 1: return "Ok ";
        case 2: return "Low";
        case 3: return "Emp";
        case 4: return "LFB";
        default: return "???";
    }
}
const char* battery_type_text(std::uint16_t type) {
    switch (type) {
        case 1: case 2: case 3: case 4: case EM_BATTERY_UNKNOWN: return em_battery_text(type);
        default: return "???";
    }
}

// The log lines: the empty-battery log, or "No log yet n".
std::string log_line(unsigned n) {
    em_empty_log log{};
    if (!em_records_log_read(&log)) return "No log yet " + std::to_string(n);
    switch (n) {
        case 1: return num(log.tx[0], 4) + " " + num(log.idle[0], 4) + " " + hex2(log.history);
        case 2: return num(log.tx[1], 4) + " " + num(log.idle[1], 4) + "  " + num(log.reason, 1);
        case 3:
            return num(log.tx[2], 4) + " " + num(static_cast<std::int16_t>(log.drop), 3) + " " + num(log.starts, 1) +
                   " " + num(std::min<std::uint16_t>(log.warnings, 9), 1);
        default:
            return num(log.tx[3], 4) + " " + num(log.temperature, 3) + " " + num(log.previous_bars, 1) + " " +
                   num(log.cause, 1);
    }
}

#define R(name) std::uint8_t name(std::uint8_t* b)

R(r100) { return text(b, 4, em_monitor_mode_text(mon().mode)); }
R(r101) { return text(b, 4, battery_type_text(em_battery_get().type)); }
R(r102) { return put16(b, em_adc_median5(5)); }
R(r103) { return put16(b, mon().v1); }
R(r104) { return put16(b, em_battery_get().capacity); }
R(r105) { return put8(b, mon().bars); }
R(r106) { return put16(b, mon().r ? (mon().r - 1) / 60 : 0); }
R(r107) { return put32(b, static_cast<std::uint32_t>(em_model_q_units())); }
R(r108) { return put16(b, mon().vf); }
R(r109) { return put32(b, mon().r ? mon().r - 1 : 0); }
R(r10a) { return put16(b, static_cast<std::uint32_t>(em_model_v0())); }
R(r10b) { return put16(b, mon().warn_vf); }
R(r10c) { return put16(b, static_cast<std::uint32_t>(em_model_last_difference())); }
R(r10d) { return put16(b, std::min<std::uint16_t>(mon().warnings, 999)); }
R(r10e) { return put16(b, em_model_error()); }
R(r10f) { return put8(b, em_psm_byte()); }
R(r110) { return text(b, 5, or_default(em_psm_mode_text(em_psm_mode()), "????")); }
R(r111) { return text(b, 6, or_default(em_psm_radio_text(em_psm_radio()), "?????")); }
R(r112) { return put16(b, static_cast<std::uint16_t>(em_psm_net_current())); }
R(r113) { return put16(b, em_psm_total()); }
R(r114) { return put16(b, em_psm_sum()); }
R(r115) { return put16(b, em_psm_consumed_mah()); }
R(r116) { return text(b, 6, or_default(em_psm_class_text(em_psm_class()), "?????")); }
R(r117) { return text(b, 4, or_default(em_charger_result_text(em_charger_result()), "Not")); }
R(r118) { return text(b, 4, or_default(em_charger_result_text(em_charger_previous_result()), "Not")); }
R(r119) { return put16(b, em_charger_mean_voltage()); }
R(r11a) { return put16(b, em_charger_current()); }
R(r11b) { return text(b, 5, or_default(em_charger_state_text(em_charger_state()), "????")); }
R(r11c) { return put8(b, em_charger_retries()); }
R(r11d) { return text(b, 4, or_default(em_charging_state_text(em_charging_state()), "Not")); }
R(r11e) { return text(b, 4, or_default(em_charging_state_text(em_charging_previous_state()), "Not")); }
R(r11f) { return put8(b, em_charging_pwm_mode()); }
R(r120) {
    const std::uint32_t minutes = em_charging_seconds() / 60;
    return put16(b, minutes / 60 * 100 + minutes % 60);
}
R(r121) { return put16(b, em_charging_vbat()); }
R(r122) { return put16(b, em_charging_voff()); }
R(r123) { return put16(b, em_charging_upper_voltage()); }
R(r124) { return put16(b, static_cast<std::uint16_t>(em_charging_current())); }
R(r125) { return put8(b, em_charging_flags() & 1); }
R(r126) { return put8(b, em_charging_mode()); }
R(zero8) { return put8(b, 0); }
R(zero16) { return put16(b, 0); }
R(r130) { return text(b, 9, mask_bits(em_psm_mask())); }
R(r131) { return text(b, 9, mask_bits(em_psm_mask() >> 8)); }
R(r132) { return text(b, 9, mask_bits(em_psm_mask() >> 16)); }
R(r133) { return text(b, 9, mask_bits(em_psm_mask() >> 24)); }
R(r134) { return text(b, 10, "07.15.000"); }
R(r135) { return put8(b, std::min<std::uint16_t>(em_psm_active_loads(), 255)); }
R(r136) { return put8(b, em_charging_duty()); }
R(r137) { return text(b, 4, ovv_text(em_charging_ovv_limit())); }
R(r138) { return put8(b, em_charging_switch_mode()); }
R(r139) { return put16(b, mon().vmax7); }
R(r13a) { return put16(b, mon().vtx); }
R(r13b) { return put8(b, em_monitor_flags()); }
R(r13c) { return text(b, 4, status_text(em_monitor_battery_status())); }
R(r13d) { return put16(b, mon().vchg); }
R(r13e) { return put16(b, mon().repetition); }
R(r13f) {
    const auto countdown = static_cast<std::int8_t>(em_model_status2());
    const std::uint8_t s1 = em_model_status1();
    const std::uint8_t low = countdown > 2 ? 2 : static_cast<std::uint8_t>(countdown & 3);
    return put8(b, low | ((s1 >> 5) & 1) << 2 | ((s1 >> 4) & 1) << 3);
}
R(r140) { return put16(b, em_psm_total() * 10u); }
R(r141) { return put16(b, em_model_voltage()); }
R(r142) {
    const std::uint8_t s1 = em_model_status1();
    return put8(b, ((s1 >> 2) & 1) | (s1 & 1) << 1 | ((s1 >> 1) & 1) << 2);
}
R(r143) { return put16(b, em_model_average() / 100); }
R(r144) { return put16(b, mon().tbar); }
R(r145) { return put16(b, 30); }
R(r146) { return put16(b, em_model_rint()); }
R(r147) { return put16(b, em_model_vhigh()); }
R(r148) { return put16(b, em_model_vlow()); }
R(r149) { return put16(b, mon().vstart); }
R(r14a) { return put16(b, 3400); }
R(r14b) { return put16(b, 3150); }
R(r14c) { return put8(b, std::min<std::uint16_t>(em_model_adaptations(), 255)); }
R(r14d) { return put8(b, 11); }
R(r14e) { return put8(b, 7); }
R(r14f) { return put16(b, mon().last_added); }
R(r150) { return put8(b, em_charging_pwm_value()); }
R(r151) { return text(b, 13, log_line(1)); }
R(r152) { return text(b, 13, log_line(2)); }
R(r153) { return text(b, 13, log_line(3)); }
R(r154) { return text(b, 13, log_line(4)); }
R(r155) { return text(b, 13, "L.TX-Of " + num(mon().lowest_vmax7, 4)); }
R(r156) { return text(b, 13, "L.TX-On " + num(mon().lowest_vtx, 4)); }
R(r157) { return text(b, 13, "Off-On  " + num(mon().drop, 4)); }
R(r158) {
    return text(b, 13, "P:" + num(mon().previous_bars, 1) + " L:" + num(mon().cause, 1) + " M:" + hex2(mon().history));
}

#undef R

constexpr std::uint8_t B = 0, W = 1, L = 2, T = 3;
#define I(id, type, reader) {id, type, 1, 1000, reader}
#define S(id, type, reader) {id, type, 1, 0, reader}

const EmFtdItem kItems[] = {
    I(0x100, T, r100), S(0x101, T, r101), I(0x102, W, r102), I(0x103, W, r103), S(0x104, W, r104),
    I(0x105, B, r105), I(0x106, W, r106), I(0x107, L, r107), I(0x108, W, r108), I(0x109, L, r109),
    I(0x10A, W, r10a), I(0x10B, W, r10b), I(0x10C, W, r10c), I(0x10D, W, r10d), I(0x10E, W, r10e),
    I(0x10F, B, r10f), I(0x110, T, r110), I(0x111, T, r111), I(0x112, W, r112), I(0x113, W, r113),
    I(0x114, W, r114), I(0x115, W, r115), I(0x116, T, r116), I(0x117, T, r117), I(0x118, T, r118),
    I(0x119, W, r119), I(0x11A, W, r11a), I(0x11B, T, r11b), I(0x11C, B, r11c), I(0x11D, T, r11d),
    I(0x11E, T, r11e), I(0x11F, B, r11f), I(0x120, W, r120), I(0x121, W, r121), I(0x122, W, r122),
    I(0x123, W, r123), I(0x124, W, r124), I(0x125, B, r125), I(0x126, B, r126), I(0x127, B, zero8),
    I(0x128, B, zero8), I(0x129, B, zero8), I(0x12A, B, zero8), I(0x12B, B, zero8), I(0x12C, B, zero8),
    I(0x12D, W, zero16), I(0x12E, W, zero16), I(0x12F, W, zero16), I(0x130, T, r130), I(0x131, T, r131),
    I(0x132, T, r132), I(0x133, T, r133), S(0x134, T, r134), I(0x135, B, r135), I(0x136, B, r136),
    I(0x137, T, r137), I(0x138, B, r138), I(0x139, W, r139), I(0x13A, W, r13a), I(0x13B, B, r13b),
    I(0x13C, T, r13c), I(0x13D, W, r13d), I(0x13E, W, r13e), I(0x13F, B, r13f), I(0x140, W, r140),
    I(0x141, W, r141), I(0x142, B, r142), I(0x143, W, r143), S(0x144, W, r144), S(0x145, W, r145),
    I(0x146, W, r146), I(0x147, W, r147), I(0x148, W, r148), I(0x149, W, r149), S(0x14A, W, r14a),
    S(0x14B, W, r14b), I(0x14C, B, r14c), S(0x14D, B, r14d), S(0x14E, B, r14e), I(0x14F, W, r14f),
    I(0x150, B, r150), I(0x151, T, r151), I(0x152, T, r152), I(0x153, T, r153), I(0x154, T, r154),
    I(0x155, T, r155), I(0x156, T, r156), I(0x157, T, r157), I(0x158, T, r158),
};
static_assert(sizeof kItems / sizeof kItems[0] == 89);

#undef I
#undef S

}  // namespace

// The engine's value function of every item: the reader's value in the
// sub-block's layout of its kind.
static int EngineValue(std::uint16_t id, std::uint8_t* sb, std::uint32_t room) {
    const EmFtdItem* item = em_ftd_item(id);
    if (!item) return -1;
    std::uint8_t buffer[257];
    const std::uint8_t n = item->reader(buffer + 1);
    switch (item->type) {
        case B: sb[3] = buffer[1]; return 0;
        case W: std::memcpy(sb + 4, buffer + 1, 2); return 0;
        case L: std::memcpy(sb + 4, buffer + 1, 4); return 0;
        default: {
            const std::uint32_t m = n < room ? n : room;
            std::memcpy(sb + 4, buffer + 1, m);
            return static_cast<int>(m);
        }
    }
}

const EmFtdItem* em_ftd_items() { return kItems; }

const MonFtdItem* em_ftd_engine_items() {
    static const std::vector<MonFtdItem> items = [] {
        std::vector<MonFtdItem> v;
        // Every mode; texts have the engine's kind 3 (its length byte at 3).
        for (const EmFtdItem& item : kItems)
            v.push_back({item.id, item.type == T ? std::uint8_t{3} : item.type, 7, item.refresh, EngineValue});
        return v;
    }();
    return items.data();
}
std::uint16_t em_ftd_item_count() { return static_cast<std::uint16_t>(sizeof kItems / sizeof kItems[0]); }

const EmFtdItem* em_ftd_item(std::uint16_t id) {
    for (const EmFtdItem& item : kItems)
        if (item.id == id) return &item;
    return nullptr;
}

std::uint8_t em_ftd_read(std::uint16_t id, std::uint8_t* out) {
    const EmFtdItem* item = em_ftd_item(id);
    if (!item) return 0;
    std::uint8_t buffer[257];
    const std::uint8_t n = item->reader(buffer + 1);
    std::memcpy(out, buffer + 1, n);
    return n;
}
