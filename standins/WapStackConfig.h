// Stand-in for the WAP stack configuration: answers of the WAP stack's servers to the common messages (message id
// 0xF0): the version answer and the not-identified answer.
#pragma once

#include <cstdint>

// Answers a common message or any other unknown message of the server's
// resource as a reply to `sender` from `server`.
void wap_stack_common_answer(void* server, void* sender, const std::uint8_t* payload, const std::uint8_t* version,
                             const char* banner);
// The 8-byte not-identified answer for `payload`.
void wap_stack_not_identified(void* server, void* sender, const std::uint8_t* payload);
// The WDP side: sub-ids 1, 4 and 8 ignored, 2 the version, 18 answered with 19.
void wap_stack_wdp_common(void* server, void* sender, const std::uint8_t* payload);
