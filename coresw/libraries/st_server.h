// The self-test server object: receives self-test requests (resource 0x35),
// hands them to the self-test functions and polls a test that cannot answer
// at once until it produces its reply. Also the two start-up hooks that run
// the stored self tests.
#pragma once

#include <cstdint>

struct OocClass;

constexpr std::uint16_t ST_SERVER_OBJECT = 0x24;
constexpr std::uint8_t ST_SERVER_RESOURCE = 0x35;

extern const OocClass STServer_Class;

// Start-table create function: the one static instance, registered with
// `object` and resource 0x35, and its poll timer.
void st_server_create(std::uint16_t object);

// The stored self tests of kind 1; their last result (the start-up mode
// decision reads it).
std::uint8_t st_startup_check();
// The stored self tests of kind 4, run by the idle task after the task start.
void st_startup_run();

// The static instance, and whether a request waits for its test (the
// server's own task, and tests).
void* st_server_instance();
bool st_server_request_pending();
