// Basic authentication of the HTTP loader: the authentication filter's two
// sides over its transaction, the challenge and realm readers and the
// Authorization header. The request side adds the Authorization (and,
// through a proxy, Proxy-Authorization) header from the credential cache;
// the response side reads a Basic challenge of a 401 or 407, asks the user
// and sends the request again with the answer.
#pragma once

#include <cstdint>

#include "http_auth_cache.h"
#include "http_header_fields.h"

inline constexpr std::uint32_t HTTP_AUTH_NO_CREDENTIALS = 120;
inline constexpr std::uint16_t HTTP_AUTH_MAX_ATTEMPTS = 3;
inline constexpr std::uint32_t HTTP_AUTH_INTERACTION_CREDENTIALS = 0;  // interaction kind

// The filter's private data, per transaction.
struct HTTP_Auth_FilterData {
    std::uint32_t state;        // 0 waiting for a response, 1 waiting for the user's answer
    char* challenge;            // owned
    std::uint16_t attempts;     // rounds answered for this transaction
    std::uint8_t requestDone;
};

// The question the filter leaves as the transaction's interaction record,
// and the answer the transaction puts in its place. Both are allocated with
// HTTP_Mem_Alloc together with their strings.
struct HTTP_Auth_Question {
    char* host;
    char* realm;
    std::uint32_t reserved;  // 0
};
struct HTTP_Auth_Answer {
    char* user;
    char* password;
    std::uint32_t given;     // 1 when given
    std::uint8_t refused;
};
void HTTP_Auth_Question_Delete(HTTP_Auth_Question* question);
void HTTP_Auth_Answer_Delete(HTTP_Auth_Answer* answer);

// What the filter reads and changes of its transaction; the filter chain
// fills it from the transaction and applies it afterwards.
struct HTTP_Auth_Trans {
    const char* url;                 // the request's (effective) URL
    const char* proxyHost;           // null without a proxy
    std::uint16_t proxyPort;
    HTTP_Headers* requestHeaders;    // request side: the header goes here
    std::uint32_t statusCode;        // response side
    bool responseComplete;           // head received and response complete
    HTTP_Headers* responseHeaders;
    void* interaction;               // in: the answer (taken); out: the question
    std::uint32_t interactionKind;   // out
    bool resetResponse;              // out: the response must be forgotten
};

// Filter out values used here.
inline constexpr std::uint32_t HTTP_AUTH_OUT_PROCEED = 0;
inline constexpr std::uint32_t HTTP_AUTH_OUT_RESEND = 1;
inline constexpr std::uint32_t HTTP_AUTH_OUT_READ_ON = 2;
inline constexpr std::uint32_t HTTP_AUTH_OUT_ASK_USER = 4;

std::uint32_t HTTP_Auth_Request(HTTP_Auth_FilterData* data, HTTP_Auth_Trans* trans, std::uint32_t* out);
std::uint32_t HTTP_Auth_Response(HTTP_Auth_FilterData* data, HTTP_Auth_Trans* trans, std::uint32_t* out);
// Clears the request-done flag so that a request sent again gets its header.
void HTTP_Auth_Reset(HTTP_Auth_FilterData* data);
// Frees what the data holds.
void HTTP_Auth_Free(HTTP_Auth_FilterData* data);

// Replaces "Authorization" (or "Proxy-Authorization" for proxy credentials)
// by the Basic value of the credentials; 120 without credentials.
std::uint32_t HTTP_Auth_SetHeader(HTTP_Headers* request, const HTTP_Auth_Credentials* credentials);
// The last ","-item of the headers named `name` (with case) that holds
// "Basic " (any case); null when none.
char* HTTP_Auth_FindBasicChallenge(HTTP_Headers* response, const char* name);
// What follows the first " realm=" (any case), quotes included; null when none.
char* HTTP_Auth_GetRealm(const char* challenge);
