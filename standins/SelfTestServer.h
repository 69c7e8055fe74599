// Stand-in for the self-test functions of the self-test server (the core
// device servers come later). Replies are small framework messages the
// caller owns; the test runners answer as scripted by the test hooks below
// (at once with status 0 when nothing is scripted).
#pragma once

#include <cstdint>
#include <vector>

// Test runner modes.
constexpr std::uint8_t ST_MODE_FIRST = 0x81;
constexpr std::uint8_t ST_MODE_CONTINUE = 0x82;
constexpr std::uint8_t ST_MODE_POLL = 13;

// Run (0x3500) or continue a test; a reply, or null while the test runs.
std::uint8_t* st_test_run(std::uint8_t* request, std::uint8_t mode);
// The same for the detailed-results runner (0x3508).
std::uint8_t* st_test_run_ext(std::uint8_t* request, std::uint8_t mode);
// The queries of keys 0x3502, 0x3504 and 0x3506.
std::uint8_t* st_query_1(std::uint8_t* request);
std::uint8_t* st_query_2(std::uint8_t* request);
std::uint8_t* st_query_3(std::uint8_t* request);
// Common-message sub-ids 2 and 18, and the not-identified answer.
std::uint8_t* st_kind2_handler(std::uint8_t* request);
std::uint8_t* st_kind18_handler(std::uint8_t* request);
std::uint8_t* st_busy_reply(std::uint8_t* request);
std::uint16_t st_poll_ticks();
std::uint8_t st_state_get();
// Remembers the message that continues a test (null: none); not owned.
void st_message_store(std::uint8_t* message);
// The stored tests of kind 1 and 4; the kind 4 run sends the state-control
// request with zn_send when its result is 12.
std::uint8_t st_stored_tests_run_kind1();
std::uint8_t st_stored_tests_run_kind4();
void st_data_hook();

// ---- Test hooks ----

// A runner call as the stand-in saw it.
struct StStandinCall {
    bool ext;                 // st_test_run_ext
    std::uint8_t mode;
    std::uint8_t request_id;  // payload byte 1 of the request
    int stored_id;            // payload byte 1 of the stored message, -1: none
};

// Forgets scripts, calls and settings: state 0, poll ticks 2, results 0.
void st_standin_reset();
// The next runner answers: each entry is a reply status, or -1 for "no reply
// yet". Runner replies are {tid, request id + 1, status, 0}.
void st_standin_script(const std::vector<int>& answers);
void st_standin_state_set(std::uint8_t state);
void st_standin_poll_ticks_set(std::uint16_t ticks);
void st_standin_stored_results_set(std::uint8_t kind1, std::uint8_t kind4);
std::vector<StStandinCall> st_standin_calls();
