// The router's side of the network ports, as the peer's tests, its fuzz
// target and its benchmark play it: "PORT_CR_OUT" and "PORT_CR_IN" of the
// group "NW_MESSAGES" (made once per process: ports live until the process
// ends), and the handler of the vector of "PORT_CR_IN", which takes every
// message the network writes into the mobile's inbox.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KavoNWMessage.h"
#include "SimTypes.h"

namespace router_side {

using Bytes = std::vector<std::uint8_t>;

struct Ports {
    SimHandle toNetwork = 0;  // "PORT_CR_OUT"
    SimHandle toMobile = 0;   // "PORT_CR_IN", its vector served by the inbox
};

// The ports, made on the first call.
const Ports& ports();

// Writes a message into "PORT_CR_OUT" as the router does.
void send(const Bytes& message);
// A message from the mobile: direction 1, connection index 0.
Bytes request(const char* module, std::uint16_t id, std::uint16_t connectionId, const Bytes& payload = {});
// The router's registration 1000: the key, the number in 32 characters and
// the rest of its 72 bytes zero.
Bytes registration(std::uint32_t key, const std::string& number);

// What the network wrote into "PORT_CR_IN", in order.
std::vector<Bytes> inbox();
std::size_t inbox_size();
void inbox_clear();
// Waits up to `ms` until the inbox holds at least `count` messages.
bool inbox_wait(std::size_t count, std::uint32_t ms);

// The header and payload of a message.
KavoNWHeader header_of(const Bytes& message);
Bytes payload_of(const Bytes& message);

}  // namespace router_side
