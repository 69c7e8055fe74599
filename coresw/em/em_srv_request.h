// The requests of the energy management server's resource 0x17: request
// payload bytes in, response payload bytes out. Every request is checked
// against its real length; a short one gets status 2 and nothing past its
// end is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint8_t EM_STATUS_OK = 1;
constexpr std::uint8_t EM_STATUS_FAIL = 2;

// The response to a request; false when there is none (a payload without a
// message id, or the common service 0x01).
bool em_srv_request(const std::uint8_t* request, std::size_t length, std::vector<std::uint8_t>* response);
