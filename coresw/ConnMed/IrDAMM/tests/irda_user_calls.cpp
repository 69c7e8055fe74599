/*
 * Turns the trace records of the infrared stack's users into readable call names and received byte
 * streams that tests can compare. The capture hook stores each record under one mutex, and the
 * query functions copy out of that store or wait on it. clear() has to come first: it starts the
 * capture, empties the store and, on its first run, finds out which of three user groups trace at
 * all. The expectation helpers use that result to remove whatever cannot be observed, so the same
 * test holds whether or not a group traces.
 */
#include "irda_user_calls.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

#include "ircomm.h"
#include "irda_ftd.h"
#include "irda_mm.h"
#include "irdial.h"
#include "irzn.h"
#include "mon_trace_capture.h"

namespace irda_users {
namespace {

struct Trace {
    std::uint32_t id;
    std::vector<std::uint8_t> data;
};

// Guards g_traces and g_data, and is the mutex g_arrived waits with. The probe results below are
// written without it, in the first clear().
std::mutex g_lock;
std::condition_variable g_arrived;
std::vector<Trace> g_traces;
std::map<std::string, std::vector<std::uint8_t>> g_data;
bool g_probed = false;
bool g_traced[3] = {false, false, false};

// A value the entry traced in host order (u8 or u16); 0 when it traced none.
unsigned value_of(const std::vector<std::uint8_t>& d) {
    if (d.size() == 1) return d[0];
    if (d.size() >= 2) {
        // Copied out with memcpy because the bytes need not be aligned for a u16. Of a longer
        // record just the first two bytes count.
        std::uint16_t v;
        std::memcpy(&v, d.data(), 2);
        return v;
    }
    return 0;
}

const char* data_entry(std::uint32_t id, const std::vector<std::uint8_t>& d) {
    switch (id) {
    case IRDA_MM_TRACE_DATA_IN:
        // The first byte of this record is the object type and picks the stream, so an empty
        // record belongs to none.
        if (d.empty()) return nullptr;
        return d[0] == IRDA_OBJ_GAMES ? "games" : d[0] == IRDA_OBJ_OBEX ? "obex" : "other";
    case IRCOMM_TRACE_RX: return "ircomm";
    case IRDIAL_TRACE_RX: return "irdial";
    case IRZN_TRACE_RX: return "irzn";
    default: return nullptr;
    }
}

void on_trace(std::uint32_t length, std::uint32_t id, const void* data) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // A null pointer gives an empty record whatever the length says.
    Trace t{id, p ? std::vector<std::uint8_t>(p, p + length) : std::vector<std::uint8_t>{}};
    std::lock_guard<std::mutex> g(g_lock);
    if (const char* entry = data_entry(id, t.data)) {
        auto& kept = g_data[entry];
        // The type byte is not payload: a record of IRDA_OBJ_OBEX, 0x42, 0x43 adds 0x42, 0x43 to
        // "obex". Skipping one is within bounds because data_entry returned null for an empty
        // record.
        const std::size_t skip = id == IRDA_MM_TRACE_DATA_IN ? 1 : 0;
        kept.insert(kept.end(), t.data.begin() + static_cast<std::ptrdiff_t>(skip), t.data.end());
    }
    // Moved last, since the stream above is filled from t.data.
    g_traces.push_back(std::move(t));
    g_arrived.notify_all();
}

const char* object_name(unsigned type) {
    switch (type) {
    case IRDA_OBJ_OBEX: return "obex";
    case IRDA_OBJ_GAMES: return "games";
    case IRDA_OBJ_IRCOMM: return "ircomm";
    case IRDA_OBJ_IRDIAL: return "irdial";
    case IRDA_OBJ_CONNLESS: return "connless";
    default: return "unknown";
    }
}

// The call a trace stands for; empty for a trace that is none of the entries.
std::string call_of(const Trace& t) {
    const unsigned v = value_of(t.data);
    const std::string n = " " + std::to_string(v);
    const std::string len = " " + std::to_string(t.data.size());
    switch (t.id) {
    case IRDA_MM_TRACE_STATUS_IND: return "status_ind" + n;
    case IRDA_MM_TRACE_LINK_DOWN: return "link_down";
    case IRDA_MM_TRACE_START_COMPLETE: return "start_complete";
    case IRDA_MM_TRACE_RESET: return "mm_reset";
    case IRDA_MM_TRACE_IDLE_NOTICE: return "idle_notice";
    case IRDA_MM_TRACE_OPEN: return std::string("open_") + object_name(t.data.empty() ? 0 : t.data[0]);
    case IRDA_MM_TRACE_PIPE_ENABLED:
        return std::string(object_name(t.data.empty() ? 0 : t.data[0])) + "_enabled";
    case IRDA_MM_TRACE_DATA_IN:
        // The count leaves out the type byte, so a four-byte record for OBEX reads "obex_data_in
        // 3".
        return std::string(object_name(t.data.empty() ? 0 : t.data[0])) + "_data_in " +
               std::to_string(t.data.empty() ? 0 : t.data.size() - 1);
    case IRDA_MM_TRACE_CLOSE_TYPES: return "close_types" + n;
    case IRDA_MM_TRACE_RELEASE_TYPES: return "release_types" + n;
    case IRCOMM_TRACE_CONNECT: return "ircomm_connect";
    case IRCOMM_TRACE_DISCONNECT_IND: return "ircomm_disconnect";
    case IRCOMM_TRACE_RX: return "ircomm_rx" + len;
    case IRCOMM_TRACE_EVENT: return "ircomm_event" + n;
    case IRCOMM_TRACE_INIT: return "ircomm_init";
    case IRDIAL_TRACE_CONNECT: return "irdial_connect";
    case IRDIAL_TRACE_RX: return "irdial_rx" + len;
    case IRDIAL_TRACE_DISCONNECT_IND: return "irdial_disconnect";
    case IRDIAL_TRACE_RESET: return "irdial_reset";
    case IRZN_TRACE_CONNECTED: return "irzn_connected" + n;
    case IRZN_TRACE_CONFIRMED: return "irzn_connect_confirmed" + n;
    case IRZN_TRACE_RX: return "irzn_rx" + len;
    case IRZN_TRACE_RESET: return "irzn_reset";
    case IRZN_TRACE_FORGET: return "irzn_forget";
    case IRZN_TRACE_SEND_SEGMENTS: return "irzn_send_segments";
    case IRDA_FTD_TRACE_REPORT: return "ftd_report";
    // The empty string makes calls() leave the record out.
    default: return {};
    }
}

bool seen(std::uint32_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    for (const Trace& t : g_traces) {
        if (t.id == id) return true;
    }
    return false;
}

void drop() {
    (void)mon_capture_take();
    // g_probed and g_traced are left alone, so the probe's result outlives each clear().
    std::lock_guard<std::mutex> g(g_lock);
    g_traces.clear();
    g_data.clear();
}

void start() {
    mon_capture_begin(&on_trace);
    mon_capture_component(0x3E, true, true);
    mon_capture_component(0x41, true, true);
}

}  // namespace

void clear() {
    start();
    drop();
    if (!g_probed) {
        // The probe makes one real call into each user group and looks for its trace. It acts on
        // the users' own state, so the first clear() belongs before the scenario, as in run(),
        // which calls it before booting the phone. Until then traced() is false for every group.
        g_probed = true;
        irda_mm_close_types(0);
        irzn_forget();
        irdial_reset();
        g_traced[static_cast<int>(User::media)] = seen(IRDA_MM_TRACE_CLOSE_TYPES);
        g_traced[static_cast<int>(User::pipe)] = seen(IRZN_TRACE_FORGET);
        g_traced[static_cast<int>(User::serial)] = seen(IRDIAL_TRACE_RESET);
        // Removes the probe's own records, which would otherwise show up in calls() as if the
        // stack had made them.
        drop();
    }
}

void release() {
    irda_mm_init();
    ircomm_init();
    irdial_reset();
}

std::vector<std::string> calls() {
    std::vector<Trace> traces;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // Copied under the lock and formatted after it, so that a trace arriving meanwhile is not
        // held up.
        traces = g_traces;
    }
    std::vector<std::string> out;
    for (const Trace& t : traces) {
        std::string c = call_of(t);
        if (!c.empty()) out.push_back(std::move(c));
    }
    return out;
}

std::vector<std::uint8_t> data(const std::string& entry) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_data.find(entry);
    return it == g_data.end() ? std::vector<std::uint8_t>{} : it->second;
}

bool wait_data(const std::string& entry, std::size_t bytes, unsigned ms) {
    std::unique_lock<std::mutex> g(g_lock);
    // The condition is tested before waiting, so data already there returns at once. Bytes count
    // from the last clear(), not from this call. An entry that has received nothing is not in the
    // map, so even a wait for 0 bytes runs to the timeout and gives false.
    return g_arrived.wait_for(g, std::chrono::milliseconds(ms), [&] {
        auto it = g_data.find(entry);
        return it != g_data.end() && it->second.size() >= bytes;
    });
}

bool traced(User user) { return g_traced[static_cast<int>(user)]; }

// Works on the names call_of builds: "irdial_rx 5" is serial, "obex_data_in 3" is pipe, and names
// that match no test, such as "link_down" or "open_obex", fall to media.
User owner(const std::string& call) {
    if (call.rfind("ircomm_", 0) == 0 || call.rfind("irdial_", 0) == 0) return User::serial;
    if (call.rfind("irzn_", 0) == 0 || call.rfind("ftd_", 0) == 0) return User::pipe;
    if (call.find("_data_in") != std::string::npos) return User::pipe;
    return User::media;
}

std::vector<std::string> expect(std::vector<std::string> calls) {
    std::vector<std::string> out;
    for (std::string& c : calls) {
        // Order is kept. With media traced and serial not, {"link_down", "ircomm_connect"} becomes
        // {"link_down"}.
        if (traced(owner(c))) out.push_back(std::move(c));
    }
    return out;
}

std::vector<std::uint8_t> expect_data(User user, std::vector<std::uint8_t> bytes) {
    // For an untraced group the expectation is empty, matching what data() returns for an entry
    // without records.
    return traced(user) ? bytes : std::vector<std::uint8_t>{};
}

}  // namespace irda_users
