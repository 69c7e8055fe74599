#include "IrdaStack.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "irda_mgr.h"
#include "kavo_irda_simulation.h"
#include "kmf_msg.h"
#include "os_mem.h"

irda_mm_state_record irda_mm_state;
irda_mm_connection_record irda_mm_connection;

namespace {
std::mutex g_lock;
std::condition_variable g_arrived;
std::vector<std::uint32_t> g_codes;
std::vector<std::pair<std::string, std::uint16_t>> g_inputs;
std::vector<std::string> g_calls;
std::map<std::string, std::vector<std::uint8_t>> g_data;

void record(std::string call) {
    std::lock_guard<std::mutex> g(g_lock);
    g_calls.push_back(std::move(call));
}

void reset_state() {
    irda_mm_state = {};
    irda_mm_state.state = IRDA_MM_IDLE;
    irda_mm_connection = {};
    irda_mm_connection.sap = IRDA_SAP_NONE;
}

const bool g_started = (reset_state(), true);
}  // namespace

void irda_kavo_rpc(std::uint32_t code) {
    {
        // Notified under the lock: a waiter that returns has seen the notify end.
        std::lock_guard<std::mutex> g(g_lock);
        g_codes.push_back(code);
        g_arrived.notify_all();
    }
    if (code >= 210) kavo_irda_test_text();
}

bool irda_standin_wait_codes(std::size_t count, unsigned ms) {
    std::unique_lock<std::mutex> g(g_lock);
    return g_arrived.wait_for(g, std::chrono::milliseconds(ms), [count] { return g_codes.size() >= count; });
}

void irda_data_input(char* text, std::uint16_t length, std::uint16_t channel) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_inputs.emplace_back(std::string(text, length), channel);
    }
    std::free(text);
}

std::uint8_t* irda_zn_msg_new(const std::uint8_t* templ, std::uint32_t size) {
    record("msg_new " + std::to_string(size));
    if (size < KMF_HEADER_SIZE) return nullptr;
    auto* m = kmf_block_alloc(size, false);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    zn_media_set(m, 2);
    zn_resource_set(m, 0xD7);
    zn_length_set(m, static_cast<std::uint16_t>(size - 6));
    if (templ) {
        zn_receiver_set(m, zn_receiver(templ));
        zn_sender_set(m, zn_sender(templ));
    }
    return m;
}

void irda_zn_msg_free(std::uint8_t* message) {
    record("msg_free");
    kmf_block_free(message);
}

std::uint8_t irda_mm_connection_take(irda_mm_connection_record* c) {
    record("take");
    return c->state == IRDA_CONN_FREE ? 0 : 1;
}

void irda_mm_sap_query(irda_mm_connection_record* c) {
    record("sap_query " + std::to_string(c->slot));
    const std::uint8_t known = c->slot < IRDA_MGR_DEVICES ? irda_mgr_devices[c->slot].key : IRDA_SAP_NONE;
    if (known != IRDA_SAP_NONE) {
        c->sap = known;
    } else {
        record("name_request " + std::to_string(c->slot));
    }
}

void irda_mm_connect_request(irda_mm_connection_record* c) {
    record("connect " + std::to_string(c->sap));
    c->state = IRDA_CONN_REQUESTED;
}

void irda_mm_connection_close(irda_mm_connection_record* c) {
    record("close");
    *c = {};
    c->sap = IRDA_SAP_NONE;
}

void irda_mm_sap_release(std::uint8_t sap) { record("release " + std::to_string(sap)); }

void irda_mm_close_hint(std::uint8_t mask) {
    record("close_hint " + std::to_string(mask));
    if (irda_mm_connection.state != IRDA_CONN_FREE && (irda_mm_connection.hint & mask)) {
        irda_mm_connection_close(&irda_mm_connection);
    }
}

std::vector<std::uint32_t> irda_standin_codes() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_codes;
}

std::vector<std::pair<std::string, std::uint16_t>> irda_standin_inputs() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_inputs;
}

std::vector<std::string> irda_standin_calls() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_calls;
}

void irda_standin_clear() {
    (void)g_started;
    std::lock_guard<std::mutex> g(g_lock);
    g_codes.clear();
    g_inputs.clear();
    g_calls.clear();
    g_data.clear();
    reset_state();
}

namespace {
void record_data(const char* entry, const std::uint8_t* data, std::uint16_t length) {
    std::lock_guard<std::mutex> g(g_lock);
    if (data != nullptr) {
        auto& kept = g_data[entry];
        kept.insert(kept.end(), data, data + length);
    }
    g_arrived.notify_all();
}
std::string numbers(const char* name, std::initializer_list<unsigned long> values) {
    std::string s = name;
    for (unsigned long v : values) s += " " + std::to_string(v);
    return s;
}
// A call handing data over: recorded with its numbers, the data kept.
void record_call(const char* name, std::initializer_list<unsigned long> values, const char* entry,
                 const std::uint8_t* data, std::uint16_t length) {
    record(numbers(name, values));
    record_data(entry, data, length);
}
}  // namespace

void irda_mm_status_ind(std::uint8_t status) { record(numbers("status_ind", {status})); }
void irda_mm_link_down() { record("link_down"); }
void irda_mm_start_complete() { record("start_complete"); }
void irda_mm_idle_notice() { record("idle_notice"); }
void irda_mm_reset() { record("mm_reset"); }
void irda_mm_open_obex(std::uint16_t sdu, const std::uint8_t* data, std::uint16_t length) {
    record_call("open_obex", {sdu, length}, "open_obex", data, length);
}
void irda_mm_open_games(std::uint16_t sdu, const std::uint8_t* data, std::uint16_t length) {
    record_call("open_games", {sdu, length}, "open_games", data, length);
}
void irda_mm_open_ircomm() { record("open_ircomm"); }
void irda_mm_open_irdial() { record("open_irdial"); }
void irda_mm_obex_enabled(std::uint16_t sdu) { record(numbers("obex_enabled", {sdu})); }
void irda_mm_games_enabled(std::uint16_t sdu) { record(numbers("games_enabled", {sdu})); }
void irda_mm_obex_data_in(const std::uint8_t* data, std::uint16_t length) {
    record_call("obex_data_in", {length}, "obex", data, length);
}
void irda_mm_games_data_in(const std::uint8_t* data, std::uint16_t length) {
    record_call("games_data_in", {length}, "games", data, length);
}
void irda_mm_pipe_tx() { record("pipe_tx"); }
void irda_mm_pipe_retry() { record("pipe_retry"); }
void ircomm_event(char event) { record(numbers("ircomm_event", {static_cast<unsigned char>(event)})); }
void ircomm_rx(const std::uint8_t* data, std::uint16_t length) {
    record_call("ircomm_rx", {length}, "ircomm", data, length);
}
void ircomm_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity*, std::uint32_t extra,
                    const std::uint8_t* data, std::uint16_t length) {
    record_call("ircomm_connect", {peer, dest, own, extra, length}, "ircomm_connect", data, length);
}
void ircomm_disconnect_indication() { record("ircomm_disconnect"); }
void ircomm_init() { record("ircomm_init"); }
void irdial_uplink_send() { record("irdial_uplink"); }
void irdial_downlink_deliver() { record("irdial_downlink"); }
void irdial_rx(const std::uint8_t* data, std::uint16_t length) {
    record_call("irdial_rx", {length}, "irdial", data, length);
}
void irdial_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity*, std::uint32_t extra,
                    const std::uint8_t* data, std::uint16_t length) {
    record_call("irdial_connect", {peer, dest, own, extra, length}, "irdial_connect", data, length);
}
void irdial_disconnect_indication() { record("irdial_disconnect"); }
void irdial_reset() { record("irdial_reset"); }
void irzn_send_segments() { record("irzn_send_segments"); }
void irzn_rx(const std::uint8_t* data, std::uint16_t length) {
    record_call("irzn_rx", {length}, "irzn", data, length);
}
void irzn_connected(std::uint16_t segment) { record(numbers("irzn_connected", {segment})); }
void irzn_connect_confirmed(std::uint16_t segment) { record(numbers("irzn_connect_confirmed", {segment})); }
void irzn_reset() { record("irzn_reset"); }
void irzn_forget() { record("irzn_forget"); }
void ftd_report_send() { record("ftd_report"); }

std::vector<std::uint8_t> irda_standin_data(const std::string& entry) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_data.find(entry);
    return it == g_data.end() ? std::vector<std::uint8_t>{} : it->second;
}

bool irda_standin_wait_data(const std::string& entry, std::size_t bytes, unsigned ms) {
    std::unique_lock<std::mutex> g(g_lock);
    return g_arrived.wait_for(g, std::chrono::milliseconds(ms), [&] {
        auto it = g_data.find(entry);
        return it != g_data.end() && it->second.size() >= bytes;
    });
}
