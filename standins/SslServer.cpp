#include "ProtocolServers.h"
#include "StandinServer.h"

namespace {
StandinServer g_ssl;
constexpr std::uint8_t kSocketResource = 0x2B;

// A request of resource 0x6C goes on unchanged to the socket server.
std::uint16_t PassThrough(StandinServer* self, void*, std::uint8_t* payload, std::uint16_t key) {
    if ((key >> 8) != 0x6C) return 0;
    CM_ComMgr_SendToResource(kSocketResource, self, payload);
    return 1;
}
}  // namespace

void ssl_server_create(std::uint16_t object) { standin_server_create(&g_ssl, object, 0x6C, PassThrough); }
