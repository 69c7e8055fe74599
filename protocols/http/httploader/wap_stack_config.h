// The answers of the WAP stack's servers to the framework's common messages
// (message id 0xF0, the common id in payload byte 2): the version answer,
// the KMF version answer and the not-identified answer.
#pragma once

#include <cstdint>

constexpr std::uint8_t COMM_MESSAGE = 0xF0;
constexpr std::uint8_t COMM_SERVICE_NOT_IDENTIFIED_RESP = 0x01;
constexpr std::uint8_t COMM_SERVER_VERSION_GET_REQ = 0x02;
constexpr std::uint8_t COMM_SERVER_VERSION_GET_RESP = 0x03;
constexpr std::uint8_t COMM_KMF_VERSION_GET_REQ = 0x12;
constexpr std::uint8_t COMM_KMF_VERSION_GET_RESP = 0x13;

constexpr std::uint32_t COMM_SERVER_VERSION_GET_RESP_BYTES = 137;
constexpr std::uint32_t COMM_SERVICE_NOT_IDENTIFIED_RESP_BYTES = 8;

// A server's version: six bytes and a one-line banner.
struct WapServerVersion {
    std::uint8_t bytes[6];
    const char* banner;  // at most 126 characters
};

// COMM_SERVICE_NOT_IDENTIFIED_RESP for the request, as a reply from
// `server` to `sender`.
void wap_stack_not_identified(void* server, void* sender, const std::uint8_t* request);
// COMM_SERVER_VERSION_GET_RESP with the request's transaction id.
void wap_stack_version_resp(void* server, void* sender, const std::uint8_t* request, const WapServerVersion& version);
// COMM_KMF_VERSION_GET_RESP (version 1, 0).
void wap_stack_kmf_version_resp(void* server, void* sender, const std::uint8_t* request);
// The common id of a request (payload byte 2), 0 when it has none.
std::uint8_t wap_stack_common_id(const std::uint8_t* request);

// The two identifying bytes of the not-identified answer for a request.
void wap_stack_not_identified_bytes(const std::uint8_t* request, std::uint32_t length, std::uint8_t out[2]);
