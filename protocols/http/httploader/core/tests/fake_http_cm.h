// A recording connection manager for tests of the core above it: linked in
// place of the real one, it records each request and answers with the
// status a test sets (1 by default).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "http_cm.h"

struct HttpCmCall {
    char kind;  // 'g' get, 'n' new, 'r' request, 'c' cancel
    void* ctx;
    std::string host;
    std::uint16_t port;
    std::uint8_t secure;
};
std::vector<HttpCmCall>& http_cm_fake_calls();
// The answer to the next get and new requests.
void http_cm_fake_answer(std::uint32_t status);
// Connections waiting in the manager (HTTP_CM_IsPendingConnection false while some).
void http_cm_fake_queued(unsigned count);
const HTTP_CM_Callbacks* http_cm_fake_callbacks();
// The application contexts (context ids) whose connections were closed.
std::vector<std::uint32_t>& http_cm_fake_closed_contexts();
