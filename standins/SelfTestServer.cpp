// Stand-in for the self-test server's test functions.
#include "SelfTestServer.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "kmf_msg.h"
#include "zn.h"

namespace {

struct State {
    std::deque<int> script;
    std::vector<StStandinCall> calls;
    std::uint8_t* stored = nullptr;
    std::uint8_t state = 0;
    std::uint16_t poll_ticks = 2;
    std::uint8_t kind1 = 0;
    std::uint8_t kind4 = 0;
};

std::mutex g_mutex;
State g_state;

std::uint8_t* reply4(const std::uint8_t* request, std::uint8_t id, std::uint8_t b2, std::uint8_t b3) {
    std::uint8_t* r = CM_KMFMes_Alloc(4);
    r[0] = request ? request[0] : 0;
    r[1] = id;
    r[2] = b2;
    r[3] = b3;
    return r;
}

std::uint8_t* run(bool ext, std::uint8_t* request, std::uint8_t mode) {
    int answer = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        State& s = g_state;
        s.calls.push_back({ext, mode, request ? request[1] : std::uint8_t{0xFF}, s.stored ? s.stored[1] : -1});
        if (!s.script.empty()) {
            answer = s.script.front();
            s.script.pop_front();
        }
    }
    if (answer < 0 || !request) return nullptr;
    return reply4(request, static_cast<std::uint8_t>(request[1] + 1), static_cast<std::uint8_t>(answer), 0);
}

}  // namespace

std::uint8_t* st_test_run(std::uint8_t* request, std::uint8_t mode) { return run(false, request, mode); }
std::uint8_t* st_test_run_ext(std::uint8_t* request, std::uint8_t mode) { return run(true, request, mode); }

std::uint8_t* st_query_1(std::uint8_t* request) { return reply4(request, 0x03, 0, 0); }
std::uint8_t* st_query_2(std::uint8_t* request) { return reply4(request, 0x05, 0, 0); }
std::uint8_t* st_query_3(std::uint8_t* request) { return reply4(request, 0x07, 0, 0); }
std::uint8_t* st_kind2_handler(std::uint8_t* request) { return reply4(request, 0xF0, 0x02, 0); }
std::uint8_t* st_kind18_handler(std::uint8_t* request) { return reply4(request, 0xF0, 0x12, 0); }

std::uint8_t* st_busy_reply(std::uint8_t* request) {
    std::uint8_t* r = CM_KMFMes_Alloc(8);
    const std::uint8_t id = request ? request[1] : 0;
    r[0] = request ? request[0] : 0;
    r[1] = 0xF0;
    r[2] = 0x01;
    r[3] = id;
    r[4] = 0;
    r[5] = request && id >= 0xF0 && kmf_payload_available(request) > 2 ? request[2] : 0;
    r[6] = 0;
    r[7] = 0;
    return r;
}

std::uint16_t st_poll_ticks() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.poll_ticks;
}

std::uint8_t st_state_get() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.state;
}

void st_message_store(std::uint8_t* message) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.stored = message;
}

std::uint8_t st_stored_tests_run_kind1() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.kind1;
}

std::uint8_t st_stored_tests_run_kind4() {
    std::uint8_t result = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        result = g_state.kind4;
    }
    if (result == 12) {
        // The state-control server's request to enter state 8; the router
        // copies a message that is not a phone memory block.
        static const std::uint8_t kSwitchRequest[KMF_HEADER_SIZE + 4] = {0, 0, 0, ZN_MTC, 0, 0, 0, 0x24, 0, 0x01, 8, 0};
        std::uint8_t copy[sizeof kSwitchRequest];
        std::memcpy(copy, kSwitchRequest, sizeof copy);
        zn_length_set(copy, 6);
        zn_send(copy);
    }
    return result;
}

void st_data_hook() {}

void st_standin_reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = State{};
}

void st_standin_script(const std::vector<int>& answers) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.script.assign(answers.begin(), answers.end());
}

void st_standin_state_set(std::uint8_t state) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.state = state;
}

void st_standin_poll_ticks_set(std::uint16_t ticks) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.poll_ticks = ticks;
}

void st_standin_stored_results_set(std::uint8_t kind1, std::uint8_t kind4) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.kind1 = kind1;
    g_state.kind4 = kind4;
}

std::vector<StStandinCall> st_standin_calls() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.calls;
}
