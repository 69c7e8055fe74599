#include "st_engine.h"

#include <array>
#include <cstring>
#include <vector>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "mon_ppc.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kFailureCount = 0x0010;
constexpr std::uint16_t kFailureHistory = 0x0011;
constexpr std::uint16_t kDefaultWaitTicks = 100;  // 500 ms
constexpr std::uint8_t kMtcResource = 0x15;
constexpr std::uint8_t kServerObject = 0x24;

// The product's tests: none.
const StTestRecord* g_table = nullptr;
std::uint16_t g_count = 0;
std::array<std::uint8_t, 256> g_results{};

StTestRecord g_placeholder = {nullptr, "", 0, 0, 0, 0};
std::uint8_t g_placeholder_result = 0;
bool g_initialised = false;

std::uint8_t g_state = ST_IDLE;
std::uint16_t g_run_cursor = 0;
std::uint8_t g_detailed[ST_MAX_NUMBER_OF_DETAILED_RESULTS] = {};
std::uint8_t g_detailed_count = 0;
std::uint8_t* g_answer = nullptr;
std::uint16_t g_wait_ticks = kDefaultWaitTicks;
std::uint8_t g_timeout_preset = ST_RESULT_TIMEOUT_DEFAULT;
std::uint8_t g_timeout_result = 0;

void state_set(std::uint8_t state) {
    HOST_ASSERT((state == ST_IDLE || state == ST_RUN_REQ || state == ST_DETAILED_RESULTS_GET_REQ) &&
                "(state == ST_IDLE) || (state == ST_RUN_REQ) || (state == ST_DETAILED_RESULTS_GET_REQ)");
    g_state = state;
}

void st_init() {
    if (g_initialised) return;
    g_initialised = true;
    g_placeholder_result = ST_RESULT_NOT_AVAILABLE;
}

std::uint8_t byte_at(const std::uint8_t* m, std::uint32_t at) {
    return m && kmf_payload_available(m) > at ? m[at] : 0;
}

// A selection of a request, read only inside its payload.
struct Selection {
    std::uint8_t kind = 0;
    const std::uint8_t* ids = nullptr;
    std::uint8_t count = 0;
};

// Reads the selection; false when it is refused (status 1). Kind 0 needs a
// first sub-block that lies wholly inside the payload.
bool selection_read(const std::uint8_t* request, bool kind0_allowed, Selection* s) {
    const std::uint32_t n = request ? kmf_payload_available(request) : 0;
    if (n < 4) return false;
    s->kind = request[2];
    if (s->kind > 4) return false;
    if (s->kind != 0) return true;
    if (!kind0_allowed || request[3] == 0 || n < 8) return false;
    s->count = request[6];
    if (8u + s->count > n) return false;
    s->ids = request + 8;
    return true;
}

bool fetch(std::uint16_t position, const StTestRecord** r, std::uint8_t** result) {
    return st_test_get(position, r, result);
}

// The next test of the selection from `cursor`; false at the end (the
// cursor is then 0).
bool test_next(const Selection& s, std::uint16_t* cursor, const StTestRecord** r, std::uint8_t** result) {
    HOST_ASSERT(s.kind <= 4);
    if (s.kind == 0) {
        if (*cursor < s.count) {
            const std::uint8_t id = s.ids[*cursor];
            ++*cursor;
            if (!fetch(st_test_index_find(id), r, result)) {
                g_placeholder.id = id;
                *r = &g_placeholder;
                *result = &g_placeholder_result;
            }
            return true;
        }
    } else if (s.kind == 3) {
        if (fetch(*cursor, r, result)) {
            ++*cursor;
            return true;
        }
    } else {
        while (fetch(*cursor, r, result)) {
            ++*cursor;
            if ((*r)->group == s.kind) return true;
        }
    }
    *cursor = 0;
    return false;
}

std::uint8_t status_combine(std::uint8_t status, const StTestRecord* test, std::uint8_t result) {
    if (result == 0 || result == 3 || result == 4 || result == 13) return status;
    return test->severity > status ? test->severity : status;
}

// Runs one test; true when it waits.
bool test_run(const StTestRecord* test, std::uint8_t* result) {
    if (!test->function) return false;
    *result = ST_RESULT_RUNNING;
    g_wait_ticks = kDefaultWaitTicks;
    g_timeout_preset = ST_RESULT_TIMEOUT_DEFAULT;
    if (test->function(result) == ST_TEST_WAITS) return true;
    g_timeout_result = 0;
    if (status_combine(0, test, *result) != 0) {
        if (test->counter_item) mon_ppc_increment(test->counter_item);
        mon_ppc_increment(kFailureCount);
        mon_ppc_write(kFailureHistory, 1, &test->id);
    }
    return false;
}

// Runs the selection from the run cursor; true when a test waits.
bool tests_run(const Selection& s) {
    const StTestRecord* r = nullptr;
    std::uint8_t* result = nullptr;
    while (test_next(s, &g_run_cursor, &r, &result)) {
        if (test_run(r, result)) {
            --g_run_cursor;
            return true;
        }
    }
    return false;
}

std::uint8_t* message(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (m) std::memcpy(m, bytes.data(), bytes.size());
    return m;
}

std::uint8_t* reply4(const std::uint8_t* request, std::uint8_t id, std::uint8_t status, std::uint8_t count) {
    return message({byte_at(request, 0), id, status, count});
}

// Status and result sub-blocks {1, 4, id, result} of a run or stored-results
// reply.
std::uint8_t* results_reply(const std::uint8_t* request, std::uint8_t id, const Selection& s, bool failed_only) {
    std::vector<std::uint8_t> out = {byte_at(request, 0), id, 0, 0};
    std::uint8_t status = 0;
    std::uint16_t cursor = 0;
    const StTestRecord* r = nullptr;
    std::uint8_t* result = nullptr;
    while (test_next(s, &cursor, &r, &result)) {
        if (failed_only && *result == 0) continue;
        out.insert(out.end(), {1, 4, r->id, *result});
        status = status_combine(status, r, *result);
        ++out[3];
    }
    out[2] = status;
    return message(out);
}

// The state-control server's request to switch to state 8, straight to the
// link layer.
void mtc_state8_request() {
    std::uint8_t* m = CM_KMFMes_AllocNoWait(4);
    if (!m) return;
    std::uint8_t* h = m - KMF_HEADER_SIZE;
    h[0] = 0;
    h[1] = 0;
    h[2] = 0;
    h[3] = kMtcResource;
    h[6] = 0;
    h[7] = kServerObject;
    zn_length_set(h, 6);
    const std::uint8_t payload[4] = {0, 0x01, 8, 0};
    std::memcpy(m, payload, sizeof payload);
    if (zn_send(h) != ZN_OK) CM_KMFMes_Free(m);
}

std::uint8_t group_run(std::uint8_t group) {
    std::uint8_t status = 0;
    const StTestRecord* r = nullptr;
    std::uint8_t* result = nullptr;
    for (std::uint16_t position = 0; fetch(position, &r, &result); ++position) {
        if (r->group != group) continue;
        // A test that waits is not waited for: its result stays 3.
        test_run(r, result);
        status = status_combine(status, r, *result);
    }
    return status;
}

std::uint16_t round4(std::uint16_t n) { return static_cast<std::uint16_t>((n + 3) & ~3u); }

}  // namespace

std::uint8_t* st_run_request(std::uint8_t* request, std::uint8_t reason) {
    st_init();
    Selection s;
    if (reason == ST_REASON_NEW) {
        if (g_state != ST_IDLE) return reply4(request, 0x01, 2, 0);
        if (!selection_read(request, true, &s)) return reply4(request, 0x01, 1, 0);
        g_run_cursor = 0;
    } else {
        // The kept request was checked when it came.
        if (!selection_read(request, true, &s)) return reply4(request, 0x01, 1, 0);
        if (reason == ST_REASON_TIMEOUT) g_timeout_result = g_timeout_preset;
    }
    state_set(ST_RUN_REQ);
    if (tests_run(s)) return nullptr;
    state_set(ST_IDLE);
    g_run_cursor = 0;
    std::uint8_t* reply = results_reply(request, 0x01, s, true);
    if (reply && reply[2] == 12) mtc_state8_request();
    return reply;
}

std::uint8_t* st_detailed_results_request(std::uint8_t* request, std::uint8_t reason) {
    st_init();
    if (reason == ST_REASON_NEW) {
        if (g_state != ST_IDLE) return reply4(request, 0x09, 2, 0);
        if (!request || kmf_payload_available(request) < 3) return reply4(request, 0x09, 1, 0);
        g_detailed_count = 0;
        std::memset(g_detailed, 0, sizeof g_detailed);
    } else if (reason == ST_REASON_TIMEOUT) {
        g_timeout_result = g_timeout_preset;
    }
    state_set(ST_DETAILED_RESULTS_GET_REQ);
    const std::uint8_t id = byte_at(request, 2);
    const StTestRecord* r = nullptr;
    std::uint8_t* result = nullptr;
    const bool found = fetch(st_test_index_find(id), &r, &result);
    if (found && test_run(r, result)) return nullptr;
    state_set(ST_IDLE);
    const std::uint8_t status = found ? status_combine(0, r, *result) : 0;
    const auto length = round4(static_cast<std::uint16_t>(g_detailed_count + 4));
    std::vector<std::uint8_t> out = {byte_at(request, 0), 0x09, status, 1, 3, static_cast<std::uint8_t>(length), id,
                                     g_detailed_count};
    out.insert(out.end(), g_detailed, g_detailed + g_detailed_count);
    out.resize(4 + length, 0);
    return message(out);
}

std::uint8_t* st_results_request(std::uint8_t* request) {
    st_init();
    if (g_state != ST_IDLE) return reply4(request, 0x03, 2, 0);
    Selection s;
    if (!selection_read(request, true, &s)) return reply4(request, 0x03, 1, 0);
    return results_reply(request, 0x03, s, false);
}

std::uint8_t* st_id_list_request(std::uint8_t* request) {
    st_init();
    Selection s;
    if (!selection_read(request, false, &s) || s.kind == 0) return reply4(request, 0x05, 1, 0);
    std::vector<std::uint8_t> ids;
    std::uint16_t cursor = 0;
    const StTestRecord* r = nullptr;
    std::uint8_t* result = nullptr;
    while (test_next(s, &cursor, &r, &result)) ids.push_back(r->id);
    const auto length = round4(static_cast<std::uint16_t>(ids.size() + 4));
    std::vector<std::uint8_t> out = {byte_at(request, 0), 0x05, 0, 1, 0, static_cast<std::uint8_t>(length),
                                     static_cast<std::uint8_t>(ids.size()), 0};
    out.insert(out.end(), ids.begin(), ids.end());
    out.resize(4 + length, 0);
    return message(out);
}

std::uint8_t* st_names_request(std::uint8_t* request) {
    st_init();
    Selection s;
    if (!selection_read(request, true, &s)) return reply4(request, 0x07, 1, 0);
    std::vector<std::uint8_t> out = {byte_at(request, 0), 0x07, 0, 0};
    std::uint16_t cursor = 0;
    const StTestRecord* r = nullptr;
    std::uint8_t* result = nullptr;
    while (test_next(s, &cursor, &r, &result)) {
        const char* name = r->name ? r->name : "";
        const std::size_t k = std::strlen(name) + 1;
        const auto length = round4(static_cast<std::uint16_t>(4 + k));
        const std::size_t at = out.size();
        out.insert(out.end(), {2, static_cast<std::uint8_t>(length), r->id, static_cast<std::uint8_t>(k)});
        out.insert(out.end(), name, name + k);
        out.resize(at + length, 0);
        ++out[3];
    }
    return message(out);
}

std::uint8_t* st_version_response(std::uint8_t* request) {
    static const char kBanner[] = "Self-test engine 1.0";
    std::vector<std::uint8_t> out = {byte_at(request, 0), 0xF0, 0x03, 0x01, 0x00, 0x01, 0x00};
    out.insert(out.end(), kBanner, kBanner + sizeof kBanner);
    return message(out);
}

std::uint8_t* st_protocol_version_response(std::uint8_t* request) {
    return message({byte_at(request, 0), 0xF0, 0x13, 0x01, 0x00, 0x00, 0x00, 0x00});
}

std::uint8_t* st_not_identified_response(std::uint8_t* request) {
    const std::uint8_t id = byte_at(request, 1);
    return message({byte_at(request, 0), 0xF0, 0x01, id, 0, id >= 0xF0 ? byte_at(request, 2) : std::uint8_t{0}, 0, 0});
}

std::uint8_t st_state_get() { return g_state; }

std::uint16_t st_wait_ticks_get() { return g_wait_ticks; }

void st_answer_set(std::uint8_t* message) { g_answer = message; }

std::uint8_t st_startup_tests_run() { return group_run(ST_GROUP_STARTUP); }

std::uint8_t st_idle_tests_run() {
    const std::uint8_t status = group_run(ST_GROUP_IDLE);
    if (status == 12) mtc_state8_request();
    return status;
}

void st_data_hook() {}

std::uint8_t* st_answer_get() { return g_answer; }

std::uint8_t st_timeout_result_get() { return g_timeout_result; }

void st_timeout_preset_set(std::uint8_t value) { g_timeout_preset = value; }

void st_wait_time_set(std::uint16_t milliseconds) { g_wait_ticks = static_cast<std::uint16_t>(milliseconds / 5); }

void st_detailed_results_count_set(std::uint8_t count) {
    HOST_ASSERT(count <= ST_MAX_NUMBER_OF_DETAILED_RESULTS && "number <= ST_MAX_NUMBER_OF_DETAILED_RESULTS");
    if (count <= ST_MAX_NUMBER_OF_DETAILED_RESULTS) g_detailed_count = count;
}

void st_detailed_result_set(std::uint8_t index, std::uint8_t value) {
    HOST_ASSERT(index < ST_MAX_NUMBER_OF_DETAILED_RESULTS && "index < ST_MAX_NUMBER_OF_DETAILED_RESULTS");
    if (index < ST_MAX_NUMBER_OF_DETAILED_RESULTS) g_detailed[index] = value;
}

std::uint16_t st_test_index_find(std::uint8_t id) {
    for (std::uint16_t i = 0; i < g_count; ++i) {
        if (g_table[i].id == id) return i;
    }
    // The product's table answers 0 for every identifier; a plugged table
    // answers a position past its end for one it does not hold.
    return g_count;
}

bool st_test_get(std::uint16_t position, const StTestRecord** record, std::uint8_t** result) {
    if (!g_table || position >= g_count || position >= g_results.size()) return false;
    *record = &g_table[position];
    *result = &g_results[position];
    return true;
}

void st_test_table_use(const StTestRecord* table, std::uint16_t count) {
    g_table = table;
    g_count = table ? count : 0;
    g_results.fill(0);
    g_state = ST_IDLE;
    g_run_cursor = 0;
    g_answer = nullptr;
    g_wait_ticks = kDefaultWaitTicks;
    g_timeout_preset = ST_RESULT_TIMEOUT_DEFAULT;
    g_timeout_result = 0;
    g_detailed_count = 0;
}
