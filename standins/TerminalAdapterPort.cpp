#include "TerminalAdapterPort.h"

#include <mutex>

#include "kmf_msg.h"

struct ta_port {
    ta_port_callbacks callbacks{};
    bool initialised = false;
};

namespace {

constexpr unsigned kHeaderRoom = 11;

std::mutex g_lock;
ta_port g_port;
bool g_port_given = false;
std::uint8_t g_flow_first = 0, g_flow_second = 0;
std::vector<TaPortEvent> g_events;

void Record(std::uint16_t event, std::uint32_t value, std::vector<std::uint8_t> data = {}) {
    std::lock_guard<std::mutex> g(g_lock);
    g_events.push_back({event, value, std::move(data)});
}

}  // namespace

ta_port* ircomm_msg_route(std::uint8_t* m) {
    const bool open = zn_msg_id(m) == 0x40;
    bool given;
    {
        std::lock_guard<std::mutex> g(g_lock);
        given = g_port_given;
    }
    if (given) {
        const std::uint32_t size = zn_size(m);
        Record(TA_EVENT_DATA, 0, std::vector<std::uint8_t>(m, m + size));
        kmf_block_free(m);
        return nullptr;
    }
    kmf_block_free(m);
    if (!open) return nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    g_port_given = true;
    g_port = ta_port{};
    return &g_port;
}

void ta_port_init(ta_port* port, const ta_port_callbacks* callbacks) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        port->callbacks = *callbacks;
        port->initialised = true;
    }
    Record(TA_EVENT_INIT, callbacks->registration);
}

void ta_port_data_ind(ta_port* port, std::uint8_t* data, std::uint16_t length) {
    if (!port) return;
    Record(TA_EVENT_DATA, length, std::vector<std::uint8_t>(data, data + length));
    kmf_block_free(data - kHeaderRoom);
}

void ta_port_ind_c021(ta_port* port, std::uint8_t data_bits, std::uint8_t stop_bits, std::uint8_t speed,
                      std::uint8_t parity) {
    if (!port) return;
    Record(TA_EVENT_LINE_FORMAT, static_cast<std::uint32_t>(data_bits) << 24 |
                                     static_cast<std::uint32_t>(stop_bits) << 16 |
                                     static_cast<std::uint32_t>(speed) << 8 | parity);
}

void ta_port_ind_c022(ta_port* port, std::uint8_t on) {
    if (port) Record(TA_EVENT_SIGNAL_B, on);
}
void ta_port_ind_c023(ta_port* port, std::uint8_t on) {
    if (port) Record(TA_EVENT_THROTTLE, on);
}
void ta_port_ind_c024(ta_port* port) {
    if (port) Record(TA_EVENT_ID_SENT, 0);
}
void ta_port_ind_c025(ta_port* port, std::uint8_t on) {
    if (port) Record(TA_EVENT_SIGNAL_A, on);
}

void ta_port_flow_get(ta_port*, std::uint8_t* first, std::uint8_t* second) {
    std::lock_guard<std::mutex> g(g_lock);
    *first = g_flow_first;
    *second = g_flow_second;
}

void ta_port_parity_apply(std::uint8_t* data, std::uint16_t count, std::uint8_t stop_bits, std::uint8_t parity) {
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t b = data[i] & 0x7F;
        if (stop_bits == 1) {
            const bool odd_ones = __builtin_parity(b);
            switch (parity) {
                case 4: b |= 0x80; break;
                case 5: break;
                case 3: b |= odd_ones ? 0x80 : 0; break;   // even parity
                case 2: b |= odd_ones ? 0 : 0x80; break;   // odd parity
                default: b = data[i]; break;
            }
        } else if (stop_bits == 2 && parity == 1) {
            b |= 0x80;
        } else {
            b = data[i];
        }
        data[i] = b;
    }
}

void ta_port_strip_parity(std::uint8_t* data, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) data[i] &= 0x7F;
}

std::vector<TaPortEvent> ta_port_standin_events() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_events;
}

void ta_port_standin_clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_events.clear();
}

void ta_port_standin_flow_set(std::uint8_t first, std::uint8_t second) {
    std::lock_guard<std::mutex> g(g_lock);
    g_flow_first = first;
    g_flow_second = second;
}

ta_port* ta_port_standin_port() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_port_given ? &g_port : nullptr;
}

const ta_port_callbacks* ta_port_standin_callbacks() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_port_given && g_port.initialised ? &g_port.callbacks : nullptr;
}

void ta_port_standin_reset() {
    std::lock_guard<std::mutex> g(g_lock);
    g_port_given = false;
    g_port = ta_port{};
}
