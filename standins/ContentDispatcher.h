// Stand-in for the phone's content dispatcher server (the content dispatch
// and push issue builds it): a server on resource 0x49 that takes dispatch
// requests, records them, and answers each with message key 0x4906 whose
// 32-bit status at payload offset 4 is the test's (0 success).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rz_types.h"

constexpr std::uint8_t CONTDISP_RESOURCE = 0x49;
constexpr std::uint16_t CONTDISP_DISPATCH_RESP = 0x4906;

// Sends dispatch request 5 from `client` (a framework object) to the
// server: true when it went out, and the server owns `data` (browser heap)
// from then on; false (nothing taken) when there is no server.
bool ContDisp_DispatchReq(void* client, std::uint32_t transactionId, const char* mimeType,
                          const std::uint8_t* binaryType, std::uint8_t binaryTypeLength, std::uint32_t headerLength,
                          const std::uint8_t* headers, std::uint32_t dataLength, std::uint8_t* data,
                          const RZ_Ucs2* name, std::uint16_t charset, std::uint8_t statusByte);

// ---- Test hooks ----

struct ContDispRequest {
    std::uint32_t transactionId;
    std::string mimeType;                  // "" when none
    std::vector<std::uint8_t> binaryType;  // empty when none
    std::string data;
    std::string name;  // UTF-8
    std::uint16_t charset;
    std::uint8_t statusByte;
};
// Starts the server in the calling task under the object number the name
// table gives resource 0x49 (the test maps that object to its task); it
// answers every dispatch request with `status` (0: the application took
// it). No request goes out while the server is not running.
void ContDisp_StartServer(std::uint32_t status);
void ContDisp_SetAnswer(std::uint32_t status);
// Unregisters the server.
void ContDisp_StopServer();
// The requests sent, in order; the test clears them.
std::vector<ContDispRequest>& ContDisp_Requests();
