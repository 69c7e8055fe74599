// A recording connection manager for tests of the core and the server
// messages above it: linked in place of the real one (before the library),
// it records each call and answers with the status a test sets (1 by
// default); a test plays the manager's part by calling the core's callbacks
// (http_cm_fake_callbacks). `ctx` and `trId` are the core's transaction,
// `appCtx` the core context's id in a pointer-sized value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "http_cm.h"

struct HttpCmCall {
    char kind;  // 'g' get, 'n' new, 'r' request, 'v' receive, 'd' done, 'c' cancel, 's' secure,
                // 'a' attributes, 'x' close connection, 'X' close by context
    void* trId;
    std::string host;  // host, or the request bytes
    std::uint16_t port;
    std::uint32_t value;  // secure flag, attribute, length, graceful
    HTTP_CM_Conn* conn;
};
std::vector<HttpCmCall>& http_cm_fake_calls();
// The answer to the next operations (1 by default).
void http_cm_fake_answer(std::uint32_t status);
// Connections waiting in the manager (HTTP_CM_IsPendingConnection false while some).
void http_cm_fake_queued(unsigned count);
// The transaction HTTP_CM_TransactionDone names as the next one.
void http_cm_fake_next(void* trId);
const HTTP_CM_Callbacks* http_cm_fake_callbacks();
// The application contexts (context ids) whose connections were closed.
std::vector<std::uint32_t>& http_cm_fake_closed_contexts();
