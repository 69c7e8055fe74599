// A reader of the phonebook server for the contacts applications' tests: a
// connection of the test's in the UI task that sends the server's read
// request for one location (by location, one record), or another request
// of the test's, and hands the reply to the test's parser.
#pragma once

#include <cstdint>
#include <functional>

struct kmf_msg_node;

namespace pb_reader {

// Runs in the UI task with the reply's payload (the reader frees it after).
using Parse = std::function<void(const std::uint8_t* payload)>;

// Sends the read request for `location` of `memory` (the reader registered
// on first use); `parse` gets the reply. From the scenario.
void Ask(std::uint8_t memory, std::uint16_t location, Parse parse);
// Sends the request `make` gives (made in the UI task) the same way.
void Send(const std::function<kmf_msg_node*()>& make, Parse parse);
// Whether the reply to the last request has come.
bool Answered();
// The property request that makes `memory` the memory in use (for Send).
kmf_msg_node* MemoryInUseRequest(std::uint8_t memory);

}  // namespace pb_reader
