// Battery discharge model.
#include "em_model.h"

#include <cmath>

#include "em_trace.h"

namespace {

struct Params {
    double vhigh, vlow, cref, b0, k0, v0, rint, up, down, nominal;
};
constexpr Params kTypes[3] = {
    {3880, 3550, 2000, 1.010789451, 4.932721, 3897, 64, 40, -40, 894},
    {3900, 3700, 3000, 1.0035331, 369.6472, 4333, 300, 40, -40, 535},
    {3860, 3665, 5000, 1.007725885, 148.757966, 4095, 195, 12, -24, 720},
};

struct Model {
    std::uint8_t type = 0;
    Params p{};
    double b0 = 0, k0 = 0, v0_init = 0;
    double b = 0, k = 0, v0 = 0;
    double db = 0, dk = 0;
    std::int32_t q = 0;
    std::uint32_t rlow = 0;
    double qhigh = 0;
    std::uint8_t last_radio = 0, last_class = 0;
    bool radio_changed = false, class_changed = false;
    std::int16_t countdown = -1;
    bool exhausted = false, a1 = false, a2 = false, capped = false;
    std::uint16_t count = 0;
    std::int32_t last_diff = 9999;
    struct {
        std::uint32_t sum = 0;
        std::uint8_t entries = 5, pos = 0;
        std::uint32_t avg = 0;
        std::uint32_t values[5] = {};
    } ma;
    std::uint16_t error = 0;
};
Model m;

constexpr std::uint32_t kTrace = EM_TRACE_MODEL;

// One trace per step; the value is the step's leading figure.
void trace(std::uint16_t what, double a = 0, double = 0, double = 0) {
    em_trace_value(kTrace | what, static_cast<std::int32_t>(a));
}

double power(double q) { return m.k * std::pow(m.b, q / 360000.0); }

void initial_params() {
    m.b = m.b0;
    m.k = m.k0;
    m.v0 = m.v0_init;
}

void ma_fill(std::uint32_t value) {
    for (std::uint32_t& v : m.ma.values) v = value;
    m.ma.sum = value * m.ma.entries;
    m.ma.avg = value;
    m.ma.pos = 0;
}

void ma_push(std::uint32_t value) {
    m.ma.sum = m.ma.sum - m.ma.values[m.ma.pos] + value;
    m.ma.values[m.ma.pos] = value;
    m.ma.pos = static_cast<std::uint8_t>((m.ma.pos + 1) % m.ma.entries);
    m.ma.avg = m.ma.sum / m.ma.entries;
}

void recompute_q(double v) {
    if (m.v0 - m.k > v) m.q = static_cast<std::int32_t>(em_model_remaining(0, v + em_model_corr(static_cast<std::uint16_t>(v))) * 6000.0);
    else m.q = 0;
}

void idle_step(double v, std::uint32_t current) {
    m.ma.avg = current;
    if (m.class_changed) m.countdown = 5;
    m.q += static_cast<std::int32_t>(current * 6000.0 / 3000.0);
    if (m.countdown < 0) {
        if (v <= m.p.vlow) {
            m.exhausted = true;
            return;
        }
        if (v >= m.p.vhigh) return;
        const double f = v + power(m.q);
        const double d = f - m.v0;
        m.last_diff = static_cast<std::int32_t>(d);
        if (m.a1) {
            double step = 0, rest = 0;
            if (d > m.p.up) {
                step = std::trunc(0.1 * m.p.up + 0.5);
                rest = d - m.p.up;
            } else if (d < m.p.down) {
                step = std::trunc(0.1 * m.p.down - 0.5);
                rest = d - m.p.down;
            } else {
                return;
            }
            m.v0 += step + rest;
            m.b -= d * m.db;
            m.k -= d * m.dk;
            ++m.count;
            trace(3, (m.b - 1) * 1e8, m.k * 1e4, m.v0);
        } else {
            recompute_q(v);
            m.a1 = m.a2 = true;
            trace(4, m.q / 100.0);
            ++m.count;
        }
    } else if (m.countdown == 0) {
        if (v <= m.p.vlow) {
            m.exhausted = true;
        } else if (v < m.p.vhigh) {
            const double d = v + power(m.q) - m.v0;
            m.v0 += d / 2;
            m.a1 = m.a2 = true;
            ++m.count;
            trace(5, m.v0);
        }
        m.countdown = -1;
    } else {
        --m.countdown;
    }
}

void active_step(double v, std::uint32_t current) {
    if (m.class_changed || m.radio_changed) {
        m.countdown = 1;
        ma_fill(current);
    }
    double cur = current;
    if (m.countdown > 0) {
        --m.countdown;
    } else if (m.a2) {
        cur = (em_model_voltage() - v) * 10000.0 / m.p.rint * 100.0;
        if (cur < 0) cur = 0;
    } else {
        const double vc = v + cur / 10 * m.p.rint / 100000.0;
        if (vc <= m.p.vhigh) {
            m.v0 += (vc + power(m.q) - m.v0) / 2;
            m.a2 = true;
            ++m.count;
            trace(6, m.v0);
        }
    }
    ma_push(static_cast<std::uint32_t>(cur));
    if (v + cur / 10 * 2 * m.p.rint / 100000.0 < m.p.vlow)
        m.q += static_cast<std::int32_t>(m.rlow * 6000.0);
    else
        m.q += static_cast<std::int32_t>(std::trunc((m.ma.avg / 3000.0 + 1) * 6000));
}

void undo_adaptation() {
    initial_params();
    m.a1 = m.a2 = false;
    m.count = 0;
    m.last_diff = 9999;
}

void cap_at_vhigh(double v) {
    if (v > m.p.vhigh && m.q > m.qhigh) {
        m.q = static_cast<std::int32_t>(m.qhigh);
        m.capped = true;
        if (m.a1 || m.a2) undo_adaptation();
    } else {
        m.capped = false;
    }
}

}  // namespace

std::uint8_t em_model_init(std::uint8_t type, std::uint16_t capacity) {
    trace(1, type, capacity);
    m.error = 0;
    m.ma.entries = 5;
    if (type < 2 || type > 4) {
        m.error |= EM_MODEL_ERR_TYPE;
        trace(0x10, type);
        return 0;
    }
    m.type = type;
    m.p = kTypes[type - 2];
    double b0 = m.p.b0;
    if (capacity == 0) {
        m.error |= EM_MODEL_ERR_CAPACITY;
        trace(0x20);
        return 0;
    }
    if (capacity < 0.9 * m.p.nominal || capacity > 1.1 * m.p.nominal) b0 = (b0 - 1) * (m.p.nominal / capacity) + 1;
    if (m.p.cref == 0) {
        m.error |= EM_MODEL_ERR_CREF;
        trace(0x40);
        return 0;
    }
    if (m.p.cref > 3150 || m.p.cref < 2850) {
        double cref = m.p.cref;
        if (type == 2) cref *= m.p.cref <= 3000 ? 1.05 : 0.95;
        b0 = (b0 - 1) * 3000 / cref + 1;
    }
    m.b0 = b0;
    m.k0 = m.p.k0;
    m.v0_init = m.p.v0;
    trace(2, (m.b0 - 1) * 1e8, m.k0 * 1e4, m.v0_init);
    if (m.v0_init == 0) {
        m.error |= EM_MODEL_ERR_V0;
        trace(0x80);
        return 0;
    }
    m.db = (m.b0 - 1) / (2 * m.v0_init);
    m.dk = m.k0 / (2 * m.v0_init);
    em_model_reset(m.last_radio);
    return m.error == 0;
}

std::uint32_t em_model_reset(std::uint8_t radio) {
    trace(7, radio);
    m.q = 0;
    m.countdown = -1;
    m.exhausted = m.a1 = m.a2 = m.capped = false;
    m.radio_changed = m.class_changed = false;
    m.count = 0;
    m.last_class = 0;
    m.last_diff = 9999;
    initial_params();
    m.last_radio = radio;
    if (m.error) {
        // The parameters of a failed initialisation are not used.
        m.error |= EM_MODEL_ERR_RESET;
        m.rlow = 0;
        trace(0x100, m.error);
        return 0;
    }
    m.rlow = em_model_remaining(0, m.p.vlow);
    m.qhigh = em_model_remaining(0, m.p.vhigh) * 6000.0;
    return m.rlow;
}

std::uint32_t em_model_estimate(std::uint16_t v, std::uint8_t radio, std::uint8_t load_class, std::uint32_t current) {
    trace(8, v, load_class, current);
    if (m.error || m.exhausted) {
        trace(9, m.error, m.exhausted);
        return 0;
    }
    m.radio_changed = radio != m.last_radio;
    m.last_radio = radio;
    if (current < 10000) load_class = 0;
    m.class_changed = load_class != m.last_class;
    m.last_class = load_class;
    if (load_class > 5) m.error |= EM_MODEL_ERR_CLASS;
    else if (load_class <= 1) idle_step(v, current);
    else active_step(v, current);
    if (!m.exhausted && !m.error) {
        cap_at_vhigh(v);
        m.rlow = em_model_remaining(m.q, m.p.vlow);
        trace(10, em_model_voltage());
    } else {
        m.rlow = 0;
    }
    trace(11, m.q / 100.0, m.countdown, m.rlow);
    return m.rlow;
}

std::uint32_t em_model_add_charge(std::int32_t mah) {
    if (m.error) return 0;
    const double x = mah * 360000.0 / 3;
    if (x > 0) {
        const double d = (m.exhausted || m.rlow == 0) ? m.p.vlow : em_model_voltage();
        m.exhausted = false;
        initial_params();
        const double full = (m.v0 - m.k > d) ? em_model_remaining(0, d) * 6000.0 : 0;
        m.q = full > x ? static_cast<std::int32_t>(std::trunc(full - x)) : 0;
        m.rlow = em_model_remaining(m.q, m.p.vlow);
    } else if (!m.exhausted && m.rlow != 0) {
        const double e = x + m.rlow * 6000.0;
        if (e > 0) {
            m.rlow = static_cast<std::uint32_t>(std::trunc(e)) / 6000;
            m.q = static_cast<std::int32_t>(m.q - x);
        } else {
            m.rlow = 0;
            m.exhausted = true;
        }
    }
    if (!m.exhausted) {
        m.a1 = m.a2 = m.class_changed = m.capped = false;
        m.last_class = 0;
        m.count = 0;
        m.countdown = 0;
    }
    return m.rlow;
}

std::uint16_t em_model_voltage() { return static_cast<std::uint16_t>(m.v0 - std::trunc(power(m.q))); }

std::uint32_t em_model_remaining(double q, double v) {
    if (m.b < 1.0001 || m.k < 0.00001 || m.v0 - v <= m.k) {
        m.error |= EM_MODEL_ERR_ANSWER;
        return 0;
    }
    const double qend = std::log((m.v0 - v) / m.k) * 360000.0 / std::log(m.b);
    if (q >= qend) {
        m.exhausted = true;
        return 0;
    }
    return static_cast<std::uint32_t>((qend - q) / 6000.0);
}

void em_model_invalidate() {
    m.exhausted = true;
    m.rlow = 0;
}

std::int32_t em_model_corr(std::uint16_t v) {
    if (m.type != 4) return 0;
    if (v >= 3772 && v <= 3804) return (24 * v - 90504) / 33;
    if (v >= 3805 && v <= 3859) return (92640 - 24 * v) / 56;
    return 0;
}

std::uint16_t em_model_error() { return m.error; }
std::uint16_t em_model_vhigh() { return static_cast<std::uint16_t>(m.p.vhigh); }
std::uint16_t em_model_vlow() { return static_cast<std::uint16_t>(m.p.vlow); }
std::uint16_t em_model_rint() { return static_cast<std::uint16_t>(m.p.rint); }
std::int32_t em_model_q_units() { return m.q / 6000; }
std::int32_t em_model_q() { return m.q; }
double em_model_v0() { return m.v0; }
double em_model_b() { return m.b; }
double em_model_k() { return m.k; }
double em_model_b0() { return m.b0; }
std::int32_t em_model_last_difference() { return m.last_diff; }
std::uint32_t em_model_average() { return m.ma.avg; }
std::uint16_t em_model_adaptations() { return m.count; }
std::uint32_t em_model_rlow() { return m.rlow; }
bool em_model_exhausted() { return m.exhausted; }
std::uint8_t em_model_status1() {
    return static_cast<std::uint8_t>(m.a1 | m.a2 << 1 | m.capped << 2 | m.exhausted << 3 | m.radio_changed << 4 |
                                     m.class_changed << 5);
}
std::uint8_t em_model_status2() { return static_cast<std::uint8_t>(m.countdown); }
void em_model_adapted_set_for_test(bool a1, bool a2) {
    m.a1 = a1;
    m.a2 = a2;
}
