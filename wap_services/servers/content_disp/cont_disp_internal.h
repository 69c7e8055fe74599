// What the dispatcher's own files share.
#pragma once

#include <cstdint>
#include <cstring>

#include "cont_disp.h"
#include "kmf_msg.h"

// A 32-bit field of a message, copied in the host's byte order.
inline void ContDisp_Put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
inline std::uint32_t ContDisp_Get32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A KMF message of `size` bytes, zeroed; null when none is free.
inline std::uint8_t* ContDisp_MessageAlloc(std::uint32_t size) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (m) std::memset(m, 0, size);
    return m;
}

// Makes the content source of a dispatch (records 5, 14, 9, 15 and, with a
// name, 0), parks it and sends CONT_DISP_DISPATCH_REQ from `client`. True
// when it went out: `data` then belongs to the source (freed with
// RZ_Mem_Free). False: nothing is taken.
bool ContDisp_SendContent(void* client, std::uint8_t transactionId, const char* mimeType,
                          const std::uint8_t* binaryType, std::uint8_t binaryTypeLength, std::uint16_t headerLength,
                          const std::uint8_t* headers, std::uint32_t dataLength, std::uint8_t* data,
                          const RZ_Ucs2* name, std::uint16_t charset, std::uint8_t statusByte);

// ---- Running the server outside a task (the fuzz target, unit tables) ----
// Every message the server sends goes to `output` (which owns it): answers
// and offers with their addressee, indications with none. `to` is what the
// server holds for the addressee (an offer's: the subscriber). Requests the
// client calls send go to `request` instead of the dispatcher's task. The
// external dispatch's timer is a handle of its own that never runs: the
// caller ends it with ContDisp_DetachedTimeout.
using ContDispOutput = void (*)(void* to, std::uint8_t* message);
using ContDispRequestHook = bool (*)(void* from, std::uint8_t* message);
constexpr std::uint32_t CONTDISP_DETACHED_TIMER = 0x7FFFFFFF;
void ContDisp_InitDetached(ContDispOutput output, ContDispRequestHook request);
void ContDisp_EndDetached();
// A message as it comes from the framework: `payload` is a KMF message that
// the server frees.
void ContDisp_Deliver(void* sender, std::uint8_t* payload, std::uint16_t key);
void ContDisp_DetachedTimeout();
extern ContDispRequestHook g_contdisp_request_hook;
