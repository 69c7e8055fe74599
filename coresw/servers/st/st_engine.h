// The self-test engine behind the self-test server (resource 0x35): the
// phone's table of self tests, the request operations that build the
// server's replies, the start-up and idle runs, and the interface that the
// test functions use while they run.
//
// The product's table is empty; st_test_table_use plugs another one.
#pragma once

#include <cstdint>

// Engine states; the busy values equal the ids of the requests they serve.
constexpr std::uint8_t ST_IDLE = 0x80;
constexpr std::uint8_t ST_RUN_REQ = 0x00;
constexpr std::uint8_t ST_DETAILED_RESULTS_GET_REQ = 0x08;

// Why a run or detailed-results operation is called.
constexpr std::uint8_t ST_REASON_NEW = 0x81;
constexpr std::uint8_t ST_REASON_ANSWER = 0x82;
constexpr std::uint8_t ST_REASON_TIMEOUT = 13;

constexpr std::uint8_t ST_MAX_NUMBER_OF_DETAILED_RESULTS = 8;

// Test results.
constexpr std::uint8_t ST_RESULT_PASSED = 0;
constexpr std::uint8_t ST_RESULT_RUNNING = 3;
constexpr std::uint8_t ST_RESULT_NOT_AVAILABLE = 4;
constexpr std::uint8_t ST_RESULT_TIMEOUT_DEFAULT = 255;

// Test groups.
constexpr std::uint8_t ST_GROUP_STARTUP = 1;
constexpr std::uint8_t ST_GROUP_IDLE = 4;

// A test function writes its result through `result` and answers
// ST_TEST_WAITS when it waits for an answer message.
constexpr int ST_TEST_WAITS = 2;
using StTestFunction = int (*)(std::uint8_t* result);

struct StTestRecord {
    StTestFunction function;  // null: never run
    const char* name;
    std::uint16_t counter_item;  // product-parameter item counted on a failure, 0: none
    std::uint8_t id;
    std::uint8_t group;
    std::uint8_t severity;
};

// ---- Operations for the server object; each builds the reply (a new
// message the caller sends), or answers null ----

// Null: a test waits (the caller keeps the request and calls again with
// ST_REASON_ANSWER or ST_REASON_TIMEOUT).
std::uint8_t* st_run_request(std::uint8_t* request, std::uint8_t reason);
std::uint8_t* st_detailed_results_request(std::uint8_t* request, std::uint8_t reason);
std::uint8_t* st_results_request(std::uint8_t* request);
std::uint8_t* st_id_list_request(std::uint8_t* request);
std::uint8_t* st_names_request(std::uint8_t* request);
std::uint8_t* st_version_response(std::uint8_t* request);
std::uint8_t* st_protocol_version_response(std::uint8_t* request);
std::uint8_t* st_not_identified_response(std::uint8_t* request);
std::uint8_t st_state_get();
std::uint16_t st_wait_ticks_get();
// The answer message for the waiting test (null: none); not owned.
void st_answer_set(std::uint8_t* message);

// ---- Start-up and idle runs ----

std::uint8_t st_startup_tests_run();
std::uint8_t st_idle_tests_run();
// The product's self-test data hook (nothing to prepare).
void st_data_hook();

// ---- For test functions ----

std::uint8_t* st_answer_get();
std::uint8_t st_timeout_result_get();
void st_timeout_preset_set(std::uint8_t value);
void st_wait_time_set(std::uint16_t milliseconds);
void st_detailed_results_count_set(std::uint8_t count);
void st_detailed_result_set(std::uint8_t index, std::uint8_t value);

// ---- Table ----

// Position of `id` in the table; a position that st_test_get does not find
// when there is none.
std::uint16_t st_test_index_find(std::uint8_t id);
// The record at `position` and its result byte; false when there is none.
bool st_test_get(std::uint16_t position, const StTestRecord** record, std::uint8_t** result);
// Plugs a test table (null: the product's empty table) and forgets every
// result and the engine state.
void st_test_table_use(const StTestRecord* table, std::uint16_t count);
