// Requests to the link layer's pipe service (resource 0xD9, object 0 of the
// own device), the answers a pipe end point gives to it, and the end-point
// messages. Every operation hands its message to CM_ComMgr_ZnSend and
// returns the link result; on failure the message has been freed.
#pragma once

#include <cstdint>

// A pipe end point: device byte, object number (below 1024), resource.
struct cm_pipe_pep {
    std::uint8_t pep_dev;
    std::uint16_t pep_obj;
    std::uint8_t pep_res;
};

constexpr std::uint8_t CM_PIPE_RESOURCE = 0xD9;

// A block of `total` bytes (header included) with the request header from
// the sender object; the header pointer, or null when no memory is free.
std::uint8_t* cm_pipe_msg_alloc(std::uint32_t total, std::uint16_t sender);

std::uint8_t cm_pipe_req_00(std::uint16_t sender, std::uint8_t tid, std::uint8_t state, const cm_pipe_pep* pep1,
                            const cm_pipe_pep* pep2);
std::uint8_t cm_pipe_req_02(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle);
std::uint8_t cm_pipe_req_04(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle, std::uint8_t value);
std::uint8_t cm_pipe_req_06(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle);
std::uint8_t cm_pipe_req_08(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle, const cm_pipe_pep* old_pep,
                            const cm_pipe_pep* new_pep);
std::uint8_t cm_pipe_req_4a(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle);

// Answers made from the received request (its payload pointer), with the
// result in payload byte 3.
void cm_pipe_reply_address(std::uint8_t* header);
std::uint8_t cm_pipe_resp_41(std::uint8_t* request, std::uint8_t result);
std::uint8_t cm_pipe_resp_43(std::uint8_t* request, std::uint8_t result);
std::uint8_t cm_pipe_resp_45(std::uint8_t* request, std::uint8_t result);
std::uint8_t cm_pipe_resp_47(std::uint8_t* request, std::uint8_t result);
std::uint8_t cm_pipe_resp_4d(std::uint8_t* request, std::uint8_t result);

// End-point messages in a block the caller allocated (payload pointer).
std::uint8_t cm_pipe_pep_msg_20(std::uint16_t sender, std::uint8_t tid, std::uint8_t value, std::uint8_t* payload);
std::uint8_t cm_pipe_msg_header_build(std::uint16_t sender, std::uint8_t tid, std::uint8_t value,
                                      std::uint8_t* payload);
