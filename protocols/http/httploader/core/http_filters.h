// The request and response filters of a transaction: a chain of six (cache,
// cookie, body framing, authentication, redirect, connection). Before a
// request goes out each may change it or decide it need not go; after a
// response head each decides what the transaction does next.
#pragma once

#include <cstdint>

struct HttpCoreTrans;

struct HttpFilterNode {
    HttpFilterNode* next;
    std::uint32_t index;
    std::uint32_t done;
    alignas(8) std::uint8_t data[32];  // the filter's private data
};

// Filter ids (bits) and masks.
enum : std::uint32_t {
    HTTP_FILTER_CACHE = 1,
    HTTP_FILTER_COOKIE = 2,
    HTTP_FILTER_BODY = 4,
    HTTP_FILTER_AUTH = 8,
    HTTP_FILTER_REDIRECT = 16,
    HTTP_FILTER_CONNECTION = 32,
    HTTP_FILTERS_ALL = 63,
    HTTP_FILTERS_BUT_CACHE = 62,
};

struct HttpFilterDescriptor {
    HttpFilterNode* (*create)(std::uint32_t privateSize);
    void (*destroy)(HttpFilterNode* node);
    void (*reset)(HttpFilterNode* node);
    void (*markDone)(HttpFilterNode* node);
    std::uint32_t (*request)(HttpFilterNode* node, HttpCoreTrans* t, int* out);
    std::uint32_t (*response)(HttpFilterNode* node, HttpCoreTrans* t, int* out);
    std::uint32_t (*id)();
    std::uint8_t phases;  // bit 0 request, bit 1 response
    std::uint32_t idBit;
    std::uint32_t privateSize;
};

// The constant chain table (six entries in chain order).
extern const HttpFilterDescriptor HTTP_Core_FilterTable[6];

std::uint32_t HTTP_Core_Trans_CreateFilters(HttpCoreTrans* t);
void HTTP_Core_Trans_DestroyFilters(HttpCoreTrans* t);
void HTTP_Core_Trans_ResetFilters(HttpCoreTrans* t, std::uint32_t mask);
void HTTP_Core_Trans_FinishFilters(HttpCoreTrans* t, std::uint32_t mask);
// Runs the request (or response) functions in chain order until one gives a
// disposition; the status of a failing filter, else 1.
std::uint32_t HTTP_Core_Trans_RunRequestFilters(HttpCoreTrans* t, int* disposition);
std::uint32_t HTTP_Core_Trans_RunResponseFilters(HttpCoreTrans* t, int* disposition);

// The global switches (cleared at core start-up).
void HTTP_CacheFilter_SetOff(std::uint8_t off);
std::uint8_t HTTP_CacheFilter_Off();
void HTTP_CookieFilter_SetOff(std::uint8_t off);
std::uint8_t HTTP_CookieFilter_Off();
