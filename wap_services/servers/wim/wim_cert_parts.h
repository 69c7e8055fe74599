// The multi-part certificate transfers of the WIM server: 0x1A saves a
// certificate sent in pieces, 0x1C reads a stored certificate in pieces of
// WIM_PART_BYTES. A transfer is a request of the pending list, found again
// by its transfer id and message id; it is dropped without an answer when
// no piece comes for WIM_PART_IDLE_MS (its inactivity timer, restarted at
// every piece). Everything runs in the WIM server's task.
#pragma once

#include <cstdint>

struct WIMRequest;

constexpr std::uint16_t WIM_PART_BYTES = 660;
constexpr std::uint32_t WIM_PART_IDLE_MS = 5000;

// The transfer's inactivity timer (its WIM timer id), for tests that read
// and end it; false when the request has none.
bool wim_cert_parts_timer(const WIMRequest* request, std::uint8_t* timerId);
// Frees the transfer's buffers and its timer.
void wim_cert_parts_state_free(WIMRequest* request);
