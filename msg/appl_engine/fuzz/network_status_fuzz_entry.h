// The fuzz entry of the network status client, shared by the libFuzzer
// target and the replay test.
//
// Input: records, each
//   message id, n, n data bytes
// each one message of the network server handed to a client (a response
// under the transaction id of the client's latest request, anything else
// under the id given). Between records the client's observers and a
// requester come and go, and it is queried, as the record's id bits say.
// The values must stay in their ranges (registration and service 1 to 4)
// and every message must be taken; anything else aborts. The engine heap
// blocks taken are all given back.
#pragma once

#include <cstddef>
#include <cstdint>

int network_status_fuzz_one(const std::uint8_t* data, std::size_t size);
