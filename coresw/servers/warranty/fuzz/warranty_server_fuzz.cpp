// Any payload on resource 0x42, as a service tool on another device may send
// it: the warranty server reads nothing past the payload, answers with the
// request's transaction id, and writes only a record whose items all hold
// their allowed values. The record lives in memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "warranty_server.h"

namespace {

std::uint8_t g_record[WARRANTY_RECORD_SIZE] = {};
bool g_stored = false;

std::uint8_t Read(std::uint8_t* r) {
    if (!g_stored) return 17;
    std::memcpy(r, g_record, WARRANTY_RECORD_SIZE);
    return 0;
}
std::uint8_t Write(const std::uint8_t* r) {
    // Text 1 ends inside its field; the type is 1 to 3.
    if (!std::memchr(r, 0, WARRANTY_TEXT_SIZE)) std::abort();
    if (r[WARRANTY_TYPE] < 1 || r[WARRANTY_TYPE] > 3) std::abort();
    std::memcpy(g_record, r, WARRANTY_RECORD_SIZE);
    g_stored = true;
    return 0;
}
const WarrantyPorts kPorts = {Read, Write};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    war_ports_set(&kPorts);
    if (size < 2) return 0;
    // The first byte picks the key's message id among the served ones.
    static const std::uint8_t kIds[] = {WARRANTY_READ_REQ, WARRANTY_WRITE_REQ, 0xF0};
    const std::uint8_t id = data[0] < 0xC0 ? kIds[data[0] % 3] : data[0];
    const auto key = static_cast<std::uint16_t>(WARRANTY_SERVER_RESOURCE << 8 | id);
    const std::uint8_t* payload = data + 1;
    const auto n = static_cast<std::uint32_t>(size - 1);
    const auto reply = war_message(key, payload, n);
    if (!reply.empty() && reply[0] != payload[0]) std::abort();
    return 0;
}
